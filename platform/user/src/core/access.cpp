// What windows are to assistive technology (layer/access.h): the describers classes and windows
// give, the states every window has from itself, the name a control without text takes from its
// label, the gate every request passes (only what a user could do now), and the one listener.
#include <algorithm>
#include <cwctype>
#include <map>

#include "platform/base/layer/nocase.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/user/controls.h"
#include "platform/user/layer/access.h"
#include "platform/user/layer/scale.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {

using plat::access::Describer;
using plat::access::Description;
using plat::access::Event;
using plat::access::Role;

void (*listener)(HWND, Event) = nullptr;

std::map<std::wstring, const Describer*>& Classes() {  // by upper-cased class name
  static auto* m = new std::map<std::wstring, const Describer*>;
  return *m;
}
std::map<HWND, const Describer*>& Windows() {
  static auto* m = new std::map<HWND, const Describer*>;
  return *m;
}

std::wstring Upper(const std::wstring& s) {
  std::wstring u = s;
  for (wchar_t& c : u) c = static_cast<wchar_t>(std::towupper(c));
  return u;
}

const Describer* ClassDescriber(Wnd* w) {
  if (!w->cls) return nullptr;
  auto it = Classes().find(Upper(w->cls->name));
  return it == Classes().end() ? nullptr : it->second;
}
const Describer* WindowDescriber(Wnd* w) {
  auto it = Windows().find(w->hwnd);
  return it == Windows().end() ? nullptr : it->second;
}

// "&x" marks x as the mnemonic and is not read; "&&" is one "&". A mnemonic of its own in
// parentheses after the text ("参照(&B)", as Japanese programs write it) is no part of the name.
std::wstring TakeMnemonic(const std::wstring& text, wchar_t* mnemonic) {
  size_t at = text.find(L"(&");
  if (at != std::wstring::npos && at + 3 < text.size() && text[at + 2] != L'&' &&
      text[at + 3] == L')') {
    *mnemonic = static_cast<wchar_t>(std::towlower(text[at + 2]));
    size_t end = at;
    while (end > 0 && text[end - 1] == L' ') --end;
    return TakeMnemonic(text.substr(0, end) + text.substr(at + 4), mnemonic);
  }
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != L'&' && !*mnemonic) *mnemonic = static_cast<wchar_t>(std::towlower(text[i]));
    }
    out.push_back(text[i]);
  }
  return out;
}

// Looks only, so a listener that describes a window is not told it changed.
bool OnlyLooks(UINT msg) {
  switch (msg) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_GETDLGCODE:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_NCCALCSIZE:
    case LB_GETCOUNT:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCURSEL:
    case LB_GETITEMHEIGHT:
    case LB_GETTOPINDEX:
    case LB_ITEMFROMPOINT:
    case LB_GETITEMRECT:
    case EM_GETSEL:
    case EM_GETLIMITTEXT:
    case EM_POSFROMCHAR:
    case UDM_GETPOS32:
    case UDM_GETRANGE32:
    case UDM_GETPOS:
    case UDM_GETRANGE:
    case UDM_GETBUDDY:
    case UDM_GETBASE:
    case UDM_GETACCEL:
    case PBM_GETPOS:
    case PBM_GETRANGE:
    case BM_GETSTATE: return true;
  }
  return false;
}

bool IsLabel(Wnd* s, std::wstring* name) {
  Description d;
  if (!plat::access::Describe(s->hwnd, &d) || d.role != Role::Label || d.name.empty()) return false;
  if (!(s->style & WS_VISIBLE)) return false;
  *name = d.name;
  return true;
}

// The label the platform's own accessibility takes for a control with no text: the nearest label
// that ends at its left (and shares a row with it) or above it (and shares a column).
std::wstring LabelOf(Wnd* w, HWND* label) {
  if (!w->parent) return std::wstring();
  const RECT& c = w->rect;
  const int slack = 2;
  int best = -1;
  std::wstring found;
  for (Wnd* s : w->parent->children) {
    if (s == w || s->dead) continue;
    const RECT& r = s->rect;
    int gap = -1;
    if (r.right <= c.left + slack && r.bottom > c.top && r.top < c.bottom)
      gap = std::max(0, int(c.left - r.right));
    else if (r.bottom <= c.top + slack && r.right > c.left && r.left < c.right)
      gap = std::max(0, int(c.top - r.bottom));
    if (gap < 0 || (best >= 0 && gap >= best)) continue;
    std::wstring name;
    if (!IsLabel(s, &name)) continue;
    best = gap;
    found = name;
    *label = s->hwnd;
  }
  return found;
}

bool Enabled(Wnd* w) {
  for (Wnd* a = w; a; a = a->parent)
    if (a->style & WS_DISABLED) return false;
  return true;
}

