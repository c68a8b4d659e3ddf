// The single-selection list box ("ListBox"): strings (sorted with LBS_SORT), one selection, a caret
// item, scrolling by scroll bar, wheel and keys, clicks and double-clicks, WM_VKEYTOITEM to the
// parent with LBS_WANTKEYBOARDINPUT, notifications with LBS_NOTIFY, and the platform's integral
// height. Multiple selection, owner drawing, columns and tab stops are not implemented.
//
// WM_VKEYTOITEM replies: -2 means the parent did everything; -1 asks for the key's default action;
// an item index asks for the key's default action taken from that item instead of the caret item
// (Down with the reply 3 selects item 4; a key with no default action changes nothing). A reply
// beyond the last item is taken as -2.
#include <algorithm>
#include <vector>

#include "platform/base/layer/nocase.h"
#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

struct ListBox {
  std::vector<std::wstring> items;
  int sel = -1;
  int caret = 0;
  int top = 0;
  int itemHeight = 16;
  int requestedHeight = 0;  // the window height last asked for (creation, or a move by others)
  bool adjusting = false;   // inside our own integral-height resize
  bool vscroll = false;     // created with WS_VSCROLL
  bool focused = false;
  bool tracking = false;
  int wheelRest = 0;
  HFONT font = nullptr;
};

int Count(const ListBox* l) { return static_cast<int>(l->items.size()); }

int ClientHeight(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom - rc.top;
}

// Whole items that fit, at least one.
int Visible(HWND hwnd, const ListBox* l) { return std::max(1, ClientHeight(hwnd) / l->itemHeight); }

void UpdateScroll(HWND hwnd, ListBox* l) {
  int count = Count(l), vis = Visible(hwnd, l);
  l->top = std::clamp(l->top, 0, std::max(0, count - vis));
  if (!l->vscroll) return;
  bool keep = (StyleOf(hwnd) & LBS_DISABLENOSCROLL) != 0;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (keep ? SIF_DISABLENOSCROLL : 0);
  si.nMin = 0;
  si.nMax = std::max(0, count - 1);
  si.nPage = static_cast<UINT>(vis);
  si.nPos = l->top;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  // The bar is there only while the items do not fit.
  if (!keep) ShowScrollBar(hwnd, SB_VERT, count > vis);
}

void SetTop(HWND hwnd, ListBox* l, int top) {
  int old = l->top;
  l->top = top;
  UpdateScroll(hwnd, l);
  if (l->top != old) InvalidateRect(hwnd, nullptr, TRUE);
}

// The wheel scrolls the system's lines per notch (a page for WHEEL_PAGESCROLL); parts of a notch
// add up until they make a whole one, as the platform asks of fine-grained wheels.
void Wheel(HWND hwnd, ListBox* l, int delta) {
  l->wheelRest += delta;
  int notches = l->wheelRest / WHEEL_DELTA;
  l->wheelRest -= notches * WHEEL_DELTA;
  if (!notches) return;
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int per =
      lines == WHEEL_PAGESCROLL ? Visible(hwnd, l) : static_cast<int>(std::min<UINT>(lines, 1000));
  SetTop(hwnd, l, l->top - notches * per);
}

void EnsureVisible(HWND hwnd, ListBox* l, int i) {
  if (i < 0 || i >= Count(l)) return;
  int vis = Visible(hwnd, l), top = l->top;
  if (i < top) top = i;
  if (i >= top + vis) top = i - vis + 1;
  SetTop(hwnd, l, top);
}

void Select(HWND hwnd, ListBox* l, int i) {
  if (l->sel != i) InvalidateRect(hwnd, nullptr, TRUE);
  l->sel = i;
  if (i >= 0) {
    if (l->caret != i) InvalidateRect(hwnd, nullptr, TRUE);
    l->caret = i;
    EnsureVisible(hwnd, l, i);
  }
}

// A selection the user made: the parent hears of it with LBS_NOTIFY.
void SelectByUser(HWND hwnd, ListBox* l, int i) {
  bool changed = l->sel != i;
  Select(hwnd, l, i);
  if (changed && (StyleOf(hwnd) & LBS_NOTIFY)) NotifyParent(hwnd, LBN_SELCHANGE);
}

void Insert(HWND hwnd, ListBox* l, int i, std::wstring text) {
  l->items.insert(l->items.begin() + i, std::move(text));
  if (l->sel >= i) ++l->sel;
  if (l->caret >= i && Count(l) > 1) ++l->caret;
  UpdateScroll(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
}

int Find(const ListBox* l, int start, const std::wstring& s, bool exact) {
  int n = Count(l);
  if (n == 0) return LB_ERR;
  int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const std::wstring& item = l->items[static_cast<size_t>(i)];
    if (exact ? base::CompareNoCase(item, s) == 0
              : (item.size() >= s.size() && base::CompareNoCase(item.substr(0, s.size()), s) == 0))
      return i;
  }
  return LB_ERR;
}

