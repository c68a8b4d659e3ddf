// Keyboard in dialogs: IsDialogMessageW (Tab, arrows, Enter, Esc, mnemonics), the tab and group
// order, and the default push button frame that follows the focus.
#include <vector>

#include "platform/base/layer/nocase.h"
#include "platform/user/src/dialog/dialog_internal.h"

namespace plat::dialog {
namespace {

std::vector<HWND> Children(HWND dlg) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dlg, GW_CHILD); c && out.size() < 65536; c = GetWindow(c, GW_HWNDNEXT))
    out.push_back(c);
  return out;
}

int IndexOf(const std::vector<HWND>& v, HWND w) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == w) return static_cast<int>(i);
  return -1;
}

LONG StyleOf(HWND w) { return GetWindowLongW(w, GWL_STYLE); }

// The control's own styles: the dialog itself may still be hidden (during WM_INITDIALOG).
bool Usable(HWND w) {
  LONG s = StyleOf(w);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

UINT DlgCode(HWND w, WPARAM wp = 0, LPARAM lp = 0) {
  return static_cast<UINT>(SendMessageW(w, WM_GETDLGCODE, wp, lp));
}

bool IsPushButton(UINT code) { return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

// The character after the single '&' of a label ("&&" is a literal ampersand), or 0.
wchar_t MnemonicOf(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

std::wstring TextOf(HWND w) {
  int n = GetWindowTextLengthW(w);
  if (n <= 0) return std::wstring();
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  int got = GetWindowTextW(w, &s[0], n + 1);
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

bool HandleMnemonic(HWND dlg, wchar_t ch) {
  std::vector<HWND> kids = Children(dlg);
  int n = static_cast<int>(kids.size());
  if (n == 0 || ch == 0) return false;
  int start = IndexOf(kids, DirectChild(dlg, GetFocus()));
  wchar_t want = base::FoldCase(ch);
  for (int k = 1; k <= n; ++k) {
    int idx = ((start + k) % n + n) % n;
    HWND c = kids[idx];
    if (!Usable(c)) continue;
    UINT code = DlgCode(c);
    if (!(code & (DLGC_STATIC | DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON |
                  DLGC_RADIOBUTTON)))
      continue;
    if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX)) continue;
    wchar_t m = MnemonicOf(TextOf(c));
    if (!m || base::FoldCase(m) != want) continue;
    if (code & DLGC_STATIC) {
      // A label's mnemonic moves to the control after it.
      for (int j = 1; j < n; ++j) {
        HWND d = kids[(idx + j) % n];
        if (!Usable(d) || (DlgCode(d) & DLGC_STATIC)) continue;
        FocusControl(dlg, d);
        break;
      }
    } else if (IsPushButton(code)) {
      // The button takes the focus as a click would, and the dialog notes it before the command
      // runs: a box that command opens gives the focus back to this button when it closes.
      FocusControl(dlg, c);
      SendMessageW(c, BM_CLICK, 0, 0);
    } else {
      FocusControl(dlg, c);
      SendMessageW(c, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// Enter: the focused push button, else the default button, else IDOK.
void PressEnter(HWND dlg, HWND focus, UINT focusCode) {
  int id;
  HWND ctl;
  if (focus && IsPushButton(focusCode) && IsChild(dlg, focus)) {
    ctl = focus;
    id = GetDlgCtrlID(focus);
  } else {
    LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    ctl = GetDlgItem(dlg, id);
  }
  if (ctl && !IsWindowEnabled(ctl)) {
    MessageBeep(0);
    return;
  }
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, 0 /* BN_CLICKED */), (LPARAM)ctl);
}

void PressEscape(HWND dlg) {
  HWND cancel = GetDlgItem(dlg, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return;
  }
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0 /* BN_CLICKED */), (LPARAM)cancel);
}

void MoveInGroup(HWND dlg, HWND focus, bool previous) {
  HWND start = DirectChild(dlg, focus);
  HWND c = start;
  for (int guard = 0; guard < 65536; ++guard) {
    c = GetNextDlgGroupItem(dlg, c, previous);
    if (!c || c == start) return;
    UINT code = DlgCode(c);
    if (code & DLGC_STATIC) continue;
    FocusControl(dlg, c);
    if (code & DLGC_RADIOBUTTON) SendMessageW(c, BM_CLICK, 0, 0);
    return;
  }
}

}  // namespace

void FocusControl(HWND dlg, HWND ctl) {
  if (!ctl || !IsWindow(ctl)) return;
  UINT code = DlgCode(ctl);
  SetFocus(ctl);
  // An edit that the dialog manager gives the focus to gets its whole text selected.
  if (code & DLGC_HASSETSEL) SendMessageW(ctl, EM_SETSEL, 0, -1);
  DialogState* st = StateOf(dlg);
  if (st && DirectChild(dlg, ctl)) {
    // Remembered even while the dialog is still hidden, so activation brings the focus here.
    st->lastFocus = ctl;
    UpdateDefaultButton(dlg, ctl);
  }
}

void UpdateDefaultButton(HWND dlg, HWND focus) {
  DialogState* st = StateOf(dlg);
  if (!st) return;
  UINT focusCode = (focus && IsChild(dlg, focus)) ? DlgCode(focus) : 0;
  HWND want = nullptr;
  if (IsPushButton(focusCode)) want = focus;
  else if (st->defId) want = GetDlgItem(dlg, st->defId);
  for (HWND c : Children(dlg)) {
    UINT code = DlgCode(c);
    if ((code & DLGC_DEFPUSHBUTTON) && c != want) SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    else if ((code & DLGC_UNDEFPUSHBUTTON) && c == want)
      SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

void NoteFocus(HWND dlg) {
  DialogState* st = StateOf(dlg);
  if (!st) return;
  HWND f = GetFocus();
  if (!f || !IsChild(dlg, f) || f == st->lastFocus) return;
  st->lastFocus = f;
  UpdateDefaultButton(dlg, f);
}

}  // namespace plat::dialog

using namespace plat::dialog;

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> kids = Children(dlg);
  int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  int start = ctl ? IndexOf(kids, DirectChild(dlg, ctl)) : -1;
  // Without a starting control the search starts past the last (or before the first) one.
  if (start < 0) start = previous ? 0 : n - 1;
  for (int k = 1; k <= n; ++k) {
    int i = previous ? ((start - k) % n + n) % n : (start + k) % n;
    HWND c = kids[i];
    if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  return nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> kids = Children(dlg);
  int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  int at = ctl ? IndexOf(kids, DirectChild(dlg, ctl)) : 0;
  if (at < 0) at = 0;
  int first = at;
  while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
  int end = at + 1;
  while (end < n && !(StyleOf(kids[end]) & WS_GROUP)) ++end;
  int size = end - first;
  for (int k = 1; k <= size; ++k) {
    int off = previous ? ((at - first - k) % size + size) % size : (at - first + k) % size;
    HWND c = kids[first + off];
    if (Usable(c)) return c;
  }
  return kids[at];
}

BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG m) {
  if (!dlg || !m || !IsWindow(dlg)) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;

  HWND target = m->hwnd;
  switch (m->message) {
    case WM_KEYDOWN: {
      UINT code = DlgCode(target, m->wParam, (LPARAM)m);
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (m->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dlg, target == dlg ? nullptr : target, shift))
            FocusControl(dlg, next);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          MoveInGroup(dlg, target, m->wParam == VK_LEFT || m->wParam == VK_UP);
          return TRUE;
        case VK_RETURN: PressEnter(dlg, target, code); return TRUE;
        case VK_ESCAPE: PressEscape(dlg); return TRUE;
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = DlgCode(target, m->wParam, (LPARAM)m);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      wchar_t ch = static_cast<wchar_t>(m->wParam);
      if (ch == L'\t' && (code & DLGC_WANTTAB)) break;
      if (ch == L'\t' || ch == L'\r' || ch == 27) return TRUE;  // their keys were handled above
      if (HandleMnemonic(dlg, ch)) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (HandleMnemonic(dlg, static_cast<wchar_t>(m->wParam))) return TRUE;
      break;
    default: break;
  }
  TranslateMessage(m);
  DispatchMessageW(m);
  // A click may have moved the focus: keep the saved focus and the default frame up to date.
  if (IsWindow(dlg)) NoteFocus(dlg);
  return TRUE;
}
