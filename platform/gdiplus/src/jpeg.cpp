// JPEG through libjpeg-turbo: the header, the rows of a region (baseline, progressive, grayscale,
// CMYK/YCCK) decoded straight into BGRA rows wherever they land, and the encoder (quality 75
// unless asked, 4:2:0, JFIF density in dots per inch).
// Errors leave through longjmp from our error manager, never through exit(); so do the warnings
// by which libjpeg makes up pixels a file does not have (MadeUpPixels).
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// The warnings by which libjpeg says it made pixels up: the file ended (it then feeds itself an
// end marker), or its entropy-coded data is missing or wrong (it then fills in zeros, a flat grey).
// A picture the platform cannot decode whole is not decoded in part, so these are errors. Other
// warnings (bytes between segments, an unknown JFIF version) leave every pixel the file's own.
bool MadeUpPixels(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
         code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC;
}
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && MadeUpPixels(cinfo->err->msg_code)) cinfo->err->error_exit(cinfo);
}
void OnOutput(j_common_ptr) {}

// libjpeg's own handlers print and exit(); ours jump back to the caller's setjmp and stay quiet.
jpeg_error_mgr* Silenced(ErrorManager& e) {
  jpeg_std_error(&e.pub);
  e.pub.error_exit = OnError;
  e.pub.emit_message = OnMessage;
  e.pub.output_message = OnOutput;
  return &e.pub;
}

// libjpeg decodes every scan of a progressive file whole, and nothing bounds how many a file
// has: a few hundred kilobytes of repeated scans keep it busy for minutes. Real files have a
// dozen or so; past this many the file is refused (the limit libjpeg-turbo's own fuzzing uses).
constexpr int kMaxScans = 500;

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    cinfo->err->msg_code = 0;
    cinfo->err->error_exit(cinfo);
  }
}

// What libjpeg's memory manager reports when the cap we gave it is reached.
bool MemoryError(int code) {
  return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_TFILE_CREATE;
}

// The coefficient buffer that libjpeg keeps for a multi-scan file: every block of every component,
// each component padded to whole iMCUs, 64 coefficients of 2 bytes per block.
uint64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  int maxH = 1, maxV = 1;
  for (int c = 0; c < cinfo.num_components; ++c) {
    maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
    maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
  }
  uint64_t total = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    uint64_t h = uint64_t(std::max(comp.h_samp_factor, 1));
    uint64_t v = uint64_t(std::max(comp.v_samp_factor, 1));
    uint64_t across = uint64_t(maxH) * 8, down = uint64_t(maxV) * 8;
    uint64_t wBlocks = (uint64_t(cinfo.image_width) * h + across - 1) / across;
    uint64_t hBlocks = (uint64_t(cinfo.image_height) * v + down - 1) / down;
    total += (wBlocks + h - 1) / h * h * ((hBlocks + v - 1) / v * v) * sizeof(JBLOCK);
  }
  return total;
}

uint16_t Get16(const uint8_t* p, bool le) {
  return le ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
}
uint32_t Get32(const uint8_t* p, bool le) {
  return le ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
            : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void CmykToBgra(const JSAMPLE* c, uint32_t* o, JDIMENSION n, bool inverted) {
  for (JDIMENSION x = 0; x < n; ++x, c += 4) {
    unsigned C = c[0], M = c[1], Y = c[2], K = c[3];
    if (!inverted) C = 255 - C, M = 255 - M, Y = 255 - Y, K = 255 - K;
    unsigned r = (C * K + 127) / 255, g = (M * K + 127) / 255, b = (Y * K + 127) / 255;
    o[x] = 0xff000000u | r << 16 | g << 8 | b;
  }
}

// A file too big to hold whole is read a piece at a time, as libjpeg's own file source does,
// and a file that ends early ends in an EOI marker, with libjpeg's warning (which fails it).
struct FileSource {
  jpeg_source_mgr pub;
  FileCursor cursor;
  JOCTET buffer[64 * 1024];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  size_t n = src->cursor.Read(src->buffer, sizeof src->buffer);
  if (n == 0) {
    cinfo->err->msg_code = JWRN_JPEG_EOF;
    cinfo->err->emit_message(reinterpret_cast<j_common_ptr>(cinfo), -1);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long n) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  if (n <= 0) return;
  if (size_t(n) <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= size_t(n);
    return;
  }
  src->cursor.pos += uint64_t(n) - src->pub.bytes_in_buffer;
  src->pub.bytes_in_buffer = 0;
}

// The file as libjpeg's source: from memory when it is held whole.
void UseSource(jpeg_decompress_struct& cinfo, const FileData& file,
               std::unique_ptr<FileSource>& src) {
  if (const uint8_t* whole = file.Whole()) {
    jpeg_mem_src(&cinfo, whole, (unsigned long)file.size);
    return;
  }
  src = std::make_unique<FileSource>();
  src->cursor.file = &file;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInput;
  src->pub.skip_input_data = SkipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  cinfo.src = &src->pub;
}

// What the decoder fills in; kept outside the functions that call setjmp.
struct HeaderState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  std::unique_ptr<FileSource> src;
};

