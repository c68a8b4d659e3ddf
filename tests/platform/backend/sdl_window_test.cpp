// The SDL backend on a real X display: each run starts its own Xvfb, shows real windows through the
// layer, drives them with xdotool and SDL's own event queue, and reads the screen back from the X
// server. Skipped when Xvfb or xdotool is not installed.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/backend/src/table.h"
#include "platform/backend/src/sdl/sdl_audio.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/user/layer/loop.h"
#include "platform/user/layer/scale.h"
#include "platform/user/testing.h"
#include "platform/win32.h"
#include "tests/support/drops.h"
#include "tests/support/x_display.h"
// After the layer's headers: Xlib's macros (Status, Bool ...) would rename the platform's types.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

using Clock = std::chrono::steady_clock;
using support::Capture;

support::VirtualDisplay* server = nullptr;  // the suite's own X display

// Under LeakSanitizer: the session-bus library SDL talks to keeps a buffer for the life of the
// process; that one is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// The X screen as the suite sees it: its pixels (through the suite's display) and the cursor it
// shows (libX11 and XFixes are loaded at run time, the way SDL loads them).
class Screen {
 public:
  bool Open(const std::string& display) {
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return false;
    open_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(Display*)>(dlsym(lib_, "XCloseDisplay"));
    if (!open_ || !close_) return false;
    dpy_ = open_(display.c_str());
    return dpy_ != nullptr;
  }
  ~Screen() {
    if (dpy_) close_(dpy_);
    // libX11 stays loaded: SDL uses it too.
  }
  // The cursor the X server shows now (XFixes, loaded at run time too): its size and hot spot.
  bool Cursor(int* width, int* height, int* xhot, int* yhot) {
    static void* fixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    auto get = fixes ? reinterpret_cast<XFixesCursorImage* (*)(Display*)>(
                           dlsym(fixes, "XFixesGetCursorImage"))
                     : nullptr;
    auto release = reinterpret_cast<int (*)(void*)>(dlsym(lib_, "XFree"));
    XFixesCursorImage* image = get && release ? get(dpy_) : nullptr;
    if (!image) return false;
    *width = image->width, *height = image->height, *xhot = image->xhot, *yhot = image->yhot;
    release(image);
    return true;
  }
  // 0x00RRGGBB at screen point (x, y); ~0 when it cannot be read.
  uint32_t Pixel(int x, int y) {
    std::vector<uint32_t> one = Pixels(RECT{x, y, x + 1, y + 1});
    return one.empty() ? ~0u : one[0];
  }
  // The pixels of a screen rectangle, row by row; empty when it cannot be read.
  std::vector<uint32_t> Pixels(RECT r) {
    return server->Read(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

 private:
  void* lib_ = nullptr;
  Display* dpy_ = nullptr;
  Display* (*open_)(const char*) = nullptr;
  int (*close_)(Display*) = nullptr;
};

// What the probe window's procedure saw.
struct Seen {
  std::vector<POINT> downs, ups, moves;  // client coordinates
  std::vector<POINT> hitTests;           // screen coordinates asked with WM_NCHITTEST
  std::vector<WPARAM> ncDowns;           // hit codes of WM_NCLBUTTONDOWN
  std::vector<UINT> keyDowns, keyUps;
  std::wstring chars;
  std::vector<std::vector<std::wstring>> drops;
  int closes = 0;
  bool captureOnDown = false;
  void Clear() { *this = Seen{}; }
};
Seen seen;

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Client area: blue, a red block at the top left (a third wide, a quarter high) and a green block
// at the bottom right, so a flip, a swap of red and blue or a shift by one pixel shows.
void PaintProbe(HDC dc, const RECT& client) {
  int w = client.right, h = client.bottom;
  HBRUSH blue = CreateSolidBrush(kBlue), red = CreateSolidBrush(kRed),
         green = CreateSolidBrush(kGreen);
  RECT all{0, 0, w, h}, topLeft{0, 0, w / 3, h / 4}, bottomRight{w * 2 / 3, h * 3 / 4, w, h};
  FillRect(dc, &all, blue);
  FillRect(dc, &topLeft, red);
  FillRect(dc, &bottomRight, green);
  DeleteObject(blue);
  DeleteObject(red);
  DeleteObject(green);
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_NCHITTEST: seen.hitTests.push_back(pt); break;
    case WM_NCLBUTTONDOWN: seen.ncDowns.push_back(wp); break;
    case WM_LBUTTONDOWN:
      seen.downs.push_back(pt);
      if (seen.captureOnDown) SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP:
      seen.ups.push_back(pt);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEMOVE: seen.moves.push_back(pt); return 0;
    case WM_KEYDOWN: seen.keyDowns.push_back(static_cast<UINT>(wp)); return 0;
    case WM_KEYUP: seen.keyUps.push_back(static_cast<UINT>(wp)); return 0;
    case WM_CHAR: seen.chars += static_cast<wchar_t>(wp); return 0;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wp);
      seen.drops.push_back(support::DroppedFiles(drop));
      DragFinish(drop);
      return 0;
    }
    case WM_CLOSE: ++seen.closes; return 0;  // the test decides when the window goes
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      PaintProbe(dc, client);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Before any display test of this run has started SDL: with no display to open, the backend
// says it cannot start, so the layer can fall back or report.
TEST(SdlStart, FailsWithoutADisplay) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "SDL already runs in this process";
  setenv("DISPLAY", ":65000", 1);  // no server there
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  EXPECT_FALSE(plat::backend::sdlBackend.Init(nullptr));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // Nothing named at all: SDL would settle for a driver that shows nothing.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  EXPECT_FALSE(plat::backend::sdlBackend.Init(nullptr));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

std::string skipReason;

class SdlDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = support::StartVirtualDisplay(&skipReason);
    if (!server) return;
    setenv("DISPLAY", server->name().c_str(), 1);
    setenv("TAVRIN_BACKEND", "sdl", 1);
    plat::backend::Select("sdl");
  }
  static void TearDownTestSuite() {
    if (const plat::backend::Backend* b = plat::backend::Current())
      if (std::string(b->name) == "sdl") b->Quit();
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (!server) GTEST_SKIP() << skipReason;
    backend_ = plat::backend::Current();
    ASSERT_NE(backend_, nullptr) << "no backend started on " << server->name();
    ASSERT_STREQ(backend_->name, "sdl");
    ASSERT_TRUE(screen_.Open(server->name()));
    seen.Clear();
  }
  void TearDown() override {
    if (probe_) DestroyWindow(probe_);
    probe_ = nullptr;
    if (backend_) Pump();
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
  }

  // One turn of a real message loop: GetMessageW handles input, paints and presents, and a short
  // thread timer bounds its wait; everything queued before the tick has been dispatched.
  void Pump() {
    if (!timer_) timer_ = SetTimer(nullptr, 0, 10, nullptr);
    MSG msg;
    for (int i = 0; i < 200; ++i) {
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
      bool tick = msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer_;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (tick) break;
    }
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Pump();
      if (done()) return true;
      if (Clock::now() > deadline) return false;
    }
  }
  // xdotool with a time limit (its --sync waits would otherwise wait for ever).
  static int Xdotool(const std::string& args) {
    return std::system(("timeout 10 xdotool " + args + " >/dev/null 2>&1").c_str());
  }

  HWND MakeProbe(int x = 100, int y = 80, int w = 320, int h = 240) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = ProbeProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"SdlProbe";
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      registered = RegisterClassW(&wc) != 0;
    }
    probe_ = CreateWindowExW(WS_EX_ACCEPTFILES, L"SdlProbe", L"SDL probe", WS_CAPTION | WS_SYSMENU,
                             x, y, w, h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (probe_) {
      ShowWindow(probe_, SW_SHOW);
      UpdateWindow(probe_);
    }
    return probe_;
  }
  POINT ToScreen(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
  // The probe's red block is on the screen at client point (x, y).
  bool ShowsRedAt(HWND w, int x, int y) {
    POINT s = ToScreen(w, x, y);
    return screen_.Pixel(s.x, s.y) == 0xFF0000;
  }
  std::string MoveTo(POINT screen) {
    return "mousemove --sync " + std::to_string(screen.x) + " " + std::to_string(screen.y);
  }
  // xdotool's choice of the real window of a process (titles set later are not found by name).
  static std::string WindowOf(pid_t pid) {
    return "search --sync --onlyvisible --all --pid " + std::to_string(pid) + " --classname .";
  }
  // Hands the keyboard to the probe's real window (there is no window manager to do it).
  void FocusProbe() { ASSERT_EQ(Xdotool(WindowOf(getpid()) + " windowfocus --sync"), 0); }

  const plat::backend::Backend* backend_ = nullptr;
  Screen screen_;
  HWND probe_ = nullptr;
  UINT_PTR timer_ = 0;
};

