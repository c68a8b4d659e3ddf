// A session bus and a fake portal for the tests (see session_bus.h).
#include "tests/support/session_bus.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

const char kPortal[] = "org.freedesktop.portal.Desktop";
const char kRequest[] = "org.freedesktop.portal.Request";

DBusConnection* Open(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  if (c && !dbus_bus_register(c, &error)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  dbus_error_free(&error);
  if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
  return c;
}

void Close(void*& connection) {
  auto* c = static_cast<DBusConnection*>(connection);
  if (!c) return;
  dbus_connection_close(c);
  dbus_connection_unref(c);
  connection = nullptr;
}

std::string HandleFor(const std::string& sender, const std::string& token) {
  std::string s = sender.empty() ? sender : sender.substr(1);
  for (char& ch : s)
    if (ch == '.') ch = '_';
  return "/org/freedesktop/portal/desktop/request/" + s + "/" + token;
}

void ReadOptions(DBusMessageIter* dict, PortalCall* call) {
  for (; dbus_message_iter_get_arg_type(dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(dict)) {
    DBusMessageIter entry, value;
    dbus_message_iter_recurse(dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &value);
    std::string k = key ? key : "";
    int type = dbus_message_iter_get_arg_type(&value);
    if (k == "handle_token" && type == DBUS_TYPE_STRING) {
      const char* s = nullptr;
      dbus_message_iter_get_basic(&value, &s);
      call->handleToken = s ? s : "";
    } else if ((k == "modal" || k == "directory") && type == DBUS_TYPE_BOOLEAN) {
      dbus_bool_t b = FALSE;
      dbus_message_iter_get_basic(&value, &b);
      (k == "modal" ? call->modal : call->directory) = b;
    } else if (k == "current_folder" && type == DBUS_TYPE_ARRAY &&
               dbus_message_iter_get_element_type(&value) == DBUS_TYPE_BYTE) {
      DBusMessageIter bytes;
      dbus_message_iter_recurse(&value, &bytes);
      const char* data = nullptr;
      int n = 0;
      dbus_message_iter_get_fixed_array(&bytes, &data, &n);
      call->hasCurrentFolder = true;
      call->currentFolder.assign(data ? data : "", static_cast<size_t>(n));
    } else {
      call->otherOptions.push_back(k);
    }
  }
}

DBusMessage* Response(const std::string& handle, unsigned code,
                      const std::vector<std::string>& uris, bool urisAsString) {
  DBusMessage* m = dbus_message_new_signal(handle.c_str(), kRequest, "Response");
  DBusMessageIter args, dict, entry, variant, list;
  dbus_message_iter_init_append(m, &args);
  dbus_uint32_t c = code;
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &c);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  if (!uris.empty() || urisAsString) {
    const char* key = "uris";
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    if (urisAsString) {
      const char* one = uris.empty() ? "" : uris[0].c_str();
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &one);
    } else {
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
      for (const std::string& u : uris) {
        const char* s = u.c_str();
        dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &s);
      }
      dbus_message_iter_close_container(&variant, &list);
    }
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
  }
  dbus_message_iter_close_container(&args, &dict);
  return m;
}

}  // namespace