Status RunHeader(HeaderState& st, const FileData& file, Header* out) {
  jpeg_decompress_struct& cinfo = st.cinfo;
  cinfo.err = Silenced(st.err);
  if (setjmp(st.err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return GenericError;
  }
  jpeg_create_decompress(&cinfo);
  UseSource(cinfo, file, st.src);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&cinfo, TRUE);
  // The pixels and, for a multi-scan file, libjpeg's coefficient buffer share the cap.
  uint64_t working = jpeg_has_multiple_scans(&cinfo) ? CoefficientBytes(cinfo) : 0;
  if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
      !base::FitsPixelCap(cinfo.image_width, cinfo.image_height, working)) {
    jpeg_destroy_decompress(&cinfo);
    return OutOfMemory;
  }
  // Resolution: the JFIF density, else EXIF, else 96.
  float dx = 0, dy = 0;
  if (cinfo.saw_JFIF_marker && cinfo.density_unit != 0 && cinfo.X_density && cinfo.Y_density) {
    float k = cinfo.density_unit == 2 ? 2.54f : 1.0f;
    dx = cinfo.X_density * k;
    dy = cinfo.Y_density * k;
  } else {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
      if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
          std::memcmp(m->data, "Exif\0\0", 6) == 0 &&
          ExifResolution(m->data + 6, m->data_length - 6, &dx, &dy))
        break;
    }
  }
  if (dx > 0 && dy > 0) {
    out->dpiX = dx;
    out->dpiY = dy;
  }
  out->width = int(cinfo.image_width);
  out->height = int(cinfo.image_height);
  out->format = PixelFormat24bppRGB;
  out->rawFormat = ImageFormatJPEG;
  out->opaque = true;
  out->splittable = !jpeg_has_multiple_scans(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return Ok;
}

struct RowsState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  std::unique_ptr<FileSource> src;
  std::vector<JSAMPLE> buf;    // up to 16 decoded rows that land nowhere
  std::vector<uint32_t> bgra;  // one CMYK row converted
};

// Rows of a region: skip to a little above it, crop to a little more than its columns, so edge
// filtering (the chroma upsampling) sees the neighbours a whole decode sees.
constexpr JDIMENSION kMargin = 16;

