// GDI scaling of a window made by a GDI-scaled thread (DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED):
// the program sees its 96-DPI layout in every rectangle and mouse position, while its pixels, frame
// and caption included, are drawn at the display's DPI; a new display DPI draws it again at that
// scale without a WM_DPICHANGED, which only per-monitor-aware windows hear.
#include <gtest/gtest.h>

#include "platform/base/layer/scale.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/user/layer/input.h"
#include "platform/user/layer/scale.h"
#include "platform/user/testing.h"
#include "test_window.h"

using namespace usertest;
namespace drv = plat::testing;

namespace {

struct GdiScaledThread {
  GdiScaledThread() { plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED); }
  ~GdiScaledThread() { plat::dpi::ResetAwareness(); }
};

uint32_t PixelAt(HWND top, int x, int y) {
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  if (!plat::user::TopLevelPixels(top, &px, &w, &h) || x < 0 || y < 0 || x >= w || y >= h)
    return ~0u;
  return px[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
}

uint32_t AsPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(GdiScaling, TheLayoutStaysAt96AndThePixelsAreTheDisplays) {
  GdiScaledThread thread;
  std::vector<POINT> downs;
  int dpiChanges = 0;
  HWND w = nullptr;
  const COLORREF kFill = RGB(10, 200, 30);
  drv::StartAtDpi(144);
  RunLoop(
      [&] {
        w = Make(
            [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
              if (m == WM_LBUTTONDOWN) downs.push_back(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
              if (m == WM_DPICHANGED) ++dpiChanges;
              if (m == WM_PAINT) {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(h, &ps);
                HBRUSH b = CreateSolidBrush(kFill);
                RECT r{10, 10, 30, 20};
                FillRect(dc, &r, b);
                DeleteObject(b);
                EndPaint(h, &ps);
                return 0;
              }
              return std::nullopt;
            },
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 50, 40, 200, 120);
      },
      {[&] {
         RECT r{}, c{};
         GetWindowRect(w, &r);
         GetClientRect(w, &c);
         EXPECT_EQ(r.right - r.left, 200) << "the program's rectangles stay at 96 DPI";
         EXPECT_EQ(plat::user::PixelDpi(w), 144);
         const uint32_t* px = nullptr;
         int pw = 0, ph = 0;
         ASSERT_TRUE(plat::user::TopLevelPixels(w, &px, &pw, &ph));
         EXPECT_EQ(pw, 300);
         EXPECT_EQ(ph, 180);
         RECT screen = plat::user::ScreenPixelRect(w);
         EXPECT_EQ(screen.left, 75)
             << "the place on the screen scales as the program's screen does";
         EXPECT_EQ(screen.right - screen.left, 300);
         // The painted block covers the device pixels between its scaled edges.
         POINT a = plat::user::ClientToPixels(w, POINT{10, 10});
         POINT b = plat::user::ClientToPixels(w, POINT{30, 20});
         EXPECT_EQ(b.x - a.x, 30);
         EXPECT_EQ(PixelAt(w, a.x, a.y), AsPixel(kFill));
         EXPECT_EQ(PixelAt(w, b.x - 1, b.y - 1), AsPixel(kFill));
         EXPECT_NE(PixelAt(w, b.x, b.y - 1), AsPixel(kFill));
         EXPECT_NE(PixelAt(w, a.x - 1, a.y), AsPixel(kFill));
         // The caption is drawn at the scale too: its (blue) bar reaches the scaled height.
         auto bluish = [](uint32_t p) { return (p & 0xFF) > ((p >> 16) & 0xFF) + 30; };
         int captionBottom = static_cast<int>(plat::base::ToDevice(3 + 18, 144));
         EXPECT_TRUE(bluish(PixelAt(w, 100, captionBottom - 1)));
         EXPECT_FALSE(
             bluish(PixelAt(w, 100, static_cast<int>(plat::base::ToDevice(3 + 19, 144)) + 1)));
         // A display's click at either device pixel of a client point lands on that point (x 22
         // is window x 25, device pixels 37 and 38 at 150 %).
         POINT p = plat::user::ClientToPixels(w, POINT{22, 13});
         for (int dx = 0; dx < 2; ++dx) {
           plat::input::MouseMove(w, p.x + dx, p.y + 1);
           plat::input::MouseButton(w, plat::input::Button::Left, true, p.x + dx, p.y + 1);
           plat::input::MouseButton(w, plat::input::Button::Left, false, p.x + dx, p.y + 1);
           drv::AdvanceClock(1000);
         }
       },
       [&] {
         ASSERT_EQ(downs.size(), 2u);
         for (POINT d : downs) {
           EXPECT_EQ(d.x, 22);
           EXPECT_EQ(d.y, 13);
         }
         drv::ChangeDisplayDpi(192);
       },
       [&] {
         EXPECT_EQ(plat::user::PixelDpi(w), 192);
         RECT r{};
         GetWindowRect(w, &r);
         EXPECT_EQ(r.right - r.left, 200);
         POINT a = plat::user::ClientToPixels(w, POINT{10, 10});
         EXPECT_EQ(PixelAt(w, a.x, a.y), AsPixel(kFill)) << "painted again at the new scale";
         EXPECT_EQ(PixelAt(w, a.x + 39, a.y + 19), AsPixel(kFill));
         EXPECT_EQ(dpiChanges, 0) << "a GDI-scaled window hears no WM_DPICHANGED";
       }});
}

}  // namespace
