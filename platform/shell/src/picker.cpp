// SHBrowseForFolderW. The desktop's own folder chooser is asked first (the XDG desktop portal,
// portal.cpp), as the platform's toolkits do on this system; where there is none, a modal picker
// made of the layer's own dialog and controls. Its tree of folders is a list box that shows the
// drives C: and Z: and, under every folder opened, that folder's subfolders, each level indented:
// "+" marks a folder that holds folders to open, "-" an open one. A double-click or a click on the
// mark opens and closes, Right opens (then goes down), Left closes (then goes up), typed letters
// jump to the next folder whose name begins with them, and the new folder is named in place. Its
// texts follow the user's language, as the platform's picker follows the system's. The chosen
// folder comes back as an item list holding its path.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/layer/nocase.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/shell/src/folders.h"
#include "platform/shell/src/portal.h"
#include "platform/shell/testing.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/layer/access.h"
#include "platform/user/layer/dialogs.h"

namespace plat::shell {

bool ComMultithreaded();  // com.cpp

namespace {

// The payload of an item: a tag, then the path. Only this layer reads it.
const uint32_t kFileSystemItem = 0x53467654;  // "TvFS"
const uint32_t kVirtualItem = 0x49567654;     // "TvVI": no file-system path

const wchar_t kDriveC[] = L"C:\\";
const wchar_t kDriveZ[] = L"/";  // Z: is written the way this system writes its paths

// Typed letters within this time of each other make one name to look for, as in the platform's tree.
const DWORD kTypeAheadMs = 1000;
// The in-place name box's id; the list box is its parent.
const int kNameBox = 0x3747;

struct Texts {
  const wchar_t* caption;
  const wchar_t* newFolderButton;
  const wchar_t* ok;
  const wchar_t* cancel;
  const wchar_t* newFolderName;
};
const Texts kEnglish = {L"Browse For Folder", L"&Make New Folder", L"OK", L"Cancel", L"New Folder"};
const Texts kJapanese = {L"フォルダーの参照", L"新しいフォルダーの作成", L"OK", L"キャンセル",
                         L"新しいフォルダー"};

// The user's language for messages, as the C library reads it: LC_ALL, then LC_MESSAGES, then LANG.
const Texts& UserTexts() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return std::strncmp(v, "ja", 2) == 0 ? kJapanese : kEnglish;
  }
  return kEnglish;
}

struct Line {
  std::wstring path;
  std::wstring name;
  int depth = 0;
  bool open = false;
  bool more = false;  // holds folders the user can open
};

