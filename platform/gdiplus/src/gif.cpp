// GIF through giflib: the first frame on its logical screen, with its transparent colour. Canvas
// pixels the frame does not cover are transparent; frame rows and columns outside the screen are
// dropped. A region reads every frame row that lands on the screen, whatever rows it needs, so a
// file cut short or corrupt there fails (rows below the screen are never read: see GifHeader).
#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {
namespace {

int OnRead(GifFileType* gif, GifByteType* out, int n) {
  auto* cursor = static_cast<FileCursor*>(gif->UserData);
  return int(cursor->Read(out, size_t(n < 0 ? 0 : n)));
}

constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};

// The first frame: where it lies on the screen, its colours, and how much of it must be read.
struct Frame {
  int cw = 0, ch = 0;  // the screen
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  int transparent = -1;
  const ColorMapObject* map = nullptr;
  int landing = 0;  // frame rows 0..landing-1 land on the screen
  int columns = 0;  // frame columns that land
};

// Frame row `row` is the how-many-th row of the file's order.
uint64_t FileOrder(const Frame& f, int row) {
  if (!f.interlace) return uint64_t(row);
  uint64_t before = 0;
  for (int pass = 0; pass < 4; ++pass) {
    if ((row - kStart[pass]) % kStep[pass] == 0 && row >= kStart[pass])
      return before + uint64_t((row - kStart[pass]) / kStep[pass]);
    if (kStart[pass] < f.height)
      before += uint64_t((f.height - 1 - kStart[pass]) / kStep[pass] + 1);
  }
  return before;
}

// Reads the records up to the first image's descriptor.
Status FindFrame(GifFileType* gif, Frame* f) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GenericError;
    if (type == TERMINATE_RECORD_TYPE) return GenericError;  // no image at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return GenericError;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
        f->transparent = ext[4];
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GenericError;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return GenericError;
    break;
  }
  const GifImageDesc& d = gif->Image;
  f->cw = gif->SWidth, f->ch = gif->SHeight;
  if (f->cw <= 0 || f->ch <= 0) f->cw = d.Left + d.Width, f->ch = d.Top + d.Height;
  f->left = d.Left, f->top = d.Top, f->width = d.Width, f->height = d.Height;
  f->interlace = d.Interlace;
  f->map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!f->map || d.Width <= 0 || d.Height <= 0) return GenericError;
  f->landing = d.Top < f->ch ? std::min(d.Height, f->ch - d.Top) : 0;
  f->columns = d.Left < f->cw ? std::min(d.Width, f->cw - d.Left) : 0;
  return Ok;
}

// The file opened at its first frame, for the header and the rows alike; closed with the object.
struct GifFile {
  FileCursor cursor;
  GifFileType* gif = nullptr;
  Frame frame;
  explicit GifFile(const FileData& file) : cursor{&file} {}
  ~GifFile() {
    int err = 0;
    if (gif) DGifCloseFile(gif, &err);
  }
  Status Open() {
    int err = 0;
    gif = DGifOpen(&cursor, OnRead, &err);
    if (!gif) return GenericError;
    return FindFrame(gif, &frame);
  }
};

}  // namespace

Status GifHeader(const FileData& file, Header* out) {
  GifFile g(file);
  if (Status s = g.Open()) return s;
  const Frame& f = g.frame;
  // LZW data can only be read in order, and every row read costs the frame's whole width. So
  // rows are read up to the last one (in the file's order) that lands on the canvas and no
  // further, and that reading, at a pixel a column, counts against the cap like pixels held:
  // a frame far larger than its screen cannot keep the decoder busy for nothing.
  uint64_t toRead = 0;
  for (int row = 0; row < f.landing; ++row) toRead = std::max(toRead, FileOrder(f, row) + 1);
  if (!base::FitsPixelCap(uint64_t(f.cw), uint64_t(f.ch)) ||
      !base::FitsPixelCap(uint64_t(f.width), toRead))
    return OutOfMemory;
  out->width = f.cw;
  out->height = f.ch;
  bool covers = f.left <= 0 && f.top <= 0 && f.left + f.width >= f.cw && f.top + f.height >= f.ch;
  out->opaque = f.transparent < 0 && covers;
  out->inOrder = !f.interlace;
  out->format = PixelFormat8bppIndexed;
  out->rawFormat = ImageFormatGIF;
  return Ok;
}

Status GifRows(const FileData& file, RowSink& sink) {
  GifFile g(file);
  if (Status s = g.Open()) return s;
  GifFileType* gif = g.gif;
  const Frame& f = g.frame;
  int n = sink.x1 - sink.x0;
  std::vector<GifByteType> line(static_cast<size_t>(f.width));
  std::vector<uint32_t> row(static_cast<size_t>(n));
  // The region's part of the canvas row the frame line just read lands on.
  auto paint = [&] {
    std::fill(row.begin(), row.end(), 0u);
    int from = std::max(sink.x0, f.left), to = std::min(sink.x1, f.left + f.columns);
    for (int x = from; x < to; ++x) {
      int idx = line[size_t(x - f.left)];
      if (idx == f.transparent) continue;
      if (idx >= f.map->ColorCount) {
        row[size_t(x - sink.x0)] = 0xff000000;
        continue;
      }
      const GifColorType& c = f.map->Colors[idx];
      row[size_t(x - sink.x0)] =
          0xff000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
  };
  auto read = [&] { return DGifGetLine(gif, line.data(), f.width) != GIF_ERROR; };
  const std::vector<uint32_t> clear(size_t(n), 0u);
  // Frame rows r0..r1-1 land inside the region, on canvas rows f.top + r.
  int r0 = std::max(0, sink.y0 - f.top), r1 = std::min(f.landing, sink.y1 - f.top);
  if (!f.interlace) {
    int next = 0;  // rows above the region are read and dropped: LZW has no shortcut
    for (int y = sink.y0; y < sink.y1; ++y) {
      int r = y - f.top;
      if (r < r0 || r >= r1) {
        sink.Row(y, clear.data());
        continue;
      }
      for (; next <= r; ++next)
        if (!read()) return GenericError;
      paint();
      sink.Row(y, row.data());
    }
    for (; next < f.landing; ++next)
      if (!read()) return GenericError;
    return Ok;
  }
  for (int y = sink.y0; y < sink.y1; ++y)
    if (y - f.top < r0 || y - f.top >= r1) sink.Spread(y, sink.x0, 1, clear.data(), n);
  uint64_t need = 0;
  for (int r = 0; r < f.landing; ++r) need = std::max(need, FileOrder(f, r) + 1);
  uint64_t done = 0;
  for (int pass = 0; pass < 4 && done < need; ++pass) {
    for (int r = kStart[pass]; r < f.height && done < need; r += kStep[pass], ++done) {
      if (!read()) return GenericError;
      if (r < r0 || r >= r1) continue;
      paint();
      sink.Spread(f.top + r, sink.x0, 1, row.data(), n);
    }
  }
  sink.Finished(sink.y1);
  return Ok;
}

}  // namespace plat::gdiplus
