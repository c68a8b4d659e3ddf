// The trim run end to end, through the real dialog: files dropped onto the list, the crop set, a
// backup folder named, Trim pressed. Over a temporary tree (drive C:), each case checks file by
// file that no original is lost: every original is byte for byte at its path or in the backup
// folder, a path holds a crop only while its original lies in the backup, and each crop has the
// crop's size and its source's resolution. A second test kills a child process running a batch
// at random moments and checks the same.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/backend/testing.h"
#include "platform/base/layer/utf8.h"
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
constexpr RECT kCrop{3, 2, 19, 12};  // cropLeft, cropTop, cropRight, cropBottom: 16 x 10
// The picture whose margins set the crop: large enough for every crop the tests use.
constexpr int kRefWidth = 640, kRefHeight = 480;

uint32_t Gradient(int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>(std::min(255, 9 * x)) << 16) |
         (static_cast<uint32_t>(std::min(255, 12 * y)) << 8) | 160u;
}

enum class Outcome { Trimmed, Untouched, MovedOnly, Ignore };

// Every regular file below a folder, with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (it->is_symlink()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[it->path().string()] = ReadBytes(it->path().string());
  }
  return files;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

std::string Native(const std::wstring& path) {
  std::string n = plat::kernel::HostPath(path.c_str());
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// The rule that bounds the run: an original is whole at its path or in the backup folder, and a
// path that no longer holds its original holds a whole JPEG while the original is in the backup.
void ExpectNoFileLost(const std::map<std::string, std::vector<uint8_t>>& before, const std::vector<std::wstring>& entries,
                      const std::string& backup, const std::string& label) {
  for (const auto& [path, bytes] : before) {
    std::string owner;
    for (const std::wstring& e : entries) {
      std::string n = Native(e);
      if (!n.empty() && IsUnder(path, n)) owner = n;
    }
    bool atPath = Exists(path) && ReadBytes(path) == bytes;
    if (owner.empty()) {
      EXPECT_TRUE(atPath) << label << ": a file not in the list changed: " << path;
      continue;
    }
    std::string copy = backup + "/" + BaseName(owner) + path.substr(owner.size());
    bool inBackup = Exists(copy) && ReadBytes(copy) == bytes;
    EXPECT_TRUE(atPath || inBackup) << label << ": the original of " << path << " is lost";
    if (Exists(path) && !atPath) {
      EXPECT_TRUE(inBackup) << label << ": " << path << " was replaced without a backup";
      EXPECT_TRUE(InspectJpeg(path).ok) << label << ": " << path << " holds a broken file";
    }
  }
  // Under a name of its own the backup folder holds only whole originals: no copy cut short (a
  // temporary name, with its leading period, may be left by a run that was stopped).
  if (!fs::is_directory(backup)) return;
  std::vector<std::vector<uint8_t>> originals;
  for (const auto& [path, bytes] : before) originals.push_back(bytes);
  for (const auto& [path, bytes] : Snapshot(backup)) {
    if (before.count(path) || BaseName(path)[0] == '.') continue;
    EXPECT_NE(std::find(originals.begin(), originals.end(), bytes), originals.end())
        << label << ": " << path << " in the backup folder is no original";
  }
}

struct Listed {
  std::wstring path;
  Outcome outcome;
  double dpiX = 96, dpiY = 96;  // of the source, which a crop keeps
};

struct Case {
  std::string name;
  // Makes the files and returns the list in drop order; may set the folder text.
  std::function<std::vector<Listed>(const std::string& c, std::wstring* folder)> make;
  std::wstring folder = L"C:\\backup";
  RECT crop = kCrop;
  int runs = 1;
};

class Trim : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformHooks();
    fs::create_directories(c_);
  }

  void Jpeg(const std::string& rel, int dpiX = 300, int dpiY = 150) {
    fs::create_directories(fs::path(c_ + "/" + rel).parent_path());
    JpegOptions o;
    o.densityUnit = 1;  // dots per inch
    o.xDensity = dpiX;
    o.yDensity = dpiY;
    WriteJpeg(c_ + "/" + rel, kWidth, kHeight, Gradient, o);
  }

  // The crop is set as a person sets it: a reference picture is dropped and double-clicked, the
  // four margins are typed, and the list is emptied again, which keeps the crop.
  void SetCropByMargins(std::vector<driver::Step>& steps, RECT crop) {
    const std::string ref = folder_.Path("reference.bmp");  // outside drive C:, the tree checked
    if (!Exists(ref)) WriteBmp(ref, kRefWidth, kRefHeight, Gradient, 24, false, false, 3780, 3780);
    steps.push_back([=] { driver::DropFiles(MainDialog(), {plat::base::FromUtf8(ref)}); });
    steps.push_back([] {
      HWND list = GetDlgItem(MainDialog(), IDC_FILELIST);
      RECT item{};
      SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
      driver::DoubleClick(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    });
    const std::pair<int, LONG> margins[] = {{IDC_LEFT, crop.left},
                                            {IDC_TOP, crop.top},
                                            {IDC_RIGHT, kRefWidth - crop.right},
                                            {IDC_BOTTOM, kRefHeight - crop.bottom}};
    for (const auto& [id, margin] : margins) {
      steps.push_back([id = id, margin = margin] {
        HWND edit = GetDlgItem(MainDialog(), id);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        driver::Type(std::to_wstring(margin));
      });
    }
    steps.push_back([=] {
      EXPECT_EQ(viewState.cropLeft, crop.left);
      EXPECT_EQ(viewState.cropTop, crop.top);
      EXPECT_EQ(viewState.cropRight, crop.right);
      EXPECT_EQ(viewState.cropBottom, crop.bottom);
      driver::Click(GetDlgItem(MainDialog(), IDC_CLEARALL));
    });
  }

  // Runs the dialog: set the crop, drop the entries, name the folder, press Trim (runs times).
  // Entries too long for a drop, or all of them with addAll, go straight into the list box.
  void RunBatch(const std::vector<std::wstring>& entries, const std::wstring& folder, RECT crop, int runs,
                std::vector<std::map<std::string, std::vector<uint8_t>>>* afterRuns = nullptr, bool addAll = false) {
    std::vector<driver::Step> steps;
    SetCropByMargins(steps, crop);
    std::vector<std::wstring> dropped, added;
    for (const std::wstring& e : entries) (e.size() < MAX_PATH && !addAll ? dropped : added).push_back(e);
    steps.push_back([=] {
      if (!dropped.empty()) driver::DropFiles(GetDlgItem(MainDialog(), IDC_FILELIST), dropped);
    });
    steps.push_back([=] {
      HWND list = GetDlgItem(MainDialog(), IDC_FILELIST);
      SendMessageW(list, WM_SETREDRAW, FALSE, 0);
      for (const std::wstring& e : added)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
      SendMessageW(list, WM_SETREDRAW, TRUE, 0);
      SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, folder.c_str());
      driver::Click(GetDlgItem(MainDialog(), IDOK));
    });
    for (int r = 1; r < runs; ++r) {
      steps.push_back([=] {
        if (afterRuns) afterRuns->push_back(Snapshot(c_));
        driver::Click(GetDlgItem(MainDialog(), IDOK));
      });
    }
    steps.push_back([=] {
      status_ = ItemText(MainDialog(), IDC_STATUS);
      position_ = static_cast<int>(SendDlgItemMessageW(MainDialog(), IDC_PROGRESS, PBM_GETPOS, 0, 0));
      rangeHigh_ = static_cast<int>(SendDlgItemMessageW(MainDialog(), IDC_PROGRESS, PBM_GETRANGE, FALSE, 0));
      stillOpen_ = IsWindowVisible(MainDialog()) != FALSE;
      driver::Key(VK_ESCAPE);
    });
    driver::RunResult run = driver::RunWinMain(L"", steps);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.ranDry);
    if (afterRuns) afterRuns->push_back(Snapshot(c_));
  }

  TempFolder folder_;
  const std::string c_ = folder_.Path("c");
  DriveC drive_{c_};
  std::vector<std::unique_ptr<TempFolder>> others_;  // on other file systems
  std::wstring status_;
  int position_ = -1, rangeHigh_ = -1;
  bool stillOpen_ = false;
};

