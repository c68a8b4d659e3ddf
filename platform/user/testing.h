// Test hooks of the user room, for the test driver and the layer's tests: the reset before each
// program, the top-level windows and the pixels the layer drew into them, where the caption's
// buttons are, and the folder picker's parts.
//   ResetForTest TopLevelWindows TopLevelPixels CaptionButtonRect SurfaceOf
//   IsFolderPicker kFolderPicker* FolderPickerSelection EndFolderPickerWithoutPath
//   UsePortalBus UsePortalBusOfEnvironment SetPortalReplyTimeout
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

namespace plat::shell {

// The built-in folder picker: which window it is, and its controls.
bool IsFolderPicker(HWND w);
constexpr int kFolderPickerTitle = 0x3742;
constexpr int kFolderPickerTree = 0x3741;
constexpr int kFolderPickerNewFolder = 0x3746;
// The path of the folder selected in an open picker (empty when none).
std::wstring FolderPickerSelection(HWND picker);
// Ends an open picker as if an item without a file-system path (a virtual folder) were chosen.
void EndFolderPickerWithoutPath(HWND picker);

// The session bus SHBrowseForFolderW asks the desktop's folder chooser on: the one at this address
// ("" for none), or, as a program finds it, the environment's. ResetForTest leaves none, so no test
// reaches the desktop it runs on unless it says so.
void UsePortalBus(const std::string& address);
void UsePortalBusOfEnvironment();
// How long the portal may take to take the request (starting first if it must) before the
// built-in picker is shown instead; 10 s unless told.
void SetPortalReplyTimeout(int ms);

}  // namespace plat::shell
