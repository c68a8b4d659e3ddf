// What the control classes share: their state in the window's extra bytes, notifications to the
// parent, colours asked of the parent, and the font each control was given with WM_SETFONT.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

namespace plat::controls {

// Every class keeps one pointer to its state at offset 0 of the window's extra bytes.
constexpr int kExtraBytes = sizeof(void*);

template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}
inline void SetStateOf(HWND hwnd, void* state) {
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}

// The opening every control procedure shares. The state is made at WM_NCCREATE, which handle
// then gets like every later message; at WM_NCDESTROY teardown (when given) sees the state last
// and it is deleted. A message with no state (before WM_NCCREATE, after WM_NCDESTROY) goes to
// DefWindowProcW.
template <class T>
LRESULT RunControl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                   LRESULT (*handle)(HWND, T*, UINT, WPARAM, LPARAM),
                   void (*teardown)(HWND, T*) = nullptr) {
  if (msg == WM_NCCREATE) SetStateOf(hwnd, new T);
  T* state = StateOf<T>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg != WM_NCDESTROY) return handle(hwnd, state, msg, wParam, lParam);
  if (teardown) teardown(hwnd, state);
  SetStateOf(hwnd, nullptr);
  delete state;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// WM_COMMAND to the parent: the control's id in the low word, the code in the high word.
inline void NotifyParent(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// The brush the parent chooses with WM_CTLCOLOR*, which also sets the DC's colours; a parent that
// answers nothing gets the platform's default for that message.
inline HBRUSH ControlColor(HWND hwnd, HDC dc, UINT msg) {
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcW(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) {
    bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    brush = GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
  }
  return brush;
}

// Selects the control's font (the DC's default, the system font, when it was given none).
class FontScope {
 public:
  FontScope(HDC dc, HFONT font) : dc_(dc), old_(font ? SelectObject(dc, font) : nullptr) {}
  ~FontScope() {
    if (old_) SelectObject(dc_, old_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Text metrics of a font, measured in a memory DC.
inline TEXTMETRICW MeasureFont(HFONT font) {
  TEXTMETRICW tm{};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    tm.tmHeight = 16;
    tm.tmAveCharWidth = 7;
    return tm;
  }
  {
    FontScope fs(dc, font);
    if (!GetTextMetricsW(dc, &tm)) {
      tm.tmHeight = 16;
      tm.tmAveCharWidth = 7;
    }
  }
  DeleteDC(dc);
  if (tm.tmHeight <= 0) tm.tmHeight = 16;
  return tm;
}

// The classic raised push-button edge (two pixels: highlight and light at the top-left, dark shadow
// and shadow at the bottom-right); returns the rectangle inside it.
inline RECT DrawButtonEdge(HDC dc, RECT r) {
  auto line = [dc](int l, int t, int rr, int b, int color) {
    RECT x{l, t, rr, b};
    FillRect(dc, &x, GetSysColorBrush(color));
  };
  const int outer[2] = {COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW};
  const int inner[2] = {COLOR_3DLIGHT, COLOR_BTNSHADOW};
  for (const int* c : {outer, inner}) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) break;
    line(r.left, r.bottom - 1, r.right, r.bottom, c[1]);
    line(r.right - 1, r.top, r.right, r.bottom, c[1]);
    line(r.left, r.top, r.right - 1, r.top + 1, c[0]);
    line(r.left, r.top, r.left + 1, r.bottom - 1, c[0]);
    InflateRect(&r, -1, -1);
  }
  return r;
}

// WM_SETFONT of a control that only draws with its font: kept, and the control repainted (its
// background erased or not) when lParam asks.
inline LRESULT KeepFont(HWND hwnd, HFONT* font, WPARAM wParam, LPARAM lParam, BOOL erase) {
  *font = reinterpret_cast<HFONT>(wParam);
  if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, erase);
  return 0;
}

inline std::wstring TextOf(LPARAM lParam) {
  const wchar_t* s = reinterpret_cast<const wchar_t*>(lParam);
  return s ? std::wstring(s) : std::wstring();
}

// The WM_GETTEXT contract: at most cch - 1 characters and a terminator; the count copied.
inline LRESULT CopyTextOut(const std::wstring& text, WPARAM cch, LPARAM buffer) {
  wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
  if (!out || cch == 0) return 0;
  size_t n = text.size() < cch - 1 ? text.size() : cch - 1;
  text.copy(out, n);
  out[n] = L'\0';
  return static_cast<LRESULT>(n);
}

LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
// What each class is to assistive technology (describe.cpp).
void DescribeControlClasses();

}  // namespace plat::controls
