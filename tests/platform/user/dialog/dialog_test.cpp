// The dialog manager run headless: creation, the result rule of dialog procedures, base units and
// layout, keyboard navigation, the default button, ending the dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/backend/testing.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/kernel/layer/resources.h"
#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "tests/platform/user/dialog/dialog_fixture.h"

namespace t = plat::testing;
using dlgtest::Proc;
using dlgtest::StyleOf;
using support::Tmpl;

namespace {

const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
const DWORD kChild = WS_CHILD | WS_VISIBLE;

enum : WORD { kLabel = 100, kEdit = 101, kButton = 300, kOther = 400, kEdit2 = 102 };

// A label, an edit, a push button, then OK and Cancel (OK the default).
Tmpl Basic() {
  Tmpl t(kDialogStyle, 8, 16, 200, 100, L"Basic");
  t.Item(0x0082, kLabel, L"&Name:", kChild, 5, 5, 40, 10);
  t.Item(0x0081, kEdit, L"hello", kChild | WS_TABSTOP | WS_BORDER, 50, 5, 60, 12);
  t.Item(0x0080, kButton, L"&Browse", kChild | WS_TABSTOP, 10, 20, 50, 14);
  t.Item(0x0080, IDOK, L"&Trim", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 70, 80, 50, 14);
  t.Item(0x0080, IDCANCEL, L"&Cancel", kChild | WS_TABSTOP, 130, 80, 50, 14);
  return t;
}

// Runs a modal dialog over tmpl with the given procedure; steps see the dialog as Proc::Dialog().
t::RunResult RunDialog(Tmpl& tmpl, std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> fn,
                       std::vector<t::Step> steps, HWND owner = nullptr, LPARAM init = 0) {
  Proc::Dialog() = nullptr;
  Proc::Fn() = std::move(fn);
  const DLGTEMPLATE* p = tmpl.Get();
  t::RunResult r = t::Run(
      [&] {
        return static_cast<int>(DialogBoxIndirectParamW(nullptr, p, owner, Proc::Call, init));
      },
      std::move(steps));
  Proc::Fn() = nullptr;
  return r;
}

// A procedure that ends the dialog with the id of any button command (edits' notifications pass).
INT_PTR EndOnCommand(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

HWND Item(int id) { return GetDlgItem(Proc::Dialog(), id); }

TEST(Dialog, InitDialogResultDecidesTheFirstFocus) {
  struct Case {
    INT_PTR ret;
    bool focusOnEdit;
  };
  for (Case c : {Case{TRUE, true}, Case{FALSE, false}}) {
    Tmpl tmpl = Basic();
    int focus = 0, focusFromDialog = 0;
    DWORD sel = 0;
    t::RunResult r = RunDialog(tmpl,
                               [&](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
                                 return m == WM_INITDIALOG ? c.ret : 0;
                               },
                               {[&] {
                                 focus = GetDlgCtrlID(GetFocus());
                                 sel =
                                     static_cast<DWORD>(SendMessageW(Item(kEdit), EM_GETSEL, 0, 0));
                                 // The dialog itself given the focus passes it to the saved control or the first stop.
                                 SetFocus(Proc::Dialog());
                                 focusFromDialog = GetDlgCtrlID(GetFocus());
                                 EndDialog(Proc::Dialog(), 42);
                               }});
    EXPECT_EQ(r.exitCode, 42);
    EXPECT_EQ(focus == kEdit, c.focusOnEdit) << "WM_INITDIALOG returned " << c.ret;
    EXPECT_EQ(focusFromDialog, kEdit);
    if (c.focusOnEdit) {
      // The dialog manager selects the whole text of an edit it gives the focus to.
      EXPECT_EQ(LOWORD(sel), 0);
      EXPECT_EQ(HIWORD(sel), 5);
    }
  }
}

TEST(Dialog, ProcedureSeesSetFontBeforeInitDialogAndNoCreate) {
  Tmpl tmpl = Basic();
  std::vector<UINT> seen;
  int initFocus = 0;
  LPARAM initParam = 0;
  HFONT fontSeen = nullptr;
  RunDialog(
      tmpl,
      [&](HWND, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        seen.push_back(m);
        if (m == WM_SETFONT) fontSeen = reinterpret_cast<HFONT>(w);
        if (m == WM_INITDIALOG) {
          initFocus = GetDlgCtrlID(reinterpret_cast<HWND>(w));
          initParam = l;
        }
        return FALSE;
      },
      {[&] {
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Proc::Dialog(), WM_GETFONT, 0, 0)),
                  fontSeen);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Item(kButton), WM_GETFONT, 0, 0)), fontSeen);
        EndDialog(Proc::Dialog(), 0);
      }},
      nullptr, 1234);
  auto at = [&](UINT m) { return std::find(seen.begin(), seen.end(), m) - seen.begin(); };
  EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_CREATE), 0);
  ASSERT_LT(at(WM_NCCREATE), static_cast<long>(seen.size()));
  ASSERT_LT(at(WM_INITDIALOG), static_cast<long>(seen.size()));
  EXPECT_LT(at(WM_NCCREATE), at(WM_SETFONT));
  EXPECT_LT(at(WM_SETFONT), at(WM_INITDIALOG));
  EXPECT_NE(fontSeen, nullptr);
  EXPECT_EQ(initParam, 1234);
  EXPECT_EQ(initFocus, kEdit);
}

