// Input: hit testing (HTTRANSPARENT, disabled windows), capture, double-clicks, activation and
// focus, keyboard and wheel routing, key translation, Alt with a letter nothing takes, and
// dropped files reaching the accepting ancestor.
#include <gtest/gtest.h>

#include "platform/kernel/layer/dpi.h"
#include "platform/user/layer/input.h"
#include "tests/support/drops.h"
#include "test_window.h"

using namespace usertest;
namespace drv = plat::testing;

namespace {

// One logged message, as the tests compare it. Whole logs are compared as lists, so a missing,
// extra or misplaced message fails just as a wrong field does.
struct Event {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  int x, y;
  bool operator==(const Event& o) const {
    return hwnd == o.hwnd && msg == o.msg && wp == o.wp && x == o.x && y == o.y;
  }
};
// Lets a failed comparison print readable entries; the message number is in hexadecimal, as the
// WM_ constants are usually listed.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.hwnd << " " << std::hex << e.msg << std::dec << " " << e.wp << " " << e.x
            << "," << e.y << "}";
}

// Records mouse button messages (and what the test asks for) of every window it is given to.
Handler Recorder(std::vector<Event>* log, std::vector<UINT> also = {}, LRESULT hit = 0) {
  // The handler copies its arguments but keeps only a pointer to the log, so the log must outlive
  // the windows. A hit of 0 means hit tests are not answered here. Returning nullopt leaves the
  // message to the default handling, so recording does not change what the window does.
  return [=](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST && hit) return hit;
    // The range runs from the left button's press to the middle button's double-click.
    // WM_MOUSEMOVE lies just below it and WM_MOUSEWHEEL just above, so neither is recorded unless
    // asked for.
    bool mouse = m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK;
    // Button messages keep only the left button and Shift bits and their client point. Messages
    // from the extra list keep their whole wParam and get the point (0, 0).
    if (mouse || std::find(also.begin(), also.end(), m) != also.end())
      log->push_back({h, m, mouse ? (wp & (MK_LBUTTON | MK_SHIFT)) : wp,
                      mouse ? GET_X_LPARAM(lp) : 0, mouse ? GET_Y_LPARAM(lp) : 0});
    return std::nullopt;
  };
}

TEST(Input, HitTestingPassesTransparentAndDisabledWindowsToTheParent) {
  std::vector<Event> log;
  HWND p = nullptr, see = nullptr, off = nullptr, plain = nullptr, under = nullptr;
  RunLoop(
      [&] {
        p = Make(Recorder(&log), WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200);
        // Answers its own hit tests with HTTRANSPARENT, so the search goes on to what lies beneath
        // it.
        see =
            Make(Recorder(&log, {}, HTTRANSPARENT), WS_CHILD | WS_VISIBLE, 0, 10, 10, 50, 50, p, 1);
        off = Make(Recorder(&log), WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 100, 10, 50, 50, p, 2);
        plain = Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 10, 100, 50, 50, p, 3);
        // A transparent window over a sibling: the sibling below gets the click.
        under = Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 20, 20, 10, 10, p, 4);
      },
      {[&] {
        // The child stands at (10, 10), so its point (5, 6) reaches the parent as (15, 16).
        drv::Click(see, 5, 6);
        // A disabled child is passed over too: (100, 10) plus (5, 6) gives the parent (105, 16).
        drv::Click(off, 5, 6);
        drv::Click(plain, 5, 6);
        // This is (25, 25) in the parent, inside the small window at (20, 20), which therefore
        // sees (5, 5).
        drv::Click(see, 15, 15);
      }});
  EXPECT_EQ(log, (std::vector<Event>{{p, WM_LBUTTONDOWN, MK_LBUTTON, 15, 16},
                                     {p, WM_LBUTTONUP, 0, 15, 16},
                                     {p, WM_LBUTTONDOWN, MK_LBUTTON, 105, 16},
                                     {p, WM_LBUTTONUP, 0, 105, 16},
                                     {plain, WM_LBUTTONDOWN, MK_LBUTTON, 5, 6},
                                     {plain, WM_LBUTTONUP, 0, 5, 6},
                                     {under, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5},
                                     {under, WM_LBUTTONUP, 0, 5, 5}}));
}

