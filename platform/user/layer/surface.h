// The window core's door for a window of another program shown over one of ours (the desktop's
// folder chooser): the name the display gives our window, so the other program can stand over it,
// and the activation our windows give up to it meanwhile.
//   ParentWindowId DeactivateAll
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace plat::user {

// The display's name of the top-level window that holds w, as another program takes it for a
// parent ("x11:<id>"); empty when that window has none (headless, or w is no window).
std::string ParentWindowId(HWND w);
// No window of ours is active any more, as when a window of another program is: the active one is
// told it is not (WM_NCACTIVATE, WM_ACTIVATE with WA_INACTIVE) and the focus leaves it.
void DeactivateAll();

}  // namespace plat::user
