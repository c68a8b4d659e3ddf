// The window core's door for input: the entry points a backend hands input to (they are the
// backend's sinks, connected before the first window) and the test driver calls the same way.
// Raw input waits in order and becomes messages when the program reads its queue.
//   MouseMove MouseButton Wheel Key Char DropFiles CloseRequest Minimized DpiChanged
#pragma once

#include <string>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/base/wintypes.h"

namespace plat::input {

using Button = backend::Button;

// Points are in the pixels of the top-level HWND that owns a backend window: its window
// coordinates, or for a GDI-scaled window the device pixels it is drawn in (see scale.h).
void MouseMove(HWND top, int x, int y);
void MouseButton(HWND top, Button b, bool down, int x, int y);
void Wheel(HWND top, int delta, int x, int y);  // WHEEL_DELTA per notch
void Key(HWND top, UINT vk, bool down);
void Char(HWND top, wchar_t ch);
// Wide paths, as the program reads them; the backend's own sink takes host paths and turns each
// into its wide path first.
void DropFiles(HWND top, const std::vector<std::wstring>& paths, int x, int y);
void CloseRequest(HWND top);
void Minimized(HWND top, bool minimized);
void DpiChanged(HWND top, int dpi);

}  // namespace plat::input