TEST(Input, CaptureTakesEveryMouseMessage) {
  std::vector<Event> log;
  HWND p = nullptr, a = nullptr, b = nullptr;
  RunLoop(
      [&] {
        p = Make(Recorder(&log), WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200);
        a = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
              if (m == WM_LBUTTONDOWN) SetCapture(h);
              // The release comes before the logging below, and WM_CAPTURECHANGED is sent at once,
              // so it enters the log ahead of the WM_LBUTTONUP that caused it.
              if (m == WM_LBUTTONUP) ReleaseCapture();
              if (m == WM_CAPTURECHANGED) log.push_back({h, m, 0, 0, 0});
              if (m == WM_MOUSEMOVE || m == WM_LBUTTONUP)
                log.push_back({h, m, wp & MK_LBUTTON, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
              return std::nullopt;
            },
            WS_CHILD | WS_VISIBLE, 0, 10, 10, 50, 50, p, 1);
        b = Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 100, 100, 50, 50, p, 2);
      },
      {[&] {
        drv::MouseDown(a, 5, 5);
        // The pointer is over the other child, at (110, 110) in the parent. The capturing child
        // starts at (10, 10) and so is told (100, 100).
        drv::MouseMove(b, 10, 10);
        drv::MouseUp(b, 10, 10);  // still the captured window's, in its client coordinates
        // With the capture gone, the click goes by position again and the second child sees its
        // own coordinates.
        drv::Click(b, 1, 1);
      }});
  EXPECT_EQ(log,
            (std::vector<Event>{{a, WM_MOUSEMOVE, 0, 5, 5},
                                {a, WM_MOUSEMOVE, MK_LBUTTON, 100, 100},
                                {a, WM_CAPTURECHANGED, 0, 0, 0},  // released inside WM_LBUTTONUP
                                {a, WM_LBUTTONUP, 0, 100, 100},
                                {b, WM_LBUTTONDOWN, MK_LBUTTON, 1, 1},
                                {b, WM_LBUTTONUP, 0, 1, 1}}))
      << "the second move, at the same place as the button's release, is not repeated";
}

// Who hears of a change of the capture, as Wine was seen to tell it (the documentation says only
// that the window losing the capture gets WM_CAPTURECHANGED with the one gaining it): a window
// taking the capture again hears of it itself; a hidden window keeps the capture; a destroyed one
// loses it without a word; a release tells the holder with no window gaining it.
TEST(Input, CaptureChangesAreToldAsOnThePlatform) {
  std::vector<std::pair<HWND, HWND>> told;  // (window told, window gaining the capture)
  HWND a = nullptr, b = nullptr, keptWhileHidden = nullptr, afterDestroy = a;
  // The lParam of WM_CAPTURECHANGED is the window gaining the capture, null when there is none.
  auto tell = [&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_CAPTURECHANGED) told.emplace_back(h, reinterpret_cast<HWND>(lp));
    return std::nullopt;
  };
  RunLoop(
      [&] {
        a = Make(tell, WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50);
        b = Make(tell, WS_POPUP | WS_VISIBLE, 0, 60, 0, 50, 50);
      },
      {[&] {
        // Nobody holds the capture yet, so this first call tells no one.
        SetCapture(a);
        SetCapture(a);
        // The holder is told which window takes over; the window gaining the capture hears
        // nothing.
        SetCapture(b);
        ShowWindow(b, SW_HIDE);
        // Sampled between hiding and destroying, as the destruction on the next line takes the
        // capture away.
        keptWhileHidden = GetCapture();
        DestroyWindow(b);
        afterDestroy = GetCapture();
        // Taken again only so that the release after it has a holder to tell.
        SetCapture(a);
        ReleaseCapture();
      }});
  // Seven calls give three entries: taking it again, handing it over, and releasing it.
  EXPECT_EQ(told, (std::vector<std::pair<HWND, HWND>>{{a, a}, {a, b}, {a, nullptr}}));
  EXPECT_EQ(keptWhileHidden, b);
  EXPECT_EQ(afterDestroy, nullptr);
}

