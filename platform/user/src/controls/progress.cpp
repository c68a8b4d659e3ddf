// The progress bar ("msctls_progress32"): a range, a position and a step, drawn as classic blue
// chunks (or one smooth bar with PBS_SMOOTH) on the button face inside a static edge. Every change
// is painted at once, so a bar moved by a long handler that takes no messages still shows its
// progress.
#include <algorithm>

#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

struct Progress {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
};

int Clamp(const Progress& p, long long v) {
  long long lo = std::min(p.low, p.high), hi = std::max(p.low, p.high);
  return static_cast<int>(std::clamp(v, lo, hi));
}

void SetPos(HWND hwnd, Progress* p, long long v) {
  int next = Clamp(*p, v);
  if (next != p->pos) {
    p->pos = next;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
  }
}

LRESULT SetRange(HWND hwnd, Progress* p, int low, int high) {
  LRESULT old = MAKELONG(p->low, p->high);
  p->low = low;
  p->high = high;
  p->pos = Clamp(*p, p->pos);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  return old;
}

void Paint(HWND hwnd, const Progress* p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RECT in = rc;
  InflateRect(&in, -1, -1);
  int width = in.right - in.left, height = in.bottom - in.top;
  long long span = static_cast<long long>(p->high) - p->low;
  if (width > 0 && height > 0 && span > 0) {
    int filled = static_cast<int>((static_cast<long long>(p->pos) - p->low) * width / span);
    HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
    if (StyleOf(hwnd) & PBS_SMOOTH) {
      RECT r{in.left, in.top, in.left + filled, in.bottom};
      FillRect(dc, &r, bar);
    } else {
      // Classic chunks, as Wine draws them: two thirds of the inner height wide, rounded, with
      // gaps of two pixels; every chunk that starts inside the filled width is drawn whole, and the
      // last one of a full bar is cut at the inner edge, so a full bar is filled to its end.
      int chunk = std::max(1, (height * 2 + 1) / 3);
      for (int x = in.left; x < in.left + filled; x += chunk + 2) {
        RECT r{x, in.top, std::min<int>(x + chunk, in.right), in.bottom};
        FillRect(dc, &r, bar);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

// --- One handler per message --------------------------------------------------------------------

LRESULT OnGetRange(const Progress* p, WPARAM wParam, LPARAM lParam) {
  if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
    r->iLow = p->low;
    r->iHigh = p->high;
  }
  return wParam ? p->low : p->high;
}

LRESULT OnSetPos(HWND hwnd, Progress* p, WPARAM wParam) {
  int old = p->pos;
  SetPos(hwnd, p, static_cast<int>(wParam));
  return old;
}

LRESULT OnDeltaPos(HWND hwnd, Progress* p, WPARAM wParam) {
  int old = p->pos;
  SetPos(hwnd, p, static_cast<long long>(p->pos) + static_cast<int>(wParam));
  return old;
}

LRESULT OnSetStep(Progress* p, WPARAM wParam) {
  int old = p->step;
  p->step = static_cast<int>(wParam);
  return old;
}

LRESULT OnStepIt(HWND hwnd, Progress* p) {
  // Past the end the bar starts over from the beginning (the overshoot carried into the range).
  int old = p->pos;
  long long next = static_cast<long long>(p->pos) + p->step;
  long long span = static_cast<long long>(p->high) - p->low;
  if (span > 0 && next > p->high) next = p->low + (next - p->low) % span;
  if (span > 0 && next < p->low) next = p->high - (p->high - next) % span;
  SetPos(hwnd, p, next);
  return old;
}

// A border asked for is drawn as a static edge (shadow above and left, highlight below and
// right), as Wine shows the bar of a dialog template: WS_BORDER gives way to WS_EX_STATICEDGE, one
// pixel wide like the border.
LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  DWORD style = StyleOf(hwnd);
  if (style & WS_BORDER) {
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(style & ~WS_BORDER));
    SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
  }
  return DefWindowProcW(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT Dispatch(HWND hwnd, Progress* p, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(hwnd, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, p); return 0;
    case PBM_SETRANGE: return SetRange(hwnd, p, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(hwnd, p, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: return OnGetRange(p, wParam, lParam);
    case PBM_SETPOS: return OnSetPos(hwnd, p, wParam);
    case PBM_GETPOS: return p->pos;
    case PBM_DELTAPOS: return OnDeltaPos(hwnd, p, wParam);
    case PBM_SETSTEP: return OnSetStep(p, wParam);
    case PBM_STEPIT: return OnStepIt(hwnd, p);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RunControl<Progress>(hwnd, msg, wParam, lParam, Dispatch);
}

}  // namespace plat::controls
