// The objects the bridge serves and their interfaces, as the AT-SPI2 introspection files describe
// them: Accessible, Application (the root), Component, Action, Text, EditableText, Value and
// Selection, with their properties through org.freedesktop.DBus.Properties. Every call comes from
// outside: its path, its signature and each index and string in it are checked, and a call that
// changes something passes the window core's gate and is carried out as a user's input would be.
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <cwctype>

#include "platform/a11y/src/bridge.h"

namespace plat::a11y {
namespace {

namespace a = plat::access;
using a::Description;
using a::Role;

const char kAccessible[] = "org.a11y.atspi.Accessible";
const char kApplication[] = "org.a11y.atspi.Application";
const char kComponent[] = "org.a11y.atspi.Component";
const char kAction[] = "org.a11y.atspi.Action";
const char kText[] = "org.a11y.atspi.Text";
const char kEditableText[] = "org.a11y.atspi.EditableText";
const char kValue[] = "org.a11y.atspi.Value";
const char kSelection[] = "org.a11y.atspi.Selection";
const char kProperties[] = "org.freedesktop.DBus.Properties";

// Roles and states as the protocol numbers them (AtspiRole, AtspiStateType).
uint32_t RoleNumber(Role r) {
  switch (r) {
    case Role::Window: return 69;
    case Role::Dialog: return 16;
    case Role::Alert: return 2;
    case Role::PushButton: return 43;
    case Role::Label: return 29;
    case Role::Entry: return 79;
    case Role::SpinButton: return 52;
    case Role::List: return 31;
    case Role::ListItem: return 32;
    case Role::ProgressBar: return 42;
    case Role::Image: return 27;
    case Role::Tree: return 65;
    case Role::TreeItem: return 91;
    case Role::Panel: return 39;
    case Role::Unknown: break;
  }
  return 0;
}
const char* RoleName(Role r) {
  switch (r) {
    case Role::Window: return "window";
    case Role::Dialog: return "dialog";
    case Role::Alert: return "alert";
    case Role::PushButton: return "push button";
    case Role::Label: return "label";
    case Role::Entry: return "entry";
    case Role::SpinButton: return "spin button";
    case Role::List: return "list";
    case Role::ListItem: return "list item";
    case Role::ProgressBar: return "progress bar";
    case Role::Image: return "image";
    case Role::Tree: return "tree";
    case Role::TreeItem: return "tree item";
    case Role::Panel: return "panel";
    case Role::Unknown: break;
  }
  return "unknown";
}

enum AtState : int {
  kStActive = 1,
  kStCollapsed = 5,
  kStEditable = 7,
  kStEnabled = 8,
  kStExpandable = 9,
  kStExpanded = 10,
  kStFocusable = 11,
  kStFocused = 12,
  kStIconified = 15,
  kStModal = 16,
  kStReadOnly = 43,
  kStSelectable = 22,
  kStSelected = 23,
  kStSensitive = 24,
  kStShowing = 25,
  kStSingleLine = 26,
  kStVisible = 30,
  kStIsDefault = 39,
};

// What one object is now: a window's description, or an entry's drawn from its window's.
struct View {
  Object o;
  Description d;  // for an entry: its window's
  Role role = Role::Unknown;
  std::wstring name;
  uint32_t states = 0;
  RECT screen{};
  int level = 0;
};

bool Look(const Object& o, View* v) {
  v->o = o;
  if (o.kind == Object::Root) {
    v->role = Role::Unknown;
    return true;
  }
  if (o.kind == Object::None || !a::Describe(o.hwnd, &v->d)) return false;
  if (o.kind == Object::Window) {
    v->role = v->d.role;
    v->name = v->d.name;
    v->states = v->d.states;
    v->screen = a::ScreenRect(o.hwnd);
    return true;
  }
  if (o.item < 0 || static_cast<size_t>(o.item) >= v->d.items.size()) return false;
  const a::Item& item = v->d.items[static_cast<size_t>(o.item)];
  v->role = v->d.role == Role::Tree ? Role::TreeItem : Role::ListItem;
  v->name = item.name;
  v->level = item.level;
  // An entry is enabled and shown as its list is; the list's current entry has the focus with it.
  v->states = item.states | (v->d.states & (a::kEnabled | a::kVisible | a::kShowing));
  if ((v->d.states & a::kFocused) && (item.states & a::kSelected)) v->states |= a::kFocused;
  v->screen = a::ScreenRect(o.hwnd, &item.rect);
  return true;
}

std::vector<uint32_t> StateWords(const View& v) {
  std::vector<uint32_t> words(2, 0);
  auto set = [&](int s) { words[static_cast<size_t>(s / 32)] |= 1u << (s % 32); };
  if (v.o.kind == Object::Root) return words;
  uint32_t s = v.states;
  if (s & a::kEnabled) set(kStEnabled), set(kStSensitive);
  if (s & a::kVisible) set(kStVisible);
  if (s & a::kShowing) set(kStShowing);
  if (s & a::kFocused) set(kStFocused);
  if (s & a::kFocusable) set(kStFocusable);
  if (s & a::kActive) set(kStActive);
  if (s & a::kIconified) set(kStIconified);
  if (s & a::kModal) set(kStModal);
  if (s & a::kEditable) set(kStEditable);
  if (s & a::kReadOnly) set(kStReadOnly);
  if (s & a::kDefault) set(kStIsDefault);
  if (s & a::kSelectable) set(kStSelectable);
  if (s & a::kSelected) set(kStSelected);
  if (s & a::kSingleLine) set(kStSingleLine);
  if (s & a::kExpandable) set(kStExpandable), set((s & a::kExpanded) ? kStExpanded : kStCollapsed);
  return words;
}

bool HasAction(const View& v) {
  return v.o.kind == Object::Window ? v.d.clickable : v.o.kind == Object::Item && v.d.activatable;
}
const char* ActionName(const View& v) { return v.o.kind == Object::Window ? "click" : "activate"; }
bool HasText(const View& v) { return v.o.kind == Object::Window && v.d.hasText; }
bool HasEditable(const View& v) { return HasText(v) && (v.d.states & a::kEditable); }
bool HasValue(const View& v) { return v.o.kind == Object::Window && v.d.hasValue; }
bool HasSelection(const View& v) { return v.o.kind == Object::Window && v.d.hasItems; }

std::vector<const char*> Interfaces(const View& v) {
  std::vector<const char*> out{kAccessible};
  if (v.o.kind == Object::Root) {
    out.push_back(kApplication);
    return out;
  }
  out.push_back(kComponent);
  if (HasAction(v)) out.push_back(kAction);
  if (HasText(v)) out.push_back(kText);
  if (HasEditable(v)) out.push_back(kEditableText);
  if (HasValue(v)) out.push_back(kValue);
  if (HasSelection(v)) out.push_back(kSelection);
  return out;
}
bool Implements(const View& v, const char* iface) {
  for (const char* i : Interfaces(v))
    if (std::strcmp(i, iface) == 0) return true;
  return false;
}

std::string AppName() { return program_invocation_short_name ? program_invocation_short_name : ""; }

// "<Alt>b" for a mnemonic, as the protocol's readers take a key binding.
std::string KeyBinding(const View& v) {
  if (v.o.kind != Object::Window || !v.d.mnemonic) return std::string();
  return "<Alt>" + Utf8(std::wstring(1, v.d.mnemonic));
}

// Offsets count characters; out of range they are clamped to the text, -1 as an end is its end.
void Range(const std::wstring& t, int* start, int* end) {
  int n = static_cast<int>(t.size());
  if (*end < 0 || *end > n) *end = n;
  if (*start < 0) *start = 0;
  if (*start > *end) *start = *end;
}

// The piece of text around offset at a granularity (0 character, 1 word, else the one line).
void Piece(const std::wstring& t, int offset, uint32_t granularity, int* start, int* end) {
  int n = static_cast<int>(t.size());
  if (offset < 0 || offset > n) {
    *start = *end = 0;
    return;
  }
  if (granularity == 0) {
    *start = offset;
    *end = std::min(n, offset + 1);
  } else if (granularity == 1) {
    int s = offset, e = offset;
    while (s > 0 && !std::iswspace(t[static_cast<size_t>(s - 1)])) --s;
    while (e < n && !std::iswspace(t[static_cast<size_t>(e)])) ++e;
    *start = s;
    *end = e;
  } else {
    *start = 0;
    *end = n;
  }
}

// Replies.
DBusHandlerResult Send(DBusConnection* c, DBusMessage* reply) {
  if (!reply) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  dbus_connection_send(c, reply, nullptr);
  dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}
DBusHandlerResult Error(DBusConnection* c, DBusMessage* m, const char* name, const char* text) {
  return Send(c, dbus_message_new_error(m, name, text));
}
DBusHandlerResult BadArgs(DBusConnection* c, DBusMessage* m) {
  return Error(c, m, DBUS_ERROR_INVALID_ARGS, "invalid arguments");
}

void AppendString(DBusMessageIter* it, const std::string& s) {
  const char* p = s.c_str();
  dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}
void AppendInt(DBusMessageIter* it, int v) {
  dbus_int32_t i = v;
  dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &i);
}
void AppendBool(DBusMessageIter* it, bool v) {
  dbus_bool_t b = v ? TRUE : FALSE;
  dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &b);
}
DBusHandlerResult ReplyBool(DBusConnection* c, DBusMessage* m, bool v) {
  DBusMessage* r = dbus_message_new_method_return(m);
  if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter it;
  dbus_message_iter_init_append(r, &it);
  AppendBool(&it, v);
  return Send(c, r);
}
DBusHandlerResult ReplyInt(DBusConnection* c, DBusMessage* m, int v) {
  DBusMessage* r = dbus_message_new_method_return(m);
  if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter it;
  dbus_message_iter_init_append(r, &it);
  AppendInt(&it, v);
  return Send(c, r);
}
DBusHandlerResult ReplyString(DBusConnection* c, DBusMessage* m, const std::string& v) {
  DBusMessage* r = dbus_message_new_method_return(m);
  if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter it;
  dbus_message_iter_init_append(r, &it);
  AppendString(&it, v);
  return Send(c, r);
}
DBusHandlerResult ReplyRef(DBusConnection* c, DBusMessage* m, const Object& o) {
  DBusMessage* r = dbus_message_new_method_return(m);
  if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter it;
  dbus_message_iter_init_append(r, &it);
  AppendRef(&it, o);
  return Send(c, r);
}
DBusHandlerResult ReplyEmptyDict(DBusConnection* c, DBusMessage* m, bool withRange, int end) {
  DBusMessage* r = dbus_message_new_method_return(m);
  if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter it, dict;
  dbus_message_iter_init_append(r, &it);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{ss}", &dict);
  dbus_message_iter_close_container(&it, &dict);
  if (withRange) AppendInt(&it, 0), AppendInt(&it, end);
  return Send(c, r);
}