// An immutable folder refuses moves even to root; false when this system will not have one.
bool MakeReadOnly(const std::string& dir, bool on) {
  chmod(dir.c_str(), on ? 0555 : 0755);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  if (!on || geteuid() != 0) return on ? access(dir.c_str(), W_OK) != 0 : true;
  return ok;
}

TEST_F(Trim, EveryOriginalIsInTheBackupOrAtItsPath) {
  const std::string longDir = std::string(120, 'd') + "/" + std::string(120, 'e');
  const std::wstring wideLongDir = plat::base::FromUtf8(longDir);
  std::vector<Case> cases = {
      {"three files",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         Jpeg("src/b.jpg", 72, 72);
         Jpeg("src/c.jpg", 600, 600);
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150},
                                    {L"C:\\src\\b.jpg", Outcome::Trimmed, 72, 72},
                                    {L"C:\\src\\c.jpg", Outcome::Trimmed, 600, 600}};
       }},
      {"the same name from two folders",
       [&](const std::string&, std::wstring*) {
         Jpeg("one/a.jpg");
         Jpeg("two/a.jpg", 72, 72);
         return std::vector<Listed>{{L"C:\\one\\a.jpg", Outcome::Trimmed, 300, 150},
                                    {L"C:\\two\\a.jpg", Outcome::Untouched}};
       }},
      {"a second run over the same list",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       L"C:\\backup", kCrop, 2},
      {"a backup left in the folder before",
       [&](const std::string& c, std::wstring*) {
         Jpeg("src/a.jpg");
         fs::create_directories(c + "/backup");
         WriteBytes(c + "/backup/a.jpg", "an older backup");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Untouched}};
       }},
      {"two new levels", [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Untouched}};
       }, L"C:\\new1\\new2"},
      {"a non-image beside an image",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WriteBytes(c + "/src/notes.txt", "not pixels\n");
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\notes.txt", Outcome::MovedOnly},
                                    {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       }},
      {"PNG and BMP sources",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WritePng(c + "/src/p.png", kWidth, kHeight, Gradient, PngKind::Rgba8);
         WriteBmp(c + "/src/b.bmp", kWidth, kHeight, Gradient, 24, false, false, 3780, 3780);
         return std::vector<Listed>{{L"C:\\src\\p.png", Outcome::Trimmed},
                                    {L"C:\\src\\b.bmp", Outcome::Trimmed}};
       }},
      {"a dropped folder",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/trip/x.jpg");
         return std::vector<Listed>{{L"C:\\src\\trip", Outcome::MovedOnly}};
       }},
      {"Japanese names with blanks",
       [&](const std::string&, std::wstring*) {
         Jpeg("フォルダ a/写真 1.jpg");
         return std::vector<Listed>{{L"C:\\フォルダ a\\写真 1.jpg", Outcome::Trimmed, 300, 150}};
       }, L"C:\\バックアップ 1"},
      {"an empty list", [&](const std::string&, std::wstring*) { return std::vector<Listed>{}; }},
      {"a 259-character path and a longer entry",
       [&](const std::string& c, std::wstring*) {
         std::wstring dir = L"C:\\" + wideLongDir;
         std::wstring name(258 - dir.size() - 4, L'n');
         std::wstring path = dir + L"\\" + name + L".jpg";
         EXPECT_EQ(path.size(), 259u);
         Jpeg(longDir + "/" + plat::base::ToUtf8(name) + ".jpg");
         Jpeg(longDir + "/" + plat::base::ToUtf8(name) + "xx.jpg");
         return std::vector<Listed>{{path, Outcome::Trimmed, 300, 150},
                                    {dir + L"\\" + name + L"xx.jpg", Outcome::Untouched}};
       }},
      {"no crop width: every file moves, nothing is written",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         Jpeg("src/b.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::MovedOnly},
                                    {L"C:\\src\\b.jpg", Outcome::MovedOnly}};
       }, L"C:\\backup", RECT{5, 2, 5, 12}},
      {"the default folder C:\\",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       }, L"C:\\"},
      {"a missing entry",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/b.jpg");
         return std::vector<Listed>{{L"C:\\src\\gone.jpg", Outcome::Ignore},
                                    {L"C:\\src\\b.jpg", Outcome::Trimmed, 300, 150}};
       }},
      {"a backup folder on another file system",
       [&](const std::string&, std::wstring* folder) {
         Jpeg("src/a.jpg");
         others_.push_back(std::make_unique<TempFolder>("/dev/shm"));
         *folder = others_.back()->WidePath("backup");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       }},
  };
  // The backup folder is the files' own folder, spelt in many ways: nothing may change.
  for (std::wstring spelling : {L"C:\\src", L"C:\\src\\", L"C:\\src\\.", L"C:\\x\\..\\src", L"C:/src//",
                                L"C:\\link", L"(host)"}) {
    cases.push_back({"the backup folder is the source folder: " + plat::base::ToUtf8(spelling),
                     [&, spelling](const std::string& c, std::wstring* folder) {
                       Jpeg("src/a.jpg");
                       Jpeg("src/b.jpg");
                       fs::create_directory_symlink(c + "/src", c + "/link");
                       if (spelling == L"(host)") *folder = plat::base::FromUtf8(c + "/src");
                       return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Untouched},
                                                  {L"C:\\src\\b.jpg", Outcome::Untouched}};
                     },
                     spelling});
  }

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(c_);
    fs::create_directories(c_);
    std::wstring folder = k.folder;
    std::vector<Listed> listed = k.make(c_, &folder);
    std::vector<std::wstring> entries;
    for (const Listed& l : listed) entries.push_back(l.path);
    const auto before = Snapshot(c_);
    status_.clear();
    std::vector<std::map<std::string, std::vector<uint8_t>>> afterRuns;
    RunBatch(entries, folder, k.crop, k.runs, &afterRuns);

    const std::string backup = Native(folder);
    EXPECT_TRUE(fs::is_directory(backup) || folder == L"C:\\new1\\new2") << "the backup folder is made";
    EXPECT_FALSE(fs::exists(c_ + "/new1"));
    ExpectNoFileLost(before, entries, backup, k.name);
    const int count = static_cast<int>(entries.size());
    EXPECT_TRUE(stillOpen_);
    EXPECT_EQ(rangeHigh_, count);
    EXPECT_EQ(position_, count);
    // An empty list leaves the status line as the emptying of the list left it.
    EXPECT_EQ(status_, count ? L"ファイル数 " + std::to_wstring(count) + L"/" + std::to_wstring(count)
                             : L"ファイル数 0");
    if (k.runs > 1) {
      EXPECT_EQ(afterRuns.front(), afterRuns.back()) << "a second run changes nothing";
    }

    for (const Listed& l : listed) {
      const std::string path = Native(l.path);
      const std::string copy = backup + "/" + BaseName(path);
      SCOPED_TRACE(path);
      switch (l.outcome) {
        case Outcome::Trimmed: {
          ASSERT_TRUE(before.count(path));
          EXPECT_EQ(ReadBytes(copy), before.at(path)) << "the original is in the backup";
          JpegInfo crop = InspectJpeg(path);
          ASSERT_TRUE(crop.ok) << "a JPEG at the file's own path";
          EXPECT_EQ(crop.width, k.crop.right - k.crop.left);
          EXPECT_EQ(crop.height, k.crop.bottom - k.crop.top);
          EXPECT_NEAR(crop.dpiX, l.dpiX, 0.5);
          EXPECT_NEAR(crop.dpiY, l.dpiY, 0.5);
          double error = 0;
          for (int y = 0; y < crop.height; ++y)
            for (int x = 0; x < crop.width; ++x) {
              uint32_t got = crop.At(x, y), want = Gradient(x + k.crop.left, y + k.crop.top);
              for (int shift : {16, 8, 0})
                error += std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF));
            }
          EXPECT_LT(error / (3.0 * crop.width * crop.height), 8.0) << "the crop's pixels";
          break;
        }
        case Outcome::Untouched:
          if (before.count(path)) {
            EXPECT_EQ(ReadBytes(path), before.at(path)) << "left as it was";
          }
          break;
        case Outcome::MovedOnly:
          EXPECT_FALSE(fs::exists(path)) << "nothing is written in its place";
          EXPECT_TRUE(fs::exists(copy)) << "it is in the backup folder";
          break;
        case Outcome::Ignore:
          break;
      }
    }
    if (folder.rfind(L"/dev/shm/", 0) == 0) fs::remove_all(fs::path(backup).parent_path());
  }
}

