// The single-line edit control ("Edit"): text with a caret and a selection, keyboard and mouse
// editing, the clipboard through the backend, ES_NUMBER (typed digits only; pastes are taken as
// they are), ES_READONLY, ES_PASSWORD, ES_UPPERCASE/ES_LOWERCASE, horizontal scrolling that keeps
// the caret in view (ES_AUTOHSCROLL; without it the text is held to the control's width), one
// level of undo, and EN_UPDATE then EN_CHANGE to the parent, inside the call, for every change of
// the text.
// ES_MULTILINE is not implemented: such an edit behaves as a single-line one.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

constexpr size_t kDefaultLimit = 32767;       // before EM_LIMITTEXT, as documented
constexpr size_t kLargestLimit = 0x7FFFFFFE;  // EM_LIMITTEXT with 0 for a single-line edit
constexpr int kMargin = 1;

struct Edit {
  std::wstring text;
  size_t anchor = 0;  // the fixed end of the selection
  size_t caret = 0;   // the moving end, where the caret is drawn
  size_t limit = kDefaultLimit;
  int scrollX = 0;  // pixels of text scrolled out at the left
  bool focused = false;
  bool tracking = false;
  HFONT font = nullptr;
  bool canUndo = false;
  std::wstring undoText;
  size_t undoAnchor = 0, undoCaret = 0;
};

size_t SelStart(const Edit* e) { return std::min(e->anchor, e->caret); }
size_t SelEnd(const Edit* e) { return std::max(e->anchor, e->caret); }

std::wstring Shown(HWND hwnd, const Edit* e) {
  if (StyleOf(hwnd) & ES_PASSWORD) return std::wstring(e->text.size(), L'*');
  return e->text;
}

// x of the start of every character and of the end of the text, in text pixels.
std::vector<int> Offsets(HWND hwnd, const Edit* e) {
  std::wstring shown = Shown(hwnd, e);
  std::vector<int> off(shown.size() + 1, 0);
  if (shown.empty()) return off;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return off;
  {
    FontScope fs(dc, e->font);
    std::vector<int> dx(shown.size(), 0);
    SIZE size{};
    int fit = 0;
    if (GetTextExtentExPointW(dc, shown.c_str(), static_cast<int>(shown.size()), 0x7FFFFFFF, &fit,
                              dx.data(), &size)) {
      for (size_t i = 0; i < shown.size(); ++i) off[i + 1] = dx[i];
    } else {
      for (size_t i = 1; i <= shown.size(); ++i) {
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(i), &size);
        off[i] = size.cx;
      }
    }
  }
  DeleteDC(dc);
  return off;
}

int TextWidth(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max<int>(1, rc.right - rc.left - 2 * kMargin);
}

