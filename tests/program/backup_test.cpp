// The backup folder buttons through the real dialog: the folder picker (参照) and the suggestion
// beside the first listed file (ソース).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "platform/user/testing.h"
#include "program_test.h"
#include "res/resource.h"
#include "trim/trim.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;
namespace fs = std::filesystem;

class BackupFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformHooks();
    for (const char* d : {"photos/trip", "other"}) fs::create_directories(c_ + "/" + d);
  }

  static HWND Picker() { return driver::FolderPicker(); }
  static void Press(HWND window, int id) { driver::Click(GetDlgItem(window, id)); }
  static std::wstring Field() { return ItemText(MainDialog(), IDC_BACKUPDIR); }

  TempFolder folder_;
  const std::string c_ = folder_.Path("c");
  DriveC drive_{c_};
};

// The picker opens at the folder the field names (else at C:\), fills the field with the folder
// picked, and a cancel leaves the field as it was.
TEST_F(BackupFolder, ThePickerOpensAtTheFieldsFolderAndACancelKeepsIt) {
  std::wstring chosen, afterCancel, firstSelection, secondSelection, thirdSelection, afterSecondCancel;
  HRESULT duringPicker = E_FAIL, afterPicker = E_FAIL;
  std::vector<driver::Step> steps = {
      [] { Press(MainDialog(), IDC_BROWSE); },
      [&] {
        firstSelection = driver::FolderPickerSelection();
        // COM is apartment-threaded on this thread while the picker is open.
        duringPicker = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CoUninitialize();
      }};
  for (auto& s : driver::PickFolderSteps(L"C:\\photos\\trip")) steps.push_back(s);
  steps.push_back([] { Press(Picker(), IDOK); });
  steps.push_back([&] {
    chosen = Field();
    afterPicker = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // and not left so after it
    CoUninitialize();
    driver::Chord({VK_MENU}, 'B');  // Alt+B is the same button
  });
  steps.push_back([&] {
    secondSelection = driver::FolderPickerSelection();
    Press(Picker(), IDCANCEL);
  });
  steps.push_back([&] {
    afterCancel = Field();
    // A folder that is not there: the picker opens at C:\, and the field keeps the text.
    SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\nowhere");
    Press(MainDialog(), IDC_BROWSE);
  });
  steps.push_back([&] {
    thirdSelection = driver::FolderPickerSelection();
    Press(Picker(), IDCANCEL);
  });
  steps.push_back([&] {
    afterSecondCancel = Field();
    driver::Key(VK_ESCAPE);
  });
  driver::RunResult run = driver::RunWinMain(L"", steps);
  EXPECT_FALSE(run.ranDry);
  EXPECT_EQ(firstSelection, L"C:\\") << "the field's own C:\\";
  EXPECT_EQ(duringPicker, S_FALSE);
  EXPECT_EQ(chosen, L"C:\\photos\\trip");
  EXPECT_EQ(afterPicker, S_OK);
  EXPECT_EQ(secondSelection, L"C:\\photos\\trip") << "where the field points";
  EXPECT_EQ(afterCancel, L"C:\\photos\\trip");
  EXPECT_EQ(thirdSelection, L"C:\\");
  EXPECT_EQ(afterSecondCancel, L"C:\\nowhere");
  EXPECT_STREQ(browseStartFolder, L"C:\\");
}

TEST_F(BackupFolder, AnItemWithoutAPathLeavesTheField) {
  std::wstring field = L"(unread)";
  driver::RunWinMain(L"", {[] { Press(MainDialog(), IDC_BROWSE); },
                           [] { plat::shell::EndFolderPickerWithoutPath(Picker()); },
                           [&] {
                             field = Field();
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ(field, L"C:\\");
}

TEST_F(BackupFolder, ThePickerIsWhatAPersonSees) {
  bool written = false;
  driver::RunWinMain(L"", {[] { Press(MainDialog(), IDC_BROWSE); },
                           [] { driver::DoubleClick(GetDlgItem(Picker(), plat::shell::kFolderPickerTree), 30, 6); },
                           [&] {
                             written = driver::WritePng(Picker(), ::testing::TempDir() + "tavrin-picker.png");
                             Press(Picker(), IDCANCEL);
                           },
                           [] { driver::Key(VK_ESCAPE); }});
  EXPECT_TRUE(written);
}

TEST_F(BackupFolder, TheSuggestionIsOldBesideTheFirstEntry) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::wstring here = plat::base::FromUtf8(cwd);
  const std::wstring longFolder = L"C:\\" + std::wstring(253, L'f') + L"\\";  // 257 characters
  struct Row {
    std::vector<std::wstring> entries;
    std::wstring expected;
  };
  const Row rows[] = {
      {{L"D:\\pics\\trip\\a.jpg"}, L"D:\\pics\\trip\\old"},
      {{L"E:\\a.jpg"}, L"E:\\old"},
      {{L"C:\\photos\\trip"}, L"C:\\photos\\old"},  // a dropped folder counts as a name
      {{L"C:\\photos\\trip\\"}, L"C:\\photos\\trip\\old"},
      {{L"/home/u/pics/a b.jpg", L"C:\\other\\b.jpg"}, L"/home/u/pics/old"},  // the first only
      {{L"a.jpg"}, here + L"/old"},
      {{L"C:\\x\\..\\photos\\.\\a.jpg"}, L"C:\\photos\\old"},
      {{}, L"(unchanged)"},
      {{longFolder + L"a"}, L"(unchanged)"},  // 258 fits, but folder and "old" would pass 259
      {{L"C:\\" + std::wstring(300, L'n')}, L"(unchanged)"},  // an entry longer than 259
  };
  for (const Row& r : rows) {
    std::wstring field;
    std::vector<std::wstring> entries = r.entries;
    driver::RunWinMain(L"", {[entries] {
                               for (const std::wstring& e : entries)
                                 SendDlgItemMessageW(MainDialog(), IDC_FILELIST, LB_ADDSTRING, 0,
                                                     reinterpret_cast<LPARAM>(e.c_str()));
                               SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"(unchanged)");
                               Press(MainDialog(), IDC_SOURCEDIR);
                             },
                             [&] {
                               field = Field();
                               driver::Key(VK_ESCAPE);
                             }});
    EXPECT_EQ(field, r.expected) << (r.entries.empty() ? "" : plat::base::ToUtf8(r.entries[0]));
  }
  EXPECT_FALSE(fs::exists(c_ + "/photos/old"));  // suggesting creates nothing
}

}  // namespace
