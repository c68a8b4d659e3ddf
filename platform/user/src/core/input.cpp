// Input from the backends. Raw events wait in order and become messages only when the queue is
// read, so that hit testing, capture and focus are those of the moment the program takes them, as
// on the platform: mouse messages go to the capture or to the window under the point (children
// first, WM_NCHITTEST, HTTRANSPARENT passing to the window below), keys to the focus, the wheel to what the pointer is over.
#include <algorithm>
#include <cstdlib>

#include "platform/kernel/layer/paths.h"
#include "platform/user/layer/drop.h"
#include "platform/user/layer/input.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {

enum class Kind { Move, Button, Wheel, Key, Char, Drop, Close, Minimized, Dpi };
struct Raw {
  Kind kind;
  HWND top;
  int x = 0, y = 0;
  input::Button button = input::Button::Left;
  bool down = false;
  UINT vk = 0;
  wchar_t ch = 0;
  std::vector<std::wstring> paths;
  int dpi = 96;
  int delta = 0;  // wheel
  DWORD time = 0;
};
std::deque<Raw> raw;
std::deque<MSG> cooked;

HWND ncTrack = nullptr;  // a caption button held down
struct LastClick {
  HWND hwnd = nullptr;
  UINT msg = 0;
  DWORD time = 0;
  POINT pt{0, 0};
  bool valid = false;
} lastClick;
POINT lastMove{-100000, -100000};
HWND lastMoveTarget = nullptr;

void Push(Raw r) {
  r.time = Now();
  raw.push_back(std::move(r));
}

Wnd* HitTest(Wnd* w, POINT screen, int* ht) {
  POINT co = ClientOrigin(w);
  POINT c{screen.x - co.x, screen.y - co.y};
  RECT cr = ClientRectOf(w);
  if (PtInRect(&cr, c)) {
    std::vector<HWND> kids;
    for (Wnd* ch : w->children) kids.push_back(ch->hwnd);
    for (HWND k : kids) {
      Wnd* ch = FromHandle(k);
      if (!ch || !(ch->style & WS_VISIBLE) || !PtInRect(&ch->rect, c)) continue;
      if (ch->style & WS_DISABLED) break;  // a disabled window's mouse input goes to its parent
      if (Wnd* t = HitTest(ch, screen, ht)) return t;
    }
  }
  LRESULT r = Send(w, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)screen.x, (WORD)(short)screen.y));
  if (r == HTTRANSPARENT || !FromHandle(w->hwnd)) return nullptr;
  *ht = (int)r;
  return w;
}

// The window of top's tree under a screen point; none when top takes no input (disabled, as the
// owner of a modal window is, or hidden) or the point lies outside it.
Wnd* UnderPoint(Wnd* top, POINT screen, int* ht) {
  if ((top->style & WS_DISABLED) || !(top->style & WS_VISIBLE)) return nullptr;
  RECT wr;
  GetWindowRect(top->hwnd, &wr);
  if (!PtInRect(&wr, screen)) return nullptr;
  return HitTest(top, screen, ht);
}

WPARAM MouseKeys() {
  WPARAM k = 0;
  if (KeyDown(VK_LBUTTON)) k |= MK_LBUTTON;
  if (KeyDown(VK_RBUTTON)) k |= MK_RBUTTON;
  if (KeyDown(VK_MBUTTON)) k |= MK_MBUTTON;
  if (KeyDown(VK_SHIFT)) k |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) k |= MK_CONTROL;
  return k;
}

UINT ButtonVk(input::Button b) {
  return b == input::Button::Left    ? VK_LBUTTON
         : b == input::Button::Right ? VK_RBUTTON
                                     : VK_MBUTTON;
}

UINT ClientMsg(input::Button b, bool down) {
  UINT base = b == input::Button::Left    ? WM_LBUTTONDOWN
              : b == input::Button::Right ? WM_RBUTTONDOWN
                                          : WM_MBUTTONDOWN;
  return down ? base : base + 1;
}

