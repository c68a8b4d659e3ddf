// Painting: WM_PAINT only when idle and a parent before its children, BeginPaint validating the
// window it is called on (also from another window's WM_PAINT), when the background is erased,
// invalidation reaching children, update regions, and window DCs that draw into the top-level
// buffer at the client origin.
#include <gtest/gtest.h>

#include "platform/user/layer/input.h"
#include "test_window.h"

using namespace usertest;
using plat::testing::ClientPixel;

namespace {

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
uint32_t Px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A window that records its WM_PAINT and fills its client area with a colour while painting.
Handler Painter(std::vector<std::string>* log, std::string name, COLORREF color) {
  return [=](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    log->push_back(name);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Fill(dc, RECT{0, 0, 1000, 1000}, color);
    EndPaint(h, &ps);
    return 0;
  };
}

TEST(Paint, OnlyWhenIdleAndParentBeforeChildren) {
  std::vector<std::string> log;
  HWND p = nullptr, c = nullptr;
  auto r = RunLoop(
      [&] {
        p = Make(Painter(&log, "parent", kBlue), WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 80);
        c = Make(Painter(&log, "child", kRed), WS_CHILD | WS_VISIBLE, 0, 10, 20, 30, 40, p, 1);
        PostMessageW(p, WM_USER, 0, 0);
        HWND listener = Make(
            [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_USER) log.push_back("posted");
              return std::nullopt;
            },
            WS_POPUP, 0, 0, 0, 1, 1);
        PostMessageW(listener, WM_USER, 0, 0);
        log.clear();
      },
      {[&] {
         EXPECT_EQ(log, (std::vector<std::string>{"posted", "parent", "child"}));
         EXPECT_EQ(ClientPixel(p, 5, 5), Px(kBlue));
         EXPECT_EQ(ClientPixel(c, 0, 0), Px(kRed));
         EXPECT_EQ(ClientPixel(p, 10, 20), Px(kRed))
             << "the child's pixels are the parent's buffer";
         log.clear();
         InvalidateRect(p, nullptr, TRUE);
       },
       [&] {
         EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}))
             << "a parent without WS_CLIPCHILDREN invalidates its children too";
         log.clear();
         SetWindowLongW(p, GWL_STYLE, GetWindowLongW(p, GWL_STYLE) | WS_CLIPCHILDREN);
         InvalidateRect(p, nullptr, TRUE);
       },
       [&] {
         EXPECT_EQ(log, (std::vector<std::string>{"parent"}));
         log.clear();
         RECT away{60, 0, 100, 80};  // not over the child
         SetWindowLongW(p, GWL_STYLE, GetWindowLongW(p, GWL_STYLE) & ~WS_CLIPCHILDREN);
         InvalidateRect(p, &away, TRUE);
       },
       [&] { EXPECT_EQ(log, (std::vector<std::string>{"parent"})); }});
  EXPECT_TRUE(r.ranDry);
}

// The program paints a child control from its dialog's WM_PAINT; the child must not paint over it.
TEST(Paint, BeginPaintOnAChildFromTheParentValidatesTheChild) {
  std::vector<std::string> log;
  HWND p = nullptr, c = nullptr;
  RunLoop(
      [&] {
        p = Make(
            [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m != WM_PAINT) return std::nullopt;
              log.push_back("parent");
              PAINTSTRUCT ps;
              HDC dc = BeginPaint(c, &ps);
              EXPECT_EQ(ps.rcPaint.right, 30);
              Fill(dc, RECT{0, 0, 30, 40}, kBlue);
              EndPaint(c, &ps);
              return std::nullopt;  // DefWindowProcW paints the parent itself
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 80);
        c = Make(Painter(&log, "child", kRed), WS_CHILD | WS_VISIBLE, 0, 10, 20, 30, 40, p, 1);
        log.clear();
      },
      {[&] {
        EXPECT_EQ(log, (std::vector<std::string>{"parent"}));
        EXPECT_EQ(ClientPixel(c, 15, 15), Px(kBlue));
        RECT u;
        EXPECT_FALSE(GetUpdateRect(c, &u, FALSE));
      }});
}

