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
#include "platform/user/layer/access.h"
#include "platform/user/layer/dialogs.h"

namespace plat::dialog {

using base::DialogTemplate;
using base::ItemTemplate;
using base::NameOrOrd;
using base::ParseTemplate;
using base::PredefinedClassName;
using base::WriteTemplate;

using user::LayerDialog;
using user::PredefinedItem;

// Dialog base units as the platform derives them from a font: x from the average width of the 52
// Latin letters, y the font's height. The system font's values when font is null.
struct BaseUnits {
  int x = 8, y = 16;
};
BaseUnits BaseUnitsFromFont(HFONT font);

struct DialogState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;   // from WM_SETFONT; answered by WM_GETFONT
  bool ownsFont = false;  // made from the template, deleted with the dialog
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

// To a screen reader a dialog window is named by its caption, "&" and all.
void DescribeByCaption(HWND dlg, access::Role role, access::Description* d);

}  // namespace plat::dialog
