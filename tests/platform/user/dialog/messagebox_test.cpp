// MessageBoxW as a user meets it: caption, text, buttons and their answers, Esc and the close box,
// the owner disabled meanwhile, the icon drawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/driver.h"
#include "tests/platform/user/dialog/dialog_fixture.h"

namespace t = plat::testing;
using dlgtest::TextOf;

namespace {

// Puts real message boxes on screen and answers them as a user would. A test gives the driver a
// body that blocks in MessageBoxW and a list of steps that run while the box is up. The steps find
// the box by its caption, copy what they see into locals captured by reference, and then press a
// key or click to end it. Most checks come after the run, against those copies, because the window
// is gone by then. Where a dialog handler is needed, it goes through the shared
// dlgtest::Proc::Fn(), which has to be set before the dialog opens and cleared afterwards.
HWND Box(const wchar_t* caption = L"Cap") { return t::FindTopLevel(caption); }

// Shows a message box and runs the steps while it is up; returns what MessageBoxW returned.
int Show(UINT type, std::vector<t::Step> steps, HWND owner = nullptr,
         const wchar_t* caption = L"Cap", const wchar_t* text = L"Hello") {
  // The body's return value becomes the run's exit code, so the answer passes through unchanged.
  return t::Run([&] { return MessageBoxW(owner, text, caption, type); }, std::move(steps)).exitCode;
}

TEST(MessageBox, ButtonsTextsAndAnswers) {
  struct Case {
    UINT type;
    // In button order and parallel to texts. The first id is also the one expected to hold the
    // focus.
    std::vector<int> ids;
    std::vector<std::wstring> texts;
  };
  const Case cases[] = {
      {MB_OK, {IDOK}, {L"OK"}},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, {L"OK", L"Cancel"}},
      {MB_YESNO, {IDYES, IDNO}, {L"Yes", L"No"}},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, {L"Yes", L"No", L"Cancel"}},
  };
  for (const Case& c : cases) {
    // A click ends the box, so each answer needs a box of its own: MB_YESNOCANCEL is shown three
    // times, the whole table eight times.
    for (int answer : c.ids) {
      std::vector<std::wstring> texts;
      std::wstring caption, body;
      int focused = 0;
      int r = Show(c.type, {[&] {
                     HWND box = Box();
                     // A failed ASSERT leaves only this step, not the test. The checks after Show
                     // still run.
                     ASSERT_NE(box, nullptr);
                     caption = TextOf(box);
                     // 0xFFFF is the id of the control that holds the message text.
                     body = TextOf(GetDlgItem(box, 0xFFFF));
                     for (int id : c.ids) texts.push_back(TextOf(GetDlgItem(box, id)));
                     // Read before the click, which ends the box and takes the focus with it.
                     focused = GetDlgCtrlID(GetFocus());
                     t::Click(GetDlgItem(box, answer));
                   }});
      EXPECT_EQ(r, answer) << "type " << c.type;
      EXPECT_EQ(texts, c.texts) << "type " << c.type;
      EXPECT_EQ(caption, L"Cap");
      EXPECT_EQ(body, L"Hello");
      EXPECT_EQ(focused, c.ids[0]) << "the first button has the focus";
    }
  }
}

