// The dialog manager: the "#32770" class, dialogs created from classic templates, the modal loop,
// EndDialog, DefDlgProcW with the platform's rule for dialog procedure results, base units and the
// small GetDlgItem* helpers.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/base/layer/nocase.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/user/layer/access.h"
#include "platform/user/src/core/core.h"
#include "platform/user/src/dialog/dialog_internal.h"

namespace plat::dialog {
namespace {

const wchar_t kDialogClass[] = L"#32770";

// Never destroyed: windows may still be torn down by other static destructors at exit.
std::unordered_map<HWND, std::shared_ptr<DialogState>>& States() {
  static auto* states = new std::unordered_map<HWND, std::shared_ptr<DialogState>>();
  return *states;
}

// The dialog being created: DefDlgProcW adopts it on the first message the new window receives,
// so the dialog procedure already sees WM_NCCREATE.
struct Creating {
  std::shared_ptr<DialogState> state;
  DLGPROC proc = nullptr;
};
thread_local Creating* creating = nullptr;

// To a screen reader a dialog is a dialog, named by its caption.
void DescribeDialog(HWND h, plat::access::Description* d) {
  DescribeByCaption(h, plat::access::Role::Dialog, d);
}
const plat::access::Describer kDialogAccess{DescribeDialog, nullptr};

bool EnsureDialogClass() {
  plat::access::DescribeClass(kDialogClass, &kDialogAccess);
  return user::RegisterLayerClass(kDialogClass, DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS,
                                  DLGWINDOWEXTRA, IDC_ARROW);
}

HWND TopLevelOf(HWND w) {
  while (w && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) {
    HWND p = GetParent(w);
    if (!p) break;
    w = p;
  }
  return w;
}

// Messages whose result is the dialog procedure's return value itself.
bool ReturnsDirectly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON: return true;
    default: return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
  }
}

void RestoreFocus(HWND dlg, DialogState* st) {
  HWND f = st ? st->lastFocus : nullptr;
  if (!f || !IsWindow(f) || !IsChild(dlg, f)) return;
  LONG s = GetWindowLongW(f, GWL_STYLE);
  if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) SetFocus(f);
}

void SaveFocus(HWND dlg, DialogState* st) {
  HWND f = GetFocus();
  if (st && f && IsChild(dlg, f)) st->lastFocus = f;
}

LRESULT OnClose(HWND dlg) {
  // The close box and Alt+F4 act as the Cancel button (beeping when it is disabled).
  HWND cancel = GetDlgItem(dlg, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return 0;
  }
  PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0 /* BN_CLICKED */), (LPARAM)cancel);
  return 0;
}

LRESULT OnEraseBkgnd(HWND dlg, WPARAM wp) {
  HDC dc = (HDC)wp;
  HBRUSH b = (HBRUSH)SendMessageW(dlg, WM_CTLCOLORDLG, wp, (LPARAM)dlg);
  if (!b) b = GetSysColorBrush(COLOR_BTNFACE);
  RECT rc;
  GetClientRect(dlg, &rc);
  FillRect(dc, &rc, b);
  return 1;
}

