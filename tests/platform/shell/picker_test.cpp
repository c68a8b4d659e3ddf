// The shell pieces behind the backup folder buttons: PathFindFileNameW (with the answers an
// independent implementation of the platform gave), COM's per-thread count (documented: S_OK
// first, S_FALSE after, RPC_E_CHANGED_MODE for the other model), and SHBrowseForFolderW as a real
// modal picker driven with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/layer/paths.h"
#include "platform/testing/driver.h"
#include "platform/shell/testing.h"
#include "platform/win32.h"
#include "tests/support/browse_folder.h"
#include "tests/support/temp_folder.h"

namespace {

namespace driver = plat::testing;

TEST(PathFindFileName, FindsTheLastComponentAsTheShellDoes) {
  struct Row {
    const wchar_t* path;
    size_t at;  // where the answer begins
  };
  const Row rows[] = {
      {L"C:\\a\\", 3},      // "a\": a trailing separator stays with its name
      {L"C:\\", 0},         // no component: the whole path
      {L"C:\\a/b.jpg", 5},  // either separator
      {L"b.jpg", 0},
      {L"C:b.jpg", 2},  // after the drive's colon
      {L"/p/a b.jpg", 3},
      {L"C:\\\\a.jpg", 4},  // the run's doubled separator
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

// C: is a temporary tree: photos/trip/day1, photos/.hidden, Alpha (holding only a hidden folder),
// Backup, beta, and a plain file. The picker's texts are English unless a test says otherwise.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(c_.empty());
    for (const char* d : {"photos", "photos/trip", "photos/trip/day1", "photos/.hidden", "Alpha",
                          "Alpha/.cache", "Backup", "beta"})
      ASSERT_EQ(mkdir((c_ + "/" + d).c_str(), 0777), 0);
    FILE* f = std::fopen((c_ + "/notes.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* was = std::getenv(v);
      language_.emplace_back(v, was ? std::optional<std::string>(was) : std::nullopt);
      unsetenv(v);
    }
    setenv("LANG", "C.UTF-8", 1);
  }
  void TearDown() override {
    CoUninitialize();
    for (auto& [name, value] : language_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

  // Runs the picker (owned by a plain window) with the steps; start is what the callback selects
  // when the picker opens (none when empty). Returns the chosen path, or "(none)" for no item.
  std::wstring Pick(const std::wstring& start, std::vector<driver::Step> steps,
                    UINT flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE) {
    browse_ = support::BrowseForFolder{};
    browse_.start = start;
    browse_.flags = flags;
    std::wstring chosen = L"(none)";
    driver::Run(
        [&] {
          chosen = browse_.Call();
          return 0;
        },
        std::move(steps));
    return chosen;
  }

  static HWND Tree() { return GetDlgItem(driver::FolderPicker(), plat::shell::kFolderPickerTree); }
  static void Press(int id) { driver::Click(GetDlgItem(driver::FolderPicker(), id)); }
  // The line of the tree as the list shows it, found by the text it ends with.
  static int LineEndingWith(const std::wstring& end) {
    std::vector<std::wstring> lines = driver::FolderPickerLines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].size() >= end.size() &&
          lines[i].compare(lines[i].size() - end.size(), end.size(), end) == 0)
        return int(i);
    return -1;
  }
  static RECT LineRect(int i) {
    RECT r{};
    SendMessageW(Tree(), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }

  support::TempFolder folder_;
  const std::string& c_ = folder_.path();
  support::DriveC drive_{c_};
  std::vector<std::pair<std::string, std::optional<std::string>>> language_;
  support::BrowseForFolder browse_;
};

// The lines of C: opened, as the fixture holds them.
const std::vector<std::wstring> kDriveCOpen = {L"- C:\\", L"       Alpha", L"       Backup",
                                               L"       beta", L"    + photos"};

TEST_F(Picker, OpensOnThePreselectedFolderAndChoosesWhatIsClicked) {
  std::vector<std::wstring> lines;
  std::wstring selected, title, caption;
  bool ownerEnabled = true;
  std::vector<driver::Step> steps = {[&] {
    lines = driver::FolderPickerLines();
    selected = driver::FolderPickerSelection();
    title = driver::Text(GetDlgItem(driver::FolderPicker(), plat::shell::kFolderPickerTitle));
    caption = driver::Text(driver::FolderPicker());
    ownerEnabled = IsWindowEnabled(browse_.owner);
  }};
  for (auto& s : driver::PickFolderSteps(L"C:\\photos\\trip")) steps.push_back(s);
  steps.push_back([] { Press(IDOK); });
  EXPECT_EQ(Pick(L"C:\\photos", steps), L"C:\\photos\\trip");
  EXPECT_EQ(browse_.initialized, 1);
  // The way to the folder is open, every folder beside it still there, the folder itself open.
  EXPECT_EQ(lines,
            (std::vector<std::wstring>{L"- C:\\", L"       Alpha", L"       Backup", L"       beta",
                                       L"    - photos", L"        + trip", L"+ Z:\\"}));
  EXPECT_EQ(selected, L"C:\\photos");
  EXPECT_EQ(title, L"保存するフォルダの選択");
  EXPECT_EQ(caption, L"Browse For Folder");
  EXPECT_FALSE(ownerEnabled);  // modal
  EXPECT_EQ(browse_.displayName, L"trip");
}

// Hidden folders and files are not shown; a folder that holds nothing else, or that the user
// cannot open, has no mark: there is nothing to open.
TEST_F(Picker, ListsSubfoldersSortedAndMarksOnlyWhatOpens) {
  std::vector<std::wstring> lines;
  Pick(L"C:\\", {[&] { lines = driver::FolderPickerLines(); }, [] { Press(IDCANCEL); }});
  std::vector<std::wstring> expected = kDriveCOpen;
  expected.push_back(L"+ Z:\\");
  EXPECT_EQ(lines, expected);
}

TEST_F(Picker, AFolderTheUserCannotOpenHasNoMark) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser opens every folder";
  std::vector<std::wstring> lines;
  ASSERT_EQ(mkdir((c_ + "/beta/inside").c_str(), 0777), 0);
  ASSERT_EQ(chmod((c_ + "/beta").c_str(), 0), 0);
  Pick(L"C:\\", {[&] { lines = driver::FolderPickerLines(); }, [] { Press(IDCANCEL); }});
  chmod((c_ + "/beta").c_str(), 0777);
  EXPECT_EQ(lines[3], L"       beta");
}

TEST_F(Picker, CancelEscapeAndTheCloseBoxChooseNothing) {
  EXPECT_EQ(Pick(L"C:\\", {[] { Press(IDCANCEL); }}), L"(none)");
  EXPECT_EQ(Pick(L"C:\\", {[] { driver::Key(VK_ESCAPE); }}), L"(none)");
  EXPECT_EQ(Pick(L"C:\\", {[] { driver::ClickCloseBox(driver::FolderPicker()); }}), L"(none)");
}

// Right opens a folder, then goes into it; Left goes up, then closes; the folders beside one that
// opens stay where they are.
TEST_F(Picker, TheKeyboardOpensClosesAndChooses) {
  struct Seen {
    std::wstring selected;
    size_t lines;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    seen.push_back({driver::FolderPickerSelection(), driver::FolderPickerLines().size()});
  };
  std::vector<driver::Step> steps;
  // What a step does is seen by the next one, once the picker has taken it.
  bool first = true;
  for (UINT key : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT,
                   VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT}) {
    steps.push_back([key, look, first] {
      if (!first) look();
      driver::Key(key);
    });
    first = false;
  }
  steps.push_back([look] {
    look();
    driver::Key(VK_RETURN);
  });
  std::wstring chosen = Pick(L"C:\\", steps);
  const Seen expected[] = {
      {L"C:\\Alpha", 6},         // Down
      {L"C:\\Alpha", 6},         // Right: nothing in it to open
      {L"C:\\Backup", 6},        // Down
      {L"C:\\beta", 6},          // Down
      {L"C:\\photos", 6},        // Down
      {L"C:\\photos", 7},        // Right: opens, its siblings still there
      {L"C:\\photos\\trip", 7},  // Right: into it
      {L"C:\\photos\\trip", 8},  // Right: opens trip
      {L"C:\\photos\\trip", 7},  // Left: closes trip
      {L"C:\\photos", 7},        // Left: up
      {L"C:\\photos", 6},        // Left: closes photos
      {L"C:\\", 6},              // Left: up to the drive
      {L"C:\\", 2},              // Left: the drive closes
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].selected, expected[i].selected) << "after key " << i;
    EXPECT_EQ(seen[i].lines, expected[i].lines) << "after key " << i;
  }
  EXPECT_EQ(chosen, L"C:\\");
}

