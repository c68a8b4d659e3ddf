// Libraries opened on first use (see libraries.h).
#include "platform/base/layer/libraries.h"

#include <dlfcn.h>

#include <mutex>

namespace plat::base {
namespace {

struct Opened {
  const char* soname;
  std::once_flag once;
  void* handle = nullptr;
};

Opened sdl2{"libSDL2-2.0.so.0"};
Opened x11{"libX11.so.6"};
Opened dbus{"libdbus-1.so.3"};

}  // namespace

void* LibraryFunction(Library library, const char* name) {
  Opened& o = library == Library::Sdl2 ? sdl2 : library == Library::X11 ? x11 : dbus;
  // Kept open for the life of the process: its functions are called until the end.
  std::call_once(o.once, [&] { o.handle = dlopen(o.soname, RTLD_NOW | RTLD_LOCAL); });
  return o.handle ? dlsym(o.handle, name) : nullptr;
}

}  // namespace plat::base
