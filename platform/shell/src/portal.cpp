// The desktop's folder chooser through the XDG desktop portal: FileChooser.OpenFile with directory
// true on the session bus (libdbus, on a private connection of our own), answered by the Response
// signal of the request it returns. The call is modal as the platform's picker is: the owner is
// disabled and inactive, and the thread's message loop runs (windows repaint) until the answer.
//
// Everything that comes over the bus is outside input. Only the owner of the portal's name counts:
// the method's reply must come from it and the Response from it, on the request's path. The
// answer's URI must be a file:// URI of this machine, of bounded length, correctly escaped, and
// its path must hold no NUL; anything else ends the request as a cancel, never as a folder. With
// no session bus, no portal, or a portal that refuses or does not take the request in time,
// nothing was shown and the built-in picker takes over.
#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/base/layer/libraries.h"
#include "platform/base/layer/utf8.h"
#include "platform/kernel/layer/paths.h"
#include "platform/shell/src/folders.h"
#include "platform/shell/src/portal.h"
#include "platform/shell/testing.h"
#include "platform/user/layer/dialogs.h"
#include "platform/user/layer/surface.h"
#include "platform/user/user.h"

namespace plat::shell {
namespace {

const char kPortal[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kChooser[] = "org.freedesktop.portal.FileChooser";
const char kRequest[] = "org.freedesktop.portal.Request";
const char kRequestPaths[] = "/org/freedesktop/portal/desktop/request/";
const char kBus[] = "org.freedesktop.DBus";

// The longest path this system opens (PATH_MAX less its terminator), and the longest URI that can
// spell one, every byte escaped.
const size_t kMaxPath = 4095;
const size_t kMaxUri = sizeof "file://localhost" + 3 * kMaxPath;
const int kBusCallMs = 3000;  // a question to the bus itself

// Where the bus is: the environment's (as any program finds it), or what a test named.
bool busFromEnvironment = true;
std::string testBusAddress;
int replyTimeoutMs = 10000;  // the portal takes the request, starting first if it must

std::string SessionBusAddress() {
  return busFromEnvironment ? plat::base::SessionBusAddress() : testBusAddress;
}

struct Connection {
  DBusConnection* c = nullptr;
  std::string name;  // our unique name on the bus
  ~Connection() {
    if (c) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }
};

struct Message {
  DBusMessage* m = nullptr;
  explicit Message(DBusMessage* message = nullptr) : m(message) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() {
    if (m) dbus_message_unref(m);
  }
};

// A method call answered within ms, or null.
DBusMessage* Ask(DBusConnection* c, DBusMessage* call, int ms) {
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, call, ms, &error);
  dbus_error_free(&error);
  return reply;
}

bool Connect(Connection* bus) {
  std::string address = SessionBusAddress();
  if (address.empty()) return false;
  DBusError error;
  dbus_error_init(&error);
  bus->c = dbus_connection_open_private(address.c_str(), &error);
  dbus_error_free(&error);
  if (!bus->c) return false;
  dbus_connection_set_exit_on_disconnect(bus->c, FALSE);
  // Hello by hand: libdbus's own registration waits as long as the bus likes.
  Message hello(dbus_message_new_method_call(kBus, "/org/freedesktop/DBus", kBus, "Hello"));
  if (!hello.m) return false;
  Message reply(Ask(bus->c, hello.m, kBusCallMs));
  const char* name = nullptr;
  if (!reply.m ||
      !dbus_message_get_args(reply.m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) ||
      !name || name[0] != ':')
    return false;
  bus->name = name;
  return true;
}

// Who owns a name now; empty for nobody.
std::string OwnerOf(DBusConnection* c, const char* wellKnown) {
  Message call(dbus_message_new_method_call(kBus, "/org/freedesktop/DBus", kBus, "GetNameOwner"));
  if (!call.m || !dbus_message_append_args(call.m, DBUS_TYPE_STRING, &wellKnown, DBUS_TYPE_INVALID))
    return std::string();
  Message reply(Ask(c, call.m, kBusCallMs));
  const char* owner = nullptr;
  if (!reply.m ||
      !dbus_message_get_args(reply.m, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) ||
      !owner)
    return std::string();
  return owner;
}

// Documented: a token that cannot be guessed, prefixed by whoever uses it.
std::string NewToken() {
  std::random_device random;
  char text[40];
  std::snprintf(text, sizeof text, "tavrin%08x%08x", random(), random());
  return text;
}

// The request's path the portal will use: our unique name without its ':' and with '_' for '.'.
std::string RequestPath(const std::string& uniqueName, const std::string& token) {
  std::string sender = uniqueName.substr(1);
  for (char& ch : sender)
    if (ch == '.') ch = '_';
  return kRequestPaths + sender + "/" + token;
}

void AddMatch(DBusConnection* c, const std::string& rule) {
  dbus_bus_add_match(c, rule.c_str(), nullptr);  // no error asked for: sent, not waited for
}

std::string ResponseRule(const std::string& path) {
  return std::string("type='signal',interface='") + kRequest + "',member='Response',path='" + path +
         "'";
}

// One entry of the options: key and a value of a basic type, or bytes.
void Option(DBusMessageIter* dict, const char* key, int type, const char* signature,
            const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void BytesOption(DBusMessageIter* dict, const char* key, const std::string& bytes) {
  DBusMessageIter entry, variant, array;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &array);
  const char* data = bytes.c_str();
  dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data,
                                       static_cast<int>(bytes.size() + 1));
  dbus_message_iter_close_container(&variant, &array);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// A string the bus carries must be UTF-8; a title that is not is left out rather than refused.
std::string BusText(const std::wstring& text) {
  std::string utf8 = plat::base::ToUtf8(text);
  return dbus_validate_utf8(utf8.c_str(), nullptr) ? utf8 : std::string();
}

DBusMessage* OpenFile(const std::string& parent, const std::string& title, const std::string& token,
                      const std::string& folder) {
  DBusMessage* m = dbus_message_new_method_call(kPortal, kPortalPath, kChooser, "OpenFile");
  if (!m) return nullptr;
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(m, &args);
  const char* p = parent.c_str();
  const char* t = title.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &p);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &t);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* tk = token.c_str();
  dbus_bool_t yes = TRUE;
  Option(&dict, "handle_token", DBUS_TYPE_STRING, "s", &tk);
  Option(&dict, "modal", DBUS_TYPE_BOOLEAN, "b", &yes);
  Option(&dict, "directory", DBUS_TYPE_BOOLEAN, "b", &yes);
  if (!folder.empty()) BytesOption(&dict, "current_folder", folder);
  dbus_message_iter_close_container(&args, &dict);
  return m;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The folder a file:// URI of this machine names; false for anything else.
bool PathOfUri(const std::string& uri, std::string* path) {
  const std::string scheme = "file://";
  if (uri.size() > kMaxUri || uri.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i)  // a scheme is read without regard to case
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  size_t slash = uri.find('/', scheme.size());
  if (slash == std::string::npos) return false;
  std::string host = uri.substr(scheme.size(), slash - scheme.size());
  if (!host.empty() && host != "localhost") return false;  // another machine's folder
  path->clear();
  for (size_t i = slash; i < uri.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(uri[i]);
    if (c == '%') {
      int hi = i + 2 < uri.size() ? HexDigit(uri[i + 1]) : -1,
          lo = hi >= 0 ? HexDigit(uri[i + 2]) : -1;
      if (lo < 0) return false;
      char byte = static_cast<char>(hi * 16 + lo);
      if (byte == '\0') return false;  // a path cannot hold one; cut there it would name another
      path->push_back(byte);
      i += 2;
    } else if (c <= ' ' || c == 0x7F || c == '?' || c == '#') {
      return false;  // unescaped blanks and controls, or a query or fragment: not a folder's URI
    } else {
      path->push_back(static_cast<char>(c));
    }
  }
  return path->size() <= kMaxPath;
}

// The Response's code and the first URI of its results ("uris", as), when it is well formed.
bool ReadResponse(DBusMessage* m, dbus_uint32_t* code, std::string* uri) {
  if (!dbus_message_has_signature(m, "ua{sv}")) return false;
  DBusMessageIter args, dict;
  dbus_message_iter_init(m, &args);
  dbus_message_iter_get_basic(&args, code);
  dbus_message_iter_next(&args);
  dbus_message_iter_recurse(&args, &dict);
  uri->clear();
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, list;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    if (!key || std::strcmp(key, "uris") != 0) continue;
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&variant) != DBUS_TYPE_STRING)
      return false;
    dbus_message_iter_recurse(&variant, &list);
    if (dbus_message_iter_get_arg_type(&list) != DBUS_TYPE_STRING) return false;
    const char* first = nullptr;
    dbus_message_iter_get_basic(&list, &first);
    *uri = first ? first : "";
    return true;
  }
  return true;  // no URIs: a cancel unless the code says otherwise, and then no folder
}

