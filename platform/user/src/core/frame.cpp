// The non-client area in the classic look: borders, dialog and sizing frames, edges, the caption
// with its buttons, and the standard scroll bars' place. The metrics are the classic ones, so
// GetWindowRect, GetClientRect and AdjustWindowRectEx agree with each other.
#include <algorithm>

#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {

const int kCaption = 19;  // SM_CYCAPTION: an 18-pixel bar and a one-pixel line under it

bool ThickFrame(DWORD s) {
  return (s & WS_THICKFRAME) && (s & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
}
bool DlgFrame(DWORD s, DWORD ex) {
  return (ex & WS_EX_DLGMODALFRAME) || ((s & WS_DLGFRAME) && !(s & WS_THICKFRAME));
}
bool ThinFrame(DWORD s) { return (s & WS_BORDER) || !(s & (WS_CHILD | WS_POPUP)); }

int OuterFrame(DWORD s, DWORD ex) {
  if (ThickFrame(s)) return 4;
  if (DlgFrame(s, ex)) return 3;
  if (ThinFrame(s)) return 1;
  return 0;
}

int CaptionHeight(DWORD s, DWORD ex) {
  if (!HasCaption(s)) return 0;
  return (ex & WS_EX_TOOLWINDOW) ? 15 : kCaption;
}

COLORREF Sys(int i) { return GetSysColor(i); }

void Edge(FramePainter& c, RECT r, COLORREF tl, COLORREF br) {
  c.Fill({r.left, r.top, r.right - 1, r.top + 1}, tl);
  c.Fill({r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  c.Fill({r.left, r.bottom - 1, r.right, r.bottom}, br);
  c.Fill({r.right - 1, r.top, r.right, r.bottom}, br);
}

HFONT CaptionFont() {
  static HFONT f = nullptr;
  if (!f) {
    LOGFONTW lf{};
    lf.lfHeight = -11;  // 8 points at 96 dpi
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    f = CreateFontIndirectW(&lf);
  }
  return f;
}

bool HasIcon(Wnd* w) {
  return (w->style & WS_SYSMENU) && !(w->exStyle & (WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW));
}

// Glyphs of the caption buttons, drawn in a 16 x 14 face.
void Glyph(FramePainter& c, int ht, int x, int y, COLORREF col) {
  if (ht == HTCLOSE) {
    for (int i = 0; i < 7; ++i) {
      c.Fill({x + 4 + i, y + 3 + i, x + 6 + i, y + 4 + i}, col);
      c.Fill({x + 10 - i, y + 3 + i, x + 12 - i, y + 4 + i}, col);
    }
  } else if (ht == HTMINBUTTON) {
    c.Fill({x + 4, y + 9, x + 10, y + 11}, col);
  } else if (ht == HTMAXBUTTON) {
    c.Fill({x + 3, y + 2, x + 12, y + 4}, col);
    c.Fill({x + 3, y + 4, x + 4, y + 11}, col);
    c.Fill({x + 11, y + 4, x + 12, y + 11}, col);
    c.Fill({x + 3, y + 10, x + 12, y + 11}, col);
  }
}

bool ButtonEnabled(Wnd* w, int ht) {
  if (ht == HTMINBUTTON) return (w->style & WS_MINIMIZEBOX) != 0;
  if (ht == HTMAXBUTTON) return (w->style & WS_MAXIMIZEBOX) != 0;
  return !(w->cls->wc.style & CS_NOCLOSE);
}

}  // namespace

FramePainter::FramePainter(Wnd* w) : top(TopOf(w)) {
  POINT to = WindowOrigin(top), o = WindowOrigin(w);
  origin = {o.x - to.x, o.y - to.y};
  clip = VisibleWindowInTop(w);
}

void FramePainter::Fill(RECT local, COLORREF col) {
  OffsetRect(&local, origin.x, origin.y);
  RECT r;
  if (base::Intersect(&r, local, clip)) FillPixels(top, r, col);
}

void FramePainter::Edge3D(RECT r, bool raised, bool outerOnly) {
  if (raised) {
    Edge(*this, r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    if (outerOnly) return;
    InflateRect(&r, -1, -1);
    Edge(*this, r, Sys(COLOR_3DHILIGHT), Sys(COLOR_3DSHADOW));
  } else {
    Edge(*this, r, Sys(COLOR_3DSHADOW), Sys(COLOR_3DHILIGHT));
    if (outerOnly) return;
    InflateRect(&r, -1, -1);
    Edge(*this, r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  }
}

void FramePainter::Button(RECT r, bool pressed) {
  Fill(r, Sys(COLOR_BTNFACE));
  if (pressed) {
    Edge(*this, r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DHILIGHT));
    InflateRect(&r, -1, -1);
    Edge(*this, r, Sys(COLOR_3DSHADOW), Sys(COLOR_3DLIGHT));
  } else {
    Edge3D(r, true, false);
  }
}

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

RECT FrameInsets(DWORD s, DWORD ex, bool withScroll) {
  int b = OuterFrame(s, ex);
  RECT r{b, b + CaptionHeight(s, ex), b, b};
  int e = ((ex & WS_EX_CLIENTEDGE) ? 2 : 0) + ((ex & WS_EX_STATICEDGE) ? 1 : 0);
  r.left += e, r.top += e, r.right += e, r.bottom += e;
  if (withScroll) {
    if (s & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (s & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  return r;
}

RECT CaptionRect(Wnd* w) {
  if (!HasCaption(w->style)) return {0, 0, 0, 0};
  int b = OuterFrame(w->style, w->exStyle);
  int width = w->rect.right - w->rect.left;
  return {b, b, width - b, b + CaptionHeight(w->style, w->exStyle) - 1};
}

RECT CaptionButtonRect(Wnd* w, int ht) {
  RECT cap = CaptionRect(w);
  if (base::IsEmpty(cap) || !(w->style & WS_SYSMENU)) return {0, 0, 0, 0};
  int bw = 16, bh = 14;
  int top = cap.top + 2;
  RECT close{cap.right - 2 - bw, top, cap.right - 2, top + bh};
  if (ht == HTCLOSE) return close;
  if (!(w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) || (w->exStyle & WS_EX_TOOLWINDOW))
    return {0, 0, 0, 0};
  RECT max{close.left - 2 - bw, top, close.left - 2, top + bh};
  if (ht == HTMAXBUTTON) return max;
  if (ht == HTMINBUTTON) return {max.left - bw, top, max.left, top + bh};
  return {0, 0, 0, 0};
}

LRESULT NcHitTest(Wnd* w, POINT screen) {
  POINT o = WindowOrigin(w);
  POINT p{screen.x - o.x, screen.y - o.y};
  RECT wr{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (!PtInRect(&wr, p)) return HTNOWHERE;
  if (PtInRect(&w->client, p)) return HTCLIENT;
  for (int bar : {SB_VERT, SB_HORZ})
    if (ScrollBarVisible(w, bar)) {
      RECT sr = ScrollBarRect(w, bar);
      if (PtInRect(&sr, p)) return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
    }
  RECT cap = CaptionRect(w);
  if (PtInRect(&cap, p)) {
    for (int ht : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
      RECT br = CaptionButtonRect(w, ht);
      if (PtInRect(&br, p)) return ht;
    }
    if (HasIcon(w) && p.x < cap.left + 2 + 16) return HTSYSMENU;
    return HTCAPTION;
  }
  if (ThickFrame(w->style)) {
    int b = 4;
    bool l = p.x < b, r = p.x >= wr.right - b, t = p.y < b, btm = p.y >= wr.bottom - b;
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (btm && l) return HTBOTTOMLEFT;
    if (btm && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (btm) return HTBOTTOM;
  }
  return HTBORDER;
}

void RecalcClientRect(Wnd* w, RECT* rc) {
  RECT in = FrameInsets(w->style, w->exStyle, true);
  rc->left += in.left;
  rc->top += in.top;
  rc->right -= in.right;
  rc->bottom -= in.bottom;
  if (rc->right < rc->left) rc->right = rc->left;
  if (rc->bottom < rc->top) rc->bottom = rc->top;
}

void NcPaint(Wnd* w) {
  if (!IsVisibleTree(w)) return;
  FramePainter c(w);
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  DWORD s = w->style, ex = w->exStyle;
  if (ThickFrame(s) || DlgFrame(s, ex)) {
    c.Edge3D(r, true, false);
    InflateRect(&r, -2, -2);
    int rest = ThickFrame(s) ? 2 : 1;
    for (int i = 0; i < rest; ++i) {
      Edge(c, r, Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE));
      InflateRect(&r, -1, -1);
    }
  } else if (ThinFrame(s)) {
    Edge(c, r, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (HasCaption(s)) {
    RECT cap = CaptionRect(w);
    bool active = GetActiveWindow() == TopOf(w)->hwnd;
    COLORREF a = Sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    COLORREF b = Sys(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    int n = std::max<LONG>(1, cap.right - cap.left);
    for (int i = 0; i < n; ++i) {
      auto mix = [&](int x, int y) { return x + (y - x) * i / std::max(1, n - 1); };
      COLORREF col = RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                         mix(GetBValue(a), GetBValue(b)));
      c.Fill({cap.left + i, cap.top, cap.left + i + 1, cap.bottom}, col);
    }
    c.Fill({cap.left, cap.bottom, cap.right, cap.bottom + 1}, Sys(COLOR_BTNFACE));
    int textLeft = cap.left + 2 + (HasIcon(w) ? 18 : 0);
    int textRight = cap.right - 2;
    for (int ht : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
      RECT br = CaptionButtonRect(w, ht);
      if (base::IsEmpty(br)) continue;
      textRight = std::min<int>(textRight, br.left - 2);
      bool pressed = w->pressedNcButton == ht;
      c.Button(br, pressed);
      int gx = br.left + (pressed ? 1 : 0), gy = br.top + (pressed ? 1 : 0);
      if (ButtonEnabled(w, ht)) {
        Glyph(c, ht, gx, gy, Sys(COLOR_BTNTEXT));
      } else {  // the platform embosses a disabled caption button's glyph
        Glyph(c, ht, gx + 1, gy + 1, Sys(COLOR_3DHILIGHT));
        Glyph(c, ht, gx, gy, Sys(COLOR_GRAYTEXT));
      }
    }
    if (!w->text.empty() && textRight > textLeft) {
      HDC dc = WindowDC(w);
      if (dc) {
        HGDIOBJ old = SelectObject(dc, CaptionFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Sys(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT tr{textLeft, cap.top, textRight, cap.bottom};
        DrawTextW(dc, w->text.c_str(), (int)w->text.size(), &tr,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseWindowDC(dc);
      }
    }
    r.top = cap.bottom + 1;
  }
  if (ex & WS_EX_STATICEDGE) {
    c.Edge3D(r, false, true);
    InflateRect(&r, -1, -1);
  }
  if (ex & WS_EX_CLIENTEDGE) {
    c.Edge3D(r, false, false);
    InflateRect(&r, -2, -2);
  }
  PaintScrollBars(w, c);
}

namespace {
struct Move {
  HWND hwnd = nullptr;
  POINT grab{0, 0};   // screen point where the caption was taken
  POINT start{0, 0};  // window position then
} move;
}  // namespace

bool MoveTracking(Wnd** w) {
  Wnd* t = FromHandle(move.hwnd);
  if (!t) move.hwnd = nullptr;
  *w = t;
  return t != nullptr;
}

void MoveTrackingTo(Wnd* w, POINT screen, bool end) {
  int x = move.start.x + screen.x - move.grab.x, y = move.start.y + screen.y - move.grab.y;
  if (end) move = Move{};
  if (x != w->rect.left || y != w->rect.top)
    SetWindowPos(w->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ResetMove() { move = Move{}; }

void NcLButton(Wnd* w, int ht, POINT screen, bool down) {
  HWND h = w->hwnd;
  if (down) {
    if (ht == HTCAPTION && !w->parent && !(w->style & WS_MINIMIZE)) {
      move = Move{h, screen, {w->rect.left, w->rect.top}};
      return;
    }
    if ((ht == HTCLOSE || ht == HTMINBUTTON || ht == HTMAXBUTTON) && ButtonEnabled(w, ht)) {
      w->pressedNcButton = ht;
      NcPaint(w);
      BeginNcTracking(w);
    } else if (ht == HTVSCROLL || ht == HTHSCROLL) {
      POINT o = WindowOrigin(w);
      ScrollBarMouse(w, ht == HTVSCROLL ? SB_VERT : SB_HORZ, {screen.x - o.x, screen.y - o.y},
                     WM_LBUTTONDOWN);
    }
    return;
  }
  int pressed = w->pressedNcButton;
  w->pressedNcButton = 0;
  if (pressed) NcPaint(w);
  if (!pressed || pressed != ht) return;
  LPARAM lp = MAKELPARAM((WORD)(short)screen.x, (WORD)(short)screen.y);
  if (ht == HTCLOSE) Send(w, WM_SYSCOMMAND, SC_CLOSE, lp);
  else if (ht == HTMINBUTTON && FromHandle(h)) Send(w, WM_SYSCOMMAND, SC_MINIMIZE, lp);
  else if (ht == HTMAXBUTTON && FromHandle(h)) Send(w, WM_SYSCOMMAND, SC_MAXIMIZE, lp);
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL, DWORD ex) {
  if (!r) return FALSE;
  RECT in = FrameInsets(style, ex, false);
  r->left -= in.left;
  r->top -= in.top;
  r->right += in.right;
  r->bottom += in.bottom;
  return TRUE;
}
