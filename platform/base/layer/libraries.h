// Shared libraries opened when first needed rather than at every start: a run that needs no
// window and no session bus (headless, --version) loads neither SDL2 nor libdbus, and one that
// reads only JPEG and PNG files loads none of the TIFF, WebP and GIF libraries (libtiff alone
// brings five more). Each library's functions that the layer calls are defined once, in one list,
// by a stand-in of the same name that opens the library at its first call and forwards to it
// (backend/src/sdl/sdl_library.cpp, base/src/dbus_library.cpp, gdiplus/src/codec_libraries.cpp);
// callers call SDL_*, dbus_*, TIFF*, WebP* and DGif* as usual.
//   Library LibraryFunction SessionBusAddress
#pragma once

#include <string>

namespace plat::base {

enum class Library { Sdl2, X11, Dbus, Tiff, Webp, WebpDemux, Gif };

// The address of a function of the library, which is opened by its soname (the system's search,
// as for a library linked in) at the first ask; null when the library or the function is missing.
// Safe from any thread.
void* LibraryFunction(Library library, const char* name);

// The session bus as a program finds it: DBUS_SESSION_BUS_ADDRESS (set but empty: none), else the
// user's bus socket in XDG_RUNTIME_DIR (the systemd user session); never one started for us, as
// libdbus's own lookup might. Empty when there is none.
std::string SessionBusAddress();

}  // namespace plat::base

// The stand-in for a library function: RET NAME PARAMS forwarding ARGS, giving FAIL when the
// library or the function is missing.
#define PLAT_LAZY_FUNCTION(lib, ret, name, params, args, fail)                          \
  extern "C" ret name params {                                                          \
    using Fn = ret(*) params;                                                           \
    static const Fn fn = reinterpret_cast<Fn>(plat::base::LibraryFunction(lib, #name)); \
    if (!fn) return fail;                                                               \
    return fn args;                                                                     \
  }
#define PLAT_LAZY_VOID(lib, name, params, args)                                         \
  extern "C" void name params {                                                         \
    using Fn = void(*) params;                                                          \
    static const Fn fn = reinterpret_cast<Fn>(plat::base::LibraryFunction(lib, #name)); \
    if (fn) fn args;                                                                    \
  }
