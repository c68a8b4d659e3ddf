// Margin editing: each of the four margin boxes, whenever its text changes, turns its margin into
// one edge of the crop rectangle, moves the overlay by XOR, points the zoom view at that edge and
// rewrites the size label. The margin itself is never stored: it lives as the box's text and the
// up-down's position, and the edge is kept in image pixels.
// The platform headers first: resource.h takes back the SDK's own IDC_SIZE.
#include "view/view.h"
#include "res/resource.h"

void InitMargins(HWND dialog) {
  SendDlgItemMessageW(dialog, IDC_LEFTSPIN, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_LEFT)), 0);
  SendDlgItemMessageW(dialog, IDC_RIGHTSPIN, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_RIGHT)), 0);
  SendDlgItemMessageW(dialog, IDC_TOPSPIN, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_TOP)), 0);
  SendDlgItemMessageW(dialog, IDC_BOTTOMSPIN, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_BOTTOM)), 0);
  EnableWindow(GetDlgItem(dialog, IDC_SELECTRECT), FALSE);
}

void FormatSizeLabel(HWND dialog) {
  wchar_t text[MAX_PATH];
  StringCchPrintfW(text, MAX_PATH, L"サイズ %0.4d*%0.4d", viewState.cropRight - viewState.cropLeft,
                   viewState.cropBottom - viewState.cropTop);
  SetWindowTextW(GetDlgItem(dialog, IDC_SIZE), text);
}

// One edge: editId names it (IDC_TOP, IDC_LEFT, IDC_RIGHT or IDC_BOTTOM) and is its zoom target.
static INT_PTR ChangeMargin(HWND dialog, WORD notification, WORD actedOn, int editId, int spinId) {
  if (notification != actedOn || viewState.selecting) {
    return 0;
  }
  // No image size is known (nothing loaded yet, or the last load failed): there is no edge to
  // set. While one is, with the list emptied since say, the margin is taken and the run cuts
  // with it.
  if (viewState.imageWidth <= 0 || viewState.imageHeight <= 0) {
    return 0;
  }
  BOOL refused = FALSE;
  int32_t margin = static_cast<int32_t>(
      SendDlgItemMessageW(dialog, spinId, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&refused)));
  if (refused) {
    Beep(1000, 200);
    return 1;
  }

  ViewState& v = viewState;
  bool vertical = editId == IDC_TOP || editId == IDC_BOTTOM;
  int32_t edge = margin;
  if (editId == IDC_RIGHT) {
    edge = v.imageWidth - margin;
  } else if (editId == IDC_BOTTOM) {
    edge = v.imageHeight - margin;
  }
  int32_t probeX = vertical ? v.imageWidth / 2 : edge;
  int32_t probeY = vertical ? edge : v.imageHeight / 2;
  int32_t& viewEdge = editId == IDC_TOP     ? v.viewCropTop
                      : editId == IDC_LEFT  ? v.viewCropLeft
                      : editId == IDC_RIGHT ? v.viewCropRight
                                            : v.viewCropBottom;
  // A refused mapping leaves these as they are: the view edge keeps its previous value.
  int32_t viewX = viewEdge;
  int32_t viewY = viewEdge;
  ImageToView(probeX, probeY, v.imageWidth, v.imageHeight, viewX, viewY);

  int32_t& cropEdge = editId == IDC_TOP     ? v.cropTop
                      : editId == IDC_LEFT  ? v.cropLeft
                      : editId == IDC_RIGHT ? v.cropRight
                                            : v.cropBottom;

  // Without a surface the edge is taken all the same; only the drawing waits for an image.
  HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
  HBRUSH hatchBrush = nullptr;
  HGDIOBJ previousBrush = nullptr;
  HDC dc = surfaceDC != nullptr ? BeginOverlayUpdate(preview, hatchBrush, previousBrush) : nullptr;
  viewEdge = vertical ? viewY : viewX;
  v.focusX = probeX;
  v.focusY = probeY;
  cropEdge = edge;
  if (dc != nullptr) {
    DrawCropOverlay(dc);
    UpdateZoomTarget(dialog, editId);
    EndOverlayUpdate(preview, dc, hatchBrush, previousBrush);
  } else {
    v.zoomTarget = editId;
    // Whatever the preview still shows, it is not the overlay of these edges.
    v.overlayShown = false;
  }
  FormatSizeLabel(dialog);
  return 1;
}

// The left box is the one that reacts to EN_CHANGE; the others react to EN_UPDATE. A change of
// text sends both, so each change runs its handler once.
INT_PTR ChangeTopMargin(HWND dialog, WORD notification) {
  return ChangeMargin(dialog, notification, EN_UPDATE, IDC_TOP, IDC_TOPSPIN);
}

INT_PTR ChangeLeftMargin(HWND dialog, WORD notification) {
  return ChangeMargin(dialog, notification, EN_CHANGE, IDC_LEFT, IDC_LEFTSPIN);
}

INT_PTR ChangeRightMargin(HWND dialog, WORD notification) {
  return ChangeMargin(dialog, notification, EN_UPDATE, IDC_RIGHT, IDC_RIGHTSPIN);
}

INT_PTR ChangeBottomMargin(HWND dialog, WORD notification) {
  return ChangeMargin(dialog, notification, EN_UPDATE, IDC_BOTTOM, IDC_BOTTOMSPIN);
}