struct Picker {
  BROWSEINFOW* info = nullptr;
  const Texts* texts = &kEnglish;
  std::vector<Line> lines;  // as the list shows them
  std::wstring chosen;
  std::wstring chosenName;
  bool withoutPath = false;
  WNDPROC listProc = nullptr;
  std::wstring typed;  // the name being typed, and when its last letter came
  DWORD typedAt = 0;
  // The folder being named in place: its line, and the box over it.
  HWND nameBox = nullptr;
  WNDPROC nameBoxProc = nullptr;
  int naming = -1;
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

bool IsFolder(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether an entry of an open folder is a folder a person is shown: not hidden (a leading
// period, as the platform's picker leaves hidden folders out), and a folder once links are
// followed.
bool ShownFolder(const std::string& folder, const dirent* e) {
  if (e->d_name[0] == '.') return false;
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
  return IsFolder(folder + e->d_name);
}

struct Subfolder {
  std::wstring name, path;
};

// The subfolders a person is shown; with 'first', only whether there is one. A path is the
// folder's spelling and the name unless that spelling names another folder (a drive path drops a
// name's trailing period or blank); then it is the host path's own text.
std::vector<Subfolder> Subfolders(const std::wstring& folder, bool first = false) {
  std::vector<Subfolder> out;
  std::string host = HostPath(folder);
  if (host.empty()) return out;
  DIR* d = opendir(host.c_str());
  if (!d) return out;
  if (host.back() != '/') host.push_back('/');
  while (dirent* e = readdir(d)) {
    if (!ShownFolder(host, e)) continue;
    std::string child = host + e->d_name;
    std::wstring name = WidePath(e->d_name), path = Join(folder, name);
    if (HostPath(path) != child) path = WidePath(child);
    out.push_back({name, path});
    if (first) break;
  }
  closedir(d);
  return out;
}

// A folder the user cannot open, or one that holds only files and hidden folders, has nothing to
// open: no "+".
bool HasSubfolders(const std::wstring& folder) { return !Subfolders(folder, true).empty(); }

// As a person reads them: without regard to case, and names that differ only in case in a fixed
// order.
bool LessNoCase(const std::wstring& a, const std::wstring& b) {
  int c = base::CompareNoCase(a, b);
  return c < 0 || (c == 0 && a < b);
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
HWND Tree(HWND dlg) { return GetDlgItem(dlg, kFolderPickerTree); }

int Selected(HWND dlg) { return static_cast<int>(SendMessageW(Tree(dlg), LB_GETCURSEL, 0, 0)); }
bool Valid(const Picker* pk, int i) { return i >= 0 && i < static_cast<int>(pk->lines.size()); }

// The mark a line starts with, after its indentation.
const wchar_t* MarkOf(const Line& l) { return l.open ? L"- " : l.more ? L"+ " : L"   "; }
std::wstring Indent(const Line& l) { return std::wstring(static_cast<size_t>(l.depth) * 4, L' '); }

// The list shows the lines again with line 'select' selected, scrolled as it was.
void Show(HWND dlg, Picker* pk, int select) {
  HWND list = Tree(dlg);
  LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const Line& l : pk->lines) {
    std::wstring text = Indent(l) + MarkOf(l) + l.name;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(top, 0)), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(Valid(pk, select) ? select : 0), 0);
}

// Where a line's subfolders end: the next line that is not below it.
size_t EndOfChildren(const Picker* pk, size_t i) {
  size_t end = i + 1;
  while (end < pk->lines.size() && pk->lines[end].depth > pk->lines[i].depth) ++end;
  return end;
}

// The line's subfolders shown under it, read afresh.
void Expand(Picker* pk, size_t i) {
  Line& l = pk->lines[i];
  std::vector<Subfolder> subfolders = Subfolders(l.path);
  std::sort(subfolders.begin(), subfolders.end(),
            [](const Subfolder& a, const Subfolder& b) { return LessNoCase(a.name, b.name); });
  std::vector<Line> kids;
  for (const Subfolder& s : subfolders)
    kids.push_back(Line{s.path, s.name, l.depth + 1, false, HasSubfolders(s.path)});
  l.open = !kids.empty();
  l.more = !kids.empty();
  pk->lines.insert(pk->lines.begin() + static_cast<ptrdiff_t>(i) + 1, kids.begin(), kids.end());
}

void Collapse(Picker* pk, size_t i) {
  pk->lines.erase(pk->lines.begin() + static_cast<ptrdiff_t>(i) + 1,
                  pk->lines.begin() + static_cast<ptrdiff_t>(EndOfChildren(pk, i)));
  pk->lines[i].open = false;
}

int ParentOf(const Picker* pk, int i) {
  for (int k = i - 1; k >= 0; --k)
    if (pk->lines[size_t(k)].depth < pk->lines[size_t(i)].depth) return k;
  return -1;
}

// A double-click, or a click on the mark: an open folder closes, a closed one opens.
void Toggle(HWND dlg, Picker* pk, int i) {
  if (!Valid(pk, i)) return;
  if (pk->lines[size_t(i)].open) Collapse(pk, size_t(i));
  else if (pk->lines[size_t(i)].more) Expand(pk, size_t(i));
  else return;
  Show(dlg, pk, i);
}

// Right: a closed folder opens; an open one gives way to its first subfolder.
void Right(HWND dlg, Picker* pk, int i) {
  if (!Valid(pk, i)) return;
  if (pk->lines[size_t(i)].open) {
    SendMessageW(Tree(dlg), LB_SETCURSEL, static_cast<WPARAM>(i + 1), 0);
  } else if (pk->lines[size_t(i)].more) {
    Toggle(dlg, pk, i);
  }
}

// Left: an open folder closes; a closed one gives way to the folder it lies in.
void Left(HWND dlg, Picker* pk, int i) {
  if (!Valid(pk, i)) return;
  if (pk->lines[size_t(i)].open) {
    Toggle(dlg, pk, i);
  } else if (int parent = ParentOf(pk, i); parent >= 0) {
    SendMessageW(Tree(dlg), LB_SETCURSEL, static_cast<WPARAM>(parent), 0);
  }
}

// Typed letters: the next folder among those shown whose name begins with what was typed. A new
// name is looked for after the selection, a longer one from it; the same letter again goes on to
// the next folder it begins.
void TypeAhead(HWND dlg, Picker* pk, wchar_t ch) {
  DWORD now = GetTickCount();
  if (pk->typed.empty() || now - pk->typedAt > kTypeAheadMs) pk->typed.clear();
  pk->typedAt = now;
  bool again = pk->typed.size() == 1 && base::FoldCase(pk->typed[0]) == base::FoldCase(ch);
  if (!again) pk->typed.push_back(ch);
  const int n = static_cast<int>(pk->lines.size());
  if (n == 0) return;
  int sel = std::max(Selected(dlg), 0);
  int from = pk->typed.size() > 1 ? sel : sel + 1;
  std::wstring want = base::FoldCase(pk->typed);
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const std::wstring& name = pk->lines[size_t(i)].name;
    if (name.size() >= want.size() && base::FoldCase(name.substr(0, want.size())) == want) {
      SendMessageW(Tree(dlg), LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  MessageBeep(0);
}

// The line with this path, or -1.
int Find(const Picker* pk, const std::wstring& path) {
  for (size_t i = 0; i < pk->lines.size(); ++i)
    if (pk->lines[i].path == path) return int(i);
  return -1;
}

// The drives, closed.
void Roots(Picker* pk) {
  pk->lines.clear();
  for (const wchar_t* drive : {kDriveC, kDriveZ})
    pk->lines.push_back(Line{drive, NameOf(drive), 0, false, HasSubfolders(drive)});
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
  Roots(pk);
  int at = Find(pk, drive);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = rest.size();
    if (end > start) {
      std::wstring next = Join(pk->lines[size_t(at)].path, rest.substr(start, end - start));
      if (!pk->lines[size_t(at)].open) Expand(pk, size_t(at));
      int k = Find(pk, next);
      if (k < 0) break;  // missing, hidden or not a folder
      at = k;
    }
    start = end + 1;
  }
  // The folder selected is shown open, its subfolders under it.
  if (!pk->lines[size_t(at)].open && pk->lines[size_t(at)].more) Expand(pk, size_t(at));
  Show(dlg, pk, at);
}

// ---- the new folder, named in place ---------------------------------------------------------

void EndNaming(HWND dlg, Picker* pk, bool keep);

// The name box takes Enter and Esc for itself, and leaving it keeps what was typed, as the
// platform's tree does with a name being edited.
LRESULT CALLBACK NameBoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  HWND dlg = GetParent(GetParent(box));
  Picker* pk = PickerOf(dlg);
  if (!pk) return DefWindowProcW(box, msg, wp, lp);
  switch (msg) {
    case WM_GETDLGCODE:
      return CallWindowProcW(pk->nameBoxProc, box, msg, wp, lp) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) {
        EndNaming(dlg, pk, wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == L'\r' || wp == 0x1B) return 0;
      break;
    case WM_KILLFOCUS:
      // Ended once the focus has moved on; the box must not go while it is being left.
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(kNameBox, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(box));
      break;
  }
  return CallWindowProcW(pk->nameBoxProc, box, msg, wp, lp);
}

void BeginNaming(HWND dlg, Picker* pk, int i) {
  HWND list = Tree(dlg);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  RECT r{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  // Over the name, from where the list writes it to the list's right edge.
  const Line& l = pk->lines[size_t(i)];
  std::wstring before = Indent(l) + MarkOf(l);
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE lead{};
  GetTextExtentPoint32W(dc, before.c_str(), static_cast<int>(before.size()), &lead);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  RECT client{};
  GetClientRect(list, &client);
  int x = std::min<int>(r.left + lead.cx, client.right - 20);
  pk->nameBox =
      CreateWindowExW(0, L"EDIT", l.name.c_str(),
                      WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, x, r.top,
                      client.right - x, r.bottom - r.top + 2, list,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNameBox)), nullptr, nullptr);
  if (!pk->nameBox) return;
  pk->naming = i;
  SendMessageW(pk->nameBox, WM_SETFONT, SendMessageW(list, WM_GETFONT, 0, 0), FALSE);
  SendMessageW(pk->nameBox, EM_LIMITTEXT, MAX_PATH - 1, 0);
  pk->nameBoxProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(pk->nameBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NameBoxProc)));
  SendMessageW(pk->nameBox, EM_SETSEL, 0, -1);
  SetFocus(pk->nameBox);
}

