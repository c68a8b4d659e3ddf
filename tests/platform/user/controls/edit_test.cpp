// The edit control: change notifications (order, timing, once per change), ES_NUMBER, the keyboard
// and mouse editing a person does, the clipboard and the text limit.
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

using plat::testing::Chord;
using plat::testing::Key;
using plat::testing::Type;

constexpr int kEdit = 100;

class EditTest : public ControlTest {
 protected:
  HWND MakeEdit(DWORD style = ES_AUTOHSCROLL, const wchar_t* text = L"") {
    MakeParent();
    edit_ = Child(L"EDIT", text, style, 10, 10, 120, 22, kEdit);
    return edit_;
  }
  std::pair<DWORD, DWORD> Sel() {
    DWORD s = 0, e = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {s, e};
  }
  HWND edit_ = nullptr;
};

// The margin handlers read the text back while EN_UPDATE is being handled, so the new text must
// already be in place then, and both codes must have arrived when WM_SETTEXT returns, also for a
// text equal to the old one.
TEST_F(EditTest, SetTextSendsUpdateThenChangeInsideTheCall) {
  MakeEdit(ES_NUMBER | ES_AUTOHSCROLL);
  struct Case {
    const wchar_t* text;
  } cases[] = {{L"12"}, {L"12"}, {L"0"}, {L""}};
  for (const Case& c : cases) {
    Clear();
    ASSERT_TRUE(SetWindowTextW(edit_, c.text));
    ASSERT_EQ(Parent().events.size(), 2u)
        << "text " << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(Parent().events[0].code, EN_UPDATE);
    EXPECT_EQ(Parent().events[1].code, EN_CHANGE);
    EXPECT_EQ(Parent().events[0].id, kEdit);
    EXPECT_EQ(Parent().events[0].text, c.text);
    EXPECT_EQ(WindowText(edit_), c.text);
  }
}

TEST_F(EditTest, TypingAndBackspaceNotifyOncePerChange) {
  std::vector<std::wstring> seen;
  RunSteps(
      [&] {
        MakeEdit(ES_NUMBER | ES_AUTOHSCROLL);
        SetFocus(edit_);
      },
      {[&] { Clear(); }, [&] { Type(L"250"); }, [&] { Key(VK_BACK); }, [&] { Key(VK_HOME); },
       [&] { Key(VK_BACK); },  // nothing before the caret: no change, no notification
       [&] {
         for (const Event& e : Parent().events)
           if (e.code == EN_CHANGE) seen.push_back(e.text);
         EXPECT_EQ(Codes(WM_COMMAND).size(), 8u);
       }});
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"2", L"25", L"250", L"25"}));
}

// ES_NUMBER holds back typed characters that are not digits, without a sound. A paste is taken
// as it is: the platform documents that ES_NUMBER does not stop pasting, so "12ab" goes in and
// whoever reads the number (an up-down) finds it is not one.
TEST_F(EditTest, NumberStyleRefusesTypedLettersQuietlyButTakesAPasteAsItIs) {
  std::wstring afterTyping, afterPaste, afterShortcutPaste;
  plat::testing::ClearBeeps();
  RunSteps(
      [&] {
        MakeEdit(ES_NUMBER | ES_AUTOHSCROLL);
        SetFocus(edit_);
      },
      {[&] { Type(L"1a-2 b"); },
       [&] {
         afterTyping = WindowText(edit_);
         plat::backend::Current()->SetClipboardText(L"3x");
         SendMessageW(edit_, WM_PASTE, 0, 0);
       },
       [&] {
         afterPaste = WindowText(edit_);
         SendMessageW(edit_, EM_SETSEL, 0, -1);
         plat::backend::Current()->SetClipboardText(L"12ab\r\nnext line");
         Chord({VK_CONTROL}, 'V');
       },
       [&] { afterShortcutPaste = WindowText(edit_); }});
  EXPECT_EQ(afterTyping, L"12");
  EXPECT_EQ(afterPaste, L"123x");
  EXPECT_EQ(afterShortcutPaste, L"12ab") << "the first line replaces the selection";
  EXPECT_TRUE(plat::testing::Beeps().empty());
  EXPECT_TRUE(plat::testing::SystemSounds().empty());
}

