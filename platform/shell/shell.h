// The shell's drag and drop of files: what a window that takes drops calls, and the door the window
// core uses to make the drop handle it posts with WM_DROPFILES.
//
// Functions: DragAcceptFiles, DragQueryFileW, DragQueryPoint, DragFinish
// Door: plat::shell::MakeDrop
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
BOOL WINAPI DragQueryPoint(HDROP hDrop, POINT* ppt);
void WINAPI DragFinish(HDROP hDrop);

namespace plat::shell {
// A new drop handle holding these paths (in this order) and the drop point in the client
// coordinates of the window that receives WM_DROPFILES. Freed by DragFinish.
HDROP MakeDrop(const std::vector<std::wstring>& paths, POINT ptClient);
}  // namespace plat::shell
