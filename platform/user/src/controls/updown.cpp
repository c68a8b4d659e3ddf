// The up-down control ("msctls_updown32"): a position within a range, two arrow buttons, a buddy
// window whose text it writes (UDS_SETBUDDYINT) and reads back when asked for its position, the
// buddy's Up/Down keys and the wheel over either (UDS_ARROWKEYS, by subclassing the buddy),
// wrap-around (UDS_WRAP), and UDN_DELTAPOS before each change and WM_VSCROLL (or WM_HSCROLL) to the
// parent after it.
// A press of an arrow gives the buddy the focus and holds the mouse (capture); held, the arrow
// repeats, its step growing with the time held (UDM_SETACCEL, UDM_GETACCEL); on release the
// buddy's text is selected, so what the user types next replaces the number.
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

constexpr const wchar_t* kOwnerProp = L"plat.updown.owner";
constexpr const wchar_t* kProcProp = L"plat.updown.proc";

enum Part { kNone, kUp, kDown };

// The documented default accelerations: steps of 1, of 5 once the arrow has been held 2 seconds,
// of 20 after 5 seconds.
constexpr UDACCEL kDefaultAccels[] = {{0, 1}, {2, 5}, {5, 20}};
// A held arrow steps once at the press, again after half a second, then every 50 ms, as Wine's
// control was timed to do (31 steps in the first 2 s). The documentation gives the accelerations
// but not this pace.
constexpr UINT kRepeatDelay = 500;
constexpr UINT kRepeatInterval = 50;
constexpr UINT_PTR kRepeatTimer = 1;
// Aligned to its buddy, the control is 16 pixels wide whatever its template or the DPI says; the
// buddy narrows by that much and the control overlaps its new edge by 2 pixels, as Wine was seen
// to place them.
constexpr int kAlignedWidth = 16;
constexpr int kAlignedOverlap = 2;

struct UpDown {
  // Without UDM_SETRANGE the range runs from 100 (minimum) to 0 (maximum), so up counts down.
  int minPos = 100;
  int maxPos = 0;
  int pos = 0;
  HWND buddy = nullptr;
  bool subclassed = false;
  Part pressed = kNone;  // the arrow the mouse holds down
  bool onArrow = false;  // the pointer is still on that arrow (it repeats only then)
  DWORD pressedAt = 0;
  bool keyDown = false;
  DWORD keyDownAt = 0;
  std::vector<UDACCEL> accels{std::begin(kDefaultAccels), std::end(kDefaultAccels)};
};

int Low(const UpDown* u) { return std::min(u->minPos, u->maxPos); }
int High(const UpDown* u) { return std::max(u->minPos, u->maxPos); }

std::wstring Format(HWND hwnd, const UpDown* u) {
  long long v = u->pos;
  std::wstring digits = std::to_wstring(v < 0 ? -v : v);
  if (!(StyleOf(hwnd) & UDS_NOTHOUSANDS)) {
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
      digits.insert(static_cast<size_t>(i), L",");
  }
  return v < 0 ? L"-" + digits : digits;
}

// The value of a decimal digit of any script (the full-width ones a Japanese input method types,
// Arabic-Indic, Devanagari ...): the Unicode decimal digits of the basic plane, -1 for anything else.
int DigitValue(wchar_t c) {
  static const wchar_t zeros[] = {0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6,
                                  0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0,
                                  0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80,
                                  0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900,
                                  0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};
  for (wchar_t z : zeros)
    if (c >= z && c < z + 10) return c - z;
  return -1;
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x3000; }

// The buddy's text as a position: a whole decimal number within the range. False for anything
// else. As Wine's control reads it: blanks may lead but not trail, a sign may come first, digits
// of any script count, and thousands separators are passed over wherever they stand, with
// UDS_NOTHOUSANDS too (the style governs only what the control writes). An empty text (or one of
// separators alone) reads as 0, so clearing a box to type a new number is no error while 0 is in
// the range.
bool Parse(const UpDown* u, const std::wstring& text, int* out) {
  long long v = 0;
  std::wstring t;
  for (wchar_t c : text)
    if (c != L',') t.push_back(c);
  size_t i = 0, n = t.size();
  if (n > 0) {
    while (i < n && IsBlank(t[i])) ++i;
    bool negative = false;
    if (i < n && (t[i] == L'-' || t[i] == L'+')) negative = t[i++] == L'-';
    if (i == n) return false;
    for (; i < n; ++i) {
      int d = DigitValue(t[i]);
      if (d < 0) return false;
      v = v * 10 + d;
      if (v > 0x80000000LL) return false;
    }
    if (negative) v = -v;
  }
  if (v < Low(u) || v > High(u)) return false;
  *out = static_cast<int>(v);
  return true;
}

