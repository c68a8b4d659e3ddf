// What each control class is to assistive technology (layer/access.h), read through the class's
// own messages, as any other window would ask it, and what a reader may do with it, through the
// messages a user's input makes: BM_CLICK for a click, a replaced selection for typed text, the
// list's selection with the notification a click sends, the up-down's UDN_DELTAPOS and scroll
// notification for a step.
#include <cmath>
#include <climits>

#include "platform/user/controls.h"
#include "platform/user/layer/access.h"
#include "platform/user/src/controls/common.h"

namespace plat::controls {
namespace {

using plat::access::Description;
using plat::access::Request;
using plat::access::Role;
namespace a = plat::access;

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

std::wstring TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  if (n <= 0) return std::wstring();
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  int got = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

void NotifyCommand(HWND h, WORD code) {
  if (HWND parent = GetParent(h))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code),
                 reinterpret_cast<LPARAM>(h));
}

// Buttons: the program's are push buttons; a group box is a panel around others.
void DescribeButton(HWND h, Description* d) {
  DWORD type = Style(h) & BS_TYPEMASK;
  d->name = TextOf(h);
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    d->role = Role::PushButton;
    d->states |= a::kFocusable;
    if (type == BS_DEFPUSHBUTTON) d->states |= a::kDefault;
    d->clickable = true;
  } else {
    d->role = Role::Panel;
  }
}
bool ActButton(HWND h, const Request& r) {
  DWORD type = Style(h) & BS_TYPEMASK;
  if (r.kind != Request::Click || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) return false;
  if (!r.onlyCheck) SendMessageW(h, BM_CLICK, 0, 0);
  return true;
}

// A static with text is a label; a picture, or an empty framed one the program paints a picture
// into (the preview and the zoom view), is an image.
void DescribeStatic(HWND h, Description* d) {
  DWORD style = Style(h), type = style & SS_TYPEMASK;
  std::wstring text = TextOf(h);
  bool picture = type == SS_ICON || type == SS_BITMAP || type == SS_OWNERDRAW || type == 0x0F;
  bool frame = (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDFRAME ||
               (style & SS_SUNKEN);
  if (picture || (frame && text.empty())) {
    d->role = Role::Image;
    return;
  }
  d->role = Role::Label;
  d->noPrefix = (style & SS_NOPREFIX) != 0;
  d->name = text;
  d->hasText = true;
  d->text = text;
}

// Edits: a one-line entry named by its label, its text and caret readable.
void DescribeEdit(HWND h, Description* d) {
  DWORD style = Style(h);
  d->role = Role::Entry;
  d->namedByLabel = true;
  d->noPrefix = true;
  d->states |= a::kFocusable | ((style & ES_READONLY) ? a::kReadOnly : a::kEditable);
  if (!(style & ES_MULTILINE)) d->states |= a::kSingleLine;
  d->hasText = true;
  d->text = TextOf(h);
  DWORD from = 0, to = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  d->selStart = static_cast<int>(from);
  d->selEnd = static_cast<int>(to);
  d->caret = d->selEnd;
}
// The whole text replaced as typing over a selection of all of it would: refused where typing
// could not give it (a read-only edit, a non-digit in a number edit, a line break in a one-line
// edit, more than the edit takes).
bool ActEdit(HWND h, const Request& r) {
  if (r.kind != Request::SetText) return false;
  DWORD style = Style(h);
  if (style & ES_READONLY) return false;
  for (wchar_t c : r.text) {
    if ((style & ES_NUMBER) && (c < L'0' || c > L'9')) return false;
    if (!(style & ES_MULTILINE) && c < 0x20) return false;
  }
  LRESULT limit = SendMessageW(h, EM_GETLIMITTEXT, 0, 0);
  if (limit > 0 && r.text.size() > static_cast<size_t>(limit)) return false;
  if (r.onlyCheck) return true;
  SendMessageW(h, EM_SETSEL, 0, -1);
  SendMessageW(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(r.text.c_str()));
  return true;
}

// List boxes: a list of items, named by its label.
void DescribeList(HWND h, Description* d) {
  DWORD style = Style(h);
  d->role = Role::List;
  d->namedByLabel = true;
  d->states |= a::kFocusable;
  d->hasItems = true;
  d->activatable = (style & LBS_NOTIFY) != 0;
  int n = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
  int current = static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0));
  for (int i = 0; i < n; ++i) {
    a::Item item;
    LRESULT len = SendMessageW(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len > 0) {
      std::wstring s(static_cast<size_t>(len) + 1, L'\0');
      LRESULT got =
          SendMessageW(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
      s.resize(got > 0 ? static_cast<size_t>(got) : 0);
      item.name = s;
    }
    item.states = a::kSelectable;
    SendMessageW(h, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item.rect));
    if (i == current) item.states |= a::kSelected;
    d->items.push_back(std::move(item));
  }
}
// An entry chosen as a click on it chooses it; activated as a double-click opens it.
bool ActList(HWND h, const Request& r) {
  if (r.kind != Request::SelectItem && r.kind != Request::ActivateItem) return false;
  int n = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
  if (r.item < 0 || r.item >= n) return false;
  bool notify = (Style(h) & LBS_NOTIFY) != 0;
  if (r.kind == Request::ActivateItem && !notify) return false;
  if (r.onlyCheck) return true;
  if (r.kind == Request::ActivateItem) SetFocus(h);
  if (!IsWindow(h)) return true;
  bool changed = SendMessageW(h, LB_GETCURSEL, 0, 0) != r.item;
  SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(r.item), 0);
  if (notify && changed && IsWindow(h)) NotifyCommand(h, LBN_SELCHANGE);
  if (notify && r.kind == Request::ActivateItem && IsWindow(h)) NotifyCommand(h, LBN_DBLCLK);
  return true;
}

