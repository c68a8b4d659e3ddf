// A virtual X display (see x_display.h).
#include "tests/support/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace support {

// A read outside the screen is an X error; the default handler would end the test process.
static int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool OnPath(const char* tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + tool;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string Capture(const std::string& command, int* status) {
  std::string out;
  int code = -1;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, f)) out += buf;
    int s = pclose(f);
    code = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  if (status) *status = code;
  return out;
}

VirtualDisplay::~VirtualDisplay() {
  if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

bool VirtualDisplay::Start(std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) return *why = "pipe failed", false;
  server_ = fork();
  if (server_ < 0) return *why = "fork failed", false;
  if (server_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", "-dpi", "96", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number it took, then a newline, once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return *why = "Xvfb did not report a display", false;
  name_ = ":" + number.substr(0, number.find('\n'));
  XSetErrorHandler(IgnoreError);
  connection_ = XOpenDisplay(name_.c_str());
  if (!connection_) return *why = "cannot connect to " + name_, false;
  return true;
}

std::vector<uint32_t> VirtualDisplay::Read(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy || width <= 0 || height <= 0) return pixels;
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!img) return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(img, col, row)) & 0xFFFFFF);
  XDestroyImage(img);
  return pixels;
}

namespace {
::Window WindowProperty(Display* dpy, ::Window of, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = None;
  if (XGetWindowProperty(dpy, of, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && items == 1 && data)
    named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return named;
}
}  // namespace

bool VirtualDisplay::ManagerRuns() {
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy) return false;
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  ::Window child = WindowProperty(dpy, DefaultRootWindow(dpy), check);
  return child != None && WindowProperty(dpy, child, check) == child;
}

bool VirtualDisplay::Placement(unsigned long xid, Box* onScreen, bool* framed) {
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, xid, &a)) return false;
  ::Window root = None, parent = None, *kids = nullptr, child = None;
  unsigned int n = 0;
  if (!XQueryTree(dpy, xid, &root, &parent, &kids, &n)) return false;
  if (kids) XFree(kids);
  int x = 0, y = 0;
  XTranslateCoordinates(dpy, xid, root, 0, 0, &x, &y, &child);
  *onScreen = Box{x, y, a.width, a.height};
  *framed = parent != root;
  return true;
}

unsigned long VirtualDisplay::KeyboardFocus() {
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy) return 0;
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  return focus == PointerRoot ? 0 : focus;
}

void VirtualDisplay::DropFocus() {
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy) return;
  XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
  XSync(dpy, False);
}

void VirtualDisplay::AskToClose(unsigned long xid) {
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2;  // from a pager or the like, on the user's behalf
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XSync(dpy, False);
}

WindowManager::~WindowManager() {
  if (manager_ > 0) {
    kill(manager_, SIGTERM);
    waitpid(manager_, nullptr, 0);
  }
}

bool WindowManager::Start(VirtualDisplay* display, std::string* why) {
  if (!OnPath("openbox")) return *why = "openbox is missing; ./dev test installs it", false;
  manager_ = fork();
  if (manager_ < 0) return *why = "fork failed", false;
  if (manager_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    setenv("DISPLAY", display->name().c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (display->ManagerRuns()) return true;
    if (waitpid(manager_, nullptr, WNOHANG) == manager_) {
      manager_ = -1;
      return *why = "openbox ended at once", false;
    }
    usleep(20000);
  }
  return *why = "openbox did not take the display", false;
}

VirtualDisplay* StartVirtualDisplay(std::string* why) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) {
    *why = "Xvfb and xdotool are missing; ./dev test installs them";
    return nullptr;
  }
  VirtualDisplay* display = new VirtualDisplay;
  if (!display->Start(why)) {
    delete display;
    return nullptr;
  }
  return display;
}

void VirtualDisplay::SetResources(const std::string& text) {
  Display* dpy = static_cast<Display*>(connection_);
  if (!dpy) return;
  ::Window root = DefaultRootWindow(dpy);
  if (text.empty()) {
    XDeleteProperty(dpy, root, XA_RESOURCE_MANAGER);
  } else {
    XChangeProperty(dpy, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  }
  XSync(dpy, False);
}

}  // namespace support
