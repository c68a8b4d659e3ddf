// Inside the GDI+ room: an image file as the decoders read it, the pixel store every bitmap is
// kept in, the objects behind the flat interface's handles, the decoders, and the drawing of a
// region's rows into a destination.
//
// Opening a file reads only what its header says (size, resolution, format) and checks it against
// the pixel cap; its pixels are decoded when first needed, and then only as far as that need goes:
// a drawing decodes just the rows and columns it draws, straight into its destination, and a
// drawing onto a bitmap is put off until the bitmap's pixels are wanted (pipeline.cpp).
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

// An image file's bytes: held whole when the file is small, otherwise read from the open file as
// a decode needs them, so a huge file is never in memory at once. Its reads are safe from any
// thread.
struct FileData {
  uint64_t size = 0;
  std::vector<uint8_t> whole;  // the file, when it is held whole
  int fd = -1;                 // the open file otherwise
  // Up to n bytes from offset at; fewer only at the end of the file or on an error.
  size_t Read(uint64_t at, uint8_t* to, size_t n) const;
  const uint8_t* Whole() const { return fd < 0 ? whole.data() : nullptr; }
  ~FileData();
};
using File = std::shared_ptr<const FileData>;

// Reads a file from its start, as libraries with a read callback want it.
struct FileCursor {
  const FileData* file;
  uint64_t pos = 0;
  size_t Read(uint8_t* to, size_t n) {
    size_t got = file->Read(pos, to, n);
    pos += got;
    return got;
  }
};

// What a file's header says.
struct Header {
  int width = 0, height = 0;
  float dpiX = 96.0f, dpiY = 96.0f;
  Gdiplus::PixelFormat format = PixelFormat32bppARGB;
  GUID rawFormat{};
  bool opaque = false;  // every pixel's alpha is 255 (what the alpha bytes hold is not looked at)
  bool inOrder = true;  // a region's rows come one by one, top row first (Row, never Spread)
  bool splittable = false;  // a region's rows can be decoded by strips on several threads
};

// Where a decoder hands the pixels of a region, source columns x0..x1-1 of rows y0..y1-1: 32-bit
// 0xAARRGGBB (bytes B, G, R, A), not premultiplied.
class RowSink {
 public:
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // Memory that row y's region pixels may be decoded straight into, with room for `before` more
  // pixels left of them and `after` right of them that belong to no pixel; null when there is none.
  virtual uint32_t* Place(int y, int before, int after) = 0;
  // The same for the whole region at once, its rows *step pixels apart, with room for `left`,
  // `right` more columns and `above`, `below` more rows that belong to no pixel.
  virtual uint32_t* PlaceAll(ptrdiff_t* step, int left = 0, int right = 0, int above = 0,
                             int below = 0) = 0;
  // Row y is complete: its region pixels (the placed memory, when it was used). Rows come top row
  // first.
  virtual void Row(int y, const uint32_t* px) = 0;
  // For files stored interlaced: n pixels of row y at columns x, x + step, ..., rows in any order;
  // Finished(y) then says every region row above y is complete.
  virtual void Spread(int y, int x, int step, const uint32_t* px, int n) = 0;
  virtual void Finished(int y) = 0;
  // Nothing more is wanted: the decode may stop where it is.
  virtual bool Abandoned() const { return false; }

 protected:
  ~RowSink() = default;
};

