// The source surface: the one loaded image, kept at full size in a DIB section selected into a
// memory device context, so every picture of it is a GDI stretch and nothing is decoded twice.
#include "view/view.h"

HDC surfaceDC = nullptr;
HBITMAP surfaceBitmap = nullptr;
HGDIOBJ surfaceOldBitmap = nullptr;
void* surfaceBits = nullptr;
BITMAPINFOHEADER surfaceInfo = {};

void ReleaseSourceSurface() {
  if (surfaceDC == nullptr) {
    return;
  }
  SelectObject(surfaceDC, surfaceOldBitmap);
  DeleteObject(surfaceBitmap);
  DeleteDC(surfaceDC);
  surfaceDC = nullptr;
}