// Letters jump to the next folder whose name begins with them (case aside): typed quickly they
// make one name, the same letter again goes on to the next, and after a pause a letter starts anew.
TEST_F(Picker, TypedLettersJumpToTheFolder) {
  std::vector<std::wstring> seen;
  auto look = [&] { seen.push_back(driver::FolderPickerSelection()); };
  auto type = [&](const std::wstring& text, uint32_t pauseBefore) {
    return [look, text, pauseBefore] {
      look();
      driver::AdvanceClock(pauseBefore);
      driver::Type(text);
    };
  };
  Pick(L"C:\\", {type(L"p", 0), type(L"b", 2000), type(L"b", 0), type(L"B", 0), type(L"be", 2000),
                 type(L"A", 2000), type(L"x", 2000), [&] {
                   look();
                   Press(IDCANCEL);
                 }});
  seen.erase(seen.begin());  // before any letter
  EXPECT_EQ(seen,
            (std::vector<std::wstring>{L"C:\\photos", L"C:\\Backup", L"C:\\beta", L"C:\\Backup",
                                       L"C:\\beta", L"C:\\Alpha", L"C:\\Alpha"}));
}

// A click on a folder's mark opens or closes it; a click on its name only selects it; a
// double-click anywhere on the line does both.
TEST_F(Picker, TheMouseOpensAndClosesWithTheMarkOrADoubleClick) {
  std::vector<std::wstring> afterName, afterMark, afterSecondMark, afterDouble;
  auto markOf = [](int i) {  // the "+" of a line of the first level: four blanks in
    RECT r = LineRect(i);
    HDC dc = GetDC(Tree());
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(Tree(), WM_GETFONT, 0, 0)));
    SIZE indent{};
    GetTextExtentPoint32W(dc, L"     ", 5, &indent);
    SelectObject(dc, old);
    ReleaseDC(Tree(), dc);
    return POINT{2 + indent.cx, (r.top + r.bottom) / 2};
  };
  Pick(L"C:\\", {[&] {
                   RECT r = LineRect(LineEndingWith(L"photos"));
                   driver::Click(Tree(), r.right - 20, (r.top + r.bottom) / 2);
                 },
                 [&] {
                   afterName = driver::FolderPickerLines();
                   POINT p = markOf(LineEndingWith(L"photos"));
                   driver::Click(Tree(), p.x, p.y);
                 },
                 [&] {
                   afterMark = driver::FolderPickerLines();
                   POINT p = markOf(LineEndingWith(L"photos"));
                   driver::Click(Tree(), p.x, p.y);
                 },
                 [&] {
                   afterSecondMark = driver::FolderPickerLines();
                   RECT r = LineRect(LineEndingWith(L"photos"));
                   driver::DoubleClick(Tree(), r.right - 20, (r.top + r.bottom) / 2);
                 },
                 [&] {
                   afterDouble = driver::FolderPickerLines();
                   Press(IDCANCEL);
                 }});
  EXPECT_EQ(afterName.size(), 6u);
  EXPECT_EQ(afterMark.size(), 7u);
  EXPECT_EQ(afterMark[4], L"    - photos");
  EXPECT_EQ(afterMark[5], L"        + trip");
  EXPECT_EQ(afterSecondMark.size(), 6u);
  EXPECT_EQ(afterDouble.size(), 7u);
}

