// Inside the kernel room: what the file functions need of the path model (paths.cpp).
#pragma once

#include <string>

namespace plat::kernel {

// The host folder a drive letter stands for, without a trailing '/' ("/" for Z:), or empty when
// the drive does not exist.
std::string DriveFolder(wchar_t letter);

}  // namespace plat::kernel
