// GDI scaling: a window laid out for 96 DPI drawn at its display's DPI. A coordinate v of the
// window falls on device pixel floor(v * dpi / 96), so shapes that meet at 96 DPI still meet, none
// overlaps, and a one-pixel line or block becomes the device pixels between its two scaled edges.
// A device pixel d belongs to the coordinate whose scaled span holds it.
//   kUnscaled ToDevice FromDevice RectToDevice RectFromDevice
#pragma once

#include "platform/base/wintypes.h"

namespace plat::base {

constexpr int kUnscaled = 96;

inline long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

inline long long ToDevice(long long v, int dpi) {
  return dpi == kUnscaled ? v : FloorDiv(v * dpi, kUnscaled);
}

// The largest v with ToDevice(v) <= d: the inverse for every dpi of 96 or more.
inline long long FromDevice(long long d, int dpi) {
  if (dpi == kUnscaled) return d;
  return FloorDiv((d + 1) * kUnscaled + dpi - 1, dpi) - 1;
}

inline RECT RectToDevice(const RECT& r, int dpi) {
  return RECT{static_cast<LONG>(ToDevice(r.left, dpi)), static_cast<LONG>(ToDevice(r.top, dpi)),
              static_cast<LONG>(ToDevice(r.right, dpi)),
              static_cast<LONG>(ToDevice(r.bottom, dpi))};
}

// The coordinates whose device pixels the device rectangle touches.
inline RECT RectFromDevice(const RECT& r, int dpi) {
  if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
  return RECT{static_cast<LONG>(FromDevice(r.left, dpi)), static_cast<LONG>(FromDevice(r.top, dpi)),
              static_cast<LONG>(FromDevice(r.right - 1, dpi) + 1),
              static_cast<LONG>(FromDevice(r.bottom - 1, dpi) + 1)};
}

}  // namespace plat::base
