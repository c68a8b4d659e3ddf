// TIFF through libtiff: the first page, through its RGBA interface, rows in their stored order
// (the Orientation tag is not applied). Resolution from XResolution/YResolution/ResolutionUnit.
// A region is read a band of strips (or tiles) at a time; every band of the page is read, those
// outside the region too, and a strip or tile that fails to decode (cut short, corrupt) fails
// it: the reader stops at the first error.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {
namespace {

struct Source {
  const FileData* file;
  toff_t pos;
};

tsize_t OnRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* s = static_cast<Source*>(h);
  if (n <= 0) return 0;
  size_t got = s->file->Read(s->pos, static_cast<uint8_t*>(buf), size_t(n));
  s->pos += got;
  return tsize_t(got);
}
tsize_t OnWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t OnSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Source*>(h);
  toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->file->size : 0;
  s->pos = base + off;  // reading past the end reads nothing
  return s->pos;
}
int OnClose(thandle_t) { return 0; }
toff_t OnSize(thandle_t h) { return static_cast<Source*>(h)->file->size; }
int OnMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void OnUnmap(thandle_t, tdata_t, toff_t) {}

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// What the RGBA reader allocates besides the raster: one decoded strip or tile, or one per
// colour plane (at most four) when the planes are stored apart.
uint64_t WorkingBytes(TIFF* tif) {
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  uint64_t one = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  return one * (planar == PLANARCONFIG_SEPARATE ? 4 : 1);
}

// The file opened on its first page, closed with the object.
struct Tiff {
  Source src;
  TIFF* tif = nullptr;
  explicit Tiff(const FileData& file) : src{&file, 0} {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
    // No single buffer of libtiff's may pass the cap either, whatever we failed to foresee.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(base::PixelCap()));
    tif = TIFFClientOpenExt("image", "rm", &src, OnRead, OnWrite, OnSeek, OnClose, OnSize, OnMap,
                            OnUnmap, opts);
    TIFFOpenOptionsFree(opts);
  }
  ~Tiff() {
    if (tif) TIFFClose(tif);
  }
  // The size, checked with the reader's working memory against the cap.
  Status Size(uint32_t* w, uint32_t* h) {
    char msg[1024];
    if (!tif || !TIFFRGBAImageOK(tif, msg) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, w) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, h))
      return GenericError;
    if (*w == 0 || *h == 0 || *w > 0x7fffffff || *h > 0x7fffffff ||
        !base::FitsPixelCap(*w, *h, WorkingBytes(tif)))
      return OutOfMemory;
    return Ok;
  }
  // The size checked as Size does, and the RGBA reader begun on it (the caller ends it).
  Status BeginRgba(uint32_t* w, uint32_t* h, TIFFRGBAImage* img) {
    if (Status s = Size(w, h)) return s;
    char msg[1024];
    return TIFFRGBAImageBegin(img, tif, /*stop on error*/ 1, msg) ? Ok : GenericError;
  }
};

// Rows of a strip or tile row at a time: never cut one in two, which would decode it twice.
uint32_t BandRows(TIFF* tif, uint32_t h) {
  uint32_t rows = 0;
  if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
  else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
  return rows == 0 ? h : std::min(rows, h);
}

}  // namespace

Status TiffHeader(const FileData& file, Header* out) {
  Tiff t(file);
  uint32_t w = 0, h = 0;
  TIFFRGBAImage img;
  if (Status s = t.BeginRgba(&w, &h, &img)) return s;
  bool alpha = img.alpha != 0;
  bool fits = img.width == w && img.height == h;
  TIFFRGBAImageEnd(&img);
  if (!fits) return GenericError;
  float rx = 0, ry = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(t.tif, TIFFTAG_XRESOLUTION, &rx) &&
      TIFFGetField(t.tif, TIFFTAG_YRESOLUTION, &ry) && rx > 0 && ry > 0 && unit != RESUNIT_NONE) {
    float k = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
    out->dpiX = rx * k;
    out->dpiY = ry * k;
  }
  out->width = int(w);
  out->height = int(h);
  out->opaque = !alpha;
  out->format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  out->rawFormat = ImageFormatTIFF;
  return Ok;
}

Status TiffRows(const FileData& file, RowSink& sink) {
  Tiff t(file);
  uint32_t w = 0, h = 0;
  TIFFRGBAImage img;
  if (Status s = t.BeginRgba(&w, &h, &img)) return s;
  img.req_orientation = img.orientation;  // stored order: no flips
  bool alpha = img.alpha != 0;
  uint32_t band = BandRows(t.tif, h);
  Status result = Ok;
  std::vector<uint32_t> raster;
  for (uint32_t top = 0; top < h; top += band) {
    uint32_t rows = std::min(band, h - top);
    raster.resize(size_t(w) * rows);
    img.row_offset = int(top);
    img.col_offset = 0;
    if (!TIFFRGBAImageGet(&img, raster.data(), w, rows)) {
      result = GenericError;
      break;
    }
    for (uint32_t i = 0; i < rows; ++i) {
      int y = int(top + i);
      if (y < sink.y0 || y >= sink.y1) continue;
      uint32_t* row = raster.data() + size_t(i) * w;
      // libtiff gives R, G, B, A bytes with colours premultiplied by alpha.
      for (int x = sink.x0; x < sink.x1; ++x) {
        uint32_t v = row[x];
        uint32_t r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v), a = alpha ? TIFFGetA(v) : 255;
        if (a != 255 && a != 0) {
          r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
          g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
          b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        row[x] = a << 24 | r << 16 | g << 8 | b;
      }
      sink.Row(y, row + sink.x0);
    }
  }
  TIFFRGBAImageEnd(&img);
  return result;
}

}  // namespace plat::gdiplus
