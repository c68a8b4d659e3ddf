// Drag and drop of files: the drop handle the window core posts with WM_DROPFILES and the functions
// that read it. A handle is valid from MakeDrop until DragFinish; any other value is refused.
#include <memory>
#include <unordered_map>

#include "platform/user/shell.h"
#include "platform/user/user.h"
#include "platform/user/src/shell/drop.h"

namespace plat::shell {
namespace {

struct Drop {
  std::vector<std::wstring> paths;
};

// Never destroyed, so a drop finished during shutdown still finds the table.
std::unordered_map<HDROP, std::unique_ptr<Drop>>& Drops() {
  static auto* drops = new std::unordered_map<HDROP, std::unique_ptr<Drop>>();
  return *drops;
}

Drop* Find(HDROP h) {
  if (!h) return nullptr;
  auto it = Drops().find(h);
  return it == Drops().end() ? nullptr : it->second.get();
}

}  // namespace

HDROP MakeDrop(const std::vector<std::wstring>& paths) {
  auto d = std::make_unique<Drop>();
  d->paths = paths;
  // Handles are never reused, so a finished drop stays invalid.
  static uintptr_t next = 0x44520000;
  next += 16;
  HDROP h = reinterpret_cast<HDROP>(next);
  Drops()[h] = std::move(d);
  return h;
}

}  // namespace plat::shell

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  if (!hWnd || !IsWindow(hWnd)) return;
  LONG ex = GetWindowLongW(hWnd, GWL_EXSTYLE);
  LONG want = fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES));
  if (want != ex) SetWindowLongW(hWnd, GWL_EXSTYLE, want);
}

UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  plat::shell::Drop* d = plat::shell::Find(hDrop);
  if (!d) return 0;
  if (iFile == 0xFFFFFFFF) return static_cast<UINT>(d->paths.size());
  if (iFile >= d->paths.size()) return 0;
  const std::wstring& p = d->paths[iFile];
  // A null buffer asks for the length, without the terminator.
  if (!lpszFile) return static_cast<UINT>(p.size());
  if (cch == 0) return 0;
  size_t n = p.size() < cch - 1 ? p.size() : cch - 1;
  p.copy(lpszFile, n);
  lpszFile[n] = L'\0';
  return static_cast<UINT>(n);
}

void WINAPI DragFinish(HDROP hDrop) {
  if (hDrop) plat::shell::Drops().erase(hDrop);
}
