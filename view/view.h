// Preview and crop geometry: the shared view state with its mappings between image and preview
// pixels, the source surface that holds the loaded image at full size, loading it, the preview
// with its crop overlay, the margin boxes, rectangle selection with the mouse and the zoom view.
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
bool ImageToView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t& outX, int32_t& outY);
bool ViewToImage(int32_t viewX, int32_t viewY, int32_t imageWidth, int32_t imageHeight);

// The source surface: a 32-bit bottom-up DIB section selected into a memory DC. surfaceDC null
// means no image is loaded; the other fields are then stale.
extern HDC surfaceDC;
extern HBITMAP surfaceBitmap;
extern HGDIOBJ surfaceOldBitmap;
extern void* surfaceBits;
extern BITMAPINFOHEADER surfaceInfo;

void ReleaseSourceSurface();

// Loading (load.cpp). LoadSelectedImage handles IDC_FILELIST's commands (LBN_DBLCLK only).
bool LoadSourceImage(const wchar_t* path, HDC referenceDC, int32_t& width, int32_t& height);
INT_PTR LoadSelectedImage(HWND dialog, WORD notification);

// The preview and its crop overlay (preview.cpp). PaintPreview handles the dialog's WM_PAINT.
void PaintPreviewImage(HDC dc);
void RefreshPreviewImage(HWND preview);
void DrawCropOverlay(HDC dc);
// The overlay's attributes on a DC (XOR, no outline, a new green cross-hatch brush), and back.
HBRUSH SelectOverlayAttributes(HDC dc, HGDIOBJ& previousBrush);
void RestoreOverlayAttributes(HDC dc, HBRUSH hatchBrush, HGDIOBJ previousBrush);
// The four view edges from the crop edges at the current view size, as every paint derives them.
void DeriveViewEdges();
HDC BeginOverlayUpdate(HWND preview, HBRUSH& hatchBrush, HGDIOBJ& previousBrush);
void EndOverlayUpdate(HWND preview, HDC dc, HBRUSH hatchBrush, HGDIOBJ previousBrush);
void EraseCropOverlay(HWND preview);  // when shown; overlayShown is then false
INT_PTR PaintPreview(HWND dialog);

// The margin boxes (margins.cpp): the commands of IDC_TOP, IDC_LEFT, IDC_RIGHT, IDC_BOTTOM.
// InitMargins ties each up-down control to its box and leaves rectangle selection off until an
// image is loaded.
void InitMargins(HWND dialog);
INT_PTR ChangeTopMargin(HWND dialog, WORD notification);
INT_PTR ChangeLeftMargin(HWND dialog, WORD notification);
INT_PTR ChangeRightMargin(HWND dialog, WORD notification);
INT_PTR ChangeBottomMargin(HWND dialog, WORD notification);
void FormatSizeLabel(HWND dialog);

// The zoom view (zoom.cpp). Targets: 0 top-left corner, 1 bottom-right corner, or the id of the
// margin box whose edge is marked. SetZoomFactor handles IDC_ZOOM1, IDC_ZOOM2 and IDC_ZOOM4.
void DrawZoomView(HWND zoomView, int32_t factor, int32_t target);
void UpdateZoomTarget(HWND dialog, int32_t target);
INT_PTR SetZoomFactor(HWND dialog, int32_t factor);

// Rectangle selection (selection.cpp): IDC_SELECTRECT, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
// WM_CAPTURECHANGED (lParam: the window that has the capture now).
INT_PTR StartSelection(HWND dialog);
INT_PTR MoveSelection(HWND dialog, LPARAM point);
INT_PTR PressSelection(HWND dialog, LPARAM point);
INT_PTR ReleaseSelection(HWND dialog);
INT_PTR LoseSelectionCapture(HWND dialog, LPARAM newCapture);
