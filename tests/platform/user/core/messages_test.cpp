// Windows and messages: creation and destruction sequences, sending and posting, window longs.
#include <gtest/gtest.h>

#include "platform/base/layer/pixels.h"
#include "platform/base/testing.h"
#include "test_window.h"

using namespace usertest;

namespace {

Handler Logger(std::vector<std::string>* log, const std::string& who) {
  return [log, who](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    switch (m) {
      case WM_NCCREATE:
      case WM_NCCALCSIZE:
      case WM_CREATE:
      case WM_SIZE:
      case WM_MOVE:
      case WM_DESTROY:
      case WM_NCDESTROY: log->push_back(who + ":" + Name(m));
    }
    return std::nullopt;
  };
}

TEST(Windows, CreationSendsTheSequenceAndZeroesExtraBytes) {
  std::vector<std::string> log;
  InLayer([&] {
    HWND w = Make(Logger(&log, "w"), WS_POPUP, 0, 10, 20, 100, 50);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"w:NCCREATE", "w:NCCALCSIZE", "w:CREATE", "w:SIZE",
                                             "w:MOVE"}));
    EXPECT_EQ(GetWindowLongPtrW(w, 0), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), 0);
    SetWindowLongPtrW(w, 8, 77);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), 77);
    EXPECT_EQ(GetWindowLongPtrW(w, 16), 0) << "out of the extra bytes";
  });
}

TEST(Windows, ClassLookupIgnoresCaseAndTakesTheAtom) {
  InLayer([&] {
    RegisterTestClasses();
    WNDCLASSW wc{};
    EXPECT_TRUE(GetClassInfoW(nullptr, L"usertest", &wc));
    WNDCLASSEXW ex{};
    ATOM atom = (ATOM)GetClassInfoExW(nullptr, L"UserTest", &ex);
    ASSERT_NE(atom, 0);
    HWND w = CreateWindowExW(0, MAKEINTRESOURCEW(atom), L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    wchar_t name[5];
    EXPECT_EQ(GetClassNameW(w, name, 5), 4);
    EXPECT_STREQ(name, L"User") << "cut to the buffer";
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(RegisterClassW(&wc), 0) << "registered twice";
  });
}

TEST(Windows, CreationAbortsOnRefusal) {
  struct Case {
    UINT refuse;
    LRESULT result;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {"w:NCCREATE", "w:NCDESTROY"}},
      {WM_CREATE, -1, {"w:NCCREATE", "w:NCCALCSIZE", "w:CREATE", "w:DESTROY", "w:NCDESTROY"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    InLayer([&] {
      auto logger = Logger(&log, "w");
      HWND w = Make(
          [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            logger(h, m, wp, lp);
            if (m == c.refuse) return c.result;
            return std::nullopt;
          },
          WS_POPUP, 0, 0, 0, 10, 10);
      EXPECT_EQ(w, nullptr);
      EXPECT_EQ(log, c.log);
    });
  }
}

TEST(Windows, DestroyReachesParentFirstAndFinishesChildrenFirst) {
  std::vector<std::string> log;
  InLayer([&] {
    HWND p = Make(Logger(&log, "p"), WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    HWND c = Make(Logger(&log, "c"), WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, p, 5);
    SetFocus(c);
    SetCapture(c);
    log.clear();
    EXPECT_TRUE(DestroyWindow(p));
    EXPECT_EQ(log,
              (std::vector<std::string>{"p:DESTROY", "c:DESTROY", "c:NCDESTROY", "p:NCDESTROY"}));
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  });
}

TEST(Messages, SendMessageRunsTheProcedureAtOnceAndNests) {
  std::vector<std::string> log;
  InLayer([&] {
    HWND b = Make(
        [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
          if (m == WM_USER) {
            log.push_back("b");
            return 7;
          }
          return std::nullopt;
        },
        WS_POPUP, 0, 0, 0, 10, 10);
    HWND a = Make(
        [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
          if (m != WM_USER) return std::nullopt;
          log.push_back("a in");
          LRESULT r = SendMessageW(b, WM_USER, 0, 0);
          log.push_back("a got " + std::to_string(r));
          return r + 1;
        },
        WS_POPUP, 0, 0, 0, 10, 10);
    EXPECT_EQ(SendMessageW(a, WM_USER, 0, 0), 8);
    EXPECT_EQ(log, (std::vector<std::string>{"a in", "b", "a got 7"}));
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0) << "not a window";
  });
}

TEST(Messages, PostedMessagesComeInOrderThenPaintThenTheStep) {
  std::vector<std::string> log;
  auto r = RunLoop(
      [&] {
        HWND w = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_USER) log.push_back("user " + std::to_string(wp));
              if (m == WM_PAINT) log.push_back("paint");
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50);
        log.clear();
        InvalidateRect(w, nullptr, FALSE);
        for (int i = 1; i <= 3; ++i) PostMessageW(w, WM_USER, i, 0);
      },
      {[&] { log.push_back("step"); }});
  EXPECT_EQ(log, (std::vector<std::string>{"user 1", "user 2", "user 3", "paint", "step"}));
  EXPECT_TRUE(r.ranDry);
  EXPECT_EQ(r.stepsRun, 1);
}