// Arguments: exactly the signature the method takes, or the call is refused.
bool Args(DBusMessage* m, const char* signature) {
  return dbus_message_has_signature(m, signature);
}
int IntArg(DBusMessage* m, int index) {
  DBusMessageIter it;
  if (!dbus_message_iter_init(m, &it)) return 0;
  for (int i = 0; i < index; ++i) dbus_message_iter_next(&it);
  dbus_int32_t v = 0;
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_INT32 ||
      dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32)
    dbus_message_iter_get_basic(&it, &v);
  return v;
}
std::wstring StringArg(DBusMessage* m, int index) {
  DBusMessageIter it;
  if (!dbus_message_iter_init(m, &it)) return std::wstring();
  for (int i = 0; i < index; ++i) dbus_message_iter_next(&it);
  const char* s = nullptr;
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&it, &s);
  return Wide(s);
}

// A change asked for: answered now with whether it is taken, carried out once the bus is left.
bool Ask(HWND h, a::Request r) {
  r.onlyCheck = true;
  if (!a::Act(h, r)) return false;
  r.onlyCheck = false;
  Later(h, r);
  return true;
}

// Screen, window or parent coordinates (coord_type 0, 1, 2).
bool Origin(const View& v, uint32_t coordType, POINT* o) {
  *o = POINT{0, 0};
  if (coordType == 0) return true;
  if (coordType > 2) return false;
  if (v.o.kind == Object::Root) return true;
  HWND h = v.o.hwnd;
  if (coordType == 1) {
    while (GetParent(h)) h = GetParent(h);
    RECT r = a::ScreenRect(h);
    *o = POINT{r.left, r.top};
    return true;
  }
  if (v.o.kind == Object::Item) {
    RECT r = a::ScreenRect(h);
    *o = POINT{r.left, r.top};
  } else if (HWND p = GetParent(h)) {
    RECT r = a::ScreenRect(p);
    *o = POINT{r.left, r.top};
  }
  return true;
}

