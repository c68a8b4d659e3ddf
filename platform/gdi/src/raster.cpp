// Raster operations over a DC's pixels: brush spans, PatBlt, pixels, and the filled shapes
// Rectangle and Polygon with the platform's exclusive right and bottom edges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/src/internal.h"

namespace plat::gdi {

namespace {

COLORREF BrushColor(const Object* b) {
  return b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->color;
}

unsigned Rop3Index(DWORD rop) { return (rop >> 16) & 0xFFu; }

bool UsesSource(unsigned t) { return ((t >> 2) & 0x33u) != (t & 0x33u); }

// A ternary operation that ignores the source, as the equivalent binary R2_* code.
int Rop3ToRop2(unsigned t) {
  unsigned table = (t & 1u) | (t & 2u) | ((t >> 2) & 4u) | ((t >> 2) & 8u);
  return static_cast<int>(table) + 1;
}

void Plot(const Canvas& c, int rop2, uint32_t color, int x, int y) {
  if (!c.Contains(x, y)) return;
  uint32_t* p = c.t.Pixel(x, y);
  *p = Rop2(rop2, color, *p & 0xFFFFFFu);
}

const Object* DrawingPen(const DcState& s) {
  return s.pen && s.pen->style != PS_NULL ? s.pen : nullptr;
}

// Buffer-coordinate line from a to b, end point excluded, clipped pixel by pixel but iterating
// only over the part that can reach the clip.
void DrawLine(const Canvas& c, int rop2, uint32_t color, long long x0, long long y0, long long x1,
              long long y1) {
  long long dx = x1 - x0, dy = y1 - y0;
  long long steps = std::max(std::llabs(dx), std::llabs(dy));
  if (steps == 0) return;
  double lo = 0, hi = static_cast<double>(steps);
  auto limit = [&](long long p0, long long d, long long minv, long long maxv) {
    if (d == 0) {
      if (p0 < minv || p0 >= maxv) hi = -1;
      return;
    }
    double a = static_cast<double>(minv - 1 - p0) * steps / d;
    double b = static_cast<double>(maxv + 1 - p0) * steps / d;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  };
  limit(x0, dx, c.clip.left, c.clip.right);
  limit(y0, dy, c.clip.top, c.clip.bottom);
  if (hi < lo) return;
  long long i0 = std::max(0LL, static_cast<long long>(std::floor(lo)) - 1);
  long long i1 = std::min(steps, static_cast<long long>(std::ceil(hi)) + 1);
  auto at = [&](long long p0, long long d, long long i) {
    // Nearest pixel to p0 + d * i / steps, halves rounded down.
    __int128 num = static_cast<__int128>(2 * d) * i + steps, den = 2 * static_cast<__int128>(steps);
    __int128 q = num >= 0 ? num / den : -((-num + den - 1) / den);
    return p0 + static_cast<long long>(q);
  };
  for (long long i = i0; i < i1; ++i) {
    long long x = at(x0, dx, i), y = at(y0, dy, i);
    if (x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom)
      Plot(c, rop2, color, static_cast<int>(x), static_cast<int>(y));
  }
}

}  // namespace

void FillSpan(const Canvas& c, const DcState& s, const Object* brush, int rop2, int y, int x0,
              int x1) {
  if (!brush || brush->style == BS_NULL || x0 >= x1 || rop2 == R2_NOP) return;
  uint32_t* row = c.t.Pixel(0, y);
  uint32_t fg = ToPixel(BrushColor(brush));
  if (brush->style != BS_HATCHED) {
    if (rop2 == R2_COPYPEN) {
      std::fill(row + x0, row + x1, fg);
    } else {
      for (int x = x0; x < x1; ++x) row[x] = Rop2(rop2, fg, row[x] & 0xFFFFFFu);
    }
    return;
  }
  // The hatch is an 8 x 8 pattern aligned to the DC's origin (plus the brush origin). Its
  // background takes the background colour when OPAQUE, through the same R2 operation, so an
  // XOR hatch drawn twice restores every pixel; TRANSPARENT leaves the background untouched.
  bool opaque = s.bkMode == OPAQUE;
  uint32_t bk = ToPixel(s.bkColor & 0xFFFFFFu);
  for (int x = x0; x < x1; ++x) {
    if (HatchAt(c, brush->hatch, x, y)) row[x] = Rop2(rop2, fg, row[x] & 0xFFFFFFu);
    else if (opaque) row[x] = Rop2(rop2, bk, row[x] & 0xFFFFFFu);
  }
}

void FillBufferRect(const Canvas& c, const DcState& s, const Object* brush, int rop2, RECT r) {
  if (!base::Intersect(&r, r, c.clip)) return;
  for (int y = r.top; y < r.bottom; ++y) FillSpan(c, s, brush, rop2, y, r.left, r.right);
}

}  // namespace plat::gdi