// PeekMessageW with PM_NOREMOVE (documented: "messages are not removed from the queue after
// processing by PeekMessage") hands out the next message and leaves it queued: a long handler that
// only looks dispatches nothing, and what was posted or clicked during it comes after it, in the
// queue's order (posted messages before input).
TEST(Messages, PeekingWithoutRemovingLeavesInputForAfterTheHandler) {
  std::vector<std::string> log;
  std::vector<UINT> peeked;
  MSG clickPeeked{};
  auto r = RunLoop(
      [&] {
        HWND w = Make(
            [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_USER) {
                log.push_back("run");
                plat::testing::Click(h, 10, 10);
                PostMessageW(h, WM_USER + 1, 0, 0);
                for (int i = 0; i < 3; ++i) {
                  MSG next{};
                  if (PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE))
                    peeked.push_back(next.message);
                }
                PeekMessageW(&clickPeeked, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE);
                log.push_back("run ends");
              }
              if (m == WM_USER + 1) log.push_back("posted");
              if (m == WM_LBUTTONDOWN) log.push_back("down");
              if (m == WM_LBUTTONUP) log.push_back("up");
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50);
        PostMessageW(w, WM_USER, 0, 0);
      },
      {});
  EXPECT_EQ(log, (std::vector<std::string>{"run", "run ends", "posted", "down", "up"}));
  EXPECT_EQ(peeked, (std::vector<UINT>(3, WM_USER + 1))) << "the same first message each time";
  EXPECT_EQ(clickPeeked.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_TRUE(r.ranDry);
}

TEST(Messages, QuitEndsTheLoopWithItsCode) {
  auto r = RunLoop(
      [&] {
        PostMessageW(nullptr, WM_USER, 0, 0);
        PostQuitMessage(42);
      },
      {});
  EXPECT_EQ(r.exitCode, 42);
  EXPECT_FALSE(r.ranDry) << "the program quit by itself";
}

TEST(Messages, SubclassingThroughTheWindowProcedure) {
  static WNDPROC original;
  static std::vector<UINT> seen;
  seen.clear();
  InLayer([&] {
    HWND w = Make(nullptr, WS_POPUP, 0, 0, 0, 10, 10, nullptr, 0, L"UserTest", L"abc");
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(
                              +[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                seen.push_back(m);
                                return CallWindowProcW(original, h, m, wp, lp);
                              })));
    EXPECT_EQ(original, &TestProc);
    wchar_t buf[3];
    EXPECT_EQ(GetWindowTextW(w, buf, 3), 2);
    EXPECT_STREQ(buf, L"ab");
    EXPECT_EQ(GetWindowTextLengthW(w), 3);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_GETTEXT, WM_GETTEXTLENGTH}));
  });
}