// What the sender of a message gets back from the dialog for what the procedure returned.
TEST(Dialog, ResultRuleOfTheDialogProcedure) {
  struct Case {
    UINT msg;
    INT_PTR ret;
    LONG_PTR msgResult;  // written to DWLP_MSGRESULT before returning
    LRESULT expected;
  };
  const Case cases[] = {
      {WM_VKEYTOITEM, -2, 99, -2},  // the return value itself; DWLP_MSGRESULT is ignored
      {WM_VKEYTOITEM, -1, 99, -1},
      {WM_VKEYTOITEM, 1, 99, 1},
      {WM_VKEYTOITEM, 0, 99, -1},  // not handled: the list box's default action
      {WM_CHARTOITEM, 3, 99, 3},
      {WM_COMMAND, TRUE, 77, 77},  // handled: the result is DWLP_MSGRESULT
      {WM_COMMAND, FALSE, 77, 0},
      {WM_USER + 5, TRUE, 12, 12},
  };
  Tmpl tmpl = Basic();
  const Case* current = nullptr;
  std::vector<LRESULT> got;
  std::vector<t::Step> steps;
  for (const Case& c : cases) {
    steps.push_back([&, c] {
      current = &c;
      got.push_back(SendMessageW(Proc::Dialog(), c.msg, 0, 0));
      current = nullptr;
    });
  }
  steps.push_back([] { EndDialog(Proc::Dialog(), 0); });
  RunDialog(
      tmpl,
      [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (!current || m != current->msg) return FALSE;
        SetWindowLongPtrW(h, DWLP_MSGRESULT, current->msgResult);
        return current->ret;
      },
      steps);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], cases[i].expected)
        << "case " << i << " message 0x" << std::hex << cases[i].msg;
}

// A list box with LBS_WANTKEYBOARDINPUT acts on what the dialog procedure answers for Down.
TEST(Dialog, ListBoxGetsTheProcedureAnswerToVKeyToItem) {
  struct Case {
    INT_PTR ret;
    int selectionAfterDown;
  };
  for (Case c : {Case{-2, 0}, Case{-1, 1}}) {
    Tmpl tmpl(kDialogStyle, 0, 0, 200, 100, L"List");
    tmpl.Item(0x0083, 200, L"", kChild | WS_TABSTOP | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 5, 5, 100,
              60);
    int keysSeen = 0;
    int selection = -5;
    RunDialog(tmpl,
              [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                if (m == WM_INITDIALOG) return TRUE;
                if (m == WM_VKEYTOITEM && LOWORD(w) == VK_DOWN) {
                  ++keysSeen;
                  return c.ret;
                }
                return FALSE;
              },
              {[&] {
                 HWND list = Item(200);
                 for (const wchar_t* s : {L"a", L"b", L"c"})
                   SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)s);
                 SendMessageW(list, LB_SETCURSEL, 0, 0);
                 SetFocus(list);
               },
               [] { t::Key(VK_DOWN); },
               [&] {
                 selection = static_cast<int>(SendMessageW(Item(200), LB_GETCURSEL, 0, 0));
                 EndDialog(Proc::Dialog(), 0);
               }});
    EXPECT_EQ(keysSeen, 1);
    EXPECT_EQ(selection, c.selectionAfterDown) << "procedure returned " << c.ret;
  }
}