// Sample points of the probe's pattern in a client area of w x h, with the colour each must show.
std::vector<std::pair<POINT, COLORREF>> ProbeSamples(int w, int h) {
  return {{{0, 0}, kRed},
          {{w / 3 - 1, h / 4 - 1}, kRed},
          {{w / 3, 0}, kBlue},
          {{0, h / 4}, kBlue},
          {{w / 2, h / 2}, kBlue},
          {{w * 2 / 3 - 1, h - 1}, kBlue},
          {{w * 2 / 3, h * 3 / 4}, kGreen},
          {{w - 1, h - 1}, kGreen}};
}

uint32_t AsPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST_F(SdlDisplay, ScreenShowsTheLayersPixels) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  RECT client;
  GetClientRect(w, &client);
  auto samples = ProbeSamples(client.right, client.bottom);
  auto matches = [&] {
    for (auto& [pt, colour] : samples) {
      POINT s = ToScreen(w, pt.x, pt.y);
      if (screen_.Pixel(s.x, s.y) != AsPixel(colour)) return false;
    }
    return true;
  };
  EXPECT_TRUE(PumpUntil(matches));
  for (auto& [pt, colour] : samples) {
    POINT s = ToScreen(w, pt.x, pt.y);
    EXPECT_EQ(screen_.Pixel(s.x, s.y), AsPixel(colour)) << "client point " << pt.x << "," << pt.y;
  }
  // The frame the layer draws is on the screen too: the window's top-left pixel is not the client's.
  RECT wr;
  GetWindowRect(w, &wr);
  EXPECT_NE(screen_.Pixel(wr.left, wr.top), AsPixel(kRed));
}