int ItemAtY(HWND hwnd, const ListBox* l, int y) {
  if (y < 0) return -1;
  int i = l->top + y / l->itemHeight;
  (void)hwnd;
  return i < Count(l) ? i : -1;
}

void ApplyIntegralHeight(HWND hwnd, ListBox* l) {
  if (StyleOf(hwnd) & LBS_NOINTEGRALHEIGHT) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int frame = (wr.bottom - wr.top) - ClientHeight(hwnd);
  int client = l->requestedHeight - frame;
  if (client <= l->itemHeight) return;
  int height = client / l->itemHeight * l->itemHeight + frame;
  if (height != wr.bottom - wr.top) {
    l->adjusting = true;
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    l->adjusting = false;
  }
}

// The default action of a navigation key, taken from item 'from'. False for other keys.
bool Navigate(HWND hwnd, ListBox* l, WPARAM vk, int from) {
  int count = Count(l), page = std::max(1, Visible(hwnd, l) - 1), to;
  switch (vk) {
    case VK_UP:
    case VK_LEFT: to = from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = from + 1; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return false;
  }
  if (count == 0) return true;
  SelectByUser(hwnd, l, std::clamp(to, 0, count - 1));
  return true;
}

void KeyDown(HWND hwnd, ListBox* l, WPARAM vk) {
  int from = l->caret;
  // With nothing selected the first Up or Down selects the caret item itself.
  if (l->sel < 0 && (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)) {
    from = l->caret + ((vk == VK_UP || vk == VK_LEFT) ? 1 : -1);
  }
  if (StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) {
    HWND parent = GetParent(hwnd);
    LRESULT r = parent ? SendMessageW(parent, WM_VKEYTOITEM, MAKEWPARAM(vk, l->caret),
                                      reinterpret_cast<LPARAM>(hwnd))
                       : -1;
    if (!IsWindow(hwnd) || StateOf<ListBox>(hwnd) != l) return;
    if (r == -2) return;
    if (r >= 0) {
      if (r >= Count(l)) return;
      from = static_cast<int>(r);
    }
  }
  Navigate(hwnd, l, vk, from);
}

void Paint(HWND hwnd, const ListBox* l) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORLISTBOX);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, brush);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  {
    FontScope fs(dc, l->font);
    SetBkMode(dc, TRANSPARENT);
    for (int i = l->top, y = 0; i < Count(l) && y < rc.bottom; ++i, y += l->itemHeight) {
      RECT item{rc.left, y, rc.right, y + l->itemHeight};
      bool selected = i == l->sel;
      if (selected) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, selected && enabled ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      const std::wstring& s = l->items[static_cast<size_t>(i)];
      if (!s.empty())
        ExtTextOutW(dc, item.left + 2, item.top, ETO_CLIPPED, &item, s.c_str(),
                    static_cast<UINT>(s.size()), nullptr);
      if (l->focused && i == l->caret) DrawFocusRect(dc, &item);
    }
    if (l->focused && Count(l) == 0) {
      RECT item{rc.left, 0, rc.right, l->itemHeight};
      DrawFocusRect(dc, &item);
    }
  }
  EndPaint(hwnd, &ps);
}

// A new font changes the rows but not the height: under Wine a list made in a dialog keeps the
// height it took at creation in rows of the system font; the next size set trims to the new rows.
void SetFont(HWND hwnd, ListBox* l, HFONT font) {
  l->font = font;
  l->itemHeight = std::max<int>(1, MeasureFont(font).tmHeight);
  UpdateScroll(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// --- One handler per message --------------------------------------------------------------------

LRESULT OnNcCreate(HWND hwnd, ListBox* l, WPARAM wParam, LPARAM lParam) {
  auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  l->vscroll = (static_cast<DWORD>(cs ? cs->style : StyleOf(hwnd)) & WS_VSCROLL) != 0;
  l->requestedHeight = cs ? cs->cy : 0;
  l->itemHeight = std::max<int>(1, MeasureFont(nullptr).tmHeight);
  return DefWindowProcW(hwnd, WM_NCCREATE, wParam, lParam);
}

// The height is trimmed to whole rows each time a bar goes, with the bars that are left, as Wine
// was seen to: with both bars, once the empty list's vertical bar goes (the horizontal one still
// there), and again once the horizontal bar goes too (no horizontal extent is kept, so it never
// shows). So a list made 208 pixels high with both bars ends 192 high in rows of 16.
LRESULT OnCreate(HWND hwnd, ListBox* l) {
  DWORD style = StyleOf(hwnd);
  UpdateScroll(hwnd, l);
  if ((style & WS_VSCROLL) || !(style & WS_HSCROLL)) ApplyIntegralHeight(hwnd, l);
  if (style & WS_HSCROLL) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    l->requestedHeight = wr.bottom - wr.top;
    ShowScrollBar(hwnd, SB_HORZ, FALSE);
    ApplyIntegralHeight(hwnd, l);
  }
  UpdateScroll(hwnd, l);
  return 0;
}

LRESULT OnSize(HWND hwnd, ListBox* l) {
  // A size set from outside is the new height asked for; it is trimmed to whole items too.
  if (!l->adjusting) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    if (wr.bottom - wr.top != l->requestedHeight) {
      l->requestedHeight = wr.bottom - wr.top;
      ApplyIntegralHeight(hwnd, l);
    }
  }
  UpdateScroll(hwnd, l);
  return 0;
}

