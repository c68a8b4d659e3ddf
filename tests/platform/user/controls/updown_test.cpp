// The up-down control with an edit buddy, styled as the margin spinners are: buddy text written
// inside UDM_SETPOS, read back by UDM_GETPOS32 with its error flag, wrap-around, the buddy's arrow
// keys, the arrow buttons (the buddy's focus, repeat and accelerations while held, capture) and
// the geometry of UDS_ALIGNRIGHT.
#include <algorithm>
#include <functional>
#include <string>

#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

constexpr int kEdit = 2020;
constexpr int kSpin = 2040;
constexpr DWORD kSpinStyle =
    UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

class UpDownTest : public ControlTest {
 protected:
  void Make(DWORD spinStyle = kSpinStyle) {
    MakeParent();
    edit_ = Child(L"Edit", L"", ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, 20, 10, 52, 20, kEdit);
    spin_ = Child(UPDOWN_CLASSW, L"Spin1", spinStyle, 72, 10, 16, 20, kSpin);
    ASSERT_TRUE(edit_ && spin_);
    SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
  }
  void Range(int low, int high) { SendMessageW(spin_, UDM_SETRANGE, 0, MAKELPARAM(high, low)); }
  int GetPos32(BOOL* error) {
    return static_cast<int>(SendMessageW(spin_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
  }
  // Client points of the two arrows.
  POINT UpArrow() { return {2, 1}; }
  POINT DownArrow() {
    RECT rc;
    GetClientRect(spin_, &rc);
    return {2, rc.bottom - 2};
  }
  // The steps of an arrow held with the mouse: the press, one idle turn when the repeat's pause is
  // over (500 ms), then one every 50 ms (the driver's own 10 ms per turn and 40 more) until 'ms'
  // have passed, then the release. 'each' runs at every turn with the time held so far, and sees
  // what the turns before it changed.
  std::vector<plat::testing::Step> Hold(bool up, int ms, std::function<void(int)> each = nullptr) {
    std::vector<plat::testing::Step> steps;
    steps.push_back([this, up] {
      pressedAt_ = GetTickCount();
      POINT at = up ? UpArrow() : DownArrow();
      plat::testing::MouseDown(spin_, at.x, at.y);
    });
    for (int t = 500; t < ms + 50; t += 50) {
      bool last = t >= ms;
      int advance = t == 500 ? 490 : 40;
      steps.push_back([this, up, last, each, advance] {
        plat::testing::AdvanceClock(advance);
        if (each) each(static_cast<int>(GetTickCount() - pressedAt_));
        POINT at = up ? UpArrow() : DownArrow();
        if (last) plat::testing::MouseUp(spin_, at.x, at.y);
      });
    }
    return steps;
  }
  HWND edit_ = nullptr;
  HWND spin_ = nullptr;
  DWORD pressedAt_ = 0;
};

TEST_F(UpDownTest, DefaultsBeforeAnyRangeIsSet) {
  MakeParent();
  HWND spin = Child(UPDOWN_CLASSW, L"", 0, 0, 0, 16, 20, 1);
  // The documented default: minimum 100, maximum 0.
  EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageW(spin, UDM_GETBASE, 0, 0), 10);
  BOOL error = FALSE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 0);
  EXPECT_TRUE(error) << "no buddy";
  EXPECT_EQ(SendMessageW(spin, UDM_GETBUDDY, 0, 0), 0);
}

