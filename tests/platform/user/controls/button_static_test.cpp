// Push buttons (mouse, Space, BM_CLICK, dialog codes) and statics (hit testing with and without
// SS_NOTIFY, the sunken edge).
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

constexpr int kButton = 1;
constexpr int kStatic = 2030;

class ButtonTest : public ControlTest {
 protected:
  HWND MakeButton(DWORD style = BS_PUSHBUTTON | WS_TABSTOP) {
    MakeParent();
    button_ = Child(L"BUTTON", L"\x30c8\x30ea\x30e0(&T)", style, 20, 20, 80, 24, kButton);
    return button_;
  }
  int Clicks() {
    int n = 0;
    for (const Event& e : Parent().events)
      if (e.msg == WM_COMMAND && e.id == kButton && e.code == BN_CLICKED) ++n;
    return n;
  }
  HWND button_ = nullptr;
};

TEST_F(ButtonTest, ClickNeedsPressAndReleaseInside) {
  int afterClick = -1, afterDragOut = -1;
  LRESULT stateWhileDown = 0;
  HWND focus = nullptr;
  RunSteps([&] { MakeButton(); },
           {[&] { plat::testing::Click(button_); },
            [&] {
              afterClick = Clicks();
              focus = GetFocus();
              plat::testing::MouseDown(button_, 10, 10);
            },
            [&] {
              stateWhileDown = SendMessageW(button_, BM_GETSTATE, 0, 0);
              plat::testing::MouseMove(button_, 200, 10);
            },
            [&] { plat::testing::MouseUp(button_, 200, 10); }, [&] { afterDragOut = Clicks(); }});
  EXPECT_EQ(afterClick, 1);
  EXPECT_EQ(focus, button_) << "a click takes the focus";
  EXPECT_TRUE(stateWhileDown & BST_PUSHED);
  EXPECT_EQ(afterDragOut, 1) << "released outside: no click";
  EXPECT_FALSE(SendMessageW(button_, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ButtonTest, SpaceClicksOnRelease) {
  int afterDown = -1, afterUp = -1;
  RunSteps(
      [&] {
        MakeButton();
        SetFocus(button_);
      },
      {[&] { plat::testing::KeyDown(VK_SPACE); },
       [&] {
         afterDown = Clicks();
         plat::testing::KeyUp(VK_SPACE);
       },
       [&] { afterUp = Clicks(); }});
  EXPECT_EQ(afterDown, 0);
  EXPECT_EQ(afterUp, 1);
}

TEST_F(ButtonTest, BmClickClicksAnEnabledButtonOnly) {
  MakeButton();
  SendMessageW(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  EnableWindow(button_, FALSE);
  SendMessageW(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonTest, DialogCodeFollowsTheDefaultStyle) {
  MakeButton(BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessageW(button_, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  SendMessageW(button_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageW(button_, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(button_, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE)
      << "only the button type changes";
  SendMessageW(button_, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(SendMessageW(button_, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(Clicks(), 0) << "BM_SETSTATE only changes the look";
}

TEST_F(ButtonTest, DefaultButtonHasTheThickFrame) {
  uint32_t plainCorner = 0, defaultCorner = 0;
  RunSteps(
      [&] {
        MakeParent();
        button_ = Child(L"BUTTON", L"A", BS_PUSHBUTTON, 20, 20, 60, 24, kButton);
        Child(L"BUTTON", L"B", BS_DEFPUSHBUTTON, 100, 20, 60, 24, kButton + 1);
      },
      {[&] {
        plainCorner = plat::testing::ClientPixel(button_, 0, 0);
        defaultCorner = plat::testing::ClientPixel(GetDlgItem(parent_, kButton + 1), 0, 0);
      }});
  EXPECT_EQ(plainCorner, 0xFFFFFFu) << "raised edge: highlight at the top-left";
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  EXPECT_EQ(defaultCorner,
            (uint32_t)GetRValue(frame) << 16 | GetGValue(frame) << 8 | GetBValue(frame))
      << "the default button's outer frame";
}

class StaticTest : public ControlTest {};

TEST_F(StaticTest, WithoutNotifyTheMousePassesToTheParent) {
  HWND plain = nullptr, notify = nullptr;
  RunSteps(
      [&] {
        MakeParent();
        plain = Child(L"STATIC", L"label", SS_LEFT, 10, 10, 100, 20, 65535);
        notify = Child(L"STATIC", L"", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, kStatic);
        EXPECT_EQ(SendMessageW(plain, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTTRANSPARENT);
        EXPECT_NE(SendMessageW(notify, WM_NCHITTEST, 0, MAKELPARAM(20, 50)), HTTRANSPARENT);
      },
      {[&] { plat::testing::Click(plain, 5, 5); }, [&] { plat::testing::Click(notify, 5, 5); }});
  std::vector<Event>& ev = Parent().events;
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg, static_cast<UINT>(WM_LBUTTONDOWN)) << "the click on the plain label";
  EXPECT_EQ(ev[0].code, 15);
  EXPECT_EQ(ev[0].value, 15);
  EXPECT_EQ(ev[1].msg, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(ev[1].id, kStatic);
  EXPECT_EQ(ev[1].code, STN_CLICKED);
}

TEST_F(StaticTest, SunkenGetsAOnePixelStaticEdge) {
  MakeParent();
  HWND sunken = Child(L"STATIC", L"", SS_LEFT | SS_NOTIFY | SS_SUNKEN, 10, 10, 160, 100, kStatic);
  HWND flat = Child(L"STATIC", L"", SS_LEFT, 10, 120, 160, 100, kStatic + 1);
  EXPECT_TRUE(GetWindowLongW(sunken, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  EXPECT_FALSE(GetWindowLongW(flat, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  RECT w, c;
  GetWindowRect(sunken, &w);
  GetClientRect(sunken, &c);
  EXPECT_EQ(w.right - w.left, 160);
  EXPECT_EQ(c.right, 158);
  EXPECT_EQ(c.bottom, 98);
}

TEST_F(StaticTest, SetTextRepaintsOnTheParentsBackground) {
  HWND label = nullptr;
  uint32_t background = 1;
  int inkBefore = -1, inkAfter = -1;
  auto ink = [&] {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 100; ++x) n += plat::testing::ClientPixel(label, x, y) != background;
    return n;
  };
  RunSteps(
      [&] {
        MakeParent();
        label = Child(L"STATIC", L"", SS_LEFT, 10, 10, 100, 30, 65535);
      },
      {[&] {
         background = plat::testing::ClientPixel(label, 2, 2);
         inkBefore = ink();
         SetWindowTextW(label, L"WWW");
       },
       [&] { inkAfter = ink(); }});
  EXPECT_EQ(background, Pixel(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(inkBefore, 0);
  EXPECT_GT(inkAfter, 0) << "the new text was painted";
}

}  // namespace
}  // namespace ctltest