// Rectangle selection: a top-level window takes the capture and then gets every mouse message of
// the thread, also over its child controls (which see nothing) and outside its own rectangle,
// in its client coordinates (negative left of and above it); no WM_SETCURSOR asks it meanwhile,
// so the cursor it set stays.
TEST(Input, ATopLevelCaptureTakesClicksOverItsChildrenAndOutside) {
  std::vector<Event> log;
  HWND p = nullptr, button = nullptr;
  int setCursorAsks = 0;
  plat::backend::Cursor during = plat::backend::Cursor::Arrow;
  RunLoop(
      [&] {
        p = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
              // Counts only requests made while the window holds the capture, as those before it
              // are ordinary.
              if (m == WM_SETCURSOR && GetCapture() == h) ++setCursorAsks;
              if (m == WM_LBUTTONUP) ReleaseCapture();
              // Here the range is just the left button's press and release, which are neighbouring
              // numbers.
              if (m == WM_MOUSEMOVE || (m >= WM_LBUTTONDOWN && m <= WM_LBUTTONUP))
                log.push_back({h, m, wp & MK_LBUTTON, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 100, 100, 200, 200);
        // Writes to the same log, so a click that leaked through to the child would appear under
        // its handle.
        button = Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 10, 10, 50, 30, p, 1);
      },
      {[&] {
         SetCapture(p);
         SetCursor(LoadCursorW(nullptr, IDC_CROSS));
         // The child stands at (10, 10), so the press is at (15, 15) for the window with the
         // capture, preceded by the move that brings the pointer there.
         drv::MouseDown(button, 5, 5);
         // Left of and above the window. The coordinates are signed 16-bit values, which is why
         // the handler reads them with GET_X_LPARAM and not LOWORD.
         drv::MouseMove(p, -30, -40);
         drv::MouseMove(p, 250, 20);
       },
       [&] {
         // Taken while the button is still down, after both moves were handled and before the
         // release gives up the capture.
         during = drv::CurrentCursor();
         // A new point, (16, 16) for the parent, so a move comes before the release in the log.
         drv::MouseUp(button, 6, 6);
       }});
  EXPECT_EQ(log, (std::vector<Event>{{p, WM_MOUSEMOVE, 0, 15, 15},
                                     {p, WM_LBUTTONDOWN, MK_LBUTTON, 15, 15},
                                     {p, WM_MOUSEMOVE, MK_LBUTTON, -30, -40},
                                     {p, WM_MOUSEMOVE, MK_LBUTTON, 250, 20},
                                     {p, WM_MOUSEMOVE, MK_LBUTTON, 16, 16},
                                     {p, WM_LBUTTONUP, 0, 16, 16}}));
  EXPECT_EQ(setCursorAsks, 0);
  EXPECT_EQ(during, plat::backend::Cursor::Cross);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  std::vector<Event> log;
  HWND dbl = nullptr, plain = nullptr;
  RunLoop(
      [&] {
        HWND p = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 100);
        dbl = Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 100, p, 1);
        // The second window is of another class, UserTestPlain, which does not ask for
        // double-clicks.
        plain = Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 150, 0, 100, 100, p, 2,
                     L"UserTestPlain");
      },
      {[&] {
         drv::DoubleClick(dbl, 10, 10);
         drv::DoubleClick(plain, 10, 10);
       },
       [&] {
         // Throws away the messages of the first step, leaving in the log only the clicks that
         // must not pair up.
         log.clear();
         drv::Click(dbl, 10, 10);
         // One millisecond past the limit, so the press that follows counts as a first click
         // again.
         drv::AdvanceClock(GetDoubleClickTime() + 1);  // too late
         drv::MouseDown(dbl, 10, 10);
         drv::MouseUp(dbl, 10, 10);
         drv::AdvanceClock(10);
         // In time, at 10 ms after that new first click, but 3 pixels to the right of it.
         drv::MouseDown(dbl, 13, 10);  // too far: more than 2 pixels from the first
         drv::MouseUp(dbl, 13, 10);
       }});
  // Before the second step the first one's messages are in the log.
  std::vector<UINT> msgs;
  for (auto& e : log) msgs.push_back(e.msg);
  // Three presses and three releases, with no WM_LBUTTONDBLCLK among them.
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                     WM_LBUTTONDOWN, WM_LBUTTONUP}));
  std::vector<Event> first;
  // The same double-clicks again in a run of their own, this time with nothing clearing the log.
  RunLoop(
      [&] {
        HWND p = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 100);
        dbl = Make(Recorder(&first), WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 100, p, 1);
        plain = Make(Recorder(&first), WS_CHILD | WS_VISIBLE, 0, 150, 0, 100, 100, p, 2,
                     L"UserTestPlain");
      },
      {[&] {
        drv::DoubleClick(dbl, 10, 10);
        drv::DoubleClick(plain, 10, 10);
      }});
  msgs.clear();
  for (auto& e : first) msgs.push_back(e.msg);
  // The first four come from the window with the class style, whose second press turns into
  // WM_LBUTTONDBLCLK. The other four are the plain window's, with two ordinary presses.
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                     WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST(Input, FocusMessagesAndDisabling) {
  std::vector<Event> log;
  // No message loop is needed: the focus and enable messages are sent straight to the window
  // procedures, so the log can be checked after each call.
  InLayer([&] {
    HWND p = Make(Recorder(&log, {WM_ACTIVATE}), WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    HWND a = Make(Recorder(&log, {WM_SETFOCUS, WM_KILLFOCUS}), WS_CHILD | WS_VISIBLE, 0, 0, 0, 10,
                  10, p, 1);
    HWND b = Make(Recorder(&log, {WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE}), WS_CHILD | WS_VISIBLE, 0,
                  20, 0, 10, 10, p, 2);
    EXPECT_EQ(GetActiveWindow(), p);
    EXPECT_EQ(GetFocus(), p) << "DefWindowProcW gives an activated window the focus";
    log.clear();
    // SetFocus returns the window that had the focus before. The parent's WM_KILLFOCUS is not in
    // the log because its recorder asks only for WM_ACTIVATE.
    EXPECT_EQ(SetFocus(a), p);
    EXPECT_EQ(SetFocus(b), a);
    // The loser is told before the winner. The wParam names the other side: the window gaining the
    // focus in WM_KILLFOCUS, the one losing it in WM_SETFOCUS.
    EXPECT_EQ(log, (std::vector<Event>{{a, WM_SETFOCUS, (WPARAM)p, 0, 0},
                                       {a, WM_KILLFOCUS, (WPARAM)b, 0, 0},
                                       {b, WM_SETFOCUS, (WPARAM)a, 0, 0}}));
    log.clear();
    // EnableWindow returns whether the window was disabled before the call, so disabling an
    // enabled one gives FALSE.
    EXPECT_FALSE(EnableWindow(b, FALSE));
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    // The focus goes first, to no window (wParam 0), and WM_ENABLE follows.
    EXPECT_EQ(log, (std::vector<Event>{{b, WM_KILLFOCUS, 0, 0, 0}, {b, WM_ENABLE, FALSE, 0, 0}}));
    EXPECT_TRUE(EnableWindow(b, TRUE));
    EXPECT_FALSE(EnableWindow(b, TRUE)) << "was already enabled";
  });
}

TEST(Input, KeysGoToTheFocusAndAreTranslated) {
  std::vector<Event> log;
  HWND p = nullptr, edit = nullptr;
  // WM_SYSCHAR and the system key messages are listed too, so a key sent down the wrong path would
  // be seen and not just go missing.
  auto keys =
      std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};
  RunLoop(
      [&] {
        p = Make(Recorder(&log, keys), WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
        edit = Make(Recorder(&log, keys), WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, p, 1);
        SetFocus(edit);
      },
      {[&] {
         drv::Key(VK_RETURN);
         // Typed text brings characters without key messages, also for one outside ASCII.
         drv::Type(L"a\x3042");
         // Holds Ctrl around the key: the modifier's press is logged first and its release last.
         drv::Chord({VK_CONTROL}, 'V');
       },
       [&] {
         // Checked one step later, once the loop has translated the keys. Ctrl+V gives 22 because
         // a control character is the letter's place in the alphabet.
         EXPECT_EQ(log, (std::vector<Event>{{edit, WM_KEYDOWN, VK_RETURN, 0, 0},
                                            {edit, WM_CHAR, 13, 0, 0},
                                            {edit, WM_KEYUP, VK_RETURN, 0, 0},
                                            {edit, WM_CHAR, L'a', 0, 0},
                                            {edit, WM_CHAR, 0x3042, 0, 0},
                                            {edit, WM_KEYDOWN, VK_CONTROL, 0, 0},
                                            {edit, WM_KEYDOWN, 'V', 0, 0},
                                            {edit, WM_CHAR, 22, 0, 0},
                                            {edit, WM_KEYUP, 'V', 0, 0},
                                            {edit, WM_KEYUP, VK_CONTROL, 0, 0}}))
             << "typed text arrives as characters, control characters from the keys";
         log.clear();
         drv::Chord({VK_MENU}, 'B');
       },
       [&] {
         // Alt turns the whole exchange into system messages. The character is a small b, as Shift
         // is not held.
         EXPECT_EQ(log, (std::vector<Event>{{edit, WM_SYSKEYDOWN, VK_MENU, 0, 0},
                                            {edit, WM_SYSKEYDOWN, 'B', 0, 0},
                                            {edit, WM_SYSCHAR, 'b', 0, 0},
                                            {edit, WM_SYSKEYUP, 'B', 0, 0},
                                            {edit, WM_SYSKEYUP, VK_MENU, 0, 0}}));
         log.clear();
         SetFocus(nullptr);
         drv::Key('X');  // nothing has the focus: the active window gets system keys
       }});
  // Without a focus the key arrives as a system key even though Alt is up, and no character
  // message comes with it.
  EXPECT_EQ(log, (std::vector<Event>{{p, WM_SYSKEYDOWN, 'X', 0, 0}, {p, WM_SYSKEYUP, 'X', 0, 0}}));
}

TEST(Input, KeyTranslationTable) {
  // Each key (with Ctrl or Alt held or not) and the characters TranslateMessage makes of it.
  struct Case {
    // Pressed before the key and released after it.
    std::vector<UINT> held;
    UINT vk;
    // A 0 here means that no character message may come at all.
    UINT expectMsg;
    WPARAM expectChar;
  };
  const Case cases[] = {
      {{}, VK_RETURN, WM_CHAR, 13},
      {{}, VK_BACK, WM_CHAR, 8},
      {{}, VK_TAB, WM_CHAR, 9},
      {{}, VK_ESCAPE, WM_CHAR, 27},
      {{VK_CONTROL}, 'V', WM_CHAR, 22},
      {{VK_MENU}, 'B', WM_SYSCHAR, 'b'},
      {{VK_MENU}, '4', WM_SYSCHAR, '4'},
      {{}, 'A', 0, 0},
      {{}, VK_LEFT, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    std::vector<Event> log;
    RunLoop(
        [&] {
          // Only character messages are asked for, so the presses and releases, the modifiers'
          // included, do not add to the count.
          HWND w =
              Make(Recorder(&log, {WM_CHAR, WM_SYSCHAR}), WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50);
          SetFocus(w);
        },
        {[&] {
          for (UINT k : c.held) drv::KeyDown(k);
          drv::Key(c.vk);
          for (UINT k : c.held) drv::KeyUp(k);
        }});
    // A plain letter key gives nothing here, as ordinary text comes through Type; an arrow key has
    // no character.
    if (!c.expectMsg) {
      EXPECT_TRUE(log.empty());
    } else {
      // Stops here unless there is exactly one entry, which makes reading log[0] below valid.
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].msg, c.expectMsg);
      EXPECT_EQ(log[0].wp, c.expectChar);
    }
  }
}