// UDM_SETPOS writes the buddy and its notifications arrive inside the call, but only when the new
// text differs from the buddy's text: observed on an independent implementation of the platform
// ("0" set to 0 stays untouched and silent; "0000" or "77" set to 0 become "0" and notify).
TEST_F(UpDownTest, SetPosRewritesTheBuddyOnlyWhenItsTextChanges) {
  Make();
  Range(0, 1920);
  struct Case {
    const wchar_t* before;
    int pos;
    const wchar_t* after;
    bool notified;
  } cases[] = {
      {L"", 0, L"0", true},   {L"0", 0, L"0", false},       {L"0000", 0, L"0", true},
      {L"77", 0, L"0", true}, {L"640", 640, L"640", false}, {L"640", 641, L"641", true},
  };
  for (const Case& c : cases) {
    SetWindowTextW(edit_, c.before);
    Clear();
    SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(c.pos, 0));
    std::string name =
        ::testing::PrintToString(std::wstring(c.before)) + " -> " + std::to_string(c.pos);
    EXPECT_EQ(WindowText(edit_), c.after) << name;
    EXPECT_EQ(Codes(WM_COMMAND),
              c.notified ? (std::vector<int>{EN_UPDATE, EN_CHANGE}) : std::vector<int>{})
        << name;
    if (c.notified) {
      EXPECT_EQ(Parent().events[0].text, c.after) << "already written when notified";
    }
  }
  EXPECT_EQ(SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(5000, 0)), 641)
      << "returns the old position";
  EXPECT_EQ(WindowText(edit_), L"1920") << "clamped to the range";
  SendMessageW(spin_, UDM_SETPOS32, 0, -3);
  EXPECT_EQ(WindowText(edit_), L"0");
  EXPECT_TRUE(Codes(WM_NOTIFY).empty()) << "UDM_SETPOS is not a user change";
}

TEST_F(UpDownTest, ThousandsSeparatorsOnlyWithoutNoThousands) {
  struct Case {
    DWORD style;
    int pos;
    const wchar_t* text;
  } cases[] = {
      {kSpinStyle, 1920, L"1920"},
      {kSpinStyle, 32000, L"32000"},
      {kSpinStyle & ~UDS_NOTHOUSANDS, 1920, L"1,920"},
      {kSpinStyle & ~UDS_NOTHOUSANDS, -1234567, L"-1,234,567"},
      {kSpinStyle & ~UDS_NOTHOUSANDS, 999, L"999"},
  };
  for (const Case& c : cases) {
    Make(c.style);
    SendMessageW(spin_, UDM_SETRANGE32, static_cast<WPARAM>(-2000000), 2000000);
    SendMessageW(spin_, UDM_SETPOS32, 0, c.pos);
    EXPECT_EQ(WindowText(edit_), c.text);
    BOOL error = TRUE;
    EXPECT_EQ(GetPos32(&error), c.pos) << "the written text reads back";
    EXPECT_FALSE(error);
    DestroyWindow(parent_);
  }
}

