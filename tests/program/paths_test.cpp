// One path names one file, through the real dialog: entries dropped or given on the command line,
// a backup folder typed or picked, Trim pressed, over a scratch tree built so that every careless
// translation of a path reaches another file (a link that ".." crosses, a name and the same name
// with a trailing period or blank, a backslash inside a name beside the folder it would separate,
// a colon inside a name beside the name after it, a byte that is not UTF-8, a name cut short, a
// drive's root). Each row checks the whole tree by
// content: no file nobody listed changes, every listed original is whole at its path or in the
// backup folder, and a listed file that is trimmed holds the crop of its own picture.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/gdiplus/testing.h"
#include "platform/kernel/layer/paths.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"
#include "view/view.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;
namespace fs = std::filesystem;

constexpr int kWidth = 29, kHeight = 20;
constexpr RECT kCrop{3, 2, 19, 12};  // 16 x 10

// Each picture of a tree its own (its blue), so a crop shows whose pixels it holds.
uint32_t Picture(int seed, int x, int y) {
  return 0xFF000000u | uint32_t(8 * x) << 16 | uint32_t(10 * y) << 8 |
         uint32_t(std::min(255, 30 * seed));
}

using Tree = std::map<std::string, std::vector<uint8_t>>;  // regular files below the root, by bytes

// What one row makes and expects. Paths in expectations are relative to the scratch root; C: is
// root/c and the current folder is root/c.
struct Scene {
  std::string root;
  std::vector<std::wstring> drops;
  std::vector<std::string> args;                  // the command line, as main gets it
  std::wstring folder;                            // typed into the backup field
  std::wstring pick;                              // or chosen in the picker, as it writes the path
  std::string backup = "c/bk";                    // where the originals must go
  std::map<std::string, std::string> backedUpAs;  // a backup under another name than its own
  std::set<std::string> listed;                   // the files the entries name
  std::set<std::string> trimmed;                  // of those, the ones that must be trimmed
  std::string theirs;                // another program writes here while its crop is saved
  std::map<std::string, int> seeds;  // each picture's

  std::string BackupOf(const std::string& rel) const {
    auto as = backedUpAs.find(rel);
    return as != backedUpAs.end() ? as->second : backup + "/" + fs::path(rel).filename().string();
  }
  std::wstring Host(const std::string& rel) const {
    return plat::kernel::WidePath(root + "/" + rel);
  }
  void Jpeg(const std::string& rel) {
    fs::create_directories(fs::path(root + "/" + rel).parent_path());
    int seed = int(seeds.size()) + 1;
    seeds[rel] = seed;
    JpegOptions o;
    WriteJpeg(
        root + "/" + rel, kWidth, kHeight, [seed](int x, int y) { return Picture(seed, x, y); }, o);
  }
  void Folder(const std::string& rel) { fs::create_directories(root + "/" + rel); }
  void Link(const std::string& rel, const std::string& to) {
    fs::create_directory_symlink(root + "/" + to, root + "/" + rel);
  }
};

struct Row {
  std::string name;
  std::function<void(Scene&)> make;
};

Tree Snapshot(const std::string& root) { return support::FilesBelow(root); }

std::string BaseName(const std::string& rel) { return fs::path(rel).filename().string(); }

// The crop of the listed file's own picture: its size and, within JPEG's tolerance, its pixels.
void ExpectCropOf(const std::string& path, int seed) {
  JpegInfo crop = InspectJpeg(path);
  ASSERT_TRUE(crop.ok) << "a JPEG at " << path;
  ASSERT_EQ(crop.width, kCrop.right - kCrop.left);
  ASSERT_EQ(crop.height, kCrop.bottom - kCrop.top);
  double error = 0;
  for (int y = 0; y < crop.height; ++y)
    for (int x = 0; x < crop.width; ++x) {
      uint32_t got = crop.At(x, y), want = Picture(seed, x + kCrop.left, y + kCrop.top);
      for (int shift : {16, 8, 0})
        error += std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF));
    }
  EXPECT_LT(error / (3.0 * crop.width * crop.height), 8.0)
      << "the crop of another picture at " << path;
}

