// The events, as the protocol names them. The window core says which windows may have changed;
// the bridge keeps what it last told of each shown window and, when it next looks (before the
// thread waits, and after each request it carried out), compares and says what differs: a window
// opened or closed, a name, a state, a value, a text (what went and what came), the caret, the
// entries of a list and its selection. Focus and activation are told in the order they happened.
#include <algorithm>
#include <map>
#include <set>

#include "platform/a11y/src/bridge.h"

namespace plat::a11y {
namespace {

namespace a = plat::access;
using a::Description;

const char kObjectEvents[] = "org.a11y.atspi.Event.Object";
const char kWindowEvents[] = "org.a11y.atspi.Event.Window";

struct Known {
  Description d;
  int index = -1;  // in its parent, when last told
};
std::map<HWND, Known> known;
std::set<HWND> dirty;
std::vector<std::pair<HWND, a::Event>> happened;  // focus and activation, in order
HWND focused = nullptr;
bool looking = false;  // describing sends messages: those are no changes

struct Any {
  enum Kind { Int, String, Double, Ref } kind = Int;
  int i = 0;
  std::string s;
  double d = 0;
  Object ref;
};
Any Int(int i) { return Any{Any::Int, i, {}, 0, {}}; }
Any Str(const std::string& s) { return Any{Any::String, 0, s, 0, {}}; }
Any Dbl(double d) { return Any{Any::Double, 0, {}, d, {}}; }
Any RefTo(const Object& o) { return Any{Any::Ref, 0, {}, 0, o}; }

void Emit(const Object& o, const char* iface, const char* member, const std::string& detail, int d1,
          int d2, const Any& any) {
  DBusConnection* c = Bus();
  if (!c) return;
  std::string path = PathOf(o);
  DBusMessage* m = dbus_message_new_signal(path.c_str(), iface, member);
  if (!m) return;
  DBusMessageIter it, var, props;
  dbus_message_iter_init_append(m, &it);
  const char* s = detail.c_str();
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &s);
  dbus_int32_t i1 = d1, i2 = d2;
  dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &i1);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &i2);
  switch (any.kind) {
    case Any::Int: {
      dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "i", &var);
      dbus_int32_t v = any.i;
      dbus_message_iter_append_basic(&var, DBUS_TYPE_INT32, &v);
      break;
    }
    case Any::String: {
      dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &var);
      const char* v = any.s.c_str();
      dbus_message_iter_append_basic(&var, DBUS_TYPE_STRING, &v);
      break;
    }
    case Any::Double:
      dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "d", &var);
      dbus_message_iter_append_basic(&var, DBUS_TYPE_DOUBLE, &any.d);
      break;
    case Any::Ref:
      dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "(so)", &var);
      AppendRef(&var, any.ref);
      break;
  }
  dbus_message_iter_close_container(&it, &var);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &props);
  dbus_message_iter_close_container(&it, &props);
  dbus_connection_send(c, m, nullptr);
  dbus_message_unref(m);
}

void State(const Object& o, const char* name, bool on) {
  Emit(o, kObjectEvents, "StateChanged", name, on, 0, Int(0));
}

Object Win(HWND h) { return Object{Object::Window, h, -1}; }
Object Root() { return Object{Object::Root, nullptr, -1}; }

bool IsTop(HWND h) { return !(GetWindowLongW(h, GWL_STYLE) & WS_CHILD); }

// A window and all inside it, as they are now, told of nothing.
void Learn(HWND h) {
  Known k;
  if (!a::Describe(h, &k.d)) return;
  k.index = IndexInParent(Win(h));
  known[h] = k;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Learn(c);
}
void Unlearn(HWND h) {
  known.erase(h);
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Unlearn(c);
}

void TextChange(const Object& o, const std::wstring& before, const std::wstring& after) {
  size_t p = 0;
  while (p < before.size() && p < after.size() && before[p] == after[p]) ++p;
  size_t s = 0;
  while (s < before.size() - p && s < after.size() - p &&
         before[before.size() - 1 - s] == after[after.size() - 1 - s])
    ++s;
  std::wstring gone = before.substr(p, before.size() - p - s),
               came = after.substr(p, after.size() - p - s);
  if (!gone.empty())
    Emit(o, kObjectEvents, "TextChanged", "delete", static_cast<int>(p),
         static_cast<int>(gone.size()), Str(Utf8(gone)));
  if (!came.empty())
    Emit(o, kObjectEvents, "TextChanged", "insert", static_cast<int>(p),
         static_cast<int>(came.size()), Str(Utf8(came)));
}