TEST_F(EditTest, KeyboardSelectionIsReplacedByTyping) {
  std::wstring text;
  std::pair<DWORD, DWORD> sel;
  RunSteps(
      [&] {
        MakeEdit(ES_AUTOHSCROLL, L"abcdef");
        SetFocus(edit_);
        SendMessageW(edit_, EM_SETSEL, 1, 1);
      },
      {[&] { Chord({VK_SHIFT}, VK_RIGHT); }, [&] { Chord({VK_SHIFT}, VK_RIGHT); },
       [&] { sel = Sel(); }, [&] { Type(L"X"); }, [&] { Key(VK_END); },
       [&] { Chord({VK_SHIFT}, VK_HOME); }, [&] { Key(VK_DELETE); }, [&] { Type(L"q"); },
       [&] { Key(VK_LEFT); }, [&] { Key(VK_DELETE); }, [&] { text = WindowText(edit_); }});
  EXPECT_EQ(sel, (std::pair<DWORD, DWORD>{1, 3}));
  EXPECT_EQ(text, L"");
}

TEST_F(EditTest, SetSelGetSelAndReplaceSel) {
  MakeEdit(ES_AUTOHSCROLL, L"hello world");
  struct Case {
    int start, end;
    DWORD wantStart, wantEnd;
  } cases[] = {{0, -1, 0, 11}, {3, 1, 1, 3}, {6, 100, 6, 11}, {4, 4, 4, 4}};
  for (const Case& c : cases) {
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{c.wantStart, c.wantEnd})) << c.start << "," << c.end;
    EXPECT_EQ(SendMessageW(edit_, EM_GETSEL, 0, 0), MAKELONG(c.wantStart, c.wantEnd));
  }
  SendMessageW(edit_, EM_SETSEL, 0, 5);
  Clear();
  SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"goodbye"));
  EXPECT_EQ(WindowText(edit_), L"goodbye world");
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{7, 7}));
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
}

TEST_F(EditTest, LimitStopsTypingButNotSetText) {
  std::wstring typed;
  RunSteps(
      [&] {
        MakeEdit();
        EXPECT_EQ(SendMessageW(edit_, EM_GETLIMITTEXT, 0, 0), 32767);
        SendMessageW(edit_, EM_LIMITTEXT, 3, 0);
        SetFocus(edit_);
      },
      {[&] {
         Clear();
         Type(L"12345");
       },
       [&] {
         typed = WindowText(edit_);
         SetWindowTextW(edit_, L"abcdef");
       }});
  EXPECT_EQ(typed, L"123");
  std::vector<int> codes = Codes(WM_COMMAND);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 4);  // three digits, then the set
  EXPECT_EQ(SendMessageW(edit_, EM_GETLIMITTEXT, 0, 0), 3);
}

TEST_F(EditTest, WithoutAutoHScrollTypingStopsAtTheWidth) {
  std::wstring typed;
  RunSteps(
      [&] {
        MakeParent();
        edit_ = Child(L"EDIT", L"", 0, 10, 10, 40, 22, kEdit);
        SetFocus(edit_);
      },
      {[&] {
         Clear();
         Type(L"WWWWWWWWWWWWWWWWWWWW");
       },
       [&] { typed = WindowText(edit_); }});
  EXPECT_GT(typed.size(), 0u);
  EXPECT_LT(typed.size(), 20u);
  std::vector<int> codes = Codes(WM_COMMAND);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT),
            static_cast<long>(20 - typed.size()));
}