// The rule over the whole tree after a run.
void ExpectOnlyListedFilesChanged(const Scene& s, const Tree& before, const Tree& after) {
  for (const auto& [rel, bytes] : before) {
    auto at = after.find(rel);
    bool whole = at != after.end() && at->second == bytes;
    if (!s.listed.count(rel)) {
      EXPECT_TRUE(whole) << "a file nobody listed changed: " << rel;
      continue;
    }
    auto copy = after.find(s.BackupOf(rel));
    bool backedUp = copy != after.end() && copy->second == bytes;
    EXPECT_TRUE(whole || backedUp) << "the original of " << rel << " is lost";
    if (at != after.end() && !whole) {
      EXPECT_TRUE(backedUp) << rel << " was replaced without a backup";
    }
  }
  for (const auto& [rel, bytes] : after) {
    if (before.count(rel)) continue;
    bool original = false;
    for (const auto& [r, b] : before) original = original || (b == bytes && rel == s.BackupOf(r));
    EXPECT_TRUE(original) << "a file came where nobody listed one: " << rel;
  }
  for (const std::string& rel : s.trimmed) {
    SCOPED_TRACE(rel);
    ASSERT_TRUE(before.count(rel));
    auto copy = after.find(s.BackupOf(rel));
    EXPECT_TRUE(copy != after.end() && copy->second == before.at(rel))
        << "the original is in the backup";
    ExpectCropOf(s.root + "/" + rel, s.seeds.at(rel));
  }
}

// Another program puts a file at the entry's path while its crop is being written (the save of
// the crop's temporary beside it is about to finish).
std::string theirsTarget;
void WriteTheirs(const std::string& path) {
  namespace fs = std::filesystem;
  if (fs::path(path).parent_path() == fs::path(theirsTarget).parent_path() &&
      !fs::exists(theirsTarget))
    WriteBytes(theirsTarget, "written by another program");
}

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformHooks();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
  }
  void TearDown() override {
    plat::gdiplus::testing::SetBeforeSaveRename(nullptr);
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
  }

  // Fresh tree, the row's set-up, then the dialog: drop, pick or type the folder, Trim.
  Scene Prepare(const Row& row) {
    fs::remove_all(c_);
    for (const auto& e : fs::directory_iterator(folder_.path())) fs::remove_all(e.path());
    fs::create_directories(c_);
    EXPECT_EQ(chdir(c_.c_str()), 0);
    Scene s;
    s.root = folder_.path();
    s.folder = L"C:\\bk";
    row.make(s);
    return s;
  }

  void Run(const Scene& s) {
    std::vector<driver::Step> steps;
    if (!s.drops.empty()) steps.push_back([&] { driver::DropFiles(MainDialog(), s.drops); });
    if (!s.pick.empty()) {
      steps.push_back([] { driver::Click(GetDlgItem(MainDialog(), IDC_BROWSE)); });
      for (driver::Step& p : driver::PickFolderSteps(s.pick)) steps.push_back(p);
      steps.push_back([] { driver::Click(GetDlgItem(driver::FolderPicker(), IDOK)); });
    }
    steps.push_back([&] {
      if (s.pick.empty()) SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, s.folder.c_str());
      viewState.cropLeft = kCrop.left;
      viewState.cropTop = kCrop.top;
      viewState.cropRight = kCrop.right;
      viewState.cropBottom = kCrop.bottom;
      driver::Click(GetDlgItem(MainDialog(), IDOK));
    });
    // A run that could not trim every entry says so in a box over the dialog.
    steps.push_back([] {
      HWND box = driver::ActiveWindow();
      if (box != nullptr && box != MainDialog()) driver::Click(GetDlgItem(box, IDOK));
    });
    steps.push_back([] { driver::Key(VK_ESCAPE); });
    if (!s.theirs.empty()) {
      theirsTarget = s.root + "/" + s.theirs;
      plat::gdiplus::testing::SetBeforeSaveRename(WriteTheirs);
    }
    driver::RunResult r = driver::RunMain(s.args, steps);
    if (!s.theirs.empty()) plat::gdiplus::testing::SetBeforeSaveRename(nullptr);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.ranDry);
  }

  TempFolder folder_;
  const std::string c_ = folder_.Path("c");
  DriveC drive_{c_};
  std::string cwd_;
};