// The buddy's text read as Wine's control reads it (the documentation says only that text that is
// no position is an error): blanks may lead but not trail, a sign may lead, digits of any script
// count (a Japanese input method types full-width ones), thousands separators are passed over even
// with UDS_NOTHOUSANDS, and an empty buddy (or one of separators alone) reads 0 without error,
// then passes the range check like any other number. A refused text leaves the last position.
TEST_F(UpDownTest, GetPos32ReadsTheBuddyAndFlagsTextItCannotTake) {
  Make();
  Range(0, 1920);
  SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(500, 0));
  struct Case {
    const wchar_t* text;
    bool error;
    int result;
  } cases[] = {
      {L"0012", false, 12},
      {L"1920", false, 1920},
      {L"", false, 0},
      {L"5000", true, 0},
      {L"abc", true, 0},
      {L"-1", true, 0},
      {L"7", false, 7},
      {L"99999999999", true, 7},
      {L"1,000", false, 1000},
      {L" 12", false, 12},
      {L"\t\x3000"
       L"9",
       false, 9},
      {L"12 ", true, 9},
      {L"\xFF11\xFF12", false, 12},
      {L"\x0661\x0663", false, 13},
      {L"\x00B2", true, 13},
      {L"1,,2,", false, 12},
      {L",", false, 0},
      {L"+5", false, 5},
      {L"+", true, 5},
      {L" ", true, 5},
      {L"1 2", true, 5},
      {L"1.5", true, 5},
      {L"0x10", true, 5},
  };
  for (const Case& c : cases) {
    SetWindowTextW(edit_, c.text);
    BOOL error = c.error ? FALSE : TRUE;
    EXPECT_EQ(GetPos32(&error), c.result) << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(error != FALSE, c.error) << ::testing::PrintToString(std::wstring(c.text));
  }
  SendMessageW(spin_, UDM_SETRANGE32, static_cast<WPARAM>(-10), 10);
  for (auto [text, want] : {std::pair{L"-5", -5}, {L" -5", -5}, {L",-5", -5}, {L"-0", 0}}) {
    BOOL error = TRUE;
    SetWindowTextW(edit_, text);
    EXPECT_EQ(GetPos32(&error), want) << ::testing::PrintToString(std::wstring(text));
    EXPECT_FALSE(error) << ::testing::PrintToString(std::wstring(text));
  }
  for (const wchar_t* text : {L"- 5", L"+-5", L"-,"}) {
    BOOL error = FALSE;
    SetWindowTextW(edit_, text);
    GetPos32(&error);
    EXPECT_TRUE(error) << ::testing::PrintToString(std::wstring(text));
  }
  Range(0, 1920);
  SetWindowTextW(edit_, L"7");
  EXPECT_EQ(GetPos32(nullptr), 7) << "a null flag is allowed";

  // 0 outside the range: the empty box is refused like any number out of range.
  SendMessageW(spin_, UDM_SETRANGE32, 5, 10);
  SetWindowTextW(edit_, L"");
  BOOL error = FALSE;
  GetPos32(&error);
  EXPECT_TRUE(error);
  LRESULT both = SendMessageW(spin_, UDM_GETPOS, 0, 0);
  EXPECT_NE(HIWORD(both), 0) << "UDM_GETPOS flags it in its high word";
  Range(0, 10);
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS, 0, 0), MAKELONG(0, 0));
}

// UDM_SETRANGE32 takes 32-bit limits: an image dimension above 32767 stays a positive maximum.
TEST_F(UpDownTest, SetRange32HoldsLimitsBeyondSixteenBits) {
  Make();
  SendMessageW(spin_, UDM_SETRANGE32, 0, 40000);
  int lo = -1, hi = -1;
  SendMessageW(spin_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 40000);
  SetWindowTextW(edit_, L"39999");
  BOOL error = TRUE;
  EXPECT_EQ(GetPos32(&error), 39999);
  EXPECT_FALSE(error);
  SendMessageW(spin_, UDM_SETPOS32, 0, 40000);
  EXPECT_EQ(WindowText(edit_), L"40000");
  // The 16-bit message would have made the maximum negative.
  SendMessageW(spin_, UDM_SETRANGE, 0, MAKELPARAM(40000 & 0xFFFF, 0));
  SendMessageW(spin_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_LT(hi, 0);
}

TEST_F(UpDownTest, ArrowButtonsWrapAtBothEndsWithNotificationsAroundTheChange) {
  RECT rc;
  Make();
  Range(0, 1920);
  GetClientRect(spin_, &rc);
  SetFocus(edit_);  // the buddy's own focus notifications are not what this is about
  struct Case {
    int start;
    bool up;
    int want;
  } cases[] = {{1920, true, 0}, {0, false, 1920}, {5, true, 6}, {5, false, 4}};
  for (const Case& c : cases) {
    SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(c.start, 0));
    Clear();
    int y = c.up ? 1 : rc.bottom - 2;
    SendMessageW(spin_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, y));
    SendMessageW(spin_, WM_LBUTTONUP, 0, MAKELPARAM(2, y));
    EXPECT_EQ(WindowText(edit_), std::to_wstring(c.want));
    const std::vector<Event>& ev = Parent().events;
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].msg, static_cast<UINT>(WM_NOTIFY));
    EXPECT_EQ(ev[0].code, static_cast<int>(UDN_DELTAPOS));
    EXPECT_EQ(ev[0].value, c.start);
    EXPECT_EQ(ev[1].code, EN_UPDATE);
    EXPECT_EQ(ev[2].code, EN_CHANGE);
    EXPECT_EQ(ev[3].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(ev[3].code, SB_THUMBPOSITION);
    EXPECT_EQ(ev[3].value, c.want);
    EXPECT_EQ(ev[4].code, SB_ENDSCROLL);
  }
  // Without UDS_WRAP the ends hold; a non-zero UDN_DELTAPOS reply cancels the step.
  DestroyWindow(parent_);
  Make(kSpinStyle & ~UDS_WRAP);
  Range(0, 10);
  SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(10, 0));
  SendMessageW(spin_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  SendMessageW(spin_, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
  EXPECT_EQ(WindowText(edit_), L"10");
  Parent().deltaReply = 1;
  SendMessageW(spin_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, rc.bottom - 2));
  SendMessageW(spin_, WM_LBUTTONUP, 0, MAKELPARAM(2, rc.bottom - 2));
  EXPECT_EQ(WindowText(edit_), L"10");
}

