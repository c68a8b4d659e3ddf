// PNG through libpng: palette, gray, 16-bit, alpha, tRNS and interlaced files, all to BGRA.
// Resolution from pHYs when it is in metres. No gamma or colour chunk is applied. A region's rows
// are read from the top, one at a time, and then the rest of the file to its end chunk: the data
// is checked whole (its length, every chunk's CRC), so a file cut short or corrupt fails.
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {
namespace {

struct PngState {
  FileCursor cursor;
  jmp_buf jump;
  std::vector<uint32_t> row;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

void OnError(png_structp png, png_const_charp) {
  longjmp(static_cast<PngState*>(png_get_error_ptr(png))->jump, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, png_size_t n) {
  auto* st = static_cast<PngState*>(png_get_io_ptr(png));
  if (st->cursor.Read(out, n) != n) png_error(png, "truncated");
}

struct Info {
  png_uint_32 w = 0, h = 0;
  int depth = 0, color = 0, interlace = 0;
  bool alpha = false;
};

// The header, and the transforms that give BGRA rows.
Status Begin(PngState& st, Info* info) {
  png_set_read_fn(st.png, &st, OnRead);
  png_set_user_limits(st.png, 0x7fffffff, 0x7fffffff);
  png_read_info(st.png, st.info);
  png_get_IHDR(st.png, st.info, &info->w, &info->h, &info->depth, &info->color, &info->interlace,
               nullptr, nullptr);
  if (info->w == 0 || info->h == 0 || info->w > 0x7fffffff || info->h > 0x7fffffff ||
      !base::FitsPixelCap(info->w, info->h))
    return OutOfMemory;
  info->alpha =
      (info->color & PNG_COLOR_MASK_ALPHA) || png_get_valid(st.png, st.info, PNG_INFO_tRNS);
  png_set_expand(st.png);
  png_set_scale_16(st.png);
  if (!(info->color & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(st.png);
  png_set_bgr(st.png);
  if (!info->alpha) png_set_filler(st.png, 0xff, PNG_FILLER_AFTER);
  return Ok;
}

Status RunHeader(PngState& st, Header* out) {
  if (setjmp(st.jump)) return GenericError;
  Info info;
  if (Status s = Begin(st, &info)) return s;
  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(st.png, st.info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER && rx && ry) {
    out->dpiX = float(rx * 0.0254);
    out->dpiY = float(ry * 0.0254);
  }
  out->width = int(info.w);
  out->height = int(info.h);
  out->opaque = !info.alpha;
  out->inOrder = !info.interlace;
  out->format = info.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  out->rawFormat = ImageFormatPNG;
  return Ok;
}

Status RunRows(PngState& st, RowSink& sink) {
  if (setjmp(st.jump)) return GenericError;
  Info info;
  if (Status s = Begin(st, &info)) return s;
  png_read_update_info(st.png, st.info);
  if (png_get_rowbytes(st.png, st.info) != png_size_t(info.w) * 4) return GenericError;
  int w = int(info.w);
  if (!info.interlace) {
    // Row by row, each straight into its place when the region takes whole rows.
    st.row.resize(size_t(w));
    for (int y = 0; y < sink.y1; ++y) {
      uint32_t* to = y >= sink.y0 ? sink.Place(y, sink.x0, w - sink.x1) : nullptr;
      uint32_t* row = to ? to - sink.x0 : st.row.data();
      png_read_row(st.png, reinterpret_cast<png_bytep>(row), nullptr);
      if (y >= sink.y0) sink.Row(y, row + sink.x0);
    }
    for (int y = sink.y1; y < int(info.h); ++y)
      png_read_row(st.png, reinterpret_cast<png_bytep>(st.row.data()), nullptr);
    png_read_end(st.png, nullptr);
    return Ok;
  }
  // Adam7, each pass read as the small image it is, its pixels spread to where they belong.
  // libpng copies a whole row's bytes, of which the pass's own pixels come first.
  st.row.resize(size_t(w));
  for (int pass = 0; pass < 7; ++pass) {
    png_uint_32 cols = PNG_PASS_COLS(info.w, pass), rows = PNG_PASS_ROWS(info.h, pass);
    if (cols == 0 || rows == 0) continue;
    int xStart = int(PNG_PASS_START_COL(pass)), xStep = 1 << PNG_PASS_COL_SHIFT(pass);
    // The columns of this pass inside the region.
    int first = sink.x0 <= xStart ? 0 : (sink.x0 - xStart + xStep - 1) / xStep;
    int last = sink.x1 <= xStart ? -1 : (sink.x1 - 1 - xStart) / xStep;
    for (png_uint_32 r = 0; r < rows; ++r) {
      int y = int(PNG_ROW_FROM_PASS_ROW(r, pass));
      png_read_row(st.png, reinterpret_cast<png_bytep>(st.row.data()), nullptr);
      if (y < sink.y0 || y >= sink.y1 || last < first) continue;
      sink.Spread(y, xStart + first * xStep, xStep, st.row.data() + first, last - first + 1);
    }
  }
  png_read_end(st.png, nullptr);
  sink.Finished(sink.y1);
  return Ok;
}

// The read state, made and destroyed around one of the functions that call setjmp.
template <class F>
Status WithPng(const FileData& file, F run) {
  auto st = std::make_unique<PngState>();
  st->cursor.file = &file;
  st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st.get(), OnError, OnWarning);
  if (!st->png) return OutOfMemory;
  st->info = png_create_info_struct(st->png);
  Status s = st->info ? run(*st) : OutOfMemory;
  png_destroy_read_struct(&st->png, st->info ? &st->info : nullptr, nullptr);
  return s;
}

}  // namespace

Status PngHeader(const FileData& file, Header* out) {
  return WithPng(file, [&](PngState& st) { return RunHeader(st, out); });
}

Status PngRows(const FileData& file, RowSink& sink) {
  return WithPng(file, [&](PngState& st) { return RunRows(st, sink); });
}

}  // namespace plat::gdiplus