// A name the folder can take: not empty, no separator, not "." or "..".
bool UsableName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"\\/") == std::wstring::npos;
}

// keep: the name typed becomes the folder's (a name it cannot take beeps and leaves the one it
// was made with); otherwise the folder keeps the name it was made with.
void EndNaming(HWND dlg, Picker* pk, bool keep) {
  if (!pk->nameBox) return;
  int i = pk->naming;
  std::wstring typed(static_cast<size_t>(GetWindowTextLengthW(pk->nameBox)) + 1, L'\0');
  typed.resize(static_cast<size_t>(
      std::max(0, GetWindowTextW(pk->nameBox, typed.data(), int(typed.size())))));
  HWND box = pk->nameBox;
  pk->nameBox = nullptr;
  pk->naming = -1;
  bool hadFocus = GetFocus() == box;
  DestroyWindow(box);
  if (!Valid(pk, i)) return;
  Line& l = pk->lines[size_t(i)];
  if (keep && typed != l.name) {
    std::wstring renamed = Join(l.path.substr(0, l.path.size() - l.name.size()), typed);
    if (UsableName(typed) && MoveFileW(l.path.c_str(), renamed.c_str())) {
      // Back in its place among its siblings.
      int parent = ParentOf(pk, i);
      Collapse(pk, size_t(parent));
      Expand(pk, size_t(parent));
      i = std::max(Find(pk, renamed), parent);
    } else {
      MessageBeep(MB_ICONHAND);
    }
  }
  Show(dlg, pk, i);
  if (hadFocus) SetFocus(Tree(dlg));
}