void ItemsChange(HWND h, const Description& before, const Description& after) {
  Object list = Win(h);
  const auto& b = before.items;
  const auto& n = after.items;
  bool same = b.size() == n.size();
  for (size_t i = 0; same && i < b.size(); ++i)
    same = b[i].name == n[i].name && b[i].level == n[i].level;
  if (!same) {
    // What stayed at the front stays; the rest goes and comes anew.
    size_t keep = 0;
    while (keep < b.size() && keep < n.size() && b[keep].name == n[keep].name &&
           b[keep].level == n[keep].level)
      ++keep;
    for (size_t i = b.size(); i-- > keep;)
      Emit(list, kObjectEvents, "ChildrenChanged", "remove", static_cast<int>(i), 0,
           RefTo(Object{Object::Item, h, static_cast<int>(i)}));
    for (size_t i = keep; i < n.size(); ++i)
      Emit(list, kObjectEvents, "ChildrenChanged", "add", static_cast<int>(i), 0,
           RefTo(Object{Object::Item, h, static_cast<int>(i)}));
  }
  int was = -1, now = -1;
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i].states & a::kSelected) was = static_cast<int>(i);
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i].states & a::kSelected) now = static_cast<int>(i);
  if (was == now && same) return;
  if (was == now) return;
  if (was >= 0 && static_cast<size_t>(was) < n.size())
    State(Object{Object::Item, h, was}, "selected", false);
  if (now >= 0) State(Object{Object::Item, h, now}, "selected", true);
  Emit(list, kObjectEvents, "SelectionChanged", "", 0, 0, Int(0));
  if (now >= 0 && (after.states & a::kFocused)) {
    Object item{Object::Item, h, now};
    Emit(list, kObjectEvents, "ActiveDescendantChanged", "", 0, 0, RefTo(item));
    State(item, "focused", true);
  }
}

void Compare(HWND h, const Description& b, const Description& n) {
  Object o = Win(h);
  if (b.name != n.name)
    Emit(o, kObjectEvents, "PropertyChange", "accessible-name", 0, 0, Str(Utf8(n.name)));
  static const std::pair<uint32_t, const char*> kStates[] = {
      {a::kEnabled, "enabled"},    {a::kEnabled, "sensitive"}, {a::kVisible, "visible"},
      {a::kShowing, "showing"},    {a::kEditable, "editable"}, {a::kReadOnly, "read-only"},
      {a::kDefault, "is-default"}, {a::kModal, "modal"},       {a::kIconified, "iconified"},
      {a::kExpanded, "expanded"},
  };
  for (const auto& [bit, name] : kStates)
    if ((b.states & bit) != (n.states & bit)) State(o, name, (n.states & bit) != 0);
  if (n.hasValue && (!b.hasValue || b.value != n.value))
    Emit(o, kObjectEvents, "PropertyChange", "accessible-value", 0, 0, Dbl(n.value));
  if (n.hasText && b.text != n.text) TextChange(o, b.text, n.text);
  if (n.hasText && (n.states & a::kEditable) && b.caret != n.caret)
    Emit(o, kObjectEvents, "TextCaretMoved", "", n.caret, 0, Int(0));
  if (n.hasItems) ItemsChange(h, b, n);
}

void Look(HWND h) {
  if (!IsWindow(h)) return;
  auto it = known.find(h);
  if (IsTop(h)) {
    bool shown = IsWindowVisible(h) != FALSE;
    if (shown && it == known.end()) {
      Learn(h);
      int index = IndexInParent(Win(h));
      Emit(Root(), kObjectEvents, "ChildrenChanged", "add", index, 0, RefTo(Win(h)));
      Emit(Win(h), kWindowEvents, "Create", "", 0, 0, Str(""));
      return;
    }
    if (!shown && it != known.end()) {
      int index = it->second.index;
      Emit(Root(), kObjectEvents, "ChildrenChanged", "remove", index, 0, RefTo(Win(h)));
      Emit(Win(h), kWindowEvents, "Destroy", "", 0, 0, Str(""));
      Unlearn(h);
      return;
    }
    if (!shown) return;
  } else if (!Exposed(h)) {
    return;
  } else if (it == known.end()) {
    HWND parent = GetParent(h);
    if (!known.count(parent)) return;  // its parent comes with all it holds
    Learn(h);
    Emit(Win(parent), kObjectEvents, "ChildrenChanged", "add", IndexInParent(Win(h)), 0,
         RefTo(Win(h)));
    return;
  }
  Description now;
  if (!a::Describe(h, &now)) return;
  Known& k = known[h];
  Description before = k.d;
  // Focus and activation are told as they happened, below.
  now.states =
      (now.states & ~(a::kFocused | a::kActive)) | (before.states & (a::kFocused | a::kActive));
  k.d = now;
  Compare(h, before, now);
}