// While a caption button, a moving caption or a scroll bar is held, the mouse belongs to that
// window's frame; the action happens when the window handles the message, as in the platform's
// tracking loop. True when the frame took the event.
bool CookForFrame(const Raw& r, POINT screen) {
  bool isButton = r.kind == Kind::Button;
  LPARAM screenLp = MAKELPARAM((WORD)(short)screen.x, (WORD)(short)screen.y);
  if (Wnd* t = FromHandle(ncTrack)) {
    if (isButton && !r.down && r.button == input::Button::Left) {
      ncTrack = nullptr;
      cooked.push_back(
          MSG{t->hwnd, WM_NCLBUTTONUP, (WPARAM)NcHitTest(t, screen), screenLp, r.time, screen});
    }
    return true;
  }
  ncTrack = nullptr;
  Wnd* mw = nullptr;
  if (MoveTracking(&mw)) {
    if (isButton && r.button != input::Button::Left) return true;
    if (isButton && r.down) return true;
    cooked.push_back(MSG{mw->hwnd, isButton ? (UINT)WM_NCLBUTTONUP : (UINT)WM_NCMOUSEMOVE,
                         (WPARAM)HTCAPTION, screenLp, r.time, screen});
    return true;
  }
  Wnd* sw = nullptr;
  if (ScrollTracking(&sw)) {
    if (isButton && r.button != input::Button::Left) return true;
    if (isButton && r.down) return true;
    cooked.push_back(MSG{sw->hwnd, isButton ? (UINT)WM_NCLBUTTONUP : (UINT)WM_NCMOUSEMOVE,
                         (WPARAM)ScrollTrackingHit(), screenLp, r.time, screen});
    return true;
  }
  return false;
}

// A press outside the capture first asks the window whether it activates its top-level window
// (WM_MOUSEACTIVATE), then every event outside the capture sets the cursor (WM_SETCURSOR). False
// when the press is eaten or the window is gone.
bool ActivateAndSetCursor(Wnd* target, int ht, UINT clientMsg, bool press, bool captured) {
  HWND th = target->hwnd;
  if (press && !captured) {
    Wnd* root = TopOf(target);
    if (GetActiveWindow() != root->hwnd) {
      LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root->hwnd),
                        MAKELPARAM(ht, clientMsg));
      if (!FromHandle(th)) return false;
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) Activate(root, WA_CLICKACTIVE);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
      if (!FromHandle(th)) return false;
    }
  }
  if (!captured) {
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(th), MAKELPARAM(ht, clientMsg));
    if (!FromHandle(th)) return false;
  }
  return true;
}

// A press's message: its double-click form when the same button was pressed on the same window
// within the double-click time and rectangle (in the client area only for a CS_DBLCLKS class).
UINT CountClick(Wnd* target, UINT clientMsg, bool client, const Raw& r, POINT screen) {
  HWND th = target->hwnd;
  bool wantsDbl = !client || (target->cls->wc.style & CS_DBLCLKS);
  int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  bool dbl = wantsDbl && lastClick.valid && lastClick.hwnd == th && lastClick.msg == clientMsg &&
             r.time - lastClick.time <= GetDoubleClickTime() &&
             std::abs(screen.x - lastClick.pt.x) <= dx && std::abs(screen.y - lastClick.pt.y) <= dy;
  if (!dbl) {
    lastClick = LastClick{th, clientMsg, r.time, screen, true};
    return clientMsg;
  }
  lastClick.valid = false;  // a third click starts again
  return clientMsg + 2;     // WM_xBUTTONDBLCLK follows WM_xBUTTONUP
}

// The queued message: a client message with the keys and client coordinates, or its non-client
// form with the hit-test code and screen coordinates.
MSG MouseMessage(Wnd* target, UINT clientMsg, bool client, int ht, const Raw& r, POINT screen) {
  MSG m{target->hwnd, 0, 0, 0, r.time, screen};
  if (client) {
    POINT co = ClientOrigin(target);
    m.message = clientMsg;
    m.wParam = MouseKeys();
    m.lParam = MAKELPARAM((WORD)(short)(screen.x - co.x), (WORD)(short)(screen.y - co.y));
  } else {
    m.message = clientMsg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = (WPARAM)ht;
    m.lParam = MAKELPARAM((WORD)(short)screen.x, (WORD)(short)screen.y);
  }
  return m;
}

