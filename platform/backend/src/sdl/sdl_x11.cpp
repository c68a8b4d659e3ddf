// What the SDL backend asks X directly (see sdl_x11.h).
#include "platform/backend/src/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/src/sdl/sdl_map.h"

namespace plat::backend::sdl {
namespace {

bool X11Of(SDL_Window* w, Display** dpy, ::Window* xid) {
  if (!w) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *dpy = info.info.x11.display;
  *xid = info.info.x11.window;
  return *dpy != nullptr;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window a WINDOW property of one item names, or None.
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

// The resource database as last read (-1: to be read again), and SDL's display once a window
// shows that it is X's: there the root window's property changes are watched.
int resourceDpi = -1;
Display* watched = nullptr;

int ReadResourceDpi(Display* dpy) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(dpy, RootWindow(dpy, 0), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING,
                         &type, &format, &items, &after, &data) == Success &&
      type == XA_STRING && format == 8 && data)
    text.assign(reinterpret_cast<const char*>(data), items);
  if (data) XFree(data);
  return XftDpiOf(text);
}

}  // namespace

int ResourceDpi() {
  if (resourceDpi >= 0) return resourceDpi;
  if (watched) {
    resourceDpi = ReadResourceDpi(watched);
    return resourceDpi;
  }
  // Before any window (or under Wayland through XWayland): a connection of its own, for the read.
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return 0;
  Display* dpy = XOpenDisplay(name);
  if (!dpy) return 0;
  int dpi = ReadResourceDpi(dpy);
  XCloseDisplay(dpy);
  return dpi;
}

void WatchResources(SDL_Window* w) {
  Display* dpy = nullptr;
  ::Window xid = None;
  if (watched || !X11Of(w, &dpy, &xid)) return;
  ::Window root = RootWindow(dpy, 0);
  XWindowAttributes attributes;
  long mask = XGetWindowAttributes(dpy, root, &attributes) ? attributes.your_event_mask : 0;
  XSelectInput(dpy, root, mask | PropertyChangeMask);
  XFlush(dpy);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  watched = dpy;
  resourceDpi = -1;  // what it says from now on
}

bool ResourcesChanged(const SDL_SysWMmsg* msg) {
  if (!msg || !watched || msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != PropertyNotify || e.xproperty.atom != XA_RESOURCE_MANAGER ||
      e.xproperty.window != RootWindow(watched, 0))
    return false;
  resourceDpi = -1;
  return true;
}

float CoreScreenDpi() {
  Display* dpy = watched;
  const char* name = std::getenv("DISPLAY");
  if (!dpy && name && *name) dpy = XOpenDisplay(name);
  if (!dpy) return 0;
  int mm = DisplayWidthMM(dpy, 0), px = DisplayWidth(dpy, 0);
  if (dpy != watched) XCloseDisplay(dpy);
  return mm > 0 ? static_cast<float>(px * 25.4 / mm) : 0.0f;
}

void ForgetResources() {
  watched = nullptr;
  resourceDpi = -1;
}

bool WindowManagerRuns(SDL_Window* w) {
  Display* dpy = nullptr;
  ::Window xid = None;
  if (!X11Of(w, &dpy, &xid)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(dpy, xid, &attributes)) return false;
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  // The manager's own window names itself; a window that has gone is an X error, which SDL's
  // handler would take for a fault of its own.
  XSync(dpy, False);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreErrors);
  ::Window child = WindowProperty(dpy, attributes.root, check);
  bool runs = child != None && WindowProperty(dpy, child, check) == child;
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return runs;
}

void OfferCaptionButtons(SDL_Window* w, bool minimize, bool maximize) {
  Display* dpy = nullptr;
  ::Window xid = None;
  if (!X11Of(w, &dpy, &xid)) return;
  // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
  const unsigned long kFunctions = 1, kDecorations = 2;
  const unsigned long kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
  const unsigned long kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeButton = 32,
                      kMaximizeButton = 64;
  unsigned long hints[5] = {kFunctions | kDecorations,
                            kMove | kClose | (minimize ? kMinimize : 0) |
                                (maximize ? kMaximize : 0),
                            kBorder | kTitle | kMenu | (minimize ? kMinimizeButton : 0) |
                                (maximize ? kMaximizeButton : 0),
                            0, 0};
  Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy, xid, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(dpy);
}

std::string X11ParentId(SDL_Window* w) {
  Display* dpy = nullptr;
  ::Window xid = None;
  if (!X11Of(w, &dpy, &xid)) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(xid));
  return text;
}

}  // namespace plat::backend::sdl
