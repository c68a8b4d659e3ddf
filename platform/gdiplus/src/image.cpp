// Images and bitmaps: opening a file (format by content), new bitmaps, size, resolution and
// pixels, drawing contexts on a device context or a bitmap, drawing, and saving as JPEG.
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/layer/target.h"
#include "platform/gdiplus/src/internal.h"
#include "platform/gdiplus/testing.h"
#include "platform/kernel/layer/files.h"
#include "platform/kernel/layer/paths.h"

using namespace Gdiplus;

namespace plat::gdiplus {

namespace {

Status ErrnoStatus(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return FileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return AccessDenied;
    default: return Win32Error;
  }
}

// Reads up to n bytes; fewer only at the end of the file or on an error.
size_t ReadFully(int fd, uint8_t* to, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, to + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got;
}

// Files up to this size are read whole at once and closed again; a bigger one is read as its
// decode needs it, from the file kept open until its image goes (lowered by tests).
constexpr uint64_t kHeldWhole = uint64_t(32) << 20;
uint64_t heldWhole = kHeldWhole;

// The save's own buffer for the file it writes.
constexpr size_t kWriteBuffer = size_t(256) << 10;

// The file, once its first bytes name a format we decode. Only a regular file is read: opening a
// FIFO would wait for a writer, and a device or socket is no image, so those are refused unopened.
Status OpenImageFile(const WCHAR* filename, FileData* data) {
  std::string path = plat::kernel::HostPath(filename);
  if (path.empty()) return FileNotFound;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrnoStatus(errno);
  if (!S_ISREG(st.st_mode)) return AccessDenied;
  // Should the name be swapped for something else after the check, O_NONBLOCK keeps the open
  // from waiting and the second check refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrnoStatus(errno);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return AccessDenied;
  uint8_t head[12];
  size_t got = ReadFully(fd, head, sizeof head);
  if (Recognise(head, got) == Format::Unknown) return UnknownImageFormat;
  // No file larger than the cap decodes under it.
  if (uint64_t(st.st_size) > base::PixelCap()) return OutOfMemory;
  if (uint64_t(st.st_size) > heldWhole) {
    data->size = uint64_t(st.st_size);  // a file that shrinks reads short, as a truncated one
    data->fd = closer.fd;
    closer.fd = -1;
    return Ok;
  }
  try {
    data->whole.resize(std::max<size_t>(size_t(st.st_size), got));
  } catch (...) {
    return OutOfMemory;
  }
  std::memcpy(data->whole.data(), head, got);
  got += ReadFully(fd, data->whole.data() + got, data->whole.size() - got);
  data->whole.resize(got);  // a file that shrank while being read is decoded as it was read
  data->size = got;
  return Ok;
}

Status OpenFile(const WCHAR* filename, GpBitmap** bitmap) {
  if (!filename || !bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  auto* img = new (std::nothrow) ImageObject;
  if (!img) return OutOfMemory;
  Header header;
  Format format = Format::Unknown;
  Status s;
  try {
    auto file = std::make_shared<FileData>();
    s = OpenImageFile(filename, file.get());
    if (s == Ok) {
      uint8_t head[12] = {};
      format = Recognise(head, file->Read(0, head, sizeof head));
      // Like the platform, the pixels are decoded when first needed, and then only as far as a
      // drawing needs them: opening reads the header.
      s = ReadHeader(format, *file, &header);
    }
    img->file = std::move(file);
  } catch (const std::bad_alloc&) {
    s = OutOfMemory;
  }
  if (s != Ok) {
    delete img;
    return s;
  }
  img->fileFormat = format;
  img->width = header.width;
  img->height = header.height;
  img->dpiX = header.dpiX;
  img->dpiY = header.dpiY;
  img->format = header.format;
  img->rawFormat = header.rawFormat;
  img->opaque = header.opaque;
  img->inOrder = header.inOrder;
  img->splittable = header.splittable;
  *bitmap = img;
  return Ok;
}

// The pixels, the file decoded whole first, and whatever a drawing put off settled. A drawing put
// off that fails to decode reports its failure here, once.
Status Ready(ImageObject* img) {
  if (img->pixels) return Settle(*img->pixels);
  if (img->undecodable != Ok) return img->undecodable;
  if (!img->file) return GenericError;
  std::shared_ptr<Pixels> px;
  if (Status s = AllocPixels(img->width, img->height, &px)) return s;
  DrawRows all(StoreDest(*px, false), 0, 0, img->opaque, DrawRows::Mode::Copy);
  all.x0 = 0, all.x1 = img->width, all.y0 = 0, all.y1 = img->height;
  Status s = DecodeRows(img->fileFormat, *img->file, all);
  // A file that fails part-way has no pixels at all: every later look fails the same way.
  if (s != Ok) {
    img->undecodable = s;
    return s;
  }
  img->pixels = std::move(px);
  img->file.reset();  // drawings still put off keep their share
  return Ok;
}

ImageObject* Obj(GpImage* image) { return static_cast<ImageObject*>(image); }

// Where a drawing context draws.
struct GraphicsObject : GpGraphics {
  HDC dc = nullptr;                  // a device context's pixels, fetched at each drawing
  std::shared_ptr<Pixels> pixels;    // or a bitmap's store (kept alive by the context)
  bool opaque = false;               // the bitmap's format has no alpha
  float dpiX = 96.0f, dpiY = 96.0f;  // the bitmap's resolution when the context was made
};

bool DestOf(GraphicsObject* g, Dest* d) {
  if (g->dc) {
    plat::gdi::Target t;
    if (!plat::gdi::GetTarget(g->dc, &t) || !t.row0) return false;
    RECT clip = t.clip;
    clip.left = std::max<LONG>(clip.left, 0);
    clip.top = std::max<LONG>(clip.top, 0);
    clip.right = std::min<LONG>(clip.right, t.width);
    clip.bottom = std::min<LONG>(clip.bottom, t.height);
    *d = Dest{t.row0, t.rowStep, clip, t.origin, DestKind::Dc};
    return true;
  }
  *d = StoreDest(*g->pixels, g->opaque);
  return true;
}

// Draws source rectangle (sx, sy, sw, sh) of src onto (dx, dy, dw, dh), nearest pixel when the
// sizes differ. Destination pixels whose source pixel lies outside the image are left alone.
// Alpha: source over the destination, as the platform's default compositing mode. deferTo: the
// destination bitmap's store, where the decode of a file's region may be put off.
Status DrawScaled(const Dest& d, ImageObject& src, int sx, int sy, int sw, int sh, int dx, int dy,
                  int dw, int dh, Pixels* deferTo) {
  bool srcOpaque = !src.HasAlpha();
  int64_t bx0 = int64_t(dx) + d.origin.x, by0 = int64_t(dy) + d.origin.y;
  int64_t x0 = std::max<int64_t>(bx0, d.clip.left), x1 = std::min<int64_t>(bx0 + dw, d.clip.right);
  int64_t y0 = std::max<int64_t>(by0, d.clip.top), y1 = std::min<int64_t>(by0 + dh, d.clip.bottom);
  if (x0 >= x1 || y0 >= y1) return Ok;
  bool oneToOne = (dw == sw);
  if (oneToOne) {  // keep only the columns whose source pixel exists
    x0 = std::max<int64_t>(x0, bx0 - sx);
    x1 = std::min<int64_t>(x1, bx0 - sx + src.width);
    if (x0 >= x1) return Ok;
  }
  if (!src.pixels && oneToOne && dh == sh) {
    // A file not decoded yet: decode just the rows and columns drawn, straight into place.
    int64_t ox = bx0 - sx, oy = by0 - sy;
    int64_t r0 = std::max<int64_t>(y0 - oy, 0), r1 = std::min<int64_t>(y1 - oy, src.height);
    if (r0 >= r1) return Ok;
    PendingRows job;
    job.file = src.file;
    job.format = src.fileFormat;
    job.opaque = srcOpaque;
    job.inOrder = src.inOrder;
    job.splittable = src.splittable;
    job.x0 = int(x0 - ox), job.x1 = int(x1 - ox), job.y0 = int(r0), job.y1 = int(r1);
    job.ox = ox, job.oy = oy;
    job.intoOpaque = d.kind == DestKind::Opaque;
    return DrawRegion(d, job, deferTo);
  }
  Status ready = Ready(&src);
  if (ready != Ok) return ready;
  const Pixels& sp = *src.pixels;
  std::vector<int> colMap;
  if (!oneToOne) {
    colMap.resize(size_t(x1 - x0));
    for (int64_t x = x0; x < x1; ++x)
      colMap[size_t(x - x0)] = int(sx + ((2 * (x - bx0) + 1) * sw) / (2 * int64_t(dw)));
  }
  for (int64_t y = y0; y < y1; ++y) {
    int64_t syy = (dh == sh) ? sy + (y - by0) : sy + ((2 * (y - by0) + 1) * sh) / (2 * int64_t(dh));
    if (syy < 0 || syy >= sp.height) continue;
    const uint32_t* srow = sp.Row(int(syy));
    uint32_t* drow = d.row0 + d.rowStep * y;
    if (oneToOne) {
      const uint32_t* s = srow + (sx + (x0 - bx0));
      uint32_t* o = drow + x0;
      int64_t n = x1 - x0;
      if (srcOpaque) {
        if (d.kind == DestKind::Dc) {
          for (int64_t i = 0; i < n; ++i) o[i] = s[i] & 0x00ffffff;
        } else {
          for (int64_t i = 0; i < n; ++i) o[i] = s[i] | 0xff000000;
        }
      } else {
        for (int64_t i = 0; i < n; ++i) o[i] = Over(s[i], o[i], d.kind);
      }
      continue;
    }
    for (int64_t x = x0; x < x1; ++x) {
      int c = colMap[size_t(x - x0)];
      if (c < 0 || c >= sp.width) continue;
      uint32_t s = srow[c];
      if (srcOpaque) s |= 0xff000000;
      drow[x] = Over(s, drow[x], d.kind);
    }
  }
  return Ok;
}

Status DrawChecked(GpGraphics* graphics, GpImage* image, int sx, int sy, int sw, int sh, int dx,
                   int dy, int dw, int dh) {
  if (!graphics || !image) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  if (sw < 0 || sh < 0 || dw < 0 || dh < 0) return NotImplemented;  // mirrored drawing
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return Ok;
  auto* g = static_cast<GraphicsObject*>(graphics);
  ImageObject& src = *Obj(image);
  // Should what an earlier drawing put off fail to decode, this drawing is still made and reports
  // that failure.
  Status earlier = Ok;
  if (Pixels* px = g->pixels.get())
    earlier = BeforeDrawing(*px, !src.pixels && dw == sw && dh == sh);
  Dest d;
  if (!DestOf(g, &d)) return GenericError;
  Status s = DrawScaled(d, src, sx, sy, sw, sh, dx, dy, dw, dh, g->dc ? nullptr : g->pixels.get());
  if (g->pixels) g->pixels->blank = false;
  return s != Ok ? s : earlier;
}

// A save lands only on a missing name or a regular file. Anything else stays as it is: a
// symbolic link is neither replaced by the rename nor written through, and a folder, FIFO,
// device or socket never turns into a regular file.
Status SaveTarget(const std::string& path, bool* existed) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Ok : ErrnoStatus(errno);
  if (existed) *existed = true;
  return S_ISREG(st.st_mode) ? Ok : AccessDenied;
}

void (*beforeRename)(const std::string& path) = nullptr;

bool IsEncoder(const CLSID& c, uint32_t last) {
  return c ==
         GUID{0x557cf400u | last, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

}  // namespace

namespace testing {
void SetHeldWholeBytes(uint64_t bytes) { heldWhole = bytes; }
void ResetHeldWholeBytes() { heldWhole = kHeldWhole; }
void SetBeforeSaveRename(void (*hook)(const std::string& path)) { beforeRename = hook; }
}  // namespace testing

}  // namespace plat::gdiplus

namespace Gdiplus {
namespace DllExports {

using plat::gdiplus::Obj;
using plat::gdiplus::Started;

GpStatus WINAPI GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  return plat::gdiplus::OpenFile(filename, bitmap);
}

// No colour profile is applied in either case.
GpStatus WINAPI GdipCreateBitmapFromFileICM(const WCHAR* filename, GpBitmap** bitmap) {
  return plat::gdiplus::OpenFile(filename, bitmap);
}

GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                          BYTE* scan0, GpBitmap** bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (width <= 0 || height <= 0) return InvalidParameter;
  if (format != PixelFormat24bppRGB && format != PixelFormat32bppRGB &&
      format != PixelFormat32bppARGB)
    return NotImplemented;
  std::shared_ptr<plat::gdiplus::Pixels> px;
  if (scan0) {
    if (format == PixelFormat24bppRGB) return NotImplemented;
    if (stride % 4 != 0 || int64_t(std::abs(int64_t(stride))) < int64_t(width) * 4)
      return InvalidParameter;
    px = std::make_shared<plat::gdiplus::Pixels>();
    px->row0 = reinterpret_cast<uint32_t*>(scan0);
    px->rowStep = stride / 4;
    px->width = width;
    px->height = height;
  } else if (format == PixelFormat32bppARGB) {
    // Transparent black, and decoded into in place: a region drawn onto it may land there as
    // it is decoded, and a store kept from an earlier bitmap is zeroed only where nothing lands.
    GpStatus s = plat::gdiplus::AllocBlankPixels(width, height, &px);
    if (s != Ok) return s;
  } else {
    GpStatus s = plat::gdiplus::AllocPixels(width, height, &px);
    if (s != Ok) return s;
    for (int y = 0; y < height; ++y) {  // opaque black
      uint32_t* row = px->Row(y);
      for (int x = 0; x < width; ++x) row[x] = 0xff000000;
    }
  }
  auto* img = new (std::nothrow) ImageObject;
  if (!img) return OutOfMemory;
  img->pixels = std::move(px);
  img->width = width;
  img->height = height;
  img->format = format;
  img->opaque = format != PixelFormat32bppARGB;
  img->rawFormat = ImageFormatMemoryBMP;
  *bitmap = img;
  return Ok;
}

GpStatus WINAPI GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  delete Obj(image);
  return Ok;
}

