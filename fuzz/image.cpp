// Fuzz target of one image decoder (chosen when built: TAVRIN_FUZZ_FORMAT), reached the way the
// program reaches it: the bytes as a file, opened with GdipCreateBitmapFromFile, then copied one
// to one into a DIB section of the image's size, as the preview's load does. Inputs of another
// format are left to that format's target.
#include <string>

#include "fuzz/fuzz.h"
#include "platform/gdiplus/layer/format.h"
#include "platform/win32.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The format this target was built for, as the layer's own recogniser names it.
plat::gdiplus::Format ThisFormat() {
  using plat::gdiplus::Format;
  const std::string name = TAVRIN_FUZZ_FORMAT;
  const struct {
    const char* name;
    Format format;
  } formats[] = {{"jpeg", Format::Jpeg}, {"png", Format::Png}, {"gif", Format::Gif},
                 {"tiff", Format::Tiff}, {"bmp", Format::Bmp}, {"webp", Format::Webp}};
  for (const auto& f : formats)
    if (name == f.name) return f.format;
  __builtin_trap();  // a target built for a format the layer does not know
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Start();
  static const plat::gdiplus::Format format = ThisFormat();
  if (plat::gdiplus::Recognise(data, size) != format) return 0;
  static const std::string path = fuzz::Path("image");
  static const std::wstring wpath = fuzz::WidePath("image");
  fuzz::Write(path, data, size);
  GpBitmap* image = nullptr;
  if (GdipCreateBitmapFromFile(wpath.c_str(), &image) != Ok) {
    if (image) __builtin_trap();  // a failed open hands out no image
    return 0;
  }
  UINT w = 0, h = 0;
  REAL dpiX = 0, dpiY = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  GdipGetImageHorizontalResolution(image, &dpiX);
  GdipGetImageVerticalResolution(image, &dpiY);
  if (w == 0 || h == 0 || !(dpiX > 0) || !(dpiY > 0)) __builtin_trap();  // Ok means decoded
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = LONG(w);
  bi.bmiHeader.biHeight = LONG(h);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    GpGraphics* g = nullptr;
    if (GdipCreateFromHDC(dc, &g) == Ok) {
      GdipDrawImageRectI(g, image, 0, 0, INT(w), INT(h));
      GdipDeleteGraphics(g);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (dib) DeleteObject(dib);
  GdipDisposeImage(image);
  return 0;
}
