// Window classes: registration, lookup by name or atom (names compare case-insensitively, as on
// the platform), class information.
#include "platform/base/layer/nocase.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {
std::vector<std::unique_ptr<Class>>& Classes() {
  static std::vector<std::unique_ptr<Class>> c;
  return c;
}
ATOM nextAtom = 0xC000;  // registered class atoms live in 0xC000..0xFFFF
}  // namespace

Class* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM a = (ATOM)(uintptr_t)name;
    for (auto& c : Classes())
      if (c->atom == a) return c.get();
    return nullptr;
  }
  for (auto& c : Classes())
    if (base::EqualNoCase(c->name, name)) return c.get();
  return nullptr;
}

bool RegisterLayerClass(const wchar_t* name, WNDPROC proc, UINT style, int extraBytes,
                        LPCWSTR cursor) {
  if (FindClass(name)) return true;
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extraBytes;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0;
}

}  // namespace plat::user

using namespace plat::user;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return 0;
  if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 40000) return 0;
  if (FindClass(wc->lpszClassName)) return 0;  // ERROR_CLASS_ALREADY_EXISTS
  auto c = std::make_unique<Class>();
  c->name = wc->lpszClassName;
  c->atom = nextAtom++;
  c->wc = *wc;
  c->wc.cbSize = sizeof(WNDCLASSEXW);
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  ATOM a = c->atom;
  Classes().push_back(std::move(c));
  return a;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) return 0;
  // The same fields, in the same order, with the size in front and no small icon behind.
  WNDCLASSEXW ex = {sizeof(WNDCLASSEXW), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                    wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                    wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
  Class* c = FindClass(name);
  if (!c) return FALSE;
  for (Wnd* t : TopLevels()) {  // a class with windows stays (ERROR_CLASS_HAS_WINDOWS)
    std::vector<Wnd*> stack{t};
    while (!stack.empty()) {
      Wnd* w = stack.back();
      stack.pop_back();
      if (w->cls == c && !w->dead) return FALSE;
      for (Wnd* ch : w->children) stack.push_back(ch);
    }
  }
  auto& v = Classes();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == c) {
      v.erase(v.begin() + i);
      break;
    }
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR name, LPWNDCLASSEXW out) {
  Class* c = FindClass(name);
  if (!c || !out) return FALSE;
  *out = c->wc;
  return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE inst, LPCWSTR name, LPWNDCLASSW out) {
  WNDCLASSEXW ex;
  if (!out || !GetClassInfoExW(inst, name, &ex)) return FALSE;
  *out = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                   ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buf, int max) {
  Wnd* w = FromHandle(hwnd);
  if (!w || !buf || max <= 0) return 0;
  // Cut to the buffer and always terminated, as the platform does.
  int n = (int)std::min<size_t>(w->cls->name.size(), (size_t)max - 1);
  std::wmemcpy(buf, w->cls->name.data(), n);
  buf[n] = 0;
  return n;
}
