// Writers and readers of small image files, each through the format's own library (or, for BMP
// and EXIF, byte by byte); see image_files.h.
#include "tests/support/image_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include "tests/support/bytes.h"

namespace support {

uint32_t Distinct(int x, int y) {
  return 0xff000000u | uint32_t((x * 40 + 10) & 255) << 16 | uint32_t((y * 50 + 20) & 255) << 8 |
         uint32_t((250 - x * 13 - y * 7) & 255);
}

uint32_t Blocks(int x, int y) {
  static const uint32_t colours[2][3] = {{0xffff0000, 0xff00ff00, 0xff0000ff},
                                         {0xffffff00, 0xffffffff, 0xff000000}};
  return colours[(y / 16) % 2][(x / 16) % 3];
}

static uint8_t R(uint32_t c) { return uint8_t(c >> 16); }
static uint8_t G(uint32_t c) { return uint8_t(c >> 8); }
static uint8_t B(uint32_t c) { return uint8_t(c); }
static uint8_t A(uint32_t c) { return uint8_t(c >> 24); }

// A writer's file could not be made: nothing a test or the corpus could go on from.
[[noreturn]] static void Fail(const std::string& what) {
  std::fprintf(stderr, "image fixture: %s\n", what.c_str());
  std::abort();
}

void WritePng(const std::string& path, int w, int h, const PixelFn& px, PngKind kind,
              bool interlace, int physUnit, uint32_t physX, uint32_t physY, double gamma) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  int colorType = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
  switch (kind) {
    case PngKind::Rgb8: break;
    case PngKind::Rgba8: colorType = PNG_COLOR_TYPE_RGBA, channels = 4; break;
    case PngKind::Gray8: colorType = PNG_COLOR_TYPE_GRAY, channels = 1; break;
    case PngKind::Gray16: colorType = PNG_COLOR_TYPE_GRAY, channels = 1, depth = 16; break;
    case PngKind::Rgba16: colorType = PNG_COLOR_TYPE_RGBA, channels = 4, depth = 16; break;
    case PngKind::GrayAlpha8: colorType = PNG_COLOR_TYPE_GRAY_ALPHA, channels = 2; break;
    case PngKind::Palette8Trns: colorType = PNG_COLOR_TYPE_PALETTE, channels = 1; break;
    case PngKind::Gray1: colorType = PNG_COLOR_TYPE_GRAY, channels = 1, depth = 1; break;
  }
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::map<uint32_t, int> index;
  if (kind == PngKind::Palette8Trns) {
    std::vector<png_color> pal;
    std::vector<png_byte> trns;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t v = px(x, y);
        if (index.emplace(v, int(pal.size())).second) {
          pal.push_back(png_color{R(v), G(v), B(v)});
          trns.push_back(A(v));
        }
      }
    png_set_PLTE(png, info, pal.data(), int(pal.size()));
    png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  }
  if (physUnit >= 0) png_set_pHYs(png, info, physX, physY, physUnit);
  if (gamma > 0) png_set_gAMA(png, info, gamma);
  png_write_info(png, info);
  size_t rowBytes = (size_t(w) * channels * depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(h), std::vector<png_byte>(rowBytes));
  for (int y = 0; y < h; ++y) {
    png_byte* r = rows[size_t(y)].data();
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      uint8_t sample[4] = {R(v), G(v), B(v), A(v)};
      if (kind == PngKind::Gray1) {
        if (R(v) > 127) r[x / 8] |= png_byte(0x80 >> (x % 8));
        continue;
      }
      if (kind == PngKind::Palette8Trns) {
        r[x] = png_byte(index[v]);
        continue;
      }
      uint8_t s[4];
      int n = 0;
      if (channels == 1) s[n++] = sample[0];
      else if (channels == 2) s[n++] = sample[0], s[n++] = sample[3];
      else
        for (int i = 0; i < channels; ++i) s[n++] = sample[i];
      for (int i = 0; i < n; ++i) {
        if (depth == 16) {  // v * 257: scaling back to 8 bits gives v again
          r[(size_t(x) * channels + i) * 2] = s[i];
          r[(size_t(x) * channels + i) * 2 + 1] = s[i];
        } else {
          r[size_t(x) * channels + i] = s[i];
        }
      }
    }
  }
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void WriteGif(const std::string& path, int w, int h, const PixelFn& px, bool transparent,
              int screenW, int screenH, int left, int top, bool interlace) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) Fail("cannot write " + path);
  std::map<uint32_t, int> index;
  std::vector<GifColorType> colours;
  int transIndex = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      if (transparent && A(v) == 0) v = 0;
      if (index.emplace(v, int(colours.size())).second) {
        if (v == 0 && transparent) transIndex = int(colours.size());
        colours.push_back(GifColorType{R(v), G(v), B(v)});
      }
    }
  if (colours.size() > 256) Fail(path + ": more than 256 colours for a GIF");
  while (colours.size() < 256) colours.push_back(GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenW ? screenW : w, screenH ? screenH : h, 8, 0, map);
  if (transIndex >= 0) {
    GifByteType gce[4] = {1, 0, 0, GifByteType(transIndex)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  }
  EGifPutImageDesc(gif, left, top, w, h, interlace, nullptr);
  auto putRow = [&](int y) {
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      if (transparent && A(v) == 0) v = 0;
      line[size_t(x)] = GifPixelType(index[v]);
    }
    EGifPutLine(gif, line.data(), w);
  };
  if (interlace) {
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < h; y += step[p]) putRow(y);
  } else {
    for (int y = 0; y < h; ++y) putRow(y);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
}

