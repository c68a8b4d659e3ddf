// The desktop's own folder chooser, asked through the XDG desktop portal on the session bus
// (portal.cpp), which SHBrowseForFolderW tries before its built-in picker.
#pragma once

#include <string>

#include "platform/shell/shell.h"

namespace plat::shell {

enum class PortalAnswer {
  Unavailable,  // no session bus, no portal, or it refused the request: nothing was shown
  Chosen,       // *folder holds the chosen folder
  Cancelled,    // the user, the portal or an answer that cannot be trusted ended it
};

// Modal over bi->hwndOwner in the platform's sense: the owner is disabled and the thread's
// messages keep flowing until the portal answers. The callback gets BFFM_INITIALIZED first (with
// a window of the layer's own that takes BFFM_SETSELECTIONW), which names the folder the chooser
// opens in.
PortalAnswer ChooseFolderWithPortal(const BROWSEINFOW* bi, std::wstring* folder);

}  // namespace plat::shell