// Takes the buddy's text as the position when it is valid. Returns false (the error flag) when there
// is no buddy or its text is not a position; the position then stays the last valid one.
bool ReadBuddy(HWND hwnd, UpDown* u) {
  if (!u->buddy || !IsWindow(u->buddy)) return false;
  if (!(StyleOf(hwnd) & UDS_SETBUDDYINT)) return true;
  int len = GetWindowTextLengthW(u->buddy);
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  len = GetWindowTextW(u->buddy, text.data(), len + 1);
  text.resize(static_cast<size_t>(std::max(len, 0)));
  int v;
  if (!Parse(u, text, &v)) return false;
  u->pos = v;
  return true;
}

// The buddy is rewritten only when its text differs from the new one, as the platform's control
// does: a box that already reads "0" set to 0 keeps its text and sends no EN_UPDATE/EN_CHANGE.
void WriteBuddy(HWND hwnd, const UpDown* u) {
  if (!(StyleOf(hwnd) & UDS_SETBUDDYINT) || !u->buddy || !IsWindow(u->buddy)) return;
  std::wstring text = Format(hwnd, u);
  int len = GetWindowTextLengthW(u->buddy);
  if (len == static_cast<int>(text.size())) {
    std::wstring old(static_cast<size_t>(len) + 1, L'\0');
    old.resize(static_cast<size_t>(std::max(0, GetWindowTextW(u->buddy, old.data(), len + 1))));
    if (old == text) return;
  }
  SetWindowTextW(u->buddy, text.c_str());
}

// Sets the position (clamped to the range) and writes it into the buddy.
int SetPos(HWND hwnd, UpDown* u, long long v) {
  int old = u->pos;
  u->pos = static_cast<int>(std::clamp<long long>(v, Low(u), High(u)));
  WriteBuddy(hwnd, u);
  return old;
}

void NotifyScroll(HWND hwnd, const UpDown* u, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  UINT msg = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  SendMessageW(parent, msg, MAKEWPARAM(code, static_cast<WORD>(u->pos)),
               reinterpret_cast<LPARAM>(hwnd));
}

// The step for an arrow held since 'since': the increment of the last acceleration whose time has
// passed (the first one's before any has).
int Increment(const UpDown* u, DWORD since) {
  if (u->accels.empty()) return 1;
  DWORD held = GetTickCount() - since;
  UINT inc = u->accels.front().nInc;
  for (const UDACCEL& a : u->accels)
    if (static_cast<unsigned long long>(a.nSec) * 1000 <= held) inc = a.nInc;
  return static_cast<int>(std::min<UINT>(inc, INT_MAX));
}

// One step of an arrow: up moves towards the maximum. The parent may cancel it or change the delta.
void Step(HWND hwnd, UpDown* u, bool up, int increment) {
  if (!IsWindowEnabled(hwnd)) return;
  ReadBuddy(hwnd, u);
  int delta = up ? increment : -increment;
  if (u->maxPos < u->minPos) delta = -delta;
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = u->pos;
  nm.iDelta = delta;
  HWND parent = GetParent(hwnd);
  if (parent && SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)))
    return;
  if (!IsWindow(hwnd)) return;
  long long next = static_cast<long long>(u->pos) + nm.iDelta;
  bool wrap = (StyleOf(hwnd) & UDS_WRAP) != 0;
  if (next > High(u)) next = wrap ? Low(u) : High(u);
  if (next < Low(u)) next = wrap ? High(u) : Low(u);
  if (next != u->pos) {
    u->pos = static_cast<int>(next);
    WriteBuddy(hwnd, u);
  }
  NotifyScroll(hwnd, u, SB_THUMBPOSITION);
}