// The screen the program sees is the display's (the test's Xvfb: 1280 x 800 at 96 DPI, no
// panels), so a message box centred on the screen is centred on the display, not on a 1920 x 1080
// that is not there.
TEST_F(SdlDisplay, TheScreenIsTheDisplays) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
  EXPECT_EQ(MonitorFromPoint(POINT{1300, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_NE(MonitorFromPoint(POINT{1270, 790}, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(SdlDisplay, PresentCopiesOnlyTheDirtyRectangle) {
  // Rows are padded (stride 69 pixels for 64), the padding magenta: it must never show.
  const int w = 64, h = 48, x0 = 700, y0 = 300, stride = w + 5;
  std::vector<uint32_t> pixels(stride * h, 0xFF00FFu);
  auto gradient = [](int x, int y) {
    return static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8 | 0x40);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[y * stride + x] = gradient(x, y);
  plat::backend::Window* win = backend_->CreateWindow(nullptr, x0, y0, w, h, L"direct");
  ASSERT_NE(win, nullptr);
  backend_->Show(win, true);
  backend_->Present(win, pixels.data(), w, h, stride * 4, RECT{0, 0, w, h});
  auto shows = [&](int x, int y, uint32_t v) { return screen_.Pixel(x0 + x, y0 + y) == v; };
  EXPECT_TRUE(PumpUntil(
      [&] { return shows(0, 0, gradient(0, 0)) && shows(w - 1, h - 1, gradient(w - 1, h - 1)); }));
  EXPECT_TRUE(shows(5, 40, gradient(5, 40)));
  EXPECT_TRUE(shows(60, 3, gradient(60, 3)));
  EXPECT_TRUE(shows(0, 47, gradient(0, 47)));

  // Everything changes in memory, but only (10,10)-(20,15) and a rectangle hanging over the
  // top-left corner are handed over.
  std::fill(pixels.begin(), pixels.end(), 0xFFFFFFu);
  backend_->Present(win, pixels.data(), w, h, stride * 4, RECT{10, 10, 20, 15});
  backend_->Present(win, pixels.data(), w, h, stride * 4, RECT{-5, -5, 3, 2});
  backend_->Present(win, pixels.data(), w, h, stride * 4,
                    RECT{w, 0, w + 10, 5});  // wholly outside: nothing
  EXPECT_TRUE(PumpUntil([&] { return shows(10, 10, 0xFFFFFF) && shows(19, 14, 0xFFFFFF); }));
  EXPECT_TRUE(shows(0, 0, 0xFFFFFF));
  EXPECT_TRUE(shows(2, 1, 0xFFFFFF));
  EXPECT_TRUE(shows(3, 1, gradient(3, 1)));
  EXPECT_TRUE(shows(2, 2, gradient(2, 2)));
  EXPECT_TRUE(shows(20, 14, gradient(20, 14)));
  EXPECT_TRUE(shows(19, 15, gradient(19, 15)));
  EXPECT_TRUE(shows(9, 10, gradient(9, 10)));
  EXPECT_TRUE(shows(w - 1, 0, gradient(w - 1, 0)));
  backend_->DestroyWindow(win);
}

TEST_F(SdlDisplay, ClickKeysAndTextReachTheWindow) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));

  POINT at = ToScreen(w, 37, 52);
  ASSERT_EQ(Xdotool(MoveTo(at) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.ups.empty(); }));
  ASSERT_EQ(seen.downs.size(), 1u);
  EXPECT_EQ(seen.downs[0].x, 37);
  EXPECT_EQ(seen.downs[0].y, 52);
  EXPECT_EQ(seen.ups[0].x, 37);
  EXPECT_EQ(seen.ups[0].y, 52);
  // The caption question was asked in the layer's screen coordinates.
  bool askedThere = false;
  for (POINT p : seen.hitTests) askedThere |= (p.x == at.x && p.y == at.y);
  EXPECT_TRUE(askedThere);

  FocusProbe();
  ASSERT_EQ(Xdotool("key F5 Home"), 0);
  ASSERT_EQ(Xdotool("type 'Hi5x'"), 0);
  EXPECT_TRUE(PumpUntil([&] { return seen.chars.find(L"Hi5x") != std::wstring::npos; }));
  EXPECT_NE(std::find(seen.keyDowns.begin(), seen.keyDowns.end(), VK_F5), seen.keyDowns.end());
  EXPECT_NE(std::find(seen.keyUps.begin(), seen.keyUps.end(), VK_HOME), seen.keyUps.end());
  EXPECT_NE(std::find(seen.keyDowns.begin(), seen.keyDowns.end(), UINT('H')), seen.keyDowns.end());
  EXPECT_NE(std::find(seen.keyDowns.begin(), seen.keyDowns.end(), VK_SHIFT), seen.keyDowns.end());
  EXPECT_EQ(seen.chars.find(L"Hi5x"), seen.chars.rfind(L"Hi5x")) << "text arrived twice";
}

TEST_F(SdlDisplay, CaptionGoesToTheWindowSystemAndTheCloseBoxToTheWindow) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  RECT wr;
  GetWindowRect(w, &wr);
  auto hit = [&](LONG x, LONG y) { return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  POINT caption{-1, -1}, closeBox{-1, -1};
  for (LONG y = wr.top; y < wr.bottom && caption.y < 0; ++y)
    if (hit((wr.left + wr.right) / 2, y) == HTCAPTION)
      caption = POINT{(wr.left + wr.right) / 2, y + 3};
  ASSERT_GE(caption.y, 0) << "no caption found";
  for (LONG x = wr.right - 1; x > wr.left && closeBox.x < 0; --x)
    if (hit(x, caption.y) == HTCLOSE) closeBox = POINT{x - 3, caption.y};
  ASSERT_GE(closeBox.x, 0) << "no close box found";

  // A press on the caption is the window system's (it drags the window); the click after it, in
  // the client area, is the first press the window sees.
  ASSERT_EQ(Xdotool(MoveTo(caption) + " click 1"), 0);
  ASSERT_EQ(Xdotool(MoveTo(ToScreen(w, 40, 40)) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.downs.empty(); }));
  EXPECT_EQ(std::count(seen.ncDowns.begin(), seen.ncDowns.end(), WPARAM(HTCAPTION)), 0);
  // The close box is the layer's own.
  ASSERT_EQ(Xdotool(MoveTo(closeBox) + " click 1"), 0);
  EXPECT_TRUE(PumpUntil([&] { return seen.closes == 1; }));
}

TEST_F(SdlDisplay, CapturedMouseFollowsOutsideTheWindow) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  seen.captureOnDown = true;
  RECT wr;
  GetWindowRect(w, &wr);
  POINT inside = ToScreen(w, 20, 20);
  POINT outside{wr.right + 40, wr.bottom + 30};
  ASSERT_EQ(Xdotool(MoveTo(inside) + " mousedown 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.downs.empty(); }));
  EXPECT_EQ(GetCapture(), w);
  ASSERT_EQ(Xdotool(MoveTo(outside) + " mouseup 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.ups.empty(); }));
  POINT expect{outside.x, outside.y};
  ScreenToClient(w, &expect);
  EXPECT_EQ(seen.ups[0].x, expect.x);
  EXPECT_EQ(seen.ups[0].y, expect.y);
  bool movedOutside = false;
  for (POINT p : seen.moves) movedOutside |= (p.x == expect.x && p.y == expect.y);
  EXPECT_TRUE(movedOutside);
}

// SetCursor shows the system's own cursors: the cross (rectangle selection) has its hot spot in
// the middle, the arrow at its tip.
TEST_F(SdlDisplay, SetCursorShowsTheSystemCrossAndArrow) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  ASSERT_EQ(Xdotool(MoveTo(ToScreen(w, 30, 30))), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.moves.empty(); }));
  struct Shape {
    int w = 0, h = 0, x = 0, y = 0;
  } cross, arrow;
  SetCursor(LoadCursorW(nullptr, IDC_CROSS));
  Pump();
  if (!screen_.Cursor(&cross.w, &cross.h, &cross.x, &cross.y))
    GTEST_SKIP() << "no XFixes to read the cursor";
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  Pump();
  ASSERT_TRUE(screen_.Cursor(&arrow.w, &arrow.h, &arrow.x, &arrow.y));
  EXPECT_NEAR(cross.x, cross.w / 2, 2) << cross.w << " x " << cross.h;
  EXPECT_NEAR(cross.y, cross.h / 2, 2);
  EXPECT_LT(arrow.x, arrow.w / 3) << arrow.w << " x " << arrow.h;
  EXPECT_LT(arrow.y, arrow.h / 3);
}