TEST_F(Trim, AReadOnlySourceFolderKeepsItsFiles) {
  Jpeg("ro/a.jpg");
  const std::string ro = c_ + "/ro";
  const auto before = Snapshot(c_);
  bool enforced = MakeReadOnly(ro, true);
  RunBatch({L"C:\\ro\\a.jpg"}, L"C:\\backup", kCrop, 1);
  MakeReadOnly(ro, false);
  ExpectNoFileLost(before, {L"C:\\ro\\a.jpg"}, c_ + "/backup", "read-only");
  if (!enforced) GTEST_SKIP() << "this system will not make a folder read-only for this user";
  EXPECT_EQ(ReadBytes(ro + "/a.jpg"), before.at(ro + "/a.jpg"));
  EXPECT_FALSE(fs::exists(c_ + "/backup/a.jpg"));
}

// The bar and the status line are repainted and shown after each file, while the run still holds
// the dialog's thread: nothing is dispatched, yet every change reaches the display.
TEST_F(Trim, TheBarAndTheStatusAdvanceOnTheScreenFileByFile) {
  for (const char* n : {"src/a.jpg", "src/b.jpg", "src/c.jpg"}) Jpeg(n);
  static std::vector<std::wstring> texts;
  static std::vector<int> positions, presentsAtText;
  static WNDPROC statusProc = nullptr;
  texts.clear();
  positions.clear();
  presentsAtText.clear();
  struct Spy {
    static LRESULT CALLBACK Status(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
      LRESULT r = CallWindowProcW(statusProc, w, msg, wp, lp);
      if (msg == WM_SETTEXT) {
        texts.push_back(reinterpret_cast<const wchar_t*>(lp));
        positions.push_back(static_cast<int>(
            SendDlgItemMessageW(GetParent(w), IDC_PROGRESS, PBM_GETPOS, 0, 0)));
        presentsAtText.push_back(plat::headless::PresentCount());
      }
      return r;
    }
  };
  std::vector<driver::Step> steps = {
      [] {
        driver::DropFiles(MainDialog(), {L"C:\\src\\a.jpg", L"C:\\src\\b.jpg", L"C:\\src\\c.jpg"});
      },
      [] {
        HWND status = GetDlgItem(MainDialog(), IDC_STATUS);
        statusProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Spy::Status)));
        viewState.cropLeft = kCrop.left;
        viewState.cropTop = kCrop.top;
        viewState.cropRight = kCrop.right;
        viewState.cropBottom = kCrop.bottom;
        SetFocus(GetDlgItem(MainDialog(), IDC_BACKUPDIR));
        SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\backup");
        driver::Key(VK_RETURN);  // Enter in an edit box presses the default button, Trim
      },
      [] { driver::Key(VK_ESCAPE); }};
  driver::RunWinMain(L"", steps);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"ファイル数 1/3", L"ファイル数 2/3", L"ファイル数 3/3"}));
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(presentsAtText.size(), 3u);
  EXPECT_LT(presentsAtText[0], presentsAtText[1]);
  EXPECT_LT(presentsAtText[1], presentsAtText[2]);
  EXPECT_TRUE(InspectJpeg(c_ + "/src/c.jpg").ok);
}