// The program's preview: the parent (no WS_CLIPCHILDREN) paints a child from its own WM_PAINT and
// then lets the default painting run. Documented timing: a window shown, uncovered, moved or sized
// is erased as part of that change (unless SWP_DEFERERASE), so the default painting finds nothing
// to erase and the picture stays; only InvalidateRect(..., TRUE) defers the erase to BeginPaint.
TEST(Paint, APictureDrawnFromTheParentsPaintSurvivesItsDefaultPainting) {
  int paints = 0;
  bool validateOnly = false;
  HWND p = nullptr, c = nullptr, cover = nullptr;
  const uint32_t white = Px(GetSysColor(COLOR_WINDOW));
  auto dirty = [&] {  // stale pixels, so that only a new paint brings the picture back
    HDC dc = GetDC(c);
    Fill(dc, RECT{0, 0, 30, 40}, kRed);
    ReleaseDC(c, dc);
  };
  RunLoop(
      [&] {
        p = Make(
            [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m != WM_PAINT) return std::nullopt;
              ++paints;
              if (validateOnly) {
                ValidateRect(c, nullptr);
                return std::nullopt;
              }
              PAINTSTRUCT ps;
              HDC dc = BeginPaint(c, &ps);
              Fill(dc, RECT{0, 0, 1000, 1000}, kBlue);
              EndPaint(c, &ps);
              return std::
                  nullopt;  // DefWindowProcW: BeginPaint on the parent erases if still pending
            },
            WS_POPUP, 0, 0, 0, 100, 80);
        c = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 10, 20, 30, 40, p, 1, L"UserTestPlain");
        ShowWindow(p, SW_SHOW);
      },
      {[&] {
         EXPECT_EQ(ClientPixel(c, 15, 15), Px(kBlue)) << "after the first show";
         EXPECT_EQ(ClientPixel(p, 5, 5), white);
         cover = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 80);
       },
       [&] { DestroyWindow(cover); },
       [&] {
         EXPECT_EQ(ClientPixel(c, 15, 15), Px(kBlue)) << "after another window covered it";
         // A sibling over part of the parent and the child goes: what it covered is erased within
         // the call, and the picture comes back from the parent's next paint.
         cover = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 60, 60, p, 2, L"UserTestPlain");
       },
       [&] {
         dirty();
         HDC dc = GetDC(p);
         Fill(dc, RECT{0, 0, 100, 80}, kRed);
         ReleaseDC(p, dc);
         DestroyWindow(cover);
         EXPECT_EQ(ClientPixel(p, 5, 5), white) << "erased as the sibling went";
         EXPECT_EQ(ClientPixel(p, 80, 70), Px(kRed)) << "outside what it covered";
       },
       [&] {
         EXPECT_EQ(ClientPixel(c, 15, 15), Px(kBlue)) << "after a sibling covered it";
         dirty();
         paints = 0;
         ShowWindow(p, SW_MINIMIZE);
         ShowWindow(p, SW_RESTORE);
       },
       [&] {
         EXPECT_EQ(paints, 1);
         EXPECT_EQ(ClientPixel(c, 15, 15), Px(kBlue)) << "after minimise and restore";
         dirty();
         plat::input::Minimized(p, true);
         plat::input::Minimized(p, false);
       },
       [&] {
         EXPECT_EQ(ClientPixel(c, 15, 15), Px(kBlue)) << "after the window manager restored it";
         // A rescale: the parent and its child sized and moved, then repainted without erasing.
         paints = 0;
         SetWindowPos(p, nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
         SetWindowPos(c, nullptr, 50, 30, 45, 60, SWP_NOZORDER);
         InvalidateRect(p, nullptr, FALSE);
         UpdateWindow(p);
         EXPECT_EQ(paints, 1);
         EXPECT_EQ(ClientPixel(c, 40, 55), Px(kBlue)) << "right after UpdateWindow";
         EXPECT_EQ(ClientPixel(p, 15, 25), white) << "the old place was erased";
       },
       [&] {
         EXPECT_EQ(ClientPixel(c, 40, 55), Px(kBlue)) << "and after the idle painting";
         // Deferred on request: SWP_DEFERERASE leaves the old place to the next BeginPaint.
         SetWindowPos(c, nullptr, 0, 0, 45, 60, SWP_NOZORDER | SWP_DEFERERASE);
         EXPECT_EQ(ClientPixel(p, 60, 40), Px(kBlue)) << "not yet erased";
         UpdateWindow(p);
         EXPECT_EQ(ClientPixel(p, 60, 40), white);
         EXPECT_EQ(ClientPixel(c, 10, 10), Px(kBlue));
         // An explicit erase request waits for the parent's BeginPaint. The child painted through its
         // own BeginPaint before it took its area out of the parent's update region, so that erase
         // leaves the picture and erases the rest, as Wine was seen to do (the documentation does not
         // say what a parent's pending erase does to a child painted meanwhile).
         HDC dc = GetDC(p);
         Fill(dc, RECT{0, 0, 150, 120}, kRed);
         ReleaseDC(p, dc);
         InvalidateRect(p, nullptr, TRUE);
         UpdateWindow(p);
         EXPECT_EQ(ClientPixel(c, 10, 10), Px(kBlue));
         EXPECT_EQ(ClientPixel(p, 100, 30), white);
         EXPECT_EQ(ClientPixel(p, 140, 110), white);
         // A child merely validated meanwhile is erased with its parent, as on Wine.
         validateOnly = true;
         InvalidateRect(p, nullptr, TRUE);
         UpdateWindow(p);
         EXPECT_EQ(ClientPixel(c, 10, 10), white);
       }});
}