TEST_F(SdlDisplay, DisabledWindowIgnoresInput) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  EnableWindow(w, FALSE);
  ASSERT_EQ(Xdotool(MoveTo(ToScreen(w, 10, 11)) + " click 1"), 0);
  for (int i = 0; i < 20; ++i) Pump();
  EnableWindow(w, TRUE);
  // The click after enabling is the first one the window sees: events keep their order, so the
  // one sent while disabled would have come before it.
  ASSERT_EQ(Xdotool(MoveTo(ToScreen(w, 30, 31)) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.downs.empty(); }));
  EXPECT_EQ(seen.downs[0].x, 30);
  EXPECT_EQ(seen.downs[0].y, 31);
}

TEST_F(SdlDisplay, MovesOfEitherSideKeepTheLayerAndTheScreenTogether) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  auto at = [&](int x, int y) {
    RECT r;
    GetWindowRect(w, &r);
    return r.left == x && r.top == y;
  };
  // The program moves its window: the real window follows, and its echo does not move it back.
  SetWindowPos(w, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(w, nullptr, 310, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 0, 0); }));
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_TRUE(at(310, 210));
  // The window system moves it (as a caption drag does): the layer's rectangle follows.
  ASSERT_EQ(Xdotool(WindowOf(getpid()) + " windowmove --sync 420 260"), 0);
  EXPECT_TRUE(PumpUntil([&] { return at(420, 260); }));
  EXPECT_TRUE(ShowsRedAt(w, 0, 0));
}

// A window the layer draws at another DPI than its display's (one that is not per-monitor aware,
// on a display of another scale) is shown stretched to its display, where it stays, and the mouse
// comes back in the layer's pixels. The display here has 96 dpi; the window is drawn at 48.
TEST_F(SdlDisplay, AWindowDrawnAtAnotherDpiIsShownStretched) {
  HWND w = MakeProbe(100, 80, 160, 120);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  backend_->SetWindowDpi(plat::user::SurfaceOf(w), 48, false);
  RECT window{}, client{};
  GetWindowRect(w, &window);
  GetClientRect(w, &client);
  POINT origin = ToScreen(w, 0, 0);
  // Where client point (x, y) is on the screen: the window's corner stays, all else doubles.
  auto shown = [&](int x, int y) {
    return POINT{window.left + 2 * (origin.x - window.left + x),
                 window.top + 2 * (origin.y - window.top + y)};
  };
  // Inside the blocks, away from the edges the smoothing blends.
  const std::pair<POINT, COLORREF> samples[] = {{{client.right / 6, client.bottom / 8}, kRed},
                                                {{client.right / 2, client.bottom / 2}, kBlue},
                                                {{client.right * 5 / 6, client.bottom * 7 / 8},
                                                 kGreen}};
  auto stretched = [&] {
    for (auto& [pt, colour] : samples) {
      POINT s = shown(pt.x, pt.y);
      if (screen_.Pixel(s.x, s.y) != AsPixel(colour)) return false;
    }
    return true;
  };
  EXPECT_TRUE(PumpUntil(stretched));
  POINT click = shown(40, 30);
  ASSERT_EQ(Xdotool(MoveTo(click) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.ups.empty(); }));
  ASSERT_FALSE(seen.downs.empty());
  EXPECT_EQ(seen.downs.back().x, 40);
  EXPECT_EQ(seen.downs.back().y, 30);
  // Following its display again, it is shown as drawn.
  backend_->SetWindowDpi(plat::user::SurfaceOf(w), 96, true);
  EXPECT_TRUE(PumpUntil([&] {
    return ShowsRedAt(w, client.right / 3 - 1, client.bottom / 4 - 1) &&
           !ShowsRedAt(w, client.right / 3, 1);
  }));
}

// The desktop's scale is the one its settings wrote into the X server's resource database
// (Xft.dpi), read when a window is made and followed while it runs. A GDI-scaled window is then
// drawn at that DPI, its pixels shown as they are, a click on the screen comes back in its 96-DPI
// coordinates, and a new setting draws it again at the new scale.
TEST_F(SdlDisplay, AGdiScaledWindowIsDrawnAtTheDesktopsScaleAndFollowsIt) {
  struct Restore {
    ~Restore() {
      server->SetResources("");
      plat::dpi::ResetAwareness();
    }
  } restore;
  server->SetResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
  EXPECT_TRUE(PumpUntil([&] { return backend_->Dpi(nullptr) == 144; }));
  plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED);
  HWND w = MakeProbe(100, 80, 200, 160);
  plat::dpi::ResetAwareness();  // the window keeps the awareness it was made with
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(plat::user::PixelDpi(w), 144);
  RECT client{};
  GetClientRect(w, &client);
  // Where client point (x, y) of the window is on the screen now.
  auto onScreen = [&](int x, int y) {
    RECT window = plat::user::ScreenPixelRect(w);
    POINT p = plat::user::ClientToPixels(w, POINT{x, y});
    return POINT{window.left + p.x, window.top + p.y};
  };
  auto drawn = [&] {
    for (auto& [pt, colour] : ProbeSamples(client.right, client.bottom)) {
      POINT at = onScreen(pt.x, pt.y);
      if (screen_.Pixel(at.x, at.y) != AsPixel(colour)) return false;
    }
    // The red block ends at the device pixel its 96-DPI edge scales to.
    POINT edge = onScreen(client.right / 3, 0);
    return screen_.Pixel(edge.x - 1, edge.y) == 0xFF0000 &&
           screen_.Pixel(edge.x, edge.y) != 0xFF0000;
  };
  EXPECT_TRUE(PumpUntil(drawn));
  RECT window = plat::user::ScreenPixelRect(w);
  EXPECT_EQ(window.right - window.left, 300);
  EXPECT_EQ(window.bottom - window.top, 240);

  POINT click = onScreen(61, 45);
  ASSERT_EQ(Xdotool(MoveTo(click) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.ups.empty(); }));
  ASSERT_FALSE(seen.downs.empty());
  EXPECT_EQ(seen.downs.back().x, 61);
  EXPECT_EQ(seen.downs.back().y, 45);

  // The setting changes while the window is open: it is drawn again at 200 %, then, with no
  // setting left, at the display's own 96.
  server->SetResources("Xft.dpi: 192\n");
  EXPECT_TRUE(PumpUntil([&] { return plat::user::PixelDpi(w) == 192 && drawn(); }));
  EXPECT_EQ(plat::user::ScreenPixelRect(w).right - plat::user::ScreenPixelRect(w).left, 400);
  server->SetResources("");
  EXPECT_TRUE(PumpUntil([&] { return plat::user::PixelDpi(w) == 96 && drawn(); }));
}

