// The backup folder buttons through the real dialog: the folder picker (参照) and the suggestion
// beside the first listed file (ソース).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "platform/shell/testing.h"
#include "program_test.h"
#include "res/resource.h"
#include "tests/support/session_bus.h"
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
  std::wstring chosen, afterCancel, firstSelection, secondSelection, thirdSelection,
      afterSecondCancel;
  HRESULT duringPicker = E_FAIL, afterPicker = E_FAIL;
  std::vector<driver::Step> steps = {[] { Press(MainDialog(), IDC_BROWSE); },
                                     [&] {
                                       firstSelection = driver::FolderPickerSelection();
                                       // COM is apartment-threaded on this thread while the picker is open.
                                       duringPicker =
                                           CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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

// On a desktop with a portal, 参照 shows the desktop's own folder chooser: while it is up the
// dialog is disabled and still repaints, and what the user chose lands in the field, the keyboard
// back on the button that was pressed (Alt+B clicks it, as the platform's mnemonic does).
TEST_F(BackupFolder, TheDesktopsChooserFillsTheField) {
  support::SessionBus bus;
  support::FakePortal portal;
  std::string why;
  ASSERT_TRUE(bus.Start(false, &why) && portal.Start(bus.address(), &why))
      << why << " (./dev test installs dbus)";
  std::string chosen = c_ + "/写真 2024/夏 休み";
  fs::create_directories(chosen);
  support::PortalScript script;
  script.delayMs = 300;
  script.uris = {support::FileUri(chosen)};
  portal.Script(script);

  bool enabledDuring = true, repainted = false, pickerShown = false;
  std::wstring fieldDuring, field, typed;
  int focusAfter = 0;
  std::vector<driver::Step> steps =
      {[&] {
         plat::shell::UsePortalBus(bus.address());
         driver::Click(GetDlgItem(MainDialog(), IDC_BACKUPDIR));  // the keyboard is in the field
       },
       [] { driver::Chord({VK_MENU}, 'B'); },
       [&] {
         enabledDuring = IsWindowEnabled(MainDialog());
         InvalidateRect(MainDialog(), nullptr, TRUE);
         Press(MainDialog(), IDC_SOURCEDIR);  // takes no input meanwhile
         driver::Type(L"x");
       },
       [&] {
         repainted = !GetUpdateRect(MainDialog(), nullptr, FALSE);
         fieldDuring = Field();
       }};
  for (int i = 0; i < 400; ++i)
    steps.push_back([&] {
      pickerShown |= Picker() != nullptr;
      if (IsWindowEnabled(MainDialog())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  steps.push_back([&] {
    field = Field();
    focusAfter = GetDlgCtrlID(GetFocus());
    driver::Click(GetDlgItem(MainDialog(), IDC_BACKUPDIR));
  });
  steps.push_back([] {
    driver::Key(VK_END);
    driver::Type(L"/x");
  });
  steps.push_back([&] {
    typed = Field();
    driver::Key(VK_ESCAPE);
  });
  driver::RunWinMain(L"", steps);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(repainted);
  EXPECT_EQ(fieldDuring, L"C:\\");
  EXPECT_FALSE(pickerShown);
  EXPECT_EQ(field, plat::base::FromUtf8(chosen));
  EXPECT_EQ(focusAfter, IDC_BROWSE);
  EXPECT_EQ(typed, plat::base::FromUtf8(chosen) + L"/x");
  ASSERT_FALSE(portal.Calls().empty());
  EXPECT_EQ(portal.Calls().back().currentFolder, c_ + std::string(1, '\0'));  // "C:\" to begin with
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

// The picker as a Japanese user sees it, a new folder being named: written where
// TAVRIN_PICKER_SCREENSHOT says (docs/folder-picker.png), else to the test's temporary folder.
TEST_F(BackupFolder, ThePickerIsWhatAPersonSees) {
  for (const char* d : {"photos/2024 夏", "photos/family", "documents", "music"})
    fs::create_directories(c_ + "/" + d);
  const char* lang = std::getenv("LANG");
  std::string wasLang = lang ? lang : "";
  setenv("LANG", "ja_JP.UTF-8", 1);
  const char* wanted = std::getenv("TAVRIN_PICKER_SCREENSHOT");
  std::string png = wanted && *wanted ? wanted : ::testing::TempDir() + "tavrin-picker.png";
  bool written = false;
  std::wstring caption;
  std::vector<driver::Step> steps = {[] { Press(MainDialog(), IDC_BROWSE); }};
  for (auto& s : driver::PickFolderSteps(L"C:\\photos\\trip")) steps.push_back(s);
  steps.push_back([] { Press(Picker(), plat::shell::kFolderPickerNewFolder); });
  steps.push_back([&] {
    caption = driver::Text(Picker());
    written = driver::WritePng(Picker(), png);
    driver::Key(VK_ESCAPE);
  });
  steps.push_back([] { Press(Picker(), IDCANCEL); });
  steps.push_back([] { driver::Key(VK_ESCAPE); });
  driver::RunWinMain(L"", steps);
  if (lang) setenv("LANG", wasLang.c_str(), 1);
  else unsetenv("LANG");
  EXPECT_TRUE(written);
  EXPECT_EQ(caption, L"フォルダーの参照");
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
