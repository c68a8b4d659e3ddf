// Everything in memory: nothing is shown, input comes only from the test driver's steps, time is a
// clock that moves a little for each wait and as far as a test tells it to, and sounds are recorded.
#include <list>
#include <memory>

#include "platform/backend/src/table.h"
#include "platform/backend/testing.h"

namespace plat::headless {
namespace {

struct Surface {
  HWND hwnd;
  int x, y, w, h;
  std::wstring title;
  bool visible = false, enabled = true;
};

// Owned here, so surfaces of windows still open when the process ends are freed with it.
std::list<std::unique_ptr<Surface>> surfaces;

std::function<bool()> stepHook;
uint32_t clock = 0;
std::vector<std::pair<unsigned, unsigned>> beeps;
std::vector<unsigned> systemSounds;
backend::Cursor cursor = backend::Cursor::Arrow;
std::wstring clipboard;
bool hasClipboard = false;
int dpi = 96;
int presents = 0;

const uint32_t kStart = 100000;  // never 0, so "no time yet" is told apart
const uint32_t kStepTime = 10;

const backend::InputSinks* input = nullptr;

Surface* Of(backend::Window* w) { return reinterpret_cast<Surface*>(w); }

bool Init(const backend::InputSinks* sinks) {
  input = sinks;
  if (clock == 0) clock = kStart;
  return true;
}
void Quit() {}

backend::Window* Create(HWND hwnd, int x, int y, int w, int h, const wchar_t* title) {
  surfaces.push_back(std::make_unique<Surface>(Surface{hwnd, x, y, w, h, title ? title : L""}));
  return reinterpret_cast<backend::Window*>(surfaces.back().get());
}
void Destroy(backend::Window* w) {
  surfaces.remove_if([w](const std::unique_ptr<Surface>& s) { return s.get() == Of(w); });
}
void SetTitle(backend::Window* w, const wchar_t* t) { Of(w)->title = t ? t : L""; }
void SetBounds(backend::Window* w, int x, int y, int width, int height) {
  Surface* s = Of(w);
  s->x = x, s->y = y, s->w = width, s->h = height;
}
void Show(backend::Window* w, bool v) { Of(w)->visible = v; }
void Minimize(backend::Window*) {}
void SetEnabled(backend::Window* w, bool e) { Of(w)->enabled = e; }
void Present(backend::Window*, const uint32_t*, int, int, int, RECT) { ++presents; }

bool WaitEvents(int timeoutMs) {
  clock += kStepTime;
  if (stepHook) return stepHook();
  (void)timeoutMs;
  if (input && input->Quit) input->Quit();
  return false;
}

void SetCursor(backend::Cursor c) { cursor = c; }
void Beep(unsigned f, unsigned ms) { beeps.emplace_back(f, ms); }
void SystemSound(unsigned type) { systemSounds.push_back(type); }
int Dpi(backend::Window*) { return dpi; }
bool SetClip(const std::wstring& t) {
  clipboard = t;
  hasClipboard = true;
  return true;
}
bool GetClip(std::wstring* t) {
  if (!hasClipboard || !t) return false;
  *t = clipboard;
  return true;
}
uint32_t Tick() {
  if (clock == 0) clock = kStart;
  return clock;
}

}  // namespace

void SetStepHook(std::function<bool()> hook) { stepHook = std::move(hook); }
void AdvanceClock(uint32_t ms) { clock += ms; }
void Reset() {
  clock = kStart;
  beeps.clear();
  systemSounds.clear();
  cursor = backend::Cursor::Arrow;
  clipboard.clear();
  hasClipboard = false;
  dpi = 96;
  presents = 0;
}
const std::vector<std::pair<unsigned, unsigned>>& Beeps() { return beeps; }
void ClearBeeps() {
  beeps.clear();
  systemSounds.clear();
}
const std::vector<unsigned>& SystemSounds() { return systemSounds; }
backend::Cursor CurrentCursor() { return cursor; }
void SetDpi(int d) { dpi = d; }
int PresentCount() { return presents; }

}  // namespace plat::headless

namespace plat::backend {
const Backend headlessBackend = {
    "headless",
    plat::headless::Init,
    plat::headless::Quit,
    plat::headless::Create,
    plat::headless::Destroy,
    plat::headless::SetTitle,
    plat::headless::SetBounds,
    plat::headless::Show,
    plat::headless::Minimize,
    plat::headless::SetEnabled,
    [](backend::Window*) {},
    [](backend::Window*, RECT, backend::Caption) {},
    [](backend::Window*) { return std::string(); },
    plat::headless::Present,
    plat::headless::WaitEvents,
    nullptr,  // input comes from the driver's steps, in WaitEvents only
    plat::headless::SetCursor,
    plat::headless::Beep,
    plat::headless::SystemSound,
    plat::headless::Dpi,
    nullptr,  // the test driver looks at the pixels the program drew
    plat::headless::SetClip,
    plat::headless::GetClip,
    plat::headless::Tick,
    nullptr,  // the classic screen, the same for every test
    nullptr,  // nothing but the driver ends a wait
};
}  // namespace plat::backend
