// DefWindowProcW: the default handling every window procedure falls back on.
#include "platform/user/src/core/core.h"

using namespace plat::user;

namespace {

HBRUSH ClassBrush(Wnd* w) {
  HBRUSH b = w->cls->wc.hbrBackground;
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  // A class brush may be a system colour index plus one, as the platform allows.
  if (v > 0 && v <= COLOR_MENUBAR + 1) return GetSysColorBrush((int)v - 1);
  return b;
}

LRESULT CtlColor(UINT msg, HDC dc) {
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  if (msg == WM_CTLCOLORSCROLLBAR) {
    SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
    SetTextColor(dc, GetSysColor(COLOR_3DFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
}

LRESULT OnNcCreate(Wnd* w, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
    // A resource-id title (0xFFFF, id) is the creator's business, not text.
    if (cs->lpszName[0] != 0xFFFF) w->text = cs->lpszName;
  }
  for (ScrollBar& b : w->bars) b = ScrollBar{};
  return TRUE;
}

LRESULT OnNcCalcSize(Wnd* w, LPARAM lp) {
  RECT* rc = reinterpret_cast<RECT*>(lp);
  if (rc) RecalcClientRect(w, rc);
  return 0;
}

LRESULT OnNcActivate(Wnd* w) {
  if (HasCaption(w->style)) NcPaint(w);
  return TRUE;
}

LRESULT OnNcButtonDown(HWND h, Wnd* w, WPARAM wp, LPARAM lp) {
  if (!w->parent && GetActiveWindow() != h && !(w->style & WS_DISABLED))
    Activate(w, WA_CLICKACTIVE);
  if (FromHandle(h)) NcLButton(w, (int)wp, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, true);
  return 0;
}

// The mouse over the frame: a caption or scroll bar being dragged follows it, and the release of
// a caption button presses it.
LRESULT OnNcMouse(Wnd* w, UINT msg, WPARAM wp, LPARAM lp) {
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  Wnd* t = nullptr;
  if (MoveTracking(&t) && t == w) {
    MoveTrackingTo(w, pt, msg == WM_NCLBUTTONUP);
  } else if (ScrollTracking(&t) && t == w) {
    POINT o = WindowOrigin(w);
    ScrollBarMouse(w, -1, {pt.x - o.x, pt.y - o.y},
                   msg == WM_NCLBUTTONUP ? WM_LBUTTONUP : WM_MOUSEMOVE);
  } else if (msg == WM_NCLBUTTONUP) {
    NcLButton(w, (int)wp, pt, false);
  }
  return 0;
}

LRESULT OnNcDoubleClick(Wnd* w, WPARAM wp, LPARAM lp) {
  if (wp == HTSYSMENU) Send(TopOf(w), WM_SYSCOMMAND, SC_CLOSE, lp);
  // A scroll bar takes the second click of a double click as one more press.
  if (wp == HTVSCROLL || wp == HTHSCROLL)
    NcLButton(w, (int)wp, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, true);
  return 0;
}

LRESULT OnSetText(Wnd* w, LPARAM lp) {
  const wchar_t* s = reinterpret_cast<const wchar_t*>(lp);
  w->text = s ? s : L"";
  if (w->surface) {
    if (auto* b = Display()) b->SetTitle(w->surface, w->text.c_str());
  }
  if (HasCaption(w->style)) NcPaint(w);
  return TRUE;
}

LRESULT OnGetText(Wnd* w, WPARAM wp, LPARAM lp) {
  wchar_t* buf = reinterpret_cast<wchar_t*>(lp);
  if (!buf || wp == 0) return 0;
  size_t n = std::min<size_t>(w->text.size(), wp - 1);
  std::wmemcpy(buf, w->text.data(), n);
  buf[n] = 0;
  return (LRESULT)n;
}

LRESULT OnSysCommand(HWND h, Wnd* w, WPARAM wp, LPARAM lp) {
  switch (wp & 0xFFF0) {
    case SC_CLOSE:
      if (!(w->cls->wc.style & CS_NOCLOSE)) Send(w, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
    case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
    case SC_KEYMENU:
      // Alt with a letter that nothing took: there is no menu to take it either, so the
      // platform beeps (Alt+Space would open the window menu, which is not built).
      if (lp != 0 && lp != L' ') MessageBeep(0);
      return 0;
  }
  return 0;
}

LRESULT OnSysChar(Wnd* w, WPARAM wp, LPARAM lp) {
  // Only a top-level window has a menu to take the letter, as for Alt+F4 below.
  if (lp & (1 << 29)) Send(TopOf(w), WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wp);
  return 0;
}

LRESULT OnSysKeyDown(Wnd* w, WPARAM wp, LPARAM lp) {
  // Alt+F4 closes the top-level window, whatever child had the key.
  if (wp == VK_F4 && (lp & (1 << 29))) Send(TopOf(w), WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

LRESULT OnEraseBackground(Wnd* w, WPARAM wp) {
  HBRUSH b = ClassBrush(w);
  if (!b) return 0;
  RECT rc = ClientRectOf(w);
  FillRect(reinterpret_cast<HDC>(wp), &rc, b);
  return 1;
}

LRESULT OnSetCursor(Wnd* w, WPARAM wp, LPARAM lp) {
  // The parent has the first word, as on the platform.
  if (w->parent && Send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
  short ht = (short)LOWORD(lp);
  if (ht == HTCLIENT) {
    if (w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
  } else if (ht == HTERROR) {
    UINT m = HIWORD(lp);
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
  } else {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
  return FALSE;
}

LRESULT OnMouseActivate(Wnd* w, WPARAM wp, LPARAM lp) {
  if (w->parent) {
    LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wp, lp);
    if (r) return r;
  }
  return MA_ACTIVATE;
}

LRESULT OnActivate(HWND h, Wnd* w, WPARAM wp) {
  if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(h);
  return 0;
}

LRESULT OnPaint(HWND h) {
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EndPaint(h, &ps);
  return 0;
}

LRESULT OnWindowPosChanged(HWND h, Wnd* w, LPARAM lp) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
  if (!pos) return 0;
  if (!(pos->flags & SWP_NOSIZE)) {
    RECT c = ClientRectOf(w);
    Send(w, WM_SIZE, (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED,
         MAKELPARAM(c.right, c.bottom));
  }
  if (!(pos->flags & SWP_NOMOVE) && FromHandle(h))
    Send(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  return 0;
}

// Handed up to the parent, as the platform does; a top-level window lets it go.
LRESULT ToParent(Wnd* w, UINT msg, WPARAM wp, LPARAM lp) {
  return w->parent ? Send(w->parent, msg, wp, lp) : 0;
}

}  // namespace

LRESULT WINAPI DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Wnd* w = FromHandle(h);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(w, lp);
    case WM_NCCALCSIZE: return OnNcCalcSize(w, lp);
    case WM_NCHITTEST: return NcHitTest(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT: NcPaint(w); return 0;
    case WM_NCACTIVATE: return OnNcActivate(w);
    case WM_NCLBUTTONDOWN: return OnNcButtonDown(h, w, wp, lp);
    case WM_NCLBUTTONUP:
    case WM_NCMOUSEMOVE: return OnNcMouse(w, msg, wp, lp);
    case WM_NCLBUTTONDBLCLK: return OnNcDoubleClick(w, wp, lp);
    case WM_SETTEXT: return OnSetText(w, lp);
    case WM_GETTEXT: return OnGetText(w, wp, lp);
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SYSCOMMAND: return OnSysCommand(h, w, wp, lp);
    case WM_SYSCHAR: return OnSysChar(w, wp, lp);
    case WM_SYSKEYDOWN: return OnSysKeyDown(w, wp, lp);
    case WM_ERASEBKGND: return OnEraseBackground(w, wp);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return CtlColor(msg, reinterpret_cast<HDC>(wp));
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return -1;  // the list box's default action, as the platform answers
    case WM_SETCURSOR: return OnSetCursor(w, wp, lp);
    case WM_MOUSEACTIVATE: return OnMouseActivate(w, wp, lp);
    case WM_ACTIVATE: return OnActivate(h, w, wp);
    case WM_PAINT: return OnPaint(h);
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(h, w, lp);
    case WM_SETREDRAW: w->noRedraw = !wp; return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU: return ToParent(w, msg, wp, lp);
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->cls->wc.hIcon);
    default: return 0;  // WM_SHOWWINDOW, WM_GETDLGCODE, WM_SETFONT, WM_VSCROLL ...: nothing
  }
}