TEST(MessageBox, EnterEscapeAndCloseBox) {
  struct Case {
    const char* name;
    UINT type;
    std::function<void()> act;
    int expected;  // 0: the box stays open (then No answers it)
  };
  const Case cases[] = {
      {"Enter presses the first button", MB_YESNO, [] { t::Key(VK_RETURN); }, IDYES},
      {"MB_DEFBUTTON2 makes the second the default", MB_OKCANCEL | MB_DEFBUTTON2,
       [] { t::Key(VK_RETURN); }, IDCANCEL},
      {"Esc with a lone OK answers OK", MB_OK, [] { t::Key(VK_ESCAPE); }, IDOK},
      {"Esc answers Cancel", MB_YESNOCANCEL, [] { t::Key(VK_ESCAPE); }, IDCANCEL},
      {"close box with a lone OK answers OK", MB_OK, [] { t::ClickCloseBox(Box()); }, IDOK},
      {"close box answers Cancel", MB_OKCANCEL, [] { t::ClickCloseBox(Box()); }, IDCANCEL},
      {"Esc does nothing without Cancel", MB_YESNO, [] { t::Key(VK_ESCAPE); }, 0},
      {"closing does nothing without Cancel", MB_YESNO, [] { t::RequestClose(Box()); }, 0},
  };
  for (const Case& c : cases) {
    bool openAfter = false;
    int r = Show(c.type, {c.act, [&] {
                            openAfter = Box() != nullptr;
                            if (openAfter) t::Click(GetDlgItem(Box(), IDNO));
                          }});
    if (c.expected) {
      EXPECT_EQ(r, c.expected) << c.name;
      EXPECT_FALSE(openAfter) << c.name;
    } else {
      EXPECT_TRUE(openAfter) << c.name;
      EXPECT_EQ(r, IDNO) << c.name;
    }
  }
}

TEST(MessageBox, YesNoHasNoCloseBox) {
  LONG yesNo = 0, ok = 0;
  Show(MB_YESNO, {[&] {
         // The style has to be read while the box exists; Enter then ends it, and the answer is
         // not used.
         yesNo = GetWindowLongW(Box(), GWL_STYLE);
         t::Key(VK_RETURN);
       }});
  Show(MB_OK, {[&] {
         ok = GetWindowLongW(Box(), GWL_STYLE);
         t::Key(VK_RETURN);
       }});
  EXPECT_FALSE(yesNo & WS_SYSMENU);
  // The MB_OK box is the counterpart: it shows that the bit is there when a box can be closed.
  EXPECT_TRUE(ok & WS_SYSMENU);
}

