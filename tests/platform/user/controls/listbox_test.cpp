// The list box as the file list uses it: entries in order, one selection, WM_VKEYTOITEM replies,
// clicks and double-clicks, the wheel, integral height and the scroll bar that shows only when
// needed.
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

constexpr int kList = 2001;
constexpr DWORD kFileListStyle = WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT;

class ListBoxTest : public ControlTest {
 protected:
  HWND MakeList(DWORD style = kFileListStyle, int height = 120) {
    MakeParent();
    list_ = Child(L"LISTBOX", L"ListBox", style, 10, 10, 160, height, kList);
    return list_;
  }
  void Add(std::initializer_list<const wchar_t*> items) {
    for (const wchar_t* s : items)
      SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(list_, msg, w, l); }
  std::wstring Item(int i) {
    LRESULT len = Send(LB_GETTEXTLEN, static_cast<WPARAM>(i));
    if (len == LB_ERR) return L"<err>";
    std::wstring s(static_cast<size_t>(len) + 1, L'\0');
    Send(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(len));
    return s;
  }
  HWND list_ = nullptr;
};

TEST_F(ListBoxTest, AddDeleteSelectCountAndReset) {
  MakeList();
  Add({L"c.jpg", L"a.jpg", L"b.jpg", L"a.jpg"});
  EXPECT_EQ(Send(LB_GETCOUNT), 4);
  EXPECT_EQ(Item(0), L"c.jpg") << "not sorted: in the order added";
  EXPECT_EQ(Item(3), L"a.jpg");
  EXPECT_EQ(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"z")), 4) << "returns the index";
  EXPECT_EQ(Send(LB_GETCURSEL), LB_ERR);
  EXPECT_EQ(Send(LB_SETCURSEL, 2), 2);
  EXPECT_EQ(Send(LB_GETCURSEL), 2);
  EXPECT_EQ(Send(LB_DELETESTRING, 0), 4) << "returns the new count";
  EXPECT_EQ(Send(LB_GETCURSEL), 1) << "the selection moves with its entry";
  EXPECT_EQ(Send(LB_DELETESTRING, 1), 3);
  EXPECT_EQ(Send(LB_GETCURSEL), LB_ERR) << "deleting the selected entry leaves nothing selected";
  EXPECT_EQ(Send(LB_DELETESTRING, 3), LB_ERR);
  EXPECT_EQ(Send(LB_DELETESTRING, static_cast<WPARAM>(-1)), LB_ERR);
  EXPECT_EQ(Send(LB_GETTEXTLEN, 7), LB_ERR);
  EXPECT_EQ(Send(LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(L"mid")), 1);
  EXPECT_EQ(Item(1), L"mid");
  EXPECT_EQ(Send(LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(L"x")), LB_ERR);
  EXPECT_EQ(Send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"MID")), 1);
  Send(LB_SETCURSEL, 0);
  Send(LB_RESETCONTENT);
  EXPECT_EQ(Send(LB_GETCOUNT), 0);
  EXPECT_EQ(Send(LB_GETCURSEL), LB_ERR);
  EXPECT_TRUE(Codes(WM_COMMAND).empty()) << "messages from the program notify nothing";
}

TEST_F(ListBoxTest, SortedListInsertsInOrder) {
  MakeList(kFileListStyle | LBS_SORT);
  Add({L"pear", L"Apple", L"fig"});
  EXPECT_EQ(Item(0), L"Apple");
  EXPECT_EQ(Item(1), L"fig");
  EXPECT_EQ(Item(2), L"pear");
}

TEST_F(ListBoxTest, SetCurSelOutsideTheListClearsTheSelection) {
  MakeList();
  Add({L"a", L"b", L"c"});
  struct Case {
    int index;
    LRESULT result;
    LRESULT cursel;
  } cases[] = {{1, 1, 1}, {3, LB_ERR, LB_ERR},  {2, 2, 2}, {-1, LB_ERR, LB_ERR},
               {0, 0, 0}, {100, LB_ERR, LB_ERR}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(LB_SETCURSEL, static_cast<WPARAM>(c.index)), c.result) << c.index;
    EXPECT_EQ(Send(LB_GETCURSEL), c.cursel) << c.index;
  }
}