// The first SDL window whose title is 'title' (the layer's windows are the only ones).
SDL_Window* SdlWindowTitled(const char* title) {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* s = SDL_GetWindowFromID(id))
      if (std::string(SDL_GetWindowTitle(s)) == title) return s;
  return nullptr;
}

void PushDrop(Uint32 type, Uint32 window, const char* file) {
  SDL_Event e{};
  e.type = type;
  e.drop.windowID = window;
  e.drop.file =
      file ? SDL_strdup(file) : nullptr;  // the receiver frees it, as with SDL's own drops
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlDisplay, OneDropArrivesWithEveryFileInOrder) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Pump();
  SDL_Window* s = SdlWindowTitled("SDL probe");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Xdotool(MoveTo(ToScreen(w, 60, 70))), 0);
  Uint32 id = SDL_GetWindowID(s);
  PushDrop(SDL_DROPBEGIN, id, nullptr);
  PushDrop(SDL_DROPFILE, id, "/photos/b.jpg");
  PushDrop(SDL_DROPFILE, id, "/photos/a b.png");
  PushDrop(SDL_DROPFILE, id, "/photos/写真.jpg");
  // Names a Windows path cannot hold arrive as the wide path that names them and nothing else.
  PushDrop(SDL_DROPFILE, id, "/photos/x\\b.jpg");
  PushDrop(SDL_DROPFILE, id, "/photos/\xFF.jpg");
  PushDrop(SDL_DROPCOMPLETE, id, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !seen.drops.empty(); }));
  for (int i = 0; i < 10; ++i) Pump();
  ASSERT_EQ(seen.drops.size(), 1u);
  EXPECT_EQ(seen.drops[0],
            (std::vector<std::wstring>{L"/photos/b.jpg", L"/photos/a b.png", L"/photos/写真.jpg",
                                       L"/photos/x\xF05C"
                                       L"b.jpg",
                                       L"/photos/\xDCFF.jpg"}));

  // A drop that never says it began is still one drop.
  PushDrop(SDL_DROPFILE, id, "/x/1.jpg");
  PushDrop(SDL_DROPFILE, id, "/x/2.jpg");
  PushDrop(SDL_DROPCOMPLETE, id, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return seen.drops.size() == 2; }));
  EXPECT_EQ(seen.drops[1], (std::vector<std::wstring>{L"/x/1.jpg", L"/x/2.jpg"}));
}

void PushWindowEvent(SDL_Window* s, Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.windowID = SDL_GetWindowID(s);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushText(SDL_Window* s, const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(s);
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushKey(SDL_Window* s, Uint32 type, SDL_Keycode key, SDL_Scancode scan) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = SDL_GetWindowID(s);
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = scan;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlDisplay, ComposedTextArrivesOneCharacterAtATime) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  SetFocus(w);
  Pump();
  SDL_Window* s = SdlWindowTitled("SDL probe");
  ASSERT_NE(s, nullptr);
  PushText(s, "写真");  // what an input method commits
  PushText(s, "é1");
  // Alt+B is a mnemonic: its key arrives, its letter is not typed.
  PushKey(s, SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT);
  PushText(s, "b");
  PushKey(s, SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT);
  PushText(s, "!");
  EXPECT_TRUE(PumpUntil([&] { return seen.chars.find(L'!') != std::wstring::npos; }));
  EXPECT_EQ(seen.chars, L"写真é1!");
}

TEST_F(SdlDisplay, CloseBoxOfTheSystemAsksTheWindow) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Pump();
  SDL_Window* s = SdlWindowTitled("SDL probe");
  ASSERT_NE(s, nullptr);
  PushWindowEvent(s, SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(PumpUntil([&] { return seen.closes == 1; }));
  EXPECT_TRUE(IsWindow(w));
}

TEST_F(SdlDisplay, MinimisedAndRestoredByTheWindowSystem) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Pump();
  SDL_Window* s = SdlWindowTitled("SDL probe");
  ASSERT_NE(s, nullptr);
  PushWindowEvent(s, SDL_WINDOWEVENT_RESTORED);  // not minimised: nothing to restore
  PushWindowEvent(s, SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(w) != FALSE; }));
  PushWindowEvent(s, SDL_WINDOWEVENT_RESTORED);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(w) == FALSE; }));
}

TEST_F(SdlDisplay, TitleFollowsTheCaption) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  SetWindowTextW(w, L"トリミング");
  Pump();
  EXPECT_NE(SdlWindowTitled("トリミング"), nullptr);
}

unsigned long XWindowOf(SDL_Window* s) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!s || !SDL_GetWindowWMInfo(s, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// Another program's dialog over a window (the desktop portal's) names it as the portal documents
// for X11: "x11:" and the window's XID in hexadecimal.
TEST_F(SdlDisplay, AWindowIsNamedForAnotherProgramByItsXid) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Pump();
  unsigned long xid = XWindowOf(SdlWindowTitled("SDL probe"));
  ASSERT_NE(xid, 0u);
  char expected[32];
  std::snprintf(expected, sizeof expected, "x11:%lx", xid);
  EXPECT_EQ(backend_->ParentWindowId(plat::user::SurfaceOf(w)), expected);
}