// Each format: the header (which also checks the size, with the codec's working memory, against
// the pixel cap), and the rows of a region (clipped to the image by the caller): Ok with every
// region row handed over, or a failure status with the rows decoded until then handed over.
// Ok only for a file whose pixel data is whole: a decode reads (without converting it) what lies
// before and after its region as far as the codec can tell that data apart, so a file cut short
// or corrupt anywhere in it, above, inside or below the region, fails every region's decode, as
// it fails the platform's; no decoder fills in rows the file does not have.
Gdiplus::Status ReadHeader(Format format, const FileData& file, Header* out);
Gdiplus::Status DecodeRows(Format format, const FileData& file, RowSink& sink);
Gdiplus::Status JpegHeader(const FileData& file, Header* out);
Gdiplus::Status JpegRows(const FileData& file, RowSink& sink);
// Of a region's rows cut into strips of `rows` from its top: strips first, first + every, first +
// 2 * every ... A file's strips decoded this way by several decodes, one each, are the rows one
// decode of the whole region gives (a file whose header says splittable: one scan). The rows in
// between are only entropy decoded.
struct Strips {
  int rows = 1, first = 0, every = 1;
};
Gdiplus::Status JpegStrips(const FileData& file, RowSink& sink, const Strips& strips);
Gdiplus::Status PngHeader(const FileData& file, Header* out);
Gdiplus::Status PngRows(const FileData& file, RowSink& sink);
Gdiplus::Status GifHeader(const FileData& file, Header* out);
Gdiplus::Status GifRows(const FileData& file, RowSink& sink);
Gdiplus::Status TiffHeader(const FileData& file, Header* out);
Gdiplus::Status TiffRows(const FileData& file, RowSink& sink);
Gdiplus::Status BmpHeader(const FileData& file, Header* out);
Gdiplus::Status BmpRows(const FileData& file, RowSink& sink);
Gdiplus::Status WebpHeader(const FileData& file, Header* out);
Gdiplus::Status WebpRows(const FileData& file, RowSink& sink);

// Resolution from an EXIF block (the APP1 payload after "Exif\0\0": a TIFF header and IFD0).
// False when the block holds no usable XResolution/YResolution.
bool ExifResolution(const uint8_t* tiff, size_t size, float* dpiX, float* dpiY);

// A drawing of a file's region whose decode is put off (pipeline.cpp).
struct PendingRows {
  File file;
  Format format = Format::Unknown;
  bool opaque = false;                      // the source's pixels are all opaque
  bool inOrder = true, splittable = false;  // as its header says
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;       // source columns and rows
  int64_t ox = 0, oy = 0;                   // where source pixel (0, 0) lands in the store
  bool intoOpaque = false;                  // the store's format has no alpha
  bool blank = false, stale = false;        // the store as it was at the drawing (see Pixels)
};

// 32-bit pixels 0xAARRGGBB (bytes B, G, R, A), not premultiplied.
struct Pixels {
  uint32_t* row0 = nullptr;  // top row
  ptrdiff_t rowStep = 0;     // pixels from one row to the next one down
  int width = 0, height = 0;
  // Pixels left and right of every row, and rows above and below, that belong to no pixel, so a
  // decoder's rows, a little wider than the region it was asked for, can land in place.
  int roomLeft = 0, roomRight = 0, roomAbove = 0, roomBelow = 0;
  // Nothing was drawn or set yet: every pixel is transparent black (when stale, only so far as
  // anyone can tell: the memory, kept from an earlier store, still holds its pixels).
  bool blank = false;
  bool stale = false;
  base::PixelMemory memory;  // freed with the store; null bits for a caller's buffer
  // A drawing put here but decoded only when first looked at, or by the save while it encodes.
  // Whoever reads or writes the pixels settles them first (Settle).
  std::unique_ptr<PendingRows> pending;
  uint32_t* Row(int y) const { return row0 + rowStep * y; }
  ~Pixels();
};

// A top-down store of width x height pixels, zeroed. OutOfMemory for sizes past the layer's cap
// (base::FitsPixelCap) or a failed allocation, InvalidParameter for sizes <= 0.
Gdiplus::Status AllocPixels(int width, int height, std::shared_ptr<Pixels>* out);
// The same, blank, with room either side of every row (where the cap allows it), and stale when
// its memory was kept from an earlier store.
Gdiplus::Status AllocBlankPixels(int width, int height, std::shared_ptr<Pixels>* out);
// Zeroes rows y0..y1-1, columns x0..x1-1 of a store (clipped to it).
void ZeroPixels(Pixels& px, int64_t x0, int64_t x1, int64_t y0, int64_t y1);

// Where a drawing draws: a buffer of 32-bit pixels, its clip rectangle and origin.
enum class DestKind { Argb, Opaque, Dc };
struct Dest {
  uint32_t* row0;
  ptrdiff_t rowStep;
  RECT clip;  // buffer coordinates
  POINT origin;
  DestKind kind;
  int width = 0, height = 0;  // of a store (for its room); 0 for a device context
  int roomLeft = 0, roomRight = 0, roomAbove = 0, roomBelow = 0;
  bool blank = false;  // every pixel is transparent black
};
Dest StoreDest(const Pixels& px, bool opaque);