TEST_F(ListBoxTest, VKeyToItemRepliesDecideWhatTheKeyDoes) {
  MakeList();
  Add({L"a", L"b", L"c", L"d", L"e", L"f"});
  struct Case {
    LRESULT reply;
    UINT vk;
    int before;
    int after;
  } cases[] = {
      {-2, VK_DOWN, 1, 1},  // the parent handled it
      {-1, VK_DOWN, 1, 2},  // default action from the caret item
      {-1, VK_UP, 1, 0},    {-1, VK_HOME, 4, 0},
      {-1, VK_END, 1, 5},   {3, VK_DOWN, 1, 4},  // default action from the item the parent names
      {1, VK_DELETE, 4, 4},                      // a key with no default action changes nothing
      {1, 'A', 4, 4},       {9, VK_DOWN, 2, 2},  // beyond the list: nothing
  };
  for (const Case& c : cases) {
    Send(LB_SETCURSEL, static_cast<WPARAM>(c.before));
    Parent().vkeyReply = c.reply;
    Clear();
    Send(WM_KEYDOWN, c.vk, 0);
    ASSERT_FALSE(Parent().events.empty());
    const Event& ev = Parent().events.front();
    EXPECT_EQ(ev.msg, static_cast<UINT>(WM_VKEYTOITEM));
    EXPECT_EQ(ev.code, static_cast<int>(c.vk)) << "low word: the key";
    EXPECT_EQ(ev.value, c.before) << "high word: the caret index";
    EXPECT_EQ(Parent().lastVKeyList, list_);
    EXPECT_EQ(Send(LB_GETCURSEL), c.after) << "reply " << c.reply << " key " << c.vk;
    std::vector<int> codes = Codes(WM_COMMAND);
    EXPECT_EQ(codes.size(), c.after != c.before ? 1u : 0u);
    if (!codes.empty()) {
      EXPECT_EQ(codes[0], LBN_SELCHANGE);
    }
  }
}