Status RunRows(RowsState& st, const FileData& file, RowSink& sink, const Strips& strips) {
  jpeg_decompress_struct& cinfo = st.cinfo;
  cinfo.err = Silenced(st.err);
  st.progress.progress_monitor = OnProgress;
  if (setjmp(st.err.jump)) {
    int code = st.err.pub.msg_code;
    jpeg_destroy_decompress(&cinfo);
    return MemoryError(code) ? OutOfMemory : GenericError;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &st.progress;
  UseSource(cinfo, file, st.src);
  jpeg_read_header(&cinfo, TRUE);
  // The pixels have their memory; libjpeg may have what the cap leaves beside a whole image (a
  // multi-scan file's coefficients, counted with the header, and its smaller tables). 0 would
  // tell it "no limit".
  cinfo.mem->max_memory_to_use =
      std::max<long>(1, long(base::PixelCap() -
                             std::min<uint64_t>(base::PixelCap(), uint64_t(cinfo.image_width) *
                                                                      cinfo.image_height * 4)));
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);  // a multi-scan file is read whole here
  JDIMENSION W = cinfo.output_width, H = cinfo.output_height;
  JDIMENSION x0 = JDIMENSION(sink.x0), x1 = JDIMENSION(sink.x1);
  JDIMENSION y0 = JDIMENSION(sink.y0), y1 = std::min(JDIMENSION(sink.y1), H);
  JDIMENSION cx = x0 > kMargin ? x0 - kMargin : 0;
  JDIMENSION cw = std::min<JDIMENSION>(W, x1 + kMargin) - cx;
  if (cx > 0 || cw < W) jpeg_crop_scanline(&cinfo, &cx, &cw);  // widens to iMCU boundaries
  JDIMENSION stride = cinfo.output_width * 4;
  int before = int(x0 - cx), after = int(cx + cinfo.output_width - x1);
  st.buf.resize(size_t(stride) * 16);
  if (cmyk) st.bgra.resize(cinfo.output_width);
  // Adobe writes CMYK inverted (0 is full ink), which is what nearly every CMYK JPEG is.
  bool inverted = cinfo.saw_Adobe_marker;
  JSAMPROW rows[16];
  uint64_t last = 0;  // the region's last strip, whose decode alone reads the rows below it
  if (y1 > y0) last = (uint64_t(y1 - y0) + strips.rows - 1) / uint64_t(strips.rows) - 1;
  bool lowest = false;
  for (uint64_t k = uint64_t(strips.first);; k += uint64_t(strips.every)) {
    uint64_t top = y0 + k * uint64_t(strips.rows);
    if (top >= y1 || sink.Abandoned()) break;
    lowest = k == last;
    JDIMENSION a = JDIMENSION(top), b = JDIMENSION(std::min<uint64_t>(y1, top + strips.rows));
    // The rows between strips are only entropy decoded where they are skipped whole.
    JDIMENSION from = a > kMargin ? a - kMargin : 0;
    if (from > cinfo.output_scanline) jpeg_skip_scanlines(&cinfo, from - cinfo.output_scanline);
    while (cinfo.output_scanline < b) {
      if (sink.Abandoned()) break;
      JDIMENSION first = cinfo.output_scanline;
      JDIMENSION want = std::min<JDIMENSION>(16, b - first);
      for (JDIMENSION i = 0; i < want; ++i) {
        uint32_t* to =
            !cmyk && first + i >= a ? sink.Place(int(first + i), before, after) : nullptr;
        rows[i] = to ? reinterpret_cast<JSAMPROW>(to - before) : st.buf.data() + size_t(stride) * i;
      }
      JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, want);
      if (got == 0) break;  // libjpeg stops early only on a fatal error
      for (JDIMENSION i = 0; i < got; ++i) {
        JDIMENSION y = first + i;
        if (y < a) continue;
        const uint32_t* row = reinterpret_cast<const uint32_t*>(rows[i]);
        if (cmyk) {
          CmykToBgra(rows[i], st.bgra.data(), cinfo.output_width, inverted);
          row = st.bgra.data();
        }
        sink.Row(int(y), row + before);
      }
    }
  }
  if (sink.Abandoned()) {
    jpeg_destroy_decompress(&cinfo);
    return Aborted;
  }
  // The rows below the region are not needed, but the file must hold them: they are read to the
  // end marker, without their transform, so a file cut short or corrupt below the region fails.
  // (A skip to the very end would not read them: libjpeg then just takes the end as reached.)
  // Of a region decoded by strips, the decode of the last strip reads them; the rows between a
  // decode's strips are the others'.
  if (!lowest) {
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return Ok;
  }
  if (cinfo.output_scanline < H) {
    if (cinfo.output_scanline + 1 < H) jpeg_skip_scanlines(&cinfo, H - 1 - cinfo.output_scanline);
    JSAMPROW last = st.buf.data();
    jpeg_read_scanlines(&cinfo, &last, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return Ok;
}

struct EncodeState {
  jpeg_compress_struct cinfo;
  ErrorManager err;
};

Status RunEncode(EncodeState& st, int width, int height, float dpiX, float dpiY, int quality,
                 FILE* f, EncoderRows& from) {
  jpeg_compress_struct& cinfo = st.cinfo;
  cinfo.err = Silenced(st.err);
  if (setjmp(st.err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return Win32Error;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;  // the alpha byte is not written
  jpeg_set_defaults(&cinfo);            // YCbCr with 2x2 luma sampling: 4:2:0
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;
  auto density = [](float dpi) {
    long v = std::lround(dpi);
    return UINT16(v < 1 ? 1 : v > 65535 ? 65535 : v);
  };
  cinfo.X_density = density(dpiX);
  cinfo.Y_density = density(dpiY);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[16];
  const uint32_t* got[16];
  while (cinfo.next_scanline < cinfo.image_height) {
    JDIMENSION y = cinfo.next_scanline;
    JDIMENSION n = std::min<JDIMENSION>(16, cinfo.image_height - y);
    if (!from.Rows(int(y), int(n), got)) {
      jpeg_destroy_compress(&cinfo);
      return Aborted;
    }
    for (JDIMENSION i = 0; i < n; ++i)
      rows[i] = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(got[i]));
    jpeg_write_scanlines(&cinfo, rows, n);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::ferror(f) ? Win32Error : Ok;
}

}  // namespace

bool ExifResolution(const uint8_t* t, size_t n, float* dpiX, float* dpiY) {
  if (n < 8) return false;
  bool le;
  if (t[0] == 'I' && t[1] == 'I') le = true;
  else if (t[0] == 'M' && t[1] == 'M') le = false;
  else return false;
  if (Get16(t + 2, le) != 42) return false;
  uint32_t ifd = Get32(t + 4, le);
  if (ifd > n || n - ifd < 2) return false;
  unsigned count = Get16(t + ifd, le);
  if ((n - ifd - 2) / 12 < count) return false;
  double x = 0, y = 0;
  unsigned unit = 2;  // inches unless the block says otherwise
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = t + ifd + 2 + 12 * i;
    uint16_t tag = Get16(e, le), type = Get16(e + 2, le);
    uint32_t cnt = Get32(e + 4, le);
    if ((tag == 0x011a || tag == 0x011b) && type == 5 && cnt >= 1) {
      uint32_t off = Get32(e + 8, le);
      if (off > n || n - off < 8) continue;
      uint32_t num = Get32(t + off, le), den = Get32(t + off + 4, le);
      if (den == 0) continue;
      (tag == 0x011a ? x : y) = double(num) / den;
    } else if (tag == 0x0128 && type == 3 && cnt >= 1) {
      unit = Get16(e + 8, le);
    }
  }
  if (!(x > 0) || !(y > 0) || unit == 1) return false;  // unit 1: no absolute unit
  double k = unit == 3 ? 2.54 : 1.0;
  *dpiX = float(x * k);
  *dpiY = float(y * k);
  return true;
}

Status JpegHeader(const FileData& file, Header* out) {
  auto st = std::make_unique<HeaderState>();
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  return RunHeader(*st, file, out);
}

Status JpegRows(const FileData& file, RowSink& sink) {
  return JpegStrips(file, sink, Strips{std::max(sink.y1 - sink.y0, 1), 0, 1});
}

Status JpegStrips(const FileData& file, RowSink& sink, const Strips& strips) {
  auto st = std::make_unique<RowsState>();
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  try {
    return RunRows(*st, file, sink, strips);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

Status EncodeJpeg(int width, int height, float dpiX, float dpiY, int quality, FILE* f,
                  EncoderRows& rows) {
  auto st = std::make_unique<EncodeState>();
  std::memset(&st->cinfo, 0, sizeof st->cinfo);
  return RunEncode(*st, width, height, dpiX, dpiY, quality, f, rows);
}

}  // namespace plat::gdiplus