// The window a program's BFFM_INITIALIZED callback is handed while the desktop's chooser is being
// asked: it takes BFFM_SETSELECTIONW, which names the folder the chooser opens in.
const wchar_t kSelectionClass[] = L"TavrinFolderChooserRequest";

LRESULT CALLBACK SelectionProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == BFFM_SETSELECTIONW) {
    auto* selection = reinterpret_cast<std::wstring*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (selection && wp && lp) *selection = reinterpret_cast<const wchar_t*>(lp);
    return TRUE;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// The folder the program's callback selects, as this system names it; empty for none or one that
// is not a folder.
std::string StartFolder(const BROWSEINFOW* bi) {
  if (!bi->lpfn) return std::string();
  if (!plat::user::RegisterLayerClass(kSelectionClass, SelectionProc, 0, 0, nullptr))
    return std::string();
  HWND owner = IsWindow(bi->hwndOwner) ? bi->hwndOwner : nullptr;
  HWND w = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kSelectionClass, L"", owner ? WS_CHILD : WS_POPUP,
                           0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
  if (!w) return std::string();
  std::wstring selection;
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&selection));
  bi->lpfn(w, BFFM_INITIALIZED, 0, bi->lParam);
  if (IsWindow(w)) DestroyWindow(w);
  if (selection.empty()) return std::string();
  size_t part;
  std::wstring full = plat::kernel::FullPathName(selection.c_str(), &part);
  std::string host = full.empty() ? std::string() : HostPath(full);
  if (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? host
                                                                              : std::string();
}