using namespace plat::gdi;

BOOL WINAPI PatBlt(HDC h, int x, int y, int w, int hgt, DWORD rop) {
  Dc* dc = FindDc(h);
  if (!dc) return FALSE;
  unsigned t = Rop3Index(rop);
  if (UsesSource(t)) return FALSE;
  Canvas c;
  if (!MakeCanvas(dc, &c)) return TRUE;
  long long lx = x, ly = y, lw = w, lh = hgt;
  if (lw < 0) {
    lx += lw;
    lw = -lw;
  }
  if (lh < 0) {
    ly += lh;
    lh = -lh;
  }
  RECT r = c.ToBuffer(lx, ly, lx + lw, ly + lh);
  int rop2 = Rop3ToRop2(t);
  // Operations that ignore the pattern work with any brush, the null brush included.
  bool usesPattern = ((t >> 4) & 0x0Fu) != (t & 0x0Fu);
  if (!usesPattern) {
    static Object solid = [] {
      Object o;
      o.kind = Kind::Brush;
      o.style = BS_SOLID;
      return o;
    }();
    FillBufferRect(c, dc->s, &solid, rop2, r);
    return TRUE;
  }
  FillBufferRect(c, dc->s, dc->s.brush, rop2, r);
  return TRUE;
}

// On a GDI-scaled DC one logical pixel is the block of device pixels it scales to.
COLORREF WINAPI SetPixel(HDC h, int x, int y, COLORREF color) {
  Canvas c;
  if (!MakeCanvas(FindDc(h), &c)) return CLR_INVALID;
  long long bx = c.X(x), by = c.Y(y);
  if (!c.Contains(bx, by)) return CLR_INVALID;
  RECT block{static_cast<LONG>(bx), static_cast<LONG>(by),
             Canvas::Clamp(c.X(static_cast<long long>(x) + 1)),
             Canvas::Clamp(c.Y(static_cast<long long>(y) + 1))};
  plat::base::Intersect(&block, block, c.clip);
  for (LONG yy = block.top; yy < block.bottom; ++yy)
    std::fill(c.t.Pixel(block.left, yy), c.t.Pixel(block.right, yy), ToPixel(color & 0xFFFFFFu));
  return color & 0xFFFFFFu;
}

COLORREF WINAPI GetPixel(HDC h, int x, int y) {
  Canvas c;
  if (!MakeCanvas(FindDc(h), &c)) return CLR_INVALID;
  long long bx = c.X(x), by = c.Y(y);
  if (!c.Contains(bx, by)) return CLR_INVALID;
  return ToColorref(*c.t.Pixel(static_cast<int>(bx), static_cast<int>(by)));
}

