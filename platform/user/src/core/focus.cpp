// Keyboard focus and activation, mouse capture, cursors and the keyboard state.
#include "platform/user/layer/access.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {
HWND focus = nullptr;
HWND active = nullptr;
HWND capture = nullptr;
HCURSOR cursor = nullptr;
POINT cursorPos{0, 0};
BYTE keys[256];  // as messages are taken from the queue (GetKeyState)

bool Within(Wnd* inner, Wnd* outer) {
  for (Wnd* a = inner; a; a = a->parent)
    if (a == outer) return true;
  return false;
}

backend::Cursor CursorKind(HCURSOR c) {
  switch (reinterpret_cast<uintptr_t>(c) & 0xFFFF) {
    case 32515: return backend::Cursor::Cross;
    case 32513: return backend::Cursor::IBeam;
    case 32514:
    case 32650: return backend::Cursor::Wait;
    case 32646: return backend::Cursor::SizeAll;
    case 32648: return backend::Cursor::No;
    case 32649: return backend::Cursor::Hand;
  }
  return backend::Cursor::Arrow;
}
}  // namespace

void Activate(Wnd* w, int how) {
  HWND nh = w ? w->hwnd : nullptr;
  if (nh == active) return;
  HWND old = active;
  Wnd* ow = FromHandle(old);
  active = nh;
  if (ow) NotifyAccess(ow, static_cast<int>(plat::access::Event::Deactivated));
  if (ow) {
    Send(ow, WM_NCACTIVATE, FALSE, 0);
    Send(ow, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (ow->style & WS_MINIMIZE) ? 1 : 0),
         reinterpret_cast<LPARAM>(nh));
  }
  if (active != nh) return;  // a handler activated another window meanwhile
  Wnd* nw = FromHandle(nh);
  if (nw) {
    NotifyAccess(nw, static_cast<int>(plat::access::Event::Activated));
    Send(nw, WM_NCACTIVATE, TRUE, 0);
    Send(nw, WM_ACTIVATE, MAKEWPARAM(how, (nw->style & WS_MINIMIZE) ? 1 : 0),
         reinterpret_cast<LPARAM>(old));
    // The display's keyboard follows: without this a window manager (or none) leaves it where
    // it was, even on a window that has just gone.
    if (active == nh && nw->surface)
      if (auto* b = Display()) b->Activate(nw->surface);
  }
  // The focus never stays in a window that is no longer active.
  Wnd* f = FromHandle(focus);
  if (f && (!nw || TopOf(f) != nw)) SetFocus(nullptr);
}

void FocusLost(Wnd* w) {
  Wnd* f = FromHandle(focus);
  if (f && Within(f, w)) SetFocus(nullptr);
}

void ForgetCapture() { capture = nullptr; }

void ResetFocus() {
  focus = active = capture = nullptr;
  cursor = nullptr;
  cursorPos = {0, 0};
  ResetKeys();
}

void ResetKeys() { std::memset(keys, 0, sizeof keys); }

void SetKeyState(UINT vk, bool down) {
  BYTE* t = keys;
  vk &= 0xFF;
  if (down && !(t[vk] & 0x80)) t[vk] ^= 0x01;  // the toggle flips on each press
  t[vk] = (BYTE)((t[vk] & 0x01) | (down ? 0x80 : 0));
  // The generic modifier follows its left and right keys.
  auto generic = [&](UINT g, UINT l, UINT r) {
    if (vk == l || vk == r) t[g] = (BYTE)((t[g] & 0x01) | (((t[l] | t[r]) & 0x80)));
  };
  generic(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  generic(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  generic(VK_MENU, VK_LMENU, VK_RMENU);
}

bool KeyDown(UINT vk) { return (keys[vk & 0xFF] & 0x80) != 0; }

void SetCursorPosInternal(POINT p) { cursorPos = p; }

}  // namespace plat::user

using namespace plat::user;

HWND WINAPI SetFocus(HWND h) {
  Wnd* w = FromHandle(h);
  if (h && !w) return nullptr;
  HWND old = focus;
  if (w) {
    Wnd* top = TopOf(w);
    if (top->style & WS_DISABLED) return nullptr;
    if (GetActiveWindow() != top->hwnd) {
      Activate(top, WA_ACTIVE);
      if (!FromHandle(h)) return nullptr;
    }
  }
  if (focus == h) return old;
  old = focus;
  if (Wnd* o = FromHandle(old)) Send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  if (h && !FromHandle(h)) return nullptr;
  focus = h;
  if (w) Send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(FromHandle(old) ? old : nullptr), 0);
  if (focus == h) NotifyAccess(FromHandle(h), static_cast<int>(plat::access::Event::Focus));
  return FromHandle(old) ? old : nullptr;
}

HWND WINAPI GetFocus(void) { return FromHandle(focus) ? focus : nullptr; }
HWND WINAPI GetActiveWindow(void) { return FromHandle(active) ? active : nullptr; }

HWND WINAPI SetActiveWindow(HWND h) {
  Wnd* w = FromHandle(h);
  HWND old = GetActiveWindow();
  if (!w) return nullptr;
  w = TopOf(w);
  if (w->style & WS_DISABLED) return nullptr;
  Activate(w, WA_ACTIVE);
  return old;
}

// The window that had the capture hears of the change with the one that takes it, also when it
// takes it again itself (as Wine was seen to do).
HWND WINAPI SetCapture(HWND h) {
  if (!FromHandle(h)) return nullptr;
  HWND old = GetCapture();
  capture = h;
  if (old) Send(FromHandle(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old = GetCapture();
  capture = nullptr;
  if (old) Send(FromHandle(old), WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) { return FromHandle(capture) ? capture : nullptr; }

HCURSOR WINAPI LoadCursorW(HINSTANCE inst, LPCWSTR name) {
  if (inst || !IS_INTRESOURCE(name)) return nullptr;  // no cursor resources of our own
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  switch (id) {
    case 32512:
    case 32513:
    case 32514:
    case 32515:
    case 32516:
    case 32642:
    case 32643:
    case 32644:
    case 32645:
    case 32646:
    case 32648:
    case 32649:
    case 32650: return reinterpret_cast<HCURSOR>(0x20000 + id);
  }
  return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR c) {
  HCURSOR old = cursor;
  cursor = c;
  if (auto* b = plat::user::Display()) b->SetCursor(CursorKind(c));
  return old;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = cursorPos;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  cursorPos = {x, y};
  return TRUE;
}

SHORT WINAPI GetKeyState(int vk) {
  BYTE s = keys[vk & 0xFF];
  return (SHORT)(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}
