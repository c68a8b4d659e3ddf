// The door between GDI and the rooms that hand it pixels (the window core) or read them (GDI+).
// A device context draws into a Target: 32-bit 0x00RRGGBB pixels addressed through row 0 and a row
// step that may be negative (a bottom-up DIB section), a logical origin and a clip rectangle.
// A target of a GDI-scaled window carries the DPI its pixels are drawn at: every coordinate of its
// DCs then falls on the device pixels base::ToDevice gives (the window's 96-DPI layout drawn once
// at the display's resolution); every other target is drawn one to one (dpi 96).
//   Target CreateTargetDC DeleteTargetDC GetTarget
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"

namespace plat::gdi {

struct Target {
  uint32_t* row0 = nullptr;   // first pixel of the top row
  ptrdiff_t rowStep = 0;      // pixels from one row to the row below it
  int width = 0, height = 0;  // size of the whole pixel buffer
  POINT origin{0, 0};         // logical (0, 0) in unscaled buffer coordinates
  RECT clip{0, 0, 0, 0};      // buffer (device) coordinates; drawing never leaves it
  int dpi = 96;               // the DPI the buffer is drawn at for a 96-DPI layout
  uint32_t* Pixel(int x, int y) const { return row0 + rowStep * y + x; }
};

// A DC drawing into pixels owned by someone else (a window's buffer). The window core makes one for
// GetDC and BeginPaint and deletes it on ReleaseDC and EndPaint.
HDC CreateTargetDC(const Target& t);
void DeleteTargetDC(HDC dc);
// Where a DC draws now: a target DC's target, or a memory DC's selected bitmap (origin 0, 0, clip
// the whole bitmap). False for an unknown handle or a memory DC with no bitmap.
bool GetTarget(HDC dc, Target* out);

}  // namespace plat::gdi