void MakeNewFolder(HWND dlg, Picker* pk) {
  EndNaming(dlg, pk, true);
  int sel = Selected(dlg);
  if (!Valid(pk, sel)) return;
  std::wstring parent = pk->lines[size_t(sel)].path;
  for (int n = 1; n < 1000; ++n) {
    std::wstring name = pk->texts->newFolderName;
    if (n > 1) name += L" (" + std::to_wstring(n) + L")";
    std::wstring path = Join(parent, name);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      if (pk->lines[size_t(sel)].open) Collapse(pk, size_t(sel));
      Expand(pk, size_t(sel));
      int at = Find(pk, path);
      Show(dlg, pk, at >= 0 ? at : sel);
      if (at >= 0) BeginNaming(dlg, pk, at);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  MessageBeep(MB_ICONHAND);
}

// ---- the tree's keyboard and mouse ----------------------------------------------------------

// The list box, taught what the platform's tree does with letters and with a click on a mark.
LRESULT CALLBACK TreeProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  HWND dlg = GetParent(list);
  Picker* pk = PickerOf(dlg);
  if (!pk) return DefWindowProcW(list, msg, wp, lp);
  WNDPROC base = pk->listProc;
  if (msg == WM_CHAR && wp >= 0x20 && wp != 0x7F) {
    TypeAhead(dlg, pk, static_cast<wchar_t>(wp));
    return 0;
  }
  if (msg == WM_LBUTTONDOWN) {
    LRESULT r = CallWindowProcW(base, list, msg, wp, lp);
    LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lp);
    int i = LOWORD(hit);
    if (!HIWORD(hit) && Valid(pk, i) && pk->lines[size_t(i)].more) {
      const Line& l = pk->lines[size_t(i)];
      std::wstring indent = Indent(l), marked = indent + MarkOf(l);
      HDC dc = GetDC(list);
      HGDIOBJ old =
          SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
      SIZE a{}, b{};
      GetTextExtentPoint32W(dc, indent.c_str(), static_cast<int>(indent.size()), &a);
      GetTextExtentPoint32W(dc, marked.c_str(), static_cast<int>(marked.size()), &b);
      SelectObject(dc, old);
      ReleaseDC(list, dc);
      int x = GET_X_LPARAM(lp) - 2;  // the list writes its lines two pixels in
      if (x >= a.cx && x < b.cx) Toggle(dlg, pk, i);
    }
    return r;
  }
  return CallWindowProcW(base, list, msg, wp, lp);
}

// To a screen reader the list of folders is the tree it shows: each line a tree item at its depth,
// open or closed. Choosing and opening go through the list box, as a click and a double-click do.
void DescribeTree(HWND list, plat::access::Description* d) {
  namespace a = plat::access;
  d->role = a::Role::Tree;
  d->namedByLabel = true;
  d->states |= a::kFocusable;
  d->hasItems = true;
  d->activatable = true;
  Picker* pk = PickerOf(GetParent(list));
  if (!pk) return;
  int sel = Selected(GetParent(list));
  for (size_t i = 0; i < pk->lines.size(); ++i) {
    const Line& l = pk->lines[i];
    a::Item item;
    item.name = l.name;
    item.level = l.depth;
    item.states = a::kSelectable;
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&item.rect));
    if (l.more || l.open) item.states |= a::kExpandable;
    if (l.open) item.states |= a::kExpanded;
    if (static_cast<int>(i) == sel) item.states |= a::kSelected;
    d->items.push_back(std::move(item));
  }
}
const plat::access::Describer kTreeAccess{DescribeTree, nullptr};

