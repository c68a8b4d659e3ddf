// The bridge's connection. With the first event of a window on a display that someone can see, it
// looks for the accessibility bus: AT_SPI_BUS_ADDRESS, or else the session bus's org.a11y.Bus,
// asked without waiting and without starting it (a desktop starts it at login for every program).
// On that bus it serves every object under one path, embeds the application's root in the
// registry's desktop, and is served by the window core's loops between messages. A bus that goes
// away ends the bridge quietly; the program goes on.
#include "platform/a11y/src/bridge.h"

#include <cstdlib>
#include <deque>

#include "platform/a11y/layer/bridge.h"
#include "platform/backend/layer/backend.h"
#include "platform/base/layer/libraries.h"
#include "platform/base/layer/utf8.h"
#include "platform/user/layer/loop.h"

namespace plat::a11y {

const char kRootPath[] = "/org/a11y/atspi/accessible/root";
const char kObjectPrefix[] = "/org/a11y/atspi/accessible";

namespace {

const char kDbus[] = "org.freedesktop.DBus";
const char kRegistry[] = "org.a11y.atspi.Registry";
const int kHelloMs = 3000;  // a question to a bus itself

enum class Phase { Idle, Asking, Serving, Done };
Phase phase = Phase::Idle;
DBusConnection* session = nullptr;  // only while the address is asked for
DBusPendingCall* asking = nullptr;
DBusConnection* bus = nullptr;
std::string uniqueName;
std::string desktopBus = kRegistry, desktopPath = kRootPath;
bool serving = false;  // inside Serve: the loop of a request must not serve the bus again

struct Pending {
  HWND h;
  access::Request r;
};
std::deque<Pending> later;

void Close(DBusConnection*& c) {
  if (!c) return;
  int fd = -1;
  if (dbus_connection_get_unix_fd(c, &fd)) loop::Unwatch(fd);
  dbus_connection_close(c);
  dbus_connection_unref(c);
  c = nullptr;
}

void Stop() {
  if (asking) {
    dbus_pending_call_cancel(asking);
    dbus_pending_call_unref(asking);
    asking = nullptr;
  }
  Close(session);
  Close(bus);
  later.clear();
  ForgetWindows();
  phase = Phase::Done;
}

// A private connection with our unique name, or null.
DBusConnection* Open(const std::string& address, std::string* name) {
  if (address.empty()) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  dbus_error_free(&error);
  if (!c) return nullptr;
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  // Hello by hand: libdbus's own registration waits as long as the bus likes.
  DBusMessage* hello = dbus_message_new_method_call(kDbus, "/org/freedesktop/DBus", kDbus, "Hello");
  DBusMessage* reply = nullptr;
  if (hello) {
    dbus_error_init(&error);
    reply = dbus_connection_send_with_reply_and_block(c, hello, kHelloMs, &error);
    dbus_error_free(&error);
    dbus_message_unref(hello);
  }
  const char* unique = nullptr;
  bool ok = reply &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID) &&
            unique && unique[0] == ':';
  if (ok) *name = unique;
  if (reply) dbus_message_unref(reply);
  if (!ok) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return nullptr;
  }
  return c;
}

void Serve();

bool WatchConnection(DBusConnection* c) {
  int fd = -1;
  if (!dbus_connection_get_unix_fd(c, &fd) || fd < 0) return false;
  loop::Watch(fd, Serve);
  return true;
}

DBusHandlerResult OnMessage(DBusConnection* c, DBusMessage* m, void*) { return Handle(c, m); }

// The readers' cache of our tree starts empty: they ask each object as they need it.
DBusHandlerResult OnCache(DBusConnection* c, DBusMessage* m, void*) {
  if (!dbus_message_is_method_call(m, "org.a11y.atspi.Cache", "GetItems"))
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  DBusMessage* r = dbus_message_new_method_return(m);
  if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter it, list;
  dbus_message_iter_init_append(r, &it);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", &list);
  dbus_message_iter_close_container(&it, &list);
  dbus_connection_send(c, r, nullptr);
  dbus_message_unref(r);
  return DBUS_HANDLER_RESULT_HANDLED;
}

void OnEmbedded(DBusPendingCall* call, void*) {
  DBusMessage* reply = dbus_pending_call_steal_reply(call);
  if (!reply) return;
  DBusMessageIter it, ref;
  if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
      dbus_message_has_signature(reply, "(so)") && dbus_message_iter_init(reply, &it)) {
    dbus_message_iter_recurse(&it, &ref);
    const char *name = nullptr, *path = nullptr;
    dbus_message_iter_get_basic(&ref, &name);
    dbus_message_iter_next(&ref);
    dbus_message_iter_get_basic(&ref, &path);
    if (name && path) desktopBus = name, desktopPath = path;
  }
  dbus_message_unref(reply);
}