TEST(Paint, UpdateRegionAccumulatesAndValidatesExactly) {
  InLayer([&] {
    HWND w = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100);
    ValidateRect(w, nullptr);
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ((std::vector<LONG>{u.left, u.top, u.right, u.bottom}),
              (std::vector<LONG>{10, 10, 70, 80}));
    ValidateRect(w, &a);
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 50) << "only the second rectangle is left, not the bounding box";
    EXPECT_EQ(u.top, 60);
    RECT whole{0, 0, 200, 100}, top{0, 0, 200, 70};
    InvalidateRect(w, &whole, FALSE);
    ValidateRect(w, &top);
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ((std::vector<LONG>{u.left, u.top, u.right, u.bottom}),
              (std::vector<LONG>{0, 70, 200, 100}));
    RECT off{500, 500, 600, 600};
    ValidateRect(w, nullptr);
    InvalidateRect(w, &off, FALSE);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE)) << "outside the client area";
  });
}

TEST(Paint, EraseUsesTheClassBrushAndBeginPaintClipsToTheUpdate) {
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(
            [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m != WM_PAINT) return std::nullopt;
              PAINTSTRUCT ps;
              HDC dc = BeginPaint(h, &ps);
              Fill(dc, RECT{0, 0, 1000, 1000}, kRed);  // clipped to the update rectangle
              EndPaint(h, &ps);
              return 0;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 60, 60);
      },
      {[&] {
         HDC dc = GetDC(w);
         Fill(dc, RECT{0, 0, 60, 60}, kBlue);
         ReleaseDC(w, dc);
         RECT part{0, 0, 10, 10};
         InvalidateRect(w, &part, TRUE);
       },
       [&] {
         EXPECT_EQ(ClientPixel(w, 5, 5), Px(kRed));
         EXPECT_EQ(ClientPixel(w, 20, 20), Px(kBlue)) << "outside the update rectangle";
         ValidateRect(w, nullptr);
         InvalidateRect(w, nullptr, TRUE);
         PAINTSTRUCT ps;
         HDC dc = BeginPaint(w, &ps);  // erases with COLOR_WINDOW + 1 before anything is drawn
         EXPECT_FALSE(ps.fErase);
         EndPaint(w, &ps);
         EXPECT_EQ(ClientPixel(w, 30, 30), Px(GetSysColor(COLOR_WINDOW)));
         (void)dc;
       }});
}

TEST(Paint, WindowDCsDrawAtTheClientOriginClippedByAncestors) {
  InLayer([&] {
    HWND p = Make(nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 0, 100, 80);
    HWND c = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 80, 60, 40, 40, p, 1);  // sticks out
    HDC dc = GetDC(p);
    Fill(dc, RECT{-50, -50, 500, 500}, kBlue);
    ReleaseDC(p, dc);
    EXPECT_EQ(plat::testing::ClientPixel(p, 0, 0), Px(kBlue));
    dc = GetDC(c);
    Fill(dc, RECT{0, 0, 1, 1}, kRed);
    Fill(dc, RECT{1, 0, 100, 100}, RGB(0, 255, 0));
    ReleaseDC(c, dc);
    EXPECT_EQ(ClientPixel(p, 80, 60), Px(kRed)) << "child (0, 0) is the parent's (80, 60)";
    EXPECT_EQ(ClientPixel(p, 79, 60), Px(kBlue));
    // The parent's client area is 98 x 78: its border keeps the frame colour.
    const uint32_t frame = Px(GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(ClientPixel(p, 98, 70), frame);
    EXPECT_EQ(ClientPixel(p, 97, 77), Px(RGB(0, 255, 0)));
    EXPECT_EQ(ClientPixel(p, 97, 78), frame);
  });
}

TEST(Paint, UpdateWindowAndRedrawWindowPaintAtOnce) {
  std::vector<std::string> log;
  InLayer([&] {
    HWND p = Make(Painter(&log, "parent", kBlue), WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 80);
    HWND c = Make(Painter(&log, "child", kRed), WS_CHILD | WS_VISIBLE, 0, 10, 20, 30, 40, p, 1);
    ValidateRect(p, nullptr);
    ValidateRect(c, nullptr);
    log.clear();
    InvalidateRect(p, nullptr, FALSE);
    UpdateWindow(p);
    EXPECT_EQ(log, (std::vector<std::string>{"parent"})) << "UpdateWindow paints only that window";
    UpdateWindow(c);
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    UpdateWindow(c);
    EXPECT_EQ(log.size(), 2u) << "nothing left to paint";
    log.clear();
    RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(ClientPixel(c, 1, 1), Px(kRed));
  });
}

}  // namespace
