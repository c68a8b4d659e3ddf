// Test hooks of the kernel room, for the system modules it stands in for (ntdll, User32, Shcore):
// what they report (OS version, which functions exist) and a log of the DPI calls made.
//   ResetForTest SetOsVersion SetModuleLoadable SetExportPresent Calls ThreadDpiAwarenessContext
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::modules {

// Every module loadable, every function present, OS version 10.0 build 19045, call log cleared,
// thread awareness back to unaware. (The monitor's DPI is the display's: see plat::dpi.)
void ResetForTest();
void SetOsVersion(DWORD major, DWORD minor, DWORD build);
// Module names compared case-insensitively, with or without ".dll": "ntdll.dll", "User32.dll",
// "Shcore.dll".
void SetModuleLoadable(const wchar_t* module, bool loadable);
void SetExportPresent(const wchar_t* module, const char* function, bool present);

struct DpiCallLog {
  std::vector<intptr_t> threadContexts;  // each SetThreadDpiAwarenessContext argument
  int setProcessDpiAware = 0;
  std::vector<HWND> nonClientScaling;  // each EnableNonClientDpiScaling argument
  int libraryLoads = 0;                // successful LoadLibraryW calls
  int libraryFrees = 0;                // successful FreeLibrary calls
};
const DpiCallLog& Calls();

// The calling thread's awareness context as last set through SetThreadDpiAwarenessContext
// (DPI_AWARENESS_CONTEXT_UNAWARE until then).
DPI_AWARENESS_CONTEXT ThreadDpiAwarenessContext();

}  // namespace plat::modules