static void TiffPage(TIFF* t, int w, int h, const PixelFn& px, const TiffOptions& o) {
  int spp = o.alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, o.rowsPerStrip);
  TIFFSetField(t, TIFFTAG_ORIENTATION, o.orientation);
  if (o.alpha) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (o.xres > 0) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, o.xres);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, o.yres);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, o.resUnit);
  }
  std::vector<uint8_t> row(size_t(w) * spp);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      uint8_t* p = &row[size_t(x) * spp];
      p[0] = R(v), p[1] = G(v), p[2] = B(v);
      if (o.alpha) p[3] = A(v);
    }
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
}

void WriteTiff(const std::string& path, int w, int h, const PixelFn& px, const TiffOptions& o) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) Fail("cannot write " + path);
  TiffPage(t, w, h, px, o);
  if (o.twoPages) {
    TIFFWriteDirectory(t);
    TiffOptions second;
    TiffPage(
        t, w + 3, h + 2, [](int, int) { return 0xff808080u; }, second);
  }
  TIFFClose(t);
}

static void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

void WriteBmp(const std::string& path, int w, int h, const PixelFn& px, int bpp, bool topDown,
              bool bitfields, int32_t pelsX, int32_t pelsY) {
  bool v5 = bpp == 32 && bitfields;
  uint32_t hs = v5 ? 124 : 40;
  std::vector<uint32_t> palette;
  std::map<uint32_t, uint32_t> index;
  if (bpp <= 8) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (index.emplace(px(x, y), uint32_t(palette.size())).second) palette.push_back(px(x, y));
    if (palette.size() > size_t(1) << bpp) Fail(path + ": more colours than the palette holds");
  }
  uint32_t stride = ((uint32_t(w) * bpp + 31) / 32) * 4;
  uint32_t off = 14 + hs + uint32_t(palette.size()) * 4;
  std::vector<uint8_t> b(off + stride * uint32_t(h), 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, off);
  Put32(b, 14, hs);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(topDown ? -h : h));
  Put16(b, 26, 1);
  Put16(b, 28, uint32_t(bpp));
  Put32(b, 30, v5 ? 3 : 0);
  Put32(b, 38, uint32_t(pelsX));
  Put32(b, 42, uint32_t(pelsY));
  Put32(b, 46, uint32_t(palette.size()));
  if (v5) {
    Put32(b, 54, 0x00ff0000), Put32(b, 58, 0x0000ff00), Put32(b, 62, 0x000000ff),
        Put32(b, 66, 0xff000000);
  }
  for (size_t i = 0; i < palette.size(); ++i) {
    uint32_t v = palette[i];
    b[14 + hs + i * 4] = B(v), b[14 + hs + i * 4 + 1] = G(v), b[14 + hs + i * 4 + 2] = R(v);
  }
  for (int y = 0; y < h; ++y) {
    size_t row = off + size_t(stride) * size_t(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          uint32_t bit = uint32_t(x) * bpp;
          b[row + bit / 8] |= uint8_t(index[v] << (8 - bpp - bit % 8));
          break;
        }
        case 16:
          Put16(b, row + x * 2, uint32_t(R(v) >> 3) << 10 | uint32_t(G(v) >> 3) << 5 | (B(v) >> 3));
          break;
        case 24: b[row + x * 3] = B(v), b[row + x * 3 + 1] = G(v), b[row + x * 3 + 2] = R(v); break;
        case 32:  // without bitfields the fourth byte is 0, which still means opaque
          Put32(b, row + x * 4, bitfields ? v : (v & 0x00ffffff));
          break;
      }
    }
  }
  WriteBytes(path, b);
}

