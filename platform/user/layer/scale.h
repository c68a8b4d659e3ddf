// The window core's door for GDI scaling. A top-level window made by a GDI-scaled thread keeps its
// 96-DPI layout (what the program sees of every rectangle, point and mouse position) and has its
// pixels drawn at its display's DPI; its place on the screen scales too (the program's screen is
// the display at 96 DPI), its pixels counted from that place. These map the
// program's coordinates onto the pixels the display shows, for whoever must speak of what is on
// the screen: the test driver's input and looks, an accessibility bridge's object extents.
//   PixelDpi ClientToPixels ScreenPixelRect
#pragma once

#include "platform/base/wintypes.h"

namespace plat::user {

// The DPI w's top-level window is drawn at for its 96-DPI layout: 96 when it is drawn one to one
// (not GDI-scaled, or on a 96-DPI display); 0 for an unknown window.
int PixelDpi(HWND w);
// A client point of w in the pixels of its top-level window (frame included, (0, 0) its corner).
POINT ClientToPixels(HWND w, POINT client);
// w's window rectangle in screen pixels: where it shows on the display, at the current scale.
RECT ScreenPixelRect(HWND w);

}  // namespace plat::user