LRESULT OnCtlColorDlg(WPARAM wp) {
  SetBkColor((HDC)wp, GetSysColor(COLOR_BTNFACE));
  return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT OnSetFocus(HWND dlg, DialogState* st) {
  // The saved control, else the first tab stop, else the first control that can take it.
  HWND f = st ? st->lastFocus : nullptr;
  if (!f || !IsWindow(f) || !IsChild(dlg, f)) {
    f = GetNextDlgTabItem(dlg, nullptr, FALSE);
    for (HWND c = GetWindow(dlg, GW_CHILD); !f && c; c = GetWindow(c, GW_HWNDNEXT)) {
      LONG cs = GetWindowLongW(c, GWL_STYLE);
      if ((cs & WS_VISIBLE) && !(cs & WS_DISABLED)) f = c;
    }
    if (f) FocusControl(dlg, f);
  } else {
    RestoreFocus(dlg, st);
  }
  return 0;
}

LRESULT OnActivate(HWND dlg, DialogState* st, WPARAM wp) {
  if (LOWORD(wp) == 0 /* WA_INACTIVE */) SaveFocus(dlg, st);
  else RestoreFocus(dlg, st);
  return 0;
}

LRESULT OnNextDlgCtl(HWND dlg, WPARAM wp, LPARAM lp) {
  HWND target;
  if (LOWORD(lp)) target = (HWND)wp;
  else target = GetNextDlgTabItem(dlg, GetFocus(), wp != 0);
  if (target && IsChild(dlg, target)) FocusControl(dlg, target);
  return 0;
}

LRESULT OnGetDefId(DialogState* st) {
  if (st && st->defId) return MAKELRESULT(st->defId, DC_HASDEFID);
  return 0;
}

LRESULT OnSetDefId(HWND dlg, DialogState* st, WPARAM wp) {
  if (st) {
    st->defId = static_cast<int>(wp);
    UpdateDefaultButton(dlg, GetFocus());
  }
  return TRUE;
}

LRESULT OnNcDestroy(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = States().find(dlg);
  if (it != States().end()) {
    if (it->second->ownsFont && it->second->font) DeleteObject(it->second->font);
    it->second->font = nullptr;
    it->second->hwnd = nullptr;
    States().erase(it);
  }
  return DefWindowProcW(dlg, msg, wp, lp);
}

LRESULT DefaultProcessing(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  DialogState* st = StateOf(dlg);
  switch (msg) {
    case WM_CLOSE: return OnClose(dlg);
    case WM_ERASEBKGND: return OnEraseBkgnd(dlg, wp);
    case WM_CTLCOLORDLG: return OnCtlColorDlg(wp);
    case WM_COMPAREITEM: return 0;
    case WM_SETFOCUS: return OnSetFocus(dlg, st);
    case WM_ACTIVATE: return OnActivate(dlg, st, wp);
    case WM_NEXTDLGCTL: return OnNextDlgCtl(dlg, wp, lp);
    case DM_GETDEFID: return OnGetDefId(st);
    case DM_SETDEFID: return OnSetDefId(dlg, st, wp);
    case WM_SETFONT:
      if (st) st->font = (HFONT)wp;
      return 0;
    case WM_GETFONT: return st ? (LRESULT)st->font : 0;
    case WM_NCDESTROY: return OnNcDestroy(dlg, msg, wp, lp);
    default: return DefWindowProcW(dlg, msg, wp, lp);
  }
}

struct Created {
  HWND hwnd = nullptr;
  std::shared_ptr<DialogState> state;
  bool showAfterInit = false;
};

// The template's font, its points made pixels at the DPI the dialog will live at. From 1703 on the
// dialog manager scales a per-monitor-v2 dialog to its monitor's DPI; any other dialog gets what
// GetDeviceCaps tells the thread: the system DPI when it is aware, 96 when it is not (the system
// then scales the whole window, with GDI scaling where asked for).
HFONT CreateTemplateFont(const DialogTemplate& t) {
  int dpi = 96;
  if (plat::dpi::ThreadAwareness() == plat::dpi::Awareness::PerMonitorV2) {
    dpi = plat::dpi::DisplayDpi();
  } else if (HDC dc = CreateCompatibleDC(nullptr)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
  }
  return CreateFontW(-MulDiv(t.pointSize, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, t.faceName.c_str());
}

// The dialog's window as CreateWindowExW is to make it: styles, and position and size in pixels.
struct DialogFrame {
  DWORD style = 0, exStyle = 0;
  POINT pos{};
  int w = 0, h = 0;
};

// The template's frame in pixels of the base units: placed in the owner's client coordinates
// unless DS_ABSALIGN (a child dialog in its parent's), or centred on the owner (the screen)
// with DS_CENTER. WS_VISIBLE is left out: the dialog is shown once WM_INITDIALOG has run.
DialogFrame PlaceDialog(const DialogTemplate& t, const BaseUnits& units, HWND owner) {
  DialogFrame f;
  f.style = t.style & ~WS_VISIBLE;
  f.exStyle = t.exStyle;
  if (f.style & DS_MODALFRAME) f.exStyle |= WS_EX_DLGMODALFRAME;
  RECT rc{0, 0, MulDiv(t.cx, units.x, 4), MulDiv(t.cy, units.y, 8)};
  AdjustWindowRectEx(&rc, f.style, FALSE, f.exStyle);
  f.w = rc.right - rc.left;
  f.h = rc.bottom - rc.top;
  f.pos = POINT{MulDiv(t.x, units.x, 4), MulDiv(t.y, units.y, 8)};
  if (owner && !(f.style & DS_ABSALIGN) && !(f.style & WS_CHILD)) ClientToScreen(owner, &f.pos);
  if (f.style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    f.pos.x = area.left + ((area.right - area.left) - f.w) / 2;
    f.pos.y = area.top + ((area.bottom - area.top) - f.h) / 2;
  }
  return f;
}

// The class a template names for the dialog: the dialog class unless it names another, by name
// or by a predefined ordinal. False for an ordinal that names no class.
bool DialogClassName(const DialogTemplate& t, std::wstring* out) {
  *out = kDialogClass;
  if (t.windowClass.isOrdinal) {
    const wchar_t* n = PredefinedClassName(t.windowClass.ordinal);
    if (!n) return false;
    *out = n;
  } else if (!t.windowClass.name.empty()) {
    *out = t.windowClass.name;
  }
  return true;
}

// The dialog's own window, with st as its state and proc as its procedure from WM_NCCREATE on.
HWND CreateDialogWindow(const DialogTemplate& t, const DialogFrame& f,
                        const std::wstring& className, const std::shared_ptr<DialogState>& st,
                        HINSTANCE inst, HWND owner, DLGPROC proc, LPARAM param) {
  Creating c{st, proc};
  Creating* outer = creating;
  creating = &c;
  HWND dlg =
      CreateWindowExW(f.exStyle, className.c_str(), t.title.c_str(), f.style, f.pos.x, f.pos.y, f.w,
                      f.h, owner, nullptr, inst, reinterpret_cast<LPVOID>(param));
  creating = outer;
  if (dlg && !st->hwnd) {
    // A template class whose procedure never reached DefDlgProcW during creation.
    st->hwnd = dlg;
    States()[dlg] = st;
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  }
  return dlg;
}

// One control of the template, in pixels of the base units, with the dialog's font. Null when
// its class is unknown or it refused.
HWND CreateItem(HWND dlg, const ItemTemplate& it, DialogState* st, HFONT font, HINSTANCE inst) {
  std::wstring cls;
  if (it.windowClass.isOrdinal) {
    const wchar_t* n = PredefinedClassName(it.windowClass.ordinal);
    if (n) cls = n;
  } else {
    cls = it.windowClass.name;
  }
  if (cls.empty()) return nullptr;
  std::wstring text = it.title.isOrdinal ? std::wstring() : it.title.name;
  // Position and size each in pixels on their own, not the edges: every control of one height
  // in dialog units is as high as the others, wherever it sits (as Wine was seen to do).
  int x = MulDiv(it.x, st->units.x, 4), y = MulDiv(it.y, st->units.y, 8);
  int cx = MulDiv(it.cx, st->units.x, 4), cy = MulDiv(it.cy, st->units.y, 8);
  LPVOID data = it.creationData.empty() ? nullptr : (LPVOID)it.creationData.data();
  HWND ctl = CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, cls.c_str(), text.c_str(), it.style,
                             x, y, cx, cy, dlg, (HMENU)(UINT_PTR)it.id, inst, data);
  if (!ctl) return nullptr;
  // Template order is Z order (and so tab order): each new control goes below the others.
  SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (font) SendMessageW(ctl, WM_SETFONT, (WPARAM)font, FALSE);
  if (!st->defId && base::EqualNoCase(cls, L"BUTTON") &&
      (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
    st->defId = it.id;
  return ctl;
}

// Every control of the template, with the font the dialog was given. A control that cannot be
// made ends the dialog, unless the template says DS_NOFAILCREATE. False when the dialog is gone.
bool CreateItems(HWND dlg, const DialogTemplate& t, DialogState* st, HINSTANCE inst) {
  const HFONT font = st->font;
  for (const ItemTemplate& it : t.items) {
    if (!IsWindow(dlg)) return false;
    if (CreateItem(dlg, it, st, font, inst) || (t.style & DS_NOFAILCREATE)) continue;
    DestroyWindow(dlg);
    return false;
  }
  return IsWindow(dlg);
}

Created CreateFromTemplate(const DialogTemplate& t, HINSTANCE inst, HWND owner, DLGPROC proc,
                           LPARAM param, bool modal) {
  Created out;
  if (!EnsureDialogClass()) return out;
  auto st = std::make_shared<DialogState>();
  st->modal = modal;
  if (t.hasFont) {
    st->font = CreateTemplateFont(t);
    st->ownsFont = st->font != nullptr;
  }
  st->units = BaseUnitsFromFont(st->font);
  DialogFrame frame = PlaceDialog(t, st->units, owner);
  out.showAfterInit = modal || (t.style & WS_VISIBLE);
  std::wstring className;
  if (!DialogClassName(t, &className)) return out;
  HWND dlg = CreateDialogWindow(t, frame, className, st, inst, owner, proc, param);
  if (!dlg) return out;
  if (st->font) SendMessageW(dlg, WM_SETFONT, (WPARAM)st->font, FALSE);
  if (!CreateItems(dlg, t, st.get(), inst)) return out;
  out.hwnd = dlg;
  out.state = st;
  return out;
}

// WM_INITDIALOG and the initial focus; false when the dialog went away meanwhile.
bool InitDialog(HWND dlg, DialogState* st, LPARAM param, bool show) {
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT r = SendMessageW(dlg, WM_INITDIALOG, (WPARAM)first, param);
  if (!IsWindow(dlg)) return false;
  if (r) {
    // Recomputed: the procedure may have disabled or hidden the control it was offered.
    if (HWND f = GetNextDlgTabItem(dlg, nullptr, FALSE)) FocusControl(dlg, f);
  } else {
    NoteFocus(dlg);
  }
  if (show && !st->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  if (!IsWindow(dlg)) return false;
  // Showing activates the dialog; the control chosen above keeps (or gets) the focus.
  if (st->lastFocus && GetFocus() != st->lastFocus) RestoreFocus(dlg, st);
  UpdateDefaultButton(dlg, GetFocus());
  return IsWindow(dlg);
}

INT_PTR RunModal(const DialogTemplate& t, HINSTANCE inst, HWND owner, DLGPROC proc, LPARAM param) {
  if (owner && !IsWindow(owner)) return -1;
  owner = TopLevelOf(owner);
  Created c = CreateFromTemplate(t, inst, owner, proc, param, true);
  if (!c.hwnd) return -1;
  HWND dlg = c.hwnd;
  std::shared_ptr<DialogState> st = c.state;

  bool ownerDisabled = false;
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    ownerDisabled = true;
  }

  bool quit = false;
  WPARAM quitCode = 0;
  if (InitDialog(dlg, st.get(), param, true)) {
    MSG m{};
    while (!st->ended && IsWindow(dlg)) {
      BOOL got = GetMessageW(&m, nullptr, 0, 0);
      if (got == 0) {
        quit = true;
        quitCode = m.wParam;
        break;
      }
      if (got == -1) break;
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
  }

  if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (owner && IsWindow(owner)) {
    SetActiveWindow(owner);
    if (DialogState* os = StateOf(owner)) RestoreFocus(owner, os);
  }
  // WM_QUIT ends the modal loop and is posted again for the loop outside, as the platform does.
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return st->result;
}

}  // namespace

void DescribeByCaption(HWND dlg, access::Role role, access::Description* d) {
  d->role = role;
  wchar_t caption[256] = L"";
  GetWindowTextW(dlg, caption, 256);
  d->name = caption;
  d->noPrefix = true;
}

DialogState* StateOf(HWND dlg) {
  if (!dlg) return nullptr;
  auto it = States().find(dlg);
  return it == States().end() ? nullptr : it->second.get();
}

BaseUnits BaseUnitsFromFont(HFONT font) {
  BaseUnits u;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return u;
  HGDIOBJ f = font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT);
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE sz{0, 0};
  TEXTMETRICW tm{};
  if (GetTextExtentPoint32W(dc, kLetters, 52, &sz) && sz.cx > 0 && GetTextMetricsW(dc, &tm) &&
      tm.tmHeight > 0) {
    u.x = (sz.cx / 26 + 1) / 2;
    u.y = tm.tmHeight;
  }
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return u;
}

HWND DirectChild(HWND dlg, HWND w) {
  while (w && w != dlg) {
    HWND p = GetParent(w);
    if (p == dlg) return w;
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) return nullptr;
    w = p;
  }
  return nullptr;
}

}  // namespace plat::dialog

