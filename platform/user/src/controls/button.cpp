// The push button ("Button"): BS_PUSHBUTTON and BS_DEFPUSHBUTTON, clicked with the mouse (down and
// up inside, with the capture held between), with Space, or with BM_CLICK; drawn classic, with the
// thick frame of the default button, the focus rectangle, the & mnemonic underlined and embossed
// grey text while disabled. Other button types are drawn and clicked as push buttons.
#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

struct Button {
  HFONT font = nullptr;
  bool pushed = false;  // BST_PUSHED: drawn pressed
  bool focused = false;
  bool tracking = false;  // mouse button held after a press inside
  bool spaceDown = false;
};

void SetPushed(HWND hwnd, Button* b, bool pushed) {
  if (b->pushed == pushed) return;
  b->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

bool IsDefault(HWND hwnd) { return (StyleOf(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void Paint(HWND hwnd, const Button* b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ControlColor(hwnd, dc, WM_CTLCOLORBTN);  // asked as the platform does; push buttons keep the face
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RECT r = rc;
  if (IsDefault(hwnd) || b->pushed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (b->pushed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawButtonEdge(dc, r);
  }
  int len = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  len = GetWindowTextW(hwnd, text.data(), len + 1);
  text.resize(static_cast<size_t>(len));
  RECT tr = r;
  InflateRect(&tr, -2, -2);
  if (b->pushed) OffsetRect(&tr, 1, 1);
  UINT fmt =
      DT_CENTER | ((StyleOf(hwnd) & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
  FontScope fs(dc, b->font);
  SetBkMode(dc, TRANSPARENT);
  if (!text.empty()) {
    if (IsWindowEnabled(hwnd)) {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextW(dc, text.c_str(), len, &tr, fmt);
    } else {
      // Classic disabled text is embossed: a highlight copy one pixel down-right under the shadow.
      RECT hr = tr;
      OffsetRect(&hr, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(dc, text.c_str(), len, &hr, fmt);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
      DrawTextW(dc, text.c_str(), len, &tr, fmt);
    }
  }
  if (b->focused) {
    RECT fr = r;
    InflateRect(&fr, -3, -3);
    DrawFocusRect(dc, &fr);
  }
  EndPaint(hwnd, &ps);
}

void EndTracking(HWND hwnd, Button* b) {
  b->tracking = false;
  SetPushed(hwnd, b, false);
  if (GetCapture() == hwnd) ReleaseCapture();
}

// --- One handler per message --------------------------------------------------------------------

LRESULT OnButtonDown(HWND hwnd, Button* b) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  SetCapture(hwnd);
  b->tracking = true;
  SetPushed(hwnd, b, true);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, Button* b, LPARAM lParam) {
  if (b->tracking) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    SetPushed(hwnd, b, PtInRect(&rc, pt) != 0);
  }
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, Button* b, LPARAM lParam) {
  if (!b->tracking) return 0;
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  bool click = PtInRect(&rc, pt) != 0;
  EndTracking(hwnd, b);
  if (click) NotifyParent(hwnd, BN_CLICKED);  // last: the parent may end the dialog
  return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, Button* b, LPARAM lParam) {
  if (b->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
    b->tracking = false;
    SetPushed(hwnd, b, false);
  }
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, Button* b, WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_SPACE && !b->tracking && !(lParam & (1L << 30))) {
    b->spaceDown = true;
    SetPushed(hwnd, b, true);
  }
  return 0;
}

LRESULT OnKeyUp(HWND hwnd, Button* b, WPARAM wParam) {
  if (wParam == VK_SPACE && b->spaceDown) {
    b->spaceDown = false;
    SetPushed(hwnd, b, false);
    NotifyParent(hwnd, BN_CLICKED);
  }
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, Button* b) {
  b->focused = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, Button* b) {
  b->focused = false;
  b->spaceDown = false;
  if (b->tracking) EndTracking(hwnd, b);
  SetPushed(hwnd, b, false);
  InvalidateRect(hwnd, nullptr, FALSE);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
  return 0;
}

LRESULT OnSetStyle(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  DWORD style = StyleOf(hwnd);
  DWORD next =
      (style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
  if (next != style) SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
  if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT OnClick(HWND hwnd) {
  // As documented: the button receives a press and a release, and the parent BN_CLICKED.
  if (!IsWindowEnabled(hwnd)) return 0;
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
  return 0;
}

LRESULT OnSetText(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProcW(hwnd, WM_SETTEXT, wParam, lParam);
  InvalidateRect(hwnd, nullptr, FALSE);
  return r;
}

LRESULT Dispatch(HWND hwnd, Button* b, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (IsDefault(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, b);  // a double-click is a second press
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, b, lParam);
    case WM_LBUTTONUP: return OnButtonUp(hwnd, b, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(hwnd, b, lParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, b, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(hwnd, b, wParam);
    case WM_SETFOCUS: return OnSetFocus(hwnd, b);
    case WM_KILLFOCUS: return OnKillFocus(hwnd, b);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case BM_GETSTATE: return (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, b, wParam != 0); return 0;
    case BM_SETSTYLE: return OnSetStyle(hwnd, wParam, lParam);
    case BM_CLICK: return OnClick(hwnd);
    case WM_SETTEXT: return OnSetText(hwnd, wParam, lParam);
    case WM_SETFONT: return KeepFont(hwnd, &b->font, wParam, lParam, FALSE);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, b); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RunControl<Button>(hwnd, msg, wParam, lParam, Dispatch);
}

}  // namespace plat::controls
