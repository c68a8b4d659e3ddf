// GDI+ for the program: start-up, the encoder list, images and bitmaps decoded from files, new
// bitmaps, drawing an image into a device context or another bitmap, resolution and saving as JPEG.
// Declared from the platform's documentation; the wrapper classes are thin calls of the flat
// functions, the way the SDK's own wrappers are.
//
// Functions (namespace Gdiplus): GdiplusStartup, GdiplusShutdown, GetImageEncodersSize,
//   GetImageEncoders.
// Flat functions (namespace Gdiplus::DllExports): GdipAlloc, GdipFree, GdipGetImageEncodersSize,
//   GdipGetImageEncoders, GdipCreateBitmapFromFile, GdipCreateBitmapFromFileICM,
//   GdipCreateBitmapFromScan0, GdipDisposeImage, GdipGetImageWidth, GdipGetImageHeight,
//   GdipGetImageHorizontalResolution, GdipGetImageVerticalResolution, GdipGetImagePixelFormat,
//   GdipBitmapSetResolution, GdipBitmapGetPixel, GdipBitmapSetPixel, GdipSaveImageToFile, GdipCreateFromHDC, GdipGetImageGraphicsContext,
//   GdipDeleteGraphics, GdipDrawImageRectI, GdipDrawImagePointRectI.
// Classes: GdiplusBase, Color, Image, Bitmap, Graphics.
// Decoders: JPEG, PNG, GIF (first frame), TIFF (first page), BMP, WebP. Encoder: JPEG.
// Limits: an image whose pixels, with its codec's working memory, pass the layer's pixel cap
// (platform/base/layer/pixels.h) gives OutOfMemory before anything is allocated; only regular files
// are opened, and a save replaces nothing but a regular file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};
typedef Status GpStatus;

typedef DWORD ARGB;
typedef INT PixelFormat;
typedef uint32_t UINT32;

enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};
typedef Unit GpUnit;

// Pixel formats: index | (bits per pixel << 8) | flags.
#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatCanonical 0x00200000
#define PixelFormatUndefined 0
#define PixelFormat1bppIndexed (1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat4bppIndexed (2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat8bppIndexed (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat16bppRGB555 (5 | (16 << 8) | PixelFormatGDI)
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
#define PixelFormat32bppARGB \
  (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)

// ImageCodecInfo.Flags
enum ImageCodecFlags {
  ImageCodecFlagsEncoder = 0x00000001,
  ImageCodecFlagsDecoder = 0x00000002,
  ImageCodecFlagsSupportBitmap = 0x00000004,
  ImageCodecFlagsSupportVector = 0x00000008,
  ImageCodecFlagsSeekableEncode = 0x00000010,
  ImageCodecFlagsBlockingDecode = 0x00000020,
  ImageCodecFlagsBuiltin = 0x00010000,
  ImageCodecFlagsSystem = 0x00020000,
  ImageCodecFlagsUser = 0x00040000,
};

class ImageCodecInfo {
 public:
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

// EncoderParameter.Type
enum EncoderParameterValueType {
  EncoderParameterValueTypeByte = 1,
  EncoderParameterValueTypeASCII = 2,
  EncoderParameterValueTypeShort = 3,
  EncoderParameterValueTypeLong = 4,
  EncoderParameterValueTypeRational = 5,
  EncoderParameterValueTypeLongRange = 6,
  EncoderParameterValueTypeUndefined = 7,
  EncoderParameterValueTypeRationalRange = 8,
};

class EncoderParameter {
 public:
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

class EncoderParameters {
 public:
  UINT Count;
  EncoderParameter Parameter[1];
};

// {1d5be4b5-fa4a-452d-9cdd-5db35105e7eb}: the JPEG encoder's quality, one Long from 0 to 100.
extern const GUID EncoderQuality;
// Image formats (the encoder list's FormatID).
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatUndefined;
extern const GUID ImageFormatMemoryBMP;

enum DebugEventLevel { DebugEventLevelFatal, DebugEventLevelWarning };
typedef void(WINAPI* DebugEventProc)(DebugEventLevel level, CHAR* message);
typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef void(WINAPI* NotificationUnhookProc)(ULONG_PTR token);

struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  DebugEventProc DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;

