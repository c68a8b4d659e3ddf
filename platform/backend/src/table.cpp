// Which backend runs: the one TAVRIN_BACKEND names, otherwise the first of the table that starts.
// The headless backend shows nothing, so it runs only when asked for by name (tests, or a person
// who sets TAVRIN_BACKEND=headless); a program started without a display says so once and its
// top-level windows cannot be created.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/layer/backend.h"
#include "platform/backend/src/table.h"

namespace plat::backend {
namespace {

const Backend* const kTable[] = {
#ifdef TAVRIN_HAVE_SDL
    &sdlBackend,
#endif
    &headlessBackend,
};

const Backend* current = nullptr;
bool started = false;
// Until the window core connects its own (before its first window), input goes nowhere and the
// answers are those of a layer with no windows.
InputSinks sinks = {
    [](HWND, int, int) {},
    [](HWND, Button, bool, int, int) {},
    [](HWND, int, int, int) {},
    [](HWND, UINT, bool) {},
    [](HWND, wchar_t) {},
    [](HWND, const std::vector<std::string>&, int, int) {},
    [](HWND) {},
    [](HWND, bool) {},
    [](HWND, int) {},
    [](HWND, int, int) {},
    [](HWND, int, int) { return false; },
    [] { return false; },
    [](HWND) -> HWND { return nullptr; },
    [] {},
};

const Backend* ByName(const char* name) {
  for (const Backend* b : kTable)
    if (std::strcmp(b->name, name) == 0) return b;
  return nullptr;
}

}  // namespace

const Backend* Current() {
  if (started) return current;
  started = true;
  const char* want = std::getenv("TAVRIN_BACKEND");
  if (want && *want) {
    const Backend* b = ByName(want);
    if (b && b->Init(&sinks)) {
      current = b;
    } else if (!b) {
      std::fprintf(stderr, "tavrin: there is no display backend named \"%s\"\n", want);
    } else {
      std::fprintf(stderr, "tavrin: the display backend \"%s\" could not start\n", want);
    }
    return current;
  }
  for (const Backend* b : kTable) {
    if (b == &headlessBackend) continue;
    if (b->Init(&sinks)) {
      current = b;
      return current;
    }
  }
  std::fprintf(stderr,
               "tavrin: no display could be opened (set TAVRIN_BACKEND=headless to run without "
               "one)\n");
  return nullptr;
}

bool Select(const char* name) {
  const Backend* b = name ? ByName(name) : nullptr;
  if (!b) return false;
  if (started && current == b) return true;
  if (current && current->Quit) current->Quit();
  current = nullptr;
  started = true;
  if (!b->Init(&sinks)) return false;
  current = b;
  return true;
}

void ConnectInput(const InputSinks& input) { sinks = input; }

}  // namespace plat::backend
