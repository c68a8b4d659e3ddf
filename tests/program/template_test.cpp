// The dialog template DLG1 as the program finds it among its resources, item by item, and the
// dialog it makes on screen (written to a PNG so a person can look at it).
#include <cstdlib>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "tests/support/template_reader.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

bool ReadDlg1(support::TemplateRead& t) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, L"DLG1", RT_DIALOG);
  if (found == nullptr) return false;
  const void* data = LockResource(LoadResource(module, found));
  return support::ReadTemplate(data, SizeofResource(module, found), &t);
}

// The predefined classes are stored as ordinals (0x80 button, 0x81 edit, 0x82 static, 0x83 list
// box), as the platform's resource compiler stores them.
TEST(Template, Dlg1HoldsTheDialogAndItsThirtyOneControlsInOrder) {
  support::TemplateRead t;
  ASSERT_TRUE(ReadDlg1(t));
  const std::vector<support::ExpectedItem> items = {
      {0x50300401, 0, 7, 26, 166, 128, 2001, L"#131", L"ListBox"},
      {0x50020000, 0, 7, 7, 222, 10, 65535, L"#130",
       L"ここへファイルをドラッグドロップしてください"},
      {0x50000100, 0, 180, 9, 10, 12, 65535, L"#130", L"上"},
      {0x50412080, 0, 190, 7, 32, 12, 2020, L"#129", L""},
      {0x500000A7, 0, 222, 7, 10, 12, 2040, L"msctls_updown32", L"Spin1"},
      {0x50000100, 0, 180, 133, 100, 12, 2034, L"#130", L""},
      {0x50000100, 0, 232, 9, 10, 12, 65535, L"#130", L"左"},
      {0x50412080, 0, 242, 7, 32, 12, 2021, L"#129", L""},
      {0x500000A7, 0, 274, 7, 10, 11, 2041, L"msctls_updown32", L"Spin1"},
      {0x50001100, 0, 180, 26, 160, 100, 2030, L"#130", L""},
      {0x50000100, 0, 284, 9, 10, 12, 65535, L"#130", L"右"},
      {0x50412080, 0, 294, 7, 32, 12, 2022, L"#129", L""},
      {0x500000A7, 0, 326, 7, 10, 12, 2042, L"msctls_updown32", L"Spin1"},
      {0x50000100, 0, 336, 9, 10, 7, 65535, L"#130", L"下"},
      {0x50412080, 0, 346, 7, 32, 12, 2023, L"#129", L""},
      {0x500000A7, 0, 378, 7, 10, 12, 2043, L"msctls_updown32", L"Spin1"},
      {0x50010000, 0, 347, 133, 34, 14, 2060, L"#128", L"等倍"},
      {0x50010000, 0, 381, 133, 33, 14, 2061, L"#128", L"2倍"},
      {0x50010000, 0, 415, 133, 34, 14, 2062, L"#128", L"4倍"},
      {0x50001100, 0, 347, 26, 100, 100, 2031, L"#130", L""},
      {0x50010000, 0, 7, 154, 50, 14, 2035, L"#128", L"全削除"},
      {0x50010000, 0, 70, 154, 50, 14, 2036, L"#128", L"削除"},
      {0x50010000, 0, 281, 133, 50, 14, 2032, L"#128", L"矩形選択"},
      {0x50000100, 0, 7, 175, 64, 12, 65535, L"#130", L"バックアップ"},
      {0x50010000, 0, 70, 175, 50, 14, 2003, L"#128", L"参照(&B)"},
      {0x50010000, 0, 127, 175, 50, 14, 2012, L"#128", L"ソース(&S)"},
      {0x50410080, 0, 14, 189, 433, 12, 2002, L"#129", L""},
      {0x50000100, 0, 7, 208, 440, 12, 2011, L"#130", L""},
      {0x50800000, 0, 7, 220, 440, 12, 2010, L"MSCTLS_PROGRESS32", L""},
      {0x50010001, 0, 115, 246, 50, 14, 1, L"#128", L"トリム(&T)"},
      {0x50010000, 0, 225, 246, 50, 14, 2, L"#128", L"キャンセル(&C)"},
  };
  support::ExpectTemplate(t,
                          {0x80CA00C0, 0, 0, 0, 454, 267, L"", L"", L"Tavrin", 9, L"MS Shell Dlg"},
                          items);
}

TEST(Template, TheDialogShowsEveryControlAndCanBeWrittenAsPng) {
  ResetPlatformHooks();
  // TAVRIN_SCREENSHOT names where a person wants the picture; otherwise it goes to a temp folder.
  TempFolder folder;
  const char* wanted = std::getenv("TAVRIN_SCREENSHOT");
  const std::string path = wanted != nullptr ? wanted : folder.Path("tavrin-dialog.png");
  bool written = false;
  int visibleChildren = 0;
  driver::RunResult run =
      driver::RunWinMain(L"\"/photos/夏/a.jpg\"",
                         {[&] {
                            HWND dialog = MainDialog();
                            driver::DropFiles(dialog, {L"/photos/夏/b.png", L"/photos/夏/c.jpg"});
                          },
                          [&] {
                            HWND dialog = MainDialog();
                            for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr;
                                 c = GetWindow(c, GW_HWNDNEXT)) {
                              if (IsWindowVisible(c)) ++visibleChildren;
                            }
                            written = driver::WritePng(dialog, path);
                            driver::Key(VK_ESCAPE);
                          }});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(visibleChildren, 31);
  EXPECT_TRUE(written);
  EXPECT_GT(ReadBytes(path).size(), 1000u);
}

}  // namespace