// The owner waits, disabled and inactive, as under a modal window of another program; afterwards it
// is as it was, active again with its focus where it had it.
class OwnerWaits {
 public:
  explicit OwnerWaits(HWND owner)
      : owner_(IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr) {
    if (!owner_) return;
    wasActive_ = GetActiveWindow() == owner_;
    if (wasActive_) plat::user::DeactivateAll();
    wasEnabled_ = !EnableWindow(owner_, FALSE);
  }
  ~OwnerWaits() {
    if (!owner_ || !IsWindow(owner_)) return;
    if (wasEnabled_) EnableWindow(owner_, TRUE);
    if (wasActive_) SetActiveWindow(owner_);
  }

 private:
  HWND owner_;
  bool wasActive_ = false, wasEnabled_ = false;
};

// The request, from its call to its answer.
struct Request {
  DBusConnection* c;
  dbus_uint32_t serial = 0;
  std::string handle;     // the path its Response comes on
  std::string portal;     // the unique name that answered the call, once it has
  bool taken = false;     // the portal took the request (and shows its chooser)
  bool answered = false;  // it said how the request ended
  bool decided = false;
  PortalAnswer answer = PortalAnswer::Cancelled;
  std::wstring folder;
  std::vector<DBusMessage*> early;  // Responses that came before the call's reply

  void Decide(PortalAnswer a) {
    decided = true;
    answer = a;
  }

  void OnResponse(DBusMessage* m) {
    answered = true;
    dbus_uint32_t code = 2;
    std::string uri, path;
    if (!ReadResponse(m, &code, &uri) || code != 0) return Decide(PortalAnswer::Cancelled);
    if (!PathOfUri(uri, &path)) return Decide(PortalAnswer::Cancelled);
    folder = WidePath(path);
    Decide(PortalAnswer::Chosen);
  }

  bool IsResponse(DBusMessage* m) const {
    return dbus_message_is_signal(m, kRequest, "Response") &&
           dbus_message_has_path(m, handle.c_str());
  }

