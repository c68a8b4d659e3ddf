// Colours: each control asks its parent with the WM_CTLCOLOR* message the platform uses for it and
// paints its background with the brush it gets; list selection in the highlight colour.
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

class ColourTest : public ControlTest {};

TEST_F(ColourTest, BackgroundComesFromTheParentsAnswer) {
  struct Case {
    const wchar_t* cls;
    DWORD style;
    bool disable;
    UINT asks;
  } cases[] = {
      {L"Edit", ES_AUTOHSCROLL, false, WM_CTLCOLOREDIT},
      {L"Edit", ES_AUTOHSCROLL | ES_READONLY, false, WM_CTLCOLORSTATIC},
      {L"Edit", ES_AUTOHSCROLL, true, WM_CTLCOLORSTATIC},
      {L"Static", SS_LEFT, false, WM_CTLCOLORSTATIC},
      {L"ListBox", LBS_NOINTEGRALHEIGHT, false, WM_CTLCOLORLISTBOX},
  };
  const COLORREF red = RGB(255, 0, 0);
  for (const Case& c : cases) {
    HWND control = nullptr;
    uint32_t pixel = 0;
    HBRUSH brush = CreateSolidBrush(red);
    RunSteps(
        [&] {
          Parent().colorBrush = brush;
          MakeParent();
          control = Child(c.cls, L"", c.style, 10, 10, 80, 30, 7);
          if (c.disable) EnableWindow(control, FALSE);
        },
        {[&] { pixel = plat::testing::ClientPixel(control, 40, 25); }});
    EXPECT_EQ(pixel, Pixel(red)) << ::testing::PrintToString(std::wstring(c.cls)) << " " << c.style;
    std::vector<UINT>& asks = Parent().colorAsks;
    EXPECT_NE(std::find(asks.begin(), asks.end(), c.asks), asks.end());
    Parent() = ParentState{};
    DeleteObject(brush);
  }
}

TEST_F(ColourTest, SelectedEntryIsHighlighted) {
  HWND list = nullptr;
  uint32_t selected = 0, plain = 0;
  int h = 0;
  RunSteps(
      [&] {
        MakeParent();
        list = Child(L"ListBox", L"", LBS_NOTIFY, 10, 10, 120, 100, 1);
        for (const wchar_t* s : {L"a", L"b", L"c"})
          SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        h = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
      },
      {[&] {
        selected = plat::testing::ClientPixel(list, 100, h + h / 2);
        plain = plat::testing::ClientPixel(list, 100, h / 2);
      }});
  EXPECT_EQ(selected, Pixel(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(plain, Pixel(GetSysColor(COLOR_WINDOW)));
}

}  // namespace
}  // namespace ctltest
