// Image files for the tests, the fuzzing corpus and the benchmarks, written and read with each
// format's own library (never with the layer's codecs, so nothing is checked against itself), and
// pixel patterns whose rows, columns and channels all differ, so a flipped, swapped or shifted
// image fails loudly. No test framework here: a writer that cannot write its file says why on
// standard error and ends the process (a test of it then fails, the corpus is not made).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace support {

using PixelFn = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB

// Every pixel its own colour (for lossless formats of small size).
uint32_t Distinct(int x, int y);
// Six solid 16x16 blocks, three across and two down: red, green, blue / yellow, white, black.
// Survives JPEG within a tolerance; a flip, a swap of channels or a shift shows.
uint32_t Blocks(int x, int y);

struct JpegOptions {
  int quality = 95;
  bool progressive = false;
  bool grayscale = false;
  bool adobeCmyk = false;  // inverted CMYK with an Adobe marker
  bool jfif = true;
  int hSamp = 2, vSamp = 2;  // luma sampling factors (2, 2 is 4:2:0; 2, 1 is 4:2:2)
  int densityUnit = 0;       // 0 none, 1 dpi, 2 dots/cm
  int xDensity = 1, yDensity = 1;
  std::vector<uint8_t> app1;  // an APP1 payload (for instance "Exif\0\0" + TIFF block)
};
void WriteJpeg(const std::string& path, int w, int h, const PixelFn& px, const JpegOptions& o = {});
// The same file in memory.
std::vector<uint8_t> EncodeJpeg(int w, int h, const PixelFn& px, const JpegOptions& o = {});
// A picture too large to ask for pixel by pixel: rgbRow(y) gives row y's w x 3 bytes, asked for
// once a row, top row first.
void WriteJpegRows(const std::string& path, int w, int h,
                   const std::function<const uint8_t*(int y)>& rgbRow, const JpegOptions& o = {});

enum class PngKind { Rgb8, Rgba8, Gray8, Gray16, Rgba16, GrayAlpha8, Palette8Trns, Gray1 };
// gamma > 0 writes a gAMA chunk with that file gamma.
void WritePng(const std::string& path, int w, int h, const PixelFn& px, PngKind kind,
              bool interlace = false, int physUnit = -1, uint32_t physX = 0, uint32_t physY = 0,
              double gamma = 0);

// Up to 256 colours of px become the palette; transparentArgb (alpha 0) marks the transparent
// index when given. The frame may sit inside a larger logical screen.
void WriteGif(const std::string& path, int w, int h, const PixelFn& px, bool transparent,
              int screenW = 0, int screenH = 0, int left = 0, int top = 0, bool interlace = false);

struct TiffOptions {
  bool alpha = false;
  int orientation = 1;
  float xres = 0, yres = 0;  // 0: no tags
  int resUnit = 2;
  bool twoPages = false;  // a second page of another size follows
  int rowsPerStrip = 2;
};
void WriteTiff(const std::string& path, int w, int h, const PixelFn& px, const TiffOptions& o = {});

// bpp 1/4/8 use a palette of px's colours (at most 2^bpp); 16 is 5-5-5; 32 with bitfields
// carries alpha in a V5 header.
void WriteBmp(const std::string& path, int w, int h, const PixelFn& px, int bpp, bool topDown,
              bool bitfields = false, int32_t pelsPerMeterX = 0, int32_t pelsPerMeterY = 0);

void WriteWebp(const std::string& path, int w, int h, const PixelFn& px, bool lossless);

// An EXIF APP1 payload ("Exif\0\0" + TIFF block) with IFD0 entries; 0 leaves an entry out.
std::vector<uint8_t> ExifBlock(bool littleEndian, uint32_t xNum, uint32_t xDen, uint32_t yNum,
                               uint32_t yDen, int unit, int orientation);

// A written JPEG file, read independently of the layer.
struct JpegInfo {
  bool ok = false;
  int width = 0, height = 0;
  int components = 0;
  int hSamp = 0, vSamp = 0;  // of the first component
  bool jfif = false;
  int densityUnit = -1, xDensity = 0, yDensity = 0;
  double dpiX = 0, dpiY = 0;     // the JFIF density in dots per inch; 0 without a unit
  bool exif = false;             // an APP1 block that begins "Exif"
  std::vector<int> markers;      // every marker before the image data (0xE0..., 0xDB ...)
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB, top-down
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
JpegInfo InspectJpeg(const std::string& path);

}  // namespace support
