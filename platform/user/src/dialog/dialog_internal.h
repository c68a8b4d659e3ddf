// Inside the dialog manager: the per-dialog state the creation, DefDlgProcW and the keyboard code
// share, and the focus helpers. Templates are read and written with the shared model of
// platform/base/layer/dialog_template.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/layer/dialog_template.h"
#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"

namespace plat::dialog {

using base::DialogTemplate;
using base::ItemTemplate;
using base::NameOrOrd;
using base::ParseTemplate;
using base::PredefinedClassName;
using base::WriteTemplate;

// The layer's own dialogs (message boxes, the folder picker): the dialog class, no menu, the
// "MS Shell Dlg" font at 9 points (the style carries DS_SETFONT).
inline DialogTemplate LayerDialog(DWORD style, short cx, short cy, const std::wstring& title) {
  DialogTemplate t;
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
inline ItemTemplate PredefinedItem(DWORD style, WORD classOrdinal, WORD id, const std::wstring& text,
                                   short x = 0, short y = 0, short cx = 0, short cy = 0) {
  ItemTemplate it;
  it.style = style;
  it.x = x, it.y = y, it.cx = cx, it.cy = cy;
  it.id = id;
  it.windowClass.isOrdinal = true;
  it.windowClass.ordinal = classOrdinal;
  it.title.name = text;
  return it;
}

// Dialog base units as the platform derives them from a font: x from the average width of the 52
// Latin letters, y the font's height. The system font's values when font is null.
struct BaseUnits { int x = 8, y = 16; };
BaseUnits BaseUnitsFromFont(HFONT font);

struct DialogState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;      // from WM_SETFONT; answered by WM_GETFONT
  bool ownsFont = false;     // made from the template, deleted with the dialog
  BaseUnits units;
  int defId = 0;             // the default push button's id (DM_SETDEFID), 0 when none
  HWND lastFocus = nullptr;  // restored when the dialog gets the focus back
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
};

// The state of a dialog made by this dialog manager, or null.
DialogState* StateOf(HWND dlg);

// The child of dlg that is or contains w, or null.
HWND DirectChild(HWND dlg, HWND w);
// Focus a control the way the dialog manager does: select an edit's whole text, let the default
// push button frame follow the focus.
void FocusControl(HWND dlg, HWND ctl);
// Move the default-button frame to match the focus (a focused push button looks default; otherwise
// the real default button does).
void UpdateDefaultButton(HWND dlg, HWND focus);
// Remember a focus change inside dlg (and move the default frame).
void NoteFocus(HWND dlg);

}  // namespace plat::dialog
