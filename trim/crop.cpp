// Crop and save one image: the region at the crop origin is copied pixel for pixel into a new
// 32-bit ARGB image, which the JPEG encoder found at start-up writes to the save path. Every GDI+
// object lives for this one call, and the result says whether a crop was written.
#include "trim/trim.h"
#include "view/view.h"

// Set by the entry point once GDI+ has started (FindJpegEncoder).
CLSID jpegEncoderClsid = {};

int CropAndSaveImage(const wchar_t* savePath, const wchar_t* loadPath, int32_t width,
                     int32_t height) {
  const int32_t left = viewState.cropLeft;
  const int32_t top = viewState.cropTop;

  Gdiplus::Bitmap* source = new Gdiplus::Bitmap(loadPath);
  if (source == nullptr) {
    return CROP_NOT_IMAGE;
  }
  if (source->GetLastStatus() != Gdiplus::Ok) {
    delete source;
    return CROP_NOT_IMAGE;
  }
  float dpiX = source->GetHorizontalResolution();
  float dpiY = source->GetVerticalResolution();

  // Where the region reaches past the source, the new image keeps its transparent black.
  bool padded = static_cast<int64_t>(left) + width > static_cast<int64_t>(source->GetWidth()) ||
                static_cast<int64_t>(top) + height > static_cast<int64_t>(source->GetHeight());

  Gdiplus::Bitmap* output = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
  // A width or height of 0 or less gives no image; nothing is then drawn or written.
  if (output == nullptr || output->GetLastStatus() != Gdiplus::Ok) {
    delete output;
    delete source;
    return CROP_NOT_SAVED;
  }
  // The resolution goes on before the context exists, so the copy stays one pixel per pixel.
  output->SetResolution(dpiX, dpiY);
  Gdiplus::Graphics* graphics = Gdiplus::Graphics::FromImage(output);
  // A source that fails to decode only now (cut short after its header) would give a black
  // picture: nothing is written then.
  bool drawn = graphics != nullptr && graphics->DrawImage(source, 0, 0, left, top, width, height,
                                                          Gdiplus::UnitPixel) == Gdiplus::Ok;
  delete source;
  bool saved = drawn && output->Save(savePath, &jpegEncoderClsid, nullptr) == Gdiplus::Ok;
  // The context goes before the image it draws on.
  delete graphics;
  delete output;
  if (!saved) {
    return CROP_NOT_SAVED;
  }
  return padded ? CROP_PADDED : CROP_SAVED;
}

bool IsPictureOfSize(const wchar_t* path, int32_t width, int32_t height) {
  Gdiplus::Bitmap* image = new Gdiplus::Bitmap(path);
  if (image == nullptr) {
    return false;
  }
  bool same = image->GetLastStatus() == Gdiplus::Ok &&
              static_cast<int64_t>(image->GetWidth()) == width &&
              static_cast<int64_t>(image->GetHeight()) == height;
  delete image;
  return same;
}

void FormatCropTemporary(wchar_t* buffer, const wchar_t* folderPart, const wchar_t* name,
                         DWORD processId) {
  // FNV-1a over the name's characters: two names of one folder get two marks.
  uint64_t mark = 14695981039346656037ull;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    mark = (mark ^ static_cast<uint32_t>(*c)) * 1099511628211ull;
  }
  unsigned high = static_cast<unsigned>(mark >> 32), low = static_cast<unsigned>(mark);
  if (processId == 0) {
    StringCchPrintfW(buffer, 2 * MAX_PATH, L"%s.tavrin-crop-*-%08x%08x.tmp", folderPart, high, low);
  } else {
    StringCchPrintfW(buffer, 2 * MAX_PATH, L"%s.tavrin-crop-%u-%08x%08x.tmp", folderPart,
                     static_cast<unsigned>(processId), high, low);
  }
}