TEST_F(SdlDisplay, OwnedWindowIsKeptAboveItsOwner) {
  HWND owner = MakeProbe();
  ASSERT_NE(owner, nullptr);
  HWND owned = CreateWindowExW(0, L"SdlProbe", L"owned", WS_POPUP | WS_CAPTION, 150, 150, 120, 80,
                               owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owned, nullptr);
  ShowWindow(owned, SW_SHOW);
  Pump();
  unsigned long ownerId = XWindowOf(SdlWindowTitled("SDL probe")),
                ownedId = XWindowOf(SdlWindowTitled("owned"));
  ASSERT_NE(ownerId, 0u);
  ASSERT_NE(ownedId, 0u);
  std::string hint =
      Capture("xprop -id " + std::to_string(ownedId) + " WM_TRANSIENT_FOR 2>/dev/null");
  char expect[32];
  snprintf(expect, sizeof expect, "0x%lx", ownerId);
  EXPECT_NE(hint.find(expect), std::string::npos) << hint << " (owner " << expect << ")";
  DestroyWindow(owned);
}

TEST_F(SdlDisplay, ClipboardUsesTheSystemsNewlines) {
  ASSERT_TRUE(backend_->SetClipboardText(L"C:\\写真\r\nold"));
  char* raw = SDL_GetClipboardText();
  ASSERT_NE(raw, nullptr);
  EXPECT_STREQ(raw, "C:\\写真\nold");
  SDL_free(raw);
  std::wstring back;
  ASSERT_TRUE(backend_->GetClipboardText(&back));
  EXPECT_EQ(back, L"C:\\写真\r\nold");
}

TEST_F(SdlDisplay, BeepTakesItsTime) {
  // SDL's silent audio device plays in real time, so the tone is really made and queued here.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto takes = [&](unsigned freq, unsigned ms) {
    auto start = Clock::now();
    backend_->Beep(freq, ms);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  EXPECT_GE(takes(1000, 120), 120);
  EXPECT_GE(takes(1000, 260), 260);  // longer than what is queued ahead at once
  EXPECT_GE(takes(0, 40), 40);       // no tone at all, still the time
}

// A long handler takes no messages, yet a progress bar and a status text it changes reach the
// screen at once: the change paints and presents without a turn of the message loop.
TEST_F(SdlDisplay, ProgressAndStatusShowWhileAHandlerRuns) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  HWND bar = CreateWindowExW(0, L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 10,
                             10, 200, 20, w, nullptr, nullptr, nullptr);
  HWND status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 40, 200, 20, w,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(status, nullptr);
  const uint32_t face = AsPixel(GetSysColor(COLOR_BTNFACE)),
                 fill = AsPixel(GetSysColor(COLOR_HIGHLIGHT));
  ASSERT_TRUE(PumpUntil([&] {
    POINT s = ToScreen(bar, 100, 10);
    return screen_.Pixel(s.x, s.y) == face;
  }));
  // From here on no message is taken.
  SendMessageW(bar, PBM_SETRANGE32, 0, 2);
  SendMessageW(bar, PBM_SETPOS, 2, 0);
  SetWindowTextW(status, L"ファイル数 2/2");
  auto showsUnpumped = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  EXPECT_TRUE(showsUnpumped([&] {
    POINT s = ToScreen(bar, 100, 10);
    return screen_.Pixel(s.x, s.y) == fill;
  }));
  EXPECT_TRUE(showsUnpumped([&] {
    RECT r;
    GetClientRect(status, &r);
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < 80; ++x) {
        POINT s = ToScreen(status, x, y);
        if (screen_.Pixel(s.x, s.y) != face && screen_.Pixel(s.x, s.y) != AsPixel(kBlue))
          return true;
      }
    return false;
  }));
}

// A long handler that only looks at its queue (PeekMessageW, PM_NOREMOVE) takes in what the display
// has delivered, as the platform moves input from the system's queue, and answers the window
// system; nothing is dispatched until the loop runs again.
TEST_F(SdlDisplay, PeekingTakesInputInWithoutDispatchingIt) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShowsRedAt(w, 1, 1); }));
  // From here on no message is taken.
  ASSERT_EQ(Xdotool(MoveTo(ToScreen(w, 43, 58)) + " click 1"), 0);
  MSG peeked{};
  bool arrived = false;
  for (int i = 0; i < 500 && !arrived; ++i) {
    arrived = PeekMessageW(&peeked, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != FALSE;
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(arrived) << "the click reached the queue while the handler ran";
  EXPECT_EQ(peeked.hwnd, w);
  EXPECT_TRUE(seen.downs.empty()) << "and was not dispatched";
  ASSERT_TRUE(PumpUntil([&] { return !seen.ups.empty(); }));
  ASSERT_EQ(seen.downs.size(), 1u);
  EXPECT_EQ(seen.downs[0].x, 43);
}

// The screen rectangle of a child's client area.
RECT ClientOnScreen(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A list of 40 files in the probe, as the program's file list holds them.
HWND MakeFileList(HWND parent) {
  HWND list =
      CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 10, 10,
                      160, 120, parent, reinterpret_cast<HMENU>(2001), nullptr, nullptr);
  for (int i = 0; i < 40; ++i) {
    std::wstring name = L"photo " + std::to_wstring(i) + L".jpg";
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  return list;
}

// A wheel notch on the real display (button 5 is the wheel turned towards the user) scrolls the
// list under the pointer, which does not have the focus, by the system's three lines, and the
// screen shows the rows that came into view.
TEST_F(SdlDisplay, WheelScrollsTheListUnderThePointerByThreeLinesANotch) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  HWND list = MakeFileList(w);
  SetFocus(w);
  RECT firstRow = ClientOnScreen(list);
  firstRow.bottom = firstRow.top + static_cast<LONG>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  std::vector<uint32_t> atTop;
  ASSERT_TRUE(PumpUntil([&] {
    atTop = screen_.Pixels(firstRow);
    return std::count(atTop.begin(), atTop.end(), 0u) > 10;  // the first name is drawn, in black
  }));
  POINT over = ToScreen(list, 40, 40);
  ASSERT_EQ(Xdotool(MoveTo(over) + " click 5"), 0);
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0) != 0; }));
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
  EXPECT_TRUE(PumpUntil([&] { return screen_.Pixels(firstRow) != atTop; }))
      << "photo 3 is shown first";
  ASSERT_EQ(Xdotool("click 4"), 0);  // and back
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0) == 0; }));
  EXPECT_TRUE(PumpUntil([&] { return screen_.Pixels(firstRow) == atTop; }));

  // A fine-grained wheel turns by parts of a notch, which add up; a system that flips the
  // direction says so, and the turn means the other way.
  SDL_Window* sdl = SdlWindowTitled("SDL probe");
  ASSERT_NE(sdl, nullptr);
  auto turn = [&](float notches, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(sdl);
    e.wheel.preciseY = notches;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    RECT wr;
    GetWindowRect(w, &wr);
    e.wheel.mouseX = over.x - wr.left;  // over the list, in the window's own coordinates
    e.wheel.mouseY = over.y - wr.top;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  turn(-0.5f, false);
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0) << "half a notch";
  turn(-0.5f, false);
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0) == 3; }));
  turn(-1.0f, true);
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0) == 0; }));
}

