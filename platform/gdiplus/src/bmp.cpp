// BMP, our own reader: 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and top-down rows, BI_RGB
// and BI_BITFIELDS, the core (OS/2 1.x) header and the 40- to 124-byte headers. RLE is not read.
// Rows are read from the file one at a time, only those of a region.
// 32-bit BI_RGB pixels are opaque whatever their fourth byte holds, as on the platform.
#include <cstring>
#include <vector>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {
namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A channel by its mask, scaled to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Field(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!(m & 1)) m >>= 1, ++shift;
    while (m & 1) m >>= 1, ++bits;
  }
  uint32_t Get(uint32_t v, uint32_t none) const {
    if (!mask) return none;
    uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return c >> (bits - 8);
    uint32_t maxv = (1u << bits) - 1;
    return (c * 255 + maxv / 2) / maxv;
  }
};

// What the header says, and how to read the pixels.
struct Layout {
  int64_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bpp = 0, offBits = 0;
  uint64_t stride = 0;
  uint32_t rm = 0, gm = 0, bm = 0, am = 0;
  bool alphaChannel = false;
  std::vector<uint32_t> palette;
  double dpiX = 0, dpiY = 0;
};

Status ReadLayout(const FileData& file, Layout* l) {
  // The headers and colour table come first and are small: 14 + 124 + 1024 bytes at most.
  uint8_t head[14 + 124 + 16 + 256 * 4];
  size_t n = file.Read(0, head, sizeof head);
  const uint8_t* d = head;
  if (n < 14 + 12) return GenericError;
  uint32_t offBits = U32(d + 10);
  uint32_t hs = U32(d + 14);
  if (hs != 12 && (hs < 40 || hs > 124)) return GenericError;
  if (n - 14 < hs) return GenericError;
  const uint8_t* h = d + 14;
  int64_t width, height;
  uint32_t bpp, compression = 0, clrUsed = 0;
  if (hs == 12) {
    width = U16(h + 4);
    height = int16_t(U16(h + 6));
    bpp = U16(h + 10);
  } else {
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    l->dpiX = int32_t(U32(h + 24)) * 0.0254;
    l->dpiY = int32_t(U32(h + 28)) * 0.0254;
    clrUsed = U32(h + 32);
  }
  l->topDown = height < 0;
  if (l->topDown) height = -height;
  if (width <= 0 || height <= 0) return GenericError;
  if (!base::FitsPixelCap(uint64_t(width), uint64_t(height))) return OutOfMemory;
  if (compression != 0 && compression != 3 && compression != 6)
    return NotImplemented;  // RLE, JPEG, PNG
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return GenericError;
  if ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32) return GenericError;

  // Masks: in the header from V2 (52 bytes) on, else right after a 40-byte header.
  if (compression == 3 || compression == 6) {
    const uint8_t* m = h + 40;
    size_t masks = compression == 6 ? 4 : 3;
    if (hs >= 52) masks = hs >= 56 ? 4 : 3;                 // inside the header
    else if (n - 14 - hs < masks * 4) return GenericError;  // right after a 40-byte header
    l->rm = U32(m), l->gm = U32(m + 4), l->bm = U32(m + 8);
    if (masks == 4) l->am = U32(m + 12);
    l->alphaChannel = l->am != 0;
  } else if (bpp == 16) {
    l->rm = 0x7c00, l->gm = 0x03e0, l->bm = 0x001f;
  } else if (bpp == 32 || bpp == 24) {
    l->rm = 0xff0000, l->gm = 0xff00, l->bm = 0xff;
  }

  // Colour table.
  if (bpp <= 8) {
    size_t entry = hs == 12 ? 3 : 4;
    size_t count = clrUsed ? clrUsed : (size_t(1) << bpp);
    if (count > 256) count = 256;
    size_t at = 14 + hs;
    if (at > n || (n - at) / entry < count) return GenericError;
    l->palette.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* c = d + at + i * entry;
      l->palette[i] = 0xff000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
  }

  l->stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
  if (offBits > file.size || (file.size - offBits) / l->stride < uint64_t(height))
    return GenericError;
  l->width = width;
  l->height = height;
  l->bpp = bpp;
  l->offBits = offBits;
  return Ok;
}

}  // namespace

Status BmpHeader(const FileData& file, Header* out) {
  Layout l;
  if (Status s = ReadLayout(file, &l)) return s;
  if (l.dpiX > 0 && l.dpiY > 0) {
    out->dpiX = float(l.dpiX);
    out->dpiY = float(l.dpiY);
  }
  out->width = int(l.width);
  out->height = int(l.height);
  out->opaque = !l.alphaChannel;
  uint32_t bpp = l.bpp;
  out->format = l.alphaChannel ? PixelFormat32bppARGB
                : bpp == 32    ? PixelFormat32bppRGB
                : bpp == 24    ? PixelFormat24bppRGB
                : bpp == 16    ? PixelFormat16bppRGB555
                : bpp == 8     ? PixelFormat8bppIndexed
                : bpp == 4     ? PixelFormat4bppIndexed
                               : PixelFormat1bppIndexed;
  out->rawFormat = ImageFormatBMP;
  return Ok;
}

// Rows are where the header says: each region row is read on its own, from the top.
Status BmpRows(const FileData& file, RowSink& sink) {
  Layout l;
  if (Status s = ReadLayout(file, &l)) return s;
  Field fr(l.rm), fg(l.gm), fb(l.bm), fa(l.am);
  // The bytes of the region's columns, whole bytes for the packed depths.
  uint64_t firstBit = uint64_t(sink.x0) * l.bpp, endBit = uint64_t(sink.x1) * l.bpp;
  uint64_t firstByte = firstBit / 8, bytes = (endBit + 7) / 8 - firstByte;
  std::vector<uint8_t> src(static_cast<size_t>(bytes));
  std::vector<uint32_t> scratch(static_cast<size_t>(sink.x1 - sink.x0));
  for (int y = sink.y0; y < sink.y1; ++y) {
    uint64_t stored = uint64_t(l.topDown ? y : l.height - 1 - y);
    if (file.Read(l.offBits + l.stride * stored + firstByte, src.data(), src.size()) != src.size())
      return GenericError;  // the file shrank since it was opened
    uint32_t* o = sink.Place(y, 0, 0);
    if (!o) o = scratch.data();
    for (int64_t x = sink.x0; x < sink.x1; ++x) {
      uint32_t v;
      switch (l.bpp) {
        case 1:
        case 4:
        case 8: {
          uint64_t bit = uint64_t(x) * l.bpp - firstByte * 8;
          uint32_t idx = (src[bit / 8] >> (8 - l.bpp - bit % 8)) & ((1u << l.bpp) - 1);
          v = idx < l.palette.size() ? l.palette[idx] : 0xff000000u;
          break;
        }
        case 24: {
          const uint8_t* p = &src[size_t(x - sink.x0) * 3];
          v = 0xff000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          break;
        }
        default: {
          const uint8_t* p = &src[size_t(x - sink.x0) * (l.bpp / 8)];
          uint32_t raw = l.bpp == 16 ? U16(p) : U32(p);
          v = fa.Get(raw, 255) << 24 | fr.Get(raw, 0) << 16 | fg.Get(raw, 0) << 8 | fb.Get(raw, 0);
        }
      }
      o[x - sink.x0] = v;
    }
    sink.Row(y, o);
  }
  return Ok;
}

}  // namespace plat::gdiplus
