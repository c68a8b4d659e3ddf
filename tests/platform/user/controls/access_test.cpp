// What the controls are to assistive technology (platform/user/layer/access.h), as the platform's
// own accessibility presents the standard controls: each class's role, states and value; a
// control with no text named by the label the platform takes (the nearest static text ending at
// its left, or above it); the mnemonic a key binding, not part of the name; and a reader's
// requests carried out through the messages a user's input makes (BM_CLICK, a replaced selection,
// the list's LBN_SELCHANGE and LBN_DBLCLK, the up-down's UDN_DELTAPOS and scroll notification),
// refused where a user could not do them.
#include "platform/user/layer/access.h"

#include "platform/backend/testing.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/user/layer/scale.h"
#include "tests/platform/user/controls/fixture.h"

namespace ctltest {
namespace {

namespace a = plat::access;

// Returns the description even when Describe fails: EXPECT_TRUE records the failure and the test
// goes on, since ASSERT_TRUE cannot be used in a function that returns a value.
a::Description Describe(HWND h) {
  a::Description d;
  EXPECT_TRUE(a::Describe(h, &d));
  return d;
}

// The defaults let a test give just the fields its request needs; a SetText or SetValue passes -1
// as the item only to reach the later arguments.
a::Request Ask(a::Request::Kind kind, int item = -1, std::wstring text = L"", double value = 0) {
  a::Request r;
  r.kind = kind;
  r.item = item;
  r.text = std::move(text);
  r.value = value;
  return r;
}

using AccessTest = ControlTest;

TEST_F(AccessTest, AControlWithoutTextIsNamedByTheNearestLabelToItsLeftOrAbove) {
  MakeParent();
  // Ends at 10 + 12 = 22, above the list that starts at 30, and shares its left edge: the "above"
  // case.
  Child(L"STATIC", L"Files", SS_LEFT, 10, 10, 100, 12, -1);
  HWND list = Child(L"LISTBOX", L"", LBS_NOTIFY, 10, 30, 100, 60, 1);
  Child(L"STATIC", L"far", SS_LEFT, 120, 100, 20, 12, -1);
  // Ends at 150 + 20 = 170, exactly where the edit begins. "far" stands in the same row but ends
  // at 140, so the nearer of the two must win.
  Child(L"STATIC", L"&Top", SS_LEFT, 150, 100, 20, 12, -1);
  HWND top = Child(L"EDIT", L"", ES_NUMBER, 170, 100, 40, 12, 2);
  // Its label ends at 170, 40 short of the spin's left edge, with the edit in between: a control
  // that is not a static does not stop the search.
  HWND spin = Child(UPDOWN_CLASSW, L"", 0, 210, 100, 10, 12, 3);
  Child(L"STATIC", L"", SS_LEFT, 230, 160, 20, 12, -1);  // empty: no label
  HWND lone = Child(L"EDIT", L"", 0, 250, 160, 40, 12, 4);
  Child(L"STATIC", L"below", SS_LEFT, 250, 180, 40, 12, -1);  // below and right name nothing
  Child(L"STATIC", L"right", SS_LEFT, 300, 160, 40, 12, -1);
  struct Case {
    HWND h;
    const wchar_t* name;
  } cases[] = {{list, L"Files"}, {top, L"Top"}, {spin, L"Top"}, {lone, L""}};
  for (const Case& c : cases) EXPECT_EQ(Describe(c.h).name, c.name);
  // The name and the label window have to agree: a control named by a static also reports that
  // static, and one without a name reports null.
  EXPECT_NE(Describe(top).label, nullptr);
  EXPECT_EQ(Describe(lone).label, nullptr);
}

TEST_F(AccessTest, TheMnemonicIsAKeyBindingNotPartOfTheName) {
  MakeParent();
  struct Case {
    const wchar_t* text;
    DWORD style;
    const wchar_t* name;
    wchar_t mnemonic;
  } cases[] = {
      {L"参照(&B)", BS_PUSHBUTTON, L"参照", L'b'},
      {L"&Save", BS_PUSHBUTTON, L"Save", L's'},
      {L"A && B", BS_PUSHBUTTON, L"A & B", 0},
      {L"trailing&", BS_PUSHBUTTON, L"trailing&", 0},
  };
  // The key is reported in lower case, and a "(&B)" group leaves the name as a whole. "&&" is one
  // literal ampersand and gives no key; an "&" with nothing after it stays in the text.
  for (const Case& c : cases) {
    a::Description d = Describe(Child(L"BUTTON", c.text, c.style, 0, 0, 50, 20, 1));
    EXPECT_EQ(d.name, c.name) << c.text;
    EXPECT_EQ(d.mnemonic, c.mnemonic) << c.text;
  }
  // A static that draws "&" as it is reads it so.
  EXPECT_EQ(Describe(Child(L"STATIC", L"a&b", SS_NOPREFIX, 0, 0, 50, 20, -1)).name, L"a&b");
}

TEST_F(AccessTest, EachClassHasItsRoleStatesAndValue) {
  MakeParent();
  HWND def = Child(L"BUTTON", L"OK", BS_DEFPUSHBUTTON, 0, 0, 50, 20, 1);
  a::Description d = Describe(def);
  EXPECT_EQ(d.role, a::Role::PushButton);
  EXPECT_TRUE(d.clickable);
  // The mask limits the comparison to these five states, so a further state on the button does not
  // fail the test.
  EXPECT_EQ(d.states & (a::kDefault | a::kFocusable | a::kEnabled | a::kVisible | a::kShowing),
            a::kDefault | a::kFocusable | a::kEnabled | a::kVisible | a::kShowing);
  EXPECT_FALSE(Describe(Child(L"BUTTON", L"No", BS_PUSHBUTTON, 0, 0, 50, 20, 2)).states &
               a::kDefault);
  EXPECT_EQ(Describe(Child(L"STATIC", L"", SS_SUNKEN, 0, 0, 50, 50, -1)).role, a::Role::Image);
  a::Description label = Describe(Child(L"STATIC", L"size", SS_LEFT, 0, 0, 50, 12, -1));
  EXPECT_EQ(label.role, a::Role::Label);
  EXPECT_TRUE(label.hasText && label.text == L"size");
  HWND ro = Child(L"EDIT", L"abc", ES_READONLY, 0, 0, 50, 12, 3);
  SendMessageW(ro, EM_SETSEL, 1, 2);
  d = Describe(ro);
  EXPECT_EQ(d.role, a::Role::Entry);
  // kEditable is in the mask but not in the expected value, so the equality also proves that a
  // read-only edit is not called editable.
  EXPECT_EQ(d.states & (a::kReadOnly | a::kEditable | a::kSingleLine),
            a::kReadOnly | a::kSingleLine);
  EXPECT_EQ(d.text, L"abc");
  EXPECT_EQ(d.selStart, 1);
  EXPECT_EQ(d.selEnd, 2);
  HWND spin = Child(UPDOWN_CLASSW, L"", 0, 0, 0, 10, 12, 4);
  SendMessageW(spin, UDM_SETRANGE32, 10, 2);  // reversed: up counts down
  SendMessageW(spin, UDM_SETPOS32, 0, 7);
  d = Describe(spin);
  EXPECT_EQ(d.role, a::Role::SpinButton);
  // The range was set with 10 as its low end and 2 as its high end. The description puts the ends
  // in order, minimum 2 and maximum 10, and leaves the position 7 as it is.
  EXPECT_TRUE(d.hasValue && d.value == 7 && d.minimum == 2 && d.maximum == 10);
  HWND bar = Child(PROGRESS_CLASSW, L"", 0, 0, 0, 100, 12, 5);
  SendMessageW(bar, PBM_SETRANGE32, 0, 20);
  SendMessageW(bar, PBM_SETPOS, 5, 0);
  d = Describe(bar);
  EXPECT_TRUE(d.role == a::Role::ProgressBar && d.value == 5 && d.maximum == 20);
  HWND list = Child(L"LISTBOX", L"", LBS_NOTIFY, 0, 0, 100, 60, 6);
  for (const wchar_t* s : {L"a.jpg", L"b.jpg"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  d = Describe(list);
  // Fatal on purpose, as the lines below index items[0] and items[1].
  ASSERT_EQ(d.items.size(), 2u);
  EXPECT_EQ(d.items[1].name, L"b.jpg");
  EXPECT_TRUE(d.items[1].states & a::kSelected);
  EXPECT_FALSE(d.items[0].states & a::kSelected);
  EXPECT_GT(d.items[1].rect.top, d.items[0].rect.top);
  // Hidden, disabled: the window core's states.
  ShowWindow(def, SW_HIDE);
  EnableWindow(list, FALSE);
  // Hiding has to clear both bits: either one left set makes the masked value nonzero and fails
  // the check.
  EXPECT_FALSE(Describe(def).states & (a::kVisible | a::kShowing));
  EXPECT_FALSE(Describe(list).states & a::kEnabled);
  // A box whose owner waits for it is modal; the owner is not.
  HWND box = CreateWindowExW(0, L"ControlTestParent", L"box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                             parent_, nullptr, nullptr, nullptr);
  // The box has no style that says modal. The state follows from its owner being disabled while
  // the box is enabled, so this call has to come before the descriptions.
  EnableWindow(parent_, FALSE);
  EXPECT_TRUE(Describe(box).states & a::kModal);
  EXPECT_FALSE(Describe(parent_).states & a::kModal);
  DestroyWindow(box);
}

TEST_F(AccessTest, RequestsGoThroughTheMessagesAUsersInputMakes) {
  MakeParent();
  HWND button = Child(L"BUTTON", L"Go", BS_PUSHBUTTON, 0, 0, 50, 20, 1);
  ASSERT_TRUE(a::Act(button, Ask(a::Request::Click)));
  // Codes picks the codes of one message out of the parent's log, and Clear empties the log, so
  // each check sees just what was sent since the last Clear.
  EXPECT_EQ(Codes(WM_COMMAND), std::vector<int>{BN_CLICKED});
  Clear();

  HWND edit = Child(L"EDIT", L"1", ES_NUMBER, 0, 30, 50, 12, 2);
  SendMessageW(edit, EM_LIMITTEXT, 3, 0);
  ASSERT_TRUE(a::Act(edit, Ask(a::Request::SetText, -1, L"42")));
  EXPECT_EQ(WindowText(edit), L"42");
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  Clear();
  // What typing could not give is refused, and nothing is sent.
  for (const wchar_t* bad : {L"4a", L"1234", L"1\r\n2"})
    EXPECT_FALSE(a::Act(edit, Ask(a::Request::SetText, -1, bad))) << bad;
  HWND ro = Child(L"EDIT", L"x", ES_READONLY, 0, 50, 50, 12, 3);
  EXPECT_FALSE(a::Act(ro, Ask(a::Request::SetText, -1, L"y")));
  // Looks at the whole log, not just WM_COMMAND, and covers the three bad texts as well as the
  // read-only edit.
  EXPECT_TRUE(Parent().events.empty());

  HWND list = Child(L"LISTBOX", L"", LBS_NOTIFY, 0, 70, 100, 60, 4);
  for (const wchar_t* s : {L"a", L"b"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // With two items the valid indexes are 0 and 1, so 2 is the first one past the end. -1 is
  // refused too, although LB_SETCURSEL itself would take it to clear the selection.
  EXPECT_FALSE(a::Act(list, Ask(a::Request::SelectItem, 2)));
  EXPECT_FALSE(a::Act(list, Ask(a::Request::SelectItem, -1)));
  ASSERT_TRUE(a::Act(list, Ask(a::Request::SelectItem, 1)));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(WM_COMMAND), std::vector<int>{LBN_SELCHANGE});
  Clear();
  // Activation does what a double click does, in that order: the list takes the focus, the
  // selection moves from 1 to 0, and then the double click is reported. The plain selection above
  // left the focus alone.
  ASSERT_TRUE(a::Act(list, Ask(a::Request::ActivateItem, 0)));
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
  Clear();

  HWND spin = Child(UPDOWN_CLASSW, L"", 0, 0, 140, 10, 12, 5);
  SendMessageW(spin, UDM_SETRANGE32, 0, 50);
  SendMessageW(spin, UDM_SETPOS32, 0, 10);
  // The range is 0 to 50: 51 and -1 lie just outside it, and 2.5 is inside but not a whole number.
  for (double bad : {51.0, -1.0, 2.5})
    EXPECT_FALSE(a::Act(spin, Ask(a::Request::SetValue, -1, L"", bad))) << bad;
  ASSERT_TRUE(a::Act(spin, Ask(a::Request::SetValue, -1, L"", 30)));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 30);
  // One request gives one step, not twenty: a single UDN_DELTAPOS that still holds the old
  // position 10, then a single scroll message with the new position 30.
  ASSERT_EQ(Parent().events.size(), 2u);
  EXPECT_EQ(Parent().events[0].code, UDN_DELTAPOS);
  EXPECT_EQ(Parent().events[0].value, 10);  // iPos: where it was
  EXPECT_EQ(Parent().events[1].msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(Parent().events[1].code, SB_THUMBPOSITION);
  EXPECT_EQ(Parent().events[1].value, 30);
  // The parent may refuse the step, as it refuses an arrow's.
  Clear();
  // A nonzero reply to UDN_DELTAPOS forbids the change. Act still returns true, so its result
  // tells that the request was made, not that the value moved: the position stays 30 and no scroll
  // message follows.
  Parent().deltaReply = 1;
  EXPECT_TRUE(a::Act(spin, Ask(a::Request::SetValue, -1, L"", 40)));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 30);
  EXPECT_EQ(Codes(WM_VSCROLL), std::vector<int>{});
}

TEST_F(AccessTest, NothingIsDoneThatAUserCouldNotDoNow) {
  MakeParent();
  HWND button = Child(L"BUTTON", L"Go", BS_PUSHBUTTON, 0, 0, 50, 20, 1);
  HWND label = Child(L"STATIC", L"text", SS_LEFT, 0, 30, 50, 12, -1);
  a::Request click = Ask(a::Request::Click);
  // With onlyCheck set, Act answers whether the click would be accepted without making it, so the
  // parent hears nothing.
  click.onlyCheck = true;
  EXPECT_TRUE(a::Act(button, click));
  EXPECT_TRUE(Parent().events.empty()) << "a check does nothing";
  EnableWindow(button, FALSE);
  EXPECT_FALSE(a::Act(button, Ask(a::Request::Click)));
  // Each condition is undone before the next is set, so every refusal has a single cause.
  EnableWindow(button, TRUE);
  ShowWindow(button, SW_HIDE);
  EXPECT_FALSE(a::Act(button, Ask(a::Request::Click)));
  ShowWindow(button, SW_SHOW);
  // The button itself is still enabled and visible here; the refusal has to come from the state of
  // its parent.
  EnableWindow(parent_, FALSE);  // a box is open over it
  EXPECT_FALSE(a::Act(button, Ask(a::Request::Click)));
  EXPECT_FALSE(a::Act(button, Ask(a::Request::Focus)));
  EnableWindow(parent_, TRUE);
  EXPECT_TRUE(Parent().events.empty());
  EXPECT_FALSE(a::Act(label, Ask(a::Request::Focus)));  // not focusable
  EXPECT_FALSE(a::Act(label, Ask(a::Request::Click)));  // no action
  EXPECT_FALSE(a::Act(button, Ask(a::Request::SetText, -1, L"x")));
  EXPECT_TRUE(a::Act(button, Ask(a::Request::Focus)));
  EXPECT_EQ(GetFocus(), button);
  // A handle that names no window is refused like any other impossible request.
  EXPECT_FALSE(a::Act(reinterpret_cast<HWND>(0x4), Ask(a::Request::Click)));
}

struct Heard {
  HWND h;
  a::Event e;
};
// The log is shared by the listener and the test and lives until the program ends, so a test
// clears it before it starts to listen.
std::vector<Heard>& Log() {
  static std::vector<Heard> log;
  return log;
}

TEST_F(AccessTest, TheListenerHearsChangesFocusActivationAndDestruction) {
  MakeParent();
  HWND edit = Child(L"EDIT", L"", 0, 0, 0, 50, 12, 1);
  Log().clear();
  a::Listen([](HWND h, a::Event e) { Log().push_back({h, e}); });
  // Searches everything logged since the clear, so it proves that an event came at least once, not
  // when or how often. The check that nothing changed must therefore stay before the first
  // SetWindowTextW.
  auto heard = [](HWND h, a::Event e) {
    for (const Heard& x : Log())
      if (x.h == h && x.e == e) return true;
    return false;
  };
  wchar_t buf[8];
  GetWindowTextW(edit, buf, 8);
  SendMessageW(edit, EM_GETSEL, 0, 0);
  EXPECT_FALSE(heard(edit, a::Event::Changed)) << "looking changes nothing";
  SetWindowTextW(edit, L"1");
  EXPECT_TRUE(heard(edit, a::Event::Changed));
  SetFocus(edit);
  EXPECT_TRUE(heard(edit, a::Event::Focus));
  // A visible popup becomes active as it is created, which takes the activation from parent_: one
  // call gives both events.
  HWND other = CreateWindowExW(0, L"ControlTestParent", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                               50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(heard(parent_, a::Event::Deactivated));
  EXPECT_TRUE(heard(other, a::Event::Activated));
  DestroyWindow(other);
  EXPECT_TRUE(heard(other, a::Event::Destroyed));
  // Ends the listening, so windows of later tests are not logged.
  a::Listen(nullptr);
}

// The system shows a window that does not follow its display's DPI stretched from its corner; a
// reader is told where it is shown.
TEST_F(AccessTest, ScreenRectanglesAreWhereTheDisplayShowsTheWindow) {
  // 144 / 96 is a scale of 1.5: the 100 by 50 window is shown as 150 by 75, while its corner stays
  // at 10, 20.
  plat::headless::SetDpi(144);
  HWND top = CreateWindowExW(0, L"ControlTestParent", L"t", WS_POPUP | WS_VISIBLE, 10, 20, 100, 50,
                             nullptr, nullptr, nullptr, nullptr);
  // Child creates its controls in parent_, so this must be set before the next call.
  parent_ = top;
  HWND child = Child(L"STATIC", L"x", SS_LEFT, 20, 10, 40, 12, -1);
  RECT r = a::ScreenRect(top);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 75);
  r = a::ScreenRect(child);
  EXPECT_EQ(r.left, 10 + 30);
  EXPECT_EQ(r.top, 20 + 15);
  EXPECT_EQ(r.right - r.left, 60);
  // The part is given in the child's own unscaled coordinates: its 10 units become 15 pixels from
  // the child's left edge at 40, hence 55.
  RECT part{0, 0, 10, 10};
  r = a::ScreenRect(child, &part);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right, 55);
  DestroyWindow(top);
  // A GDI-scaled window's pixels are the display's already: its place and size scale once.
  plat::dpi::SetThreadContext(DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED);
  // A window takes its DPI awareness from the thread when it is created, so the window and its
  // child are made between setting the context and resetting it.
  top = CreateWindowExW(0, L"ControlTestParent", L"g", WS_POPUP | WS_VISIBLE, 50, 40, 200, 120,
                        nullptr, nullptr, nullptr, nullptr);
  parent_ = top;
  child = Child(L"STATIC", L"x", SS_LEFT, 20, 10, 40, 12, -1);
  plat::dpi::ResetAwareness();
  RECT screen = plat::user::ScreenPixelRect(top);
  r = a::ScreenRect(top);
  EXPECT_EQ(r.left, screen.left);
  // 200 * 1.5 = 300; scaling the window's pixels a second time would give 450.
  EXPECT_EQ(r.right - r.left, 300);
  r = a::ScreenRect(child);
  EXPECT_EQ(r.left, screen.left + 30);
  EXPECT_EQ(r.right - r.left, 60);
  // The headless display keeps its DPI after the test, so it is put back to 96, a scale of 1.
  plat::headless::SetDpi(96);
}

}  // namespace
}  // namespace ctltest
