// Rectangle selection with the mouse: IDC_SELECTRECT takes the mouse capture and shows the cross
// cursor; hovering over the picture picks the top-left corner (the left and top boxes follow),
// the press fixes it, dragging moves the bottom-right corner with the overlay, the right and
// bottom boxes and the size label following, and the release ends the selection. The corners are
// not put in order, so a drag up or to the left gives a negative size.
// The platform headers first: resource.h takes back the SDK's own IDC_SIZE.
#include "view/view.h"
#include "res/resource.h"

// A mouse message's point, in the dialog's client coordinates, into mousePoint in the preview's,
// and from there into the image. False when it lies outside the drawn image.
static bool TakeMousePoint(HWND dialog, LPARAM point) {
  // Signed words: with the capture held, points left of or above the dialog are negative.
  POINT p = {static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  ClientToScreen(dialog, &p);
  ScreenToClient(GetDlgItem(dialog, IDC_PREVIEW), &p);
  viewState.mousePoint.x = p.x;
  viewState.mousePoint.y = p.y;
  return ViewToImage(p.x, p.y, viewState.imageWidth, viewState.imageHeight);
}

static void SetMarginText(HWND dialog, int editId, int32_t value) {
  wchar_t text[MAX_PATH];
  StringCchPrintfW(text, MAX_PATH, L"%0.4d", value);
  SetWindowTextW(GetDlgItem(dialog, editId), text);
}

INT_PTR StartSelection(HWND dialog) {
  if (surfaceDC == nullptr) {
    return 0;
  }
  SetCapture(dialog);
  SetCursor(LoadCursorW(nullptr, IDC_CROSS));
  viewState.previewWindow = GetDlgItem(dialog, IDC_PREVIEW);
  RefreshPreviewImage(viewState.previewWindow);
  viewState.overlayShown = false;
  viewState.selecting = true;
  return 0;
}

INT_PTR MoveSelection(HWND dialog, LPARAM point) {
  if (!viewState.selecting || !TakeMousePoint(dialog, point)) {
    return 1;
  }
  ViewState& v = viewState;
  if (v.dragging) {
    HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
    HBRUSH hatchBrush = nullptr;
    HGDIOBJ previousBrush = nullptr;
    HDC dc = BeginOverlayUpdate(preview, hatchBrush, previousBrush);
    v.viewCropRight = v.mousePoint.x;
    v.viewCropBottom = v.mousePoint.y;
    v.cropRight = v.focusX;
    v.cropBottom = v.focusY;
    DrawCropOverlay(dc);
    UpdateZoomTarget(dialog, 1);
    EndOverlayUpdate(preview, dc, hatchBrush, previousBrush);
    // The margin handlers ignore these texts while selecting is set.
    SetMarginText(dialog, IDC_RIGHT, v.imageWidth - v.focusX);
    SetMarginText(dialog, IDC_BOTTOM, v.imageHeight - v.focusY);
    FormatSizeLabel(dialog);
    return 1;
  }
  UpdateZoomTarget(dialog, 0);
  SetMarginText(dialog, IDC_LEFT, v.focusX);
  SetMarginText(dialog, IDC_TOP, v.focusY);
  return 1;
}

INT_PTR PressSelection(HWND dialog, LPARAM point) {
  if (!viewState.selecting || !TakeMousePoint(dialog, point)) {
    return 1;
  }
  // A paint since the start of the selection put the overlay of the old rectangle back; it goes
  // before the edges change, or the first drag step could not remove it.
  EraseCropOverlay(GetDlgItem(dialog, IDC_PREVIEW));
  ViewState& v = viewState;
  v.dragging = true;
  v.viewCropLeft = v.mousePoint.x;
  v.viewCropTop = v.mousePoint.y;
  v.cropLeft = v.focusX;
  v.cropTop = v.focusY;
  v.overlayShown = false;
  return 1;
}

// Selection mode off, the rectangle as the last move left it.
static void EndSelection() {
  viewState.selecting = false;
  viewState.dragging = false;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

INT_PTR ReleaseSelection(HWND dialog) {
  if (!viewState.selecting) {
    return 1;
  }
  EndSelection();
  ReleaseCapture();
  return 1;
}

// Another window took the capture (a program came to the front, a system dialog): the selection
// ends as a release would end it, or clicks would go on reaching the dialog instead of the
// controls. A capture set again on the dialog itself, by the selection's own start, is no loss.
INT_PTR LoseSelectionCapture(HWND dialog, LPARAM newCapture) {
  if (viewState.selecting && reinterpret_cast<HWND>(newCapture) != dialog) {
    EndSelection();
  }
  return 0;
}