#define CHECK_IMAGE(image, out)                    \
  if (!(image) || !(out)) return InvalidParameter; \
  if (!Started()) return GdiplusNotInitialized

GpStatus WINAPI GdipGetImageWidth(GpImage* image, UINT* width) {
  CHECK_IMAGE(image, width);
  *width = UINT(Obj(image)->width);
  return Ok;
}

GpStatus WINAPI GdipGetImageHeight(GpImage* image, UINT* height) {
  CHECK_IMAGE(image, height);
  *height = UINT(Obj(image)->height);
  return Ok;
}

GpStatus WINAPI GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
  CHECK_IMAGE(image, resolution);
  *resolution = Obj(image)->dpiX;
  return Ok;
}

GpStatus WINAPI GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
  CHECK_IMAGE(image, resolution);
  *resolution = Obj(image)->dpiY;
  return Ok;
}

GpStatus WINAPI GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  CHECK_IMAGE(image, format);
  *format = Obj(image)->format;
  return Ok;
}

GpStatus WINAPI GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi) {
  if (!bitmap) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  if (!(xdpi > 0.0f) || !(ydpi > 0.0f) || !std::isfinite(xdpi) || !std::isfinite(ydpi))
    return InvalidParameter;
  Obj(bitmap)->dpiX = xdpi;
  Obj(bitmap)->dpiY = ydpi;
  return Ok;
}

