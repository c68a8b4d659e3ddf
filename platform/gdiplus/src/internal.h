// Inside the GDI+ room: the pixel store every image is kept in, the objects behind the flat
// interface's handles, and the decoders' entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base/layer/pixels.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/layer/format.h"

namespace plat::gdiplus {

// A JPEG file held whole in memory, shared by its image and the drawings put off from it.
using JpegFile = std::shared_ptr<const std::vector<uint8_t>>;

// A drawing of a JPEG region whose decode is put off (pipeline.cpp).
struct PendingRows {
  JpegFile jpeg;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // source columns and rows
  int64_t ox = 0, oy = 0;              // where source pixel (0, 0) lands in the store
};

// 32-bit pixels 0xAARRGGBB (bytes B, G, R, A), not premultiplied.
struct Pixels {
  uint32_t* row0 = nullptr;  // top row
  ptrdiff_t rowStep = 0;     // pixels from one row to the next one down
  int width = 0, height = 0;
  base::PixelMemory memory;  // freed with the store; null bits for a caller's buffer
  // Rows of a JPEG that a drawing put here but that are decoded only when first looked at, or by
  // the save while it encodes (pipeline.cpp). Whoever reads or writes the pixels realizes them.
  std::unique_ptr<PendingRows> pending;
  uint32_t* Row(int y) const { return row0 + rowStep * y; }
  ~Pixels();
};

// A top-down store of width x height pixels, zeroed when asked. OutOfMemory for sizes past the
// layer's cap (base::FitsPixelCap) or a failed allocation, InvalidParameter for sizes <= 0.
// Decoders check the cap, with their codec's working memory, from the header before this.
Gdiplus::Status AllocPixels(int width, int height, bool zero, std::shared_ptr<Pixels>* out);

struct Decoded {
  std::shared_ptr<Pixels> pixels;  // null when decoding was deferred
  int width = 0, height = 0;
  bool deferred = false;
  float dpiX = 96.0f, dpiY = 96.0f;
  Gdiplus::PixelFormat format = PixelFormat32bppARGB;
  GUID rawFormat{};
  bool opaque = false;  // every alpha byte is 255 (indexed formats may still hold transparency)
};

// Each decoder reads a whole file held in memory. Ok with every pixel filled, or a failure status.
// A single-scan JPEG may instead be only checked up to its image data (allowDefer): Ok, the size
// and resolution filled in, deferred set, and the pixels left for DecodeJpeg or DecodeJpegRows.
Gdiplus::Status DecodeJpeg(const uint8_t* data, size_t size, Decoded* out, bool allowDefer = false);
// Decodes only source rows y0..y1-1 and columns x0..x1-1 (clipped to the image by the caller),
// handing each row to sink(y, pixels of columns x0..x1-1). The pixels are those a full decode
// gives (the crop keeps a margin around the region, so edge filtering sees the same neighbours).
// When the region is the full width, place(ctx, y) may instead give the memory row y is to be
// decoded into (x1 - x0 pixels); sink then gets that same pointer once the row is there.
using RowSink = void (*)(void* ctx, int y, const uint32_t* row);
using RowPlace = uint32_t* (*)(void* ctx, int y);
Gdiplus::Status DecodeJpegRows(const uint8_t* data, size_t size, int x0, int x1, int y0, int y1,
                               RowSink sink, RowPlace place, void* ctx);
Gdiplus::Status DecodePng(const uint8_t* data, size_t size, Decoded* out);
Gdiplus::Status DecodeGif(const uint8_t* data, size_t size, Decoded* out);
Gdiplus::Status DecodeTiff(const uint8_t* data, size_t size, Decoded* out);
Gdiplus::Status DecodeBmp(const uint8_t* data, size_t size, Decoded* out);
Gdiplus::Status DecodeWebp(const uint8_t* data, size_t size, Decoded* out);

// Writes the pixels as a baseline JPEG (colour bytes as they are, alpha ignored) with the
// resolution in the JFIF header in dots per inch, to an open file. With rowsReady,
// rowsReady(ctx, n) is called before the encoder reads rows below n, and returns once rows
// 0..n-1 are there.
using RowsReady = void (*)(void* ctx, int n);
Gdiplus::Status EncodeJpeg(const Pixels& px, float dpiX, float dpiY, int quality, FILE* f,
                           RowsReady rowsReady = nullptr, void* ctx = nullptr);

// The decode of a drawing of a JPEG region, put off until its pixels are wanted (pipeline.cpp).
// DeferRows records it on a bitmap's own store: source columns x0..x1-1 and rows y0..y1-1, source
// pixel (0, 0) landing at (ox, oy) of the store; false when it cannot be put off. RealizeRows
// decodes what is pending now and gives the decode's status (Ok when nothing was pending).
// SavePendingJpeg encodes the store while a second thread decodes the pending rows, band by band
// ahead of the encoder; the file is the one EncodeJpeg would write after RealizeRows. It gives
// the encoder's status, and the decode's in *rows: a region that failed to decode is written as
// far as it came, as the drawing would have left it.
bool DeferRows(Pixels& to, const JpegFile& jpeg, int x0, int x1, int y0, int y1,
               int64_t ox, int64_t oy);
Gdiplus::Status RealizeRows(Pixels& px);
Gdiplus::Status SavePendingJpeg(Pixels& px, float dpiX, float dpiY, int quality, FILE* f,
                                Gdiplus::Status* rows);

// Resolution from an EXIF block (the APP1 payload after "Exif\0\0": a TIFF header and IFD0).
// False when the block holds no usable XResolution/YResolution.
bool ExifResolution(const uint8_t* tiff, size_t size, float* dpiX, float* dpiY);

bool Started();

}  // namespace plat::gdiplus

// The objects behind the handles. Every image is a bitmap.
namespace Gdiplus {
struct ImageObject : GpBitmap {
  std::shared_ptr<plat::gdiplus::Pixels> pixels;  // null while a JPEG waits to be decoded
  plat::gdiplus::JpegFile jpeg;                    // that JPEG file
  int width = 0, height = 0;
  float dpiX = 96.0f, dpiY = 96.0f;
  PixelFormat format = PixelFormat32bppARGB;
  GUID rawFormat{};
  bool opaque = false;  // alpha bytes are not looked at: they count as 255
  bool HasAlpha() const { return !opaque; }
};
}  // namespace Gdiplus