void CookMouse(const Raw& r) {
  Wnd* top = FromHandle(r.top);
  if (!top) return;
  POINT o = WindowOrigin(top);
  POINT screen{o.x + r.x, o.y + r.y};
  SetCursorPos(screen.x, screen.y);
  bool isButton = r.kind == Kind::Button;
  if (isButton) SetKeyState(ButtonVk(r.button), r.down);
  if (CookForFrame(r, screen)) return;

  // The window with the capture, else the one under the pointer.
  Wnd* target = FromHandle(GetCapture());
  int ht = HTCLIENT;
  bool captured = target != nullptr;
  if (!captured) {
    target = UnderPoint(top, screen, &ht);
    if (!target) return;
  }
  HWND th = target->hwnd;
  UINT clientMsg = isButton ? ClientMsg(r.button, r.down) : WM_MOUSEMOVE;
  if (!isButton && screen.x == lastMove.x && screen.y == lastMove.y && th == lastMoveTarget) return;
  if (!isButton) lastMove = screen, lastMoveTarget = th;

  if (!ActivateAndSetCursor(target, ht, clientMsg, isButton && r.down, captured)) return;
  bool client = captured || ht == HTCLIENT;
  if (isButton && r.down) clientMsg = CountClick(target, clientMsg, client, r, screen);
  cooked.push_back(MouseMessage(target, clientMsg, client, ht, r, screen));
}

Wnd* KeyTarget(HWND top, bool* noFocus) {
  Wnd* t = FromHandle(top);
  if (t && (t->style & WS_DISABLED)) return nullptr;
  Wnd* f = FromHandle(GetFocus());
  *noFocus = f == nullptr;
  if (!f) f = FromHandle(GetActiveWindow());
  if (!f || (TopOf(f)->style & WS_DISABLED)) return nullptr;
  return f;
}

void CookKey(const Raw& r) {
  bool wasDown = KeyDown(r.vk);
  SetKeyState(r.vk, r.down);
  bool noFocus = false;
  Wnd* t = KeyTarget(r.top, &noFocus);
  if (!t) return;
  bool alt = KeyDown(VK_MENU);
  bool ctrl = KeyDown(VK_CONTROL);
  // While Alt is held (and Ctrl is not), and whenever nothing has the focus, keys are system keys.
  bool sys = noFocus || r.vk == VK_F10 || r.vk == VK_MENU || (alt && !ctrl);
  UINT msg = r.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lp = 1;
  if (alt) lp |= 1 << 29;
  if (wasDown || !r.down) lp |= 1 << 30;
  if (!r.down) lp |= (LPARAM)(1u << 31);
  cooked.push_back(MSG{t->hwnd, msg, r.vk, lp, r.time, {0, 0}});
}

// WM_MOUSEWHEEL goes to the capture, else to the window under the pointer, else to the focus:
// the reference page says "the focus window", but Windows 10 scrolls what the pointer is over by
// default ("Scroll inactive windows when I hover over them"), and so does the other
// implementation we observe; a list that never takes the focus by Tab still scrolls under the
// pointer. DefWindowProcW hands it up the parent chain.
void CookWheel(const Raw& r) {
  Wnd* top = FromHandle(r.top);
  if (!top || r.delta == 0) return;
  POINT o = WindowOrigin(top);
  POINT screen{o.x + r.x, o.y + r.y};
  SetCursorPos(screen.x, screen.y);
  Wnd* t = FromHandle(GetCapture());
  int ht = HTCLIENT;
  if (!t) t = UnderPoint(top, screen, &ht);
  if (!t) {
    bool noFocus = false;
    t = KeyTarget(r.top, &noFocus);
  }
  if (!t) return;
  short delta = (short)std::clamp(r.delta, -32768, 32767);
  cooked.push_back(MSG{t->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), (WORD)delta),
                       MAKELPARAM((WORD)(short)screen.x, (WORD)(short)screen.y), r.time, screen});
}

