// The standard scroll bars of WS_VSCROLL / WS_HSCROLL windows: their state, the classic drawing
// in the non-client area, and the mouse on arrows, page areas and thumb, which sends WM_VSCROLL /
// WM_HSCROLL to the window (lParam null, as for the platform's standard bars).
#include <algorithm>

#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {

// The one press or drag in progress, shared by the bars of all windows; a null hwnd means none.
// ScrollBarMouse fills it on button down and clears it on button up, while the repeat timer and
// the painting read it.
struct Track {
  HWND hwnd = nullptr;
  int bar = SB_VERT;
  int part = -1;  // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, or SB_THUMBTRACK
  int grab = 0;   // mouse offset inside the thumb
  int trackPos = 0;
} track;

struct Geometry {
  RECT rc;  // window coordinates
  bool vertical;
  int length;                        // along the bar
  int arrow;                         // each arrow's length
  int thumbStart = 0, thumbLen = 0;  // along the bar, from rc's start; len 0: no thumb
};

bool Enabled(Wnd* w, int bar) {
  const ScrollBar& s = w->bars[bar];
  return !(w->style & WS_DISABLED) && !s.disabled && s.max > s.min;
}

// With 0..99 and a page of 10 this is 90, so the thumb can stand at 0 to 90. A page of 0 counts as
// 1, and a page that covers the range gives 0.
int Range(const ScrollBar& s) {  // positions the thumb can take, minus one
  int page = std::max<int>((int)s.page, 1);
  return std::max(0, s.max - s.min + 1 - page);
}

// pos is passed in so that a drag can be drawn where the mouse has it while the bar's own pos
// stays put. For a bar 200 long, range 0..99, page 25 and pos 75, the arrows take 16 each, the
// track is 168, the thumb 168 * 25 / 100 = 42, and it starts at 16 + 126 = 142, touching the far
// arrow at 184.
Geometry Measure(Wnd* w, int bar, int pos) {
  Geometry g;
  g.rc = ScrollBarRect(w, bar);
  g.vertical = bar == SB_VERT;
  g.length = g.vertical ? g.rc.bottom - g.rc.top : g.rc.right - g.rc.left;
  g.arrow = std::min(16, g.length / 2);
  int trackLen = g.length - 2 * g.arrow;
  const ScrollBar& s = w->bars[bar];
  // A track under 8 pixels has no thumb; this also keeps the clamp of the thumb length below
  // valid, as its lower bound is 8.
  if (!Enabled(w, bar) || trackLen < 8) return g;
  int span = s.max - s.min + 1;
  int len = s.page ? (int)((int64_t)trackLen * s.page / span) : 16;
  len = std::clamp(len, 8, trackLen);
  int rng = Range(s);
  // A range of 0 means the page covers everything, so there is nothing to divide by and the thumb
  // rests at the start.
  int off = rng ? (int)((int64_t)(trackLen - len) * (pos - s.min) / rng) : 0;
  g.thumbStart = g.arrow + std::clamp(off, 0, trackLen - len);
  g.thumbLen = len;
  return g;
}

RECT Part(const Geometry& g, int from, int to) {
  if (g.vertical) return {g.rc.left, g.rc.top + from, g.rc.right, g.rc.top + to};
  return {g.rc.left + from, g.rc.top, g.rc.left + to, g.rc.bottom};
}

void Arrow(FramePainter& c, RECT r, bool vertical, bool forward, bool enabled) {
  c.Button(r, false);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  auto draw = [&](int ox, int oy, COLORREF col) {
    // Four lines, 1, 3, 5 and 7 pixels wide, make the triangle, counted from its point.
    for (int i = 0; i < 4; ++i) {
      int half = i;
      if (vertical) {
        int y = forward ? cy + 1 - i : cy - 2 + i;  // the point leads
        c.Fill({cx - half + ox - 1, y + oy, cx + half + ox, y + oy + 1}, col);
      } else {
        int x = forward ? cx + 1 - i : cx - 2 + i;
        c.Fill({x + ox, cy - half + oy - 1, x + ox + 1, cy + half + oy}, col);
      }
    }
  };
  if (enabled) {
    draw(0, 0, GetSysColor(COLOR_BTNTEXT));
  } else {
    // The highlight copy, one pixel down and right, goes first so that the grey arrow covers most
    // of it and looks engraved.
    draw(1, 1, GetSysColor(COLOR_3DHILIGHT));
    draw(0, 0, GetSysColor(COLOR_GRAYTEXT));
  }
}

// Only the low 16 bits of pos fit in wParam: 70000 arrives as 4464. The handler may destroy the
// window, so callers look the handle up again before they go on.
void Send(Wnd* w, int bar, int code, int pos) {
  plat::user::Send(w, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), 0);
}

int Clamp(const ScrollBar& s, int pos) { return std::clamp(pos, s.min, s.min + Range(s)); }

// A window told WM_SETREDRAW FALSE draws nothing; its frame is painted again when it redraws.
void Repaint(Wnd* w) {
  if (w->noRedraw) w->ncPaint = true;
  else if (IsVisibleTree(w)) NcPaint(w);
}