TEST_F(UpDownTest, StepStartsFromTheTextTheUserTyped) {
  Make();
  Range(0, 100);
  SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(3, 0));
  SetWindowTextW(edit_, L"42");
  SendMessageW(spin_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  SendMessageW(spin_, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
  EXPECT_EQ(WindowText(edit_), L"43");
}

TEST_F(UpDownTest, ArrowKeysInTheBuddyStepThePosition) {
  std::wstring afterUp, afterDown, afterWrap;
  RunSteps(
      [&] {
        Make();
        Range(0, 1920);
        SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(10, 0));
        SetFocus(edit_);
      },
      {[&] { plat::testing::Key(VK_UP); },
       [&] {
         afterUp = WindowText(edit_);
         plat::testing::Key(VK_DOWN);
       },
       [&] { plat::testing::Key(VK_DOWN); },
       [&] {
         afterDown = WindowText(edit_);
         SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(0, 0));
         plat::testing::Key(VK_DOWN);
       },
       [&] { afterWrap = WindowText(edit_); }});
  EXPECT_EQ(afterUp, L"11");
  EXPECT_EQ(afterDown, L"9");
  EXPECT_EQ(afterWrap, L"1920");
}

// A click on an arrow while another box has the focus: the buddy takes the focus, and when the
// button comes up its text is selected, so a typed digit replaces the number.
TEST_F(UpDownTest, PressingAnArrowFocusesTheBuddyAndSelectsItsText) {
  HWND other = nullptr;
  HWND focusWhileHeld = nullptr, captureWhileHeld = nullptr;
  std::pair<DWORD, DWORD> sel;
  std::wstring typed;
  RunSteps(
      [&] {
        Make();
        Range(0, 1920);
        SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(640, 0));
        other = Child(L"Edit", L"x", WS_TABSTOP, 200, 10, 60, 20, kEdit + 1);
        SetFocus(other);
      },
      {[&] { plat::testing::MouseDown(spin_, UpArrow().x, UpArrow().y); },
       [&] {
         focusWhileHeld = GetFocus();
         captureWhileHeld = GetCapture();
         plat::testing::MouseUp(spin_, UpArrow().x, UpArrow().y);
       },
       [&] {
         DWORD s = 0, e = 0;
         SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
         sel = {s, e};
         plat::testing::Type(L"7");
       },
       [&] { typed = WindowText(edit_); }});
  EXPECT_EQ(focusWhileHeld, edit_);
  EXPECT_EQ(captureWhileHeld, spin_);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(sel, (std::pair<DWORD, DWORD>{0, 3})) << "641 selected";
  EXPECT_EQ(typed, L"7");
}

