// Sources other than the display that the message loops serve (layer/loop.h). While a loop waits
// for the backend, one thread of the core's own polls the watched descriptors and, when one can be
// read, ends the backend's wait; the source itself is served only on the loop's thread. A backend
// that cannot be woken (the headless one) still has every source served before each wait.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/user/layer/loop.h"
#include "platform/user/src/core/core.h"

namespace plat::user {
namespace {

struct Source {
  int fd;
  void (*serve)();
};

// Kept for the process's life: the watcher thread may still be polling at exit.
struct Watcher {
  std::mutex lock;
  std::condition_variable armedChanged;
  std::vector<Source> sources;
  bool armed = false;
  bool running = false;
  int interrupt[2] = {-1, -1};  // tells a poll in progress that the sources changed
  void (*wake)() = nullptr;     // the backend's, taken on the loop's thread
};
Watcher& W() {
  static Watcher* w = new Watcher;
  return *w;
}

void Interrupt(Watcher& w) {
  if (w.interrupt[1] >= 0) {
    char c = 0;
    (void)!write(w.interrupt[1], &c, 1);
  }
}

void Run() {
  Watcher& w = W();
  for (;;) {
    std::vector<pollfd> fds;
    {
      std::unique_lock<std::mutex> hold(w.lock);
      w.armedChanged.wait(hold, [&] { return w.armed && !w.sources.empty(); });
      fds.push_back(pollfd{w.interrupt[0], POLLIN, 0});
      for (const Source& s : w.sources) fds.push_back(pollfd{s.fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      char buf[64];
      (void)!read(w.interrupt[0], buf, sizeof buf);
    }
    bool ready = false;
    for (size_t i = 1; i < fds.size(); ++i) ready |= fds[i].revents != 0;
    if (!ready) continue;
    {
      // Disarmed until the loop has served the sources, so a descriptor left readable never spins.
      std::lock_guard<std::mutex> hold(w.lock);
      w.armed = false;
    }
    w.wake();
  }
}

}  // namespace

// Before a loop waits: every source served, then watched again.
void ServeWatches() {
  Watcher& w = W();
  std::vector<Source> sources;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    sources = w.sources;
  }
  for (const Source& s : sources) s.serve();
  std::lock_guard<std::mutex> hold(w.lock);
  if (w.sources.empty() || !w.running) return;
  w.armed = true;
  w.armedChanged.notify_one();
}

}  // namespace plat::user

namespace plat::loop {

void Watch(int fd, void (*serve)()) {
  using namespace plat::user;
  if (fd < 0 || !serve) return;
  Watcher& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  for (Source& s : w.sources)
    if (s.fd == fd) {
      s.serve = serve;
      return;
    }
  w.sources.push_back(Source{fd, serve});
  auto* b = Display();
  if (!w.running && b && b->Wake && pipe(w.interrupt) == 0) {
    w.wake = b->Wake;
    w.running = true;
    std::thread(Run).detach();
  }
  Interrupt(w);
}

void Unwatch(int fd) {
  using namespace plat::user;
  Watcher& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  w.sources.erase(std::remove_if(w.sources.begin(), w.sources.end(),
                                 [&](const Source& s) { return s.fd == fd; }),
                  w.sources.end());
  Interrupt(w);
}

}  // namespace plat::loop
