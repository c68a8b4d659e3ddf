// The pieces every decode shares: a file's bytes, the pixel store, the formats' dispatch, and a
// region's rows drawn into a destination as they are decoded.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {

FileData::~FileData() {
  if (fd >= 0) ::close(fd);
}

size_t FileData::Read(uint64_t at, uint8_t* to, size_t n) const {
  if (at >= size) return 0;
  n = size_t(std::min<uint64_t>(n, size - at));
  if (fd < 0) {
    std::memcpy(to, whole.data() + at, n);
    return n;
  }
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, to + got, n - got, off_t(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got;
}

Format Recognise(const uint8_t* p, size_t n) {
  auto starts = [&](const char* sig, size_t len, size_t at = 0) {
    return n >= at + len && std::memcmp(p + at, sig, len) == 0;
  };
  if (starts("\xff\xd8\xff", 3)) return Format::Jpeg;
  if (starts("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return Format::Tiff;
  if (starts("BM", 2)) return Format::Bmp;
  if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return Format::Webp;
  return Format::Unknown;
}

Status ReadHeader(Format format, const FileData& file, Header* out) {
  switch (format) {
    case Format::Jpeg: return JpegHeader(file, out);
    case Format::Png: return PngHeader(file, out);
    case Format::Gif: return GifHeader(file, out);
    case Format::Tiff: return TiffHeader(file, out);
    case Format::Bmp: return BmpHeader(file, out);
    case Format::Webp: return WebpHeader(file, out);
    case Format::Unknown: break;
  }
  return UnknownImageFormat;
}

Status DecodeRows(Format format, const FileData& file, RowSink& sink) {
  if (sink.x0 >= sink.x1 || sink.y0 >= sink.y1) return Ok;
  try {
    switch (format) {
      case Format::Jpeg: return JpegRows(file, sink);
      case Format::Png: return PngRows(file, sink);
      case Format::Gif: return GifRows(file, sink);
      case Format::Tiff: return TiffRows(file, sink);
      case Format::Bmp: return BmpRows(file, sink);
      case Format::Webp: return WebpRows(file, sink);
      case Format::Unknown: break;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return UnknownImageFormat;
}

Pixels::~Pixels() { base::FreePixelMemory(memory); }

namespace {

// Room around a store for a decoder's rows: for a JPEG's, a margin of 16 columns and up to one
// iMCU (32 columns at most) more to the left, the margin to the right; for a lossy WebP's crop,
// its margin of 16 columns and rows all round, its corner snapped to even.
constexpr int kRoomLeft = 64, kRoomRight = 32, kRoomAbove = 18, kRoomBelow = 16;

struct Room {
  int left = 0, right = 0, above = 0, below = 0;
};

Status Make(int width, int height, Room r, bool zero, std::shared_ptr<Pixels>* out) {
  if (width <= 0 || height <= 0) return InvalidParameter;
  auto p = std::make_shared<Pixels>();
  ptrdiff_t step = ptrdiff_t(width) + r.left + r.right;
  p->memory = base::AllocPixelMemory(step, int64_t(height) + r.above + r.below, zero);
  if (!p->memory.bits) return OutOfMemory;  // past the layer's cap, or out of memory
  p->row0 = p->memory.bits + step * r.above + r.left;
  p->rowStep = step;
  p->width = width;
  p->height = height;
  p->roomLeft = r.left;
  p->roomRight = r.right;
  p->roomAbove = r.above;
  p->roomBelow = r.below;
  *out = std::move(p);
  return Ok;
}

}  // namespace

Status AllocPixels(int width, int height, std::shared_ptr<Pixels>* out) {
  return Make(width, height, Room{}, true, out);
}

Status AllocBlankPixels(int width, int height, std::shared_ptr<Pixels>* out) {
  Status s = OutOfMemory;
  // The room only where the cap leaves space for it.
  Room room{kRoomLeft, kRoomRight, kRoomAbove, kRoomBelow};
  if (width > 0 && height > 0 &&
      base::FitsPixelCap(uint64_t(width) + room.left + room.right,
                         uint64_t(height) + room.above + room.below))
    s = Make(width, height, room, false, out);
  if (s == OutOfMemory) s = Make(width, height, Room{}, false, out);
  if (s != Ok) return s;
  (*out)->blank = true;
  (*out)->stale = !(*out)->memory.zeroed;
  return Ok;
}

void ZeroPixels(Pixels& px, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, px.width);
  y0 = std::max<int64_t>(y0, 0), y1 = std::min<int64_t>(y1, px.height);
  if (x0 >= x1) return;
  for (int64_t y = y0; y < y1; ++y) std::memset(px.Row(int(y)) + x0, 0, size_t(x1 - x0) * 4);
}

Dest StoreDest(const Pixels& px, bool opaque) {
  Dest d{px.row0, px.rowStep, RECT{0, 0, px.width, px.height}, POINT{0, 0},
         opaque ? DestKind::Opaque : DestKind::Argb};
  d.width = px.width;
  d.height = px.height;
  d.roomLeft = px.roomLeft;
  d.roomRight = px.roomRight;
  d.roomAbove = px.roomAbove;
  d.roomBelow = px.roomBelow;
  d.blank = px.blank;
  return d;
}

uint32_t Over(uint32_t s, uint32_t d, DestKind kind) {
  uint32_t sa = s >> 24;
  if (kind == DestKind::Dc) {
    if (sa == 255) return s & 0x00ffffff;
    if (sa == 0) return d;
  } else if (kind == DestKind::Opaque) {
    if (sa == 255) return s;
    if (sa == 0) return d;
  } else {
    // Source over (the default compositing mode): a fully transparent source pixel leaves the
    // destination as it is, whatever colour it hides; over a fully transparent destination the
    // result is the source's own colour at the source's alpha.
    uint32_t da = d >> 24;
    if (sa == 0) return d;
    if (sa == 255 || da == 0) return s;
    // Source over a translucent destination, colours not premultiplied.
    uint32_t w = da * (255 - sa);  // destination weight * 255
    uint32_t oa255 = sa * 255 + w;
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
      r |= ((sc * sa * 255 + dc * w + oa255 / 2) / oa255) << shift;
    }
    return r | (((oa255 + 127) / 255) << 24);
  }
  // Over an opaque destination.
  uint32_t r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
    r |= ((sc * sa + dc * (255 - sa) + 127) / 255) << shift;
  }
  return kind == DestKind::Dc ? r : (r | 0xff000000);
}

// Decoded pixels may be finished where they were decoded when nothing under them counts: the
// source is opaque, the destination blank (source over transparent black is the source, or
// transparent black under a fully transparent pixel), or the pixels are only stored.
bool DrawRows::InPlace() const {
  return mode_ == Mode::Copy || opaque_ || (d_.blank && d_.kind == DestKind::Argb);
}

uint32_t* DrawRows::Place(int y, int before, int after) {
  if (!InPlace()) return nullptr;
  // Only room that belongs to no pixel may take the extra columns.
  int64_t left = x0 + ox_, right = x1 + ox_;
  if (before > 0 && (left != 0 || before > d_.roomLeft)) return nullptr;
  if (after > 0 && (d_.width == 0 || right != d_.width || after > d_.roomRight)) return nullptr;
  return At(x0, y);
}

uint32_t* DrawRows::PlaceAll(ptrdiff_t* step, int left, int right, int above, int below) {
  if (!InPlace() || d_.rowStep <= 0) return nullptr;
  if (!Place(y0, left, right)) return nullptr;
  if (above > 0 && (y0 + oy_ != 0 || above > d_.roomAbove)) return nullptr;
  if (below > 0 && (d_.height == 0 || y1 + oy_ != d_.height || below > d_.roomBelow))
    return nullptr;
  *step = d_.rowStep;
  return At(x0, y0);
}

void DrawRows::Row(int y, const uint32_t* px) {
  uint32_t* o = At(x0, y);
  int n = x1 - x0;
  if (mode_ == Mode::Copy) {
    if (o != px) std::memcpy(o, px, size_t(n) * 4);
  } else if (opaque_) {
    if (d_.kind == DestKind::Dc) {
      for (int i = 0; i < n; ++i) o[i] = px[i] & 0x00ffffff;
    } else if (o != px) {  // decoded in place, an opaque source's alpha is 255 already
      for (int i = 0; i < n; ++i) o[i] = px[i] | 0xff000000;
    }
  } else if (d_.blank && d_.kind == DestKind::Argb) {  // what is there may be stale
    for (int i = 0; i < n; ++i) o[i] = px[i] >> 24 ? px[i] : 0;
  } else {
    for (int i = 0; i < n; ++i) o[i] = Over(px[i], o[i], d_.kind);
  }
}

void DrawRows::Spread(int y, int x, int step, const uint32_t* px, int n) {
  uint32_t* o = At(x, y);
  for (int i = 0; i < n; ++i, o += step) {
    uint32_t s = px[i];
    if (mode_ == Mode::Copy) *o = s;
    else if (opaque_) *o = d_.kind == DestKind::Dc ? s & 0x00ffffff : s | 0xff000000;
    else if (d_.blank && d_.kind == DestKind::Argb)
      *o = s >> 24 ? s : 0;  // what is there may be stale
    else *o = Over(s, *o, d_.kind);
  }
}

}  // namespace plat::gdiplus
