// The progress bar: range, position, step and the wrap of PBM_STEPIT, and what it shows.
#include <string>
#include <vector>

#include "platform/backend/testing.h"
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

class ProgressTest : public ControlTest {
 protected:
  HWND MakeBar() {
    MakeParent();
    bar_ = Child(PROGRESS_CLASSW, L"", WS_BORDER, 10, 10, 202, 20, 2010);
    return bar_;
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(bar_, msg, w, l); }
  HWND bar_ = nullptr;
};

TEST_F(ProgressTest, DefaultsRangePositionAndStep) {
  MakeBar();
  PBRANGE r{-1, -1};
  EXPECT_EQ(Send(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 0);
  EXPECT_EQ(r.iLow, 0);
  EXPECT_EQ(r.iHigh, 100);
  EXPECT_EQ(Send(PBM_GETPOS), 0);
  EXPECT_EQ(Send(PBM_SETSTEP, 1), 10) << "the default step, returned as the old one";
  EXPECT_EQ(Send(PBM_SETSTEP, 1), 1);
}

TEST_F(ProgressTest, MessagesReturnTheOldValuesAndClamp) {
  MakeBar();
  struct Case {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT result;
    int pos;
  } cases[] = {
      {PBM_SETRANGE, 0, MAKELPARAM(0, 5), MAKELONG(0, 100), 0},
      {PBM_SETPOS, 3, 0, 0, 3},
      {PBM_SETPOS, 9, 0, 3, 5},  // clamped to the maximum
      {PBM_DELTAPOS, static_cast<WPARAM>(-2), 0, 5, 3},
      {PBM_STEPIT, 0, 0, 3, 3},                      // 3 + 10 passes 5: the rest from the start
      {PBM_SETRANGE32, 10, 20, MAKELONG(0, 5), 10},  // the position moves into the new range
      {PBM_GETRANGE, FALSE, 0, 20, 10},
      {PBM_SETRANGE, 0, MAKELPARAM(0, 40000), MAKELONG(10, 20), 10},  // 16-bit, unsigned
      {PBM_GETRANGE, FALSE, 0, 40000, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.msg, c.w, c.l), c.result) << std::hex << c.msg;
    EXPECT_EQ(Send(PBM_GETPOS), c.pos) << std::hex << c.msg;
  }
}

TEST_F(ProgressTest, StepItCountsFilesAndWrapsPastTheEnd) {
  MakeBar();
  Send(PBM_SETRANGE, 0, MAKELPARAM(0, 3));
  Send(PBM_SETPOS, 0);
  Send(PBM_SETSTEP, 1);
  std::vector<LRESULT> positions;
  for (int i = 0; i < 4; ++i) {
    Send(PBM_STEPIT);
    positions.push_back(Send(PBM_GETPOS));
  }
  EXPECT_EQ(positions, (std::vector<LRESULT>{1, 2, 3, 1}));
}