  GdiplusStartupInput(DebugEventProc debugEventCallback = nullptr,
                      BOOL suppressBackgroundThread = FALSE, BOOL suppressExternalCodecs = FALSE)
      : GdiplusVersion(1),
        DebugEventCallback(debugEventCallback),
        SuppressBackgroundThread(suppressBackgroundThread),
        SuppressExternalCodecs(suppressExternalCodecs) {}
};

struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

// A version other than 1 gives UnsupportedGdiplusVersion. Start-ups nest; while none is active
// every flat function gives GdiplusNotInitialized, except GdipAlloc, GdipFree and the two that
// release objects (GdipDisposeImage, GdipDeleteGraphics), so nothing leaks after a shutdown.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput* output);
void WINAPI GdiplusShutdown(ULONG_PTR token);

// Opaque objects of the flat interface.
class GpImage {
 protected:
  GpImage() = default;
};
class GpBitmap : public GpImage {
 protected:
  GpBitmap() = default;
};
class GpGraphics {
 protected:
  GpGraphics() = default;
};

namespace DllExports {

void* WINAPI GdipAlloc(size_t size);
void WINAPI GdipFree(void* ptr);

GpStatus WINAPI GdipGetImageEncodersSize(UINT* numEncoders, UINT* size);
GpStatus WINAPI GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

// The whole file is read at once and not held open afterwards. The format is taken from the
// content, never from the name. No embedded colour profile is applied (also by the ICM variant)
// and no orientation tag: pixels come in their stored order. Like the platform, a single-scan
// JPEG is checked up to its image data at once and decoded when its pixels are first needed,
// then only as far as a drawing reads it.
GpStatus WINAPI GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
GpStatus WINAPI GdipCreateBitmapFromFileICM(const WCHAR* filename, GpBitmap** bitmap);
// Formats: 24bppRGB, 32bppRGB, 32bppARGB (others give NotImplemented). With scan0 null the
// pixels are ours, zeroed (transparent black; opaque black for the formats without alpha), and
// stride is ignored; with scan0 given (the top row), a 32-bit format uses the caller's memory
// (stride in bytes, a multiple of 4, negative for bottom-up rows).
GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                          BYTE* scan0, GpBitmap** bitmap);
GpStatus WINAPI GdipDisposeImage(GpImage* image);

GpStatus WINAPI GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus WINAPI GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus WINAPI GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution);
GpStatus WINAPI GdipGetImageVerticalResolution(GpImage* image, REAL* resolution);
GpStatus WINAPI GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus WINAPI GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi);
GpStatus WINAPI GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus WINAPI GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color);

// Only the JPEG encoder encodes (another known encoder gives NotImplemented): quality 75 unless an
// EncoderQuality parameter says otherwise, 4:2:0, the image's resolution in the JFIF header in
// dots per inch, no other metadata. Alpha is dropped: colours are written as stored, not
// composited (transparent black stays black). The file is written beside the target under a
// temporary name and renamed into place, so a failed save leaves nothing at the path.
GpStatus WINAPI GdipSaveImageToFile(GpImage* image, const WCHAR* filename,
                                    const CLSID* clsidEncoder,
                                    const EncoderParameters* encoderParams);

GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics);
// Drawing composites source over destination (the platform's default mode); pixels of the
// destination rectangle that no source pixel covers are left as they were. A rectangle of another
// size than the source is filled by nearest pixel. GdipDrawImagePointRectI sizes the region by
// the resolutions, as the platform does: the image's pixels at its own resolution, drawn at the
// context's (a bitmap's resolution when its context was made, the device's for a DC), so equal
// resolutions copy pixel for pixel. A file's region drawn pixel for pixel onto a bitmap is not
// decoded by the drawing: its rows are decoded when the bitmap's pixels are next read or drawn
// on, or by a save that comes first, straight into the encoder (gdiplus/src/pipeline.cpp).
GpStatus WINAPI GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                                   INT height);
GpStatus WINAPI GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y,
                                        INT srcx, INT srcy, INT srcwidth, INT srcheight,
                                        GpUnit srcUnit);

}  // namespace DllExports

// The SDK's inline helpers over the encoder list.
inline Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  return DllExports::GdipGetImageEncodersSize(numEncoders, size);
}
inline Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  return DllExports::GdipGetImageEncoders(numEncoders, size, encoders);
}

// Objects of the wrapper classes live in GDI+'s heap; a failed allocation gives null (no throw).
class GdiplusBase {
 public:
  void* operator new(size_t size) noexcept { return DllExports::GdipAlloc(size); }
  void* operator new[](size_t size) noexcept { return DllExports::GdipAlloc(size); }
  void operator delete(void* p) noexcept { DllExports::GdipFree(p); }
  void operator delete[](void* p) noexcept { DllExports::GdipFree(p); }
};

class Color {
 public:
  enum : ARGB {
    Black = 0xFF000000,
    White = 0xFFFFFFFF,
    Red = 0xFFFF0000,
    Green = 0xFF008000,
    Blue = 0xFF0000FF,
    Transparent = 0x00FFFFFF
  };
  enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };

  Color() : Argb(Black) {}
  Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
  Color(ARGB argb) : Argb(argb) {}

  BYTE GetAlpha() const { return (BYTE)(Argb >> AlphaShift); }
  BYTE GetA() const { return GetAlpha(); }
  BYTE GetRed() const { return (BYTE)(Argb >> RedShift); }
  BYTE GetR() const { return GetRed(); }
  BYTE GetGreen() const { return (BYTE)(Argb >> GreenShift); }
  BYTE GetG() const { return GetGreen(); }
  BYTE GetBlue() const { return (BYTE)(Argb >> BlueShift); }
  BYTE GetB() const { return GetBlue(); }
  ARGB GetValue() const { return Argb; }
  void SetValue(ARGB argb) { Argb = argb; }
  COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }

  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return ((ARGB)b << BlueShift) | ((ARGB)g << GreenShift) | ((ARGB)r << RedShift) |
           ((ARGB)a << AlphaShift);
  }

 protected:
  ARGB Argb;
};