LRESULT OnAddString(HWND hwnd, ListBox* l, LPARAM lParam) {
  std::wstring s = TextOf(lParam);
  int i = Count(l);
  if (StyleOf(hwnd) & LBS_SORT) {
    i = 0;
    while (i < Count(l) && base::CompareNoCase(l->items[static_cast<size_t>(i)], s) <= 0) ++i;
  }
  Insert(hwnd, l, i, std::move(s));
  return i;
}

LRESULT OnInsertString(HWND hwnd, ListBox* l, WPARAM wParam, LPARAM lParam) {
  int i = static_cast<int>(wParam);
  if (i == -1) i = Count(l);
  if (i < 0 || i > Count(l)) return LB_ERR;
  Insert(hwnd, l, i, TextOf(lParam));
  return i;
}

LRESULT OnDeleteString(HWND hwnd, ListBox* l, WPARAM wParam) {
  int i = static_cast<int>(wParam);
  if (i < 0 || i >= Count(l)) return LB_ERR;
  l->items.erase(l->items.begin() + i);
  if (l->sel == i) l->sel = -1;
  else if (l->sel > i) --l->sel;
  if (l->caret > i || l->caret >= Count(l)) l->caret = std::max(0, l->caret - 1);
  UpdateScroll(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
  return Count(l);
}

LRESULT OnResetContent(HWND hwnd, ListBox* l) {
  l->items.clear();
  l->sel = -1;
  l->caret = 0;
  l->top = 0;
  UpdateScroll(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetCurSel(HWND hwnd, ListBox* l, WPARAM wParam) {
  // -1 clears the selection and, as documented, still answers LB_ERR; so does an index past
  // the end, which leaves nothing selected.
  int i = static_cast<int>(wParam);
  if (i < 0 || i >= Count(l)) {
    Select(hwnd, l, -1);
    return LB_ERR;
  }
  Select(hwnd, l, i);
  return i;
}

LRESULT OnGetText(const ListBox* l, WPARAM wParam, LPARAM lParam) {
  // The whole text and its terminator, as the platform copies it: the caller sizes the buffer
  // with LB_GETTEXTLEN.
  int i = static_cast<int>(wParam);
  auto* out = reinterpret_cast<wchar_t*>(lParam);
  if (i < 0 || i >= Count(l) || !out) return LB_ERR;
  const std::wstring& s = l->items[static_cast<size_t>(i)];
  std::copy(s.begin(), s.end(), out);
  out[s.size()] = L'\0';
  return static_cast<LRESULT>(s.size());
}

LRESULT OnGetTextLen(const ListBox* l, WPARAM wParam) {
  int i = static_cast<int>(wParam);
  if (i < 0 || i >= Count(l)) return LB_ERR;
  return static_cast<LRESULT>(l->items[static_cast<size_t>(i)].size());
}

LRESULT OnSetTopIndex(HWND hwnd, ListBox* l, WPARAM wParam) {
  int i = static_cast<int>(wParam);
  if (i < 0 || (i >= Count(l) && Count(l) > 0)) return LB_ERR;
  SetTop(hwnd, l, i);
  return 0;
}

LRESULT OnGetItemRect(HWND hwnd, const ListBox* l, WPARAM wParam, LPARAM lParam) {
  int i = static_cast<int>(wParam);
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (i < 0 || i >= Count(l) || !r) return LB_ERR;
  RECT rc;
  GetClientRect(hwnd, &rc);
  *r = RECT{0, (i - l->top) * l->itemHeight, rc.right, (i - l->top + 1) * l->itemHeight};
  return 1;
}

LRESULT OnItemFromPoint(HWND hwnd, const ListBox* l, LPARAM lParam) {
  // The nearest item in the low word; the high word is 1 when the point is outside the client
  // area or below the last item.
  RECT rc;
  GetClientRect(hwnd, &rc);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  int i = l->top + (y < 0 ? -1 : y / l->itemHeight);
  bool outside = x < 0 || x >= rc.right || y < 0 || y >= rc.bottom || i >= Count(l);
  i = std::clamp(i, 0, std::max(0, Count(l) - 1));
  return MAKELONG(i, outside ? 1 : 0);
}

LRESULT OnButtonDown(HWND hwnd, ListBox* l, UINT msg, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd) || StateOf<ListBox>(hwnd) != l) return 0;
  int i = ItemAtY(hwnd, l, GET_Y_LPARAM(lParam));
  if (i >= 0) SelectByUser(hwnd, l, i);
  if (msg == WM_LBUTTONDOWN) {
    l->tracking = true;
    SetCapture(hwnd);
  } else if (StyleOf(hwnd) & LBS_NOTIFY) {
    // Sent for a double-click anywhere in the list, also below the last item.
    NotifyParent(hwnd, LBN_DBLCLK);
  }
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, ListBox* l, LPARAM lParam) {
  if (l->tracking && Count(l) > 0) {
    int y = GET_Y_LPARAM(lParam), h = ClientHeight(hwnd);
    int i = y < 0 ? l->top - 1 : (y >= h ? l->top + Visible(hwnd, l) : l->top + y / l->itemHeight);
    SelectByUser(hwnd, l, std::clamp(i, 0, Count(l) - 1));
  }
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, ListBox* l) {
  if (l->tracking) {
    l->tracking = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  return 0;
}

LRESULT OnVScroll(HWND hwnd, ListBox* l, WPARAM wParam) {
  int vis = Visible(hwnd, l);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: SetTop(hwnd, l, l->top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, l, l->top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, l, l->top - vis); break;
    case SB_PAGEDOWN: SetTop(hwnd, l, l->top + vis); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(hwnd, l, HIWORD(wParam)); break;
    case SB_TOP: SetTop(hwnd, l, 0); break;
    case SB_BOTTOM: SetTop(hwnd, l, Count(l)); break;
    default: break;
  }
  return 0;
}

LRESULT OnChar(HWND hwnd, ListBox* l, WPARAM wParam) {
  // A typed character selects the next item that begins with it.
  wchar_t ch = static_cast<wchar_t>(wParam);
  if (ch < 0x20) return 0;
  int i = Find(l, l->caret, std::wstring(1, ch), false);
  if (i >= 0) SelectByUser(hwnd, l, i);
  return 0;
}

LRESULT OnFocus(HWND hwnd, ListBox* l, bool focused) {
  l->focused = focused;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

LRESULT Dispatch(HWND hwnd, ListBox* l, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(hwnd, l, wParam, lParam);
    case WM_CREATE: return OnCreate(hwnd, l);
    case WM_SIZE: return OnSize(hwnd, l);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT: SetFont(hwnd, l, reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    case LB_ADDSTRING: return OnAddString(hwnd, l, lParam);
    case LB_INSERTSTRING: return OnInsertString(hwnd, l, wParam, lParam);
    case LB_DELETESTRING: return OnDeleteString(hwnd, l, wParam);
    case LB_RESETCONTENT: return OnResetContent(hwnd, l);
    case LB_GETCOUNT: return Count(l);
    case LB_GETCURSEL: return l->sel >= 0 ? l->sel : LB_ERR;
    case LB_SETCURSEL: return OnSetCurSel(hwnd, l, wParam);
    case LB_GETTEXT: return OnGetText(l, wParam, lParam);
    case LB_GETTEXTLEN: return OnGetTextLen(l, wParam);
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX: return OnSetTopIndex(hwnd, l, wParam);
    case LB_GETITEMHEIGHT: return l->itemHeight;
    case LB_GETITEMRECT: return OnGetItemRect(hwnd, l, wParam, lParam);
    case LB_ITEMFROMPOINT: return OnItemFromPoint(hwnd, l, lParam);
    case LB_FINDSTRINGEXACT: return Find(l, static_cast<int>(wParam), TextOf(lParam), true);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, l, msg, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, l, lParam);
    case WM_LBUTTONUP: return OnButtonUp(hwnd, l);
    case WM_CAPTURECHANGED: l->tracking = false; return 0;
    case WM_MOUSEWHEEL: Wheel(hwnd, l, GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_VSCROLL: return OnVScroll(hwnd, l, wParam);
    case WM_KEYDOWN: KeyDown(hwnd, l, wParam); return 0;
    case WM_CHAR: return OnChar(hwnd, l, wParam);
    case WM_SETFOCUS: return OnFocus(hwnd, l, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, l, false);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, l); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RunControl<ListBox>(hwnd, msg, wParam, lParam, Dispatch);
}

}  // namespace plat::controls