// The rectangle covers [left, right) x [top, bottom) after ordering its corners: the pen draws the
// one-pixel frame inside it and the brush the interior. With the null pen the platform makes the
// figure one pixel smaller in both directions, so the fill covers [left, right - 1) x
// [top, bottom - 1).
BOOL WINAPI Rectangle(HDC h, int left, int top, int right, int bottom) {
  Dc* dc = FindDc(h);
  if (!dc) return FALSE;
  Canvas c;
  if (!MakeCanvas(dc, &c)) return TRUE;
  long long L = std::min(left, right), R = std::max(left, right);
  long long T = std::min(top, bottom), B = std::max(top, bottom);
  auto box = [&](long long l, long long t, long long r, long long b) {
    return c.ToBuffer(l, t, r, b);
  };
  const Object* pen = DrawingPen(dc->s);
  if (!pen) {
    FillBufferRect(c, dc->s, dc->s.brush, dc->s.rop2, box(L, T, R - 1, B - 1));
    return TRUE;
  }
  if (R <= L || B <= T) return TRUE;
  FillBufferRect(c, dc->s, dc->s.brush, dc->s.rop2, box(L + 1, T + 1, R - 1, B - 1));
  // The frame, each pixel once so an XOR frame also undoes itself.
  RECT rows[2] = {box(L, T, R, T + 1), box(L, B - 1, R, B)};
  RECT cols[2] = {box(L, T + 1, L + 1, B - 1), box(R - 1, T + 1, R, B - 1)};
  int nrows = B - 1 > T ? 2 : 1, ncols = R - 1 > L ? 2 : 1;
  Object solid;
  solid.kind = Kind::Brush;
  solid.color = pen->color;
  for (int i = 0; i < nrows; ++i) FillBufferRect(c, dc->s, &solid, dc->s.rop2, rows[i]);
  for (int i = 0; i < ncols; ++i) FillBufferRect(c, dc->s, &solid, dc->s.rop2, cols[i]);
  return TRUE;
}

// Scan-line fill that takes a pixel when its centre lies inside the polygon (ALTERNATE or
// WINDING). With integer vertices no centre lies on an edge, so a pixel on the right or bottom
// boundary is never taken: the same exclusive convention as the platform's polygon fill.
BOOL WINAPI Polygon(HDC h, const POINT* pts, int count) {
  Dc* dc = FindDc(h);
  if (!dc || !pts || count < 2) return FALSE;
  Canvas c;
  if (!MakeCanvas(dc, &c)) return TRUE;
  // The vertices on the buffer's pixel grid; a GDI-scaled DC fills at the device resolution.
  std::vector<POINT> v(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    v[static_cast<size_t>(i)] = POINT{Canvas::Clamp(c.X(pts[i].x)), Canvas::Clamp(c.Y(pts[i].y))};
  long long minY = v[0].y, maxY = v[0].y;
  for (int i = 1; i < count; ++i) {
    minY = std::min<long long>(minY, v[static_cast<size_t>(i)].y);
    maxY = std::max<long long>(maxY, v[static_cast<size_t>(i)].y);
  }
  long long y0 = std::max<long long>(minY, c.clip.top);
  long long y1 = std::min<long long>(maxY, c.clip.bottom);
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (long long y = y0; y < y1; ++y) {
    double yc = static_cast<double>(y) + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& a = v[static_cast<size_t>(i)];
      const POINT& b = v[static_cast<size_t>((i + 1) % count)];
      if (a.y == b.y) continue;
      double ay = a.y, by = b.y;
      if (!((yc >= ay && yc < by) || (yc >= by && yc < ay))) continue;
      double x = a.x + (yc - ay) * (static_cast<double>(b.x) - a.x) / (by - ay);
      xs.push_back(Cross{x, b.y > a.y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    auto span = [&](double xa, double xb) {
      // Pixels whose centre x + 0.5 lies in [xa, xb).
      double fa = std::ceil(xa - 0.5), fb = std::ceil(xb - 0.5);
      long long a = static_cast<long long>(std::max<double>(fa, c.clip.left));
      long long b = static_cast<long long>(std::min<double>(fb, c.clip.right));
      if (a < b)
        FillSpan(c, dc->s, dc->s.brush, dc->s.rop2, static_cast<int>(y), static_cast<int>(a),
                 static_cast<int>(b));
    };
    if (dc->s.polyFillMode == WINDING) {
      int wind = 0;
      for (size_t k = 0; k + 1 < xs.size(); ++k) {
        wind += xs[k].dir;
        if (wind != 0) span(xs[k].x, xs[k + 1].x);
      }
    } else {
      for (size_t k = 0; k + 1 < xs.size(); k += 2) span(xs[k].x, xs[k + 1].x);
    }
  }
  if (const Object* pen = DrawingPen(dc->s)) {
    for (int i = 0; i < count; ++i) {
      const POINT& a = v[static_cast<size_t>(i)];
      const POINT& b = v[static_cast<size_t>((i + 1) % count)];
      DrawLine(c, dc->s.rop2, ToPixel(pen->color), a.x, a.y, b.x, b.y);
    }
  }
  return TRUE;
}