class Graphics;

class Image : public GdiplusBase {
 public:
  virtual ~Image() { DllExports::GdipDisposeImage(nativeImage); }

  UINT GetWidth() {
    UINT width = 0;
    SetStatus(DllExports::GdipGetImageWidth(nativeImage, &width));
    return width;
  }
  UINT GetHeight() {
    UINT height = 0;
    SetStatus(DllExports::GdipGetImageHeight(nativeImage, &height));
    return height;
  }
  REAL GetHorizontalResolution() {
    REAL resolution = 0.0f;
    SetStatus(DllExports::GdipGetImageHorizontalResolution(nativeImage, &resolution));
    return resolution;
  }
  REAL GetVerticalResolution() {
    REAL resolution = 0.0f;
    SetStatus(DllExports::GdipGetImageVerticalResolution(nativeImage, &resolution));
    return resolution;
  }
  PixelFormat GetPixelFormat() {
    PixelFormat format = PixelFormatUndefined;
    SetStatus(DllExports::GdipGetImagePixelFormat(nativeImage, &format));
    return format;
  }
  Status Save(const WCHAR* filename, const CLSID* clsidEncoder,
              const EncoderParameters* encoderParams = nullptr) {
    return SetStatus(
        DllExports::GdipSaveImageToFile(nativeImage, filename, clsidEncoder, encoderParams));
  }
  // The last failure, then Ok again (as the SDK's wrappers do).
  Status GetLastStatus() const {
    Status s = lastResult;
    lastResult = Ok;
    return s;
  }

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

 protected:
  Image() : nativeImage(nullptr), lastResult(Ok) {}
  Image(GpImage* image, Status status) : nativeImage(image), lastResult(status) {}
  void SetNativeImage(GpImage* image) { nativeImage = image; }
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult = status;
    return status;
  }

  GpImage* nativeImage;
  mutable Status lastResult;

  friend class Graphics;
};

class Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE) {
    GpBitmap* bitmap = nullptr;
    if (useEmbeddedColorManagement)
      lastResult = DllExports::GdipCreateBitmapFromFileICM(filename, &bitmap);
    else lastResult = DllExports::GdipCreateBitmapFromFile(filename, &bitmap);
    SetNativeImage(bitmap);
  }
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB) {
    GpBitmap* bitmap = nullptr;
    lastResult = DllExports::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap);
    SetNativeImage(bitmap);
  }
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
    GpBitmap* bitmap = nullptr;
    lastResult =
        DllExports::GdipCreateBitmapFromScan0(width, height, stride, format, scan0, &bitmap);
    SetNativeImage(bitmap);
  }
  static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE) {
    return new Bitmap(filename, useEmbeddedColorManagement);
  }

  Status SetResolution(REAL xdpi, REAL ydpi) {
    return SetStatus(DllExports::GdipBitmapSetResolution(Native(), xdpi, ydpi));
  }
  Status GetPixel(INT x, INT y, Color* color) {
    ARGB argb = 0;
    Status s = SetStatus(DllExports::GdipBitmapGetPixel(Native(), x, y, &argb));
    if (s == Ok && color) color->SetValue(argb);
    return s;
  }
  Status SetPixel(INT x, INT y, const Color& color) {
    return SetStatus(DllExports::GdipBitmapSetPixel(Native(), x, y, color.GetValue()));
  }

 protected:
  // Every GpImage behind a Bitmap was made as a GpBitmap.
  GpBitmap* Native() const { return static_cast<GpBitmap*>(nativeImage); }
};

class Graphics : public GdiplusBase {
 public:
  explicit Graphics(HDC hdc) : nativeGraphics(nullptr), lastResult(Ok) {
    lastResult = DllExports::GdipCreateFromHDC(hdc, &nativeGraphics);
  }
  explicit Graphics(Image* image) : nativeGraphics(nullptr), lastResult(Ok) {
    if (image)
      lastResult = DllExports::GdipGetImageGraphicsContext(image->nativeImage, &nativeGraphics);
    else lastResult = InvalidParameter;
  }
  static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
  static Graphics* FromImage(Image* image) { return new Graphics(image); }
  ~Graphics() { DllExports::GdipDeleteGraphics(nativeGraphics); }

  Status DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    return SetStatus(DllExports::GdipDrawImageRectI(nativeGraphics,
                                                    image ? image->nativeImage : nullptr, x, y,
                                                    width, height));
  }
  Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                   Unit srcUnit) {
    return SetStatus(DllExports::GdipDrawImagePointRectI(nativeGraphics,
                                                         image ? image->nativeImage : nullptr, x, y,
                                                         srcx, srcy, srcwidth, srcheight, srcUnit));
  }
  Status GetLastStatus() const {
    Status s = lastResult;
    lastResult = Ok;
    return s;
  }

  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

 protected:
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult = status;
    return status;
  }

  GpGraphics* nativeGraphics;
  mutable Status lastResult;
};

}  // namespace Gdiplus
