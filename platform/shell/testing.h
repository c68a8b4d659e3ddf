// Test hooks of the shell room, for the test driver and the layer's tests: the reset before each
// program, the folder picker's parts, and the session bus the desktop's chooser is asked on.
//   ResetForTest IsFolderPicker kFolderPicker* FolderPickerSelection EndFolderPickerWithoutPath
//   UsePortalBus UsePortalBusOfEnvironment SetPortalReplyTimeout
#pragma once

#include <string>

#include "platform/base/wintypes.h"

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

// No session bus and the reply timeout of a program, as before each program the driver runs.
void ResetForTest();

// The session bus SHBrowseForFolderW asks the desktop's folder chooser on: the one at this address
// ("" for none), or, as a program finds it, the environment's. ResetForTest leaves none, so no test
// reaches the desktop it runs on unless it says so.
void UsePortalBus(const std::string& address);
void UsePortalBusOfEnvironment();
// How long the portal may take to take the request (starting first if it must) before the
// built-in picker is shown instead; 10 s unless told.
void SetPortalReplyTimeout(int ms);

}  // namespace plat::shell
