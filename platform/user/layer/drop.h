// Inside the user room: the drop handles the window core posts with WM_DROPFILES (drop.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::shell {

// A new drop handle holding these paths (in this order). Freed by DragFinish.
HDROP MakeDrop(const std::vector<std::wstring>& paths);

}  // namespace plat::shell
