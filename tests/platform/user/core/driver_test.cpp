// The test driver: steps run only when the program is idle, the run ends dry when they are used
// up, each run starts from a clean layer, and screenshots are PNG files of the whole window.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "platform/backend/testing.h"
#include "platform/kernel/layer/dpi.h"
#include "test_window.h"

using namespace usertest;
namespace drv = plat::testing;

namespace {

TEST(Driver, StepsRunWhenIdleAndTheRunEndsDry) {
  std::vector<std::string> log;
  HWND w = nullptr;
  auto r = RunLoop(
      [&] {
        w = Make(
            [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_USER) log.push_back("posted");
              if (m == WM_PAINT) log.push_back("paint");
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 30, 30);
        log.clear();
      },
      {[&] {
         log.push_back("step 1");
         PostMessageW(w, WM_USER, 0, 0);
         InvalidateRect(w, nullptr, FALSE);
       },
       [&] { log.push_back("step 2"); }});
  EXPECT_EQ(log, (std::vector<std::string>{"paint", "step 1", "posted", "paint", "step 2"}));
  EXPECT_EQ(r.stepsRun, 2);
  EXPECT_TRUE(r.ranDry);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_GT(plat::headless::PresentCount(), 0) << "changed pixels are presented before waiting";
}

TEST(Driver, EachRunStartsFromACleanLayer) {
  HWND left = nullptr;
  drv::Run(
      [&] {
        left = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10);
        SetCapture(left);
        PostMessageW(left, WM_USER, 0, 0);
        return 0;
      },
      {});
  std::vector<UINT> seen;
  drv::Run(
      [&] {
        EXPECT_FALSE(IsWindow(left));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(GetFocus(), nullptr);
        EXPECT_TRUE(drv::TopLevelWindows().empty());
        MSG m;
        EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the queue was emptied";
        return 0;
      },
      {});
}

// A run started at a DPI has that display and system DPI; a change from a step moves the display
// only, and the next run starts at 96 again.
TEST(Driver, DisplayDpiForOneRunAndChangesFromSteps) {
  std::vector<int> seen;  // the system DPI and the display's, as an aware thread is told them
  auto look = [&] {
    HDC screen = GetDC(nullptr);
    seen.push_back(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    seen.push_back(plat::dpi::DpiFor(plat::dpi::Awareness::PerMonitor));
  };
  plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  drv::StartAtDpi(144);
  RunLoop([] { Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 30, 30); },
          {look, [] { drv::ChangeDisplayDpi(192); }, look});
  RunLoop([] {}, {look});
  plat::dpi::ResetAwareness();
  EXPECT_EQ(seen, (std::vector<int>{144, 144, 144, 192, 96, 96}));
}

TEST(Driver, WritePngWritesTheWholeWindow) {
  std::string path = ::testing::TempDir() + "driver_window.png";
  std::remove(path.c_str());
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(nullptr, WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_DLGMODALFRAME, 0, 0, 123, 45,
                 nullptr, 0, L"UserTest", L"Shot");
      },
      {[&] {
        EXPECT_TRUE(drv::WritePng(w, path));
        EXPECT_FALSE(drv::WritePng(reinterpret_cast<HWND>(0x99), path + ".x"));
        EXPECT_EQ(drv::FindTopLevel(L"Shot"), w);
      }});
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 123u);
  EXPECT_EQ(png_get_image_height(png, info), 45u);
  std::vector<png_byte> row(123 * 3);
  png_read_row(png, row.data(), nullptr);
  COLORREF light = GetSysColor(COLOR_3DLIGHT);
  EXPECT_EQ(row[0], GetRValue(light)) << "the frame is in the picture, as red, green, blue";
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
}

TEST(Driver, CursorFollowsTheWindowUnderTheMouse) {
  HWND a = nullptr, b = nullptr;
  std::vector<plat::backend::Cursor> seen;
  RunLoop(
      [&] {
        HWND p = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 50);
        a = Make(
            [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_SETCURSOR) {
                SetCursor(LoadCursorW(nullptr, IDC_CROSS));
                return TRUE;
              }
              return std::nullopt;
            },
            WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 50, p, 1);
        b = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 50, 0, 50, 50, p, 2);  // class cursor: arrow
      },
      {[&] { drv::MouseMove(a, 5, 5); },
       [&] {
         seen.push_back(drv::CurrentCursor());
         drv::MouseMove(b, 5, 5);
       },
       [&] { seen.push_back(drv::CurrentCursor()); }});
  EXPECT_EQ(seen, (std::vector<plat::backend::Cursor>{plat::backend::Cursor::Cross,
                                                      plat::backend::Cursor::Arrow}));
}

}  // namespace
