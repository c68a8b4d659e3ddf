// The folder picker's one door between the program's wide paths and this system's: every folder the
// built-in picker lists, opens, creates or returns, and every folder the desktop's chooser is
// shown or answers with, passes through the kernel's one translation.
#pragma once

#include <string>

#include "platform/kernel/layer/paths.h"

namespace plat::shell {

// A wide path as the file functions see it on this system.
inline std::string HostPath(const std::wstring& path) {
  return plat::kernel::HostPath(path.c_str());
}
// A name or a path of this system as the program's wide text.
inline std::wstring WidePath(const std::string& host) { return plat::kernel::WidePath(host); }

}  // namespace plat::shell