GpStatus WINAPI GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
  CHECK_IMAGE(bitmap, color);
  if (GpStatus s = plat::gdiplus::Ready(Obj(bitmap))) return s;
  const auto& p = *Obj(bitmap)->pixels;
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return InvalidParameter;
  uint32_t v = p.Row(y)[x];
  *color = Obj(bitmap)->HasAlpha() ? v : (v | 0xff000000);
  return Ok;
}

GpStatus WINAPI GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color) {
  if (!bitmap) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  if (GpStatus s = plat::gdiplus::Ready(Obj(bitmap))) return s;
  auto& p = *Obj(bitmap)->pixels;
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return InvalidParameter;
  p.Row(y)[x] = Obj(bitmap)->HasAlpha() ? color : (color | 0xff000000);
  p.blank = false;
  return Ok;
}

GpStatus WINAPI GdipSaveImageToFile(GpImage* image, const WCHAR* filename,
                                    const CLSID* clsidEncoder,
                                    const EncoderParameters* encoderParams) {
  using namespace plat::gdiplus;
  if (!image || !filename || !clsidEncoder) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  if (!IsEncoder(*clsidEncoder, 1)) {
    for (uint32_t known : {0u, 2u, 5u, 6u})
      if (IsEncoder(*clsidEncoder, known)) return NotImplemented;
    return FileNotFound;  // no encoder with that CLSID
  }
  int quality = 75;
  if (encoderParams) {
    for (UINT i = 0; i < encoderParams->Count; ++i) {
      const EncoderParameter& p = encoderParams->Parameter[i];
      if (p.Guid == EncoderQuality) {
        if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues != 1 || !p.Value)
          return InvalidParameter;
        LONG q = *static_cast<const LONG*>(p.Value);
        if (q < 0 || q > 100) return InvalidParameter;
        quality = int(q);
      }
    }
  }
  // Rows a drawing put off are decoded while the encoder runs, not here.
  if (!Obj(image)->pixels) {
    if (GpStatus r = Ready(Obj(image))) return r;
  }
  std::string path = plat::kernel::HostPath(filename);
  if (path.empty()) return FileNotFound;
  bool existed = false;
  if (GpStatus t = SaveTarget(path, &existed)) return t;
  // A temporary file beside the target, renamed into place: a failed save leaves no partial file.
  // Its name is short whatever the target's, so a name near the file system's limit still saves.
  size_t slash = path.rfind('/');
  std::string name;
  int fd = plat::kernel::CreateTemporaryFile(path.substr(0, slash == 0 ? 1 : slash), "save", &name);
  if (fd < 0) return ErrnoStatus(errno);
  // Written over an existing file, the save keeps that file's permissions and group, as a file
  // rewritten in place keeps its security on the platform; a new file gets the process's usual
  // mode.
  struct stat target;
  if (existed && ::lstat(path.c_str(), &target) == 0) {
    target.st_uid = uid_t(-1);
    plat::kernel::KeepOwnerAndMode(fd, target);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(name.c_str());
    return Win32Error;
  }
  // The encoder hands over 4 KB at a time; written a few hundred KB at a time instead, a crop of
  // a photograph takes a handful of writes rather than hundreds. (The buffer outlives the file,
  // closed below.)
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kWriteBuffer]);
  if (buffer) setvbuf(f, buffer.get(), _IOFBF, kWriteBuffer);
  ImageObject& img = *Obj(image);
  Status rows = Ok;
  Status s = SaveJpeg(*img.pixels, img.dpiX, img.dpiY, quality, f, &rows);
  // A drawing put off that failed to decode fails the save, which then writes nothing: as when
  // the drawing itself failed, its caller knows the picture is not whole.
  if (s == Ok) s = rows;
  if (std::fflush(f) != 0 && s == Ok) s = Win32Error;
  // On the disk before it takes the target's name: after a power loss the name holds the whole
  // new file or what it held before, never a part.
  if (s == Ok && fsync(fileno(f)) != 0) s = Win32Error;
  if (std::fclose(f) != 0 && s == Ok) s = Win32Error;
  if (s == Ok) s = SaveTarget(path, nullptr);  // looked at again: the encoding took its time
  if (s == Ok && beforeRename) beforeRename(path);
  // A target that was not there as the save began is never replaced: a file another program put
  // there meanwhile stays, and the save fails.
  if (s == Ok && (existed ? std::rename(name.c_str(), path.c_str())
                          : plat::kernel::RenameNoReplace(name, path)) != 0)
    s = ErrnoStatus(errno);
  if (s != Ok) ::unlink(name.c_str());
  return s;
}

GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (!hdc) return OutOfMemory;  // what the platform answers for a null device context
  plat::gdi::Target t;
  if (!plat::gdi::GetTarget(hdc, &t)) return GenericError;
  auto* g = new (std::nothrow) plat::gdiplus::GraphicsObject;
  if (!g) return OutOfMemory;
  g->dc = hdc;
  g->dpiX = float(GetDeviceCaps(hdc, LOGPIXELSX));
  g->dpiY = float(GetDeviceCaps(hdc, LOGPIXELSY));
  if (!(g->dpiX > 0.0f)) g->dpiX = 96.0f;
  if (!(g->dpiY > 0.0f)) g->dpiY = 96.0f;
  *graphics = g;
  return Ok;
}

GpStatus WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  CHECK_IMAGE(image, graphics);
  *graphics = nullptr;
  // A file is decoded; what is put off or stale on a bitmap stays so until it is drawn on.
  if (!Obj(image)->pixels)
    if (GpStatus s = plat::gdiplus::Ready(Obj(image))) return s;
  auto* g = new (std::nothrow) plat::gdiplus::GraphicsObject;
  if (!g) return OutOfMemory;
  g->pixels = Obj(image)->pixels;
  g->opaque = !Obj(image)->HasAlpha();
  g->dpiX = Obj(image)->dpiX;
  g->dpiY = Obj(image)->dpiY;
  *graphics = g;
  return Ok;
}