// Source over the destination, as the platform's default compositing mode.
uint32_t Over(uint32_t s, uint32_t d, DestKind kind);

// A region drawn one source pixel to one destination pixel: source pixel (x, y) lands on buffer
// pixel (x + ox, y + oy). Compose puts each pixel over what is there (source over); Copy stores
// the pixels as decoded (a bitmap's own store, decoded whole).
class DrawRows : public RowSink {
 public:
  enum class Mode { Compose, Copy };
  DrawRows(const Dest& d, int64_t ox, int64_t oy, bool opaque, Mode mode)
      : d_(d), ox_(ox), oy_(oy), opaque_(opaque), mode_(mode) {}
  uint32_t* Place(int y, int before, int after) override;
  uint32_t* PlaceAll(ptrdiff_t* step, int left, int right, int above, int below) override;
  void Row(int y, const uint32_t* px) override;
  void Spread(int y, int x, int step, const uint32_t* px, int n) override;
  void Finished(int) override {}

 protected:
  uint32_t* At(int64_t x, int64_t y) const { return d_.row0 + d_.rowStep * (y + oy_) + (x + ox_); }
  bool InPlace() const;  // whether pixels decoded into the destination may be finished there
  Dest d_;
  int64_t ox_, oy_;
  bool opaque_;
  Mode mode_;
};

// The put-off decode (pipeline.cpp), which alone decides when a drawing's rows are decoded and
// puts them in place. BeforeDrawing: what a drawing onto a bitmap's store must find there first
// (fileRegion: the drawing is of a file's region, one source pixel to one destination pixel, and
// may be put off itself). DrawRegion draws such a region (job, without the store's state) into d:
// put off when deferTo, the store it lands on, can take it, else decoded now. Settle decodes what
// is pending now, or zeroes a stale store, and gives the decode's status (Ok when nothing was
// pending). SaveJpeg encodes the store while a second thread decodes what is pending, band by band
// ahead of the encoder; the file is the one EncodeJpeg would write after Settle. It gives the
// encoder's status, and the decode's in *rows (a region that failed to decode fails the save).
Gdiplus::Status BeforeDrawing(Pixels& to, bool fileRegion);
Gdiplus::Status DrawRegion(const Dest& d, const PendingRows& job, Pixels* deferTo);
Gdiplus::Status Settle(Pixels& px);
Gdiplus::Status SaveJpeg(Pixels& px, float dpiX, float dpiY, int quality, FILE* f,
                         Gdiplus::Status* rows);

// Where the encoder takes its rows, top row first.
class EncoderRows {
 public:
  // Rows y..y+n-1 (n <= 16) into rows[], 32-bit pixels as a store holds them, valid until the
  // next call, once they are there; false when they never will be (the encoding ends).
  virtual bool Rows(int y, int n, const uint32_t** rows) = 0;

 protected:
  ~EncoderRows() = default;
};

// Writes width x height pixels as a baseline JPEG (colour bytes as they are, alpha ignored) with
// the resolution in the JFIF header in dots per inch, to an open file. Aborted when the rows
// ended it.
Gdiplus::Status EncodeJpeg(int width, int height, float dpiX, float dpiY, int quality, FILE* f,
                           EncoderRows& rows);

bool Started();

}  // namespace plat::gdiplus

// The objects behind the handles. Every image is a bitmap.
namespace Gdiplus {
struct ImageObject : GpBitmap {
  std::shared_ptr<plat::gdiplus::Pixels> pixels;  // null while a file waits to be decoded
  plat::gdiplus::File file;                       // that file
  plat::gdiplus::Format fileFormat = plat::gdiplus::Format::Unknown;
  Status undecodable = Ok;  // the failure of that file's decode, once it was tried and failed
  int width = 0, height = 0;
  float dpiX = 96.0f, dpiY = 96.0f;
  PixelFormat format = PixelFormat32bppARGB;
  GUID rawFormat{};
  bool opaque = false;                      // alpha bytes are not looked at: they count as 255
  bool inOrder = true, splittable = false;  // how the file's rows can be decoded
  bool HasAlpha() const { return !opaque; }
};
}  // namespace Gdiplus