// An arrow key: held, it repeats with the keyboard's own repeat, and the accelerations count from
// its first key-down.
void KeyStep(HWND hwnd, UpDown* u, bool up) {
  if (!u->keyDown) u->keyDownAt = GetTickCount();
  u->keyDown = true;
  Step(hwnd, u, up, Increment(u, u->keyDownAt));
}

// The wheel over the control or its buddy steps it as its arrows do, one step a notch (with the
// same UDN_DELTAPOS, buddy text and WM_VSCROLL), as Wine was seen to: each message's delta counts
// alone, in whole notches (a delta under 120 does nothing, and nothing is carried over to the
// next), and a wheel turned with Ctrl or Shift held is ignored.
void Wheel(HWND hwnd, UpDown* u, WPARAM wParam) {
  if (LOWORD(wParam) & (MK_CONTROL | MK_SHIFT)) return;  // the keys held, in the low word
  int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  if (notches != 0) Step(hwnd, u, notches > 0, notches > 0 ? notches : -notches);
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND owner = static_cast<HWND>(GetPropW(hwnd, kOwnerProp));
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kProcProp));
  if (!old) return DefWindowProcW(hwnd, msg, wParam, lParam);
  UpDown* u = owner && IsWindow(owner) ? StateOf<UpDown>(owner) : nullptr;
  if (u && msg == WM_MOUSEWHEEL) {
    Wheel(owner, u, wParam);
    return 0;
  }
  if (u && (wParam == VK_UP || wParam == VK_DOWN)) {
    if (msg == WM_KEYDOWN) {
      KeyStep(owner, u, wParam == VK_UP);
      return 0;
    }
    if (msg == WM_KEYUP && u->keyDown) {
      u->keyDown = false;
      NotifyScroll(owner, u, SB_ENDSCROLL);
      return 0;
    }
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(hwnd, kOwnerProp);
    RemovePropW(hwnd, kProcProp);
    if (u && u->buddy == hwnd) {
      u->buddy = nullptr;
      u->subclassed = false;
    }
  }
  return CallWindowProcW(old, hwnd, msg, wParam, lParam);
}

void Unsubclass(HWND hwnd, UpDown* u) {
  if (!u->subclassed || !u->buddy || !IsWindow(u->buddy)) {
    u->subclassed = false;
    return;
  }
  if (GetPropW(u->buddy, kOwnerProp) == hwnd) {
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropW(u->buddy, kProcProp));
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(u->buddy, GWLP_WNDPROC)) == BuddyProc && old)
      SetWindowLongPtrW(u->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(u->buddy, kOwnerProp);
    RemovePropW(u->buddy, kProcProp);
  }
  u->subclassed = false;
}

// UDS_ALIGNRIGHT/UDS_ALIGNLEFT: the up-down takes the buddy's height and sits at its right (left)
// edge, and the buddy's width shrinks to make room, as documented.
void Align(HWND hwnd, UpDown* u) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || !u->buddy) return;
  HWND parent = GetParent(hwnd);
  RECT b;
  GetWindowRect(u->buddy, &b);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
  int bw = std::max<int>(0, b.right - b.left - kAlignedWidth), bh = b.bottom - b.top;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(u->buddy, nullptr, b.left, b.top, bw, bh, flags | SWP_NOMOVE);
    SetWindowPos(hwnd, nullptr, b.left + bw - kAlignedOverlap, b.top, kAlignedWidth, bh, flags);
  } else {
    SetWindowPos(u->buddy, nullptr, b.right - bw, b.top, bw, bh, flags);
    SetWindowPos(hwnd, nullptr, b.right - bw - kAlignedWidth + kAlignedOverlap, b.top,
                 kAlignedWidth, bh, flags);
  }
}

HWND SetBuddy(HWND hwnd, UpDown* u, HWND buddy) {
  HWND old = u->buddy;
  Unsubclass(hwnd, u);
  u->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (u->buddy && (StyleOf(hwnd) & UDS_ARROWKEYS) && !GetPropW(u->buddy, kProcProp)) {
    // The platform takes the buddy's arrow keys by subclassing it.
    LONG_PTR prev = GetWindowLongPtrW(u->buddy, GWLP_WNDPROC);
    SetPropW(u->buddy, kOwnerProp, hwnd);
    SetPropW(u->buddy, kProcProp, reinterpret_cast<HANDLE>(prev));
    SetWindowLongPtrW(u->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    u->subclassed = true;
  }
  Align(hwnd, u);
  return old;
}

Part PartAt(HWND hwnd, int x, int y) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (StyleOf(hwnd) & UDS_HORZ) return x >= rc.right / 2 ? kUp : kDown;
  return y < rc.bottom / 2 ? kUp : kDown;
}