void ConnectTo(const std::string& address) {
  std::string name;
  bus = Open(address, &name);
  if (!bus) return Stop();
  uniqueName = name;
  static const DBusObjectPathVTable vtable = {nullptr, OnMessage, nullptr,
                                              nullptr, nullptr,   nullptr};
  static const DBusObjectPathVTable cache = {nullptr, OnCache, nullptr, nullptr, nullptr, nullptr};
  if (!dbus_connection_register_fallback(bus, kObjectPrefix, &vtable, nullptr) ||
      !dbus_connection_register_object_path(bus, "/org/a11y/atspi/cache", &cache, nullptr) ||
      !WatchConnection(bus))
    return Stop();
  // The registry hangs our root on its desktop and tells the readers we are there.
  DBusMessage* embed =
      dbus_message_new_method_call(kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed");
  if (!embed) return Stop();
  DBusMessageIter it;
  dbus_message_iter_init_append(embed, &it);
  AppendRefTo(&it, uniqueName, kRootPath);
  DBusPendingCall* call = nullptr;
  if (dbus_connection_send_with_reply(bus, embed, &call, DBUS_TIMEOUT_USE_DEFAULT) && call) {
    dbus_pending_call_set_notify(call, OnEmbedded, nullptr, nullptr);
    dbus_pending_call_unref(call);
  }
  dbus_message_unref(embed);
  dbus_connection_flush(bus);
  phase = Phase::Serving;
  LearnShown();
}

// The session bus's answer: the accessibility bus's address, or nobody there.
void TakeAddress() {
  DBusMessage* reply = dbus_pending_call_steal_reply(asking);
  dbus_pending_call_unref(asking);
  asking = nullptr;
  Close(session);
  const char* address = nullptr;
  if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
      dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) &&
      address && *address) {
    std::string a = address;
    dbus_message_unref(reply);
    return ConnectTo(a);
  }
  if (reply) dbus_message_unref(reply);
  Stop();
}

void Start() {
  phase = Phase::Done;
  // Only a display someone sees has readers; the headless one is the tests' and has no way to
  // end its wait for the bus.
  const backend::Backend* b = backend::Current();
  if (!b || !b->Wake) return;
  if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a && *a) return ConnectTo(a);
  std::string name;
  session = Open(plat::base::SessionBusAddress(), &name);
  if (!session) return;
  DBusMessage* ask =
      dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
  if (!ask) return Stop();
  dbus_message_set_auto_start(ask, FALSE);
  bool sent = dbus_connection_send_with_reply(session, ask, &asking, kHelloMs) && asking;
  dbus_message_unref(ask);
  if (!sent || !WatchConnection(session)) return Stop();
  dbus_connection_flush(session);
  phase = Phase::Asking;
}

void RunLater() {
  while (!later.empty() && bus) {
    Pending p = later.front();
    later.pop_front();
    access::Act(p.h, p.r);
    SendEvents();
  }
}

void Serve() {
  if (serving) return;
  serving = true;
  if (phase == Phase::Asking && session) {
    dbus_connection_read_write(session, 0);
    while (dbus_connection_dispatch(session) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (asking && dbus_pending_call_get_completed(asking)) TakeAddress();
    else if (!dbus_connection_get_is_connected(session)) Stop();
  }
  if (phase == Phase::Serving && bus) {
    dbus_connection_read_write(bus, 0);
    while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (!dbus_connection_get_is_connected(bus)) {
      Stop();
    } else {
      SendEvents();
      dbus_connection_flush(bus);
    }
  }
  serving = false;
  // Outside the dispatch, so a request's own loop serves the bus again.
  RunLater();
  if (bus) dbus_connection_flush(bus);
}

void OnEvent(HWND h, access::Event e) {
  if (phase == Phase::Idle) Start();
  if (phase == Phase::Serving) Noted(h, e);
}

}  // namespace

DBusConnection* Bus() { return phase == Phase::Serving ? bus : nullptr; }
const std::string& UniqueName() { return uniqueName; }
void RegistryRoot(std::string* b, std::string* p) {
  *b = desktopBus;
  *p = desktopPath;
}
void Later(HWND h, const access::Request& r) { later.push_back(Pending{h, r}); }

void Enable() { access::Listen(OnEvent); }

// Text for the bus is UTF-8 as D-Bus demands: what no character can spell there (a name's byte
// that was not UTF-8, a backslash inside a name) is read as the question mark the display shows.
std::string Utf8(const std::wstring& s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t w : s) {
    uint32_t c = static_cast<uint32_t>(w);
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c == 0xF05C) c = '?';
    base::AppendUtf8(&out, c);
  }
  return out;
}
std::wstring Wide(const char* s) { return s ? base::FromUtf8(s) : std::wstring(); }

void AppendRefTo(DBusMessageIter* it, const std::string& busName, const std::string& path) {
  DBusMessageIter ref;
  const char* n = busName.c_str();
  const char* p = path.c_str();
  dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &ref);
  dbus_message_iter_append_basic(&ref, DBUS_TYPE_STRING, &n);
  dbus_message_iter_append_basic(&ref, DBUS_TYPE_OBJECT_PATH, &p);
  dbus_message_iter_close_container(it, &ref);
}

void AppendRef(DBusMessageIter* it, const Object& o) {
  if (o.kind == Object::None) return AppendRefTo(it, "", "/org/a11y/atspi/null");
  AppendRefTo(it, uniqueName, PathOf(o));
}

}  // namespace plat::a11y