// Four clicks on the scroll bar's down arrow, 100 ms apart: every second one is a double click,
// which the bar takes as a press all the same.
TEST_F(SdlDisplay, QuickClicksOnAScrollArrowEachScrollOneRow) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  HWND list = MakeFileList(w);
  Pump();
  RECT wr;
  GetWindowRect(list, &wr);
  POINT arrow{wr.right - GetSystemMetrics(SM_CXVSCROLL) / 2, wr.bottom - 4};
  ASSERT_EQ(Xdotool(MoveTo(arrow) + " click --repeat 4 --delay 100 1"), 0);
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0) == 4; }));
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 4);
}

// A margin box with its spin control, as the program's dialog has them, and another box that
// has the focus.
struct Spinner {
  HWND edit, spin, other;
};
Spinner MakeSpinner(HWND parent) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&icc);
  Spinner s{};
  s.edit = CreateWindowExW(0, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_DLGFRAME | ES_NUMBER | ES_AUTOHSCROLL, 20, 20,
                           70, 22, parent, reinterpret_cast<HMENU>(2020), nullptr, nullptr);
  s.spin = CreateWindowExW(0, UPDOWN_CLASSW, L"Spin1",
                           WS_CHILD | WS_VISIBLE | UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                               UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                           90, 20, 16, 22, parent, reinterpret_cast<HMENU>(2040), nullptr, nullptr);
  SendMessageW(s.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(s.edit), 0);
  SendMessageW(s.spin, UDM_SETRANGE32, 0, 1920);
  SendMessageW(s.spin, UDM_SETPOS32, 0, 640);
  s.other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_DLGFRAME | ES_NUMBER, 150,
                            20, 70, 22, parent, reinterpret_cast<HMENU>(2021), nullptr, nullptr);
  SetFocus(s.other);
  return s;
}

std::wstring TextOf(HWND w) {
  wchar_t buf[64] = {};
  GetWindowTextW(w, buf, 64);
  return buf;
}

// A click on a spin arrow while another box has the focus: the buddy takes the focus with its
// text selected (the screen shows the selection), and a typed digit replaces the number.
TEST_F(SdlDisplay, SpinArrowClickFocusesItsBoxWithTheTextSelected) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Spinner s = MakeSpinner(w);
  Pump();
  FocusProbe();
  RECT sr;
  GetWindowRect(s.spin, &sr);
  POINT up{(sr.left + sr.right) / 2, sr.top + 3};
  ASSERT_EQ(Xdotool(MoveTo(up) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(s.edit) == L"641" && GetCapture() == nullptr; }));
  EXPECT_EQ(GetFocus(), s.edit);
  uint32_t highlight = AsPixel(GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> box = screen_.Pixels(ClientOnScreen(s.edit));
    return std::count(box.begin(), box.end(), highlight) > 20;
  })) << "the selection is on the screen";
  ASSERT_EQ(Xdotool("type 7"), 0);
  EXPECT_TRUE(PumpUntil([&] { return TextOf(s.edit) == L"7"; }))
      << ::testing::PrintToString(TextOf(s.edit));
}

// Held down, the arrow repeats and the control keeps the mouse; let go, it stops.
TEST_F(SdlDisplay, HeldSpinArrowRepeatsUntilReleased) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Spinner s = MakeSpinner(w);
  Pump();
  RECT sr;
  GetWindowRect(s.spin, &sr);
  POINT down{(sr.left + sr.right) / 2, sr.bottom - 4};
  ASSERT_EQ(Xdotool(MoveTo(down) + " mousedown 1"), 0);
  EXPECT_TRUE(PumpUntil([&] { return TextOf(s.edit) == L"639"; }));
  EXPECT_TRUE(PumpUntil([&] { return std::wcstol(TextOf(s.edit).c_str(), nullptr, 10) <= 630; }))
      << "it repeats";
  EXPECT_EQ(GetCapture(), s.spin);
  ASSERT_EQ(Xdotool("mouseup 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
  std::wstring released = TextOf(s.edit);
  for (int i = 0; i < 30; ++i) Pump();
  EXPECT_EQ(TextOf(s.edit), released);
}

// Pasting "12ab" into a number box: the platform documents that ES_NUMBER does not stop a paste,
// so it goes in, and the spin control reads it as no number (the program then refuses it).
TEST_F(SdlDisplay, PasteIntoANumberBoxGoesInAsItIs) {
  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  Spinner s = MakeSpinner(w);
  SetFocus(s.edit);
  SendMessageW(s.edit, EM_SETSEL, 0, -1);
  Pump();
  FocusProbe();
  ASSERT_EQ(SDL_SetClipboardText("12ab"), 0);
  ASSERT_EQ(Xdotool("key ctrl+v"), 0);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(s.edit) == L"12ab"; }))
      << ::testing::PrintToString(TextOf(s.edit));
  BOOL error = FALSE;
  SendMessageW(s.spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
}