TEST_F(ListBoxTest, ClickSelectsAndFocusesDoubleClickSendsDblClk) {
  int height = 0;
  HWND focusAfterClick = nullptr;
  LRESULT selAfterClick = 0, selAfterDouble = 0;
  RunSteps(
      [&] {
        MakeList();
        Add({L"a", L"b", L"c"});
        height = static_cast<int>(Send(LB_GETITEMHEIGHT));
      },
      {[&] { plat::testing::Click(list_, 20, height * 2 + 2); },
       [&] {
         focusAfterClick = GetFocus();
         selAfterClick = Send(LB_GETCURSEL);
         plat::testing::AdvanceClock(1000);
         Clear();
         plat::testing::DoubleClick(list_, 20, height + 2);
       },
       [&] { selAfterDouble = Send(LB_GETCURSEL); }});
  EXPECT_EQ(focusAfterClick, list_);
  EXPECT_EQ(selAfterClick, 2);
  EXPECT_EQ(selAfterDouble, 1);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(ListBoxTest, IntegralHeightTrimsToWholeItems) {
  struct Case {
    DWORD style;
    int height;
    bool whole;
  } cases[] = {{kFileListStyle, 125, true}, {kFileListStyle | LBS_NOINTEGRALHEIGHT, 125, false}};
  for (const Case& c : cases) {
    MakeList(c.style, c.height);
    int item = static_cast<int>(Send(LB_GETITEMHEIGHT));
    ASSERT_GT(item, 0);
    ASSERT_NE(c.height % item, 0) << "the fixture height must not already be whole items";
    RECT rc;
    GetClientRect(list_, &rc);
    if (c.whole) {
      EXPECT_EQ(rc.bottom % item, 0);
      EXPECT_GT(rc.bottom, c.height - item);
    } else {
      EXPECT_EQ(rc.bottom, c.height);
    }
    DestroyWindow(parent_);
  }
}

// Moving the list (as the dialog's rescaling does) asks for a new height, trimmed to whole rows; a
// later font change gives new rows but keeps the height (as under Wine), and the next move trims
// to the new rows.
TEST_F(ListBoxTest, IntegralHeightFollowsAMoveNotAFontChange) {
  MakeList(kFileListStyle, 125);
  int item = static_cast<int>(Send(LB_GETITEMHEIGHT));
  MoveWindow(list_, 10, 10, 160, 301, TRUE);
  RECT rc;
  GetClientRect(list_, &rc);
  EXPECT_EQ(rc.bottom, 301 / item * item);
  HFONT font =
      CreateFontW(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  int bigItem = static_cast<int>(Send(LB_GETITEMHEIGHT));
  EXPECT_GT(bigItem, item);
  GetClientRect(list_, &rc);
  EXPECT_EQ(rc.bottom, 301 / item * item);
  MoveWindow(list_, 10, 10, 160, 300, TRUE);
  GetClientRect(list_, &rc);
  EXPECT_EQ(rc.bottom, 300 / bigItem * bigItem);
  DestroyWindow(parent_);
  DeleteObject(font);
}

// Made with both bars (the file list), the list is trimmed once with the horizontal bar still there
// and again once it is gone, so a height of whole rows loses a row; with one bar or none it is
// trimmed once. Heights measured under Wine in rows of the system font's 16 pixels, with its
// 17-pixel scroll bars (tools/wine/dialog-probe.cpp, "list created").
TEST_F(ListBoxTest, IntegralHeightAtCreationCountsTheHorizontalBarUntilItGoes) {
  ASSERT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
  struct Case {
    DWORD bars;
    std::vector<std::pair<int, int>> heights;
  } cases[] = {
      {WS_VSCROLL | WS_HSCROLL,
       {{15, 15},
        {16, 16},
        {17, 16},
        {32, 32},
        {33, 32},
        {48, 32},
        {49, 48},
        {100, 96},
        {176, 160},
        {177, 176},
        {192, 176},
        {193, 192},
        {208, 192},
        {209, 208},
        {224, 208}}},
      {WS_VSCROLL,
       {{15, 15}, {17, 16}, {48, 48}, {100, 96}, {176, 176}, {192, 192}, {208, 208}, {209, 208}}},
      {WS_HSCROLL, {{48, 48}, {192, 192}, {208, 208}}},
      {0, {{48, 48}, {100, 96}, {208, 208}}},
  };
  for (const Case& c : cases) {
    MakeParent();
    for (auto [asked, got] : c.heights) {
      list_ = Child(L"LISTBOX", L"", c.bars | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 0, 0, 160, asked,
                    kList);
      ASSERT_EQ(Send(LB_GETITEMHEIGHT), 16);
      RECT wr;
      GetWindowRect(list_, &wr);
      EXPECT_EQ(wr.bottom - wr.top, got)
          << "bars " << std::hex << c.bars << std::dec << ", asked " << asked;
      DestroyWindow(list_);
    }
    DestroyWindow(parent_);
  }
}

TEST_F(ListBoxTest, ScrollBarOnlyWhenItemsDoNotFitAndSelectionScrollsIntoView) {
  MakeList(kFileListStyle, 100);
  RECT rc;
  GetClientRect(list_, &rc);
  int full = rc.right;
  int visible = rc.bottom / static_cast<int>(Send(LB_GETITEMHEIGHT));
  for (int i = 0; i < visible; ++i) Add({L"entry"});
  GetClientRect(list_, &rc);
  EXPECT_EQ(rc.right, full) << "everything fits: no bar";
  Add({L"one more", L"and another"});
  GetClientRect(list_, &rc);
  EXPECT_EQ(rc.right, full - GetSystemMetrics(SM_CXVSCROLL));
  Send(LB_SETCURSEL, static_cast<WPARAM>(visible + 1));
  EXPECT_EQ(Send(LB_GETTOPINDEX), 2);
  SendMessageW(list_, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(Send(LB_GETTOPINDEX), 0);
  SendMessageW(list_, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Send(LB_GETTOPINDEX), 1);
  SendMessageW(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(Send(LB_GETTOPINDEX), 0);
  Send(LB_RESETCONTENT);
  GetClientRect(list_, &rc);
  EXPECT_EQ(rc.right, full);
}

// The wheel scrolls the system's lines per notch (3, the platform's default), parts of a notch
// adding up; it reaches the list under the pointer also while another window has the focus.
TEST_F(ListBoxTest, WheelScrollsTheSystemsLinesPerNotch) {
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, nullptr, 0));
  std::vector<LRESULT> tops;
  HWND other = nullptr;
  auto top = [&] { tops.push_back(Send(LB_GETTOPINDEX)); };
  RunSteps(
      [&] {
        MakeList();
        for (int i = 0; i < 40; ++i) Add({L"photo.jpg"});
        other = Child(L"EDIT", L"", WS_TABSTOP, 200, 10, 60, 20, kList + 1);
        SetFocus(list_);
      },
      {[&] { plat::testing::Wheel(list_, -WHEEL_DELTA, 20, 20); },
       [&] {
         top();
         plat::testing::Wheel(list_, -WHEEL_DELTA / 2, 20, 20);
       },
       [&] {
         top();
         plat::testing::Wheel(list_, -WHEEL_DELTA / 2, 20, 20);
       },
       [&] {
         top();
         plat::testing::Wheel(list_, WHEEL_DELTA, 20, 20);
       },
       [&] {
         top();
         SetFocus(other);
         plat::testing::Wheel(list_, -WHEEL_DELTA, 20, 20);  // over the list, the focus elsewhere
       },
       [&] { top(); }});
  EXPECT_EQ(tops, (std::vector<LRESULT>{3, 3, 6, 3, 6}));
}

TEST_F(ListBoxTest, ItemRectAndItemFromPoint) {
  MakeList();
  Add({L"a", L"b", L"c"});
  int h = static_cast<int>(Send(LB_GETITEMHEIGHT));
  RECT r{};
  EXPECT_EQ(Send(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, h);
  EXPECT_EQ(r.bottom, 2 * h);
  EXPECT_EQ(Send(LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), MAKELONG(1, 0));
  EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 3 * h + 1)), MAKELONG(2, 1))
      << "below the last";
  EXPECT_EQ(SendMessageW(list_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

}  // namespace
}  // namespace ctltest