void CookDrop(const Raw& r) {
  Wnd* top = FromHandle(r.top);
  if (!top || (top->style & WS_DISABLED) || !(top->style & WS_VISIBLE)) return;
  POINT o = WindowOrigin(top);
  POINT screen{o.x + r.x, o.y + r.y};
  Wnd* w = top;
  for (;;) {
    POINT co = ClientOrigin(w);
    POINT c{screen.x - co.x, screen.y - co.y};
    Wnd* next = nullptr;
    RECT cr = ClientRectOf(w);
    if (PtInRect(&cr, c))
      for (Wnd* ch : w->children)
        if ((ch->style & WS_VISIBLE) && PtInRect(&ch->rect, c)) {
          next = ch;
          break;
        }
    if (!next) break;
    w = next;
  }
  while (w && !(w->exStyle & WS_EX_ACCEPTFILES)) w = w->parent;
  if (!w) return;
  POINT co = ClientOrigin(w);
  POINT at{screen.x - co.x, screen.y - co.y};
  RECT cr = ClientRectOf(w);
  HDROP d = MakeDrop(r.paths, at, !PtInRect(&cr, at));
  if (!d) return;
  cooked.push_back(MSG{w->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(d), 0, r.time, screen});
}

void Cook(const Raw& r) {
  switch (r.kind) {
    case Kind::Move:
    case Kind::Button: CookMouse(r); break;
    case Kind::Wheel: CookWheel(r); break;
    case Kind::Key: CookKey(r); break;
    case Kind::Char: {
      bool noFocus = false;
      if (Wnd* t = KeyTarget(r.top, &noFocus))
        cooked.push_back(MSG{t->hwnd, WM_CHAR, (WPARAM)r.ch, 1, r.time, {0, 0}});
      break;
    }
    case Kind::Drop: CookDrop(r); break;
    case Kind::Close: {
      Wnd* t = FromHandle(r.top);
      if (t && !(t->style & WS_DISABLED))
        cooked.push_back(MSG{t->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, r.time, {0, 0}});
      break;
    }
    case Kind::Minimized: {
      Wnd* t = FromHandle(r.top);
      if (!t) break;
      if (r.down) {
        t->style |= WS_MINIMIZE;
        Send(t, WM_SIZE, SIZE_MINIMIZED, 0);
      } else if (t->style & WS_MINIMIZE) {
        Restore(t);
      }
      break;
    }
    case Kind::Dpi: {
      // Only a per-monitor-aware window hears of the change; the system scales the others (a
      // GDI-scaled one is drawn again at the new resolution), and the system DPI stays what the
      // session began with.
      Wnd* t = FromHandle(r.top);
      if (t && !t->parent && r.dpi > 0 && t->awareness == plat::dpi::Awareness::GdiScaled) {
        RescalePixels(t, r.dpi);
        break;
      }
      if (!t || t->parent || r.dpi <= 0 || !plat::dpi::IsPerMonitor(t->awareness) ||
          r.dpi == t->dpi)
        break;
      int old = t->dpi;
      t->dpi = r.dpi;
      // The suggested rectangle keeps the corner and scales the size, as the platform suggests.
      RECT wr;
      GetWindowRect(t->hwnd, &wr);
      wr.right = wr.left + MulDiv(wr.right - wr.left, r.dpi, old);
      wr.bottom = wr.top + MulDiv(wr.bottom - wr.top, r.dpi, old);
      Send(t, WM_DPICHANGED, MAKEWPARAM(r.dpi, r.dpi), reinterpret_cast<LPARAM>(&wr));
      break;
    }
  }
}

}  // namespace

bool NextInput(HWND filter, UINT min, UINT max, MSG* out, bool remove) {
  for (;;) {
    for (auto it = cooked.begin(); it != cooked.end(); ++it)
      if (MsgMatches(*it, filter, min, max)) {
        *out = *it;
        if (remove) cooked.erase(it);
        return true;
      }
    if (raw.empty()) return false;
    Raw r = std::move(raw.front());
    raw.pop_front();
    Cook(r);
  }
}

void ClearInput() {
  raw.clear();
  cooked.clear();
  ncTrack = nullptr;
  lastClick = LastClick{};
  lastMove = {-100000, -100000};
  lastMoveTarget = nullptr;
}

void BeginNcTracking(Wnd* w) { ncTrack = w->hwnd; }

