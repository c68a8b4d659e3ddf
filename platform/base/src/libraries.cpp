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

// In the order of Library.
Opened opened[] = {{"libSDL2-2.0.so.0"}, {"libX11.so.6"},  {"libdbus-1.so.3"},
                   {"libtiff.so.6"},     {"libwebp.so.7"}, {"libwebpdemux.so.2"},
                   {"libgif.so.7"}};

}  // namespace

void* LibraryFunction(Library library, const char* name) {
  Opened& o = opened[static_cast<int>(library)];
  // Kept open for the life of the process: its functions are called until the end.
  std::call_once(o.once, [&] { o.handle = dlopen(o.soname, RTLD_NOW | RTLD_LOCAL); });
  return o.handle ? dlsym(o.handle, name) : nullptr;
}

}  // namespace plat::base
