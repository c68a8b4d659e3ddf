// The backup folder buttons: IDC_BROWSE asks the shell's folder picker, IDC_SOURCEDIR suggests the
// folder "old" beside the first listed file. Both only fill IDC_BACKUPDIR; the trim run creates
// the folder.
#include "res/resource.h"
#include "trim/trim.h"

wchar_t browseStartFolder[MAX_PATH];

void InitBackupFolder(HWND dialog) {
  SetDlgItemTextW(dialog, IDC_BACKUPDIR, L"C:\\");
  browseStartFolder[0] = L'\0';
}

INT_PTR ChooseBackupFolder(HWND dialog) {
  // The picker opens where the field points, when that is a folder; a text cut to the buffer
  // would name another one.
  StringCchCopyW(browseStartFolder, MAX_PATH, L"C:\\");
  wchar_t field[MAX_PATH] = {};
  if (GetWindowTextLengthW(GetDlgItem(dialog, IDC_BACKUPDIR)) < MAX_PATH) {
    GetDlgItemTextW(dialog, IDC_BACKUPDIR, field, MAX_PATH);
    DWORD attributes = GetFileAttributesW(field);
    if (field[0] != L'\0' && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      StringCchCopyW(browseStartFolder, MAX_PATH, field);
    }
  }
  wchar_t folder[MAX_PATH] = {};
  // A cancel, or an item without a file-system path, leaves the field as the user left it.
  if (BrowseForBackupFolder(dialog, folder)) {
    SetDlgItemTextW(dialog, IDC_BACKUPDIR, folder);
  }
  return TRUE;
}

int BrowseForBackupFolder(HWND owner, wchar_t* buffer) {
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = buffer;
  info.lpszTitle = L"保存するフォルダの選択";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallbackProc;
  info.lParam = 0;
  // The picker wants COM apartment-threaded on this thread; each successful start (S_FALSE too)
  // is paired with its end.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  int chosen = 0;
  if (item != nullptr) {
    chosen = SHGetPathFromIDListW(item, buffer) ? 1 : 0;
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com)) {
    CoUninitialize();
  }
  // Cancelled, or an item with no file-system path: nothing is chosen, and the display name the
  // picker left in the buffer is not a folder.
  if (!chosen) {
    buffer[0] = L'\0';
  }
  return chosen;
}

int CALLBACK BrowseCallbackProc(HWND picker, UINT message, LPARAM lParam, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(browseStartFolder));
  }
  return 0;
}

INT_PTR SuggestBackupFolder(HWND dialog) {
  if (SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0) <= 0) {
    return TRUE;
  }
  LRESULT length = SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETTEXTLEN, 0, 0);
  if (length == LB_ERR || length >= MAX_PATH) {
    return TRUE;
  }
  wchar_t entry[MAX_PATH] = {};
  SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry));
  wchar_t suggestion[MAX_PATH] = {};
  wchar_t* name = nullptr;
  DWORD full = GetFullPathNameW(entry, MAX_PATH, suggestion, &name);
  if (full == 0 || full >= MAX_PATH) {
    return TRUE;
  }
  // The folder with its trailing separator; a path ending in a separator is a folder already.
  if (name != nullptr) {
    *name = L'\0';
  }
  int folderLength = lstrlenW(suggestion);
  if (folderLength + 3 > MAX_PATH - 1) {
    return TRUE;
  }
  StringCchCopyW(suggestion + folderLength, MAX_PATH - folderLength, L"old");
  SetDlgItemTextW(dialog, IDC_BACKUPDIR, suggestion);
  return TRUE;
}
