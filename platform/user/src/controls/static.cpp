// The static control ("Static"): text (word-wrapped left, centred or right), simple rectangles and
// frames, the sunken edge of SS_SUNKEN, and with SS_NOTIFY the clicks for the parent. A new text
// is painted at once, as the platform's static does, so status lines change during long handlers.
#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

struct Static {
  HFONT font = nullptr;
};

void Paint(HWND hwnd, const Static* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD style = StyleOf(hwnd);
  DWORD type = style & SS_TYPEMASK;
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
      // The platform paints these in the frame, shadow and window colours.
      static const int colors[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
      int color = colors[(type - SS_BLACKRECT) % 3];
      HBRUSH brush = GetSysColorBrush(color);
      if (type <= SS_WHITERECT) {
        FillRect(dc, &rc, brush);
      } else {
        ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
        FrameRect(dc, &rc, brush);
      }
      EndPaint(hwnd, &ps);
      return;
    }
    default: break;
  }
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, brush);
  if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
    int len = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    len = GetWindowTextW(hwnd, text.data(), len + 1);
    text.resize(static_cast<size_t>(len));
    UINT fmt = DT_EXPANDTABS;
    if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFT) fmt |= DT_LEFT | DT_WORDBREAK;
    else if (type == SS_SIMPLE) fmt |= DT_SINGLELINE;
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    FontScope fs(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (!text.empty()) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, fmt);
  }
  EndPaint(hwnd, &ps);
}

// --- One handler per message --------------------------------------------------------------------

LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // SS_SUNKEN is drawn as a one-pixel sunken non-client edge: the platform turns it into
  // WS_EX_STATICEDGE when the control is created.
  if (StyleOf(hwnd) & SS_SUNKEN)
    SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
  return DefWindowProcW(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT OnNcHitTest(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // Without SS_NOTIFY a static lets the mouse through to the window under it.
  if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
  return DefWindowProcW(hwnd, WM_NCHITTEST, wParam, lParam);
}

LRESULT OnClick(HWND hwnd, int code) {
  if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, code);
  return 0;
}

LRESULT OnEnable(HWND hwnd, WPARAM wParam) {
  if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetText(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProcW(hwnd, WM_SETTEXT, wParam, lParam);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  return r;
}

LRESULT Dispatch(HWND hwnd, Static* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(hwnd, wParam, lParam);
    case WM_NCHITTEST: return OnNcHitTest(hwnd, wParam, lParam);
    case WM_LBUTTONDOWN: return OnClick(hwnd, STN_CLICKED);
    case WM_LBUTTONDBLCLK: return OnClick(hwnd, STN_DBLCLK);
    case WM_ENABLE: return OnEnable(hwnd, wParam);
    case WM_SETTEXT: return OnSetText(hwnd, wParam, lParam);
    case WM_SETFONT: return KeepFont(hwnd, &s->font, wParam, lParam, TRUE);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, s); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RunControl<Static>(hwnd, msg, wParam, lParam, Dispatch);
}

}  // namespace plat::controls
