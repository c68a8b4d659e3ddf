// The zoom view: IDC_ZOOMVIEW shows the image around the focus point magnified 1, 2 or 4 times,
// with a hatched XOR marker over the side of the edge or corner that the crop cuts away. It keeps
// no picture of its own: every change of the focus, the target or the factor draws it again.
// The platform headers first: resource.h takes back the SDK's own IDC_SIZE.
#include "view/view.h"
#include "res/resource.h"

void DrawZoomView(HWND zoomView, int32_t factor, int32_t target) {
  HDC source = surfaceDC;
  int32_t focusX = viewState.focusX;
  int32_t focusY = viewState.focusY;
  HDC dc = GetDC(zoomView);
  // The window rectangle, border included; what lies past the client area is clipped.
  RECT window;
  GetWindowRect(zoomView, &window);
  int w = window.right - window.left;
  int h = window.bottom - window.top;
  SetStretchBltMode(dc, HALFTONE);
  int sw = w / factor;
  int sh = h / factor;
  int x = focusX - sw / 2;
  int y = focusY - sh / 2;
  if (source != nullptr) {
    // The stretch leaves alone what would come from outside the image; without this, earlier
    // pictures and markers would pile up there near an edge.
    if (x < 0 || y < 0 || x + sw > viewState.imageWidth || y + sh > viewState.imageHeight) {
      PatBlt(dc, 0, 0, w, h, BLACKNESS);
    }
    StretchBlt(dc, 0, 0, w, h, source, x, y, sw, sh, SRCCOPY);
  }

  // The marker is drawn exactly as the crop overlay is.
  HGDIOBJ previousBrush = nullptr;
  HBRUSH hatchBrush = SelectOverlayAttributes(dc, previousBrush);
  int hw = w / 2;
  int hh = h / 2;
  switch (target) {
    case 0: {  // top-left corner: all but the bottom-right quarter
      POINT corner[6] = {{0, 0}, {w, 0}, {w, hh}, {hw, hh}, {hw, h}, {0, h}};
      Polygon(dc, corner, 6);
      break;
    }
    case 1: {  // bottom-right corner: all but the top-left quarter
      POINT corner[6] = {{0, hh}, {hw, hh}, {hw, 0}, {w, 0}, {w, h}, {0, h}};
      Polygon(dc, corner, 6);
      break;
    }
    case IDC_TOP: Rectangle(dc, 0, 0, w, hh); break;
    case IDC_LEFT: Rectangle(dc, 0, 0, hw, h); break;
    case IDC_RIGHT: Rectangle(dc, hw, 0, w, h); break;
    case IDC_BOTTOM: Rectangle(dc, 0, hh, w, h); break;
    default: break;
  }
  SelectObject(dc, previousBrush);
  ReleaseDC(zoomView, dc);
  DeleteObject(hatchBrush);
}

void UpdateZoomTarget(HWND dialog, int32_t target) {
  viewState.zoomTarget = target;
  DrawZoomView(GetDlgItem(dialog, IDC_ZOOMVIEW), viewState.zoomFactor, target);
}

INT_PTR SetZoomFactor(HWND dialog, int32_t factor) {
  viewState.zoomFactor = factor;
  if (viewState.zoomTarget != -1) {
    DrawZoomView(GetDlgItem(dialog, IDC_ZOOMVIEW), factor, viewState.zoomTarget);
  }
  return FALSE;
}