INT_PTR CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Picker* pk = PickerOf(dlg);
  switch (msg) {
    case WM_INITDIALOG: {
      pk = reinterpret_cast<Picker*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      HWND list = Tree(dlg);
      pk->listProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeProc)));
      plat::access::DescribeWindow(list, &kTreeAccess);
      Roots(pk);
      Show(dlg, pk, 0);
      SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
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
      if (key == VK_RIGHT) Right(dlg, pk, Selected(dlg));
      else if (key == VK_LEFT) Left(dlg, pk, Selected(dlg));
      else return -1;
      return -2;
    }
    case WM_COMMAND: {
      if (!pk) return FALSE;
      switch (LOWORD(wp)) {
        case kFolderPickerTree:
          if (HIWORD(wp) == LBN_DBLCLK) Toggle(dlg, pk, Selected(dlg));
          return TRUE;
        case kNameBox:
          if (HIWORD(wp) == EN_KILLFOCUS && reinterpret_cast<HWND>(lp) == pk->nameBox)
            EndNaming(dlg, pk, true);
          return TRUE;
        case kFolderPickerNewFolder: MakeNewFolder(dlg, pk); return TRUE;
        case IDOK: {
          EndNaming(dlg, pk, true);  // what is being typed counts
          int sel = Selected(dlg);
          if (!Valid(pk, sel)) return TRUE;
          pk->chosen = pk->lines[size_t(sel)].path;
          pk->chosenName = pk->lines[size_t(sel)].name;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

PIDLIST_ABSOLUTE BuiltInPicker(LPBROWSEINFOW bi) {
  const Texts& texts = UserTexts();
  using plat::user::PredefinedItem;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  plat::base::DialogTemplate t = plat::user::LayerDialog(style, 212, 232, texts.caption);
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0x0082,
                                   kFolderPickerTitle, bi->lpszTitle ? bi->lpszTitle : L"", 7, 7,
                                   198, 24));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                                       LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT,
                                   0x0083, kFolderPickerTree, L"", 7, 34, 198, 168));
  if (bi->ulFlags & BIF_NEWDIALOGSTYLE)
    t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x0080,
                                     kFolderPickerNewFolder, texts.newFolderButton, 7, 210, 90,
                                     14));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x0080,
                                   IDOK, texts.ok, 101, 210, 50, 14));
  t.items.push_back(PredefinedItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x0080,
                                   IDCANCEL, texts.cancel, 155, 210, 50, 14));
  std::vector<BYTE> bytes = plat::base::WriteTemplate(t);

  Picker pk;
  pk.info = bi;
  pk.texts = &texts;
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

}  // namespace

bool IsFolderPicker(HWND w) {
  return IsWindow(w) && PickerProc == reinterpret_cast<DLGPROC>(GetWindowLongPtrW(w, DWLP_DLGPROC));
}

std::wstring FolderPickerSelection(HWND picker) {
  if (!IsFolderPicker(picker)) return std::wstring();
  Picker* pk = PickerOf(picker);
  if (!pk) return std::wstring();
  int sel = Selected(picker);
  return Valid(pk, sel) ? pk->lines[size_t(sel)].path : std::wstring();
}

void EndFolderPickerWithoutPath(HWND picker) {
  if (!IsFolderPicker(picker)) return;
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
  std::wstring folder;
  switch (ChooseFolderWithPortal(bi, &folder)) {
    case PortalAnswer::Chosen:
      if (bi->pszDisplayName) {
        size_t cut = folder.find_last_of(L"\\/");
        bool whole = cut == std::wstring::npos || cut + 1 == folder.size();
        std::wstring name = whole ? folder : folder.substr(cut + 1);
        StringCchCopyW(bi->pszDisplayName, MAX_PATH, name.c_str());
      }
      return MakeItem(kFileSystemItem, folder);
    case PortalAnswer::Cancelled: return nullptr;
    case PortalAnswer::Unavailable: break;
  }
  return BuiltInPicker(bi);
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