TEST(Input, AltF4AndTheWindowManagersCloseAskTheWindowToClose) {
  // Round 0 presses Alt+F4 and round 1 sends the window manager's request; both must end the same
  // way.
  for (int how = 0; how < 2; ++how) {
    std::vector<Event> log;
    HWND w = nullptr;
    RunLoop(
        [&] {
          w = Make(Recorder(&log, {WM_CLOSE}), WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 0,
                   100, 100);
          HWND c = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, w, 1);
          // The focus is in a child, so Alt+F4 has to find its way from there to the top-level
          // window.
          SetFocus(c);
        },
        {[&] {
          if (how == 0) drv::Chord({VK_MENU}, VK_F4);
          else drv::RequestClose(w);
        }});
    // One WM_CLOSE, not two. The recorder leaves it to the default handling, which destroys the
    // window.
    EXPECT_EQ(log, (std::vector<Event>{{w, WM_CLOSE, 0, 0, 0}})) << how;
    EXPECT_FALSE(IsWindow(w));
  }
}

// WM_MOUSEWHEEL goes to the window under the pointer, whichever has the focus (Windows 10's
// default, and what the other implementation does): the delta in the high word of wParam, the
// mouse keys in the low word, the pointer in screen coordinates. What that window does not take,
// DefWindowProcW hands to the parent.
TEST(Input, TheWheelGoesToTheWindowUnderThePointerAndUpToItsParent) {
  std::vector<Event> log;
  std::vector<std::pair<int, POINT>> wheels;  // (delta, screen point) the parent saw
  HWND p = nullptr, focus = nullptr, under = nullptr;
  RunLoop(
      [&] {
        p = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
              if (m == WM_MOUSEWHEEL) {
                log.push_back({h, m, LOWORD(wp), 0, 0});
                wheels.push_back(
                    {GET_WHEEL_DELTA_WPARAM(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}});
                // The parent takes the message, which ends its way up.
                return 0;
              }
              return std::nullopt;
            },
            WS_POPUP | WS_VISIBLE, 0, 30, 20, 200, 100);
        focus = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 50, p, 1);
        under = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              // Logs and then declines, so each turn of the wheel should show up twice, here first
              // and then in the parent.
              if (m == WM_MOUSEWHEEL) log.push_back({h, m, LOWORD(wp), 0, 0});
              return std::nullopt;  // DefWindowProcW passes it on
            },
            WS_CHILD | WS_VISIBLE, 0, 100, 0, 50, 50, p, 2);
        SetFocus(focus);
      },
      {[&] { drv::Wheel(under, -WHEEL_DELTA, 10, 20); },
       [&] {
         // The second round puts the focus on the window under the pointer, to show that the focus
         // makes no difference.
         SetFocus(under);
         // A held Shift must appear as MK_SHIFT in the low word, beside the delta in the high
         // word.
         drv::KeyDown(VK_SHIFT);
         drv::Wheel(under, 2 * WHEEL_DELTA, 5, 5);
         drv::KeyUp(VK_SHIFT);
       }});
  EXPECT_EQ(log, (std::vector<Event>{{under, WM_MOUSEWHEEL, 0, 0, 0},
                                     {p, WM_MOUSEWHEEL, 0, 0, 0},
                                     {under, WM_MOUSEWHEEL, MK_SHIFT, 0, 0},
                                     {p, WM_MOUSEWHEEL, MK_SHIFT, 0, 0}}))
      << "the window under the pointer, with the focus elsewhere or on it";
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].first, -WHEEL_DELTA);
  // The point is the sum of the parent's place, the child's place in it and the point in the
  // child: (140, 40) on the screen. The child passes it on unchanged.
  EXPECT_EQ(wheels[0].second.x, 30 + 100 + 10);
  EXPECT_EQ(wheels[0].second.y, 20 + 20);
  EXPECT_EQ(wheels[1].first, 2 * WHEEL_DELTA);
}

