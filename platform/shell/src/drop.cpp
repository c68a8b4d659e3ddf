// Drag and drop of files: the functions that read the block behind the handle the window core
// posts with WM_DROPFILES (platform/user/layer/drop.h) and that free it.
#include <cwchar>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/user/layer/drop.h"
#include "platform/user/user.h"

namespace {

struct Name {
  const wchar_t* text;
  size_t length;
};

// The names of a live drop, in order; none for any other handle. The list is read up to the
// null that ends the block, so no name can lead the reading past it.
std::vector<Name> Names(HDROP h) {
  std::vector<Name> names;
  const DROPFILES* block = nullptr;
  size_t size = 0;
  if (!plat::user::DropBlock(h, &block, &size) || !block->fWide || block->pFiles >= size)
    return names;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(block);
  const wchar_t* p = reinterpret_cast<const wchar_t*>(bytes + block->pFiles);
  const wchar_t* end = reinterpret_cast<const wchar_t*>(bytes + size) - 1;
  while (p < end) {
    size_t n = wcsnlen(p, static_cast<size_t>(end - p));
    names.push_back({p, n});
    p += n + 1;
  }
  return names;
}

}  // namespace

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  if (!hWnd || !IsWindow(hWnd)) return;
  LONG ex = GetWindowLongW(hWnd, GWL_EXSTYLE);
  LONG want = fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES));
  if (want != ex) SetWindowLongW(hWnd, GWL_EXSTYLE, want);
}

UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  std::vector<Name> names = Names(hDrop);
  if (iFile == 0xFFFFFFFF) return static_cast<UINT>(names.size());
  if (iFile >= names.size()) return 0;
  const Name& p = names[iFile];
  // A null buffer asks for the length, without the terminator.
  if (!lpszFile) return static_cast<UINT>(p.length);
  if (cch == 0) return 0;
  size_t n = p.length < cch - 1 ? p.length : cch - 1;
  std::wmemcpy(lpszFile, p.text, n);
  lpszFile[n] = L'\0';
  return static_cast<UINT>(n);
}

void WINAPI DragFinish(HDROP hDrop) { plat::user::FreeDrop(hDrop); }