// Holding an arrow or a page area repeats its command, first after a pause, then quickly, as
// long as the mouse stays on that part (a page area ends where the thumb has reached the mouse).
const UINT_PTR kRepeatTimer = 0xFFFFFFF0u;

// p is in window coordinates. The answer is -1 outside the bar and on a track without a thumb.
int PartAt(Wnd* w, int bar, POINT p) {
  Geometry g = Measure(w, bar, w->bars[bar].pos);
  if (!PtInRect(&g.rc, p)) return -1;
  int at = g.vertical ? p.y - g.rc.top : p.x - g.rc.left;
  if (at < g.arrow) return SB_LINEUP;
  if (at >= g.length - g.arrow) return SB_LINEDOWN;
  if (!g.thumbLen) return -1;
  if (at < g.thumbStart) return SB_PAGEUP;
  if (at >= g.thumbStart + g.thumbLen) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

void CALLBACK Repeat(HWND h, UINT, UINT_PTR, DWORD) {
  Wnd* w = FromHandle(h);
  if (!w || track.hwnd != h || track.part < 0 || track.part == SB_THUMBTRACK) {
    KillTimer(h, kRepeatTimer);
    return;
  }
  // Setting the same timer id again replaces the first pause of 400 ms with 50 ms.
  SetTimer(h, kRepeatTimer, 50, Repeat);
  POINT c;
  GetCursorPos(&c);
  POINT o = WindowOrigin(w);
  // Off the part nothing is sent, but the timer runs on, so the command resumes when the mouse
  // comes back with the button still held.
  if (PartAt(w, track.bar, {c.x - o.x, c.y - o.y}) == track.part) Send(w, track.bar, track.part, 0);
}

}  // namespace

bool ScrollBarVisible(Wnd* w, int bar) {
  return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// The bars lie just outside the client rectangle, in window coordinates, so the client area must
// already leave room for them.
RECT ScrollBarRect(Wnd* w, int bar) {
  const RECT& c = w->client;
  int sz = bar == SB_VERT ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
  if (bar == SB_VERT) return {c.right, c.top, c.right + sz, c.bottom};
  return {c.left, c.bottom, c.right, c.bottom + sz};
}

void PaintScrollBars(Wnd* w, FramePainter& c) {
  for (int bar : {SB_VERT, SB_HORZ}) {
    if (!ScrollBarVisible(w, bar)) continue;
    int pos = (track.hwnd == w->hwnd && track.bar == bar && track.part == SB_THUMBTRACK)
                  ? track.trackPos
                  : w->bars[bar].pos;
    Geometry g = Measure(w, bar, pos);
    bool en = Enabled(w, bar);
    // The track is the classic 50% pattern of highlight and face.
    RECT tr = Part(g, g.arrow, g.length - g.arrow);
    COLORREF hi = GetSysColor(COLOR_3DHILIGHT), face = GetSysColor(COLOR_BTNFACE);
    for (LONG y = tr.top; y < tr.bottom; ++y)
      for (LONG x = tr.left; x < tr.right; ++x)
        c.Fill({x, y, x + 1, y + 1}, ((x + y) & 1) ? face : hi);
    Arrow(c, Part(g, 0, g.arrow), g.vertical, false, en);
    Arrow(c, Part(g, g.length - g.arrow, g.length), g.vertical, true, en);
    if (g.thumbLen) c.Button(Part(g, g.thumbStart, g.thumbStart + g.thumbLen), false);
  }
  // The corner where both bars meet belongs to neither, so it is filled here.
  if (ScrollBarVisible(w, SB_VERT) && ScrollBarVisible(w, SB_HORZ)) {
    RECT v = ScrollBarRect(w, SB_VERT), h = ScrollBarRect(w, SB_HORZ);
    c.Fill({v.left, h.top, v.right, h.bottom}, GetSysColor(COLOR_BTNFACE));
  }
}

// A window destroyed during a drag ends the tracking here; *w is set only when the result is true.
bool ScrollTracking(Wnd** w) {
  Wnd* t = FromHandle(track.hwnd);
  if (!t) {
    track.hwnd = nullptr;
    return false;
  }
  *w = t;
  return true;
}

void ResetScroll() { track = Track{}; }

int ScrollTrackingHit() { return track.bar == SB_VERT ? HTVSCROLL : HTHSCROLL; }

// bar counts only for the button press; moves and the release go to the bar held in track.
void ScrollBarMouse(Wnd* w, int bar, POINT p, UINT msg) {
  HWND h = w->hwnd;
  if (msg == WM_LBUTTONDOWN) {
    if (bar < 0 || !Enabled(w, bar)) return;
    Geometry g = Measure(w, bar, w->bars[bar].pos);
    int at = g.vertical ? p.y - g.rc.top : p.x - g.rc.left;
    // trackPos starts at the current position, so a move that leaves the thumb there sends
    // nothing.
    track = Track{h, bar, -1, 0, w->bars[bar].pos};
    if (at < g.arrow) {
      track.part = SB_LINEUP;
    } else if (at >= g.length - g.arrow) {
      track.part = SB_LINEDOWN;
    } else if (g.thumbLen && at < g.thumbStart) {
      track.part = SB_PAGEUP;
    } else if (g.thumbLen && at >= g.thumbStart + g.thumbLen) {
      track.part = SB_PAGEDOWN;
    } else if (g.thumbLen) {
      track.part = SB_THUMBTRACK;
      // Keeping this offset stops the thumb from jumping to put its start under the mouse.
      track.grab = at - g.thumbStart;
      return;
    } else {
      track.hwnd = nullptr;
      return;
    }
    Send(w, bar, track.part, 0);
    if (FromHandle(h)) SetTimer(h, kRepeatTimer, 400, Repeat);
    return;
  }
  bar = track.bar;
  if (msg == WM_MOUSEMOVE) {
    if (track.part != SB_THUMBTRACK) return;
    Geometry g = Measure(w, bar, w->bars[bar].pos);
    const ScrollBar& s = w->bars[bar];
    int at = (g.vertical ? p.y - g.rc.top : p.x - g.rc.left) - track.grab;
    int trackLen = g.length - 2 * g.arrow - g.thumbLen;
    int rng = Range(s);
    int pos = s.min;
    // Half the divisor is added to round to the nearest position: with 126 pixels of travel, a
    // range of 75 and the thumb 63 pixels along, (4725 + 63) / 126 gives 38. A thumb that fills
    // the track has no travel and stays at the minimum.
    if (trackLen > 0)
      pos = s.min + (int)(((int64_t)(at - g.arrow) * rng + trackLen / 2) / trackLen);
    pos = Clamp(s, pos);
    if (pos != track.trackPos) {
      // Both copies are stored before the message goes out, so they are current while the handler
      // runs.
      track.trackPos = pos;
      w->bars[bar].trackPos = pos;
      Send(w, bar, SB_THUMBTRACK, pos);
      if (Wnd* again = FromHandle(h)) Repaint(again);
    }
    return;
  }
  if (msg == WM_LBUTTONUP) {
    // Tracking is cleared before the messages are sent, and the last repaint then uses the bar's
    // own pos: the thumb goes back unless the program has set the new position.
    Track t = track;
    track = Track{};
    KillTimer(h, kRepeatTimer);
    if (t.part == SB_THUMBTRACK) Send(w, bar, SB_THUMBPOSITION, t.trackPos);
    if (FromHandle(h)) Send(w, bar, SB_ENDSCROLL, 0);
    if (Wnd* again = FromHandle(h)) Repaint(again);
  }
}

}  // namespace plat::user