TEST(Dialog, BaseUnitsLayoutAndFrameComeFromTheTemplateFont) {
  // The expected units, measured the way the platform derives them from the dialog font.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
  HGDIOBJ old = SelectObject(dc, f);
  SIZE sz{};
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  const int ux = (sz.cx / 26 + 1) / 2, uy = tm.tmHeight;
  ASSERT_GT(ux, 0);
  ASSERT_GT(uy, 0);

  Tmpl tmpl = Basic();
  // Controls 12 units high at tops whose edges round apart in pixels (the margin boxes, the
  // progress bar of the program's dialog).
  const short tops[] = {7, 9, 30, 189, 208, 220};
  for (short i = 0; i < 6; ++i) tmpl.Item(0x0082, WORD(500 + i), L"", kChild, 3, tops[i], 7, 12);
  RECT mapped{}, button{}, client{}, window{};
  std::vector<RECT> rows;
  LONG exStyle = 0;
  RunDialog(tmpl, EndOnCommand, {[&] {
              HWND dlg = Proc::Dialog();
              mapped = RECT{4, 8, 200, 100};
              MapDialogRect(dlg, &mapped);
              for (int i = 0; i < 6; ++i) {
                RECT r{};
                GetWindowRect(Item(500 + i), &r);
                MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
                rows.push_back(r);
              }
              GetWindowRect(Item(kButton), &button);
              MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&button), 2);
              GetClientRect(dlg, &client);
              GetWindowRect(dlg, &window);
              exStyle = GetWindowLongW(dlg, GWL_EXSTYLE);
              EndDialog(dlg, 0);
            }});
  EXPECT_EQ(mapped.left, ux);
  EXPECT_EQ(mapped.top, uy);
  EXPECT_EQ(mapped.right, MulDiv(200, ux, 4));
  EXPECT_EQ(mapped.bottom, MulDiv(100, uy, 8));
  // The button of the template at (10, 20) size 50 x 14, in the dialog's client coordinates: its
  // position and its size each converted on their own, as Wine was seen to lay out templates.
  EXPECT_EQ(button.left, MulDiv(10, ux, 4));
  EXPECT_EQ(button.top, MulDiv(20, uy, 8));
  EXPECT_EQ(button.right - button.left, MulDiv(50, ux, 4));
  EXPECT_EQ(button.bottom - button.top, MulDiv(14, uy, 8));
  // So every control of one height in units is as high as the others, wherever it sits.
  ASSERT_EQ(rows.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].top, MulDiv(tops[i], uy, 8)) << tops[i];
    EXPECT_EQ(rows[i].bottom - rows[i].top, MulDiv(12, uy, 8)) << tops[i];
    EXPECT_EQ(rows[i].right - rows[i].left, MulDiv(7, ux, 4)) << tops[i];
  }
  EXPECT_EQ(client.right, MulDiv(200, ux, 4));
  EXPECT_EQ(client.bottom, MulDiv(100, uy, 8));
  // No owner, no DS_CENTER: the template position on the screen.
  EXPECT_EQ(window.left, MulDiv(8, ux, 4));
  EXPECT_EQ(window.top, MulDiv(16, uy, 8));
  RECT adjusted{0, 0, client.right, client.bottom};
  AdjustWindowRectEx(&adjusted, kDialogStyle, FALSE, exStyle);
  EXPECT_EQ(window.right - window.left, adjusted.right - adjusted.left);
  EXPECT_EQ(window.bottom - window.top, adjusted.bottom - adjusted.top);
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
}

