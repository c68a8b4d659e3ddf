// A D-Bus session bus of a test's own (dbus-daemon, started and stopped by the test), and a fake
// XDG desktop portal on it that answers FileChooser.OpenFile as a test scripts it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace support {

class SessionBus {
 public:
  SessionBus() = default;
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  ~SessionBus();

  // Starts dbus-daemon on a socket in a folder of its own; with activation, the system's session
  // services (the real portal among them) start when asked for, else nothing does. False with the
  // reason when it cannot.
  bool Start(bool activation, std::string* why);
  const std::string& address() const { return address_; }
  // Waits, at most ms, until someone owns the name on the bus.
  bool WaitForName(const std::string& name, int ms);

 private:
  pid_t daemon_ = -1;
  std::string folder_, address_;
};

// What the fake portal does with the next OpenFile calls.
struct PortalScript {
  bool refuse = false;            // answers the call with an error
  bool ignore = false;            // never answers the call
  bool leave = false;             // takes the call, then leaves the bus instead of answering
  int delayMs = 0;                // after taking the call, before the Response
  bool respond = true;            // sends a Response at all
  unsigned code = 0;              // the Response's code
  std::vector<std::string> uris;  // its "uris"
  bool urisAsString = false;      // "uris" as one string, not a list
  std::string spoofUri;           // first, another connection sends a Response with this URI
};

// One OpenFile call as the portal saw it.
struct PortalCall {
  std::string sender, parentWindow, title, handleToken, handle;
  bool modal = false, directory = false;
  bool hasCurrentFolder = false;
  std::string currentFolder;  // the bytes, its terminating NUL included
  std::vector<std::string> otherOptions;
  bool closed = false;  // the caller asked the request to close
};

class FakePortal {
 public:
  FakePortal() = default;
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;
  ~FakePortal();

  // Owns org.freedesktop.portal.Desktop on the bus and serves it from a thread of its own.
  bool Start(const std::string& address, std::string* why);
  void Stop();
  void Script(const PortalScript& script);
  std::vector<PortalCall> Calls();
  bool Answered();  // the Response of the last call was sent (or none will be)

 private:
  void Serve();
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  PortalScript script_;
  std::vector<PortalCall> calls_;
  bool answered_ = false;
  void* connection_ = nullptr;
  void* spoofer_ = nullptr;
  std::string address_;
};

// "file://" and the path with every byte but unreserved ones escaped, as a portal writes it.
std::string FileUri(const std::string& path);

}  // namespace support