TEST(Windows, TreeIdsAndEnumeration) {
  InLayer([&] {
    HWND p = Make(nullptr, WS_POPUP, 0, 0, 0, 100, 100);
    HWND a = Make(nullptr, WS_CHILD, 0, 0, 0, 10, 10, p, 11);
    HWND b = Make(nullptr, WS_CHILD, 0, 0, 0, 10, 10, p, 12);
    HWND a1 = Make(nullptr, WS_CHILD, 0, 0, 0, 5, 5, a, 13);
    EXPECT_EQ(GetWindow(p, GW_CHILD), a) << "the first created child is first";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetDlgItem(p, 12), b);
    EXPECT_EQ(GetDlgCtrlID(a1), 13);
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_TRUE(IsChild(p, a1));
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), p);
    std::vector<HWND> seen;
    EnumChildWindows(
        p,
        [](HWND h, LPARAM lp) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b})) << "every depth, depth first";
  });
}

TEST(Messages, TimersFireWhenTheClockPassesThemAndAfterPainting) {
  std::vector<std::string> log;
  HWND w = nullptr;
  RunLoop(
      [&] {
        w = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              if (m == WM_TIMER) log.push_back("timer " + std::to_string(wp));
              if (m == WM_PAINT) log.push_back("paint");
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10);
        log.clear();
        SetTimer(w, 7, 100, nullptr);
      },
      {[&] {
         EXPECT_EQ(log, (std::vector<std::string>{"paint"})) << "not due yet";
         plat::testing::AdvanceClock(100);
         InvalidateRect(w, nullptr, FALSE);
       },
       [&] {
         EXPECT_EQ(log, (std::vector<std::string>{"paint", "paint", "timer 7"}));
         KillTimer(w, 7);
         plat::testing::AdvanceClock(1000);
       },
       [&] { EXPECT_EQ(log.size(), 3u) << "killed"; }});
}

TEST(Messages, WaitingLetsGoOfThePixelMemoryKeptForTheNextPicture) {
  RunLoop(
      [&] {
        Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10);
        plat::base::FreePixelMemory(plat::base::AllocPixelMemory(1024, 1024, false));
        EXPECT_GT(plat::base::testing::KeptPixelBytes(), 0u);
      },
      {[&] { EXPECT_EQ(plat::base::testing::KeptPixelBytes(), 0u) << "the loop waited"; }});
}

TEST(Windows, BadHandlesAndAbsurdSizesGiveClearResults) {
  InLayer([&] {
    HWND bad = reinterpret_cast<HWND>(0x4321);
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(GetWindowRect(bad, &r));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_FALSE(PostMessageW(bad, WM_USER, 0, 0));
    EXPECT_EQ(GetDC(bad), nullptr);
    EXPECT_EQ(SetFocus(bad), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(bad, GWL_STYLE), 0);
    wchar_t buf[4] = L"xyz";
    EXPECT_EQ(GetWindowTextW(bad, buf, 4), 0);
    EXPECT_EQ(CreateWindowExW(0, L"UserTest", L"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr)
        << "a child needs a parent";
    HWND huge = Make(nullptr, WS_POPUP, 0, 0, 0, 1000000, 1000000);
    ASSERT_NE(huge, nullptr);
    GetWindowRect(huge, &r);
    EXPECT_EQ(r.right, 3 * GetSystemMetrics(SM_CXSCREEN));
    HWND far = Make(nullptr, WS_CHILD, 0, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0, huge, 1);
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(SetWindowPos(far, nullptr, -5, -5, -5, -5, SWP_NOZORDER));
    GetClientRect(far, &r);
    EXPECT_EQ(r.right, 0) << "a negative size is none";
  });
}

}  // namespace

namespace {

// A list box under a window that leaves these to DefWindowProcW must get "do your default action".
TEST(Messages, DefaultAnswersToListBoxKeyQuestionsAreMinusOne) {
  InLayer([&] {
    HWND w = Make(nullptr, WS_POPUP, 0, 0, 0, 100, 50);
    EXPECT_EQ(DefWindowProcW(w, WM_VKEYTOITEM, MAKEWPARAM(VK_DOWN, 0), 0), -1);
    EXPECT_EQ(DefWindowProcW(w, WM_CHARTOITEM, MAKEWPARAM('a', 0), 0), -1);
  });
}

}  // namespace