TEST_F(ProgressTest, HalfwayFillsTheLeftHalf) {
  uint32_t left = 0, right = 0, face = 0;
  RunSteps(
      [&] {
        MakeBar();
        Send(PBM_SETRANGE, 0, MAKELPARAM(0, 2));
        Send(PBM_SETPOS, 1);
      },
      {[&] {
        left = plat::testing::ClientPixel(bar_, 3, 9);
        right = plat::testing::ClientPixel(bar_, 190, 9);
        face = plat::testing::ClientPixel(bar_, 0, 0);
      }});
  EXPECT_EQ(left, Pixel(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(right, face);
  EXPECT_NE(left, face);
}

// A handler that runs long takes no messages; the platform's bar (and a static's new text) still
// shows each change at once. Here the change is painted and handed to the display in the call.
TEST_F(ProgressTest, AChangeIsPaintedAndShownWithinTheCall) {
  uint32_t before = 0, after = 0, textBefore = 0;
  bool textChanged = false;
  int presentsBefore = 0, presentsAfterBar = 0, presentsAfterText = 0;
  RunSteps([&] { MakeBar(); }, {[&] {
                                  HWND status = Child(L"STATIC", L"", 0, 10, 40, 200, 16, 2011);
                                  (void)status;
                                },
                                [&] {
                                  HWND status = GetDlgItem(parent_, 2011);
                                  Send(PBM_SETRANGE32, 0, 2);
                                  before = plat::testing::ClientPixel(bar_, 3, 9);
                                  textBefore = plat::testing::ClientPixel(status, 2, 8);
                                  presentsBefore = plat::headless::PresentCount();
                                  Send(PBM_SETPOS, 2);
                                  after = plat::testing::ClientPixel(bar_, 190, 9);
                                  presentsAfterBar = plat::headless::PresentCount();
                                  SetWindowTextW(status, L"ファイル数 2/2 ■■■■");
                                  for (int x = 0; x < 120 && !textChanged; ++x)
                                    for (int y = 0; y < 16 && !textChanged; ++y)
                                      textChanged =
                                          plat::testing::ClientPixel(status, x, y) != textBefore;
                                  presentsAfterText = plat::headless::PresentCount();
                                }});
  EXPECT_EQ(after, Pixel(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_NE(before, after);
  EXPECT_TRUE(textChanged);
  EXPECT_GT(presentsAfterBar, presentsBefore);
  EXPECT_GT(presentsAfterText, presentsAfterBar);
}

// The runs of the bar's colour along the middle row of its client area, as "start+width".
std::vector<std::string> Runs(HWND bar) {
  RECT rc;
  GetClientRect(bar, &rc);
  uint32_t h = Pixel(GetSysColor(COLOR_HIGHLIGHT));
  std::vector<std::string> out;
  int start = -1;
  for (int x = 0; x <= rc.right; ++x) {
    bool on = x < rc.right && plat::testing::ClientPixel(bar, x, rc.bottom / 2) == h;
    if (on && start < 0) start = x;
    if (!on && start >= 0) {
      out.push_back(std::to_string(start) + "+" + std::to_string(x - start));
      start = -1;
    }
  }
  return out;
}

// The classic chunks as Wine draws them, measured by tools/wine/dialog-probe.cpp for bars of
// several heights: inside a one-pixel margin, chunks two thirds of the inner height wide (rounded)
// with gaps of 2; each chunk that starts inside the filled width is drawn whole, and a full bar is
// filled to its inner edge (the last chunk cut there). The border asked for is a static edge.
TEST_F(ProgressTest, ClassicChunksFollowTheHeightAndFillTheFullBar) {
  struct Case {
    int height, chunk;
  } cases[] = {{8, 3}, {12, 5}, {15, 7}, {18, 9}, {20, 11}, {24, 13}, {30, 17}};
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> seen;
    RECT client{};
    DWORD style = 0, exStyle = 0;
    RunSteps(
        [&] {
          MakeParent();
          bar_ = Child(PROGRESS_CLASSW, L"", WS_BORDER, 10, 10, 330, c.height, 2010);
          style = static_cast<DWORD>(GetWindowLongW(bar_, GWL_STYLE));
          exStyle = static_cast<DWORD>(GetWindowLongW(bar_, GWL_EXSTYLE));
          GetClientRect(bar_, &client);
          Send(PBM_SETRANGE32, 0, 3);
          Send(PBM_SETSTEP, 1);
        },
        {[&] { Send(PBM_STEPIT); }, [&] { seen.push_back(Runs(bar_)); },
         [&] { Send(PBM_SETPOS, 3); }, [&] { seen.push_back(Runs(bar_)); }});
    EXPECT_FALSE(style & WS_BORDER) << c.height;
    EXPECT_TRUE(exStyle & WS_EX_STATICEDGE) << c.height;
    EXPECT_EQ(client.right, 328) << c.height;
    EXPECT_EQ(client.bottom, c.height - 2) << c.height;
    ASSERT_EQ(seen.size(), 2u);
    // A third of the inner width, 326 / 3 = 108 pixels: the chunks that start before it.
    int period = c.chunk + 2, third = (108 + period - 1) / period;
    ASSERT_EQ(seen[0].size(), static_cast<size_t>(third)) << c.height;
    EXPECT_EQ(seen[0][0], "1+" + std::to_string(c.chunk)) << c.height;
    EXPECT_EQ(seen[0].back(),
              std::to_string(1 + (third - 1) * period) + "+" + std::to_string(c.chunk))
        << c.height;
    int all = (326 + period - 1) / period, lastStart = 1 + (all - 1) * period;
    ASSERT_EQ(seen[1].size(), static_cast<size_t>(all)) << c.height;
    EXPECT_EQ(seen[1].back(), std::to_string(lastStart) + "+" + std::to_string(327 - lastStart))
        << c.height;
    DestroyWindow(parent_);
  }
}

}  // namespace
}  // namespace ctltest