// The context keeps its bitmap's pixels alive, so it may be deleted after the bitmap.
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete static_cast<plat::gdiplus::GraphicsObject*>(graphics);
  return Ok;
}

GpStatus WINAPI GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                                   INT height) {
  if (!graphics || !image) return InvalidParameter;
  const auto* img = Obj(image);
  return plat::gdiplus::DrawChecked(graphics, image, 0, 0, img->width, img->height, x, y, width,
                                    height);
}

GpStatus WINAPI GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y,
                                        INT srcx, INT srcy, INT srcwidth, INT srcheight,
                                        GpUnit srcUnit) {
  if (srcUnit != UnitPixel) return NotImplemented;
  if (!graphics || !image) return InvalidParameter;
  // The platform sizes the region by physical size: source pixels at the image's resolution,
  // drawn at the context's. Equal resolutions (a bitmap given the source's resolution before its
  // context was made) copy pixel for pixel.
  auto* g = static_cast<plat::gdiplus::GraphicsObject*>(graphics);
  const auto* img = Obj(image);
  auto scaled = [](INT n, float to, float from) {
    if (to == from || !(from > 0.0f)) return n;
    double v = std::lround(double(n) * to / from);
    return INT(std::max(-2147483647.0, std::min(2147483647.0, v)));
  };
  return plat::gdiplus::DrawChecked(graphics, image, srcx, srcy, srcwidth, srcheight, x, y,
                                    scaled(srcwidth, g->dpiX, img->dpiX),
                                    scaled(srcheight, g->dpiY, img->dpiY));
}

}  // namespace DllExports
}  // namespace Gdiplus
