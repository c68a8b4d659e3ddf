// Inside the kernel room: what the file functions and the handles they give share (files.cpp).
#pragma once

#include "platform/base/wintypes.h"

namespace plat::kernel {

// The platform's error code for an errno of the host's file functions.
DWORD ErrorOf(int e);

}  // namespace plat::kernel
