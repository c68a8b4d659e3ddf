// Drag and drop of files: the drop handle's queries, its lifetime, and a drop reaching a dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/driver.h"
#include "platform/user/layer/drop.h"
#include "tests/support/drops.h"
#include "tests/platform/user/dialog/dialog_fixture.h"

namespace t = plat::testing;

namespace {

TEST(Drop, QueriesCountAndNames) {
  // The last name is empty on purpose, so index 2 (a file with no name) can be told from index 3
  // (no such file), since both queries return 0.
  HDROP h = plat::user::MakeDrop({L"/photos/a.jpg", L"/photos/long name.png", L""});
  EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 3u);

  struct Case {
    UINT index;
    UINT cch;
    bool buffer;
    UINT ret;
    std::wstring text;
  };
  // The return value leaves out the terminator: "/photos/long name.png" has 21 characters, so cch
  // 8 leaves room for 7 of them, "/photos", and cch 1 for the terminator alone.
  const Case cases[] = {
      {0, 260, true, 13, L"/photos/a.jpg"},
      {1, 8, true, 7, L"/photos"},  // cut to cch - 1 and terminated
      {1, 1, true, 0, L""},
      {1, 0, false, 21, L""},           // a null buffer asks for the length
      {2, 260, true, 0, L""},           // an empty name
      {3, 260, true, 0, L"untouched"},  // past the last file
  };
  for (const Case& c : cases) {
    wchar_t buf[260];
    // Filled anew for each case, so a query that writes an empty string shows up as different from
    // one that writes nothing.
    wcscpy(buf, L"untouched");
    UINT r = DragQueryFileW(h, c.index, c.buffer ? buf : nullptr, c.cch);
    EXPECT_EQ(r, c.ret) << "index " << c.index << " cch " << c.cch;
    if (c.buffer) {
      EXPECT_EQ(std::wstring(buf), c.text) << "index " << c.index << " cch " << c.cch;
    }
  }

  DragFinish(h);
  // A finished drop is no drop at all.
  wchar_t buf[16] = L"keep";
  EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFileW(h, 0, buf, 16), 0u);
  EXPECT_STREQ(buf, L"keep");
  DragFinish(h);  // twice is harmless
  // A made-up value must give 0 as well, so a handle has to be recognised before anything is read
  // through it.
  EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(0x1234), 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(Drop, FilesDroppedOnAControlReachTheAcceptingDialog) {
  support::Tmpl tmpl(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 200, 100, L"Drop");
  tmpl.Item(0x0083, 200, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 60);
  std::vector<std::wstring> names;
  LONG exBefore = 0, exAfter = 0;
  int drops = 0;
  // The handler captures this test's locals by reference, so it has to be cleared before they go
  // out of scope.
  dlgtest::Proc::Fn() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      exBefore = GetWindowLongW(h, GWL_EXSTYLE);
      DragAcceptFiles(h, TRUE);
      exAfter = GetWindowLongW(h, GWL_EXSTYLE);
      return TRUE;
    }
    if (m == WM_DROPFILES) {
      ++drops;
      HDROP d = reinterpret_cast<HDROP>(w);
      names = support::DroppedFiles(d);
      // The names are already copied into strings here; after this call the handle answers 0 to
      // every query.
      DragFinish(d);
      return TRUE;
    }
    return FALSE;
  };
  const DLGTEMPLATE* p = tmpl.Get();
  LONG exOff = 0;
  t::Run(
      [&] {
        return static_cast<int>(
            DialogBoxIndirectParamW(nullptr, p, nullptr, dlgtest::Proc::Call, 0));
      },
      {[] {
         HWND list = GetDlgItem(dlgtest::Proc::Dialog(), 200);
         // The drop is aimed at the child control, but only the dialog has called DragAcceptFiles,
         // so WM_DROPFILES has to arrive at the parent.
         t::DropFiles(list, {L"/a b/c.jpg", L"/d.png"});
       },
       [&] {
         DragAcceptFiles(dlgtest::Proc::Dialog(), FALSE);
         exOff = GetWindowLongW(dlgtest::Proc::Dialog(), GWL_EXSTYLE);
         // Ends the modal call, which would otherwise keep the first function from returning.
         EndDialog(dlgtest::Proc::Dialog(), 0);
       }});
  dlgtest::Proc::Fn() = nullptr;
  EXPECT_FALSE(exBefore & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(exAfter & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(exOff & WS_EX_ACCEPTFILES);
  EXPECT_EQ(drops, 1);
  EXPECT_THAT(names, ::testing::ElementsAre(L"/a b/c.jpg", L"/d.png"));
}

}  // namespace
