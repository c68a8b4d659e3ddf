// SHBrowseForFolderW called as the program calls it, over an owner window of the test's own, for
// the tests of the built-in picker and of the desktop's chooser. Call() runs in the body of a
// driver's Run: it makes the owner, makes the modal call (the steps run while it waits) and
// destroys the owner again.
#pragma once

#include <string>

#include "platform/win32.h"

namespace support {

struct BrowseForFolder {
  // The call.
  const wchar_t* ownerClass = L"STATIC";
  int ownerWidth = 600, ownerHeight = 500;
  UINT flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  std::wstring start;  // what the callback selects when the picker opens; nothing when empty

  // What it did.
  HWND owner = nullptr;  // from the call's start on
  int initialized = 0;   // BFFM_INITIALIZED callbacks
  bool returned = false;
  bool ownerEnabledAfter = false;  // as the call returned
  HWND activeAfter = nullptr;
  std::wstring displayName;  // pszDisplayName, when an item came back

  // The chosen path; "(none)" for no item, "(no path)" for one without a path.
  std::wstring Call() {
    initialized = 0;
    returned = false;
    owner = CreateWindowExW(0, ownerClass, L"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 50,
                            50, ownerWidth, ownerHeight, nullptr, nullptr, nullptr, nullptr);
    wchar_t name[MAX_PATH] = L"untouched";
    BROWSEINFOW bi = {};
    bi.hwndOwner = owner;
    bi.pszDisplayName = name;
    bi.lpszTitle = L"保存するフォルダの選択";
    bi.ulFlags = flags;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(this);
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
    returned = true;
    ownerEnabledAfter = IsWindowEnabled(owner);
    activeAfter = GetActiveWindow();
    std::wstring chosen = L"(none)";
    if (item) {
      wchar_t path[MAX_PATH] = L"#";
      chosen = SHGetPathFromIDListW(item, path) ? std::wstring(path) : L"(no path)";
      displayName = name;
      CoTaskMemFree(item);
    }
    DestroyWindow(owner);
    return chosen;
  }

  static int CALLBACK Callback(HWND picker, UINT msg, LPARAM, LPARAM data) {
    auto* self = reinterpret_cast<BrowseForFolder*>(data);
    if (msg == BFFM_INITIALIZED) {
      ++self->initialized;
      if (!self->start.empty())
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(self->start.c_str()));
    }
    return 0;
  }
};

}  // namespace support