void Told(HWND h, a::Event e) {
  if (e == a::Event::Focus) {
    if (focused && focused != h && known.count(focused)) {
      known[focused].d.states &= ~a::kFocused;
      State(Win(focused), "focused", false);
    }
    focused = h;
    if (h && known.count(h)) {
      Known& k = known[h];
      k.d.states |= a::kFocused;
      State(Win(h), "focused", true);
      for (size_t i = 0; i < k.d.items.size(); ++i)
        if (k.d.items[i].states & a::kSelected) {
          Object item{Object::Item, h, static_cast<int>(i)};
          Emit(Win(h), kObjectEvents, "ActiveDescendantChanged", "", 0, 0, RefTo(item));
        }
    }
    return;
  }
  if (!h || !known.count(h) || !IsTop(h)) return;
  bool on = e == a::Event::Activated;
  Known& k = known[h];
  if (on) k.d.states |= a::kActive;
  else k.d.states &= ~a::kActive;
  Emit(Win(h), kWindowEvents, on ? "Activate" : "Deactivate", "", 0, 0, Str(""));
  State(Win(h), "active", on);
}

}  // namespace

void Noted(HWND h, a::Event e) {
  switch (e) {
    case a::Event::Changed:
    case a::Event::Shown:
    case a::Event::Hidden:
      if (!looking && h) dirty.insert(h);
      return;
    case a::Event::Destroyed: {
      dirty.erase(h);
      if (focused == h) focused = nullptr;
      auto it = known.find(h);
      if (it == known.end()) return;
      int index = it->second.index;
      known.erase(it);
      if (IsTop(h)) {
        Emit(Root(), kObjectEvents, "ChildrenChanged", "remove", index, 0, RefTo(Win(h)));
        Emit(Win(h), kWindowEvents, "Destroy", "", 0, 0, Str(""));
      } else if (HWND parent = GetParent(h); parent && known.count(parent)) {
        Emit(Win(parent), kObjectEvents, "ChildrenChanged", "remove", index, 0, RefTo(Win(h)));
      }
      return;
    }
    case a::Event::Focus:
    case a::Event::Activated:
    case a::Event::Deactivated:
      happened.emplace_back(h, e);
      if (h) dirty.insert(h);
      return;
  }
}

void SendEvents() {
  if (!Bus()) return;
  looking = true;
  // A control may show what its neighbour holds (an up-down its buddy's number), so a change looks
  // at the siblings too.
  std::set<HWND> all;
  for (HWND h : dirty) {
    all.insert(h);
    if (!IsWindow(h) || IsTop(h)) continue;
    for (HWND s = GetWindow(GetParent(h), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT))
      all.insert(s);
  }
  dirty.clear();
  // Windows that opened come first, so what happens in them next has somewhere to happen.
  std::vector<HWND> order(all.begin(), all.end());
  std::stable_partition(order.begin(), order.end(), [](HWND h) { return IsWindow(h) && IsTop(h); });
  for (HWND h : order) Look(h);
  std::vector<std::pair<HWND, a::Event>> events;
  events.swap(happened);
  for (const auto& [h, e] : events)
    if (!h || IsWindow(h)) Told(h, e);
  looking = false;
}

void LearnShown() {
  for (HWND t : a::TopLevelWindows())
    if (IsWindowVisible(t)) Learn(t);
  focused = GetFocus();
}

void ForgetWindows() {
  known.clear();
  dirty.clear();
  happened.clear();
  focused = nullptr;
}

}  // namespace plat::a11y