// Alt with a letter that no control takes asks the window menu for it (SC_KEYMENU); there is none,
// so the platform's default sound plays, once. Alt+Space (the window menu itself) is silent.
TEST(Input, AltWithALetterNothingTakesBeeps) {
  RunLoop(
      [&] {
        HWND p = Make(nullptr, WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 0, 100, 100);
        HWND c = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, p, 1);
        SetFocus(c);
        // Clears what creating the windows may have sounded, so the count below is the key's
        // alone.
        drv::ClearBeeps();
      },
      {[&] { drv::Chord({VK_MENU}, 'Q'); },
       [&] {
         // Exactly one entry: the default sound must not play a second time as the key passes from
         // the child to its parent.
         EXPECT_EQ(drv::SystemSounds(), (std::vector<unsigned>{MB_OK}));
         drv::ClearBeeps();
         drv::Chord({VK_MENU}, VK_SPACE);
         drv::Type(L"q");  // no Alt: typing, not a menu key
       }});
  EXPECT_TRUE(drv::SystemSounds().empty());
  EXPECT_TRUE(drv::Beeps().empty()) << "the system sound is not Beep's tone";
}

TEST(Input, ADisabledTopLevelWindowTakesNoInput) {
  std::vector<Event> log;
  HWND owner = nullptr;
  RunLoop(
      [&] {
        // The window accepts files and records keys, drops and closing, so an empty log can come
        // only from its being disabled.
        owner = Make(Recorder(&log, {WM_KEYDOWN, WM_CHAR, WM_DROPFILES, WM_CLOSE}),
                     WS_POPUP | WS_VISIBLE, WS_EX_ACCEPTFILES, 0, 0, 100, 100);
        // The focus is given before disabling, the order in which a program showing a modal dialog
        // leaves its owner.
        SetFocus(owner);
        EnableWindow(owner, FALSE);
      },
      {[&] {
        drv::Click(owner, 5, 5);
        // Names the window directly, as the display side does, so the key is not lost merely for
        // want of a focus window.
        plat::input::Key(owner, 'A', true);
        plat::input::Char(owner, L'a');
        drv::DropFiles(owner, {L"/tmp/a.jpg"});
        drv::RequestClose(owner);
      }});
  EXPECT_TRUE(log.empty());
  // The request to close must be ignored as well, not carried out without a message.
  EXPECT_TRUE(IsWindow(owner));
}

