// XTest input and XDamage watching (see x_input.h).
#include "bench/latency/x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace xinput {
namespace {

Display* dpy = nullptr;
::Window watched = 0;
int damageEvent = 0;

struct Heard {
  double at;
  int x, y, w, h;
};
std::vector<Heard> heard;

int IgnoreError(Display*, XErrorEvent*) { return 0; }

::Window FindByTitle(::Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    bool same = std::strcmp(name, title) == 0;
    XFree(name);
    XWindowAttributes a;
    if (same && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
  }
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = FindByTitle(children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Reads whatever the server has sent, waiting up to ms for the first of it.
void Pump(double ms) {
  pollfd p{ConnectionNumber(dpy), POLLIN, 0};
  if (!XPending(dpy) && poll(&p, 1, int(ms)) <= 0) return;
  while (XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy)) {
      XDamageCreate(dpy, e.xcreatewindow.window, XDamageReportRawRectangles);
      XFlush(dpy);
    } else if (e.type == damageEvent + XDamageNotify) {
      auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
      heard.push_back(Heard{Now(), d->area.x, d->area.y, d->area.width, d->area.height});
    }
  }
}

}  // namespace

double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Connect(const std::string& display) {
  XSetErrorHandler(IgnoreError);
  dpy = XOpenDisplay(display.c_str());
  int error = 0, major = 0, minor = 0;
  return dpy && XDamageQueryExtension(dpy, &damageEvent, &error) &&
         XTestQueryExtension(dpy, &error, &error, &major, &minor);
}

void Disconnect() {
  if (dpy) XCloseDisplay(dpy);
  dpy = nullptr;
}

bool Watch(const char* title, int* x, int* y) {
  ::Window w = FindByTitle(DefaultRootWindow(dpy), title);
  if (!w) return false;
  ::Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
  if (w != watched) {
    XDamageCreate(dpy, w, XDamageReportRawRectangles);
    watched = w;
  }
  XSync(dpy, False);
  return true;
}

double Click(int x, int y, int clicks) {
  XTestFakeMotionEvent(dpy, -1, x, y, 0);
  XSync(dpy, False);
  Pump(100);  // the move arrives and what it redraws is heard, before the clicks
  double sent = 0;
  for (int i = 0; i < clicks; ++i) {
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
    sent = Now();
  }
  return sent;
}

void Key(const char* keysym) {
  KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysym));
  XTestFakeKeyEvent(dpy, code, True, 0);
  XTestFakeKeyEvent(dpy, code, False, 0);
  XFlush(dpy);
}

void Listen(double ms) { Pump(ms); }

void WatchNewWindows() {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
}

double DamageAfter(double after, int x, int y, int w, int h, double timeoutMs) {
  double deadline = Now() + timeoutMs;
  for (;;) {
    for (const Heard& d : heard)
      if (d.at > after && d.x < x + w && x < d.x + d.w && d.y < y + h && y < d.y + d.h) return d.at;
    double left = deadline - Now();
    if (left <= 0) return -1;
    Pump(left < 50 ? left : 50);
  }
}

}  // namespace xinput