// The template's points become pixels at the DPI the dialog lives at: the system DPI for a thread
// aware in any way short of per-monitor v2, 96 for an unaware or GDI-scaled one (the system scales
// those), the monitor's own for per-monitor v2 (the dialog manager's scaling from 1703 on).
TEST(Dialog, TemplateFontFollowsTheThreadsAwareness) {
  struct Row {
    DPI_AWARENESS_CONTEXT context;
    LONG height;
  };
  const Row rows[] = {{DPI_AWARENESS_CONTEXT_UNAWARE, -12},
                      {DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED, -12},
                      {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, -18},
                      {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, -18},
                      {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, -24}};
  Tmpl tmpl = Basic();
  for (const Row& r : rows) {
    SCOPED_TRACE(reinterpret_cast<intptr_t>(r.context));
    plat::dpi::SetThreadContext(r.context);
    LOGFONTW lf{};
    RECT units{4, 8, 0, 0};
    Proc::Fn() = EndOnCommand;
    t::StartAtDpi(144);  // the session's DPI
    t::Run(
        [&] {
          plat::headless::SetDpi(192);  // the display's, now
          return static_cast<int>(
              DialogBoxIndirectParamW(nullptr, tmpl.Get(), nullptr, Proc::Call, 0));
        },
        {[&] {
          HFONT f = reinterpret_cast<HFONT>(SendMessageW(Proc::Dialog(), WM_GETFONT, 0, 0));
          GetObjectW(f, sizeof lf, &lf);
          MapDialogRect(Proc::Dialog(), &units);
          RECT other{4, 8, 0, 0};
          EXPECT_FALSE(MapDialogRect(Item(kButton), &other)) << "only a dialog has base units";
          EXPECT_EQ(other.left, 4);
          EndDialog(Proc::Dialog(), 0);
        }});
    Proc::Fn() = nullptr;
    EXPECT_EQ(lf.lfHeight, r.height);
    EXPECT_GE(units.top, -r.height) << "the base units come from that font";
  }
  plat::dpi::ResetAwareness();
}

TEST(Dialog, TabVisitsEnabledVisibleTabStopsInTemplateOrderAndWraps) {
  Tmpl tmpl(kDialogStyle, 0, 0, 200, 100, L"Tabs");
  tmpl.Item(0x0081, 1001, L"", kChild | WS_TABSTOP, 5, 5, 40, 12);
  tmpl.Item(0x0082, 1002, L"no stop", kChild, 5, 20, 40, 10);
  tmpl.Item(0x0080, 1003, L"b", kChild | WS_TABSTOP, 5, 35, 40, 14);
  tmpl.Item(0x0080, 1004, L"disabled", kChild | WS_TABSTOP | WS_DISABLED, 5, 50, 40, 14);
  tmpl.Item(0x0080, 1005, L"hidden", WS_CHILD | WS_TABSTOP, 5, 65, 40, 14);
  tmpl.Item(0x0081, 1006, L"", kChild | WS_TABSTOP, 50, 5, 40, 12);
  std::vector<int> visits;
  auto note = [&] { visits.push_back(GetDlgCtrlID(GetFocus())); };
  RunDialog(tmpl, EndOnCommand,
            {note, [] { t::Key(VK_TAB); }, note, [] { t::Key(VK_TAB); }, note,
             [] { t::Key(VK_TAB); }, note, [] { t::Chord({VK_SHIFT}, VK_TAB); }, note,
             [] { t::Chord({VK_SHIFT}, VK_TAB); }, note, [] { EndDialog(Proc::Dialog(), 0); }});
  EXPECT_THAT(visits, ::testing::ElementsAre(1001, 1003, 1006, 1001, 1006, 1003));
}

