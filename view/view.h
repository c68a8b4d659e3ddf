// Preview and crop geometry: the shared view state with its mappings between image and preview
// pixels, and the source surface that holds the loaded image at full size.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The one record of image, view, crop and zoom state. Margins derive from it: left = cropLeft,
// top = cropTop, right = imageWidth - cropRight, bottom = imageHeight - cropBottom.
struct ViewState {
  int32_t imageWidth;
  int32_t imageHeight;
  int32_t viewWidth;
  int32_t viewHeight;
  int32_t cropLeft;
  int32_t cropTop;
  int32_t cropRight;
  int32_t cropBottom;
  int32_t viewCropLeft;
  int32_t viewCropTop;
  int32_t viewCropRight;
  int32_t viewCropBottom;
  int32_t focusX;
  int32_t focusY;
  int32_t zoomFactor;
  int32_t zoomTarget;
  bool overlayShown;
  bool selecting;
  bool dragging;
  POINT mousePoint;
  HWND previewWindow;
};

extern ViewState viewState;

void FitImageToView(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth,
                    int32_t clientHeight);
bool ImageToView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t& outX,
                 int32_t& outY);
bool ViewToImage(int32_t viewX, int32_t viewY, int32_t imageWidth, int32_t imageHeight);

// The source surface: a 32-bit bottom-up DIB section selected into a memory DC. surfaceDC null
// means no image is loaded; the other fields are then stale.
extern HDC surfaceDC;
extern HBITMAP surfaceBitmap;
extern HGDIOBJ surfaceOldBitmap;
extern void* surfaceBits;
extern BITMAPINFOHEADER surfaceInfo;

void ReleaseSourceSurface();