using namespace plat::user;

static bool StdBar(HWND h, int bar, Wnd** w) {
  *w = FromHandle(h);
  return *w && (bar == SB_VERT || bar == SB_HORZ);
}

// Range, page and position are applied in that order because each limits the next: 0..99 with a
// page of 30 turns a position of 90 into 70. The result is the position after this limit.
int WINAPI SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
  Wnd* w;
  if (!si || !StdBar(h, bar, &w)) return 0;
  ScrollBar& s = w->bars[bar];
  if (si->fMask & SIF_RANGE) s.min = si->nMin, s.max = std::max(si->nMin, si->nMax);
  if (si->fMask & SIF_PAGE) s.page = si->nPage;
  s.page = std::min<UINT>(s.page, (UINT)std::max(0, s.max - s.min + 1));
  if (si->fMask & SIF_POS) s.pos = si->nPos;
  // Done even when no position is given, since a new range or page can leave the old one out of
  // bounds.
  s.pos = Clamp(s, s.pos);
  // With 0..9 a page of 10 shows everything and the bar is not needed; a page of 9 still needs it.
  if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
    // A bar that has nothing to scroll goes away, unless it is asked to stay disabled.
    bool needed = s.max > s.min && (s.page == 0 || (int)s.page <= s.max - s.min);
    if (si->fMask & SIF_DISABLENOSCROLL) {
      if (!ScrollBarVisible(w, bar)) ShowScrollBar(h, bar, TRUE);
      s.disabled = !needed;
    } else if (needed != ScrollBarVisible(w, bar)) {
      ShowScrollBar(h, bar, needed);
    }
  }
  // Showing or hiding the bar resizes the frame through SetWindowPos, whose messages can end with
  // the window destroyed.
  if (!FromHandle(h)) return 0;
  if (redraw) Repaint(w);
  return s.pos;
}

BOOL WINAPI ShowScrollBar(HWND h, int bar, BOOL show) {
  Wnd* w = FromHandle(h);
  if (!w) return FALSE;
  DWORD bits = bar == SB_VERT   ? WS_VSCROLL
               : bar == SB_HORZ ? WS_HSCROLL
               : bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL)
                                : 0;
  if (!bits) return FALSE;
  DWORD ns = show ? (w->style | bits) : (w->style & ~bits);
  // An unchanged style returns early and spares the window a frame change.
  if (ns == w->style) return TRUE;
  w->style = ns;
  // SWP_FRAMECHANGED has the client area worked out again, which makes or takes back the room for
  // the bar.
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