TEST_F(EditTest, ClipboardCopyCutPaste) {
  std::wstring clip, afterCut, afterPaste;
  RunSteps(
      [&] {
        MakeEdit(ES_AUTOHSCROLL, L"one two");
        SetFocus(edit_);
      },
      {[&] { Chord({VK_CONTROL}, 'A'); }, [&] { Chord({VK_CONTROL}, 'C'); },
       [&] {
         plat::backend::Current()->GetClipboardText(&clip);
         SendMessageW(edit_, EM_SETSEL, 0, 4);
         Chord({VK_CONTROL}, 'X');
       },
       [&] {
         afterCut = WindowText(edit_);
         Key(VK_END);
       },
       [&] { Chord({VK_CONTROL}, 'V'); }, [&] { afterPaste = WindowText(edit_); }});
  EXPECT_EQ(clip, L"one two");
  EXPECT_EQ(afterCut, L"two");
  EXPECT_EQ(afterPaste, L"twoone ");
}

TEST_F(EditTest, MouseClickPlacesCaretDragSelectsDoubleClickSelectsWord) {
  std::pair<DWORD, DWORD> afterClick, afterDrag, afterDouble;
  RunSteps([&] { MakeEdit(ES_AUTOHSCROLL, L"alpha beta"); },
           {[&] {
              // The caret position of the boundary between "alph" and "a", read from the control.
              int x = LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 4, 0));
              plat::testing::Click(edit_, x, 8);
            },
            [&] {
              afterClick = Sel();
              int x1 = LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 1, 0));
              int x2 = LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 8, 0));
              plat::testing::MouseDown(edit_, x1, 8);
              plat::testing::MouseMove(edit_, x2, 8);
              plat::testing::MouseUp(edit_, x2, 8);
            },
            [&] {
              afterDrag = Sel();
              int x = LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 7, 0));
              plat::testing::AdvanceClock(1000);
              plat::testing::DoubleClick(edit_, x + 1, 8);
            },
            [&] { afterDouble = Sel(); }});
  EXPECT_EQ(afterClick, (std::pair<DWORD, DWORD>{4, 4}));
  EXPECT_EQ(afterDrag, (std::pair<DWORD, DWORD>{1, 8}));
  EXPECT_EQ(afterDouble, (std::pair<DWORD, DWORD>{6, 10}));
}

TEST_F(EditTest, CaretIsShownOnlyWhileFocused) {
  HWND other = nullptr;
  uint32_t focused = 0, unfocused = 0;
  RunSteps(
      [&] {
        MakeEdit();
        other = Child(L"BUTTON", L"", 0, 10, 50, 50, 20, kEdit + 1);
        SetFocus(edit_);
      },
      {[&] {
         int x = LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 0, 0));
         focused = plat::testing::ClientPixel(edit_, x, 11);
         SetFocus(other);
       },
       [&] {
         int x = LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 0, 0));
         unfocused = plat::testing::ClientPixel(edit_, x, 11);
       }});
  EXPECT_EQ(focused, Pixel(GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_EQ(unfocused, Pixel(GetSysColor(COLOR_WINDOW)));
}

TEST_F(EditTest, FocusNotificationsAndDialogCode) {
  MakeEdit();
  HWND other = Child(L"EDIT", L"", 0, 10, 40, 50, 20, kEdit + 1);
  EXPECT_EQ(SendMessageW(edit_, WM_GETDLGCODE, 0, 0),
            DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  SetFocus(edit_);
  Clear();
  SetFocus(other);
  ASSERT_EQ(Parent().events.size(), 2u);
  EXPECT_EQ(Parent().events[0].id, kEdit);
  EXPECT_EQ(Parent().events[0].code, EN_KILLFOCUS);
  EXPECT_EQ(Parent().events[1].id, kEdit + 1);
  EXPECT_EQ(Parent().events[1].code, EN_SETFOCUS);
}

}  // namespace
}  // namespace ctltest