TEST_F(Paths, EveryEntryReachesTheFileItNamesAndNoOther) {
  const Row rows[] = {
      {"a \"..\" after a link",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Jpeg("other/a.jpg");
         s.Folder("other/dir");
         s.Link("c/sub", "other/dir");
         s.drops = {s.Host("c/sub/../a.jpg"), L"C:\\sub\\..\\a.jpg"};
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"\".\" and \"..\" before a link",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Jpeg("other/a.jpg");
         s.Link("c/lnk", "other");
         s.drops = {s.Host("c/./lnk/../a.jpg")};
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"a folder whose name ends in a period",
       [](Scene& s) {
         s.Jpeg("c/Vol./a.jpg");
         s.Jpeg("c/Vol/a.jpg");
         s.drops = {s.Host("c/Vol./a.jpg")};
         s.listed = s.trimmed = {"c/Vol./a.jpg"};
       }},
      {"a drive path drops the period, for every call alike",
       [](Scene& s) {
         s.Jpeg("c/Vol./a.jpg");
         s.Jpeg("c/Vol/a.jpg");
         s.drops = {L"C:\\Vol.\\a.jpg"};
         s.listed = s.trimmed = {"c/Vol/a.jpg"};
       }},
      {"names that end in a period or a blank",
       [](Scene& s) {
         s.Jpeg("c/b.jpg");
         s.Jpeg("c/b.jpg.");
         s.Jpeg("c/d/b.jpg");
         s.Jpeg("c/d/b.jpg ");
         s.drops = {s.Host("c/b.jpg."), s.Host("c/d/b.jpg ")};
         s.folder = s.Host("c/bk");
         s.listed = s.trimmed = {"c/b.jpg.", "c/d/b.jpg "};
       }},
      {"a name that ends in a period, backed up into a drive path's folder",
       [](Scene& s) {
         // The backup path is a drive path, so it names "b.jpg": the original keeps its bytes
         // under that name, and a second such name finds it taken and stays as it is.
         s.Jpeg("c/b.jpg.");
         s.Jpeg("c/d/b.jpg ");
         s.drops = {s.Host("c/b.jpg."), s.Host("c/d/b.jpg ")};
         s.listed = {"c/b.jpg.", "c/d/b.jpg "};
         s.trimmed = {"c/b.jpg."};
         s.backedUpAs = {{"c/b.jpg.", "c/bk/b.jpg"}, {"c/d/b.jpg ", "c/bk/b.jpg"}};
       }},
      {"a backup folder whose name ends in a period",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Folder("c/bk");
         s.drops = {s.Host("c/a.jpg")};
         s.folder = s.Host("c/bk.");
         s.backup = "c/bk.";
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"the backup folder C:\\bk. is C:\\bk",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Folder("c/bk.");
         s.drops = {s.Host("c/a.jpg")};
         s.folder = L"C:\\bk.";
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"a backup folder through a link and \"..\"",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Jpeg("bk/a.jpg");  // where the link and ".." would lead the host
         s.Folder("other");
         s.Link("c/lnk", "other");
         s.drops = {s.Host("c/a.jpg")};
         s.folder = s.Host("c/lnk/../bk");
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"the backup text with \"..\"",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.drops = {L"C:\\a.jpg"};
         s.folder = L"C:\\x\\..\\bk";
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"a name that holds a backslash, dropped",
       [](Scene& s) {
         s.Jpeg("c/x\\b.jpg");
         s.Jpeg("c/x/b.jpg");
         s.drops = {s.Host("c/x\\b.jpg")};
         s.listed = s.trimmed = {"c/x\\b.jpg"};
       }},
      {"a name that holds a backslash, on the command line",
       [](Scene& s) {
         s.Jpeg("c/x\\b.jpg");
         s.Jpeg("c/x/b.jpg");
         s.args = {s.root + "/c/x\\b.jpg"};
         s.listed = s.trimmed = {"c/x\\b.jpg"};
       }},
      {"names that are not UTF-8",
       [](Scene& s) {
         s.Jpeg("c/\xFF\xFE.jpg");
         s.Jpeg("c/\xEF\x81\x9C.jpg");  // U+F05C's own encoding
         s.Jpeg("c/\\.jpg");
         s.drops = {s.Host("c/\xFF\xFE.jpg"), s.Host("c/\xEF\x81\x9C.jpg")};
         s.listed = s.trimmed = {"c/\xFF\xFE.jpg", "c/\xEF\x81\x9C.jpg"};
       }},
      {"names that hold what a Windows name cannot: a colon, a question mark, a quote, a tab",
       [](Scene& s) {
         s.Jpeg("c/a:b.jpg");
         s.Jpeg("c/b.jpg");  // what the colon would split off, read as a drive's
         s.Jpeg("c/x?y.jpg");
         s.Jpeg("c/q\"t.jpg");
         s.Jpeg("c/tab\t.jpg");
         s.drops = {s.Host("c/a:b.jpg"), s.Host("c/x?y.jpg"), s.Host("c/q\"t.jpg"),
                    s.Host("c/tab\t.jpg")};
         s.listed = s.trimmed = {"c/a:b.jpg", "c/x?y.jpg", "c/q\"t.jpg", "c/tab\t.jpg"};
       }},
      {"a colon in a name on the command line, and a stand-in's own encoding",
       [](Scene& s) {
         s.Jpeg("c/a:b.jpg");
         s.Jpeg("c/b.jpg");
         s.Jpeg("c/\xEF\x80\xBA.jpg");  // U+F03A's own encoding
         s.Jpeg("c/:.jpg");
         s.args = {s.root + "/c/a:b.jpg"};
         s.drops = {s.Host("c/\xEF\x80\xBA.jpg")};
         s.listed = s.trimmed = {"c/a:b.jpg", "c/\xEF\x80\xBA.jpg"};
       }},
      {"a relative entry on the command line",
       [](Scene& s) {
         s.Jpeg("c/b.jpg.");
         s.Jpeg("c/b.jpg");
         s.args = {"b.jpg."};
         s.folder = L"bk";
         s.listed = s.trimmed = {"c/b.jpg."};
       }},
      {"a trailing separator",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.drops = {s.Host("c/a.jpg/")};
         s.listed = {"c/a.jpg"};
       }},
      {"a drop name too long for the buffer, whose cut text names another file",
       [](Scene& s) {
         std::string dir = "c/" + std::string(120, 'd');
         size_t name = 259 - (s.root.size() + 1 + dir.size() + 1);
         std::string cut = dir + "/" + std::string(name - 4, 'n') + ".jpg";
         ASSERT_EQ(s.Host(cut).size(), 259u);
         s.Jpeg(cut);
         s.Jpeg(cut + ".bak");
         s.Jpeg("c/a.jpg");
         s.drops = {s.Host(cut + ".bak"), s.Host("c/a.jpg")};
         s.listed = {cut + ".bak", "c/a.jpg"};
         s.trimmed = {"c/a.jpg"};
       }},
      {"a drive's root",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.drops = {L"C:\\", s.Host("c"), s.Host("c/sub/.."), L"Z:\\", L"/"};
         s.folder = s.Host("elsewhere/bk");
         s.backup = "elsewhere/bk";
       }},
      {"a backslash typed into a drive path as U+F05C",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Folder("c/bk/1");
         s.drops = {s.Host("c/a.jpg")};
         s.folder =
             L"C:\\bk\xF05C"
             L"1";
         s.backup = "c/bk\\1";
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"a picked folder whose name holds a backslash",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Folder("c/bk/1");
         s.Folder("c/bk\\1");
         s.drops = {s.Host("c/a.jpg")};
         s.pick =
             L"C:\\bk\xF05C"
             L"1";
         s.backup = "c/bk\\1";
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"a picked folder whose name ends in a period",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Folder("c/Vol");
         s.Folder("c/Vol.");
         s.drops = {s.Host("c/a.jpg")};
         s.pick = L"C:\\Vol.";
         s.backup = "c/Vol.";
         s.listed = s.trimmed = {"c/a.jpg"};
       }},
      {"a file another program writes at the path during the save",
       [](Scene& s) {
         s.Jpeg("c/a.jpg");
         s.Jpeg("c/b.jpg");
         s.drops = {s.Host("c/a.jpg"), s.Host("c/b.jpg")};
         s.listed = {"c/a.jpg", "c/b.jpg"};
         s.trimmed = {"c/b.jpg"};
         s.theirs = "c/a.jpg";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene s = Prepare(row);
    const Tree before = Snapshot(s.root);
    Run(s);
    Tree after = Snapshot(s.root);
    if (!s.theirs.empty()) {
      EXPECT_EQ(ReadText(s.root + "/" + s.theirs), "written by another program")
          << "the other program's file stays";
      after.erase(s.theirs);
    }
    ExpectOnlyListedFilesChanged(s, before, after);
    for (const auto& [rel, bytes] : after)
      EXPECT_NE(BaseName(rel)[0], '.') << "a temporary is left: " << rel;
  }
}

