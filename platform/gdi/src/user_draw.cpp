// The User32 drawing helpers FillRect, FrameRect and DrawFocusRect, drawn in the classic Windows
// look (DrawTextW is in text.cpp, GetSysColor and GetSysColorBrush in objects.cpp).
#include <algorithm>

#include "platform/gdi/src/internal.h"

namespace plat::gdi {
namespace {

// A brush argument may also be a system colour index plus one, as the platform allows.
Object* ResolveBrush(HBRUSH b) {
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  if (v >= 1 && v <= 31) return SysColorBrushObject(static_cast<int>(v) - 1);
  return FindObject(b, Kind::Brush);
}

RECT ClampRect(const RECT& r) {
  return RECT{Canvas::Clamp(r.left), Canvas::Clamp(r.top), Canvas::Clamp(r.right),
              Canvas::Clamp(r.bottom)};
}

struct Painter {
  Dc* dc = nullptr;
  Canvas c;
  bool ok = false;
  explicit Painter(HDC h) : dc(FindDc(h)) { ok = MakeCanvas(dc, &c); }
  RECT ToBuffer(const RECT& r) const { return c.ToBuffer(r); }
  void Fill(const RECT& logical, const Object* brush, int rop2 = R2_COPYPEN) {
    FillBufferRect(c, dc->s, brush, rop2, ToBuffer(logical));
  }
  void FillColor(const RECT& logical, COLORREF color) {
    Object solid;
    solid.kind = Kind::Brush;
    solid.color = color;
    Fill(logical, &solid);
  }
};

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

int WINAPI FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  Painter p(h);
  Object* b = ResolveBrush(brush);
  if (!p.dc || !rect || !b) return 0;
  if (p.ok) p.Fill(*rect, b);
  return 1;
}

int WINAPI FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
  Painter p(h);
  Object* b = ResolveBrush(brush);
  if (!p.dc || !rect || !b) return 0;
  RECT r = ClampRect(*rect);
  if (!p.ok || r.right <= r.left || r.bottom <= r.top) return 1;
  p.Fill(RECT{r.left, r.top, r.right, r.top + 1}, b);
  if (r.bottom - 1 > r.top) p.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, b);
  p.Fill(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, b);
  if (r.right - 1 > r.left) p.Fill(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, b);
  return 1;
}

// An XOR of every other pixel of the one-pixel frame, so drawing it twice removes it.
BOOL WINAPI DrawFocusRect(HDC h, const RECT* rect) {
  Painter p(h);
  if (!p.dc || !rect) return FALSE;
  if (!p.ok) return TRUE;
  RECT b = p.ToBuffer(*rect);
  if (b.right <= b.left || b.bottom <= b.top) return TRUE;
  auto dot = [&](int x, int y) {
    if (((x - p.c.Map(p.c.devX)) + (y - p.c.Map(p.c.devY))) & 1) return;
    if (!p.c.Contains(x, y)) return;
    uint32_t* px = p.c.t.Pixel(x, y);
    *px = ~*px & 0xFFFFFFu;
  };
  int xa = std::max<int>(b.left, p.c.clip.left), xb = std::min<int>(b.right, p.c.clip.right);
  int ya = std::max<int>(b.top + 1, p.c.clip.top),
      yb = std::min<int>(b.bottom - 1, p.c.clip.bottom);
  for (int x = xa; x < xb; ++x) {
    dot(x, b.top);
    if (b.bottom - 1 > b.top) dot(x, b.bottom - 1);
  }
  for (int y = ya; y < yb; ++y) {
    dot(b.left, y);
    if (b.right - 1 > b.left) dot(b.right - 1, y);
  }
  return TRUE;
}