// The new folder is made in the selected one and named in place: Enter keeps the name typed,
// Esc the one it was made with, and so does a name no folder can take (with a beep); moving on to
// OK keeps what was typed.
TEST_F(Picker, TheNewFolderIsMadeInTheSelectedOneAndNamedInPlace) {
  struct Row {
    std::vector<driver::Step> naming;
    std::wstring folder;  // the new folder's name afterwards
    bool beeps;
  };
  auto type = [](const std::wstring& text) { return [text] { driver::Type(text); }; };
  auto key = [](UINT vk) { return [vk] { driver::Key(vk); }; };
  Row rows[] = {
      {{type(L"夏 2024"), key(VK_RETURN)}, L"夏 2024", false},
      {{type(L"夏 2024"), key(VK_ESCAPE)}, L"New Folder", false},
      {{type(L"a/b"), key(VK_RETURN)}, L"New Folder", true},
      {{type(L"Backup"), key(VK_RETURN)},
       L"Backup",
       false},                                // beside beta's own nothing of that name
      {{type(L"trip 2")}, L"trip 2", false},  // OK is pressed while it is typed
  };
  for (Row& row : rows) {
    SCOPED_TRACE(plat::base::ToUtf8(row.folder));
    std::filesystem::remove_all(c_ + "/beta");
    ASSERT_EQ(mkdir((c_ + "/beta").c_str(), 0777), 0);
    HWND box = nullptr;
    bool boxFocused = false;
    std::wstring boxText, selected;
    std::vector<std::wstring> lines;
    std::vector<driver::Step> steps = {[&] {
                                         driver::ClearBeeps();
                                         Press(plat::shell::kFolderPickerNewFolder);
                                       },
                                       [&] {
                                         box = GetFocus();
                                         boxFocused = GetParent(box) == Tree();
                                         boxText = driver::Text(box);
                                       }};
    for (auto& s : row.naming) steps.push_back(s);
    steps.push_back([&] {
      selected = driver::FolderPickerSelection();
      lines = driver::FolderPickerLines();
      Press(IDOK);
    });
    std::wstring chosen = Pick(L"C:\\beta", steps);
    EXPECT_TRUE(boxFocused);
    EXPECT_EQ(boxText, L"New Folder");
    EXPECT_EQ(chosen, L"C:\\beta\\" + row.folder);
    struct stat st;
    EXPECT_EQ(stat((c_ + "/beta/" + plat::base::ToUtf8(row.folder)).c_str(), &st), 0);
    EXPECT_EQ(std::filesystem::exists(c_ + "/beta/New Folder"), row.folder == L"New Folder");
    EXPECT_EQ(driver::SystemSounds().size(), row.beeps ? 1u : 0u);
    if (row.naming.size() > 1) {  // named and back in the tree, beta open above it
      EXPECT_EQ(selected, L"C:\\beta\\" + row.folder);
      EXPECT_EQ(lines[3], L"    - beta");
      EXPECT_EQ(lines[4], L"           " + row.folder);
      EXPECT_FALSE(IsWindow(box));
    }
  }
  // A second new folder beside the first is numbered.
  std::wstring second = Pick(L"C:\\beta", {[] { Press(plat::shell::kFolderPickerNewFolder); },
                                           [] { driver::Key(VK_ESCAPE); },
                                           [] { driver::Key(VK_LEFT); },  // up to beta again
                                           [] { Press(plat::shell::kFolderPickerNewFolder); },
                                           [] { driver::Key(VK_RETURN); }, [] { Press(IDOK); }});
  EXPECT_EQ(second, L"C:\\beta\\New Folder (2)");
  // Without the new dialog style there is no such button.
  HWND button = reinterpret_cast<HWND>(1);
  Pick(L"", {[&] {
         button = GetDlgItem(driver::FolderPicker(), plat::shell::kFolderPickerNewFolder);
         Press(IDCANCEL);
       }},
       BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(button, nullptr);
}

// The picker speaks the user's language, as the platform's follows the system's: Japanese when
// the language for messages is, English otherwise.
TEST_F(Picker, ItsTextsFollowTheUsersLanguage) {
  struct Row {
    const char *lcAll, *lcMessages, *lang;
    std::vector<std::wstring> texts;  // caption, new folder, OK, Cancel, the new folder's name
  };
  const std::vector<std::wstring> ja = {L"フォルダーの参照", L"新しいフォルダーの作成", L"OK",
                                        L"キャンセル", L"新しいフォルダー"};
  const std::vector<std::wstring> en = {L"Browse For Folder", L"&Make New Folder", L"OK", L"Cancel",
                                        L"New Folder"};
  const Row rows[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", ja},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", ja},
      {nullptr, nullptr, "en_US.UTF-8", en},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", en},  // LC_ALL over both
      {nullptr, nullptr, nullptr, en},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.lang ? r.lang : "-") + " " + (r.lcMessages ? r.lcMessages : "-"));
    auto set = [](const char* name, const char* value) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    };
    set("LC_ALL", r.lcAll);
    set("LC_MESSAGES", r.lcMessages);
    set("LANG", r.lang);
    std::filesystem::remove_all(c_ + "/beta");
    ASSERT_EQ(mkdir((c_ + "/beta").c_str(), 0777), 0);
    std::vector<std::wstring> texts;
    Pick(L"C:\\beta", {[&] {
                         HWND p = driver::FolderPicker();
                         texts = {driver::Text(p),
                                  driver::Text(GetDlgItem(p, plat::shell::kFolderPickerNewFolder)),
                                  driver::Text(GetDlgItem(p, IDOK)),
                                  driver::Text(GetDlgItem(p, IDCANCEL))};
                         Press(plat::shell::kFolderPickerNewFolder);
                       },
                       [&] {
                         texts.push_back(driver::Text(GetFocus()));
                         driver::Key(VK_RETURN);
                       },
                       [] { Press(IDCANCEL); }});
    EXPECT_EQ(texts, r.texts);
  }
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
      {L"C:\\bk\xF05C"
       L"1",
       L"C:\\bk\xF05C"
       L"1",
       "bk\\1"},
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
  EXPECT_EQ(Pick(L"C:\\",
                 {[] { plat::shell::EndFolderPickerWithoutPath(driver::FolderPicker()); }}),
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
  EXPECT_EQ(browse_.initialized, 0);
  CoUninitialize();
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
}

}  // namespace
