// What the SDL backend must ask X itself, because SDL does not say it:
//   WindowManagerRuns whether a window manager runs on the window's display (EWMH's
//                     _NET_SUPPORTING_WM_CHECK, which a manager that has gone leaves stale)
//   X11ParentId       "x11:<XID in hexadecimal>", the name another program's dialog over the window
//                     is told (empty off X11)
//   OfferCaptionButtons what a manager that frames the window lets the user do with it (Motif's
//                     window manager hints, which managers read): move and close, and minimise or
//                     maximise only where the window's caption has that box
// Xlib stays in sdl_x11.cpp: its macros would rename the platform's types everywhere else.
#pragma once

#include <string>

struct SDL_Window;

namespace plat::backend::sdl {

bool WindowManagerRuns(SDL_Window* w);
std::string X11ParentId(SDL_Window* w);
void OfferCaptionButtons(SDL_Window* w, bool minimize, bool maximize);

}  // namespace plat::backend::sdl