// A trim killed while it saves a crop leaves the crop's temporary files beside the entry's path;
// the next run into that folder removes them, and the killed entry's original is whole in
// the backup folder (the kill test's rule).
TEST_F(Paths, AKilledSaveLeavesNothingAfterTheNextRun) {
  Scene s = Prepare({"killed", [](Scene& t) {
                       t.Jpeg("c/a.jpg");
                       t.Jpeg("c/b.jpg");
                       t.drops = {t.Host("c/a.jpg")};
                       t.listed = {"c/a.jpg", "c/b.jpg"};
                     }});
  const Tree before = Snapshot(s.root);
  pid_t child = fork();
  if (child == 0) {
    plat::gdiplus::testing::SetBeforeSaveRename([](const std::string&) { raise(SIGKILL); });
    Run(s);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  Tree killed = Snapshot(s.root);
  const std::string temporary = "c/.tavrin-save-" + std::to_string(child) + "-";
  // The save's own temporary, and the crop's name taken before the file moved.
  ASSERT_EQ(killed.size(), before.size() + 2);
  const std::string reserved = "c/.tavrin-crop-" + std::to_string(child) + "-";
  int left = 0;
  for (const auto& [rel, bytes] : killed)
    left += rel.rfind(temporary, 0) == 0 || rel.rfind(reserved, 0) == 0;
  EXPECT_EQ(left, 2) << "the killed save's temporary files";

  s.drops = {s.Host("c/a.jpg"), s.Host("c/b.jpg")};
  s.trimmed = {"c/b.jpg"};
  Run(s);
  const Tree after = Snapshot(s.root);
  ExpectOnlyListedFilesChanged(s, before, after);
  for (const auto& [rel, bytes] : after)
    EXPECT_NE(BaseName(rel)[0], '.') << "a temporary is left: " << rel;
  EXPECT_EQ(after.count("c/a.jpg"), 0u);  // its crop was never put in place
}

}  // namespace