// The margin boxes before an image is loaded: the platform's initial range (100 down to 0, so up
// counts down) and an empty box that reads as 0, so up wraps to 100 at once. Held, the arrow
// steps again after 500 ms and then every 50 ms, as Wine's control was timed (31 steps in the
// first 2 s; the documented accelerations change the step only after 2 s). The control holds the
// mouse until the release.
TEST_F(UpDownTest, HeldArrowRepeatsAfterAPauseAndHoldsTheMouse) {
  std::vector<std::pair<int, std::wstring>> changes;  // (ms held, text) where the text changed
  std::vector<HWND> captures;
  std::wstring last;
  auto steps = Hold(true, 1500, [&](int held) {
    captures.push_back(GetCapture());
    std::wstring text = WindowText(edit_);
    if (text != last) changes.emplace_back(held, text);
    last = text;
  });
  std::wstring atRelease, later;
  std::vector<int> scrollCodes;
  steps.push_back([&] {
    atRelease = WindowText(edit_);
    scrollCodes = Codes(WM_VSCROLL);
    plat::testing::AdvanceClock(1000);
  });
  steps.push_back([&] { later = WindowText(edit_); });
  RunSteps([&] { Make(); }, steps);

  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[0], (std::pair<int, std::wstring>{500, L"100"})) << "the press steps at once";
  EXPECT_EQ(changes[1], (std::pair<int, std::wstring>{550, L"99"})) << "the repeat waits 500 ms";
  for (size_t i = 2; i < changes.size(); ++i)
    EXPECT_EQ(changes[i].first - changes[i - 1].first, 50)
        << "then every 50 ms, at " << changes[i].first;
  EXPECT_EQ(atRelease, L"80");
  EXPECT_EQ(later, L"80") << "the release ends the repeat";
  for (HWND c : captures) EXPECT_EQ(c, spin_);
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_FALSE(scrollCodes.empty());
  EXPECT_EQ(scrollCodes.back(), SB_ENDSCROLL);
  EXPECT_EQ(std::count(scrollCodes.begin(), scrollCodes.end(), SB_ENDSCROLL), 1);
}

// The documented default accelerations: steps of 1, of 5 from 2 s held, of 20 from 5 s.
TEST_F(UpDownTest, HeldArrowStepsGrowWithTheDefaultAccelerations) {
  std::vector<std::pair<int, int>> changes;  // (ms held, position)
  int last = 50000;
  auto steps = Hold(true, 6000, [&](int held) {
    int pos = std::stoi(WindowText(edit_));
    if (pos != last) changes.emplace_back(held, pos - last);
    last = pos;
  });
  RunSteps(
      [&] {
        Make();
        SendMessageW(spin_, UDM_SETRANGE32, 0, 100000);
        SendMessageW(spin_, UDM_SETPOS32, 0, 50000);
      },
      steps);
  ASSERT_GT(changes.size(), 100u);
  for (auto [held, step] : changes) {
    // A change seen at a turn was made at the turn before it.
    int madeAt = held == 500 ? 0 : held - 50;
    int want = madeAt >= 5000 ? 20 : madeAt >= 2000 ? 5 : 1;
    ASSERT_EQ(step, want) << "made at " << madeAt << " ms";
  }
  EXPECT_EQ(changes.back().second, 20);
}

