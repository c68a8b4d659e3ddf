// The shell pieces behind the backup folder buttons: PathFindFileNameW (with the answers an
// independent implementation of the platform gave), COM's per-thread count (documented: S_OK
// first, S_FALSE after, RPC_E_CHANGED_MODE for the other model), and SHBrowseForFolderW as a real
// modal picker driven with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/layer/paths.h"
#include "platform/testing/driver.h"
#include "platform/user/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_folder.h"

namespace {

namespace driver = plat::testing;

TEST(PathFindFileName, FindsTheLastComponentAsTheShellDoes) {
  struct Row {
    const wchar_t* path;
    size_t at;  // where the answer begins
  };
  const Row rows[] = {
      {L"C:\\a\\", 3},        // "a\": a trailing separator stays with its name
      {L"C:\\", 0},           // no component: the whole path
      {L"C:\\a/b.jpg", 5},    // either separator
      {L"b.jpg", 0},
      {L"C:b.jpg", 2},        // after the drive's colon
      {L"/p/a b.jpg", 3},
      {L"C:\\\\a.jpg", 4},    // the run's doubled separator
      {L"", 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(PathFindFileNameW(r.path), r.path + r.at) << plat::base::ToUtf8(r.path);
  }
  EXPECT_EQ(PathFindFileNameW(nullptr), nullptr);
}

TEST(Com, CountsEachThreadsInitialisations) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  int reserved = 0;
  EXPECT_EQ(CoInitializeEx(&reserved, COINIT_APARTMENTTHREADED), E_INVALIDARG);
  HRESULT other = E_FAIL;
  std::thread([&] {
    other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
  }).join();
  EXPECT_EQ(other, S_OK);  // another thread has its own count
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);  // one still open
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // back to none
  CoUninitialize();
}

// C: is a temporary tree: photos/trip, photos/.hidden, Alpha, beta, and a plain file.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(c_.empty());
    for (const char* d : {"photos", "photos/trip", "photos/.hidden", "Alpha", "beta"})
      ASSERT_EQ(mkdir((c_ + "/" + d).c_str(), 0777), 0);
    FILE* f = std::fopen((c_ + "/notes.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // Runs the picker (owned by a plain window) with the steps; start is what the callback selects
  // when the picker opens (none when empty). Returns the chosen path, or "(none)" for no item.
  std::wstring Pick(const std::wstring& start, std::vector<driver::Step> steps,
                    UINT flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE) {
    start_ = start;
    initialized_ = 0;
    std::wstring chosen = L"(none)";
    driver::Run(
        [&] {
          owner_ = CreateWindowExW(0, L"STATIC", L"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 50,
                                   50, 600, 500, nullptr, nullptr, nullptr, nullptr);
          wchar_t name[MAX_PATH] = L"untouched";
          BROWSEINFOW bi = {};
          bi.hwndOwner = owner_;
          bi.pszDisplayName = name;
          bi.lpszTitle = L"保存するフォルダの選択";
          bi.ulFlags = flags;
          bi.lpfn = Callback;
          bi.lParam = reinterpret_cast<LPARAM>(this);
          PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
          if (item) {
            wchar_t path[MAX_PATH] = L"#";
            chosen = SHGetPathFromIDListW(item, path) ? std::wstring(path) : L"(no path)";
            displayName_ = name;
            CoTaskMemFree(item);
          }
          DestroyWindow(owner_);
          return 0;
        },
        std::move(steps));
    return chosen;
  }

  static int CALLBACK Callback(HWND picker, UINT msg, LPARAM, LPARAM data) {
    auto* self = reinterpret_cast<Picker*>(data);
    if (msg == BFFM_INITIALIZED) {
      ++self->initialized_;
      if (!self->start_.empty())
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->start_.c_str()));
    }
    return 0;
  }

  static void Press(int id) { driver::Click(GetDlgItem(driver::FolderPicker(), id)); }

  support::TempFolder folder_;
  const std::string& c_ = folder_.path();
  support::DriveC drive_{c_};
  std::wstring start_, displayName_;
  int initialized_ = 0;
  HWND owner_ = nullptr;
};

TEST_F(Picker, OpensOnThePreselectedFolderAndChoosesWhatIsClicked) {
  std::vector<std::wstring> lines;
  std::wstring selected, title;
  bool ownerEnabled = true;
  std::vector<driver::Step> steps = {[&] {
    lines = driver::FolderPickerLines();
    selected = driver::FolderPickerSelection();
    title = driver::Text(GetDlgItem(driver::FolderPicker(), plat::shell::kFolderPickerTitle));
    ownerEnabled = IsWindowEnabled(owner_);
  }};
  for (auto& s : driver::PickFolderSteps(L"C:\\photos\\trip")) steps.push_back(s);
  steps.push_back([] { Press(IDOK); });
  EXPECT_EQ(Pick(L"C:\\photos", steps), L"C:\\photos\\trip");
  EXPECT_EQ(initialized_, 1);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"- C:\\", L"    - photos", L"        + trip", L"+ Z:\\"}));
  EXPECT_EQ(selected, L"C:\\photos");
  EXPECT_EQ(title, L"保存するフォルダの選択");
  EXPECT_FALSE(ownerEnabled);  // modal
  EXPECT_EQ(displayName_, L"trip");
}

TEST_F(Picker, ListsSubfoldersSortedWithoutHiddenOnesOrFiles) {
  std::vector<std::wstring> lines;
  Pick(L"C:\\", {[&] { lines = driver::FolderPickerLines(); }, [] { Press(IDCANCEL); }});
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"- C:\\", L"    + Alpha", L"    + beta", L"    + photos",
                                              L"+ Z:\\"}));
}