// An owner that is not a window: no box, the documented failure result 0 and
// ERROR_INVALID_WINDOW_HANDLE (Wine returns -1 with that error; the documentation wins).
TEST(MessageBox, OwnerThatIsNoWindowFails) {
  bool shown = false;
  DWORD error = 0;
  // Show is not used here because the error code has to be read inside the body, right after the
  // call.
  int r = t::Run(
              [&] {
                // Clears any earlier error, so the code read below comes from MessageBoxW.
                SetLastError(0);
                int res = MessageBoxW(reinterpret_cast<HWND>(0x1234), L"x", L"Cap", MB_OK);
                error = GetLastError();
                return res;
              },
              {[&] { shown = Box() != nullptr; }})
              .exitCode;
  EXPECT_EQ(r, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(shown);
}

TEST(MessageBox, NullCaptionIsError) {
  bool found = false;
  int r = t::Run([] { return MessageBoxW(nullptr, L"x", nullptr, MB_OK); }, {[&] {
                   found = Box(L"Error") != nullptr;
                   t::Key(VK_RETURN);
                 }})
              .exitCode;
  EXPECT_TRUE(found);
  EXPECT_EQ(r, IDOK);
}

// The box stands in the middle of the screen (the layer's work area is the whole screen) wherever
// its owner is, as the platform places message boxes and as Wine showed with owners at either
// corner (tools/wine/dialog-probe.cpp, "box owner at").
TEST(MessageBox, OwnerIsDisabledAndTheBoxCentredOnTheScreen) {
  support::Tmpl ownerTmpl(WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 20, 20, 300, 200,
                          L"Owner");
  const DLGTEMPLATE* po = ownerTmpl.Get();
  HWND owner = nullptr;
  bool enabledDuring = true, enabledAfter = false;
  RECT ownerRect{}, boxRect{};
  int r = t::Run(
              [&] {
                owner = CreateDialogIndirectParamW(nullptr, po, nullptr, dlgtest::Proc::Call, 0);
                int res = MessageBoxW(owner, L"Hello", L"Cap", MB_OKCANCEL | MB_ICONQUESTION);
                enabledAfter = IsWindowEnabled(owner);
                DestroyWindow(owner);
                return res;
              },
              {[&] {
                enabledDuring = IsWindowEnabled(owner);
                GetWindowRect(owner, &ownerRect);
                GetWindowRect(Box(), &boxRect);
                EXPECT_EQ(t::ActiveWindow(), Box());
                t::Click(GetDlgItem(Box(), IDCANCEL));
              }})
              .exitCode;
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(enabledAfter);
  EXPECT_NEAR((boxRect.left + boxRect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_LT(ownerRect.right, boxRect.left) << "the owner near the corner, the box not over it";
}

// Without an owner nothing is disabled: the program's dialog keeps taking input (and its handlers
// can run) while the box's own loop runs.
TEST(MessageBox, WithoutOwnerOtherWindowsStayLive) {
  support::Tmpl otherTmpl(WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 20, 20, 300, 200,
                          L"Other");
  const DLGTEMPLATE* po = otherTmpl.Get();
  HWND other = nullptr;
  bool enabledDuring = false;
  HWND boxOwner = reinterpret_cast<HWND>(1);
  int r = t::Run(
              [&] {
                other = CreateDialogIndirectParamW(nullptr, po, nullptr, dlgtest::Proc::Call, 0);
                int res = MessageBoxW(nullptr, L"Hello", L"Cap", MB_YESNO | MB_ICONQUESTION);
                DestroyWindow(other);
                return res;
              },
              {[&] {
                 enabledDuring = IsWindowEnabled(other);
                 boxOwner = GetWindow(Box(), GW_OWNER);
                 t::Click(other, 5, 5);  // the other window takes the click and comes to the front
               },
               [&] {
                 EXPECT_EQ(t::ActiveWindow(), other);
                 t::Click(GetDlgItem(Box(), IDNO));
               }})
              .exitCode;
  EXPECT_EQ(r, IDNO);
  EXPECT_TRUE(enabledDuring);
  EXPECT_EQ(boxOwner, nullptr);
}

// The icon sits left of the text; its colour tells which one it is.
TEST(MessageBox, IconsAreDrawnLeftOfTheText) {
  struct Case {
    UINT icon;
    uint32_t colourTest;
  };  // 0: no icon
  enum : uint32_t { kNone, kRed, kBlue, kYellow };
  const Case cases[] = {{0, kNone},
                        {MB_ICONERROR, kRed},
                        {MB_ICONQUESTION, kBlue},
                        {MB_ICONWARNING, kYellow},
                        {MB_ICONINFORMATION, kBlue}};
  for (const Case& c : cases) {
    int red = 0, blue = 0, yellow = 0;
    Show(MB_OK | c.icon, {[&] {
           HWND box = Box();
           RECT text;
           GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
           MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&text), 2);
           RECT client;
           GetClientRect(box, &client);
           for (int y = 0; y < client.bottom; ++y) {
             for (int x = 0; x < text.left; ++x) {
               uint32_t p = t::ClientPixel(box, x, y);
               int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
               if (r > 150 && g < 90 && b < 90) ++red;
               if (b > 150 && r < 90) ++blue;
               if (r > 200 && g > 150 && b < 90) ++yellow;
             }
           }
           t::Key(VK_RETURN);
         }});
    EXPECT_EQ(red > 50, c.colourTest == kRed) << "icon " << c.icon;
    EXPECT_EQ(blue > 50, c.colourTest == kBlue) << "icon " << c.icon;
    EXPECT_EQ(yellow > 50, c.colourTest == kYellow) << "icon " << c.icon;
  }
}

TEST(MessageBox, LongTextWrapsAndTheBoxGrowsDown) {
  std::wstring longText;
  for (int i = 0; i < 40; ++i) longText += L"word" + std::to_wstring(i) + L" ";
  RECT shortText{}, wrapped{}, boxRect{};
  Show(MB_OK, {[&] {
         GetClientRect(GetDlgItem(Box(), 0xFFFF), &shortText);
         t::Key(VK_RETURN);
       }});
  Show(MB_OK, {[&] {
         GetClientRect(GetDlgItem(Box(), 0xFFFF), &wrapped);
         GetWindowRect(Box(), &boxRect);
         t::Key(VK_RETURN);
       }},
       nullptr, L"Cap", longText.c_str());
  EXPECT_GT(wrapped.bottom, 2 * shortText.bottom);
  EXPECT_LT(boxRect.right - boxRect.left, GetSystemMetrics(SM_CXSCREEN) / 2);
}

}  // namespace