TEST_F(UpDownTest, SetAccelReplacesTheStepsAndGetAccelReadsThemBack) {
  Make();
  UDACCEL got[4] = {};
  ASSERT_EQ(SendMessageW(spin_, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(got)), 3);
  EXPECT_EQ(got[0].nSec, 0u);
  EXPECT_EQ(got[0].nInc, 1u);
  EXPECT_EQ(got[1].nSec, 2u);
  EXPECT_EQ(got[1].nInc, 5u);
  EXPECT_EQ(got[2].nSec, 5u);
  EXPECT_EQ(got[2].nInc, 20u);
  EXPECT_EQ(SendMessageW(spin_, UDM_GETACCEL, 0, 0), 3) << "the count alone";

  UDACCEL mine[2] = {{0, 3}, {1, 7}};
  EXPECT_TRUE(SendMessageW(spin_, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(mine)));
  UDACCEL one[1] = {};
  EXPECT_EQ(SendMessageW(spin_, UDM_GETACCEL, 1, reinterpret_cast<LPARAM>(one)), 2)
      << "copies no more than asked";
  EXPECT_EQ(one[0].nInc, 3u);
  EXPECT_FALSE(SendMessageW(spin_, UDM_SETACCEL, 0, reinterpret_cast<LPARAM>(mine)));
  EXPECT_FALSE(SendMessageW(spin_, UDM_SETACCEL, 2, 0));
  EXPECT_EQ(SendMessageW(spin_, UDM_GETACCEL, 0, 0), 2) << "a refused table leaves the old one";

  // The first acceleration is the step of a click and of an arrow key.
  Range(0, 100);
  SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(10, 0));
  SendMessageW(spin_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(UpArrow().x, UpArrow().y));
  SendMessageW(spin_, WM_LBUTTONUP, 0, MAKELPARAM(UpArrow().x, UpArrow().y));
  EXPECT_EQ(WindowText(edit_), L"13");
  SendMessageW(edit_, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageW(edit_, WM_KEYUP, VK_DOWN, 1);
  EXPECT_EQ(WindowText(edit_), L"10");
}

// Held down and moved off the arrow, the control keeps the mouse but stops repeating until the
// pointer is back on that arrow.
TEST_F(UpDownTest, RepeatPausesWhileThePointerIsOffTheArrow) {
  std::wstring beforeLeaving, whileAway, back;
  RunSteps(
      [&] {
        Make();
        Range(0, 1000);
        SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(500, 0));
      },
      {[&] { plat::testing::MouseDown(spin_, UpArrow().x, UpArrow().y); },
       [&] { plat::testing::AdvanceClock(540); },
       [&] {
         beforeLeaving = WindowText(edit_);
         plat::testing::MouseMove(spin_, 40, -30);
       },
       [&] { plat::testing::AdvanceClock(300); }, [&] { plat::testing::AdvanceClock(300); },
       [&] {
         whileAway = WindowText(edit_);
         EXPECT_EQ(GetCapture(), spin_);
         plat::testing::MouseMove(spin_, UpArrow().x, UpArrow().y);
       },
       [&] { plat::testing::AdvanceClock(100); },
       [&] {
         back = WindowText(edit_);
         plat::testing::MouseUp(spin_, UpArrow().x, UpArrow().y);
       }});
  EXPECT_EQ(beforeLeaving, L"502");
  EXPECT_EQ(whileAway, beforeLeaving);
  EXPECT_EQ(back, L"503");
}

// Aligned, the control is 16 pixels wide whatever it was made with, the buddy narrows by as much,
// and the control overlaps the buddy's new right edge by 2 pixels, as Wine was seen to place the
// margin spins (the documentation says only that it sits at the buddy's edge and the buddy
// narrows for it).
TEST_F(UpDownTest, AlignRightPutsTheControlAtTheBuddysRightEdgeAndNarrowsTheBuddy) {
  MakeParent();
  HWND edit = Child(L"Edit", L"", 0, 20, 10, 52, 24, kEdit);
  HWND spin = Child(UPDOWN_CLASSW, L"", UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 200, 100, 25, 30, kSpin);
  HWND first = Child(L"Edit", L"", 0, 20, 60, 40, 20, kEdit + 1);
  EXPECT_EQ(SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(first), 0), 0);
  EXPECT_EQ(SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0),
            reinterpret_cast<LRESULT>(first))
      << "returns the previous buddy";
  RECT e, s;
  GetWindowRect(edit, &e);
  GetWindowRect(spin, &s);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&e), 2);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&s), 2);
  EXPECT_EQ(e.left, 20);
  EXPECT_EQ(e.right - e.left, 52 - 16);
  EXPECT_EQ(s.left, e.right - 2);
  EXPECT_EQ(s.right - s.left, 16);
  EXPECT_EQ(s.top, e.top);
  EXPECT_EQ(s.bottom - s.top, 24);
}

