// The file list: the command line's file is its first entry, files dropped onto the dialog are
// appended to IDC_FILELIST (each whole, or not at all when it does not fit a path buffer), entries
// are removed one by one or all at once, the selection moves with Home, Up and Down, and the
// status line IDC_STATUS shows the number of entries after every change.
#include "app/app.h"
#include "res/resource.h"
#include "view/view.h"

void ShowFileCount(HWND dialog, int count) {
  wchar_t text[MAX_PATH];
  StringCchPrintfW(text, MAX_PATH, L"ファイル数 %i", count);
  SetDlgItemTextW(dialog, IDC_STATUS, text);
}

void InitFileList(HWND dialog) {
  DragAcceptFiles(dialog, TRUE);
  if (initialFile != nullptr) {
    SendDlgItemMessageW(dialog, IDC_FILELIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(initialFile));
    SetDlgItemTextW(dialog, IDC_STATUS, L"ファイル数 1");
  }
}

INT_PTR AddDroppedFiles(HWND dialog, HDROP drop) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // A name too long for the buffer is left out: cut short, it could name another file.
    if (DragQueryFileW(drop, i, nullptr, 0) >= MAX_PATH) {
      continue;
    }
    wchar_t path[MAX_PATH] = {};
    DragQueryFileW(drop, i, path, MAX_PATH);
    SendDlgItemMessageW(dialog, IDC_FILELIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
  }
  DragFinish(drop);
  ShowFileCount(dialog,
                static_cast<int>(SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0)));
  return 1;
}

INT_PTR DeleteSelectedEntry(HWND dialog) {
  LRESULT selected = SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) {
    return 0;
  }
  SendDlgItemMessageW(dialog, IDC_FILELIST, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
  int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0));
  // Unsigned on purpose: an emptied list asks for index 0, which selects nothing.
  UINT next = static_cast<UINT>(selected) <= static_cast<UINT>(count - 1)
                  ? static_cast<UINT>(selected)
                  : static_cast<UINT>(selected) - 1;
  SendDlgItemMessageW(dialog, IDC_FILELIST, LB_SETCURSEL, next, 0);
  ShowFileCount(dialog, count);
  return 0;
}

INT_PTR ClearFileList(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDC_SELECTRECT), FALSE);
  SendDlgItemMessageW(dialog, IDC_FILELIST, LB_RESETCONTENT, 0, 0);
  ShowFileCount(dialog,
                static_cast<int>(SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0)));
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
  ReleaseSourceSurface();
  return 0;
}

INT_PTR HandleListKey(HWND dialog, UINT key) {
  if (key == VK_DELETE) {
    SendMessageW(dialog, WM_COMMAND, IDC_DELETE, 0);
    return -2;
  }
  LRESULT selected = SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCURSEL, 0, 0);
  // -1: the list box does its default action for keys the program leaves alone (not 1, which
  // would act on the second entry).
  if (selected == LB_ERR || (key != VK_HOME && key != VK_UP && key != VK_DOWN)) {
    return -1;
  }
  UINT s = static_cast<UINT>(selected);
  UINT count = static_cast<UINT>(SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0));
  if (key == VK_HOME) {
    SendDlgItemMessageW(dialog, IDC_FILELIST, LB_SETCURSEL, 0, 0);
  } else if (key == VK_UP) {
    if (s != 0) {
      SendDlgItemMessageW(dialog, IDC_FILELIST, LB_SETCURSEL, s - 1, 0);
    }
  } else if (s < count - 1) {
    SendDlgItemMessageW(dialog, IDC_FILELIST, LB_SETCURSEL, s + 1, 0);
  }
  return -2;
}
