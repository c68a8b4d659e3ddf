// The non-client area: classic metrics that GetWindowRect, GetClientRect and AdjustWindowRectEx
// agree on, the frame's pixels, and the caption's close and minimise boxes.
#include <gtest/gtest.h>

#include "platform/backend/testing.h"
#include "platform/user/layer/input.h"
#include "test_window.h"

using namespace usertest;

namespace {

struct FrameCase {
  const char* name;
  DWORD style, ex;
  RECT insets;  // left, top, right, bottom thickness outside the client area
};

TEST(Frame, MetricsAgreeForEachStyle) {
  const FrameCase cases[] = {
      {"border", WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, {3, 3, 3, 3}},
      {"modal caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {3, 22, 3, 3}},
      {"static edge", WS_CHILD, WS_EX_STATICEDGE, {1, 1, 1, 1}},
      {"client edge", WS_CHILD, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
      {"plain child", WS_CHILD, 0, {0, 0, 0, 0}},
      {"overlapped", WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX, 0, {3, 22, 3, 3}},
  };
  InLayer([&] {
    HWND host = Make(nullptr, WS_POPUP, 0, 100, 100, 400, 300);
    for (const FrameCase& c : cases) {
      SCOPED_TRACE(c.name);
      HWND w =
          Make(nullptr, c.style, c.ex, 10, 20, 200, 120, (c.style & WS_CHILD) ? host : nullptr, 1);
      ASSERT_NE(w, nullptr);
      RECT wr, cr, adj{0, 0, 0, 0};
      GetWindowRect(w, &wr);
      GetClientRect(w, &cr);
      DWORD style = (DWORD)GetWindowLongW(w, GWL_STYLE), ex = (DWORD)GetWindowLongW(w, GWL_EXSTYLE);
      AdjustWindowRectEx(&adj, style, FALSE, ex);
      EXPECT_EQ(wr.right - wr.left, 200);
      EXPECT_EQ(cr.right, 200 - c.insets.left - c.insets.right);
      EXPECT_EQ(cr.bottom, 120 - c.insets.top - c.insets.bottom);
      EXPECT_EQ(-adj.left, c.insets.left);
      EXPECT_EQ(-adj.top, c.insets.top);
      EXPECT_EQ(adj.right, c.insets.right);
      EXPECT_EQ(adj.bottom, c.insets.bottom);
      POINT origin{0, 0};
      ClientToScreen(w, &origin);
      EXPECT_EQ(origin.x - wr.left, c.insets.left);
      EXPECT_EQ(origin.y - wr.top, c.insets.top);
      DestroyWindow(w);
    }
  });
}

TEST(Frame, ClassicPixels) {
  HWND dlg = nullptr, edge = nullptr;
  RunLoop(
      [&] {
        dlg = Make(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_DLGMODALFRAME, 0,
                   0, 200, 100, nullptr, 0, L"UserTest", L"Title");
        edge = Make(nullptr, WS_CHILD | WS_VISIBLE, WS_EX_STATICEDGE, 10, 10, 50, 30, dlg, 1);
      },
      {[&] {
        auto at = [&](HWND w, int x, int y) {  // window coordinates
          RECT wr;
          GetWindowRect(w, &wr);
          POINT o{0, 0};
          ClientToScreen(w, &o);
          return plat::testing::ClientPixel(w, x - (o.x - wr.left), y - (o.y - wr.top));
        };
        auto px = [](int c) {
          COLORREF v = GetSysColor(c);
          return (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
        };
        EXPECT_EQ(at(dlg, 0, 50), px(COLOR_3DLIGHT)) << "outer line of the raised frame";
        EXPECT_EQ(at(dlg, 199, 50), px(COLOR_3DDKSHADOW));
        EXPECT_EQ(at(dlg, 1, 50), px(COLOR_3DHILIGHT));
        EXPECT_EQ(at(dlg, 198, 50), px(COLOR_3DSHADOW));
        EXPECT_EQ(at(dlg, 4, 5), px(COLOR_ACTIVECAPTION))
            << "the gradient starts with the caption colour";
        EXPECT_EQ(at(edge, 0, 0), px(COLOR_3DSHADOW)) << "a sunken edge is dark at the top left";
        EXPECT_EQ(at(edge, 49, 29), px(COLOR_3DHILIGHT));
        EXPECT_TRUE(plat::testing::WritePng(dlg, ::testing::TempDir() + "frame.png"));
      }});
}

TEST(Frame, CloseBoxClosesAndMinimiseBoxMinimises) {
  std::vector<std::string> log;
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(
            [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_SYSCOMMAND) log.push_back("syscommand " + std::to_string(wp & 0xFFF0));
              if (m == WM_CLOSE) log.push_back("close");
              if (m == WM_DESTROY) PostQuitMessage(0);
              return std::nullopt;
            },
            WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0, 0, 0, 300, 200);
      },
      {[&] {
         RECT wr;
         GetWindowRect(w, &wr);
         // The minimise box is left of the maximise box, which is 2 pixels left of the close box.
         int x = 300 - 3 - 2 - 16 - 2 - 16 - 8, y = 3 + 2 + 7;
         plat::input::MouseMove(w, x, y);
         plat::input::MouseButton(w, plat::input::Button::Left, true, x, y);
         plat::input::MouseButton(w, plat::input::Button::Left, false, x, y);
       },
       [&] {
         EXPECT_TRUE(IsIconic(w));
         ShowWindow(w, SW_RESTORE);
         EXPECT_FALSE(IsIconic(w));
         plat::testing::ClickCloseBox(w);
       }});
  EXPECT_EQ(log, (std::vector<std::string>{"syscommand " + std::to_string(SC_MINIMIZE),
                                           "syscommand " + std::to_string(SC_CLOSE), "close"}));
  EXPECT_FALSE(IsWindow(w));
}

TEST(Frame, DraggingTheCaptionMovesTheWindow) {
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_DLGMODALFRAME, 100,
                 50, 200, 100, nullptr, 0, L"UserTest", L"Move me");
      },
      {[&] {
         plat::input::MouseMove(w, 50, 10);
         plat::input::MouseButton(w, plat::input::Button::Left, true, 50, 10);
         plat::input::MouseMove(w, 80, 30);  // window coordinates before the move
       },
       [&] {
         RECT r;
         GetWindowRect(w, &r);
         EXPECT_EQ(r.left, 130);
         EXPECT_EQ(r.top, 70);
         plat::input::MouseMove(w, 40, 10);  // now relative to the moved window: screen (170, 80)
         // Released at the same screen point, which the moved window sees at (50, 10).
         plat::input::MouseButton(w, plat::input::Button::Left, false, 50, 10);
         plat::input::MouseMove(w, 0, 0);  // after the release nothing follows the mouse
       },
       [&] {
         RECT r;
         GetWindowRect(w, &r);
         EXPECT_EQ(r.left, 120);
         EXPECT_EQ(r.top, 70);
       }});
}

}  // namespace