TEST(Input, DropsReachTheFirstAcceptingAncestor) {
  HWND dlg = nullptr, deep = nullptr, got = nullptr;
  std::vector<std::wstring> files;
  RunLoop(
      [&] {
        dlg = Make(
            [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
              if (m != WM_DROPFILES) return std::nullopt;
              got = h;
              HDROP d = reinterpret_cast<HDROP>(wp);
              // The names are copied out before DragFinish, which frees the memory behind the
              // handle.
              files = support::DroppedFiles(d);
              DragFinish(d);
              return 0;
            },
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200);
        // Only the outermost window accepts files, so the drop has to climb past two windows that
        // do not.
        DragAcceptFiles(dlg, TRUE);
        HWND mid = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 20, 30, 100, 100, dlg, 1);
        deep = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 5, 5, 50, 50, mid, 2);
      },
      {[&] {
        // The space in the first name checks that a path is not split there.
        drv::DropFiles(deep, {L"/p/a b.jpg", L"/p/c.png"}, 1, 2);
      }});
  EXPECT_EQ(got, dlg);
  EXPECT_EQ(files, (std::vector<std::wstring>{L"/p/a b.jpg", L"/p/c.png"}));
}

// A display's DPI change reaches only a per-monitor-aware window (the system scales the others),
// once per change, with a suggested rectangle that keeps the corner; the system DPI stays the
// session's.
TEST(Input, DisplayEventsFromTheBackend) {
  std::vector<Event> log;
  std::vector<LONG> widths;  // of the suggested rectangles
  HWND aware = nullptr, plain = nullptr;
  auto proc = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_DPICHANGED) {
      // The lParam points at the suggested rectangle, which is read here while the message is
      // being handled.
      auto* r = reinterpret_cast<RECT*>(lp);
      EXPECT_EQ(r->left, 10);
      widths.push_back(r->right - r->left);
    }
    // WM_SIZE is logged only for minimising or at the window's own width of 200, which picks out
    // the minimise and the restore that follows.
    if (m == WM_DPICHANGED || (m == WM_SIZE && (wp == SIZE_MINIMIZED || LOWORD(lp) == 200)))
      log.push_back({h, m, wp, 0, 0});
    return std::nullopt;
  };
  RunLoop(
      [&] {
        plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
        aware = Make(proc, WS_POPUP | WS_VISIBLE, 0, 10, 20, 200, 100);
        // A window takes the DPI awareness its thread has when making it, so switching between the
        // two calls gives one window of each kind. The thread is switched back afterwards for the
        // reads in the steps.
        plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED);
        plain = Make(proc, WS_POPUP | WS_VISIBLE, 0, 10, 20, 200, 100);
        plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
        // Removes the WM_SIZE messages from creation, which have the width of 200 too.
        log.clear();
      },
      {[&] {
         plat::input::DpiChanged(aware, 144);
         // Must leave no trace in the log, as this window is not aware of DPI changes.
         plat::input::DpiChanged(plain, 144);
         plat::input::Minimized(aware, true);
         plat::input::Minimized(aware, false);
       },
       [&] {
         HDC screen = GetDC(nullptr);
         // The window is at 144 by now, yet the screen still reports the system's 96.
         EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
         ReleaseDC(nullptr, screen);
         plat::input::DpiChanged(aware, 144);  // no change for it
         plat::input::DpiChanged(aware, 96);
       }});
  plat::dpi::ResetAwareness();
  // Both halves of the wParam carry the new DPI, one for each axis. The repeated 144 adds no
  // entry.
  EXPECT_EQ(log, (std::vector<Event>{{aware, WM_DPICHANGED, MAKEWPARAM(144, 144), 0, 0},
                                     {aware, WM_SIZE, SIZE_MINIMIZED, 0, 0},
                                     {aware, WM_SIZE, SIZE_RESTORED, 0, 0},
                                     {aware, WM_DPICHANGED, MAKEWPARAM(96, 96), 0, 0}}));
  // The window keeps its size (the procedure did not take the suggestion), so going back to 96
  // scales its 200 pixels by 96/144.
  EXPECT_EQ(widths, (std::vector<LONG>{300, 133}));
  EXPECT_FALSE(IsIconic(aware));
}

