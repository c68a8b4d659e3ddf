// The one monitor: MonitorFromWindow by the window's rectangle, and the flags that decide when a
// window is wholly off the screen (the dialog's rescaling falls back to 96 DPI then).
#include <gtest/gtest.h>

#include "test_window.h"

namespace {

using namespace usertest;

TEST(Monitor, AWindowHasTheMonitorItsRectangleMeets) {
  InLayer([] {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    ASSERT_NE(primary, nullptr);
    struct Row {
      int x, y, w, h;
      bool on;
    };
    const Row rows[] = {{100, 100, 200, 100, true},
                        {-150, -50, 200, 100, true},  // partly on the screen
                        {-5000, -5000, 200, 100, false},
                        {1920, 0, 200, 100, false},  // just right of it
                        {10, 10, 0, 0, true},        // empty: its corner decides
                        {3000, 10, 0, 0, false}};
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
      HWND w = Make(nullptr, WS_POPUP, 0, r.x, r.y, r.w, r.h);
      HWND child = Make(nullptr, WS_CHILD, 0, 0, 0, r.w, r.h, w);
      EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), r.on ? primary : nullptr);
      EXPECT_EQ(MonitorFromWindow(child, MONITOR_DEFAULTTONULL), r.on ? primary : nullptr);
      EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), primary);
      EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), primary);
      DestroyWindow(w);
    }
    EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONULL), nullptr);
  });
}

}  // namespace