bool Contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The deepest object shown at a screen point, starting below o.
Object At(const Object& o, int x, int y) {
  for (const Object& c : Children(o)) {
    View v;
    if (!Look(c, &v) || !(v.states & a::kShowing) || !Contains(v.screen, x, y)) continue;
    Object deeper = At(c, x, y);
    return deeper.kind == Object::None ? c : deeper;
  }
  return Object();
}

// Properties.
bool AppendProperty(DBusMessageIter* it, const View& v, const char* iface, const char* name) {
  DBusMessageIter var;
  auto open = [&](const char* sig) {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, sig, &var);
  };
  auto close = [&] { dbus_message_iter_close_container(it, &var); };
  auto str = [&](const std::string& s) { open("s"), AppendString(&var, s), close(); };
  auto num = [&](int i) { open("i"), AppendInt(&var, i), close(); };
  auto dbl = [&](double d) {
    open("d"), dbus_message_iter_append_basic(&var, DBUS_TYPE_DOUBLE, &d), close();
  };
  std::string p = name;
  if (std::strcmp(iface, kAccessible) == 0) {
    if (p == "Name") return str(v.o.kind == Object::Root ? AppName() : Utf8(v.name)), true;
    if (p == "Description" || p == "HelpText" || p == "AccessibleId") return str(""), true;
    if (p == "Locale") return str(""), true;
    if (p == "ChildCount") return num(static_cast<int>(Children(v.o).size())), true;
    if (p == "Parent") {
      open("(so)");
      if (v.o.kind == Object::Root) {
        std::string b, path;
        RegistryRoot(&b, &path);
        AppendRefTo(&var, b, path);
      } else {
        AppendRef(&var, ParentOf(v.o));
      }
      close();
      return true;
    }
  } else if (std::strcmp(iface, kApplication) == 0 && v.o.kind == Object::Root) {
    static int id = 0;
    if (p == "ToolkitName") return str("Tavrin"), true;
    if (p == "Version") return str("1.0"), true;
    if (p == "AtspiVersion") return str("2.1"), true;
    if (p == "Id") return num(id), true;
  } else if (std::strcmp(iface, kAction) == 0 && HasAction(v)) {
    if (p == "NActions") return num(1), true;
  } else if (std::strcmp(iface, kText) == 0 && HasText(v)) {
    if (p == "CharacterCount") return num(static_cast<int>(v.d.text.size())), true;
    if (p == "CaretOffset") return num(v.d.caret), true;
  } else if (std::strcmp(iface, kValue) == 0 && HasValue(v)) {
    if (p == "MinimumValue") return dbl(v.d.minimum), true;
    if (p == "MaximumValue") return dbl(v.d.maximum), true;
    if (p == "MinimumIncrement") return dbl(v.d.step), true;
    if (p == "CurrentValue") return dbl(v.d.value), true;
    if (p == "Text") return str(""), true;
  } else if (std::strcmp(iface, kSelection) == 0 && HasSelection(v)) {
    if (p == "NSelectedChildren") {
      int n = 0;
      for (const a::Item& i : v.d.items) n += (i.states & a::kSelected) ? 1 : 0;
      return num(n), true;
    }
  } else if (std::strcmp(iface, kComponent) == 0 || std::strcmp(iface, kEditableText) == 0) {
    return false;
  }
  return false;
}