bool OnPart(HWND hwnd, Part part, int x, int y) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return x >= 0 && y >= 0 && x < rc.right && y < rc.bottom && PartAt(hwnd, x, y) == part;
}

// The mouse presses an arrow: the buddy takes the focus, the first step is made at once, and the
// repeat waits for its pause.
void Press(HWND hwnd, UpDown* u, int x, int y) {
  if (u->buddy && IsWindow(u->buddy) && GetFocus() != u->buddy) {
    SetFocus(u->buddy);
    u = IsWindow(hwnd) ? StateOf<UpDown>(hwnd) : nullptr;
    if (!u) return;
  }
  u->pressed = PartAt(hwnd, x, y);
  u->onArrow = true;
  u->pressedAt = GetTickCount();
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  Step(hwnd, u, u->pressed == kUp, Increment(u, u->pressedAt));
  if (IsWindow(hwnd) && StateOf<UpDown>(hwnd) == u && u->pressed != kNone)
    SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
}

void Repeat(HWND hwnd, UpDown* u) {
  if (u->pressed == kNone || GetCapture() != hwnd) {
    KillTimer(hwnd, kRepeatTimer);
    return;
  }
  SetTimer(hwnd, kRepeatTimer, kRepeatInterval, nullptr);
  if (u->onArrow) Step(hwnd, u, u->pressed == kUp, Increment(u, u->pressedAt));
}