  void OnReply(DBusMessage* m) {
    if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR)
      return Decide(PortalAnswer::Unavailable);
    const char* sender = dbus_message_get_sender(m);
    const char* path = nullptr;
    if (!sender ||
        !dbus_message_get_args(m, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID) ||
        !path)
      return Decide(PortalAnswer::Cancelled);
    // The one that answered must be the portal, the owner of its name.
    if (OwnerOf(c, kPortal) != sender) return Decide(PortalAnswer::Cancelled);
    portal = sender;
    taken = true;
    if (handle != path) {  // a portal older than the handle_token convention
      handle = path;
      AddMatch(c, ResponseRule(handle));
    }
    AddMatch(c, std::string("type='signal',sender='") + kBus + "',interface='" + kBus +
                    "',member='NameOwnerChanged',arg0='" + portal + "'");
    for (DBusMessage* e : early) {
      if (!decided && IsResponse(e) && portal == dbus_message_get_sender(e)) OnResponse(e);
      dbus_message_unref(e);
    }
    early.clear();
  }

  void On(DBusMessage* m) {
    int type = dbus_message_get_type(m);
    if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) && !taken &&
        dbus_message_get_reply_serial(m) == serial) {
      OnReply(m);
    } else if (type == DBUS_MESSAGE_TYPE_SIGNAL &&
               dbus_message_is_signal(m, kRequest, "Response")) {
      const char* sender = dbus_message_get_sender(m);
      if (!taken) {
        if (early.size() < 16) early.push_back(dbus_message_ref(m));
      } else if (IsResponse(m) && sender && portal == sender) {
        OnResponse(m);
      }  // anyone else's is not the portal's answer
    } else if (taken && dbus_message_is_signal(m, kBus, "NameOwnerChanged")) {
      const char* sender = dbus_message_get_sender(m);
      const char *name = nullptr, *from = nullptr, *to = nullptr;
      if (sender && std::strcmp(sender, kBus) == 0 &&
          dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from,
                                DBUS_TYPE_STRING, &to, DBUS_TYPE_INVALID) &&
          portal == name && to && !*to)
        Decide(PortalAnswer::Cancelled);  // the portal is gone, and its chooser with it
    }
  }

  ~Request() {
    for (DBusMessage* e : early) dbus_message_unref(e);
  }
};

// Asks the portal to close a request we no longer wait for.
void CloseRequest(DBusConnection* c, const std::string& portal, const std::string& handle) {
  Message close(dbus_message_new_method_call(portal.c_str(), handle.c_str(), kRequest, "Close"));
  if (!close.m) return;
  dbus_message_set_no_reply(close.m, TRUE);
  dbus_connection_send(c, close.m, nullptr);
  dbus_connection_flush(c);
}

}  // namespace

void UsePortalBus(const std::string& address) {
  busFromEnvironment = false;
  testBusAddress = address;
}
void UsePortalBusOfEnvironment() {
  busFromEnvironment = true;
  testBusAddress.clear();
}
void SetPortalReplyTimeout(int ms) { replyTimeoutMs = ms; }

void ResetForTest() {
  UsePortalBus("");
  SetPortalReplyTimeout(10000);
}

PortalAnswer ChooseFolderWithPortal(const BROWSEINFOW* bi, std::wstring* folder) {
  Connection bus;
  if (!Connect(&bus)) return PortalAnswer::Unavailable;
  std::string start = StartFolder(bi);
  std::string token = NewToken();
  Request request{bus.c};
  request.handle = RequestPath(bus.name, token);
  AddMatch(bus.c, ResponseRule(request.handle));
  Message call(OpenFile(plat::user::ParentWindowId(bi->hwndOwner),
                        BusText(bi->lpszTitle ? bi->lpszTitle : L""), token, start));
  if (!call.m || !dbus_connection_send(bus.c, call.m, &request.serial))
    return PortalAnswer::Unavailable;
  dbus_connection_flush(bus.c);

  OwnerWaits waits(bi->hwndOwner);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs);
  // A short thread timer keeps GetMessageW from waiting on the display alone.
  UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    dbus_connection_read_write(bus.c, 0);
    while (!request.decided) {
      Message m(dbus_connection_pop_message(bus.c));
      if (!m.m) break;
      request.On(m.m);
    }
    if (request.decided) break;
    if (!dbus_connection_get_is_connected(bus.c)) {
      request.Decide(request.taken ? PortalAnswer::Cancelled : PortalAnswer::Unavailable);
      break;
    }
    if (!request.taken && std::chrono::steady_clock::now() > deadline) {
      request.Decide(PortalAnswer::Unavailable);
      break;
    }
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <=
        0) {  // the thread is told to end: so is every modal loop
      quit = true;
      quitCode = msg.wParam;
      request.Decide(PortalAnswer::Cancelled);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, tick);
  // Nothing more is waited for: a chooser still open goes too.
  if (request.taken && !request.answered) CloseRequest(bus.c, request.portal, request.handle);
  if (quit) {
    PostQuitMessage(static_cast<int>(quitCode));
    return PortalAnswer::Cancelled;
  }
  if (request.answer == PortalAnswer::Chosen) *folder = request.folder;
  return request.answer;
}

}  // namespace plat::shell