const char* const kPropertyNames[][7] = {
    {kAccessible, "Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"},
    {kApplication, "ToolkitName", "Version", "AtspiVersion", "Id", nullptr, nullptr},
    {kAction, "NActions", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kText, "CharacterCount", "CaretOffset", nullptr, nullptr, nullptr, nullptr},
    {kValue, "MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text", nullptr},
    {kSelection, "NSelectedChildren", nullptr, nullptr, nullptr, nullptr, nullptr},
};

DBusHandlerResult Properties(DBusConnection* c, DBusMessage* m, const View& v) {
  const char* member = dbus_message_get_member(m);
  if (std::strcmp(member, "Get") == 0) {
    const char *iface = nullptr, *name = nullptr;
    if (!Args(m, "ss") || !dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface,
                                                 DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
      return BadArgs(c, m);
    if (!Implements(v, iface))
      return Error(c, m, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface");
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it;
    dbus_message_iter_init_append(r, &it);
    if (!AppendProperty(&it, v, iface, name)) {
      dbus_message_unref(r);
      return Error(c, m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }
    return Send(c, r);
  }
  if (std::strcmp(member, "GetAll") == 0) {
    const char* iface = nullptr;
    if (!Args(m, "s") ||
        !dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID))
      return BadArgs(c, m);
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, dict, entry;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (Implements(v, iface))
      for (const auto& row : kPropertyNames) {
        if (std::strcmp(row[0], iface) != 0) continue;
        for (int i = 1; i < 7 && row[i]; ++i) {
          dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
          AppendString(&entry, row[i]);
          AppendProperty(&entry, v, iface, row[i]);
          dbus_message_iter_close_container(&dict, &entry);
        }
      }
    dbus_message_iter_close_container(&it, &dict);
    return Send(c, r);
  }
  if (std::strcmp(member, "Set") == 0) {
    DBusMessageIter it, var;
    const char *iface = nullptr, *name = nullptr;
    if (!Args(m, "ssv") || !dbus_message_iter_init(m, &it)) return BadArgs(c, m);
    dbus_message_iter_get_basic(&it, &iface);
    dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &name);
    dbus_message_iter_next(&it);
    dbus_message_iter_recurse(&it, &var);
    std::string i = iface, n = name;
    // The registry gives the application its number; the program keeps nothing of it.
    if (i == kApplication && n == "Id" && v.o.kind == Object::Root)
      return Send(c, dbus_message_new_method_return(m));
    if (i == kValue && n == "CurrentValue" && HasValue(v) &&
        dbus_message_iter_get_arg_type(&var) == DBUS_TYPE_DOUBLE) {
      double d = 0;
      dbus_message_iter_get_basic(&var, &d);
      a::Request r;
      r.kind = a::Request::SetValue;
      r.value = d;
      if (!Ask(v.o.hwnd, r)) return Error(c, m, DBUS_ERROR_INVALID_ARGS, "the value is not taken");
      return Send(c, dbus_message_new_method_return(m));
    }
    return Error(c, m, DBUS_ERROR_PROPERTY_READ_ONLY, "the property cannot be set");
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult AccessibleCall(DBusConnection* c, DBusMessage* m, const View& v,
                                 const std::string& member) {
  if (member == "GetChildAtIndex") {
    if (!Args(m, "i")) return BadArgs(c, m);
    int i = IntArg(m, 0);
    std::vector<Object> kids = Children(v.o);
    if (i < 0 || static_cast<size_t>(i) >= kids.size())
      return Error(c, m, DBUS_ERROR_INVALID_ARGS, "no such child");
    return ReplyRef(c, m, kids[static_cast<size_t>(i)]);
  }
  if (member == "GetChildren") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, list;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(so)", &list);
    for (const Object& k : Children(v.o)) AppendRef(&list, k);
    dbus_message_iter_close_container(&it, &list);
    return Send(c, r);
  }
  if (member == "GetIndexInParent") return ReplyInt(c, m, IndexInParent(v.o));
  if (member == "GetRelationSet") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, set, rel, targets;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(ua(so))", &set);
    auto relation = [&](uint32_t type, const Object& target) {
      dbus_message_iter_open_container(&set, DBUS_TYPE_STRUCT, nullptr, &rel);
      dbus_message_iter_append_basic(&rel, DBUS_TYPE_UINT32, &type);
      dbus_message_iter_open_container(&rel, DBUS_TYPE_ARRAY, "(so)", &targets);
      AppendRef(&targets, target);
      dbus_message_iter_close_container(&rel, &targets);
      dbus_message_iter_close_container(&set, &rel);
    };
    if (v.o.kind == Object::Window && v.d.label && Exposed(v.d.label))
      relation(2, Object{Object::Window, v.d.label, -1});  // LABELLED_BY
    if (v.o.kind == Object::Item && v.d.role == Role::Tree) {
      // NODE_CHILD_OF: the tree item one level up, or the tree itself at the top.
      Object parent{Object::Window, v.o.hwnd, -1};
      for (int i = v.o.item - 1; i >= 0; --i)
        if (v.d.items[static_cast<size_t>(i)].level < v.level) {
          parent = Object{Object::Item, v.o.hwnd, i};
          break;
        }
      relation(7, parent);
    }
    dbus_message_iter_close_container(&it, &set);
    return Send(c, r);
  }
  if (member == "GetRole") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    dbus_uint32_t role = v.o.kind == Object::Root ? 75 : RoleNumber(v.role);  // APPLICATION
    dbus_message_append_args(r, DBUS_TYPE_UINT32, &role, DBUS_TYPE_INVALID);
    return Send(c, r);
  }
  if (member == "GetRoleName" || member == "GetLocalizedRoleName")
    return ReplyString(c, m, v.o.kind == Object::Root ? "application" : RoleName(v.role));
  if (member == "GetState") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, list;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "u", &list);
    for (uint32_t w : StateWords(v)) dbus_message_iter_append_basic(&list, DBUS_TYPE_UINT32, &w);
    dbus_message_iter_close_container(&it, &list);
    return Send(c, r);
  }
  if (member == "GetAttributes") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, dict, entry;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{ss}", &dict);
    if (v.o.kind == Object::Item && v.d.role == Role::Tree) {
      dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      AppendString(&entry, "level");
      AppendString(&entry, std::to_string(v.level + 1));
      dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&it, &dict);
    return Send(c, r);
  }
  if (member == "GetApplication") return ReplyRef(c, m, Object{Object::Root, nullptr, -1});
  if (member == "GetInterfaces") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, list;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &list);
    for (const char* i : Interfaces(v)) dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &i);
    dbus_message_iter_close_container(&it, &list);
    return Send(c, r);
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult ComponentCall(DBusConnection* c, DBusMessage* m, const View& v,
                                const std::string& member) {
  auto coordArg = [&](int index) {
    DBusMessageIter it;
    dbus_uint32_t t = 0;
    if (dbus_message_iter_init(m, &it)) {
      for (int i = 0; i < index; ++i) dbus_message_iter_next(&it);
      dbus_message_iter_get_basic(&it, &t);
    }
    return t;
  };
  if (member == "GetExtents" || member == "GetPosition") {
    if (!Args(m, "u")) return BadArgs(c, m);
    POINT o;
    if (!Origin(v, coordArg(0), &o)) return BadArgs(c, m);
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, box;
    dbus_message_iter_init_append(r, &it);
    int x = v.screen.left - o.x, y = v.screen.top - o.y;
    if (member == "GetPosition") {
      AppendInt(&it, x), AppendInt(&it, y);
    } else {
      dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &box);
      AppendInt(&box, x), AppendInt(&box, y);
      AppendInt(&box, v.screen.right - v.screen.left),
          AppendInt(&box, v.screen.bottom - v.screen.top);
      dbus_message_iter_close_container(&it, &box);
    }
    return Send(c, r);
  }
  if (member == "GetSize") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it;
    dbus_message_iter_init_append(r, &it);
    AppendInt(&it, v.screen.right - v.screen.left), AppendInt(&it, v.screen.bottom - v.screen.top);
    return Send(c, r);
  }
  if (member == "Contains" || member == "GetAccessibleAtPoint") {
    if (!Args(m, "iiu")) return BadArgs(c, m);
    POINT o;
    if (!Origin(v, coordArg(2), &o)) return BadArgs(c, m);
    int x = IntArg(m, 0) + o.x, y = IntArg(m, 1) + o.y;
    if (member == "Contains") return ReplyBool(c, m, Contains(v.screen, x, y));
    Object hit = Contains(v.screen, x, y) ? At(v.o, x, y) : Object();
    return ReplyRef(c, m, hit);
  }
  if (member == "GetLayer") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    dbus_uint32_t layer =
        v.o.kind == Object::Window && !GetParent(v.o.hwnd) ? 7 : 3;  // WINDOW, WIDGET
    dbus_message_append_args(r, DBUS_TYPE_UINT32, &layer, DBUS_TYPE_INVALID);
    return Send(c, r);
  }
  if (member == "GetMDIZOrder") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    dbus_int16_t z = -1;
    dbus_message_append_args(r, DBUS_TYPE_INT16, &z, DBUS_TYPE_INVALID);
    return Send(c, r);
  }
  if (member == "GetAlpha") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    double alpha = 1.0;
    dbus_message_append_args(r, DBUS_TYPE_DOUBLE, &alpha, DBUS_TYPE_INVALID);
    return Send(c, r);
  }
  if (member == "GrabFocus") {
    a::Request r;
    r.kind = a::Request::Focus;
    return ReplyBool(c, m, v.o.kind == Object::Window && Ask(v.o.hwnd, r));
  }
  // Moving, sizing and scrolling are the window manager's and the user's, not a reader's.
  if (member == "SetExtents" || member == "SetPosition" || member == "SetSize" ||
      member == "ScrollTo" || member == "ScrollToPoint")
    return ReplyBool(c, m, false);
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult ActionCall(DBusConnection* c, DBusMessage* m, const View& v,
                             const std::string& member) {
  if (member == "GetActions") {
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it, list, one;
    dbus_message_iter_init_append(r, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(sss)", &list);
    dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &one);
    AppendString(&one, ActionName(v)), AppendString(&one, ""), AppendString(&one, KeyBinding(v));
    dbus_message_iter_close_container(&list, &one);
    dbus_message_iter_close_container(&it, &list);
    return Send(c, r);
  }
  if (!Args(m, "i")) return BadArgs(c, m);
  if (IntArg(m, 0) != 0) return Error(c, m, DBUS_ERROR_INVALID_ARGS, "no such action");
  if (member == "GetName" || member == "GetLocalizedName") return ReplyString(c, m, ActionName(v));
  if (member == "GetDescription") return ReplyString(c, m, "");
  if (member == "GetKeyBinding") return ReplyString(c, m, KeyBinding(v));
  if (member == "DoAction") {
    a::Request r;
    r.kind = v.o.kind == Object::Window ? a::Request::Click : a::Request::ActivateItem;
    r.item = v.o.item;
    return ReplyBool(c, m, Ask(v.o.hwnd, r));
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult TextCall(DBusConnection* c, DBusMessage* m, const View& v,
                           const std::string& member) {
  const std::wstring& t = v.d.text;
  int n = static_cast<int>(t.size());
  if (member == "GetText") {
    if (!Args(m, "ii")) return BadArgs(c, m);
    int s = IntArg(m, 0), e = IntArg(m, 1);
    Range(t, &s, &e);
    return ReplyString(c, m, Utf8(t.substr(static_cast<size_t>(s), static_cast<size_t>(e - s))));
  }
  if (member == "GetCharacterAtOffset") {
    if (!Args(m, "i")) return BadArgs(c, m);
    int o = IntArg(m, 0);
    return ReplyInt(c, m, o >= 0 && o < n ? static_cast<int>(t[static_cast<size_t>(o)]) : 0);
  }
  if (member == "GetStringAtOffset" || member == "GetTextAtOffset" ||
      member == "GetTextBeforeOffset" || member == "GetTextAfterOffset") {
    if (!Args(m, "iu")) return BadArgs(c, m);
    int o = IntArg(m, 0);
    uint32_t kind = static_cast<uint32_t>(IntArg(m, 1));
    // Boundaries (char, word start/end, sentence start/end, line start/end) as granularities.
    uint32_t granularity = member == "GetStringAtOffset" ? kind : kind == 0 ? 0 : kind <= 2 ? 1 : 3;
    if (member == "GetTextBeforeOffset") o = granularity == 0 ? o - 1 : -1;
    if (member == "GetTextAfterOffset") o = granularity == 0 ? o + 1 : n + 1;
    int s = 0, e = 0;
    Piece(t, o, granularity, &s, &e);
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it;
    dbus_message_iter_init_append(r, &it);
    AppendString(&it, Utf8(t.substr(static_cast<size_t>(s), static_cast<size_t>(e - s))));
    AppendInt(&it, s), AppendInt(&it, e);
    return Send(c, r);
  }
  if (member == "GetNSelections") return ReplyInt(c, m, v.d.selStart != v.d.selEnd ? 1 : 0);
  if (member == "GetSelection") {
    if (!Args(m, "i")) return BadArgs(c, m);
    bool one = IntArg(m, 0) == 0 && v.d.selStart != v.d.selEnd;
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it;
    dbus_message_iter_init_append(r, &it);
    AppendInt(&it, one ? v.d.selStart : 0), AppendInt(&it, one ? v.d.selEnd : 0);
    return Send(c, r);
  }
  if (member == "GetAttributes" || member == "GetAttributeRun")
    return ReplyEmptyDict(c, m, true, n);
  if (member == "GetDefaultAttributes" || member == "GetDefaultAttributeSet")
    return ReplyEmptyDict(c, m, false, 0);
  if (member == "GetAttributeValue") return ReplyString(c, m, "");
  if (member == "GetCharacterExtents" || member == "GetRangeExtents") {
    // Where the text is: the control's box (the layer keeps no glyph positions to tell more).
    DBusMessage* r = dbus_message_new_method_return(m);
    if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter it;
    dbus_message_iter_init_append(r, &it);
    AppendInt(&it, v.screen.left), AppendInt(&it, v.screen.top);
    AppendInt(&it, v.screen.right - v.screen.left), AppendInt(&it, v.screen.bottom - v.screen.top);
    return Send(c, r);
  }
  if (member == "GetOffsetAtPoint") return ReplyInt(c, m, -1);
  // The caret and the selection are the user's keyboard's.
  if (member == "SetCaretOffset" || member == "AddSelection" || member == "RemoveSelection" ||
      member == "SetSelection" || member == "ScrollSubstringTo" ||
      member == "ScrollSubstringToPoint")
    return ReplyBool(c, m, false);
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult EditableCall(DBusConnection* c, DBusMessage* m, const View& v,
                               const std::string& member) {
  const std::wstring& t = v.d.text;
  int n = static_cast<int>(t.size());
  a::Request r;
  r.kind = a::Request::SetText;
  if (member == "SetTextContents") {
    if (!Args(m, "s")) return BadArgs(c, m);
    r.text = StringArg(m, 0);
  } else if (member == "InsertText") {
    if (!Args(m, "isi")) return BadArgs(c, m);
    int at = IntArg(m, 0), length = IntArg(m, 2);
    std::wstring text = StringArg(m, 1);
    if (at < 0 || at > n || length < 0) return ReplyBool(c, m, false);
    if (static_cast<size_t>(length) < text.size()) text.resize(static_cast<size_t>(length));
    r.text = t.substr(0, static_cast<size_t>(at)) + text + t.substr(static_cast<size_t>(at));
  } else if (member == "DeleteText" || member == "CutText") {
    if (!Args(m, "ii")) return BadArgs(c, m);
    if (member == "CutText") return ReplyBool(c, m, false);  // the clipboard is the user's
    int s = IntArg(m, 0), e = IntArg(m, 1);
    if (s < 0 || e < s || s > n) return ReplyBool(c, m, false);
    Range(t, &s, &e);
    r.text = t.substr(0, static_cast<size_t>(s)) + t.substr(static_cast<size_t>(e));
  } else if (member == "CopyText") {
    return Send(c, dbus_message_new_method_return(m));
  } else if (member == "PasteText") {
    return ReplyBool(c, m, false);
  } else {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  return ReplyBool(c, m, Ask(v.o.hwnd, r));
}

DBusHandlerResult SelectionCall(DBusConnection* c, DBusMessage* m, const View& v,
                                const std::string& member) {
  int count = static_cast<int>(v.d.items.size());
  std::vector<int> selected;
  for (int i = 0; i < count; ++i)
    if (v.d.items[static_cast<size_t>(i)].states & a::kSelected) selected.push_back(i);
  if (member == "SelectAll" || member == "ClearSelection")
    return ReplyBool(c, m, false);  // one entry at a time
  if (!Args(m, "i")) return BadArgs(c, m);
  int i = IntArg(m, 0);
  if (member == "GetSelectedChild") {
    if (i < 0 || static_cast<size_t>(i) >= selected.size())
      return Error(c, m, DBUS_ERROR_INVALID_ARGS, "no such child");
    return ReplyRef(c, m, Object{Object::Item, v.o.hwnd, selected[static_cast<size_t>(i)]});
  }
  if (member == "IsChildSelected")
    return ReplyBool(c, m,
                     i >= 0 && i < count &&
                         (v.d.items[static_cast<size_t>(i)].states & a::kSelected));
  if (member == "SelectChild") {
    if (i < 0 || i >= count) return ReplyBool(c, m, false);
    a::Request r;
    r.kind = a::Request::SelectItem;
    r.item = i;
    return ReplyBool(c, m, Ask(v.o.hwnd, r));
  }
  if (member == "DeselectSelectedChild" || member == "DeselectChild") return ReplyBool(c, m, false);
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult ApplicationCall(DBusConnection* c, DBusMessage* m, const std::string& member) {
  if (member == "GetLocale") {
    if (!Args(m, "u")) return BadArgs(c, m);
    return ReplyString(c, m, "");
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

}  // namespace

std::string PathOf(const Object& o) {
  if (o.kind == Object::Root) return kRootPath;
  char buf[64];
  unsigned long long h = reinterpret_cast<uintptr_t>(o.hwnd);
  if (o.kind == Object::Item)
    std::snprintf(buf, sizeof buf, "%s/w%llx_%d", kObjectPrefix, h, o.item);
  else std::snprintf(buf, sizeof buf, "%s/w%llx", kObjectPrefix, h);
  return buf;
}

// "<prefix>/root", "<prefix>/w<hex>" or "<prefix>/w<hex>_<decimal>", nothing else.
Object Parse(const char* path) {
  if (!path) return Object();
  if (std::strcmp(path, kRootPath) == 0) return Object{Object::Root, nullptr, -1};
  size_t prefix = std::strlen(kObjectPrefix);
  if (std::strncmp(path, kObjectPrefix, prefix) != 0 || path[prefix] != '/' ||
      path[prefix + 1] != 'w')
    return Object();
  const char* p = path + prefix + 2;
  unsigned long long h = 0;
  int digits = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*p)) && digits < 16; ++p, ++digits)
    h = h * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(*p))
                                           ? *p - '0'
                                           : (*p | 0x20) - 'a' + 10);
  if (!digits) return Object();
  Object o{Object::Window, reinterpret_cast<HWND>(static_cast<uintptr_t>(h)), -1};
  if (*p == '_') {
    ++p;
    long long i = 0;
    int d = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && d < 9; ++p, ++d) i = i * 10 + (*p - '0');
    if (!d) return Object();
    o.kind = Object::Item;
    o.item = static_cast<int>(i);
  }
  if (*p || !IsWindow(o.hwnd) || !Exposed(o.hwnd)) return Object();
  if (o.kind == Object::Item) {
    Description d;
    if (!a::Describe(o.hwnd, &d) || !d.hasItems || static_cast<size_t>(o.item) >= d.items.size())
      return Object();
  }
  return o;
}