TEST(Input, AClickActivatesAnInactiveWindowUnlessItSaysOtherwise) {
  struct Case {
    // What the window returns for WM_MOUSEACTIVATE. The answer settles two separate things,
    // whether it is activated and whether the press is delivered, and the four cases cover each
    // combination.
    LRESULT answer;
    bool activated, clickArrives;
  };
  const Case cases[] = {{MA_ACTIVATE, true, true},
                        {MA_ACTIVATEANDEAT, true, false},
                        {MA_NOACTIVATE, false, true},
                        {MA_NOACTIVATEANDEAT, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<Event> log;
    HWND first = nullptr, second = nullptr;
    RunLoop(
        [&] {
          first = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50);
          second = Make(
              [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (m == WM_MOUSEACTIVATE) return c.answer;  // the parent answers for its child
                return std::nullopt;
              },
              WS_POPUP | WS_VISIBLE, 0, 100, 0, 50, 50);
          // The child covers the whole of its parent, so the click lands on it while the question
          // is passed up to the parent.
          Make(Recorder(&log), WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 50, second, 1);
          // The window made last would otherwise be active, and a click on an active window asks
          // nothing.
          SetActiveWindow(first);
        },
        {[&] { drv::Click(second, 5, 5); }});
    EXPECT_EQ(GetActiveWindow() == second, c.activated);
    // An arriving click logs a press and a release; an eaten one loses only the press.
    EXPECT_EQ(log.size(), c.clickArrives ? 2u : 1u) << "an eaten click still has its release";
  }
}

}  // namespace
