// The main dialog DLG1: its procedure, which only hands each message and each command to the
// handler of the subsystem that owns it, and the dialog's own opening and closing.
#include "app/app.h"
#include "dpi/dpi.h"
#include "res/resource.h"
#include "trim/trim.h"
#include "view/view.h"

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: return PaintPreview(dialog);
    case WM_VKEYTOITEM: return HandleListKey(dialog, LOWORD(wParam));
    case WM_NCCREATE: return ScaleNonClientArea(dialog);
    case WM_INITDIALOG: return InitMainDialog(dialog);
    case WM_MOUSEMOVE: return MoveSelection(dialog, lParam);
    case WM_LBUTTONDOWN: return PressSelection(dialog, lParam);
    case WM_LBUTTONUP: return ReleaseSelection(dialog);
    case WM_CAPTURECHANGED: return LoseSelectionCapture(dialog, lParam);
    case WM_DROPFILES: return AddDroppedFiles(dialog, reinterpret_cast<HDROP>(wParam));
    case WM_DPICHANGED: return FollowDpiChange(dialog, wParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: return RunTrimBatch(dialog);
        case IDCANCEL: return CloseMainDialog(dialog);
        case IDC_FILELIST: return LoadSelectedImage(dialog, HIWORD(wParam));
        case IDC_TOP: return ChangeTopMargin(dialog, HIWORD(wParam));
        case IDC_LEFT: return ChangeLeftMargin(dialog, HIWORD(wParam));
        case IDC_RIGHT: return ChangeRightMargin(dialog, HIWORD(wParam));
        case IDC_BOTTOM: return ChangeBottomMargin(dialog, HIWORD(wParam));
        case IDC_SELECTRECT: return StartSelection(dialog);
        case IDC_BROWSE: return ChooseBackupFolder(dialog);
        case IDC_SOURCEDIR: return SuggestBackupFolder(dialog);
        case IDC_CLEARALL: return ClearFileList(dialog);
        case IDC_DELETE: return DeleteSelectedEntry(dialog);
        case IDC_ZOOM1: return SetZoomFactor(dialog, 1);
        case IDC_ZOOM2: return SetZoomFactor(dialog, 2);
        case IDC_ZOOM4: return SetZoomFactor(dialog, 4);
      }
      return 0;
  }
  return 0;
}

// Each subsystem sets up its own controls; the rescale comes first, so the others work on the
// dialog at its final size.
INT_PTR InitMainDialog(HWND dialog) {
  InitDisplayScaling(dialog);
  InitFileList(dialog);
  InitBackupFolder(dialog);
  InitMargins(dialog);
  // 1: the dialog manager focuses the first tab stop, IDC_TOP.
  return 1;
}

INT_PTR CloseMainDialog(HWND dialog) {
  ReleaseSourceSurface();
  EndDialog(dialog, 0);
  return 0;
}