// The wheel over the control or over its buddy steps it one step a notch, with the notifications
// of an arrow click but no SB_ENDSCROLL, each message on its own (half notches are dropped, not
// carried over), and not at all with Ctrl or Shift held; past the end it wraps as an arrow does;
// the focus stays where it was. Observed
// under Wine (tools/wine/dialog-probe.cpp, "wheel"), the pointer over either window.
TEST_F(UpDownTest, TheWheelStepsOneANotchOverTheControlOrItsBuddy) {
  struct Case {
    bool overBuddy;
    int start, delta;
    UINT keys;
    int want;
    bool steps;
  } cases[] = {{false, 5, 120, 0, 6, true},         {false, 5, -120, 0, 4, true},
               {false, 5, 240, 0, 7, true},         {false, 5, 360, 0, 8, true},
               {false, 5, 60, 0, 5, false},         {false, 5, 180, 0, 6, true},
               {true, 5, 120, 0, 6, true},          {true, 5, -240, 0, 3, true},
               {true, 5, 60, 0, 5, false},          {false, 5, 120, MK_CONTROL, 5, false},
               {false, 5, 120, MK_SHIFT, 5, false}, {false, 400, 120, 0, 0, true}};
  for (const Case& c : cases) {
    std::wstring text;
    std::vector<UINT> order;
    HWND focusAfter = nullptr, button = nullptr;
    RunSteps(
        [&] {
          Make();
          Range(0, 400);
          SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(c.start, 0));
          button = Child(L"Button", L"x", WS_TABSTOP, 20, 60, 50, 20, 2001);
          SetFocus(button);
        },
        {[&] {
           Clear();
           HWND over = c.overBuddy ? edit_ : spin_;
           if (c.keys) {
             SendMessageW(over, WM_MOUSEWHEEL, MAKEWPARAM(c.keys, static_cast<WORD>(c.delta)), 0);
           } else {
             plat::testing::Wheel(over, c.delta, 4, 4);
           }
         },
         [&] {
           text = WindowText(edit_);
           focusAfter = GetFocus();
           for (const Event& e : Parent().events) {
             if (e.msg == WM_NOTIFY || e.msg == WM_VSCROLL) order.push_back(e.msg);
             if (e.msg == WM_VSCROLL) {
               EXPECT_EQ(e.code, SB_THUMBPOSITION);
             }
           }
         }});
    EXPECT_EQ(text, std::to_wstring(c.want)) << c.delta << (c.overBuddy ? " over the buddy" : "");
    if (!c.steps) {
      EXPECT_TRUE(order.empty()) << c.delta;
    } else {
      EXPECT_EQ(order, (std::vector<UINT>{WM_NOTIFY, WM_VSCROLL})) << c.delta;
    }
    EXPECT_EQ(focusAfter, button);
    DestroyWindow(parent_);
  }
}