namespace {

// What a backend may ask of the windows it shows. The point is the window's place on the display
// plus a point of its pixels.
bool IsCaption(HWND top, int x, int y) {
  if (Wnd* t = FromHandle(top)) {
    POINT at = ScreenToDisplay(t, POINT{t->rect.left, t->rect.top});
    POINT p = FromPixels(t, POINT{x - at.x, y - at.y});
    x = t->rect.left + p.x, y = t->rect.top + p.y;
  }
  return SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)x, (WORD)(short)y)) ==
         HTCAPTION;
}
// The window manager moved a window: its rectangle, and what is placed from it (a message box over
// the dialog), stay true.
void Moved(HWND top, int x, int y) {
  if (Wnd* t = FromHandle(top)) {
    POINT p = ScreenFromDisplay(t, POINT{x, y});
    x = p.x, y = p.y;
  }
  SetWindowPos(top, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
// A drop from the display: each host path becomes the one wide path that names it.
void DropHostFiles(HWND top, const std::vector<std::string>& hostPaths, int x, int y) {
  std::vector<std::wstring> paths;
  for (const std::string& p : hostPaths) paths.push_back(kernel::WidePath(p));
  input::DropFiles(top, paths, x, y);
}
bool Captured() { return GetCapture() != nullptr; }
HWND Owner(HWND top) { return GetWindow(top, GW_OWNER); }
void Quit() { PostQuitMessage(0); }

const backend::InputSinks kSinks = {
    input::MouseMove,
    input::MouseButton,
    input::Wheel,
    input::Key,
    input::Char,
    DropHostFiles,
    input::CloseRequest,
    input::Minimized,
    input::DpiChanged,
    Moved,
    IsCaption,
    Captured,
    Owner,
    Quit,
};

}  // namespace

const backend::Backend* Display() {
  static bool connected = false;
  if (!connected) {
    backend::ConnectInput(kSinks);
    connected = true;
  }
  return backend::Current();
}

}  // namespace plat::user

namespace plat::input {
using plat::user::Kind;
using plat::user::Push;
using plat::user::Raw;

namespace {
// Input comes in the window's pixels; the program hears of it in the window's coordinates (for a
// GDI-scaled window its 96-DPI ones, each pixel in the coordinate it was drawn for).
void InLayout(HWND top, Raw* r) {
  if (plat::user::Wnd* t = plat::user::FromHandle(top)) {
    POINT p = plat::user::FromPixels(t, POINT{r->x, r->y});
    r->x = p.x, r->y = p.y;
  }
}
}  // namespace

void MouseMove(HWND top, int x, int y) {
  Raw r{Kind::Move, top};
  r.x = x, r.y = y;
  InLayout(top, &r);
  Push(std::move(r));
}

void MouseButton(HWND top, Button b, bool down, int x, int y) {
  Raw r{Kind::Button, top};
  r.button = b, r.down = down, r.x = x, r.y = y;
  InLayout(top, &r);
  Push(std::move(r));
}

void Wheel(HWND top, int delta, int x, int y) {
  Raw r{Kind::Wheel, top};
  r.delta = delta, r.x = x, r.y = y;
  InLayout(top, &r);
  Push(std::move(r));
}

void Key(HWND top, UINT vk, bool down) {
  Raw r{Kind::Key, top};
  r.vk = vk, r.down = down;
  Push(std::move(r));
}

void Char(HWND top, wchar_t ch) {
  Raw r{Kind::Char, top};
  r.ch = ch;
  Push(std::move(r));
}

void DropFiles(HWND top, const std::vector<std::wstring>& paths, int x, int y) {
  Raw r{Kind::Drop, top};
  r.paths = paths, r.x = x, r.y = y;
  InLayout(top, &r);
  Push(std::move(r));
}

void CloseRequest(HWND top) { Push(Raw{Kind::Close, top}); }

void Minimized(HWND top, bool minimized) {
  Raw r{Kind::Minimized, top};
  r.down = minimized;
  Push(std::move(r));
}

void DpiChanged(HWND top, int dpi) {
  Raw r{Kind::Dpi, top};
  r.dpi = dpi;
  Push(std::move(r));
}
}  // namespace plat::input
