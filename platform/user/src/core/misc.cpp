// System metrics (the classic values at 96 dpi), the system parameters the controls ask for, the
// one monitor, MessageBeep, TranslateMessage, the rectangle helpers, what a window of another
// program needs of ours (layer/surface.h), where a GDI-scaled window's coordinates fall on its
// pixels (layer/scale.h), and the reset the test driver runs before each program.
#include <cwctype>

#include "platform/user/layer/scale.h"
#include "platform/user/layer/surface.h"
#include "platform/user/src/core/core.h"

using namespace plat::user;

namespace {
// The metrics and both monitor lookups share this size, so they agree with each other. Right and
// bottom edges are exclusive: the last pixel on the screen is 1919, 1079.
const int kScreenW = 1920, kScreenH = 1080;
// An opaque handle that is only returned here. It has to stay non-null, because nullptr is the
// answer for no monitor.
const HMONITOR kMonitor = reinterpret_cast<HMONITOR>(0x4D4F4E31);
}  // namespace

// The screen as the calling thread sees it: the display's usable area where the backend has a
// display (counted at the DPI the thread lives at, so a GDI-scaled program sees the display at
// 96 DPI), else the classic 1920 x 1080. A box centred on it is centred on the display.
static SIZE Screen() {
  SIZE s = {kScreenW, kScreenH};
  const plat::backend::Backend* b = plat::backend::Current();
  int w = 0, h = 0;
  if (b && b->ScreenSize && b->ScreenSize(&w, &h)) {
    int told = plat::dpi::DpiFor(plat::dpi::ThreadAwareness()), shown = plat::dpi::DisplayDpi();
    s.cx = MulDiv(w, told, shown);
    s.cy = MulDiv(h, told, shown);
  }
  return s;
}

int WINAPI GetSystemMetrics(int i) {
  switch (i) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CXMAXTRACK: return Screen().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
    case SM_CYMAXTRACK: return Screen().cy;
    case SM_CYFULLSCREEN: return Screen().cy - 19;
    // Scroll bars are 17 pixels at 96 DPI, as Wine reports them (a list box made with both bars
    // keeps to whole rows measured with them).
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CYKANJIWINDOW:
    case SM_DEBUG:
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXPADDEDBORDER: return 0;
  }
  return 0;
}

// The monitor the window's rectangle intersects; a window wholly off the screen (or no window) has
// none, and then the flags decide.
HMONITOR WINAPI MonitorFromWindow(HWND h, DWORD flags) {
  SIZE size = Screen();
  RECT r{}, screen{0, 0, size.cx, size.cy}, both{};
  bool on = false;
  if (FromHandle(h) && GetWindowRect(h, &r)) {
    // An empty rectangle is its top-left point.
    if (IsRectEmpty(&r)) on = PtInRect(&screen, POINT{r.left, r.top});
    else on = IntersectRect(&both, &r, &screen);
  }
  if (!on && flags == MONITOR_DEFAULTTONULL) return nullptr;
  return kMonitor;
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags) {
  SIZE size = Screen();
  bool inside = pt.x >= 0 && pt.y >= 0 && pt.x < size.cx && pt.y < size.cy;
  if (!inside && flags == MONITOR_DEFAULTTONULL) return nullptr;
  return kMonitor;
}

// Any other action returns FALSE and leaves param as it was, so a caller must set its own default
// beforehand.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT, LPVOID param, UINT) {
  switch (action) {
    case SPI_GETWHEELSCROLLLINES:
      if (!param) return FALSE;
      *static_cast<UINT*>(param) = 3;  // the platform's default lines per wheel notch
      return TRUE;
  }
  return FALSE;
}

// The sound is queued and plays on while the caller goes on, as documented for MessageBeep.
BOOL WINAPI MessageBeep(UINT type) {
  // Without a display, or with one that has no SystemSound, the call is silent and still succeeds.
  const plat::backend::Backend* b = plat::user::Display();
  if (b && b->SystemSound) b->SystemSound(type);
  return TRUE;
}

