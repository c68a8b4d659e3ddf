// Shared inside the GDI room: the object and DC records behind the handles, and the canvas a
// drawing call works on (pixels, logical-to-buffer offset and effective clip).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/layer/pixels.h"
#include "platform/base/layer/rect.h"
#include "platform/base/layer/scale.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/layer/target.h"

namespace plat::gdi {

struct FontInstance;  // text.cpp: the FreeType face at one size, with metrics and glyph cache

enum class Kind { Pen, Brush, Font, Bitmap };

struct Object {
  Kind kind = Kind::Pen;
  void* handle = nullptr;
  bool stock = false;
  bool deleted = false;  // DeleteObject while selected: freed once no DC holds it
  int refs = 0;          // DCs that hold it selected
  // pen and brush
  int style = 0;
  int hatch = 0;
  COLORREF color = 0;
  int sysColor = -1;  // a system colour brush follows its colour index
  // bitmap
  uint32_t* bits = nullptr;
  base::PixelMemory pixels;  // what bits points into when the bitmap owns its pixels
  bool dib = false;
  bool bottomUp = false;
  int width = 0, height = 0;
  HDC selectedInto = nullptr;
  // font
  LOGFONTW lf{};
  std::shared_ptr<FontInstance> instance;
  // The same font made at a GDI-scaled DC's DPI, for drawing there (measuring stays at 96).
  std::shared_ptr<FontInstance> scaledInstance;
  int scaledDpi = 0;
  ~Object();
};

struct DcState {
  Object* pen = nullptr;
  Object* brush = nullptr;
  Object* font = nullptr;
  Object* bitmap = nullptr;  // memory DCs
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  POINT viewportOrg{0, 0};
  bool hasClip = false;
  RECT clip{0, 0, 0, 0};  // device coordinates
};

struct Dc {
  bool memory = false;
  Target target;  // target DCs
  DcState s;
};

// What one drawing call paints into. buffer x = ToDevice(logical x + offX): offX and devX are in
// unscaled (96-DPI) coordinates of the buffer, and a GDI-scaled target maps them onto its device
// pixels (dpi above 96); everything else is drawn one to one.
struct Canvas {
  Target t;
  RECT clip{0, 0, 0, 0};  // buffer coordinates, inside the buffer; may be empty
  int offX = 0, offY = 0;
  int devX = 0, devY = 0;  // the DC's origin, unscaled (hatches and dots are aligned to it)
  int dpi = base::kUnscaled;
  bool Scaled() const { return dpi != base::kUnscaled; }
  bool Contains(long long x, long long y) const {
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
  }
  long long Map(long long unscaled) const { return base::ToDevice(unscaled, dpi); }
  long long Unmap(long long device) const { return base::FromDevice(device, dpi); }
  long long X(long long logical) const { return Map(logical + offX); }
  long long Y(long long logical) const { return Map(logical + offY); }
  // A logical rectangle in buffer coordinates, clamped so that no later sum overflows.
  RECT ToBuffer(long long l, long long t, long long r, long long b) const {
    return RECT{Clamp(X(l)), Clamp(Y(t)), Clamp(X(r)), Clamp(Y(b))};
  }
  RECT ToBuffer(const RECT& r) const { return ToBuffer(r.left, r.top, r.right, r.bottom); }
  static LONG Clamp(long long v) {
    const long long lim = 1LL << 30;
    return static_cast<LONG>(v < -lim ? -lim : v > lim ? lim : v);
  }
};

Dc* FindDc(HDC dc);
Object* FindObject(HGDIOBJ h, Kind kind);
Object* FindAnyObject(HGDIOBJ h);
// False when the DC draws nowhere (unknown, or a memory DC holding only its default bitmap).
bool MakeCanvas(Dc* dc, Canvas* out);
Object* SysColorBrushObject(int index);

inline uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ToColorref(uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
// Binary raster operation R2_* on 24-bit colours.
inline uint32_t Rop2(int rop, uint32_t pen, uint32_t dst) {
  switch (rop) {
    case R2_COPYPEN: return pen;
    case R2_XORPEN: return (pen ^ dst) & 0xFFFFFFu;
    case R2_NOT: return ~dst & 0xFFFFFFu;
    case R2_NOP: return dst;
    default: break;
  }
  // The code minus one is the truth table: bit (2 * pen + dst) gives the result.
  unsigned t = static_cast<unsigned>(rop - 1) & 15u;
  uint32_t r = 0;
  if (t & 8u) r |= pen & dst;
  if (t & 4u) r |= pen & ~dst;
  if (t & 2u) r |= ~pen & dst;
  if (t & 1u) r |= ~pen & ~dst;
  return r & 0xFFFFFFu;
}
// The 8 x 8 hatch cells as Wine draws them with the brush origin at 0, 0: horizontal lines in row
// 3, vertical ones in column 4 (the documentation leaves the phase open).
inline bool HatchBit(int hatch, int px, int py) {
  px &= 7;
  py &= 7;
  switch (hatch) {
    case HS_HORIZONTAL: return py == 3;
    case HS_VERTICAL: return px == 4;
    case HS_FDIAGONAL: return px == py;
    case HS_BDIAGONAL: return px == 7 - py;
    case HS_CROSS: return px == 4 || py == 3;
    case HS_DIAGCROSS: return px == py || px == 7 - py;
    default: return false;
  }
}

// Whether buffer pixel (x, y) of the canvas is a hatch line: the 8 x 8 cell laid over the unscaled
// coordinates, each of its lines one device pixel wide at the first device pixel of its row or
// column, so a scaled hatch keeps hairlines where they fall at 96 DPI.
inline bool HatchAt(const Canvas& c, int hatch, int x, int y) {
  if (!c.Scaled()) return HatchBit(hatch, x - c.devX, y - c.devY);
  long long ux = c.Unmap(x), uy = c.Unmap(y);
  int px = static_cast<int>(ux - c.devX), py = static_cast<int>(uy - c.devY);
  bool firstX = c.Map(ux) == x, firstY = c.Map(uy) == y;
  switch (hatch) {
    case HS_HORIZONTAL: return firstY && HatchBit(hatch, px, py);
    case HS_VERTICAL: return firstX && HatchBit(hatch, px, py);
    case HS_CROSS:
      return (firstX && HatchBit(HS_VERTICAL, px, py)) ||
             (firstY && HatchBit(HS_HORIZONTAL, px, py));
    default: return firstX && firstY && HatchBit(hatch, px, py);
  }
}

// Fill buffer row y from x0 to x1 (exclusive, already clipped) with a brush combined by R2 op.
void FillSpan(const Canvas& c, const DcState& s, const Object* brush, int rop2, int y, int x0,
              int x1);
// Fill a rectangle in buffer coordinates (clipped here) with a brush.
void FillBufferRect(const Canvas& c, const DcState& s, const Object* brush, int rop2, RECT r);

}  // namespace plat::gdi