void ScrollToCaret(HWND hwnd, Edit* e) {
  std::vector<int> off = Offsets(hwnd, e);
  int width = TextWidth(hwnd);
  int x = off[std::min(e->caret, off.size() - 1)];
  int total = off.back();
  if (x < e->scrollX) e->scrollX = std::max(0, x - width / 3);
  if (x > e->scrollX + width - 1) e->scrollX = x - width + 1 + width / 3;
  e->scrollX = std::clamp(e->scrollX, 0, std::max(0, total - width + 1));
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Index of the character boundary nearest to client x.
size_t CharFromX(HWND hwnd, const Edit* e, int x) {
  std::vector<int> off = Offsets(hwnd, e);
  int tx = x - kMargin + e->scrollX;
  size_t best = 0;
  for (size_t i = 1; i < off.size(); ++i)
    if (std::abs(off[i] - tx) < std::abs(off[best] - tx)) best = i;
  return best;
}

void Changed(HWND hwnd, Edit* e) {
  // Keep the window core's copy of the text in step, for anything that reads it directly.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e->text.c_str()));
  ScrollToCaret(hwnd, e);
  // EN_UPDATE comes before the control shows the new text, EN_CHANGE after it; the repaint itself
  // is pending until the queue is idle, so both arrive before it, in this order.
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

void SaveUndo(Edit* e) {
  e->undoText = e->text;
  e->undoAnchor = e->anchor;
  e->undoCaret = e->caret;
  e->canUndo = true;
}

// Replaces the selection with text as typing does: the limit applies, and EN_MAXTEXT tells the
// parent that text was cut off.
void ReplaceSelection(HWND hwnd, Edit* e, std::wstring text) {
  size_t start = SelStart(e), end = SelEnd(e);
  size_t kept = e->text.size() - (end - start);
  size_t room = e->limit > kept ? e->limit - kept : 0;
  bool cut = text.size() > room;
  if (cut) text.resize(room);
  if (text.empty() && start == end) {
    if (cut) NotifyParent(hwnd, EN_MAXTEXT);
    return;
  }
  std::wstring next = e->text;
  next.replace(start, end - start, text);
  if (!(StyleOf(hwnd) & ES_AUTOHSCROLL) && !text.empty()) {
    // Without ES_AUTOHSCROLL the text must fit the control's width; an insertion that would not
    // fit is refused with EN_MAXTEXT, as documented for that notification.
    Edit probe = *e;
    probe.text = next;
    if (Offsets(hwnd, &probe).back() > TextWidth(hwnd)) {
      NotifyParent(hwnd, EN_MAXTEXT);
      return;
    }
  }
  SaveUndo(e);
  e->text = std::move(next);
  e->anchor = e->caret = start + text.size();
  Changed(hwnd, e);
  if (cut) NotifyParent(hwnd, EN_MAXTEXT);
}

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

void Copy(HWND hwnd, Edit* e) {
  if (SelStart(e) == SelEnd(e) || (StyleOf(hwnd) & ES_PASSWORD)) return;
  const backend::Backend* b = backend::Current();
  if (b && b->SetClipboardText)
    b->SetClipboardText(e->text.substr(SelStart(e), SelEnd(e) - SelStart(e)));
}

void Clear(HWND hwnd, Edit* e) {
  if (ReadOnly(hwnd) || SelStart(e) == SelEnd(e)) return;
  ReplaceSelection(hwnd, e, std::wstring());
}

void Paste(HWND hwnd, Edit* e) {
  if (ReadOnly(hwnd)) return;
  const backend::Backend* b = backend::Current();
  std::wstring text;
  if (!b || !b->GetClipboardText || !b->GetClipboardText(&text)) return;
  // A single-line edit takes the clipboard's first line.
  size_t nl = text.find_first_of(L"\r\n");
  if (nl != std::wstring::npos) text.resize(nl);
  // ES_NUMBER holds back typed characters only: a paste goes in as it is, as documented.
  if (text.empty()) return;
  ReplaceSelection(hwnd, e, text);
}

void Undo(HWND hwnd, Edit* e) {
  if (!e->canUndo || ReadOnly(hwnd)) return;
  std::swap(e->text, e->undoText);
  std::swap(e->anchor, e->undoAnchor);
  std::swap(e->caret, e->undoCaret);
  e->anchor = std::min(e->anchor, e->text.size());
  e->caret = std::min(e->caret, e->text.size());
  Changed(hwnd, e);
}

bool IsWordChar(wchar_t c) { return !std::iswspace(static_cast<wint_t>(c)); }

size_t WordLeft(const Edit* e, size_t i) {
  while (i > 0 && !IsWordChar(e->text[i - 1])) --i;
  while (i > 0 && IsWordChar(e->text[i - 1])) --i;
  return i;
}
size_t WordRight(const Edit* e, size_t i) {
  size_t n = e->text.size();
  while (i < n && IsWordChar(e->text[i])) ++i;
  while (i < n && !IsWordChar(e->text[i])) ++i;
  return i;
}

void MoveCaret(HWND hwnd, Edit* e, size_t to, bool extend) {
  e->caret = std::min(to, e->text.size());
  if (!extend) e->anchor = e->caret;
  ScrollToCaret(hwnd, e);
}

void KeyDown(HWND hwnd, Edit* e, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool hasSel = SelStart(e) != SelEnd(e);
  switch (vk) {
    case VK_LEFT:
      if (!shift && hasSel && !ctrl) MoveCaret(hwnd, e, SelStart(e), false);
      else MoveCaret(hwnd, e, ctrl ? WordLeft(e, e->caret) : (e->caret ? e->caret - 1 : 0), shift);
      break;
    case VK_RIGHT:
      if (!shift && hasSel && !ctrl) MoveCaret(hwnd, e, SelEnd(e), false);
      else MoveCaret(hwnd, e, ctrl ? WordRight(e, e->caret) : e->caret + 1, shift);
      break;
    case VK_HOME: MoveCaret(hwnd, e, 0, shift); break;
    case VK_END: MoveCaret(hwnd, e, e->text.size(), shift); break;
    case VK_DELETE:
      if (ReadOnly(hwnd)) break;
      if (shift) {
        Copy(hwnd, e);
        Clear(hwnd, e);
      } else if (hasSel) {
        Clear(hwnd, e);
      } else if (e->caret < e->text.size()) {
        e->anchor = e->caret + 1;
        ReplaceSelection(hwnd, e, std::wstring());
      }
      break;
    case VK_INSERT:
      if (shift) Paste(hwnd, e);
      else if (ctrl) Copy(hwnd, e);
      break;
    default: break;
  }
}

void Char(HWND hwnd, Edit* e, wchar_t ch) {
  switch (ch) {
    case 0x01:  // Ctrl+A
      e->anchor = 0;
      MoveCaret(hwnd, e, e->text.size(), true);
      return;
    case 0x03:  // Ctrl+C
      Copy(hwnd, e);
      return;
    case 0x16:  // Ctrl+V
      Paste(hwnd, e);
      return;
    case 0x18:  // Ctrl+X
      Copy(hwnd, e);
      Clear(hwnd, e);
      return;
    case 0x1A:  // Ctrl+Z
      Undo(hwnd, e);
      return;
    case 0x08:  // Backspace
      if (ReadOnly(hwnd)) return;
      if (SelStart(e) == SelEnd(e)) {
        if (e->caret == 0) return;
        e->anchor = e->caret - 1;
      }
      ReplaceSelection(hwnd, e, std::wstring());
      return;
    default: break;
  }
  if (ch < 0x20 || ch == 0x7F || ReadOnly(hwnd)) return;
  DWORD style = StyleOf(hwnd);
  // ES_NUMBER refuses other characters quietly: no sound, no change.
  if ((style & ES_NUMBER) && !(ch >= L'0' && ch <= L'9')) return;
  if (style & ES_UPPERCASE) ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
  if (style & ES_LOWERCASE) ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
  ReplaceSelection(hwnd, e, std::wstring(1, ch));
}

void Paint(HWND hwnd, const Edit* e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  // Read-only and disabled edits ask for the static colours, as documented for WM_CTLCOLOREDIT.
  HBRUSH brush =
      ControlColor(hwnd, dc, (!enabled || ReadOnly(hwnd)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, brush);
  {
    FontScope fs(dc, e->font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    int height = tm.tmHeight > 0 ? tm.tmHeight : 16;
    int y = std::max<int>(0, (rc.bottom - rc.top - height) / 2);
    int x0 = kMargin - e->scrollX;
    std::wstring shown = Shown(hwnd, e);
    std::vector<int> off = Offsets(hwnd, e);
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (!shown.empty())
      ExtTextOutW(dc, x0, y, ETO_CLIPPED, &rc, shown.c_str(), static_cast<UINT>(shown.size()),
                  nullptr);
    size_t s = SelStart(e), t = SelEnd(e);
    if (s != t && (e->focused || (StyleOf(hwnd) & ES_NOHIDESEL))) {
      RECT sel{x0 + off[s], y, x0 + off[t], y + height};
      IntersectRect(&sel, &sel, &rc);
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      ExtTextOutW(dc, x0 + off[s], y, ETO_CLIPPED, &sel, shown.c_str() + s,
                  static_cast<UINT>(t - s), nullptr);
    }
    if (e->focused && enabled) {
      int cx = x0 + off[std::min(e->caret, off.size() - 1)];
      RECT caret{cx, y, cx + 1, y + height};
      IntersectRect(&caret, &caret, &rc);
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  EndPaint(hwnd, &ps);
}

// --- One handler per message --------------------------------------------------------------------

LRESULT OnNcCreate(HWND hwnd, Edit* e, WPARAM wParam, LPARAM lParam) {
  auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = cs->lpszName;
  return DefWindowProcW(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT OnSetText(HWND hwnd, Edit* e, LPARAM lParam) {
  // WM_SETTEXT is not held to the limit and always counts as a change, also when the new text
  // equals the old one: the control does not compare.
  e->text = TextOf(lParam);
  e->anchor = e->caret = 0;
  e->scrollX = 0;
  e->canUndo = false;
  Changed(hwnd, e);
  return TRUE;
}

LRESULT OnSetFont(HWND hwnd, Edit* e, WPARAM wParam) {
  e->font = reinterpret_cast<HFONT>(wParam);
  ScrollToCaret(hwnd, e);
  return 0;
}

LRESULT OnGetSel(const Edit* e, WPARAM wParam, LPARAM lParam) {
  DWORD s = static_cast<DWORD>(SelStart(e)), t = static_cast<DWORD>(SelEnd(e));
  if (auto* ps = reinterpret_cast<DWORD*>(wParam)) *ps = s;
  if (auto* pt = reinterpret_cast<DWORD*>(lParam)) *pt = t;
  if (s > 0xFFFF || t > 0xFFFF) return -1;
  return MAKELONG(s, t);
}

LRESULT OnSetSel(HWND hwnd, Edit* e, WPARAM wParam, LPARAM lParam) {
  long long s = static_cast<int>(wParam), t = static_cast<int>(lParam);
  size_t n = e->text.size();
  if (s == -1) {
    e->anchor = e->caret;  // -1 as the start removes the selection
  } else {
    if (t < 0) t = static_cast<long long>(n);
    if (s < 0) s = static_cast<long long>(n);
    e->anchor = std::min<size_t>(static_cast<size_t>(s), n);
    e->caret = std::min<size_t>(static_cast<size_t>(t), n);
  }
  ScrollToCaret(hwnd, e);
  return 0;
}

LRESULT OnReplaceSel(HWND hwnd, Edit* e, WPARAM wParam, LPARAM lParam) {
  ReplaceSelection(hwnd, e, TextOf(lParam));
  if (!wParam) e->canUndo = false;
  return 0;
}

LRESULT OnLimitText(Edit* e, WPARAM wParam) {
  e->limit = wParam ? static_cast<size_t>(wParam) : kLargestLimit;
  return 0;
}

LRESULT OnPosFromChar(HWND hwnd, const Edit* e, WPARAM wParam) {
  std::vector<int> off = Offsets(hwnd, e);
  if (wParam >= off.size()) return -1;
  return MAKELONG(kMargin - e->scrollX + off[wParam], 0);
}

LRESULT OnButtonDown(HWND hwnd, Edit* e, WPARAM wParam, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  size_t i = CharFromX(hwnd, e, GET_X_LPARAM(lParam));
  MoveCaret(hwnd, e, i, (wParam & MK_SHIFT) != 0);
  e->tracking = true;
  SetCapture(hwnd);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, Edit* e, LPARAM lParam) {
  if (e->tracking) MoveCaret(hwnd, e, CharFromX(hwnd, e, GET_X_LPARAM(lParam)), true);
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, Edit* e) {
  if (e->tracking) {
    e->tracking = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  return 0;
}

// A double-click selects the word under the pointer, or the one it follows.
LRESULT OnDoubleClick(HWND hwnd, Edit* e, LPARAM lParam) {
  size_t i = CharFromX(hwnd, e, GET_X_LPARAM(lParam));
  size_t s = i, t = i;
  if (i < e->text.size() && IsWordChar(e->text[i])) {
    while (s > 0 && IsWordChar(e->text[s - 1])) --s;
    while (t < e->text.size() && IsWordChar(e->text[t])) ++t;
  } else if (i > 0 && IsWordChar(e->text[i - 1])) {
    s = i - 1;
    while (s > 0 && IsWordChar(e->text[s - 1])) --s;
  }
  e->anchor = s;
  MoveCaret(hwnd, e, t, true);
  return 0;
}

LRESULT OnFocus(HWND hwnd, Edit* e, bool focused) {
  e->focused = focused;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT Dispatch(HWND hwnd, Edit* e, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(hwnd, e, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: return OnSetText(hwnd, e, lParam);
    case WM_GETTEXT: return CopyTextOut(e->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.size());
    case WM_SETFONT: return OnSetFont(hwnd, e, wParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_KEYDOWN: KeyDown(hwnd, e, wParam); return 0;
    case WM_CHAR: Char(hwnd, e, static_cast<wchar_t>(wParam)); return 0;
    case WM_PASTE: Paste(hwnd, e); return 0;
    case EM_GETSEL: return OnGetSel(e, wParam, lParam);
    case EM_SETSEL: return OnSetSel(hwnd, e, wParam, lParam);
    case EM_REPLACESEL: return OnReplaceSel(hwnd, e, wParam, lParam);
    case EM_LIMITTEXT: return OnLimitText(e, wParam);
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_POSFROMCHAR: return OnPosFromChar(hwnd, e, wParam);
    case WM_LBUTTONDOWN: return OnButtonDown(hwnd, e, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, e, lParam);
    case WM_LBUTTONUP: return OnButtonUp(hwnd, e);
    case WM_CAPTURECHANGED: e->tracking = false; return 0;
    case WM_LBUTTONDBLCLK: return OnDoubleClick(hwnd, e, lParam);
    case WM_SETFOCUS: return OnFocus(hwnd, e, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, e, false);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, e); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RunControl<Edit>(hwnd, msg, wParam, lParam, Dispatch);
}

}  // namespace plat::controls
