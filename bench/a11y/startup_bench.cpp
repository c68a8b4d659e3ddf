// Start-up with and without an accessibility bus: the time from starting the built program to its
// dialog being mapped on the X server, in interleaved rounds of three settings, medians compared:
//   no bus       no session bus at all: the bridge looks for nothing
//   session bus  a session bus with no accessibility bus on it: the bridge asks once and stops
//   a11y bus     at-spi2-core's accessibility bus and registry: the bridge connects and registers
// Usage: startup_bench TAVRIN DISPLAY BARE_BUS A11Y_BUS [rounds]
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the program's dialog is mapped, or -1.
double Once(const char* tavrin, Display* x, const char* bus) {
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XSync(x, True);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    execl(tavrin, tavrin, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The program's dialog is the only window this display maps.
  double ms = -1;
  while (ms < 0 && Clock::now() - start < std::chrono::seconds(20)) {
    pollfd p{ConnectionNumber(x), POLLIN, 0};
    if (!XPending(x) && poll(&p, 1, 100) <= 0) continue;
    XEvent e;
    XNextEvent(x, &e);
    if (e.type == MapNotify)
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s TAVRIN DISPLAY BARE_BUS A11Y_BUS [rounds]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 5 ? std::atoi(argv[5]) : 15;
  Display* x = XOpenDisplay(argv[2]);
  if (!x) return std::fprintf(stderr, "cannot open display %s\n", argv[2]), 1;
  const char* settings[3] = {nullptr, argv[3], argv[4]};
  const char* names[3] = {"no bus", "session bus, no accessibility bus", "accessibility bus"};
  std::vector<double> times[3];
  Once(argv[1], x, nullptr);  // the first start reads the fonts and the program from disk
  for (int r = 0; r < rounds; ++r)
    for (int s = 0; s < 3; ++s) times[s].push_back(Once(argv[1], x, settings[s]));
  double base = Median(times[0]);
  std::printf("start-up to the dialog shown, median of %d rounds:\n", rounds);
  for (int s = 0; s < 3; ++s)
    std::printf("  %-36s %7.1f ms  (%+.1f ms)\n", names[s], Median(times[s]),
                Median(times[s]) - base);
  XCloseDisplay(x);
  return 0;
}