namespace {

// A message box opened from a dialog's command: the dialog is disabled meanwhile and afterwards
// active again with the focus back where it was.
TEST(MessageBox, FocusReturnsToTheOwnerDialog) {
  support::Tmpl tmpl(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 200,
                     100, L"Owner");
  tmpl.Item(0x0081, 101, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 12);
  tmpl.Item(0x0080, 300, L"Ask", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 30, 50, 14);
  int answer = 0;
  bool ownerEnabledDuring = true;
  int focusAfter = 0;
  HWND activeAfter = nullptr;
  dlgtest::Proc::Fn() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND && LOWORD(w) == 300 && HIWORD(w) == BN_CLICKED) {
      answer = MessageBoxW(h, L"Sure?", L"Cap", MB_YESNO | MB_ICONQUESTION);
      return TRUE;
    }
    return FALSE;
  };
  const DLGTEMPLATE* p = tmpl.Get();
  t::Run(
      [&] {
        return static_cast<int>(
            DialogBoxIndirectParamW(nullptr, p, nullptr, dlgtest::Proc::Call, 0));
      },
      {[] { t::Key(VK_TAB); },     // to the button
       [] { t::Key(VK_RETURN); },  // opens the box
       [&] {
         ownerEnabledDuring = IsWindowEnabled(dlgtest::Proc::Dialog());
         t::Key(VK_TAB);  // to No
         t::Key(VK_RETURN);
       },
       [&] {
         focusAfter = GetDlgCtrlID(GetFocus());
         activeAfter = t::ActiveWindow();
         EXPECT_EQ(activeAfter, dlgtest::Proc::Dialog());
         EndDialog(dlgtest::Proc::Dialog(), 0);
       }});
  dlgtest::Proc::Fn() = nullptr;
  EXPECT_EQ(answer, IDNO);
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_EQ(focusAfter, 300);
}

}  // namespace

namespace {

// A push button's mnemonic presses it as a click would, focus and all: a box opened by its command
// and closed with Enter gives the focus back to that button, not to the control that had it before
// the mnemonic (observed under Wine: the dialog saves the focus it has when the box takes over).
TEST(MessageBox, FocusAfterABoxOpenedByAMnemonicIsOnItsButton) {
  support::Tmpl tmpl(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 200,
                     100, L"Owner");
  tmpl.Item(0x0081, 101, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 12);
  tmpl.Item(0x0080, IDOK, L"&Trim", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 30,
            50, 14);
  tmpl.Item(0x0080, IDCANCEL, L"&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 30, 50, 14);
  int focusInCommand = 0, focusAfter = 0, focusBefore = 0;
  dlgtest::Proc::Fn() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
      focusInCommand = GetDlgCtrlID(GetFocus());
      MessageBoxW(h, L"Done", L"Cap", MB_OK | MB_ICONWARNING);
      return TRUE;
    }
    return FALSE;
  };
  const DLGTEMPLATE* p = tmpl.Get();
  t::Run(
      [&] {
        return static_cast<int>(
            DialogBoxIndirectParamW(nullptr, p, nullptr, dlgtest::Proc::Call, 0));
      },
      {[&] { focusBefore = GetDlgCtrlID(GetFocus()); }, [] { t::Chord({VK_MENU}, 'T'); },
       [] { t::Key(VK_RETURN); },  // closes the box
       [&] {
         focusAfter = GetDlgCtrlID(GetFocus());
         EndDialog(dlgtest::Proc::Dialog(), 0);
       }});
  dlgtest::Proc::Fn() = nullptr;
  EXPECT_EQ(focusBefore, 101);
  EXPECT_EQ(focusInCommand, IDOK);
  EXPECT_EQ(focusAfter, IDOK);
}

}  // namespace