void WriteWebp(const std::string& path, int w, int h, const PixelFn& px, bool lossless) {
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      std::memcpy(&bgra[(size_t(y) * w + x) * 4], &v, 4);
    }
  uint8_t* out = nullptr;
  size_t n = lossless ? WebPEncodeLosslessBGRA(bgra.data(), w, h, w * 4, &out)
                      : WebPEncodeBGRA(bgra.data(), w, h, w * 4, 95, &out);
  if (n == 0) Fail(path + ": WebP could not encode it");
  WriteBytes(path, std::vector<uint8_t>(out, out + n));
  WebPFree(out);
}

std::vector<uint8_t> ExifBlock(bool le, uint32_t xNum, uint32_t xDen, uint32_t yNum, uint32_t yDen,
                               int unit, int orientation) {
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
    bool rational;
    uint32_t num, den;
  };
  std::vector<Entry> entries;
  if (orientation) entries.push_back({0x0112, 3, uint32_t(orientation), false, 0, 0});
  if (xNum) entries.push_back({0x011a, 5, 0, true, xNum, xDen});
  if (yNum) entries.push_back({0x011b, 5, 0, true, yNum, yDen});
  if (unit) entries.push_back({0x0128, 3, uint32_t(unit), false, 0, 0});
  std::vector<uint8_t> t;
  auto p16 = [&](uint32_t v) {
    if (le) t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8));
    else t.push_back(uint8_t(v >> 8)), t.push_back(uint8_t(v));
  };
  auto p32 = [&](uint32_t v) {
    if (le)
      for (int i = 0; i < 4; ++i) t.push_back(uint8_t(v >> (8 * i)));
    else
      for (int i = 3; i >= 0; --i) t.push_back(uint8_t(v >> (8 * i)));
  };
  t.push_back(le ? 'I' : 'M'), t.push_back(le ? 'I' : 'M');
  p16(42);
  p32(8);
  p16(uint32_t(entries.size()));
  uint32_t data = 8 + 2 + 12 * uint32_t(entries.size()) + 4;
  for (const auto& e : entries) {
    p16(e.tag), p16(e.type), p32(1);
    if (e.rational) {
      p32(data);
      data += 8;
    } else {
      p16(e.value), p16(0);
    }
  }
  p32(0);
  for (const auto& e : entries)
    if (e.rational) p32(e.num), p32(e.den);
  std::vector<uint8_t> out(6 + t.size(), 0);
  std::memcpy(out.data(), "Exif", 4);
  std::memcpy(out.data() + 6, t.data(), t.size());
  return out;
}

JpegInfo InspectJpeg(const std::string& path) {
  JpegInfo info;
  std::vector<uint8_t> b = ReadBytes(path);
  if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8) return info;
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xff) {
    int m = b[i + 1];
    size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
    info.markers.push_back(m);
    const uint8_t* p = &b[i + 4];
    if (m == 0xe0 && len >= 16 && std::memcmp(p, "JFIF\0", 5) == 0) {
      info.jfif = true;
      info.densityUnit = p[7];
      info.xDensity = p[8] << 8 | p[9];
      info.yDensity = p[10] << 8 | p[11];
      double perInch = info.densityUnit == 1 ? 1.0 : info.densityUnit == 2 ? 2.54 : 0.0;
      info.dpiX = info.xDensity * perInch;
      info.dpiY = info.yDensity * perInch;
    }
    if (m == 0xe1 && len >= 6 && i + 8 <= b.size() && std::memcmp(p, "Exif", 4) == 0)
      info.exif = true;
    if ((m == 0xc0 || m == 0xc1 || m == 0xc2) && len >= 11) {
      info.components = p[5];
      info.hSamp = p[7] >> 4;
      info.vSamp = p[7] & 15;
    }
    if (m == 0xda) break;
    i += 2 + len;
  }
  tjhandle tj = tjInitDecompress();
  int w, h, ss, cs;
  if (tjDecompressHeader3(tj, b.data(), (unsigned long)b.size(), &w, &h, &ss, &cs) == 0) {
    info.pixels.resize(size_t(w) * h);
    if (tjDecompress2(tj, b.data(), (unsigned long)b.size(),
                      reinterpret_cast<unsigned char*>(info.pixels.data()), w, 0, h, TJPF_BGRA,
                      0) == 0) {
      info.ok = true;
      info.width = w;
      info.height = h;
    }
  }
  tjDestroy(tj);
  return info;
}

}  // namespace support