// Up-down controls: a spin button with its position and range.
void DescribeUpDown(HWND h, Description* d) {
  d->role = Role::SpinButton;
  d->namedByLabel = true;
  d->noPrefix = true;
  int lo = 0, hi = 0;
  SendMessageW(h, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  d->hasValue = true;
  d->value = static_cast<double>(static_cast<int>(SendMessageW(h, UDM_GETPOS32, 0, 0)));
  d->minimum = std::min(lo, hi);
  d->maximum = std::max(lo, hi);
  d->step = 1;
}
// A new position is one step of the size of the difference: the parent hears UDN_DELTAPOS and may
// refuse or change it, then the position and the buddy follow, then the scroll notification.
bool ActUpDown(HWND h, const Request& r) {
  if (r.kind != Request::SetValue || !std::isfinite(r.value)) return false;
  int lo = 0, hi = 0;
  SendMessageW(h, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  double v = std::round(r.value);
  if (v != r.value || v < std::min(lo, hi) || v > std::max(lo, hi)) return false;
  if (r.onlyCheck) return true;
  int pos = static_cast<int>(SendMessageW(h, UDM_GETPOS32, 0, 0));
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = pos;
  nm.iDelta = static_cast<int>(v) - pos;
  HWND parent = GetParent(h);
  if (parent && SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)))
    return true;
  if (!IsWindow(h)) return true;
  long long next = static_cast<long long>(pos) + nm.iDelta;
  next = std::max<long long>(std::min(lo, hi), std::min<long long>(std::max(lo, hi), next));
  if (next != pos) SendMessageW(h, UDM_SETPOS32, 0, static_cast<LPARAM>(next));
  if (parent && IsWindow(h)) {
    int now = static_cast<int>(SendMessageW(h, UDM_GETPOS32, 0, 0));
    UINT msg = (Style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    SendMessageW(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(now)),
                 reinterpret_cast<LPARAM>(h));
  }
  return true;
}

void DescribeProgress(HWND h, Description* d) {
  d->role = Role::ProgressBar;
  PBRANGE range{};
  SendMessageW(h, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  d->hasValue = true;
  d->value = static_cast<double>(static_cast<int>(SendMessageW(h, PBM_GETPOS, 0, 0)));
  d->minimum = range.iLow;
  d->maximum = range.iHigh;
}

const a::Describer kButton{DescribeButton, ActButton};
const a::Describer kStatic{DescribeStatic, nullptr};
const a::Describer kEdit{DescribeEdit, ActEdit};
const a::Describer kList{DescribeList, ActList};
const a::Describer kUpDown{DescribeUpDown, ActUpDown};
const a::Describer kProgress{DescribeProgress, nullptr};

}  // namespace

void DescribeControlClasses() {
  a::DescribeClass(WC_BUTTONW, &kButton);
  a::DescribeClass(WC_STATICW, &kStatic);
  a::DescribeClass(WC_EDITW, &kEdit);
  a::DescribeClass(WC_LISTBOXW, &kList);
  a::DescribeClass(UPDOWN_CLASSW, &kUpDown);
  a::DescribeClass(PROGRESS_CLASSW, &kProgress);
}

}  // namespace plat::controls
