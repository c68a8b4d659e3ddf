// The test driver: steps run from the headless backend's wait, input goes in through plat::input
// exactly as a display's would, and looking reads the top-level buffers the layer draws into.
#include "platform/testing/driver.h"

#include <deque>

#include "platform/backend/testing.h"
#include "platform/base/layer/scale.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/shell/testing.h"
#include "platform/user/layer/input.h"
#include "platform/user/layer/scale.h"
#include "platform/user/testing.h"

namespace plat::testing {
namespace {

std::deque<Step> pending;
RunResult* running = nullptr;
int startDpi = 96;

bool NextStep() {
  if (!pending.empty()) {
    Step s = std::move(pending.front());
    pending.pop_front();
    if (running) ++running->stepsRun;
    s();
    return true;
  }
  if (running) running->ranDry = true;
  PostQuitMessage(0);
  return false;
}

HWND Root(HWND w) { return GetAncestor(w, GA_ROOT); }

// Client point of w in the pixels of its top-level window (frame included), where a display
// would report it: a GDI-scaled window's device pixel of that point.
POINT InTop(HWND w, int x, int y) { return user::ClientToPixels(w, POINT{x, y}); }

// A click is a click of its own: it never joins an earlier one into a double-click.
void SeparateClick() { headless::AdvanceClock(GetDoubleClickTime() + 100); }

}  // namespace

RunResult Run(const std::function<int()>& body, std::vector<Step> steps) {
  backend::Select("headless");
  headless::SetStepHook(nullptr);
  user::ResetForTest();
  shell::ResetForTest();
  headless::Reset();
  // A new session: the display's DPI is also the system DPI the program starts with.
  headless::SetDpi(startDpi);
  startDpi = 96;
  dpi::BeginSession();
  RunResult r;
  pending.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  running = &r;
  headless::SetStepHook(NextStep);
  r.exitCode = body();
  headless::SetStepHook(nullptr);
  running = nullptr;
  pending.clear();
  return r;
}

HWND ActiveWindow() { return GetActiveWindow(); }

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND w : user::TopLevelWindows())
    if (IsWindowVisible(w)) out.push_back(w);
  return out;
}

HWND FindTopLevel(const wchar_t* caption) {
  for (HWND h : TopLevelWindows())
    if (Text(h) == (caption ? caption : L"")) return h;
  return nullptr;
}

void MouseMove(HWND w, int x, int y) {
  POINT p = InTop(w, x, y);
  input::MouseMove(Root(w), p.x, p.y);
}

void MouseDown(HWND w, int x, int y) {
  POINT p = InTop(w, x, y);
  input::MouseMove(Root(w), p.x, p.y);
  input::MouseButton(Root(w), input::Button::Left, true, p.x, p.y);
}

void MouseUp(HWND w, int x, int y) {
  POINT p = InTop(w, x, y);
  input::MouseMove(Root(w), p.x, p.y);
  input::MouseButton(Root(w), input::Button::Left, false, p.x, p.y);
}

void Click(HWND w, int x, int y) {
  SeparateClick();
  MouseDown(w, x, y);
  MouseUp(w, x, y);
}

void Click(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  Click(w, r.right / 2, r.bottom / 2);
}

void DoubleClick(HWND w, int x, int y) {
  SeparateClick();
  MouseDown(w, x, y);
  MouseUp(w, x, y);
  headless::AdvanceClock(50);
  MouseDown(w, x, y);
  MouseUp(w, x, y);
}

void Wheel(HWND w, int delta, int x, int y) {
  POINT p = InTop(w, x, y);
  input::MouseMove(Root(w), p.x, p.y);
  input::Wheel(Root(w), delta, p.x, p.y);
}

void ClickCloseBox(HWND top) {
  if (!IsWindow(top)) return;
  RECT b = user::CaptionButtonRect(top, HTCLOSE);
  int dpi = user::PixelDpi(top);
  int x = static_cast<int>(base::ToDevice((b.left + b.right) / 2, dpi));
  int y = static_cast<int>(base::ToDevice((b.top + b.bottom) / 2, dpi));
  SeparateClick();
  input::MouseMove(top, x, y);
  input::MouseButton(top, input::Button::Left, true, x, y);
  input::MouseButton(top, input::Button::Left, false, x, y);
}

void KeyDown(UINT vk) { input::Key(ActiveWindow(), vk, true); }
void KeyUp(UINT vk) { input::Key(ActiveWindow(), vk, false); }
void Key(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void Chord(std::initializer_list<UINT> modifiers, UINT vk) {
  for (UINT m : modifiers) KeyDown(m);
  Key(vk);
  std::vector<UINT> rev(modifiers);
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) KeyUp(*it);
}

void Type(const std::wstring& text) {
  for (wchar_t c : text) input::Char(ActiveWindow(), c);
}

void DropFiles(HWND w, const std::vector<std::wstring>& paths, int x, int y) {
  POINT p = InTop(w, x, y);
  input::DropFiles(Root(w), paths, p.x, p.y);
}

void RequestClose(HWND top) { input::CloseRequest(top); }

void StartAtDpi(int dpi) { startDpi = dpi > 0 ? dpi : 96; }

void ChangeDisplayDpi(int dpi) {
  headless::SetDpi(dpi);
  for (HWND w : user::TopLevelWindows()) input::DpiChanged(w, dpi);
}
void AdvanceClock(uint32_t ms) { headless::AdvanceClock(ms); }

std::wstring Text(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring s((size_t)n + 1, L'\0');
  int got = GetWindowTextW(w, s.data(), n + 1);
  s.resize((size_t)std::max(0, got));
  return s;
}

std::vector<std::wstring> ListLines(HWND list) {
  std::vector<std::wstring> out;
  LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    LRESULT len =
        std::max<LRESULT>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0), 0);
    std::wstring s(static_cast<size_t>(len) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(len));
    out.push_back(s);
  }
  return out;
}

uint32_t ClientPixel(HWND h, int x, int y) {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  if (!IsWindow(h) || !user::TopLevelPixels(Root(h), &pixels, &width, &height)) return 0;
  POINT p = InTop(h, x, y);
  if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return 0;
  return pixels[(size_t)p.y * width + p.x] & 0x00FFFFFF;
}

const std::vector<BeepRecord>& Beeps() {
  static std::vector<BeepRecord> copy;
  copy.clear();
  for (auto& b : headless::Beeps()) copy.push_back({b.first, b.second});
  return copy;
}

const std::vector<unsigned>& SystemSounds() { return headless::SystemSounds(); }
void ClearBeeps() { headless::ClearBeeps(); }
backend::Cursor CurrentCursor() { return headless::CurrentCursor(); }

}  // namespace plat::testing
