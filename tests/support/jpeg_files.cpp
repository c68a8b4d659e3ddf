// The JPEG writers of image_files.h, through libjpeg. A file of their own: a benchmark that writes
// only JPEGs links none of the other formats' libraries.
#include "tests/support/image_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace support {

static uint8_t R(uint32_t c) { return uint8_t(c >> 16); }
static uint8_t G(uint32_t c) { return uint8_t(c >> 8); }
static uint8_t B(uint32_t c) { return uint8_t(c); }

// A writer's file could not be made: nothing a test or the corpus could go on from.
[[noreturn]] static void Fail(const std::string& what) {
  std::fprintf(stderr, "image fixture: %s\n", what.c_str());
  std::abort();
}

// The one JPEG encoder of the fixtures, into whatever destination c has; fill(y, row) gives row
// y's samples in the components o asks for.
static void Compress(jpeg_compress_struct& c, int w, int h,
                     const std::function<void(int y, JSAMPLE* row)>& fill, const JpegOptions& o) {
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = o.grayscale ? 1 : o.adobeCmyk ? 4 : 3;
  c.in_color_space = o.grayscale ? JCS_GRAYSCALE : o.adobeCmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&c);
  if (!o.grayscale && !o.adobeCmyk) {
    c.comp_info[0].h_samp_factor = o.hSamp;
    c.comp_info[0].v_samp_factor = o.vSamp;
  }
  c.write_JFIF_header = o.jfif ? TRUE : FALSE;
  c.density_unit = UINT8(o.densityUnit);
  c.X_density = UINT16(o.xDensity);
  c.Y_density = UINT16(o.yDensity);
  jpeg_start_compress(&c, TRUE);
  if (!o.app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, o.app1.data(), unsigned(o.app1.size()));
  std::vector<JSAMPLE> row(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    fill(y, row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
}

// Row y of px as the samples o asks for.
static std::function<void(int, JSAMPLE*)> PixelRows(int w, const PixelFn& px,
                                                    const JpegOptions& o) {
  return [w, &px, &o](int y, JSAMPLE* row) {
    for (int x = 0; x < w; ++x) {
      uint32_t v = px(x, y);
      if (o.grayscale) {
        row[size_t(x)] = R(v);
      } else if (o.adobeCmyk) {  // inverted: C = red, M = green, Y = blue, K = 255 (no black)
        JSAMPLE* p = &row[size_t(x) * 4];
        p[0] = R(v), p[1] = G(v), p[2] = B(v), p[3] = 255;
      } else {
        JSAMPLE* p = &row[size_t(x) * 3];
        p[0] = R(v), p[1] = G(v), p[2] = B(v);
      }
    }
  };
}

static void WriteJpegFile(const std::string& path, int w, int h,
                          const std::function<void(int, JSAMPLE*)>& fill, const JpegOptions& o) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot write " + path);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  Compress(c, w, h, fill, o);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void WriteJpeg(const std::string& path, int w, int h, const PixelFn& px, const JpegOptions& o) {
  WriteJpegFile(path, w, h, PixelRows(w, px, o), o);
}

void WriteJpegRows(const std::string& path, int w, int h,
                   const std::function<const uint8_t*(int y)>& rgbRow, const JpegOptions& o) {
  WriteJpegFile(
      path, w, h, [&](int y, JSAMPLE* row) { std::memcpy(row, rgbRow(y), size_t(w) * 3); }, o);
}

std::vector<uint8_t> EncodeJpeg(int w, int h, const PixelFn& px, const JpegOptions& o) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long bytes = 0;
  jpeg_mem_dest(&c, &mem, &bytes);
  Compress(c, w, h, PixelRows(w, px, o), o);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> b(mem, mem + bytes);
  std::free(mem);
  return b;
}

}  // namespace support
