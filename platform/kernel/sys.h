// The door from the layer's rooms to the host system: text conversion at the system boundary and
// the mapping of the Windows paths the program builds onto this system's paths.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::kernel {

std::string ToUtf8(const wchar_t* s);
std::string ToUtf8(const std::wstring& s);
std::wstring FromUtf8(const std::string& s);

// "C:\photos\a.jpg" -> "<C: folder>/photos/a.jpg". Both '\' and '/' separate. C: is the user's home
// folder unless TAVRIN_DRIVE_C names another; Z: is "/"; another drive letter X: maps to the folder
// named by TAVRIN_DRIVE_X, or fails (empty result). A path that begins with a separator is on the
// current drive, which is Z: (so "/photos/a.jpg" stays as it is). Relative paths stay relative.
std::string ToNativePath(const wchar_t* path);

// The command line a Windows program is handed after its own name, rebuilt from main's arguments
// (those after the program's name): joined by single blanks, an argument that holds a blank or a
// tab, or is empty, enclosed in double quotes, so a quoted path with blanks arrives in its quotes.
std::wstring BuildCommandLine(const std::vector<std::string>& args);

// The instance handle main hands to wWinMain (fixed, not null); GetModuleHandleW(nullptr) gives it.
HINSTANCE ProgramInstance();

}  // namespace plat::kernel