// MessageBeep queues the system sound and returns while it plays; Alt with a letter that nothing
// takes, typed on the real display, is one such beep.
TEST_F(SdlDisplay, MessageBeepPlaysTheSystemSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  EXPECT_TRUE(MessageBeep(MB_OK));  // the first one opens the audio device
  unsigned before = plat::backend::sdl::SystemSoundsQueued();
  auto start = Clock::now();
  EXPECT_TRUE(MessageBeep(MB_OK));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(plat::backend::sdl::SystemSoundsQueued(), before + 1);
  EXPECT_LT(took, 150) << "it does not wait for the sound to end";

  HWND w = MakeProbe();
  ASSERT_NE(w, nullptr);
  HWND box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 22, w, nullptr,
                             nullptr, nullptr);
  SetFocus(box);
  Pump();
  FocusProbe();
  ASSERT_EQ(Xdotool("key alt+q"), 0);
  EXPECT_TRUE(PumpUntil([&] { return plat::backend::sdl::SystemSoundsQueued() == before + 2; }));
  EXPECT_EQ(TextOf(box), L"") << "no letter typed";
}

TEST_F(SdlDisplay, DpiIsTheDisplays) {
  EXPECT_EQ(backend_->Dpi(nullptr), 96);  // Xvfb tells SDL no density at all
}

// The program itself, built beside the tests; run as a person would on this display.
std::string ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string self(buf, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/')) + "/../tavrin";
}

// ... and says nothing on standard error meanwhile, not even for a beep with no sound card (ALSA,
// told of a card that is not there, reports each step of failing to find it there unless told not
// to).
TEST_F(SdlDisplay, ProgramShowsItsDialogAndEscapeEndsIt) {
  std::string exe = ProgramPath();
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << exe;
  // The program built with the sanitizers: the same session-bus buffer as above is left out.
  char suppressions[] = "/tmp/tavrin-lsan-XXXXXX";
  int fd = mkstemp(suppressions);
  ASSERT_GE(fd, 0);
  const char rule[] = "leak:libdbus-1.so\n";
  ASSERT_EQ(write(fd, rule, sizeof rule - 1), static_cast<ssize_t>(sizeof rule - 1));
  close(fd);
  struct Remove {
    const char* path;
    ~Remove() { unlink(path); }
  } removeSuppressions{suppressions};
  char errors[] = "/tmp/tavrin-stderr-XXXXXX";
  int errorsFd = mkstemp(errors);
  ASSERT_GE(errorsFd, 0);
  Remove removeErrors{errors};
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(errorsFd, 2);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CARD", "TavrinNoSuchCard", 1);
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::string options =
        std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") + "suppressions=" + suppressions;
    setenv("LSAN_OPTIONS", options.c_str(), 1);
    execl(exe.c_str(), "tavrin", static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_EQ(Xdotool(WindowOf(pid) + " windowfocus --sync"), 0);

  // The dialog's own pixels are on the screen: frame, caption, face and controls, not one flat fill.
  int x = 0, y = 0, w = 0, h = 0;
  std::string geometry =
      Capture("timeout 10 xdotool " + WindowOf(pid) + " getwindowgeometry --shell 2>/dev/null");
  sscanf(geometry.c_str() + std::min(geometry.find("X="), geometry.size()),
         "X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h);
  ASSERT_GT(w, 100) << geometry;
  ASSERT_GT(h, 100) << geometry;
  auto colours = [&] {
    std::vector<uint32_t> seenColours;
    for (int gy = 1; gy < 16; ++gy)
      for (int gx = 1; gx < 16; ++gx) {
        uint32_t v = screen_.Pixel(x + w * gx / 16, y + h * gy / 16);
        if (std::find(seenColours.begin(), seenColours.end(), v) == seenColours.end())
          seenColours.push_back(v);
      }
    return seenColours.size();
  };
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (colours() < 3 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(colours(), 3u);

  EXPECT_EQ(Xdotool("key alt+q"), 0);  // a mnemonic nothing has: MessageBeep
  EXPECT_EQ(Xdotool("key Escape"), 0);
  int status = -1;
  deadline = Clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the program did not end on Escape";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(errorsFd);
  FILE* f = std::fopen(errors, "r");
  ASSERT_NE(f, nullptr);
  std::string said;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) said.append(buf, n);
  std::fclose(f);
  EXPECT_EQ(said, "");
}

// A source the loop watches (the accessibility bus) ends the wait of a real display as soon as it
// can be read, from the watcher's thread, and is served on the loop's own thread.
int wakePipe[2] = {-1, -1};
std::thread::id servedOn;
void ServeWake() {
  char buf[16];
  if (read(wakePipe[0], buf, sizeof buf) > 0) {
    servedOn = std::this_thread::get_id();
    PostMessageW(nullptr, WM_USER + 7, 0, 0);
  }
}

TEST_F(SdlDisplay, AWatchedSourceEndsTheWaitAndIsServedOnTheLoopsThread) {
  ASSERT_NE(MakeProbe(), nullptr);
  Pump();
  KillTimer(nullptr, timer_);  // no tick may end the wait
  timer_ = 0;
  ASSERT_EQ(pipe(wakePipe), 0);
  fcntl(wakePipe[0], F_SETFL, O_NONBLOCK);
  plat::loop::Watch(wakePipe[0], ServeWake);
  UINT_PTR guard = SetTimer(nullptr, 0, 5000, nullptr);  // the wait would otherwise last for ever
  auto start = Clock::now();
  std::thread writer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!write(wakePipe[1], "x", 1);
  });
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_USER + 7 &&
         !(msg.message == WM_TIMER && msg.wParam == guard))
    DispatchMessageW(&msg);
  writer.join();
  KillTimer(nullptr, guard);
  plat::loop::Unwatch(wakePipe[0]);
  close(wakePipe[0]);
  close(wakePipe[1]);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7)) << "the watched pipe never ended the wait";
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(servedOn, std::this_thread::get_id());
}

}  // namespace