TEST_F(Picker, CancelEscapeAndTheCloseBoxChooseNothing) {
  EXPECT_EQ(Pick(L"C:\\", {[] { Press(IDCANCEL); }}), L"(none)");
  EXPECT_EQ(Pick(L"C:\\", {[] { driver::Key(VK_ESCAPE); }}), L"(none)");
  EXPECT_EQ(Pick(L"C:\\", {[] { driver::ClickCloseBox(driver::FolderPicker()); }}), L"(none)");
}

TEST_F(Picker, TheKeyboardOpensGoesUpAndChooses) {
  std::wstring afterRight, afterDown, afterLeft;
  std::wstring chosen = Pick(
      L"C:\\", {[] { driver::Key(VK_DOWN); },  // Alpha
                [] { driver::Key(VK_DOWN); },  // beta
                [] { driver::Key(VK_DOWN); },  // photos
                [] { driver::Key(VK_RIGHT); },
                [&] {
                  afterRight = driver::FolderPickerSelection();
                  driver::Key(VK_DOWN);
                },
                [&] {
                  afterDown = driver::FolderPickerSelection();
                  driver::Key(VK_LEFT);
                },
                [&] {
                  afterLeft = driver::FolderPickerSelection();
                  driver::Key(VK_RETURN);
                }});
  EXPECT_EQ(afterRight, L"C:\\photos");
  EXPECT_EQ(afterDown, L"C:\\photos\\trip");
  EXPECT_EQ(afterLeft, L"C:\\photos");
  EXPECT_EQ(chosen, L"C:\\photos");
}

TEST_F(Picker, TheNewFolderButtonMakesAFolderInTheSelectedOne) {
  std::wstring selected;
  std::wstring chosen = Pick(L"C:\\beta", {[] { Press(plat::shell::kFolderPickerNewFolder); },
                                           [&] {
                                             selected = driver::FolderPickerSelection();
                                             Press(IDOK);
                                           }});
  EXPECT_EQ(selected, L"C:\\beta\\New Folder");
  EXPECT_EQ(chosen, L"C:\\beta\\New Folder");
  struct stat st;
  EXPECT_EQ(stat((c_ + "/beta/New Folder").c_str(), &st), 0);
  // Without the new dialog style there is no such button.
  HWND button = reinterpret_cast<HWND>(1);
  Pick(L"", {[&] {
         button = GetDlgItem(driver::FolderPicker(), plat::shell::kFolderPickerNewFolder);
         Press(IDCANCEL);
       }},
       BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(button, nullptr);
}

TEST_F(Picker, FoldersOnZAreWrittenAsThisSystemWritesThem) {
  std::wstring selected;
  std::wstring tmp = plat::base::FromUtf8(c_);
  std::wstring chosen = Pick(tmp + L"/photos", {[&] {
                                                  selected = driver::FolderPickerSelection();
                                                  Press(IDOK);
                                                }});
  EXPECT_EQ(selected, tmp + L"/photos");
  EXPECT_EQ(chosen, tmp + L"/photos");
  // A preselection that does not exist opens as far as it goes.
  Pick(L"C:\\photos\\missing\\deeper", {[&] {
         selected = driver::FolderPickerSelection();
         Press(IDCANCEL);
       }});
  EXPECT_EQ(selected, L"C:\\photos");
}

// A folder is chosen as the path that names it: a backslash in its name is U+F05C, and a name a
// drive path would change (a trailing period or blank) is given by its host path.
TEST_F(Picker, AFolderWhoseNameNoDrivePathHoldsIsChosenByAPathThatNamesIt) {
  for (const char* d : {"bk\\1", "bk", "Vol.", "Vol", "a ", "a"})
    ASSERT_EQ(mkdir((c_ + "/" + d).c_str(), 0777), 0);
  const std::wstring host = plat::base::FromUtf8(c_);
  struct Row {
    std::wstring line;  // as the picker names it under C:
    std::wstring chosen;
    std::string folder;
  };
  const Row rows[] = {
      {L"C:\\bk\xF05C" L"1", L"C:\\bk\xF05C" L"1", "bk\\1"},
      {L"C:\\Vol.", host + L"/Vol.", "Vol."},
      {L"C:\\a ", host + L"/a ", "a "},
      {L"C:\\Vol", L"C:\\Vol", "Vol"},
  };
  for (const Row& r : rows) {
    std::vector<driver::Step> steps = driver::PickFolderSteps(r.line);
    steps.push_back([] { Press(IDOK); });
    std::wstring chosen = Pick(L"", steps);
    EXPECT_EQ(chosen, r.chosen) << r.folder;
    EXPECT_EQ(plat::kernel::HostPath(chosen.c_str()), c_ + "/" + r.folder);
  }
}

TEST_F(Picker, AnItemWithoutAFileSystemPathHasNoPath) {
  EXPECT_EQ(Pick(L"C:\\", {[] { plat::shell::EndFolderPickerWithoutPath(driver::FolderPicker()); }}),
            L"(no path)");
  wchar_t path[MAX_PATH] = L"#";
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(path[0], L'\0');
}

TEST_F(Picker, TheNewStyleRefusesAMultithreadedThread) {
  CoUninitialize();
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  int shown = 0;
  EXPECT_EQ(Pick(L"C:\\", {[&] { shown = driver::FolderPicker() != nullptr; }}), L"(none)");
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(initialized_, 0);
  CoUninitialize();
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
}

}  // namespace