TEST(Dialog, EnterEscapeAndCloseGiveTheCommandsOfThePlatform) {
  struct Case {
    const char* name;
    int focusId;  // 0: leave the first tab stop
    std::function<void()> act;
    int expected;
  };
  const Case cases[] = {
      {"Enter in an edit presses the default button", kEdit, [] { t::Key(VK_RETURN); }, IDOK},
      {"Enter on a push button presses it", kButton, [] { t::Key(VK_RETURN); }, kButton},
      {"Enter on Cancel presses Cancel", IDCANCEL, [] { t::Key(VK_RETURN); }, IDCANCEL},
      {"Esc is Cancel", kEdit, [] { t::Key(VK_ESCAPE); }, IDCANCEL},
      {"close box is Cancel", kEdit, [] { t::ClickCloseBox(Proc::Dialog()); }, IDCANCEL},
      {"window manager close is Cancel", kEdit, [] { t::RequestClose(Proc::Dialog()); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    Tmpl tmpl = Basic();
    t::RunResult r = RunDialog(tmpl, EndOnCommand, {[&] { SetFocus(Item(c.focusId)); }, c.act});
    EXPECT_EQ(r.exitCode, c.expected) << c.name;
    EXPECT_FALSE(r.ranDry) << c.name;  // ended by what the last step did
  }
}

TEST(Dialog, EnterUsesTheTemplateDefaultButtonOrIdok) {
  // A default push button other than IDOK.
  Tmpl own(kDialogStyle, 0, 0, 200, 100, L"Def");
  own.Item(0x0081, kEdit, L"", kChild | WS_TABSTOP, 5, 5, 60, 12);
  own.Item(0x0080, kOther, L"Go", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 30, 50, 14);
  LRESULT defId = 0;
  t::RunResult r = RunDialog(own, EndOnCommand,
                             {[&] { defId = SendMessageW(Proc::Dialog(), DM_GETDEFID, 0, 0); },
                              [] { t::Key(VK_RETURN); }});
  EXPECT_EQ(r.exitCode, kOther);
  EXPECT_EQ(defId, MAKELRESULT(kOther, DC_HASDEFID));

  // No default button at all: Enter still sends IDOK.
  Tmpl none(kDialogStyle, 0, 0, 200, 100, L"None");
  none.Item(0x0081, kEdit, L"", kChild | WS_TABSTOP, 5, 5, 60, 12);
  r = RunDialog(none, EndOnCommand, {[] { t::Key(VK_RETURN); }});
  EXPECT_EQ(r.exitCode, IDOK);
}

TEST(Dialog, DefaultFrameFollowsTheFocus) {
  Tmpl tmpl = Basic();
  auto looksDefault = [](int id) { return (StyleOf(Item(id)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; };
  std::vector<std::pair<bool, bool>> frames;  // (IDOK, kButton) after each focus change
  auto note = [&] { frames.push_back({looksDefault(IDOK), looksDefault(kButton)}); };
  LRESULT defAfter = 0;
  RunDialog(tmpl, EndOnCommand,
            {note,                          // focus in the edit
             [] { t::Key(VK_TAB); }, note,  // the push button
             [] { t::Key(VK_TAB); }, note,  // IDOK itself
             [] { t::Chord({VK_SHIFT}, VK_TAB); }, [] { t::Chord({VK_SHIFT}, VK_TAB); },
             note,  // back in the edit
             [&] {
               defAfter = SendMessageW(Proc::Dialog(), DM_GETDEFID, 0, 0);
               EndDialog(Proc::Dialog(), 0);
             }});
  using P = std::pair<bool, bool>;
  EXPECT_THAT(frames, ::testing::ElementsAre(P{true, false}, P{false, true}, P{true, false},
                                             P{true, false}));
  EXPECT_EQ(LOWORD(defAfter), IDOK);
}

TEST(Dialog, MnemonicsPressButtonsAndMoveFromLabels) {
  struct Case {
    const char* name;
    int focusId;
    std::function<void()> act;
    int command;          // expected WM_COMMAND id, 0 for none
    int focusAfter;       // expected focus id, 0 to skip
    bool sounds = false;  // the default system sound, once
  };
  const Case cases[] = {
      {"Alt+B presses Browse", kEdit, [] { t::Chord({VK_MENU}, 'B'); }, kButton, 0},
      {"Alt+T presses the default button", kEdit, [] { t::Chord({VK_MENU}, 'T'); }, IDOK, 0},
      {"Alt+C presses Cancel", kEdit, [] { t::Chord({VK_MENU}, 'C'); }, IDCANCEL, 0},
      {"a label's mnemonic focuses the next control", kButton, [] { t::Chord({VK_MENU}, 'N'); }, 0,
       kEdit},
      {"a plain letter is a mnemonic on a button", kButton, [] { t::Type(L"c"); }, IDCANCEL, 0},
      {"a plain letter is text in an edit", kEdit, [] { t::Type(L"b"); }, 0, kEdit},
      {"Alt with a letter no control has beeps", kEdit, [] { t::Chord({VK_MENU}, 'Q'); }, 0, kEdit,
       true},
  };
  for (const Case& c : cases) {
    Tmpl tmpl = Basic();
    int command = 0;
    int focusAfter = 0;
    RunDialog(tmpl,
              [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                if (m == WM_INITDIALOG) return TRUE;
                if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && LOWORD(w) != kEdit && !command)
                  command = LOWORD(w);
                return m == WM_COMMAND;
              },
              {[&] {
                 SetFocus(Item(c.focusId));
                 t::ClearBeeps();
               },
               c.act,
               [&] {
                 focusAfter = GetDlgCtrlID(GetFocus());
                 EndDialog(Proc::Dialog(), 0);
               }});
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(t::SystemSounds(), c.sounds ? std::vector<unsigned>{MB_OK} : std::vector<unsigned>{})
        << c.name;
    if (c.focusAfter) {
      EXPECT_EQ(focusAfter, c.focusAfter) << c.name;
    }
  }
}

TEST(Dialog, QuitEndsTheLoopAndIsPostedAgain) {
  Tmpl tmpl = Basic();
  HWND dlg = nullptr;
  bool requeued = false;
  WPARAM code = 0;
  Proc::Fn() = EndOnCommand;
  const DLGTEMPLATE* p = tmpl.Get();
  t::RunResult r = t::Run(
      [&] {
        INT_PTR res = DialogBoxIndirectParamW(nullptr, p, nullptr, Proc::Call, 0);
        MSG m{};
        requeued = PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT;
        code = m.wParam;
        return static_cast<int>(res);
      },
      {[&] {
        dlg = Proc::Dialog();
        PostQuitMessage(3);
      }});
  Proc::Fn() = nullptr;
  EXPECT_TRUE(requeued);
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(IsWindow(dlg));
}

TEST(Dialog, EndDialogResultAndFailures) {
  Tmpl tmpl = Basic();
  HWND dlg = nullptr;
  t::RunResult r = RunDialog(tmpl, EndOnCommand, {[&] {
                               dlg = Proc::Dialog();
                               EXPECT_TRUE(IsWindowVisible(dlg));
                               EndDialog(dlg, 777);
                             }});
  EXPECT_EQ(r.exitCode, 777);
  EXPECT_FALSE(IsWindow(dlg));  // destroyed before DialogBox returns

  // A control whose class does not exist fails the whole dialog.
  Tmpl bad(kDialogStyle, 0, 0, 100, 100, L"Bad");
  bad.Named(L"NoSuchClass", 5, L"", kChild, 0, 0, 10, 10);
  r = RunDialog(bad, EndOnCommand, {});
  EXPECT_EQ(r.exitCode, -1);

  // A missing template resource.
  r = t::Run(
      [] {
        return static_cast<int>(
            DialogBoxParamW(nullptr, L"NO_SUCH_DIALOG", nullptr, Proc::Call, 0));
      },
      {});
  EXPECT_EQ(r.exitCode, -1);
}

TEST(Dialog, DialogBoxParamFindsTheTemplateResource) {
  static const std::vector<BYTE> bytes = Basic().Bytes();
  plat::kernel::RegisterResource(L"DLGTEST", RT_DIALOG, bytes.data(), bytes.size());
  Proc::Fn() = EndOnCommand;
  std::wstring caption;
  t::RunResult r = t::Run(
      [] { return static_cast<int>(DialogBoxParamW(nullptr, L"DLGTEST", nullptr, Proc::Call, 0)); },
      {[&] {
        caption = dlgtest::TextOf(Proc::Dialog());
        EndDialog(Proc::Dialog(), 9);
      }});
  Proc::Fn() = nullptr;
  EXPECT_EQ(r.exitCode, 9);
  EXPECT_EQ(caption, L"Basic");
}

TEST(Dialog, OwnerIsDisabledWhileTheModalDialogRuns) {
  Tmpl ownerTmpl(kDialogStyle | WS_VISIBLE, 0, 0, 300, 200, L"Owner");
  ownerTmpl.Item(0x0081, kEdit, L"", kChild | WS_TABSTOP, 5, 5, 60, 12);
  Tmpl tmpl = Basic();
  bool enabledDuring = true, enabledAfter = false;
  HWND owner = nullptr;
  Proc::Fn() = EndOnCommand;
  const DLGTEMPLATE* po = ownerTmpl.Get();
  const DLGTEMPLATE* p = tmpl.Get();
  t::Run(
      [&] {
        owner = CreateDialogIndirectParamW(nullptr, po, nullptr, Proc::Call, 0);
        if (!owner) return -2;
        INT_PTR res = DialogBoxIndirectParamW(nullptr, p, owner, Proc::Call, 0);
        enabledAfter = IsWindowEnabled(owner);
        DestroyWindow(owner);
        return static_cast<int>(res);
      },
      {[&] {
        enabledDuring = IsWindowEnabled(owner);
        EndDialog(Proc::Dialog(), 1);
      }});
  Proc::Fn() = nullptr;
  EXPECT_NE(owner, nullptr);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(enabledAfter);
}

TEST(Dialog, NextTabAndGroupItemsThroughTheApi) {
  Tmpl tmpl(kDialogStyle, 0, 0, 200, 100, L"Api");
  tmpl.Item(0x0080, 1, L"a", kChild | WS_TABSTOP | WS_GROUP, 0, 0, 10, 10);
  tmpl.Item(0x0080, 2, L"b", kChild, 0, 10, 10, 10);
  tmpl.Item(0x0080, 3, L"c", kChild | WS_TABSTOP, 0, 20, 10, 10);
  tmpl.Item(0x0080, 4, L"d", kChild | WS_GROUP | WS_TABSTOP, 0, 30, 10, 10);
  tmpl.Item(0x0080, 5, L"e", kChild, 0, 40, 10, 10);
  std::vector<int> ids;
  RunDialog(tmpl, EndOnCommand, {[&] {
              HWND d = Proc::Dialog();
              auto id = [](HWND w) { return w ? GetDlgCtrlID(w) : 0; };
              ids = {id(GetNextDlgTabItem(d, nullptr, FALSE)),
                     id(GetNextDlgTabItem(d, nullptr, TRUE)),
                     id(GetNextDlgTabItem(d, Item(3), FALSE)),
                     id(GetNextDlgTabItem(d, Item(4), TRUE)),
                     id(GetNextDlgGroupItem(d, Item(3), FALSE)),
                     id(GetNextDlgGroupItem(d, Item(1), TRUE)),
                     id(GetNextDlgGroupItem(d, Item(5), FALSE))};
              EndDialog(d, 0);
            }});
  // First and last tab stops; next after c is d, before d is c; groups wrap inside {a b c} and {d e}.
  EXPECT_THAT(ids, ::testing::ElementsAre(1, 4, 4, 3, 1, 3, 4));
}

}  // namespace

namespace {

TEST(Dialog, ArrowsAndNextDlgCtlMoveTheFocus) {
  struct Case {
    const char* name;
    int from;
    std::function<void()> act;
    int to;
  };
  const Case cases[] = {
      {"Down on a push button goes to the next one of the group", kButton, [] { t::Key(VK_DOWN); },
       IDOK},
      {"Up on a push button goes back, past the label", kButton, [] { t::Key(VK_UP); }, kEdit},
      {"an edit keeps its arrows", kEdit, [] { t::Key(VK_DOWN); }, kEdit},
      {"WM_NEXTDLGCTL 0 is the next tab stop", kEdit,
       [] { SendMessageW(Proc::Dialog(), WM_NEXTDLGCTL, 0, FALSE); }, kButton},
      {"WM_NEXTDLGCTL 1 is the previous one", kEdit,
       [] { SendMessageW(Proc::Dialog(), WM_NEXTDLGCTL, 1, FALSE); }, IDCANCEL},
      {"WM_NEXTDLGCTL with a handle focuses it", kEdit,
       [] { SendMessageW(Proc::Dialog(), WM_NEXTDLGCTL, (WPARAM)Item(IDCANCEL), TRUE); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    Tmpl tmpl = Basic();
    int to = 0;
    RunDialog(tmpl, EndOnCommand,
              {[&] { SetFocus(Item(c.from)); }, c.act,
               [&] {
                 to = GetDlgCtrlID(GetFocus());
                 EndDialog(Proc::Dialog(), 0);
               }});
    EXPECT_EQ(to, c.to) << c.name;
  }
}

TEST(Dialog, SetDefIdRedirectsEnter) {
  Tmpl tmpl = Basic();
  bool okLooksDefault = true, buttonLooksDefault = false;
  t::RunResult r =
      RunDialog(tmpl, EndOnCommand,
                {[&] {
                   SendMessageW(Proc::Dialog(), DM_SETDEFID, kButton, 0);
                   okLooksDefault = (StyleOf(Item(IDOK)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                   buttonLooksDefault = (StyleOf(Item(kButton)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                 },
                 [] { t::Key(VK_RETURN); }});
  EXPECT_EQ(r.exitCode, kButton);
  EXPECT_FALSE(okLooksDefault);
  EXPECT_TRUE(buttonLooksDefault);
}

}  // namespace

namespace {

TEST(Dialog, PositionIsOwnerRelativeOrCentred) {
  Tmpl ownerTmpl(kDialogStyle | WS_VISIBLE, 40, 40, 300, 200, L"Owner");
  const DLGTEMPLATE* po = ownerTmpl.Get();
  Tmpl placed = Basic();  // at (8, 16) dialog units
  Tmpl centred(kDialogStyle | DS_CENTER, 8, 16, 200, 100, L"Centred");
  const DLGTEMPLATE* pp = placed.Get();
  const DLGTEMPLATE* pc = centred.Get();
  RECT placedRect{}, centredRect{}, ownerRect{}, unit{0, 0, 8, 16};
  POINT ownerClient{0, 0};
  Proc::Fn() = EndOnCommand;
  t::Run(
      [&] {
        HWND owner = CreateDialogIndirectParamW(nullptr, po, nullptr, Proc::Call, 0);
        ClientToScreen(owner, &ownerClient);
        GetWindowRect(owner, &ownerRect);
        DialogBoxIndirectParamW(nullptr, pp, owner, Proc::Call, 0);
        DialogBoxIndirectParamW(nullptr, pc, nullptr, Proc::Call, 0);
        DestroyWindow(owner);
        return 0;
      },
      {[&] {
         MapDialogRect(Proc::Dialog(), &unit);
         GetWindowRect(Proc::Dialog(), &placedRect);
         EndDialog(Proc::Dialog(), 0);
       },
       [&] {
         GetWindowRect(Proc::Dialog(), &centredRect);
         EndDialog(Proc::Dialog(), 0);
       }});
  Proc::Fn() = nullptr;
  // Template coordinates count from the owner's client area.
  EXPECT_EQ(placedRect.left, ownerClient.x + unit.right);
  EXPECT_EQ(placedRect.top, ownerClient.y + unit.bottom);
  // DS_CENTER without an owner: the middle of the screen.
  EXPECT_NEAR((centredRect.left + centredRect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((centredRect.top + centredRect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

}  // namespace
