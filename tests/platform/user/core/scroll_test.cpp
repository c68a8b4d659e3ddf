// Standard scroll bars: shown only while there is something to scroll, and the mouse on arrows,
// page areas and thumb sending WM_VSCROLL to the window; quick clicks are each a press.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/user/layer/input.h"
#include "test_window.h"

using namespace usertest;
namespace drv = plat::testing;

namespace {

TEST(ScrollBar, AppearsWhenNeededAndNarrowsTheClientArea) {
  std::vector<int> sizes;
  InLayer([&] {
    HWND w = Make(
        [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
          if (m == WM_SIZE) sizes.push_back(LOWORD(lp));
          return std::nullopt;
        },
        WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 0, 100, 100);
    sizes.clear();
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, 98 - GetSystemMetrics(SM_CXVSCROLL));
    si.nPage = 100;  // everything fits
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) << "kept, disabled";
    int narrowed = 98 - GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(sizes, (std::vector<int>{narrowed, 98, narrowed}));
    // Positions stay within min .. max - page + 1.
    SCROLLINFO p{sizeof p, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &p, FALSE), 90);
    SCROLLINFO below{sizeof below, SIF_POS, 0, 0, 0, -5, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &below, FALSE), 0);
  });
}

TEST(ScrollBar, MouseOnArrowsPagesAndThumb) {
  std::vector<std::pair<int, int>> got;  // (code, position)
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(
            [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
              if (m == WM_VSCROLL) {
                EXPECT_EQ(lp, 0);
                got.push_back({LOWORD(wp), (short)HIWORD(wp)});
              }
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 200);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
        SetScrollInfo(w, SB_VERT, &si, TRUE);
      },
      {[&] {
        // The bar is at x 84..100 of the client's right edge: in window coordinates of this
        // frameless window, arrows are 16 high; the track is 168 long and the thumb 33 (20 of 100).
        auto press = [&](int y) {
          drv::AdvanceClock(1000);
          plat::input::MouseMove(w, 92, y);
          plat::input::MouseButton(w, plat::input::Button::Left, true, 92, y);
          plat::input::MouseButton(w, plat::input::Button::Left, false, 92, y);
        };
        press(5);    // up arrow
        press(195);  // down arrow
        press(150);  // below the thumb
        drv::AdvanceClock(1000);
        plat::input::MouseMove(w, 92, 20);
        plat::input::MouseButton(w, plat::input::Button::Left, true, 92, 20);  // on the thumb
        plat::input::MouseMove(w, 92, 20 + 67);  // half of the free track: position 40
        plat::input::MouseMove(w, 150, 300);     // far away, still dragging: the end
        plat::input::MouseButton(w, plat::input::Button::Left, false, 150, 300);
      }});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{SB_LINEUP, 0},
                                                   {SB_ENDSCROLL, 0},
                                                   {SB_LINEDOWN, 0},
                                                   {SB_ENDSCROLL, 0},
                                                   {SB_PAGEDOWN, 0},
                                                   {SB_ENDSCROLL, 0},
                                                   {SB_THUMBTRACK, 40},
                                                   {SB_THUMBTRACK, 80},
                                                   {SB_THUMBPOSITION, 80},
                                                   {SB_ENDSCROLL, 0}}));
}

TEST(ScrollBar, HoldingAnArrowRepeatsWhileTheMouseStaysOnIt) {
  std::vector<int> codes;
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(
            [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_VSCROLL) codes.push_back(LOWORD(wp));
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 200);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
        SetScrollInfo(w, SB_VERT, &si, TRUE);
      },
      {[&] {
         plat::input::MouseMove(w, 92, 195);
         plat::input::MouseButton(w, plat::input::Button::Left, true, 92, 195);
       },
       [&] { drv::AdvanceClock(400); },  // the first repeat waits
       [&] { drv::AdvanceClock(50); },   // then they come quickly
       [&] {
         plat::input::MouseMove(w, 92, 100);  // off the arrow: no more repeats
         drv::AdvanceClock(500);
       },
       [&] { plat::input::MouseButton(w, plat::input::Button::Left, false, 92, 100); }});
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

// Clicks 100 ms apart make double clicks of the non-client area (no class style is needed for
// those); the bar takes the second click of each as one more press, so four clicks scroll four.
TEST(ScrollBar, QuickClicksOnAnArrowAreEachAPress) {
  std::vector<int> codes;
  std::vector<UINT> ncMessages;
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(
            [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_VSCROLL) codes.push_back(LOWORD(wp));
              if (m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONDBLCLK) ncMessages.push_back(m);
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 200);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
        SetScrollInfo(w, SB_VERT, &si, TRUE);
      },
      {[&] {
        drv::AdvanceClock(1000);
        for (int i = 0; i < 4; ++i) {
          plat::input::MouseMove(w, 92, 195);
          plat::input::MouseButton(w, plat::input::Button::Left, true, 92, 195);
          plat::input::MouseButton(w, plat::input::Button::Left, false, 92, 195);
          drv::AdvanceClock(100);
        }
      }});
  EXPECT_EQ(ncMessages, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONDOWN,
                                           WM_NCLBUTTONDBLCLK}));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SB_LINEDOWN), 4);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SB_ENDSCROLL), 4);
}

}  // namespace