// The held arrow is let go (or the capture taken away): the repeat ends and the buddy's text is
// selected for the user's next keys.
void Release(HWND hwnd, UpDown* u, bool notify) {
  if (u->pressed == kNone) return;
  u->pressed = kNone;
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  HWND buddy = u->buddy;
  if (notify) NotifyScroll(hwnd, u, SB_ENDSCROLL);
  if (buddy && IsWindow(buddy) && GetFocus() == buddy &&
      (SendMessageW(buddy, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessageW(buddy, EM_SETSEL, 0, -1);
}

void Line(HDC dc, int l, int t, int r, int b, int color) {
  if (r <= l || b <= t) return;
  RECT x{l, t, r, b};
  FillRect(dc, &x, GetSysColorBrush(color));
}

// An arrow button as Wine draws the classic up-down (tools/wine/dialog-probe.cpp, "spin"): an edge
// of two pixels around the face, raised (light, then highlight, at the top and left; dark shadow,
// then shadow, at the bottom and right) or, while pressed, the other way round (dark shadow, then
// shadow, at the top and left; highlight, then light, at the bottom and right).
void ArrowButton(HDC dc, const RECT& r, bool pressed) {
  int outerTopLeft = pressed ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
  int outerBottomRight = pressed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW;
  int innerTopLeft = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
  int innerBottomRight = pressed ? COLOR_3DLIGHT : COLOR_BTNSHADOW;
  Line(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
  Line(dc, r.left, r.bottom - 1, r.right, r.bottom, outerBottomRight);
  Line(dc, r.right - 1, r.top, r.right, r.bottom, outerBottomRight);
  Line(dc, r.left, r.top, r.right - 1, r.top + 1, outerTopLeft);
  Line(dc, r.left, r.top, r.left + 1, r.bottom - 1, outerTopLeft);
  Line(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, innerBottomRight);
  Line(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, innerBottomRight);
  Line(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 2, innerTopLeft);
  Line(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 2, innerTopLeft);
}

// The arrow of a button, as measured under Wine: n rows (columns for a horizontal control) of 1, 3,
// 5 ... pixels, n a quarter of the button's smaller side and at least 3, centred across; along,
// an arrow pointing down or right starts at (size - n) / 2, one pointing up or left a half pixel
// higher, at (size - n + 1) / 2 - 1.
void Arrow(HDC dc, const RECT& r, int dir, HBRUSH brush) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int n = std::max(3, std::min(w, h) / 4);
  bool vertical = dir <= 1, forward = dir == 1 || dir == 3;  // 0 up, 1 down, 2 left, 3 right
  int along = vertical ? h : w, across = vertical ? w : h;
  int start = forward ? (along - n) / 2 : (along - n + 1) / 2 - 1;
  int base = (across - (2 * n - 1)) / 2;
  for (int i = 0; i < n; ++i) {
    int half = forward ? n - 1 - i : i;
    RECT line;
    if (vertical)
      line = RECT{r.left + base + (n - 1) - half, r.top + start + i, r.left + base + n + half,
                  r.top + start + i + 1};
    else
      line = RECT{r.left + start + i, r.top + base + (n - 1) - half, r.left + start + i + 1,
                  r.top + base + n + half};
    FillRect(dc, &line, brush);
  }
}

// Aligned at its buddy's right, the control carries on the buddy's sunken edge above, at the right
// and below (shadow, then dark shadow, at the top; highlight, then light, at the right and the
// bottom), and its buttons stand inside it, two pixels clear of the buddy: Wine's look for the
// margin boxes' spinners. Returns the rectangle left for the buttons.
RECT BuddyEdge(HDC dc, const RECT& rc) {
  int w = rc.right, h = rc.bottom;
  Line(dc, 0, 0, w, h, COLOR_BTNFACE);
  Line(dc, 0, 0, w - 1, 1, COLOR_BTNSHADOW);
  Line(dc, w - 1, 0, w, h, COLOR_BTNHIGHLIGHT);
  Line(dc, 0, h - 1, w, h, COLOR_BTNHIGHLIGHT);
  Line(dc, 0, 1, w - 2, 2, COLOR_3DDKSHADOW);
  Line(dc, w - 2, 1, w - 1, h - 1, COLOR_3DLIGHT);
  Line(dc, 0, h - 2, w - 1, h - 1, COLOR_3DLIGHT);
  return RECT{2, 2, std::max(2, w - 2), std::max(2, h - 2)};
}

void Paint(HWND hwnd, const UpDown* u) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD style = StyleOf(hwnd);
  bool horz = (style & UDS_HORZ) != 0;
  RECT area = rc;
  if ((style & UDS_ALIGNRIGHT) && u->buddy) area = BuddyEdge(dc, rc);
  RECT first = area, second = area;  // up (or left) and down (or right) buttons
  if (horz) first.right = second.left = area.left + (area.right - area.left) / 2;
  else first.bottom = second.top = area.top + (area.bottom - area.top) / 2;
  HBRUSH ink = GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (int i = 0; i < 2; ++i) {
    RECT r = i == 0 ? first : second;
    bool pressed =
        u->onArrow && u->pressed == (horz ? (i == 0 ? kDown : kUp) : (i == 0 ? kUp : kDown));
    RECT a = r;
    ArrowButton(dc, r, pressed);
    if (pressed) OffsetRect(&a, 1, 1);  // the arrow goes down and right with the button
    Arrow(dc, a, horz ? (i == 0 ? 2 : 3) : (i == 0 ? 0 : 1), ink);
  }
  EndPaint(hwnd, &ps);
}

// --- One handler per message --------------------------------------------------------------------

LRESULT OnCreate(HWND hwnd, UpDown* u) {
  if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, u, GetWindow(hwnd, GW_HWNDPREV));
  return 0;
}

LRESULT OnSetRange(UpDown* u, LPARAM lParam) {
  u->maxPos = static_cast<short>(LOWORD(lParam));
  u->minPos = static_cast<short>(HIWORD(lParam));
  return 0;
}

LRESULT OnSetRange32(UpDown* u, WPARAM wParam, LPARAM lParam) {
  u->minPos = static_cast<int>(wParam);
  u->maxPos = static_cast<int>(lParam);
  return 0;
}

LRESULT OnGetRange32(const UpDown* u, WPARAM wParam, LPARAM lParam) {
  if (auto* lo = reinterpret_cast<int*>(wParam)) *lo = u->minPos;
  if (auto* hi = reinterpret_cast<int*>(lParam)) *hi = u->maxPos;
  return 0;
}

LRESULT OnGetPos(HWND hwnd, UpDown* u) {
  bool ok = ReadBuddy(hwnd, u) && (StyleOf(hwnd) & UDS_SETBUDDYINT);
  return MAKELONG(static_cast<short>(u->pos), ok ? 0 : 1);
}

LRESULT OnGetPos32(HWND hwnd, UpDown* u, LPARAM lParam) {
  bool ok = ReadBuddy(hwnd, u);
  if (auto* err = reinterpret_cast<BOOL*>(lParam)) *err = ok ? FALSE : TRUE;
  return u->pos;
}

LRESULT OnSetAccel(UpDown* u, WPARAM wParam, LPARAM lParam) {
  auto* accels = reinterpret_cast<const UDACCEL*>(lParam);
  if (wParam == 0 || !accels) return FALSE;
  u->accels.assign(accels, accels + wParam);
  return TRUE;
}

LRESULT OnGetAccel(const UpDown* u, WPARAM wParam, LPARAM lParam) {
  if (auto* out = reinterpret_cast<UDACCEL*>(lParam))
    std::copy_n(u->accels.begin(), std::min<size_t>(wParam, u->accels.size()), out);
  return static_cast<LRESULT>(u->accels.size());
}

LRESULT OnButtonDown(HWND hwnd, UpDown* u, LPARAM lParam) {
  if (u->pressed == kNone) Press(hwnd, u, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, UpDown* u, LPARAM lParam) {
  if (u->pressed != kNone) {
    bool on = OnPart(hwnd, u->pressed, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (on != u->onArrow) {
      u->onArrow = on;
      InvalidateRect(hwnd, nullptr, FALSE);
    }
  }
  return 0;
}

LRESULT OnTimer(HWND hwnd, UpDown* u, WPARAM wParam, LPARAM lParam) {
  if (wParam != kRepeatTimer) return DefWindowProcW(hwnd, WM_TIMER, wParam, lParam);
  Repeat(hwnd, u);
  return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, UpDown* u, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) != hwnd) Release(hwnd, u, false);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, UpDown* u, WPARAM wParam, LPARAM lParam) {
  if (!(StyleOf(hwnd) & UDS_ARROWKEYS) || (wParam != VK_UP && wParam != VK_DOWN))
    return DefWindowProcW(hwnd, WM_KEYDOWN, wParam, lParam);
  KeyStep(hwnd, u, wParam == VK_UP);
  return 0;
}

LRESULT OnKeyUp(HWND hwnd, UpDown* u, WPARAM wParam, LPARAM lParam) {
  if (!u->keyDown || (wParam != VK_UP && wParam != VK_DOWN))
    return DefWindowProcW(hwnd, WM_KEYUP, wParam, lParam);
  u->keyDown = false;
  NotifyScroll(hwnd, u, SB_ENDSCROLL);
  return 0;
}

LRESULT Dispatch(HWND hwnd, UpDown* u, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnCreate(hwnd, u);
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, u, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETRANGE: return OnSetRange(u, lParam);
    case UDM_GETRANGE:
      return MAKELONG(static_cast<short>(u->maxPos), static_cast<short>(u->minPos));
    case UDM_SETRANGE32: return OnSetRange32(u, wParam, lParam);
    case UDM_GETRANGE32: return OnGetRange32(u, wParam, lParam);
    case UDM_SETPOS: return SetPos(hwnd, u, static_cast<short>(LOWORD(lParam)));
    case UDM_SETPOS32: return SetPos(hwnd, u, static_cast<int>(lParam));
    case UDM_GETPOS: return OnGetPos(hwnd, u);
    case UDM_GETPOS32: return OnGetPos32(hwnd, u, lParam);
    case UDM_GETBASE: return 10;  // nothing sets another
    case UDM_SETACCEL: return OnSetAccel(u, wParam, lParam);
    case UDM_GETACCEL: return OnGetAccel(u, wParam, lParam);
    case WM_LBUTTONDOWN: return OnButtonDown(hwnd, u, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, u, lParam);
    case WM_TIMER: return OnTimer(hwnd, u, wParam, lParam);
    case WM_LBUTTONUP: Release(hwnd, u, true); return 0;
    case WM_CAPTURECHANGED: return OnCaptureChanged(hwnd, u, lParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, u, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(hwnd, u, wParam, lParam);
    case WM_MOUSEWHEEL: Wheel(hwnd, u, wParam); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, u); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RunControl<UpDown>(hwnd, msg, wParam, lParam, Dispatch, Unsubclass);
}

}  // namespace plat::controls
