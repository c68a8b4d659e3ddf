// SHBrowseForFolderW: a modal folder picker made of the layer's own dialog and controls. The tree
// of folders is a list box that shows the drives C: and Z:, the chain of folders opened from one
// of them, and the subfolders of the last one, each level indented; a double-click or Right opens
// a folder, Left goes up. The chosen folder comes back as an item list holding its path.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/layer/nocase.h"
#include "platform/kernel/layer/paths.h"
#include "platform/user/src/dialog/dialog_internal.h"
#include "platform/user/testing.h"
#include "platform/win32.h"

namespace plat::shell {

bool ComMultithreaded();  // com.cpp

const wchar_t kFolderPickerCaption[] = L"Browse For Folder";

namespace {

// The payload of an item: a tag, then the path. Only this layer reads it.
const uint32_t kFileSystemItem = 0x53467654;  // "TvFS"
const uint32_t kVirtualItem = 0x49567654;     // "TvVI": no file-system path

const wchar_t kDriveC[] = L"C:\\";
const wchar_t kDriveZ[] = L"/";  // Z: is written the way this system writes its paths

struct Line {
  std::wstring path;
  std::wstring name;
  int depth = 0;
  bool open = false;
};

struct Picker {
  BROWSEINFOW* info = nullptr;
  std::vector<std::wstring> chain;  // the opened folders, from a drive down
  std::vector<Line> lines;          // as the list shows them
  std::wstring chosen;
  std::wstring chosenName;
  bool withoutPath = false;
};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
  bool drive = folder.size() >= 2 && folder[1] == L':';
  return folder + (drive ? L'\\' : L'/') + name;
}

std::wstring NameOf(const std::wstring& path) {
  if (path == kDriveC) return L"C:\\";
  if (path == kDriveZ) return L"Z:\\";
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

bool IsFolder(const std::wstring& path) {
  struct stat st;
  std::string native = plat::kernel::HostPath(path.c_str());
  return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// As a person reads them: without regard to case, and names that differ only in case in a fixed
// order.
bool LessNoCase(const std::wstring& a, const std::wstring& b) {
  int c = base::CompareNoCase(a, b);
  return c < 0 || (c == 0 && a < b);
}

// The subfolders as (name, path), sorted as a person reads them; hidden ones (a leading period)
// left out, as the platform's picker leaves hidden folders out. A path is the folder's spelling
// and the name unless that spelling names another folder (a drive path drops a name's trailing
// period or blank); then it is the host path's own text.
std::vector<std::pair<std::wstring, std::wstring>> Subfolders(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  std::string native = plat::kernel::HostPath(folder.c_str());
  if (native.empty()) return out;
  DIR* d = opendir(native.c_str());
  if (!d) return out;
  if (native.back() != '/') native.push_back('/');
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    std::string child = native + e->d_name;
    if (stat(child.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::wstring name = plat::kernel::WidePath(e->d_name), path = Join(folder, name);
    if (plat::kernel::HostPath(path.c_str()) != child) path = plat::kernel::WidePath(child);
    out.emplace_back(name, path);
  }
  closedir(d);
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
  return out;
}

PIDLIST_ABSOLUTE MakeItem(uint32_t tag, const std::wstring& path) {
  size_t cb = sizeof(USHORT) + sizeof(tag) + (path.size() + 1) * sizeof(wchar_t);
  if (cb > 0xFFFF) return nullptr;
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
  if (!p) return nullptr;
  USHORT size = static_cast<USHORT>(cb), end = 0;
  std::memcpy(p, &size, sizeof size);
  std::memcpy(p + sizeof size, &tag, sizeof tag);
  std::memcpy(p + sizeof size + sizeof tag, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  std::memcpy(p + cb, &end, sizeof end);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

// The tag and path of an item this layer made; false for anything else.
bool ReadItem(PCIDLIST_ABSOLUTE item, uint32_t* tag, std::wstring* path) {
  if (!item) return false;
  const auto* p = reinterpret_cast<const BYTE*>(item);
  USHORT cb;
  std::memcpy(&cb, p, sizeof cb);
  const size_t head = sizeof cb + sizeof *tag;
  if (cb < head + sizeof(wchar_t) || (cb - head) % sizeof(wchar_t)) return false;
  std::memcpy(tag, p + sizeof cb, sizeof *tag);
  if (*tag != kFileSystemItem && *tag != kVirtualItem) return false;
  size_t chars = (cb - head) / sizeof(wchar_t);
  path->resize(chars);
  std::memcpy(&(*path)[0], p + head, chars * sizeof(wchar_t));
  path->resize(std::wcslen(path->c_str()));
  return true;
}

Picker* PickerOf(HWND dlg) { return reinterpret_cast<Picker*>(GetWindowLongPtrW(dlg, DWLP_USER)); }

void Build(Picker* pk) {
  pk->lines.clear();
  for (const wchar_t* drive : {kDriveC, kDriveZ}) {
    if (pk->chain.empty() || pk->chain[0] != drive) {
      pk->lines.push_back(Line{drive, NameOf(drive), 0, false});
      continue;
    }
    for (size_t k = 0; k < pk->chain.size(); ++k)
      pk->lines.push_back(Line{pk->chain[k], NameOf(pk->chain[k]), int(k), true});
    for (const auto& [name, path] : Subfolders(pk->chain.back()))
      pk->lines.push_back(Line{path, name, int(pk->chain.size()), false});
  }
}

int Selected(HWND dlg) {
  return static_cast<int>(SendDlgItemMessageW(dlg, kFolderPickerTree, LB_GETCURSEL, 0, 0));
}

// Shows the lines again with the folder at path selected.
void Show(HWND dlg, Picker* pk, const std::wstring& select) {
  Build(pk);
  HWND list = GetDlgItem(dlg, kFolderPickerTree);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  int index = 0;
  for (size_t i = 0; i < pk->lines.size(); ++i) {
    const Line& l = pk->lines[i];
    std::wstring text(size_t(l.depth) * 4, L' ');
    text += l.open ? L"- " : L"+ ";
    text += l.name;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (l.path == select) index = int(i);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The chain of opened folders ending at the line's folder.
void OpenChain(Picker* pk, int index) {
  const Line& l = pk->lines[size_t(index)];
  if (l.open) pk->chain.resize(size_t(l.depth) + 1);
  else if (l.depth == 0) pk->chain = {l.path};
  else pk->chain.push_back(l.path);
}

void Open(HWND dlg, Picker* pk, int index) {
  if (index < 0 || index >= int(pk->lines.size())) return;
  std::wstring path = pk->lines[size_t(index)].path;
  OpenChain(pk, index);
  Show(dlg, pk, path);
}

void Up(HWND dlg, Picker* pk, int index) {
  if (index < 0 || index >= int(pk->lines.size())) return;
  const Line& l = pk->lines[size_t(index)];
  if (l.depth == 0) {  // a drive folds up
    std::wstring drive = l.path;
    pk->chain.clear();
    Show(dlg, pk, drive);
    return;
  }
  pk->chain.resize(size_t(l.depth));
  Show(dlg, pk, pk->chain.back());
}

// Opens the folders on the way to path and selects it; a part that is not there ends the way.
void SelectPath(HWND dlg, Picker* pk, const wchar_t* path) {
  size_t part;
  std::wstring full = plat::kernel::FullPathName(path, &part);
  if (full.empty()) return;
  std::wstring drive, rest;
  if (full.size() >= 3 && (full[0] == L'C' || full[0] == L'Z') && full[1] == L':') {
    drive = full[0] == L'C' ? kDriveC : kDriveZ;
    rest = full.substr(3);
  } else if (IsSeparator(full[0])) {
    drive = kDriveZ;
    rest = full.substr(1);
  } else {
    return;  // a drive the picker does not show
  }
  pk->chain = {drive};
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = rest.size();
    std::wstring next = Join(pk->chain.back(), rest.substr(start, end - start));
    if (end > start) {
      if (!IsFolder(next)) break;
      pk->chain.push_back(next);
    }
    start = end + 1;
  }
  Show(dlg, pk, pk->chain.back());
}

void MakeNewFolder(HWND dlg, Picker* pk) {
  int sel = Selected(dlg);
  if (sel < 0 || sel >= int(pk->lines.size())) return;
  std::wstring parent = pk->lines[size_t(sel)].path;
  for (int n = 1; n < 1000; ++n) {
    std::wstring name = n == 1 ? L"New Folder" : L"New Folder (" + std::to_wstring(n) + L")";
    std::wstring path = Join(parent, name);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      OpenChain(pk, sel);
      pk->chain.push_back(path);
      Show(dlg, pk, path);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  MessageBeep(MB_ICONHAND);
}

INT_PTR CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Picker* pk = PickerOf(dlg);
  switch (msg) {
    case WM_INITDIALOG: {
      pk = reinterpret_cast<Picker*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      Show(dlg, pk, kDriveC);
      SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kFolderPickerTree)),
                   TRUE);
      if (pk->info->lpfn) pk->info->lpfn(dlg, BFFM_INITIALIZED, 0, pk->info->lParam);
      return FALSE;  // the focus is set
    }
    case BFFM_SETSELECTIONW:  // wParam TRUE: lParam is a path
      if (!pk) return FALSE;
      if (wp && lp) SelectPath(dlg, pk, reinterpret_cast<const wchar_t*>(lp));
      return TRUE;
    case WM_VKEYTOITEM: {
      if (!pk) return -1;
      UINT key = LOWORD(wp);
      if (key == VK_RIGHT) Open(dlg, pk, Selected(dlg));
      else if (key == VK_LEFT) Up(dlg, pk, Selected(dlg));
      else return -1;
      return -2;
    }
    case WM_COMMAND: {
      if (!pk) return FALSE;
      switch (LOWORD(wp)) {
        case kFolderPickerTree:
          if (HIWORD(wp) == LBN_DBLCLK) Open(dlg, pk, Selected(dlg));
          return TRUE;
        case kFolderPickerNewFolder:
          MakeNewFolder(dlg, pk);
          return TRUE;
        case IDOK: {
          int sel = Selected(dlg);
          if (sel < 0 || sel >= int(pk->lines.size())) return TRUE;
          pk->chosen = pk->lines[size_t(sel)].path;
          pk->chosenName = pk->lines[size_t(sel)].name;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, 0);
          return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

std::wstring FolderPickerSelection(HWND picker) {
  if (PickerProc != reinterpret_cast<DLGPROC>(GetWindowLongPtrW(picker, DWLP_DLGPROC)))
    return std::wstring();
  Picker* pk = PickerOf(picker);
  if (!pk) return std::wstring();
  int sel = Selected(picker);
  return sel >= 0 && sel < int(pk->lines.size()) ? pk->lines[size_t(sel)].path : std::wstring();
}

void EndFolderPickerWithoutPath(HWND picker) {
  if (PickerProc != reinterpret_cast<DLGPROC>(GetWindowLongPtrW(picker, DWLP_DLGPROC))) return;
  if (Picker* pk = PickerOf(picker)) {
    pk->withoutPath = true;
    EndDialog(picker, 1);
  }
}

}  // namespace plat::shell

using namespace plat::shell;

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW bi) {
  if (!bi) return nullptr;
  // Documented: the new dialog style cannot run in a multithreaded apartment.
  if ((bi->ulFlags & BIF_NEWDIALOGSTYLE) && ComMultithreaded()) return nullptr;
  bool newFolder = (bi->ulFlags & BIF_NEWDIALOGSTYLE) != 0;

  using plat::dialog::PredefinedItem;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  plat::dialog::DialogTemplate t = plat::dialog::LayerDialog(style, 212, 232, kFolderPickerCaption);
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0x0082,
                                   kFolderPickerTitle, bi->lpszTitle ? bi->lpszTitle : L"", 7, 7,
                                   198, 24));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                                       LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT,
                                   0x0083, kFolderPickerTree, L"", 7, 34, 198, 168));
  if (newFolder)
    t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x0080,
                                     kFolderPickerNewFolder, L"&Make New Folder", 7, 210, 72, 14));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x0080,
                                   IDOK, L"OK", 101, 210, 50, 14));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x0080,
                                   IDCANCEL, L"Cancel", 155, 210, 50, 14));
  std::vector<BYTE> bytes = plat::dialog::WriteTemplate(t);

  Picker pk;
  pk.info = bi;
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                      bi->hwndOwner, PickerProc, reinterpret_cast<LPARAM>(&pk));
  if (r != 1) return nullptr;
  if (pk.withoutPath) {
    if (bi->pszDisplayName) StringCchCopyW(bi->pszDisplayName, MAX_PATH, L"Virtual Folder");
    return MakeItem(kVirtualItem, L"");
  }
  if (bi->pszDisplayName) StringCchCopyW(bi->pszDisplayName, MAX_PATH, pk.chosenName.c_str());
  return MakeItem(kFileSystemItem, pk.chosen);
}

BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
  if (!path) return FALSE;
  uint32_t tag;
  std::wstring p;
  if (!ReadItem(pidl, &tag, &p) || tag != kFileSystemItem || p.size() >= MAX_PATH) {
    path[0] = L'\0';
    return FALSE;
  }
  std::memcpy(path, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
  return TRUE;
}