// The look of the margin boxes' spinner, pixel for pixel as Wine draws it (tools/wine/dialog-probe.cpp,
// "spin aligned 12 du"): the buddy's sunken edge carried on around it, two buttons with a raised
// edge and an arrow of three rows each. Letters name the system colours: W highlight, L light,
// F face, S shadow, D dark shadow, T button text.
// The spinner's pixels as letters of the system colours: W highlight, L light, F face, S shadow,
// D dark shadow, T button text.
std::vector<std::string> Letters(HWND w) {
  RECT rc;
  GetClientRect(w, &rc);
  struct {
    int index;
    char c;
  } keys[] = {{COLOR_BTNHIGHLIGHT, 'W'}, {COLOR_3DLIGHT, 'L'},    {COLOR_BTNFACE, 'F'},
              {COLOR_BTNSHADOW, 'S'},    {COLOR_3DDKSHADOW, 'D'}, {COLOR_BTNTEXT, 'T'}};
  std::vector<std::string> rows;
  for (int y = 0; y < rc.bottom; ++y) {
    std::string row;
    for (int x = 0; x < rc.right; ++x) {
      uint32_t p = plat::testing::ClientPixel(w, x, y);
      char ch = '.';
      for (auto& k : keys)
        if (Pixel(GetSysColor(k.index)) == p) {
          ch = k.c;
          break;
        }
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

// The look of the margin boxes' spinner, pixel for pixel as Wine draws it (tools/wine/dialog-probe.cpp,
// "spin aligned 12 du"): the buddy's sunken edge carried on around it, two buttons with a raised
// edge and an arrow of three rows each; a pressed button's edge the other way round and its arrow
// a pixel down and right.
TEST_F(UpDownTest, AlignedSpinnerLooksAsThePlatformDrawsIt) {
  const std::vector<std::string> top = {"SSSSSSSSSSSSSSSW", "DDDDDDDDDDDDDDLW"};
  const std::vector<std::string> up = {"FFLLLLLLLLLLLDLW", "FFLWWWWWWWWWSDLW", "FFLWFFFTFFFFSDLW",
                                       "FFLWFFTTTFFFSDLW", "FFLWFTTTTTFFSDLW", "FFLWFFFFFFFFSDLW",
                                       "FFLSSSSSSSSSSDLW", "FFDDDDDDDDDDDDLW"};
  const std::vector<std::string> down = {"FFLLLLLLLLLLLDLW", "FFLWWWWWWWWWSDLW", "FFLWFTTTTTFFSDLW",
                                         "FFLWFFTTTFFFSDLW", "FFLWFFFTFFFFSDLW", "FFLWFFFFFFFFSDLW",
                                         "FFLSSSSSSSSSSDLW", "FFDDDDDDDDDDDDLW"};
  const std::vector<std::string> upPressed = {"FFDDDDDDDDDDDWLW", "FFDSSSSSSSSSLWLW",
                                              "FFDSFFFFFFFFLWLW", "FFDSFFFFTFFFLWLW",
                                              "FFDSFFFTTTFFLWLW", "FFDSFFTTTTTFLWLW",
                                              "FFDLLLLLLLLLLWLW", "FFWWWWWWWWWWWWLW"};
  const std::vector<std::string> downPressed = {"FFDDDDDDDDDDDWLW", "FFDSSSSSSSSSLWLW",
                                                "FFDSFFFFFFFFLWLW", "FFDSFFTTTTTFLWLW",
                                                "FFDSFFFTTTFFLWLW", "FFDSFFFFTFFFLWLW",
                                                "FFDLLLLLLLLLLWLW", "FFWWWWWWWWWWWWLW"};
  const std::vector<std::string> bottom = {"LLLLLLLLLLLLLLLW", "WWWWWWWWWWWWWWWW"};
  auto join = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> all = top;
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), bottom.begin(), bottom.end());
    return all;
  };
  std::vector<std::string> still, upHeld, downHeld;
  RunSteps([&] { Make(); },
           {[&] { still = Letters(spin_); }, [&] { plat::testing::MouseDown(spin_, 8, 4); },
            [&] {
              upHeld = Letters(spin_);
              plat::testing::MouseUp(spin_, 8, 4);
            },
            [&] { plat::testing::MouseDown(spin_, 8, 15); },
            [&] {
              downHeld = Letters(spin_);
              plat::testing::MouseUp(spin_, 8, 15);
            }});
  EXPECT_EQ(still, join(up, down));
  EXPECT_EQ(upHeld, join(upPressed, down));
  EXPECT_EQ(downHeld, join(up, downPressed));
}

}  // namespace
}  // namespace ctltest
