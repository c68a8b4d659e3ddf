// Windows of a test class whose behaviour each test gives as a handler, a message log, and the
// standard message loop, for the window core's tests.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/driver.h"
#include "platform/win32.h"

namespace usertest {

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::map<HWND, Handler>& Handlers() {
  static std::map<HWND, Handler> h;
  return h;
}
inline Handler& Creating() {
  static Handler h;
  return h;
}

inline LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto it = Handlers().find(h);
  // A window takes the creating handler with its first message; others (a parent told of the
  // new child) keep what they have.
  if (it == Handlers().end())
    it = Handlers().emplace(h, m == WM_NCCREATE ? Creating() : Handler{}).first;
  if (it != Handlers().end() && it->second) {
    Handler copy = it->second;  // the handler may replace itself
    if (auto r = copy(h, m, w, l)) return *r;
  }
  return DefWindowProcW(h, m, w, l);
}

// "UserTest" (white background, CS_DBLCLKS) and "UserTestPlain" (no brush, no double-clicks).
inline void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TestProc;
  wc.cbWndExtra = 16;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"UserTest";
  RegisterClassW(&wc);
  wc.style = 0;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = L"UserTestPlain";
  RegisterClassW(&wc);
}

inline HWND Make(Handler h, DWORD style, DWORD ex, int x, int y, int w, int hgt,
                 HWND parent = nullptr, int id = 0, const wchar_t* cls = L"UserTest",
                 const wchar_t* text = L"") {
  RegisterTestClasses();
  Creating() = std::move(h);
  HWND r = CreateWindowExW(ex, cls, text, style, x, y, w, hgt, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  Creating() = nullptr;
  return r;
}

inline int Pump() {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return (int)m.wParam;
}

// Runs body (which makes the windows) and then the message loop, with the steps.
inline plat::testing::RunResult RunLoop(const std::function<void()>& body,
                                        std::vector<plat::testing::Step> steps) {
  Handlers().clear();  // the last test's handlers point into its own frame
  return plat::testing::Run(
      [&] {
        body();
        return Pump();
      },
      std::move(steps));
}

// Runs body in a freshly reset layer, without a message loop.
inline void InLayer(const std::function<void()>& body) {
  Handlers().clear();
  plat::testing::Run(
      [&] {
        body();
        return 0;
      },
      {});
}

inline std::string Name(UINT m) {
  switch (m) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_NCCALCSIZE: return "NCCALCSIZE";
    case WM_CREATE: return "CREATE";
    case WM_SIZE: return "SIZE";
    case WM_MOVE: return "MOVE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_PAINT: return "PAINT";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_CLOSE: return "CLOSE";
  }
  return std::to_string(m);
}

}  // namespace usertest
