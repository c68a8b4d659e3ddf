// WebP through libwebp: still images, and the first frame of an animation on its canvas. 96 dpi.
// libwebp decodes only a region's part of the frame (its own cropping), with a margin for a lossy
// frame, whose crop edges would otherwise be upsampled otherwise than a whole decode's: straight
// into the destination where it has room for that, else into memory of the region's size.
#include <algorithm>
#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/gdiplus/src/internal.h"

using namespace Gdiplus;

namespace plat::gdiplus {
namespace {

// The frame to decode and where it lies on the canvas.
struct Frame {
  std::vector<uint8_t> held;  // the file, when it is not held whole already
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  int canvasW = 0, canvasH = 0, left = 0, top = 0, w = 0, h = 0;
  bool alpha = false, animated = false, lossy = false;
};

// Columns and rows decoded around a lossy crop, so its edges are upsampled as a whole decode's.
constexpr int kMargin = 16;

Status FindFrame(const FileData& file, Frame* f) {
  const uint8_t* data = file.Whole();
  if (!data) {
    // libwebp reads from memory; a file too big for that is none its size limit allows.
    if (file.size > base::PixelCap()) return OutOfMemory;
    f->held.resize(size_t(file.size));
    if (file.Read(0, f->held.data(), f->held.size()) != f->held.size()) return GenericError;
    data = f->held.data();
  }
  size_t size = size_t(file.size);
  WebPBitstreamFeatures ft;
  if (WebPGetFeatures(data, size, &ft) != VP8_STATUS_OK) return GenericError;
  f->bytes = data;
  f->size = size;
  f->canvasW = ft.width, f->canvasH = ft.height;
  f->alpha = ft.has_alpha != 0;
  if (ft.has_animation) {
    WebPData whole{data, size};
    WebPDemuxer* demux = WebPDemux(&whole);
    WebPIterator it;
    if (!demux || !WebPDemuxGetFrame(demux, 1, &it)) {
      WebPDemuxDelete(demux);
      return GenericError;
    }
    f->canvasW = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    f->canvasH = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    f->bytes = it.fragment.bytes;
    f->size = it.fragment.size;
    f->left = it.x_offset;
    f->top = it.y_offset;
    f->alpha = true;
    f->animated = true;
    WebPDemuxReleaseIterator(&it);
    WebPDemuxDelete(demux);  // the fragment lies in the file's bytes, which stay
    if (WebPGetFeatures(f->bytes, f->size, &ft) != VP8_STATUS_OK ||
        f->left + ft.width > f->canvasW || f->top + ft.height > f->canvasH)
      return GenericError;
  }
  f->w = ft.width, f->h = ft.height;
  f->lossy = ft.format != 2;
  // The decode's working memory shares the cap: a lossless frame is decoded whole into a buffer
  // of libwebp's own (4 bytes a pixel); a lossy crop into one of ours with its margin (as much,
  // at most), and a lossy frame's alpha plane takes up to 2 bytes a pixel more.
  uint64_t framePixels = uint64_t(ft.width) * uint64_t(ft.height);
  uint64_t working = framePixels * 4 + (ft.format != 2 && ft.has_alpha ? framePixels * 2 : 0);
  if (!base::FitsPixelCap(uint64_t(f->canvasW), uint64_t(f->canvasH), working)) return OutOfMemory;
  return Ok;
}

}  // namespace

Status WebpHeader(const FileData& file, Header* out) {
  Frame f;
  if (Status s = FindFrame(file, &f)) return s;
  out->width = f.canvasW;
  out->height = f.canvasH;
  out->opaque = !f.alpha;
  out->format = f.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  out->rawFormat = ImageFormatUndefined;
  return Ok;
}

Status WebpRows(const FileData& file, RowSink& sink) {
  Frame f;
  if (Status s = FindFrame(file, &f)) return s;
  int n = sink.x1 - sink.x0;
  // The part of the region the frame covers, in frame coordinates; canvas pixels around the
  // frame are transparent.
  int fx0 = std::max(sink.x0, f.left) - f.left, fx1 = std::min(sink.x1, f.left + f.w) - f.left;
  int fy0 = std::max(sink.y0, f.top) - f.top, fy1 = std::min(sink.y1, f.top + f.h) - f.top;
  bool covers = fx0 == sink.x0 - f.left && fx1 == sink.x1 - f.left && fy0 == sink.y0 - f.top &&
                fy1 == sink.y1 - f.top;
  bool whole = fx0 == 0 && fy0 == 0 && fx1 == f.w && fy1 == f.h;
  // A lossy frame's chroma is upsampled from its neighbours, which libwebp's cropping cuts off:
  // a crop is decoded with a margin, as whole decodes see it, and the region taken from it.
  int m = f.lossy && !whole ? kMargin : 0;
  int cx0 = std::max(0, fx0 - m), cy0 = std::max(0, fy0 - m);
  if (f.lossy) cx0 &= ~1, cy0 &= ~1;  // where libwebp puts a lossy crop's corner anyway
  int cx1 = std::min(f.w, fx1 + m), cy1 = std::min(f.h, fy1 + m);
  // Straight into the destination, margin and all, where the frame covers the region and the
  // destination has room for the margin; else into a window of our own, from which the region's
  // rows are made.
  ptrdiff_t step = 0;
  uint32_t* region =
      covers ? sink.PlaceAll(&step, fx0 - cx0, cx1 - fx1, fy0 - cy0, cy1 - fy1) : nullptr;
  uint32_t* at = region ? region - (fy0 - cy0) * step - (fx0 - cx0) : nullptr;
  std::vector<uint32_t> window;
  if (!at) {
    step = cx1 > cx0 ? cx1 - cx0 : 1;
    window.assign(size_t(step) * size_t(std::max(cy1 - cy0, 1)), 0u);
    at = window.data();
  }
  Status s = Ok;
  if (fx0 < fx1 && fy0 < fy1) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return GenericError;
    if (!whole) {
      config.options.use_cropping = 1;
      config.options.crop_left = cx0;
      config.options.crop_top = cy0;
      config.options.crop_width = cx1 - cx0;
      config.options.crop_height = cy1 - cy0;
    }
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(at);
    config.output.u.RGBA.stride = int(step * 4);
    config.output.u.RGBA.size = size_t(step) * 4 * size_t(cy1 - cy0 - 1) + size_t(cx1 - cx0) * 4;
    if (WebPDecode(f.bytes, f.size, &config) != VP8_STATUS_OK) s = GenericError;
    WebPFreeDecBuffer(&config.output);
  }
  if (window.empty()) {
    // A failed decode straight into the destination hands nothing over: what libwebp left there
    // is no row of the image.
    if (s != Ok) return s;
    for (int y = sink.y0; y < sink.y1; ++y) sink.Row(y, region + ptrdiff_t(y - sink.y0) * step);
    return Ok;
  }
  std::vector<uint32_t> row(static_cast<size_t>(n));
  for (int y = sink.y0; y < sink.y1; ++y) {
    std::fill(row.begin(), row.end(), 0u);
    int fy = y - f.top;
    if (fy >= fy0 && fy < fy1 && fx0 < fx1)
      std::copy_n(window.data() + ptrdiff_t(fy - cy0) * step + (fx0 - cx0), fx1 - fx0,
                  row.data() + (fx0 + f.left - sink.x0));
    sink.Row(y, row.data());
  }
  return s;
}

}  // namespace plat::gdiplus