TEST_F(Trim, MoreEntriesThanSixteenBitsCountStillFillTheBar) {
  std::vector<std::wstring> many(65537, L"C:\\none\\x.jpg");
  RunBatch(many, L"C:\\backup", kCrop, 1, nullptr, true);
  EXPECT_EQ(rangeHigh_, 65537);
  EXPECT_EQ(position_, 65537);
  EXPECT_EQ(status_, L"ファイル数 65537/65537");
}

// A run killed at any moment (power loss, kill -9) leaves every original whole, at its path or in
// the backup folder, and no half-written file at any path of the list. The child process runs the
// real dialog over its own copy of the tree; some seeds put the backup on another file system,
// where each move is a copy.
TEST_F(Trim, AKilledRunLosesNoFile) {
  const int kFiles = 6;
  std::vector<std::wstring> entries;
  auto makeTree = [&] {
    fs::remove_all(c_);
    for (int i = 0; i < kFiles; ++i) {
      std::string rel = "src/f" + std::to_string(i) + ".jpg";
      fs::create_directories(c_ + "/src");
      JpegOptions o;
      o.densityUnit = 1, o.xDensity = o.yDensity = 96;
      WriteJpeg(c_ + "/" + rel, 640, 480, [i](int x, int y) { return Gradient(x / 20 + i, y / 20); }, o);
    }
  };
  for (int i = 0; i < kFiles; ++i) entries.push_back(L"C:\\src\\f" + std::to_wstring(i) + L".jpg");
  const RECT crop{10, 10, 630, 470};

  auto child = [&](const std::wstring& folder) {
    pid_t pid = fork();
    if (pid == 0) {
      RunBatch(entries, folder, crop, 1);
      _exit(0);
    }
    return pid;
  };
  // How long a whole run takes here, to spread the kills over it.
  makeTree();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = child(L"C:\\backup");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  double whole = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();

  std::mt19937 random(20240518);
  for (int seed = 0; seed < 40; ++seed) {
    makeTree();
    std::wstring folder = L"C:\\backup";
    std::unique_ptr<TempFolder> shm;
    if (seed % 4 == 3) {
      shm = std::make_unique<TempFolder>("/dev/shm");
      folder = shm->WidePath("backup");
    }
    const auto before = Snapshot(c_);
    int delay = std::uniform_int_distribution<int>(0, static_cast<int>(whole))(random);
    pid = child(folder);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(delay) + " us");
    ExpectNoFileLost(before, entries, Native(folder), "killed run");
  }
}

}  // namespace