// TRUE means a key message was seen, not that a character was made. Characters go through
// PostMessageW, and Peek looks at posted messages before input, so one made here is handed out
// before the next key waiting in the input.
BOOL WINAPI TranslateMessage(const MSG* m) {
  if (!m) return FALSE;
  if (m->message != WM_KEYDOWN && m->message != WM_KEYUP && m->message != WM_SYSKEYDOWN &&
      m->message != WM_SYSKEYUP)
    return FALSE;
  UINT vk = (UINT)m->wParam;
  wchar_t ch = 0;
  if (m->message == WM_KEYDOWN) {
    // Printable text comes from the backend as characters; only control characters are made here.
    bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    // Control letters count from 1: Ctrl+C is 'C' - 'A' + 1 = 3. Ctrl with Alt is left out because
    // AltGr shows up as that pair and types printable text.
    if (vk == VK_BACK) ch = 8;
    else if (vk == VK_TAB) ch = 9;
    else if (vk == VK_RETURN) ch = 13;
    else if (vk == VK_ESCAPE) ch = 27;
    else if (ctrl && !alt && vk >= 'A' && vk <= 'Z') ch = (wchar_t)(vk - 'A' + 1);
    if (ch) PostMessageW(m->hwnd, WM_CHAR, ch, m->lParam);
  } else if (m->message == WM_SYSKEYDOWN && (m->lParam & (1 << 29))) {
    // Bit 29 of lParam says Alt was down. Letter key codes are the capitals, so Alt+F has to be
    // lowered to 'f', while Alt+Shift+F stays 'F'. Caps Lock is not consulted.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (vk >= 'A' && vk <= 'Z') ch = shift ? (wchar_t)vk : (wchar_t)std::towlower((wint_t)vk);
    else if (vk >= '0' && vk <= '9') ch = (wchar_t)vk;
    if (ch) PostMessageW(m->hwnd, WM_SYSCHAR, ch, m->lParam);
  }
  return TRUE;
}

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = {l, t, rt, b};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
// A null or inverted rectangle counts as empty too, as does one with no width, such as {5, 5, 5,
// 9}.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Compares edges, not areas: two empty rectangles at different places are unequal, and so are two
// null pointers.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
// Each side moves, so the width changes by twice dx. A negative amount can cross the edges: {10,
// 10, 20, 20} by -6 becomes {16, 16, 14, 14}, which IsRectEmpty reports as empty.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  return plat::base::Intersect(d, *a, *b);
}
// An empty input is skipped rather than merged. Bounds relies on this: it starts from {0, 0, 0,
// 0}, and adding {5, 5, 9, 9} must give just that, not a box reaching back to the origin. It also
// passes one rectangle as both d and a, which works because the result is complete before it is
// stored.
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) return SetRectEmpty(d), FALSE;
  if (ea) return *d = *b, TRUE;
  if (eb) return *d = *a, TRUE;
  *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom)};
  return TRUE;
}
// Left and top are inside, right and bottom are not, so a point on the shared edge of two
// neighbours belongs to only one.
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

namespace plat::user {

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (Wnd* w : TopLevels()) out.push_back(w->hwnd);
  return out;
}

// Hands out a pointer into the window's own buffer, not a copy, so it holds only until that buffer
// is reallocated or the window goes. On false, for a child or a window without area, the outputs
// are untouched.
bool TopLevelPixels(HWND top, const uint32_t** pixels, int* width, int* height) {
  Wnd* w = FromHandle(top);
  if (!w || w->parent || w->width <= 0 || w->height <= 0) return false;
  *pixels = w->pixels.data();
  *width = w->width;
  *height = w->height;
  return true;
}

RECT CaptionButtonRect(HWND top, int ht) {
  Wnd* w = FromHandle(top);
  return w ? CaptionButtonRect(w, ht) : RECT{0, 0, 0, 0};
}

// nullptr can mean either an unknown handle or a window that has no surface.
backend::Window* SurfaceOf(HWND top) {
  Wnd* w = FromHandle(top);
  return w ? w->surface : nullptr;
}

std::string ParentWindowId(HWND w) {
  Wnd* top = TopOf(FromHandle(w));
  const backend::Backend* b = Display();
  return top && top->surface && b ? b->ParentWindowId(top->surface) : std::string();
}

void DeactivateAll() { Activate(nullptr, WA_INACTIVE); }

void ResetForTest() {
  DestroyAllWindows();
  ResetPaint();
  ResetMessages();
  ClearInput();
  ResetFocus();
  ResetScroll();
  ResetMove();
}

int PixelDpi(HWND h) {
  Wnd* w = FromHandle(h);
  return w ? TopOf(w)->pixelDpi : 0;
}

POINT ClientToPixels(HWND h, POINT client) {
  Wnd* w = FromHandle(h);
  if (!w) return client;
  Wnd* top = TopOf(w);
  POINT o = ClientOrigin(w), to = WindowOrigin(top);
  RECT r = ToPixels(top, RECT{o.x - to.x + client.x, o.y - to.y + client.y, 0, 0});
  return POINT{r.left, r.top};
}

RECT ScreenPixelRect(HWND h) {
  Wnd* w = FromHandle(h);
  if (!w) return RECT{0, 0, 0, 0};
  Wnd* top = TopOf(w);
  POINT o = WindowOrigin(w), to = WindowOrigin(top);
  RECT r{o.x - to.x, o.y - to.y, o.x - to.x + (w->rect.right - w->rect.left),
         o.y - to.y + (w->rect.bottom - w->rect.top)};
  r = ToPixels(top, r);
  POINT at = ScreenToDisplay(top, to);
  OffsetRect(&r, at.x, at.y);
  return r;
}

}  // namespace plat::user