SessionBus::~SessionBus() {
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool SessionBus::Start(bool activation, std::string* why) {
  char folder[] = "/tmp/tavrin-bus-XXXXXX";
  if (!mkdtemp(folder)) return *why = "no temporary folder", false;
  folder_ = folder;
  std::string config = folder_ + "/session.conf";
  {
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n"
        << "  <listen>unix:path=" << folder_ << "/bus</listen>\n  <auth>EXTERNAL</auth>\n"
        << (activation ? "  <standard_session_servicedirs/>\n" : "")
        << "  <policy context=\"default\">\n    <allow send_destination=\"*\" "
           "eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    if (!out) return *why = "cannot write " + config, false;
  }
  int fds[2];
  if (pipe(fds) != 0) return *why = "pipe failed", false;
  daemon_ = fork();
  if (daemon_ < 0) return *why = "fork failed", false;
  if (daemon_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    std::string print = "--print-address=" + std::to_string(fds[1]);
    std::string file = "--config-file=" + config;
    execlp("dbus-daemon", "dbus-daemon", "--nofork", print.c_str(), file.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && line.find('\n') == std::string::npos) {
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (line.find('\n') == std::string::npos) return *why = "dbus-daemon did not start", false;
  address_ = line.substr(0, line.find('\n'));
  return true;
}

bool SessionBus::WaitForName(const std::string& name, int ms) {
  void* c = Open(address_);
  if (!c) return false;
  bool owned = false;
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!owned && Clock::now() < deadline) {
    DBusError error;
    dbus_error_init(&error);
    owned = dbus_bus_name_has_owner(static_cast<DBusConnection*>(c), name.c_str(), &error);
    dbus_error_free(&error);
    if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Close(c);
  return owned;
}

FakePortal::~FakePortal() { Stop(); }

bool FakePortal::Start(const std::string& address, std::string* why) {
  address_ = address;
  auto* c = Open(address);
  auto* spoofer = Open(address);
  if (!c || !spoofer) return *why = "cannot connect to " + address, false;
  DBusError error;
  dbus_error_init(&error);
  int got = dbus_bus_request_name(c, kPortal, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
  dbus_error_free(&error);
  connection_ = c;
  spoofer_ = spoofer;
  if (got != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    return *why = "the portal's name is taken", false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void FakePortal::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  Close(connection_);
  Close(spoofer_);
}

void FakePortal::Script(const PortalScript& script) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = script;
  answered_ = false;
}

std::vector<PortalCall> FakePortal::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

bool FakePortal::Answered() {
  std::lock_guard<std::mutex> lock(mutex_);
  return answered_;
}

void FakePortal::Serve() {
  struct Due {
    Clock::time_point at;
    std::string handle;
    PortalScript script;
  };
  std::vector<Due> due;
  while (!stop_) {
    auto* c = static_cast<DBusConnection*>(connection_);
    if (!c) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    dbus_connection_read_write(c, 10);
    while (DBusMessage* m = dbus_connection_pop_message(c)) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) {
        PortalCall call;
        call.sender = dbus_message_get_sender(m) ? dbus_message_get_sender(m) : "";
        DBusMessageIter args, dict;
        if (dbus_message_has_signature(m, "ssa{sv}") && dbus_message_iter_init(m, &args)) {
          const char *parent = nullptr, *title = nullptr;
          dbus_message_iter_get_basic(&args, &parent);
          dbus_message_iter_next(&args);
          dbus_message_iter_get_basic(&args, &title);
          dbus_message_iter_next(&args);
          dbus_message_iter_recurse(&args, &dict);
          call.parentWindow = parent ? parent : "";
          call.title = title ? title : "";
          ReadOptions(&dict, &call);
        }
        call.handle = HandleFor(call.sender, call.handleToken);
        calls_.push_back(call);
        PortalScript s = script_;
        if (s.ignore) {
          answered_ = true;
        } else if (s.refuse) {
          DBusMessage* e =
              dbus_message_new_error(m, "org.freedesktop.DBus.Error.Failed", "refused by the test");
          dbus_connection_send(c, e, nullptr);
          dbus_message_unref(e);
          answered_ = true;
        } else {
          DBusMessage* r = dbus_message_new_method_return(m);
          const char* h = call.handle.c_str();
          dbus_message_append_args(r, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
          dbus_connection_send(c, r, nullptr);
          dbus_message_unref(r);
          if (!s.spoofUri.empty()) {
            DBusMessage* spoof = Response(call.handle, 0, {s.spoofUri}, false);
            dbus_connection_send(static_cast<DBusConnection*>(spoofer_), spoof, nullptr);
            dbus_connection_flush(static_cast<DBusConnection*>(spoofer_));
            dbus_message_unref(spoof);
          }
          if (s.leave) {
            dbus_connection_flush(c);
            dbus_message_unref(m);
            Close(connection_);
            answered_ = true;
            c = nullptr;
            break;
          }
          if (s.respond)
            due.push_back({Clock::now() + std::chrono::milliseconds(s.delayMs), call.handle, s});
          else answered_ = true;
        }
      } else if (dbus_message_is_method_call(m, kRequest, "Close")) {
        for (PortalCall& call : calls_)
          if (call.handle == dbus_message_get_path(m)) call.closed = true;
        due.erase(std::remove_if(due.begin(), due.end(),
                                 [&](const Due& d) {
                                   return d.handle == dbus_message_get_path(m);
                                 }),
                  due.end());
      }
      dbus_message_unref(m);
    }
    if (!c) continue;
    auto now = Clock::now();
    for (auto it = due.begin(); it != due.end();) {
      if (it->at > now) {
        ++it;
        continue;
      }
      DBusMessage* r =
          Response(it->handle, it->script.code, it->script.uris, it->script.urisAsString);
      dbus_connection_send(c, r, nullptr);
      dbus_connection_flush(c);
      dbus_message_unref(r);
      std::lock_guard<std::mutex> lock(mutex_);
      answered_ = true;
      it = due.erase(it);
    }
  }
}

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri.push_back(static_cast<char>(c));
    } else {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      uri += esc;
    }
  }
  return uri;
}

}  // namespace support
