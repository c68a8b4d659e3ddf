// The idle hooks (see idle.h).
#include "platform/base/layer/idle.h"

#include <vector>

namespace plat::base {
namespace {

// Never destroyed: a loop may still run while other static destructors do, at exit.
std::vector<void (*)()>& Hooks() {
  static auto* hooks = new std::vector<void (*)()>();
  return *hooks;
}

}  // namespace

void AddIdleHook(void (*hook)()) { Hooks().push_back(hook); }

void RunIdleHooks() {
  for (void (*hook)() : Hooks()) hook();
}

}  // namespace plat::base
