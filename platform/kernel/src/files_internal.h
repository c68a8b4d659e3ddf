// Inside the kernel room: what the file functions and the handles they give share (files.cpp).
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/base/wintypes.h"

namespace plat::kernel {

// The platform's error code for an errno of the host's file functions.
DWORD ErrorOf(int e);

// The error of a host path that names nothing: the platform tells a missing file (2) from a
// missing folder on the way to it (3).
DWORD MissingError(const std::string& path);

// The attributes the platform gives an entry named name: own is its stat not followed, target
// what a link leads to (null when it leads nowhere). GetFileAttributesW and a search's entries
// answer alike.
DWORD AttributesOf(const std::string& name, const struct stat& own, const struct stat* target);

}  // namespace plat::kernel