void DefaultDescribe(Wnd* w, Description* d) {
  d->role = w->parent ? Role::Panel : Role::Window;
  d->name = w->text;
}

}  // namespace

void MessageHandled(HWND h, UINT msg) {
  if (!listener || OnlyLooks(msg)) return;
  if (FromHandle(h)) listener(h, Event::Changed);
}

void NotifyAccess(Wnd* w, int event) {
  if (listener) listener(w ? w->hwnd : nullptr, static_cast<Event>(event));
}

void ForgetAccess(Wnd* w) {
  if (listener) listener(w->hwnd, Event::Destroyed);
  Windows().erase(w->hwnd);
}

}  // namespace plat::user

namespace plat::access {
using namespace plat::user;

void DescribeClass(const wchar_t* className, const Describer* d) {
  if (!className) return;
  if (d) Classes()[Upper(className)] = d;
  else Classes().erase(Upper(className));
}

void DescribeWindow(HWND h, const Describer* d) {
  if (!FromHandle(h)) return;
  if (d) Windows()[h] = d;
  else Windows().erase(h);
}

bool Describe(HWND h, Description* d) {
  Wnd* w = FromHandle(h);
  if (!w || !d) return false;
  *d = Description();
  const Describer* own = WindowDescriber(w);
  const Describer* cls = ClassDescriber(w);
  if (own && own->describe) own->describe(h, d);
  else if (cls && cls->describe) cls->describe(h, d);
  else DefaultDescribe(w, d);
  if (!FromHandle(h)) return false;  // a describer's message destroyed it
  if (!d->noPrefix) d->name = TakeMnemonic(d->name, &d->mnemonic);
  if (d->namedByLabel && d->name.empty()) {
    wchar_t ignored = 0;
    d->name = TakeMnemonic(LabelOf(w, &d->label), &ignored);
  }
  if (!(w->style & WS_DISABLED)) d->states |= kEnabled;
  if (w->style & WS_VISIBLE) d->states |= kVisible;
  Wnd* top = TopOf(w);
  if (IsVisibleTree(w) && !(top->style & WS_MINIMIZE)) d->states |= kShowing;
  if (GetFocus() == h) d->states |= kFocused;
  if (!w->parent) {
    if (GetActiveWindow() == h) d->states |= kActive;
    if (w->style & WS_MINIMIZE) d->states |= kIconified;
    if (w->owner && (w->owner->style & WS_DISABLED) && (w->style & WS_VISIBLE)) d->states |= kModal;
  }
  return true;
}

bool Act(HWND h, const Request& r) {
  Wnd* w = FromHandle(h);
  if (!w || !IsVisibleTree(w) || !Enabled(w)) return false;
  const Describer* own = WindowDescriber(w);
  const Describer* cls = ClassDescriber(w);
  if (r.kind == Request::Focus) {
    Description d;
    if (!Describe(h, &d) || !(d.states & kFocusable)) return false;
    if (!r.onlyCheck) SetFocus(h);
    return true;
  }
  if (own && own->act) return own->act(h, r);
  if (cls && cls->act) return cls->act(h, r);
  return false;
}

void Listen(void (*l)(HWND, Event)) { listener = l; }

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (Wnd* t : TopLevels())
    if (!t->dead) out.push_back(t->hwnd);
  return out;
}

RECT ScreenRect(HWND h, const RECT* client) {
  Wnd* w = FromHandle(h);
  if (!w) return RECT{0, 0, 0, 0};
  Wnd* top = TopOf(w);
  RECT at = ScreenPixelRect(top->hwnd);
  RECT r = ScreenPixelRect(h);
  if (client) {
    POINT a = ClientToPixels(h, POINT{client->left, client->top});
    POINT b = ClientToPixels(h, POINT{client->right, client->bottom});
    r = RECT{at.left + a.x, at.top + a.y, at.left + b.x, at.top + b.y};
  }
  // A window that neither follows its display's DPI nor is GDI-scaled is shown stretched from its
  // corner, as the system scales it.
  auto* b = Display();
  if (!top->surface || !b || !b->Dpi || dpi::IsPerMonitor(top->awareness) ||
      top->awareness == dpi::Awareness::GdiScaled)
    return r;
  int shown = b->Dpi(top->surface), drawn = top->dpi > 0 ? top->dpi : 96;
  if (shown <= 0 || shown == drawn) return r;
  auto scale = [&](LONG v, LONG origin) {
    return origin + static_cast<LONG>(MulDiv(v - origin, shown, drawn));
  };
  return RECT{scale(r.left, at.left), scale(r.top, at.top), scale(r.right, at.left),
              scale(r.bottom, at.top)};
}

}  // namespace plat::access
