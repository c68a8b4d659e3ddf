// Registration of the control classes: the four system classes once for the process (the window
// core asks before its first window), the common controls only when the program initialises them.
#include "platform/user/src/controls/common.h"
#include "platform/user/src/core/core.h"

namespace plat::controls {
namespace {

bool RegisterOne(const wchar_t* name, WNDPROC proc, UINT style, LPCWSTR cursor) {
  return user::RegisterLayerClass(name, proc, style | CS_GLOBALCLASS, kExtraBytes, cursor);
}

}  // namespace

void RegisterSystemClasses() {
  // The list box, edit and button classes take double-clicks, as the platform registers them.
  RegisterOne(WC_LISTBOXW, ListBoxProc, CS_DBLCLKS, IDC_ARROW);
  RegisterOne(WC_EDITW, EditProc, CS_DBLCLKS, IDC_IBEAM);
  RegisterOne(WC_STATICW, StaticProc, CS_DBLCLKS, IDC_ARROW);
  RegisterOne(WC_BUTTONW, ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
  DescribeControlClasses();
}

}  // namespace plat::controls

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  using namespace plat::controls;
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  bool ok = true;
  if (picce->dwICC & ICC_UPDOWN_CLASS)
    ok = RegisterOne(UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW) && ok;
  if (picce->dwICC & ICC_PROGRESS_CLASS)
    ok = RegisterOne(PROGRESS_CLASSW, ProgressProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW) && ok;
  return ok ? TRUE : FALSE;
}
