// The preview: the loaded image fitted into IDC_PREVIEW, and the crop overlay, four bands of
// green cross-hatch drawn by XOR outside the crop rectangle. Drawing the same bands again
// removes them, so an interactive change erases the old overlay and draws the new one without
// repainting the image; overlayShown says whether the overlay of the current edges is on screen.
// The platform headers first: resource.h takes back the SDK's own IDC_SIZE.
#include "view/view.h"
#include "res/resource.h"

void PaintPreviewImage(HDC dc) {
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, 0, 0, viewState.viewWidth, viewState.viewHeight, surfaceDC, 0, 0,
             viewState.imageWidth, viewState.imageHeight, SRCCOPY);
}

// The image refitted to the preview's client area, then painted into dc.
static void FitAndPaintPreviewImage(HWND preview, HDC dc) {
  RECT client;
  GetClientRect(preview, &client);
  FitImageToView(viewState.imageWidth, viewState.imageHeight, client.right - client.left,
                 client.bottom - client.top);
  PaintPreviewImage(dc);
}

void RefreshPreviewImage(HWND preview) {
  HDC dc = GetDC(preview);
  FitAndPaintPreviewImage(preview, dc);
  ReleaseDC(preview, dc);
}

void DeriveViewEdges() {
  // A corner outside the image keeps its view edges.
  ImageToView(viewState.cropLeft, viewState.cropTop, viewState.imageWidth, viewState.imageHeight,
              viewState.viewCropLeft, viewState.viewCropTop);
  ImageToView(viewState.cropRight, viewState.cropBottom, viewState.imageWidth,
              viewState.imageHeight, viewState.viewCropRight, viewState.viewCropBottom);
}

// With the null pen each Rectangle leaves out its last column and row, so the side bands, one
// row taller at each end, meet the top and bottom bands without overlapping them.
void DrawCropOverlay(HDC dc) {
  const ViewState& v = viewState;
  Rectangle(dc, 0, 0, v.viewWidth, v.viewCropTop);
  Rectangle(dc, 0, v.viewCropTop - 1, v.viewCropLeft, v.viewCropBottom + 1);
  Rectangle(dc, 0, v.viewCropBottom, v.viewWidth, v.viewHeight);
  Rectangle(dc, v.viewCropRight, v.viewCropTop - 1, v.viewWidth, v.viewCropBottom + 1);
}

HBRUSH SelectOverlayAttributes(HDC dc, HGDIOBJ& previousBrush) {
  SetROP2(dc, R2_XORPEN);
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH hatchBrush = CreateHatchBrush(HS_CROSS, RGB(0, 255, 0));
  previousBrush = SelectObject(dc, hatchBrush);
  return hatchBrush;
}

void RestoreOverlayAttributes(HDC dc, HBRUSH hatchBrush, HGDIOBJ previousBrush) {
  SelectObject(dc, previousBrush);
  DeleteObject(hatchBrush);
}

HDC BeginOverlayUpdate(HWND preview, HBRUSH& hatchBrush, HGDIOBJ& previousBrush) {
  HDC dc = GetDC(preview);
  hatchBrush = SelectOverlayAttributes(dc, previousBrush);
  if (viewState.overlayShown) {
    DrawCropOverlay(dc);
  }
  return dc;
}

void EndOverlayUpdate(HWND preview, HDC dc, HBRUSH hatchBrush, HGDIOBJ previousBrush) {
  RestoreOverlayAttributes(dc, hatchBrush, previousBrush);
  viewState.overlayShown = true;
  ReleaseDC(preview, dc);
}

void EraseCropOverlay(HWND preview) {
  if (!viewState.overlayShown) {
    return;
  }
  HBRUSH hatchBrush = nullptr;
  HGDIOBJ previousBrush = nullptr;
  HDC dc = BeginOverlayUpdate(preview, hatchBrush, previousBrush);  // draws it again: erased
  RestoreOverlayAttributes(dc, hatchBrush, previousBrush);
  ReleaseDC(preview, dc);
  viewState.overlayShown = false;
}

// The dialog's WM_PAINT. The preview is painted with BeginPaint on the control itself, which
// validates it, so the control does not paint its blank face over the picture; FALSE lets the
// dialog manager paint the dialog as usual.
INT_PTR PaintPreview(HWND dialog) {
  if (surfaceDC == nullptr) {
    return FALSE;
  }
  HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
  // BeginPaint clips to the preview's own update region, which a paint of the dialog for some
  // other part leaves empty; the whole preview is drawn, so the picture and the overlay it
  // records as shown are what is on the screen.
  InvalidateRect(preview, nullptr, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(preview, &paint);
  FitAndPaintPreviewImage(preview, dc);
  HGDIOBJ previousBrush = nullptr;
  HBRUSH hatchBrush = SelectOverlayAttributes(dc, previousBrush);
  DeriveViewEdges();
  DrawCropOverlay(dc);
  RestoreOverlayAttributes(dc, hatchBrush, previousBrush);
  viewState.overlayShown = true;
  EndPaint(preview, &paint);
  return FALSE;
}
