// The window core's door for a drop of files: the block a WM_DROPFILES handle stands for, laid out
// as the platform documents it (a DROPFILES header, then the names, each ended by a null, and one
// more null after the last). The core makes a block when files are dropped on a window that
// accepts them; the shell's DragQueryFileW reads it and DragFinish frees it. A handle the core
// never made, or one already freed, has no block.
//   DROPFILES MakeDrop DropBlock FreeDrop
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

typedef struct _DROPFILES {
  DWORD pFiles;  // where the first name starts, in bytes from the header's start
  POINT pt;      // the drop point, in the client coordinates of the window it reached
  BOOL fNC;      // the point lies outside that window's client area
  BOOL fWide;    // the names are wide characters
} DROPFILES, *LPDROPFILES;

namespace plat::user {

// A new drop handle whose block holds these names, in this order.
HDROP MakeDrop(const std::vector<std::wstring>& paths, POINT pt = {0, 0}, bool nonClient = false);
// The block of a live drop and its size in bytes; false (and nothing set) for any other handle.
bool DropBlock(HDROP drop, const DROPFILES** block, size_t* size);
// The block is gone; any other handle is left alone.
void FreeDrop(HDROP drop);

}  // namespace plat::user