using namespace plat::dialog;

LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (creating && !creating->state->hwnd) {
    creating->state->hwnd = dlg;
    States()[dlg] = creating->state;
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(creating->proc));
  }
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC));
  // The dialog procedure gets WM_INITDIALOG instead of WM_CREATE.
  if (proc && msg != WM_CREATE) {
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(dlg, msg, wp, lp);
    if (ReturnsDirectly(msg)) {
      if (r) return r;
    } else if (r) {
      return IsWindow(dlg) ? GetWindowLongPtrW(dlg, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(dlg)) return 0;
  }
  return DefaultProcessing(dlg, msg, wp, lp);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND owner, DLGPROC proc,
                               LPARAM param) {
  HRSRC res = FindResourceW(inst, name, RT_DIALOG);
  if (!res) return -1;
  HGLOBAL mem = LoadResource(inst, res);
  const void* data = mem ? LockResource(mem) : nullptr;
  DWORD size = SizeofResource(inst, res);
  DialogTemplate t;
  if (!data || !ParseTemplate(data, size, &t)) return -1;
  return RunModal(t, inst, owner, proc, param);
}

// An in-memory template has no stated size; the reader is bounded all the same.
static constexpr size_t kIndirectLimit = 1 << 20;

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND owner,
                                       DLGPROC proc, LPARAM param) {
  DialogTemplate t;
  if (!ParseTemplate(tmpl, kIndirectLimit, &t)) return -1;
  return RunModal(t, inst, owner, proc, param);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND owner,
                                       DLGPROC proc, LPARAM param) {
  DialogTemplate t;
  if (!ParseTemplate(tmpl, kIndirectLimit, &t)) return nullptr;
  Created c = CreateFromTemplate(t, inst, owner, proc, param, false);
  if (!c.hwnd) return nullptr;
  if (!InitDialog(c.hwnd, c.state.get(), param, c.showAfterInit)) return nullptr;
  return c.hwnd;
}

BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  DialogState* st = StateOf(dlg);
  if (!st) return FALSE;
  st->ended = true;
  st->result = result;
  // Wake the modal loop in case this was called from outside a message.
  PostMessageW(dlg, WM_NULL, 0, 0);
  return TRUE;
}

UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int cchMax) {
  if (!buf || cchMax <= 0) return 0;
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    buf[0] = 0;
    return 0;
  }
  int n = GetWindowTextW(c, buf, cchMax);
  return n < 0 ? 0 : static_cast<UINT>(n);
}

BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wp, lp) : 0;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rc) {
  DialogState* st = StateOf(dlg);
  if (!st || !rc) return FALSE;
  rc->left = MulDiv(rc->left, st->units.x, 4);
  rc->right = MulDiv(rc->right, st->units.x, 4);
  rc->top = MulDiv(rc->top, st->units.y, 8);
  rc->bottom = MulDiv(rc->bottom, st->units.y, 8);
  return TRUE;
}
