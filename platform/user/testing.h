// Test hooks of the user room, for the test driver and the layer's tests: the reset before each
// program, the top-level windows and the pixels the layer drew into them, and where the caption's
// buttons are.
//   ResetForTest TopLevelWindows TopLevelPixels CaptionButtonRect SurfaceOf
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/base/wintypes.h"

namespace plat::user {

// Every window destroyed; queues, timers, input, focus, capture and caret emptied.
void ResetForTest();
std::vector<HWND> TopLevelWindows();  // in creation order, hidden ones too
// A top-level window's pixels, frame included: 0x00RRGGBB rows top-down, width pixels a row.
// False for a child or an unknown window.
bool TopLevelPixels(HWND top, const uint32_t** pixels, int* width, int* height);
// A caption button (HTCLOSE, HTMAXBUTTON, HTMINBUTTON) in window coordinates; empty when absent.
RECT CaptionButtonRect(HWND top, int ht);
// The backend's window that shows top (null for a child).
backend::Window* SurfaceOf(HWND top);

}  // namespace plat::user