namespace {

struct Placed {
  SIZE client;
  RECT icon, text, ok, cancel;  // client coordinates; empty when there is none
};

RECT ChildRect(HWND box, int id) {
  HWND c = GetDlgItem(box, id);
  RECT r{0, 0, 0, 0};
  if (!c) return r;
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
  return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};  // x, y, width, height
}

Placed Measure(UINT type, const std::wstring& text) {
  Placed p{};
  Show(type, {[&] {
         HWND box = Box(L"\x30c8\x30ea\x30e0");
         ASSERT_NE(box, nullptr);
         RECT c;
         GetClientRect(box, &c);
         p.client = SIZE{c.right, c.bottom};
         p.icon = ChildRect(box, 1088);
         p.text = ChildRect(box, 0xFFFF);
         p.ok = ChildRect(box, IDOK);
         p.cancel = ChildRect(box, IDCANCEL);
         t::Key(VK_ESCAPE);
       }},
       nullptr, L"\x30c8\x30ea\x30e0", text.c_str());
  return p;
}

std::string AsText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
         "x" + std::to_string(r.bottom);
}

// The box's layout, pixel for pixel as Wine lays it out at 96 DPI in the same font
// (tools/wine/dialog-probe.cpp, "box"): the text wrapped at 44 average characters (308 pixels), the
// icon a static child (id 1088) left of it, the OK button 48 x 24 centred on the window's width,
// margins of 14 at the sides and 8 above, between and below.
TEST(MessageBox, LayoutAsThePlatformLaysItOut) {
  std::wstring words, ja30(30, L'\x3042'), ja31(31, L'\x3042'), latin;
  for (int i = 0; i < 12; ++i) words += L"abcdefgh ";
  for (int i = 0; i < 40; ++i) latin += L"word ";
  struct Case {
    const char* what;
    UINT type;
    std::wstring text;
    SIZE client;
    const char *icon, *textAt, *ok, *cancel;
  } cases[] = {
      {"short", MB_OK, L"Hello", {94, 60}, "0,0 0x0", "14,8 66x12", "26,28 48x24", "0,0 0x0"},
      {"short icon",
       MB_OK | MB_ICONWARNING,
       L"Hello",
       {101, 80},
       "14,8 32x32",
       "60,18 27x12",
       "29,48 48x24",
       "0,0 0x0"},
      {"two lines icon",
       MB_OK | MB_ICONWARNING,
       L"Hello\nWorld",
       {105, 80},
       "14,8 32x32",
       "60,12 31x24",
       "31,48 48x24",
       "0,0 0x0"},
      {"words icon",
       MB_OK | MB_ICONWARNING,
       words,
       {380, 80},
       "14,8 32x32",
       "60,12 306x24",
       "169,48 48x24",
       "0,0 0x0"},
      {"long latin", MB_OK, latin, {318, 96}, "0,0 0x0", "14,8 290x48", "138,64 48x24", "0,0 0x0"},
      {"30 ja", MB_OK, ja30, {328, 60}, "0,0 0x0", "14,8 300x12", "143,28 48x24", "0,0 0x0"},
      {"31 ja", MB_OK, ja31, {328, 72}, "0,0 0x0", "14,8 300x24", "143,40 48x24", "0,0 0x0"},
      {"okcancel",
       MB_OKCANCEL,
       L"Hello",
       {230, 60},
       "0,0 0x0",
       "14,8 202x12",
       "34,28 72x24",
       "130,28 72x24"},
  };
  for (const Case& c : cases) {
    Placed p = Measure(c.type, c.text);
    EXPECT_EQ(p.client.cx, c.client.cx) << c.what;
    EXPECT_EQ(p.client.cy, c.client.cy) << c.what;
    EXPECT_EQ(AsText(p.icon), c.icon) << c.what;
    EXPECT_EQ(AsText(p.text), c.textAt) << c.what;
    EXPECT_EQ(AsText(p.ok), c.ok) << c.what;
    EXPECT_EQ(AsText(p.cancel), c.cancel) << c.what;
  }
}

}  // namespace