bool Exposed(HWND h) {
  if (!IsWindow(h)) return false;
  HWND top = h;
  while (GetParent(top) && (GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
  return IsWindowVisible(top) != FALSE;
}

std::vector<Object> Children(const Object& o) {
  std::vector<Object> out;
  if (o.kind == Object::Root) {
    for (HWND t : a::TopLevelWindows())
      if (IsWindowVisible(t)) out.push_back(Object{Object::Window, t, -1});
    return out;
  }
  if (o.kind != Object::Window) return out;
  Description d;
  if (a::Describe(o.hwnd, &d) && d.hasItems)
    for (size_t i = 0; i < d.items.size(); ++i)
      out.push_back(Object{Object::Item, o.hwnd, static_cast<int>(i)});
  for (HWND c = GetWindow(o.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    out.push_back(Object{Object::Window, c, -1});
  return out;
}

Object ParentOf(const Object& o) {
  if (o.kind == Object::Item) return Object{Object::Window, o.hwnd, -1};
  if (o.kind != Object::Window) return Object();
  HWND p = (GetWindowLongW(o.hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(o.hwnd) : nullptr;
  return p ? Object{Object::Window, p, -1} : Object{Object::Root, nullptr, -1};
}

int IndexInParent(const Object& o) {
  if (o.kind == Object::Root) return -1;
  std::vector<Object> siblings = Children(ParentOf(o));
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].kind == o.kind && siblings[i].hwnd == o.hwnd && siblings[i].item == o.item)
      return static_cast<int>(i);
  return -1;
}

DBusHandlerResult Handle(DBusConnection* c, DBusMessage* m) {
  if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  const char* iface = dbus_message_get_interface(m);
  const char* member = dbus_message_get_member(m);
  if (!iface || !member) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  View v;
  if (!Look(Parse(dbus_message_get_path(m)), &v))
    return Error(c, m, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
  std::string name = member;
  if (std::strcmp(iface, kProperties) == 0) return Properties(c, m, v);
  if (!Implements(v, iface)) return Error(c, m, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface");
  DBusHandlerResult r = DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  if (std::strcmp(iface, kAccessible) == 0) r = AccessibleCall(c, m, v, name);
  else if (std::strcmp(iface, kApplication) == 0) r = ApplicationCall(c, m, name);
  else if (std::strcmp(iface, kComponent) == 0) r = ComponentCall(c, m, v, name);
  else if (std::strcmp(iface, kAction) == 0) r = ActionCall(c, m, v, name);
  else if (std::strcmp(iface, kText) == 0) r = TextCall(c, m, v, name);
  else if (std::strcmp(iface, kEditableText) == 0) r = EditableCall(c, m, v, name);
  else if (std::strcmp(iface, kValue) == 0) r = DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  else if (std::strcmp(iface, kSelection) == 0) r = SelectionCall(c, m, v, name);
  if (r == DBUS_HANDLER_RESULT_NOT_YET_HANDLED)
    return Error(c, m, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
  return r;
}

}  // namespace plat::a11y
