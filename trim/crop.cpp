// Crop and save one image: the region at the crop origin is copied pixel for pixel into a new
// 32-bit ARGB image, which the JPEG encoder found at start-up writes to the save path. Every GDI+
// object lives for this one call.
#include "app/app.h"
#include "trim/trim.h"
#include "view/view.h"

int CropAndSaveImage(const wchar_t* savePath, const wchar_t* loadPath, int32_t width,
                     int32_t height) {
  const int32_t left = viewState.cropLeft;
  const int32_t top = viewState.cropTop;

  Gdiplus::Bitmap* source = new Gdiplus::Bitmap(loadPath);
  if (source == nullptr) {
    return -1;
  }
  if (source->GetLastStatus() != Gdiplus::Ok) {
    delete source;
    return -1;
  }
  float dpiX = source->GetHorizontalResolution();
  float dpiY = source->GetVerticalResolution();

  Gdiplus::Bitmap* output = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
  // A width or height of 0 or less gives no image; nothing is then drawn or written.
  if (output == nullptr || output->GetLastStatus() != Gdiplus::Ok) {
    delete output;
    delete source;
    return 0;
  }
  // The resolution goes on before the context exists, so the copy stays one pixel per pixel.
  output->SetResolution(dpiX, dpiY);
  Gdiplus::Graphics* graphics = Gdiplus::Graphics::FromImage(output);
  if (graphics != nullptr) {
    graphics->DrawImage(source, 0, 0, left, top, width, height, Gdiplus::UnitPixel);
  }
  delete source;
  output->Save(savePath, &jpegEncoderClsid, nullptr);
  // The context goes before the image it draws on.
  delete graphics;
  delete output;
  return 0;
}
