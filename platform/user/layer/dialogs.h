// The user room's door for the layer's own windows (message boxes, the folder picker, the
// portal's selection window): the template of a dialog and of its controls as the layer writes
// them, and a class registered once for the process.
//   LayerDialog PredefinedItem RegisterLayerClass
#pragma once

#include <string>

#include "platform/base/layer/dialog_template.h"
#include "platform/user/user.h"

namespace plat::user {

// The layer's own dialogs: the dialog class, no menu, the "MS Shell Dlg" font at 9 points (the
// style carries DS_SETFONT).
inline base::DialogTemplate LayerDialog(DWORD style, short cx, short cy,
                                        const std::wstring& title) {
  base::DialogTemplate t;
  t.style = style;
  t.cx = cx;
  t.cy = cy;
  t.title = title;
  t.hasFont = true;
  t.pointSize = 9;
  t.faceName = L"MS Shell Dlg";
  return t;
}
// A control of a predefined class (0x80 button, 0x82 static, 0x83 list box ...), at (x, y, cx, cy)
// in dialog units; all zero when the caller places it later.
inline base::ItemTemplate PredefinedItem(DWORD style, WORD classOrdinal, WORD id,
                                         const std::wstring& text, short x = 0, short y = 0,
                                         short cx = 0, short cy = 0) {
  base::ItemTemplate it;
  it.style = style;
  it.x = x, it.y = y, it.cx = cx, it.cy = cy;
  it.id = id;
  it.windowClass.isOrdinal = true;
  it.windowClass.ordinal = classOrdinal;
  it.title.name = text;
  return it;
}

// A class of the layer's own (a control class, the dialog class, a window of the shell's),
// registered once: true when it is there now.
bool RegisterLayerClass(const wchar_t* name, WNDPROC proc, UINT style, int extraBytes,
                        LPCWSTR cursor);

}  // namespace plat::user
