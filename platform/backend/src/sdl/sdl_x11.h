// What the SDL backend must ask X itself, because SDL does not say it:
//   WindowManagerRuns whether a window manager runs on the window's display (EWMH's
//                     _NET_SUPPORTING_WM_CHECK, which a manager that has gone leaves stale)
//   X11ParentId       "x11:<XID in hexadecimal>", the name another program's dialog over the window
//                     is told (empty off X11)
//   OfferCaptionButtons what a manager that frames the window lets the user do with it (Motif's
//                     window manager hints, which managers read): move and close, and minimise or
//                     maximise only where the window's caption has that box
//   ResourceDpi       Xft.dpi of the X server's resource database (the RESOURCE_MANAGER property
//                     of the first screen's root window), 0 when it has none or there is no X
//   WatchResources    from the first window on, a change of that property comes as an
//                     SDL_SYSWMEVENT, which ResourcesChanged recognises
//   CoreScreenDpi     the first screen's density as the X server gives it (Xvfb -dpi sets it),
//                     for when SDL knows none; 0 when there is no X
// Xlib stays in sdl_x11.cpp: its macros would rename the platform's types everywhere else.
#pragma once

#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace plat::backend::sdl {

bool WindowManagerRuns(SDL_Window* w);
std::string X11ParentId(SDL_Window* w);
void OfferCaptionButtons(SDL_Window* w, bool minimize, bool maximize);
int ResourceDpi();
void WatchResources(SDL_Window* w);
bool ResourcesChanged(const SDL_SysWMmsg* msg);
float CoreScreenDpi();
void ForgetResources();  // SDL quits: its display goes

}  // namespace plat::backend::sdl
