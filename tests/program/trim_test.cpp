// The trim run end to end, through the real dialog: files dropped onto the list, the crop set, a
// backup folder named, Trim pressed. Over a temporary tree (drive C:), each case checks file by
// file that no original is lost: every original is byte for byte at its path or in the backup
// folder, a path holds a crop only while its original lies in the backup, and each crop has the
// crop's size and its source's resolution; and it checks the box that tells what was not trimmed.
// A second test kills a child process running a batch at random moments and checks the same.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/backend/testing.h"
#include "platform/base/layer/utf8.h"
#include "platform/gdiplus/testing.h"
#include "platform/kernel/layer/paths.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"
#include "trim/trim.h"
#include "view/view.h"
#include "view_fixture.h"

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

// Trimmed: the original in the backup, its crop at its path. Padded: the same from a source
// smaller than the crop. Untouched: the file at its path as it was. Back: the same, and nothing of
// its name in the backup folder (never moved, or moved back).
// Link: a symbolic link still at its path, and none of its name moved into the backup folder.
enum class Outcome { Trimmed, Padded, Untouched, Back, Link, Ignore };

// The reasons and the note of the run's box, as it words them.
const std::wstring kNotPutBack =
    L"トリムできず、元の場所にも戻せませんでした。元のファイルはバックアップフォルダにあります。";
const std::wstring kNotImage = L"画像として読めません。元の場所に戻しました。";
const std::wstring kNotSaved =
    L"トリムした画像を作れません。元の場所に戻しました。画像が壊れていないか、空き容量と書き込みの"
    L"権限を確かめてください。";
const std::wstring kNameTaken =
    L"バックアップフォルダに同じ名前のファイルがあります。前にトリムしたファイルでなければ、別のバ"
    L"ックアップフォルダ"
    L"を選んでください。";
const std::wstring kAlreadyTrimmed =
    L"前のトリムでもうトリムしてあります。元のファイルはバックアップフォルダにあります。もう一度ト"
    L"リムする"
    L"必要はありません。";
const std::wstring kAppeared =
    L"トリムしている間に、元の場所にほかのファイルが置かれました。そのファイルはそのままにしました"
    L"。元のファイルは"
    L"バックアップフォルダにあります。";
const std::wstring kBusy = L"ほかの Tavrin がトリムしているところです。";
const std::wstring kLeftBehind =
    L"元の場所になく、同じ名前のファイルがバックアップフォルダにあります。前のトリムが途中で止まっ"
    L"た"
    L"ようです。バックアップフォルダを確かめてください。";
const std::wstring kOwnFolder =
    L"バックアップフォルダがファイルと同じフォルダです。別のフォルダを選んでください。";
const std::wstring kNoFolder =
    L"バックアップフォルダを作れません。一つ上のフォルダがあるか確かめてください。";
const std::wstring kDiskFull = L"ディスクの空き容量が足りません。";
const std::wstring kTooLong = L"ファイル名かパスが長すぎます。";
const std::wstring kNoPermission = L"移動する権限がありません。";
const std::wstring kMissing = L"ファイルが見つかりません。";
const std::wstring kLink = L"リンクです。リンクはトリムしません。";
const std::wstring kFolder = L"フォルダです。フォルダはトリムしません。";
const std::wstring kPadded = L"切り抜く範囲より小さい画像です。足りない部分は黒になりました。";
const std::wstring kNoPicture =
    L"切り抜く範囲がありません。ファイルをダブルクリックして画像を表示してください。";
const std::wstring kEmptyCrop = L"切り抜く範囲がありません。余白を確かめてください。";

// The box's first line, and the start of the part on the files not trimmed.
std::wstring Trimmed(int trimmed, int count) {
  std::wstring text = std::to_wstring(count) + L" 個のファイルのうち " + std::to_wstring(trimmed) +
                      L" 個をトリムしました。\n";
  if (trimmed < count)
    text += L"\nトリムしなかったファイル " + std::to_wstring(count - trimmed) + L" 個：\n";
  return text;
}

// Every regular file below a folder, with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (auto& [relative, bytes] : support::FilesBelow(root))
    files[root + "/" + relative] = std::move(bytes);
  return files;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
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
void ExpectNoFileLost(const std::map<std::string, std::vector<uint8_t>>& before,
                      const std::vector<std::wstring>& entries, const std::string& backup,
                      const std::string& label) {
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
  // The text of each run's box, for the runs that show one.
  std::vector<std::wstring> reports;
  std::wstring folder = L"C:\\backup";
  int runs = 1;
};

// A box the dialog showed: its caption, its text, and whether the dialog owns it.
struct Box {
  std::wstring caption, text;
  bool ownedByDialog = false;
};

class Trim : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformHooks();
    // As the program starts: no crop, no image size known.
    viewState = kStartViewState;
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

  // After a press of Trim: the box over the dialog, if one came, is noted in boxes_ and answered.
  void AnswerBox() {
    HWND box = driver::ActiveWindow();
    if (box == nullptr || box == MainDialog()) return;
    boxes_.push_back({driver::Text(box), driver::Text(GetDlgItem(box, 0xFFFF)),
                      GetWindow(box, GW_OWNER) == MainDialog()});
    driver::Click(GetDlgItem(box, IDOK));
  }

  // Runs the dialog: set the crop, drop the entries, name the folder, press Trim (runs times),
  // answering each box. Entries too long for a drop, or all of them with addAll, go straight into
  // the list box.
  void RunBatch(const std::vector<std::wstring>& entries, const std::wstring& folder, RECT crop,
                int runs,
                std::vector<std::map<std::string, std::vector<uint8_t>>>* afterRuns = nullptr,
                bool addAll = false) {
    boxes_.clear();
    std::vector<driver::Step> steps;
    SetCropByMargins(steps, crop);
    std::vector<std::wstring> dropped, added;
    for (const std::wstring& e : entries)
      (e.size() < MAX_PATH && !addAll ? dropped : added).push_back(e);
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
    steps.push_back([this] { AnswerBox(); });
    for (int r = 1; r < runs; ++r) {
      steps.push_back([=] {
        if (afterRuns) afterRuns->push_back(Snapshot(c_));
        driver::Click(GetDlgItem(MainDialog(), IDOK));
      });
      steps.push_back([this] { AnswerBox(); });
    }
    steps.push_back([=] {
      status_ = ItemText(MainDialog(), IDC_STATUS);
      position_ =
          static_cast<int>(SendDlgItemMessageW(MainDialog(), IDC_PROGRESS, PBM_GETPOS, 0, 0));
      rangeHigh_ =
          static_cast<int>(SendDlgItemMessageW(MainDialog(), IDC_PROGRESS, PBM_GETRANGE, FALSE, 0));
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
  std::vector<Box> boxes_;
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
       },
       {Trimmed(1, 2) + L"・1 個：" + kNameTaken + L"\n　　a.jpg"}},
      {"a second run over the same list",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {Trimmed(0, 1) + L"・1 個：" + kAlreadyTrimmed + L"\n　　a.jpg"},
       L"C:\\backup",
       2},
      {"a backup left in the folder before",
       [&](const std::string& c, std::wstring*) {
         Jpeg("src/a.jpg");
         fs::create_directories(c + "/backup");
         WriteBytes(c + "/backup/a.jpg", "an older backup");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Untouched}};
       },
       {Trimmed(0, 1) + L"・1 個：" + kNameTaken + L"\n　　a.jpg"}},
      {"a file gone from its path while one of its name is in the backup (a stopped run)",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/backup");
         WriteBytes(c + "/backup/a.jpg", "the original, left by the stopped run");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Ignore}};
       },
       {Trimmed(0, 1) + L"・1 個：" + kLeftBehind + L"\n　　a.jpg"}},
      {"two new levels",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Back}};
       },
       {Trimmed(0, 1) + L"・1 個：" + kNoFolder + L"\n　　a.jpg"},
       L"C:\\new1\\new2"},
      {"a non-image beside an image: moved back",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WriteBytes(c + "/src/notes.txt", "not pixels\n");
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\notes.txt", Outcome::Back},
                                    {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {Trimmed(1, 2) + L"・1 個：" + kNotImage + L"\n　　notes.txt"}},
      {"a picture broken past its header: moved back",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WritePng(c + "/src/cut.png", kWidth, kHeight, Gradient, PngKind::Rgba8);
         fs::resize_file(c + "/src/cut.png", fs::file_size(c + "/src/cut.png") / 2);
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\cut.png", Outcome::Back},
                                    {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {Trimmed(1, 2) + L"・1 個：" + kNotSaved + L"\n　　cut.png"}},
      {"a JPEG cut short, above and inside the crop: moved back, never a grey crop",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         JpegOptions o;
         WriteJpeg(c + "/src/cut.jpg", 640, 480, Gradient, o);
         fs::resize_file(c + "/src/cut.jpg", fs::file_size(c + "/src/cut.jpg") / 3);
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\cut.jpg", Outcome::Back},
                                    {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {Trimmed(1, 2) + L"・1 個：" + kNotSaved + L"\n　　cut.jpg"}},
      {"PNG and BMP sources",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WritePng(c + "/src/p.png", kWidth, kHeight, Gradient, PngKind::Rgba8);
         WriteBmp(c + "/src/b.bmp", kWidth, kHeight, Gradient, 24, false, false, 3780, 3780);
         return std::vector<Listed>{{L"C:\\src\\p.png", Outcome::Trimmed},
                                    {L"C:\\src\\b.bmp", Outcome::Trimmed}};
       }},
      {"a dropped folder is never moved",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/trip/x.jpg");
         return std::vector<Listed>{{L"C:\\src\\trip", Outcome::Back}};
       },
       {Trimmed(0, 1) + L"・1 個：" + kFolder + L"\n　　trip"}},
      {"a listed link, relative and leading to a picture of its name in the backup folder, and one "
       "to "
       "another listed file: neither is moved nor trimmed",
       [&](const std::string& c, std::wstring*) {
         Jpeg("src/a.jpg");
         Jpeg("backup/b.jpg", 72, 72);  // an unrelated picture that the moved link would name
         fs::create_symlink("b.jpg", c + "/src/b.jpg");
         fs::create_symlink("a.jpg", c + "/src/to-a.jpg");
         return std::vector<Listed>{{L"C:\\src\\b.jpg", Outcome::Link},
                                    {L"C:\\src\\to-a.jpg", Outcome::Link},
                                    {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {Trimmed(1, 3) + L"・2 個：" + kLink + L"\n　　b.jpg\n　　to-a.jpg"}},
      {"Japanese names with blanks",
       [&](const std::string&, std::wstring*) {
         Jpeg("フォルダ a/写真 1.jpg");
         return std::vector<Listed>{{L"C:\\フォルダ a\\写真 1.jpg", Outcome::Trimmed, 300, 150}};
       },
       {},
       L"C:\\バックアップ 1"},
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
       },
       {Trimmed(1, 2) + L"・1 個：" + kTooLong + L"\n　　リストの 2 番目"}},
      {"the default folder C:\\",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {},
       L"C:\\"},
      {"a missing entry",
       [&](const std::string&, std::wstring*) {
         Jpeg("src/b.jpg");
         return std::vector<Listed>{{L"C:\\src\\gone.jpg", Outcome::Ignore},
                                    {L"C:\\src\\b.jpg", Outcome::Trimmed, 300, 150}};
       },
       {Trimmed(1, 2) + L"・1 個：" + kMissing + L"\n　　gone.jpg"}},
      {"a backup folder on another file system",
       [&](const std::string&, std::wstring* folder) {
         Jpeg("src/a.jpg");
         others_.push_back(std::make_unique<TempFolder>("/dev/shm"));
         *folder = others_.back()->WidePath("backup");
         return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       }},
      {"an image smaller than the crop: trimmed, and noted",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WritePng(c + "/src/small.png", 12, 8, Gradient, PngKind::Rgba8);
         Jpeg("src/a.jpg");
         return std::vector<Listed>{{L"C:\\src\\small.png", Outcome::Padded},
                                    {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
       },
       {}},
      {"several reasons, in the box's order, and more names than it shows",
       [&](const std::string& c, std::wstring*) {
         fs::create_directories(c + "/src");
         WriteBytes(c + "/src/notes.txt", "not pixels\n");
         WritePng(c + "/src/small.png", 12, 8, Gradient, PngKind::Rgba8);
         Jpeg("src/a.jpg");
         std::vector<Listed> listed = {{L"C:\\src\\m1.jpg", Outcome::Ignore},
                                       {L"C:\\src\\notes.txt", Outcome::Back},
                                       {L"C:\\src\\small.png", Outcome::Padded},
                                       {L"C:\\src\\a.jpg", Outcome::Trimmed, 300, 150}};
         for (int i = 2; i <= 7; ++i)
           listed.push_back({L"C:\\src\\m" + std::to_wstring(i) + L".jpg", Outcome::Ignore});
         return listed;
       },
       {Trimmed(2, 10) + L"・1 個：" + kNotImage + L"\n　　notes.txt\n・7 個：" + kMissing +
        L"\n　　m1.jpg\n　　m2.jpg\n　　m3.jpg\n　　m4.jpg\n　　m5.jpg\n　　ほか 2 "
        L"個\n\nトリムしたファイルのうち：\n・1 個：" +
        kPadded + L"\n　　small.png"}},
  };
  // The backup folder is the files' own folder, spelt in many ways: nothing may change.
  for (std::wstring spelling : {L"C:\\src", L"C:\\src\\", L"C:\\src\\.", L"C:\\x\\..\\src",
                                L"C:/src//", L"C:\\link", L"(host)"}) {
    cases.push_back({"the backup folder is the source folder: " + plat::base::ToUtf8(spelling),
                     [&, spelling](const std::string& c, std::wstring* folder) {
                       Jpeg("src/a.jpg");
                       Jpeg("src/b.jpg");
                       fs::create_directory_symlink(c + "/src", c + "/link");
                       if (spelling == L"(host)") *folder = plat::base::FromUtf8(c + "/src");
                       return std::vector<Listed>{{L"C:\\src\\a.jpg", Outcome::Untouched},
                                                  {L"C:\\src\\b.jpg", Outcome::Untouched}};
                     },
                     {Trimmed(0, 2) + L"・2 個：" + kOwnFolder + L"\n　　a.jpg\n　　b.jpg"},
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
    RunBatch(entries, folder, kCrop, k.runs, &afterRuns);

    const std::string backup = Native(folder);
    EXPECT_TRUE(fs::is_directory(backup) || folder == L"C:\\new1\\new2")
        << "the backup folder is made";
    EXPECT_FALSE(fs::exists(c_ + "/new1"));
    ExpectNoFileLost(before, entries, backup, k.name);
    const int count = static_cast<int>(entries.size());
    EXPECT_TRUE(stillOpen_);
    EXPECT_EQ(rangeHigh_, count);
    EXPECT_EQ(position_, count);
    // An empty list leaves the status line as the emptying of the list left it.
    EXPECT_EQ(status_, count
                           ? L"ファイル数 " + std::to_wstring(count) + L"/" + std::to_wstring(count)
                           : L"ファイル数 0");
    if (k.runs > 1) {
      EXPECT_EQ(afterRuns.front(), afterRuns.back()) << "a second run changes nothing";
    }
    std::vector<std::wstring> reports;
    for (const Box& box : boxes_) {
      reports.push_back(box.text);
      EXPECT_EQ(box.caption, L"トリム");
      EXPECT_TRUE(box.ownedByDialog);
    }
    EXPECT_EQ(reports, k.reports);

    for (const Listed& l : listed) {
      const std::string path = Native(l.path);
      const std::string copy = backup + "/" + BaseName(path);
      SCOPED_TRACE(path);
      switch (l.outcome) {
        case Outcome::Trimmed:
        case Outcome::Padded: {
          ASSERT_TRUE(before.count(path));
          EXPECT_EQ(ReadBytes(copy), before.at(path)) << "the original is in the backup";
          JpegInfo crop = InspectJpeg(path);
          ASSERT_TRUE(crop.ok) << "a JPEG at the file's own path";
          EXPECT_EQ(crop.width, kCrop.right - kCrop.left);
          EXPECT_EQ(crop.height, kCrop.bottom - kCrop.top);
          if (l.outcome == Outcome::Padded) break;
          EXPECT_NEAR(crop.dpiX, l.dpiX, 0.5);
          EXPECT_NEAR(crop.dpiY, l.dpiY, 0.5);
          double error = 0;
          for (int y = 0; y < crop.height; ++y)
            for (int x = 0; x < crop.width; ++x) {
              uint32_t got = crop.At(x, y), want = Gradient(x + kCrop.left, y + kCrop.top);
              for (int shift : {16, 8, 0})
                error += std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF));
            }
          EXPECT_LT(error / (3.0 * crop.width * crop.height), 8.0) << "the crop's pixels";
          break;
        }
        case Outcome::Back:
          EXPECT_FALSE(fs::exists(copy)) << "nothing of its name in the backup folder";
          [[fallthrough]];
        case Outcome::Untouched:
          if (before.count(path)) {
            EXPECT_EQ(ReadBytes(path), before.at(path)) << "left as it was";
          } else {
            EXPECT_TRUE(fs::is_directory(path)) << "a folder is left where it is";
          }
          break;
        case Outcome::Link:
          EXPECT_TRUE(fs::is_symlink(path)) << "the link stays where it is";
          EXPECT_FALSE(fs::is_symlink(copy)) << "no link in the backup folder";
          break;
        case Outcome::Ignore: break;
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
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(0, 1) + L"・1 個：" + kNoPermission + L"\n　　a.jpg");
}

// A folder that takes files in but lets none out (append-only): a non-image moved into it cannot
// be moved back, and stays there, whole, as the box says.
TEST_F(Trim, AFileThatCannotBeMovedBackStaysInTheBackupFolder) {
  fs::create_directories(c_ + "/src");
  WriteBytes(c_ + "/src/notes.txt", "not pixels\n");
  Jpeg("src/a.jpg");
  const std::string backup = c_ + "/backup";
  fs::create_directories(backup);
  auto appendOnly = [&](bool on) {
    int fd = open(backup.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
  };
  if (!appendOnly(true))
    GTEST_SKIP() << "this system will not make a folder append-only for this user";
  const auto before = Snapshot(c_);
  const std::vector<std::wstring> entries = {L"C:\\src\\notes.txt", L"C:\\src\\a.jpg"};
  RunBatch(entries, L"C:\\backup", kCrop, 1);
  appendOnly(false);
  ExpectNoFileLost(before, entries, backup, "append-only backup");
  EXPECT_FALSE(fs::exists(c_ + "/src/notes.txt"));
  EXPECT_EQ(ReadText(backup + "/notes.txt"), "not pixels\n");
  EXPECT_TRUE(InspectJpeg(c_ + "/src/a.jpg").ok);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(1, 2) + L"・1 個：" + kNotPutBack + L"\n　　notes.txt");
}

// No width or no height to cut (no picture ever shown, margins that leave nothing, a drag up or to
// the left): the box says so, and nothing is made, moved or changed.
TEST_F(Trim, AnEmptyCropIsRefusedBeforeAnythingMoves) {
  const RECT crops[] = {{0, 0, 0, 0}, {5, 2, 5, 12}, {3, 12, 19, 2}, {300, 2, 240, 12}};
  for (const RECT& crop : crops) {
    SCOPED_TRACE(std::to_string(crop.left) + "," + std::to_string(crop.top) + "," +
                 std::to_string(crop.right) + "," + std::to_string(crop.bottom));
    fs::remove_all(c_);
    Jpeg("src/a.jpg");
    Jpeg("src/b.jpg");
    const auto before = Snapshot(c_);
    boxes_.clear();
    std::wstring status;
    int position = -1;
    std::vector<driver::Step> steps;
    // The first crop is the program's own start: no picture was ever shown.
    if (crop.right != 0) SetCropByMargins(steps, crop);
    steps.push_back([] {
      driver::DropFiles(GetDlgItem(MainDialog(), IDC_FILELIST),
                        {L"C:\\src\\a.jpg", L"C:\\src\\b.jpg"});
      SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\backup");
      driver::Click(GetDlgItem(MainDialog(), IDOK));
    });
    steps.push_back([this] { AnswerBox(); });
    steps.push_back([&] {
      status = ItemText(MainDialog(), IDC_STATUS);
      position =
          static_cast<int>(SendDlgItemMessageW(MainDialog(), IDC_PROGRESS, PBM_GETPOS, 0, 0));
      driver::Key(VK_ESCAPE);
    });
    driver::RunResult run = driver::RunWinMain(L"", steps);
    EXPECT_FALSE(run.ranDry);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, L"トリム");
    EXPECT_EQ(boxes_[0].text, crop.right == 0 ? kNoPicture : kEmptyCrop);
    EXPECT_TRUE(boxes_[0].ownedByDialog);
    EXPECT_EQ(Snapshot(c_), before);
    EXPECT_FALSE(fs::exists(c_ + "/backup")) << "no folder is made";
    EXPECT_EQ(status, L"ファイル数 2") << "the status line is as the drop left it";
    EXPECT_EQ(position, 0);
  }
}

// Alt+T presses トリム as a click would: the box the run ends in (here the refusal of a listed file
// never shown), closed with Enter, gives the focus back to トリム, not to the margin box that had it.
TEST_F(Trim, AfterTheBoxOfARunStartedWithAltTTheFocusIsOnTrim) {
  int focusBefore = 0, focusAfter = 0;
  std::wstring boxText;
  driver::RunWinMain(L"C:\\src\\a.jpg", {[&] {
                                           focusBefore = GetDlgCtrlID(GetFocus());
                                           driver::Chord({VK_MENU}, 'T');
                                         },
                                         [&] {
                                           HWND box = driver::ActiveWindow();
                                           if (box && box != MainDialog())
                                             boxText = driver::Text(GetDlgItem(box, 0xFFFF));
                                           driver::Key(VK_RETURN);
                                         },
                                         [&] {
                                           focusAfter = GetDlgCtrlID(GetFocus());
                                           driver::Key(VK_ESCAPE);
                                         }});
  EXPECT_EQ(focusBefore, IDC_TOP);
  EXPECT_EQ(boxText, kNoPicture);
  EXPECT_EQ(focusAfter, IDOK);
}

// A margin typed after the list was emptied counts: the label follows it and the run cuts with
// it. With no picture ever shown there is no edge to set, and the margin boxes change nothing.
TEST_F(Trim, AMarginTypedAfterTheListIsEmptiedIsTheOneTheRunCuts) {
  const std::string ref = folder_.Path("reference.bmp");
  WriteBmp(ref, kRefWidth, kRefHeight, Gradient, 24, false, false, 3780, 3780);
  JpegOptions o;
  o.densityUnit = 1, o.xDensity = o.yDensity = 96;
  fs::create_directories(c_ + "/src");
  WriteJpeg(c_ + "/src/photo.jpg", kRefWidth, kRefHeight, Gradient, o);
  auto typeLeft = [](const wchar_t* margin) {
    HWND edit = GetDlgItem(MainDialog(), IDC_LEFT);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    driver::Type(margin);
  };
  std::wstring boxNoImage, labelNoImage = L"(unread)", labelAfterClear, boxAfterClear;
  int cropLeftNoImage = -1, cropLeftAfterClear = -1;
  driver::RunWinMain(L"", {[&] { typeLeft(L"30"); },
                           [&] {
                             boxNoImage = ItemText(MainDialog(), IDC_LEFT);
                             labelNoImage = ItemText(MainDialog(), IDC_SIZE);
                             cropLeftNoImage = viewState.cropLeft;
                             driver::DropFiles(MainDialog(), {plat::base::FromUtf8(ref)});
                           },
                           [] {
                             HWND list = GetDlgItem(MainDialog(), IDC_FILELIST);
                             RECT item{};
                             SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
                             driver::DoubleClick(list, (item.left + item.right) / 2,
                                                 (item.top + item.bottom) / 2);
                           },
                           [&] { typeLeft(L"10"); },
                           [] { driver::Click(GetDlgItem(MainDialog(), IDC_CLEARALL)); },
                           [&] { typeLeft(L"50"); },
                           [&] {
                             labelAfterClear = ItemText(MainDialog(), IDC_SIZE);
                             boxAfterClear = ItemText(MainDialog(), IDC_LEFT);
                             cropLeftAfterClear = viewState.cropLeft;
                             driver::DropFiles(GetDlgItem(MainDialog(), IDC_FILELIST),
                                               {L"C:\\src\\photo.jpg"});
                             SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\backup");
                             driver::Click(GetDlgItem(MainDialog(), IDOK));
                           },
                           [this] { AnswerBox(); }, [] { driver::Key(VK_ESCAPE); }});
  EXPECT_EQ(boxNoImage, L"30");
  EXPECT_EQ(labelNoImage, L"");
  EXPECT_EQ(cropLeftNoImage, 0);
  EXPECT_EQ(boxAfterClear, L"50");
  EXPECT_EQ(cropLeftAfterClear, 50);
  EXPECT_EQ(labelAfterClear, L"サイズ 0590*0480");
  EXPECT_TRUE(boxes_.empty());
  JpegInfo crop = InspectJpeg(c_ + "/src/photo.jpg");
  ASSERT_TRUE(crop.ok);
  EXPECT_EQ(crop.width, 590);
  EXPECT_EQ(crop.height, 480);
}

// The three photographs the runs below trim, dropped onto the list.
void DropThreeSources() {
  driver::DropFiles(MainDialog(), {L"C:\\src\\a.jpg", L"C:\\src\\b.jpg", L"C:\\src\\c.jpg"});
}

// The status line made to call spy first (its own procedure kept in *own), and the crop set.
void SpyOnStatusWithTheCrop(WNDPROC spy, WNDPROC* own) {
  HWND status = GetDlgItem(MainDialog(), IDC_STATUS);
  *own = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spy)));
  viewState.cropLeft = kCrop.left;
  viewState.cropTop = kCrop.top;
  viewState.cropRight = kCrop.right;
  viewState.cropBottom = kCrop.bottom;
}

// The run looks at the queue after each file but takes nothing from it: a click made during the
// run (on 全削除) is handled once the run is over, so every file is trimmed first.
TEST_F(Trim, InputDuringARunIsHandledAfterIt) {
  for (const char* n : {"src/a.jpg", "src/b.jpg", "src/c.jpg"}) Jpeg(n);
  static std::vector<size_t> entriesAtText;
  static WNDPROC statusProc = nullptr;
  entriesAtText.clear();
  struct Spy {
    static LRESULT CALLBACK Status(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
      LRESULT r = CallWindowProcW(statusProc, w, msg, wp, lp);
      if (msg == WM_SETTEXT) {
        entriesAtText.push_back(ListEntries(GetParent(w)).size());
        if (entriesAtText.size() == 1) driver::Click(GetDlgItem(GetParent(w), IDC_CLEARALL));
      }
      return r;
    }
  };
  size_t entriesAfter = 99;
  driver::RunWinMain(L"", {DropThreeSources,
                           [] {
                             SpyOnStatusWithTheCrop(Spy::Status, &statusProc);
                             SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\backup");
                             driver::Click(GetDlgItem(MainDialog(), IDOK));
                           },
                           [&] {
                             entriesAfter = ListEntries(MainDialog()).size();
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ(entriesAtText, (std::vector<size_t>{3, 3, 3, 0}))
      << "the list is emptied after the run";
  EXPECT_EQ(entriesAfter, 0u);
  for (const char* n : {"a", "b", "c"}) EXPECT_TRUE(InspectJpeg(c_ + "/src/" + n + ".jpg").ok) << n;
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
        positions.push_back(
            static_cast<int>(SendDlgItemMessageW(GetParent(w), IDC_PROGRESS, PBM_GETPOS, 0, 0)));
        presentsAtText.push_back(plat::headless::PresentCount());
      }
      return r;
    }
  };
  std::vector<driver::Step> steps =
      {DropThreeSources,
       [] {
         SpyOnStatusWithTheCrop(Spy::Status, &statusProc);
         SetFocus(GetDlgItem(MainDialog(), IDC_BACKUPDIR));
         SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\backup");
         driver::Key(VK_RETURN);  // Enter in an edit box presses the default button, Trim
       },
       [] { driver::Key(VK_ESCAPE); }};
  driver::RunWinMain(L"", steps);
  EXPECT_EQ(texts,
            (std::vector<std::wstring>{L"ファイル数 1/3", L"ファイル数 2/3", L"ファイル数 3/3"}));
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(presentsAtText.size(), 3u);
  EXPECT_LT(presentsAtText[0], presentsAtText[1]);
  EXPECT_LT(presentsAtText[1], presentsAtText[2]);
  EXPECT_TRUE(InspectJpeg(c_ + "/src/c.jpg").ok);
}

// The hidden names of every temporary below a folder.
std::set<std::string> TemporariesBelow(const std::string& root) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.rfind(".tavrin-", 0) == 0) names.insert(it->path().string().substr(root.size() + 1));
  }
  return names;
}

// A process that runs until it is killed, and the id of one that has ended.
pid_t RunningProcess() {
  pid_t pid = fork();
  if (pid == 0) {
    for (;;) pause();
  }
  return pid;
}
void EndProcess(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}
pid_t EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// The host name of the crop's temporary that process pid takes for a file named name.
std::string CropTemporaryOf(const std::wstring& name, pid_t pid) {
  wchar_t buffer[2 * MAX_PATH];
  FormatCropTemporary(buffer, L"", name.c_str(), static_cast<DWORD>(pid));
  return plat::base::ToUtf8(buffer);
}

// Another program puts a file at the entry's path while its crop is being written: that file
// stays, the crop is not put in place, and the box says where the original is.
TEST_F(Trim, AFileThatAppearsAtItsPathWhileItsCropIsMadeStays) {
  Jpeg("src/a.jpg");
  Jpeg("src/b.jpg");
  const auto before = Snapshot(c_);
  static std::string target;
  target = c_ + "/src/a.jpg";
  plat::gdiplus::testing::SetBeforeSaveRename([](const std::string&) {
    if (!fs::exists(target)) WriteBytes(target, "written by another program");
  });
  RunBatch({L"C:\\src\\a.jpg", L"C:\\src\\b.jpg"}, L"C:\\backup", kCrop, 1);
  plat::gdiplus::testing::SetBeforeSaveRename(nullptr);
  EXPECT_EQ(ReadText(target), "written by another program");
  EXPECT_EQ(ReadBytes(c_ + "/backup/a.jpg"), before.at(target))
      << "the original is in the backup folder";
  EXPECT_TRUE(InspectJpeg(c_ + "/src/b.jpg").ok);
  EXPECT_EQ(ReadBytes(c_ + "/backup/b.jpg"), before.at(c_ + "/src/b.jpg"));
  EXPECT_TRUE(TemporariesBelow(c_).empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(1, 2) + L"・1 個：" + kAppeared + L"\n　　a.jpg");
}

// A file another running Tavrin has moved and is trimming (its crop's name taken beside the
// file) is left to it; once that process is gone, the same file is told as left by a stopped run,
// and what the stopped process left beside it goes.
TEST_F(Trim, AFileAnotherRunningTavrinIsTrimmingIsLeftToIt) {
  Jpeg("backup/a.jpg");
  fs::create_directories(c_ + "/src");
  pid_t other = RunningProcess();
  const std::string reserved = c_ + "/src/" + CropTemporaryOf(L"a.jpg", other);
  WriteBytes(reserved, "");
  const auto before = Snapshot(c_);
  RunBatch({L"C:\\src\\a.jpg"}, L"C:\\backup", kCrop, 1);
  EXPECT_EQ(Snapshot(c_), before) << "nothing of the other run is touched";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(0, 1) + L"・1 個：" + kBusy + L"\n　　a.jpg");

  EndProcess(other);
  RunBatch({L"C:\\src\\a.jpg"}, L"C:\\backup", kCrop, 1);
  EXPECT_FALSE(fs::exists(reserved)) << "the stopped process's temporary";
  EXPECT_EQ(ReadBytes(c_ + "/backup/a.jpg"), before.at(c_ + "/backup/a.jpg"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(0, 1) + L"・1 個：" + kLeftBehind + L"\n　　a.jpg");
}

// What stopped runs left (a crop being written, a save's and a move's temporaries) goes with the
// next run that writes into that folder, the backup folder included; a running process's, a
// folder of such a name, a hidden file of another kind and a folder the run does not write into
// keep theirs.
TEST_F(Trim, WhatAStoppedRunLeftGoesWithTheNextRunIntoItsFolder) {
  Jpeg("src/a.jpg");
  fs::create_directories(c_ + "/backup");
  fs::create_directories(c_ + "/other");
  const std::string ended = std::to_string(EndedProcess());
  pid_t running = RunningProcess();
  const std::string live = std::to_string(running);
  for (const std::string& rel :
       {"src/.tavrin-crop-" + ended + "-0123456789abcdef.tmp",
        "src/.tavrin-save-" + ended + "-a1B2c3", "src/.tavrin-move-" + ended + "-a1B2c3",
        "backup/.tavrin-move-" + ended + "-d4E5f6"})
    WriteBytes(c_ + "/" + rel, std::string(1000, 'x'));
  const std::set<std::string> kept = {"src/.tavrin-move-" + live + "-a1B2c3", "src/.tavrin-notes",
                                      "other/.tavrin-save-" + ended + "-a1B2c3",
                                      "src/.tavrin-save-" + ended + "-folder"};
  for (const std::string& rel : kept) {
    if (rel.find("folder") != std::string::npos) fs::create_directories(c_ + "/" + rel);
    else WriteBytes(c_ + "/" + rel, "kept");
  }
  RunBatch({L"C:\\src\\a.jpg"}, L"C:\\backup", kCrop, 1);
  EndProcess(running);
  EXPECT_EQ(TemporariesBelow(c_), kept);
  EXPECT_TRUE(InspectJpeg(c_ + "/src/a.jpg").ok);
  EXPECT_TRUE(boxes_.empty());
}

// A crop is no more readable than its original: it takes its permissions and group. A backup
// folder on another file system keeps the original's mode, times, owner and group, as mv does.
TEST_F(Trim, ACropIsNoMoreReadableThanItsOriginal) {
  Jpeg("src/private.jpg");
  Jpeg("src/shared.jpg");
  chmod((c_ + "/src/private.jpg").c_str(), 0600);
  chmod((c_ + "/src/shared.jpg").c_str(), 0640);
  // Another group where this process may give one (as root), else its own.
  gid_t group = geteuid() == 0 ? 4 : getegid();
  if (chown((c_ + "/src/shared.jpg").c_str(), uid_t(-1), group) != 0) group = getegid();
  struct stat originals[2];
  stat((c_ + "/src/private.jpg").c_str(), &originals[0]);
  stat((c_ + "/src/shared.jpg").c_str(), &originals[1]);
  others_.push_back(std::make_unique<TempFolder>("/dev/shm"));
  const std::string backup = others_.back()->Path("backup");
  mode_t mask = umask(022);
  RunBatch({L"C:\\src\\private.jpg", L"C:\\src\\shared.jpg"}, plat::base::FromUtf8(backup), kCrop,
           1);
  umask(mask);
  EXPECT_TRUE(boxes_.empty());
  const char* names[2] = {"private.jpg", "shared.jpg"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    struct stat crop, copy;
    ASSERT_EQ(stat((c_ + "/src/" + names[i]).c_str(), &crop), 0);
    ASSERT_EQ(stat((backup + "/" + names[i]).c_str(), &copy), 0);
    EXPECT_TRUE(InspectJpeg(c_ + "/src/" + names[i]).ok);
    EXPECT_EQ(crop.st_mode & 07777, originals[i].st_mode & 07777);
    EXPECT_EQ(crop.st_gid, originals[i].st_gid);
    EXPECT_EQ(copy.st_mode & 07777, originals[i].st_mode & 07777);
    EXPECT_EQ(copy.st_uid, originals[i].st_uid);
    EXPECT_EQ(copy.st_gid, originals[i].st_gid);
    EXPECT_EQ(copy.st_mtim.tv_sec, originals[i].st_mtim.tv_sec);
    EXPECT_EQ(copy.st_mtim.tv_nsec, originals[i].st_mtim.tv_nsec);
  }
}

// A FAT file system through FUSE (fusefat) has no hard links and no no-replace rename: as the
// backup folder, and as the photos' own, every file is trimmed, a second run tells them already
// trimmed, and nothing is lost. The test makes its own mount and removes it.
TEST_F(Trim, AFatFileSystemWorksAsTheBackupFolderAndAsThePhotosFolder) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here, so no FUSE mount";
  setenv("PATH",
         (std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin") + ":/usr/sbin:/sbin")
             .c_str(),
         1);
  if (system("command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null && command -v "
             "fusermount >/dev/null") != 0)
    GTEST_SKIP() << "fusefat, mkfs.vfat or fusermount is missing; ./dev test installs them";
  const std::string image = folder_.Path("fat.img"), mount = c_ + "/fat";
  fs::create_directories(mount);
  if (system(("mkfs.vfat -C '" + image + "' 8192 >/dev/null 2>&1 && fusefat -o rw+ '" + image +
              "' '" + mount + "' >/dev/null 2>&1")
                 .c_str()) != 0)
    GTEST_SKIP() << "fusefat would not mount a FAT image here";
  struct Unmount {
    std::string at;
    ~Unmount() { (void)!system(("fusermount -u '" + at + "'").c_str()); }
  } unmount{mount};
  struct Layout {
    const char* name;
    std::string photos;   // below c_
    std::wstring folder;  // the backup folder
    std::string backup;   // its host path
  };
  const Layout layouts[] = {{"the backup folder on FAT", "src", L"C:\\fat\\backup",
                             mount + "/backup"},
                            {"the photos on FAT, the backup beside them", "fat/photos",
                             L"C:\\fat\\backup", mount + "/backup"},
                            {"the photos on FAT, the backup elsewhere", "fat/photos", L"C:\\backup",
                             c_ + "/backup"}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    fs::remove_all(mount + "/backup");
    fs::remove_all(mount + "/photos");
    fs::remove_all(c_ + "/src");
    fs::remove_all(c_ + "/backup");
    Jpeg(l.photos + "/a.jpg");
    Jpeg(l.photos + "/b.jpg");
    fs::create_directories(c_ + "/" + l.photos);
    WriteBytes(c_ + "/" + l.photos + "/notes.txt", "not pixels\n");
    const std::wstring dir = L"C:\\" + plat::base::FromUtf8(l.photos) + L"\\";
    std::replace(const_cast<std::wstring&>(dir).begin(), const_cast<std::wstring&>(dir).end(), L'/',
                 L'\\');
    const std::vector<std::wstring> entries = {dir + L"a.jpg", dir + L"notes.txt", dir + L"b.jpg"};
    const auto before = Snapshot(c_);
    RunBatch(entries, l.folder, kCrop, 2);
    ExpectNoFileLost(before, entries, l.backup, l.name);
    for (const char* n : {"a.jpg", "b.jpg"}) {
      EXPECT_TRUE(InspectJpeg(c_ + "/" + l.photos + "/" + n).ok) << n;
      EXPECT_EQ(ReadBytes(l.backup + "/" + n), before.at(c_ + "/" + l.photos + "/" + n)) << n;
    }
    EXPECT_EQ(ReadText(c_ + "/" + l.photos + "/notes.txt"), "not pixels\n");
    EXPECT_TRUE(TemporariesBelow(c_).empty());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, Trimmed(2, 3) + L"・1 個：" + kNotImage + L"\n　　notes.txt");
    EXPECT_EQ(boxes_[1].text, Trimmed(0, 3) + L"・1 個：" + kNotImage +
                                  L"\n　　notes.txt\n・2 個：" + kAlreadyTrimmed +
                                  L"\n　　a.jpg\n　　b.jpg");
  }
}

// The reasons a file could not be moved, told as they are: a backup folder on a full disk (a
// small tmpfs the test mounts), and one whose path is past the system's limit.
TEST_F(Trim, AFullDiskAndAPathPastTheLimitAreToldAsSuch) {
  fs::create_directories(c_ + "/src");
  JpegOptions o;
  o.quality = 100;
  WriteJpeg(
      c_ + "/src/big.jpg", 640, 480,
      [](int x, int y) { return 0xFF000000u | uint32_t(x * 7919 + y * 104729) * 2654435761u >> 8; },
      o);
  const std::string small = folder_.Path("small");
  fs::create_directories(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "this process may not mount a small tmpfs (" << strerror(errno) << ")";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{small};
  ASSERT_GT(fs::file_size(c_ + "/src/big.jpg"), 100000u);
  auto before = Snapshot(c_);
  RunBatch({L"C:\\src\\big.jpg"}, plat::base::FromUtf8(small + "/backup"), kCrop, 1);
  EXPECT_EQ(Snapshot(c_), before);
  EXPECT_FALSE(fs::exists(small + "/backup/big.jpg"));
  EXPECT_TRUE(TemporariesBelow(small).empty()) << "no copy cut short is left";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(0, 1) + L"・1 個：" + kDiskFull + L"\n　　big.jpg");

  // Drive D: deeper than the system's path limit: its backup folder can be named but never made.
  std::string deep = folder_.Path("deep");
  fs::create_directories(deep);
  int dir = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string level(200, 'l');
  while (deep.size() < 4200) {
    mkdirat(dir, level.c_str(), 0755);
    int next = openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(dir);
    dir = next;
    deep += "/" + level;
  }
  close(dir);
  setenv("TAVRIN_DRIVE_D", deep.c_str(), 1);
  RunBatch({L"C:\\src\\big.jpg"}, L"D:\\backup", kCrop, 1);
  unsetenv("TAVRIN_DRIVE_D");
  EXPECT_EQ(Snapshot(c_), before);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Trimmed(0, 1) + L"・1 個：" + kTooLong + L"\n　　big.jpg");
}

// An empty list has nothing to refuse: with no picture ever shown, Trim still makes the folder,
// and shows nothing.
TEST_F(Trim, AnEmptyListMakesTheFolderAndShowsNothing) {
  std::vector<driver::Step> steps = {[] {
                                       SetDlgItemTextW(MainDialog(), IDC_BACKUPDIR, L"C:\\backup");
                                       driver::Click(GetDlgItem(MainDialog(), IDOK));
                                     },
                                     [this] { AnswerBox(); }, [] { driver::Key(VK_ESCAPE); }};
  boxes_.clear();
  driver::RunResult run = driver::RunWinMain(L"", steps);
  EXPECT_FALSE(run.ranDry);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(fs::is_directory(c_ + "/backup"));
}

TEST_F(Trim, MoreEntriesThanSixteenBitsCountStillFillTheBar) {
  std::vector<std::wstring> many(65537, L"C:\\none\\x.jpg");
  RunBatch(many, L"C:\\backup", kCrop, 1, nullptr, true);
  EXPECT_EQ(rangeHigh_, 65537);
  EXPECT_EQ(position_, 65537);
  EXPECT_EQ(status_, L"ファイル数 65537/65537");
}

// A run killed at any moment (power loss, kill -9) leaves every original whole, at its path or in
// the backup folder, and no half-written file at any path of the list: also a file that is not an
// image, on its way into the backup folder and back. The child process runs the real dialog over
// its own copy of the tree; some seeds put the backup on another file system, where each move is
// a copy.
TEST_F(Trim, AKilledRunLosesNoFile) {
  const int kFiles = 6;
  std::vector<std::wstring> entries;
  auto makeTree = [&] {
    fs::remove_all(c_);
    fs::create_directories(c_ + "/src");
    for (int i = 0; i < kFiles; ++i) {
      std::string rel = "src/f" + std::to_string(i) + ".jpg";
      JpegOptions o;
      o.densityUnit = 1, o.xDensity = o.yDensity = 96;
      WriteJpeg(
          c_ + "/" + rel, 640, 480, [i](int x, int y) { return Gradient(x / 20 + i, y / 20); }, o);
      // Large enough that a copy to another file system takes a while, both ways.
      if (i % 2 == 1)
        WriteBytes(c_ + "/src/n" + std::to_string(i) + ".txt",
                   std::string(1 << 21, static_cast<char>('a' + i)));
    }
  };
  for (int i = 0; i < kFiles; ++i) {
    entries.push_back(L"C:\\src\\f" + std::to_wstring(i) + L".jpg");
    if (i % 2 == 1) entries.push_back(L"C:\\src\\n" + std::to_wstring(i) + L".txt");
  }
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
  double whole =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();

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
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(delay) +
                 " us");
    ExpectNoFileLost(before, entries, Native(folder), "killed run");
    // Now and then a run after it, into the same folders: nothing the killed run left stays.
    if (seed % 5 == 0) {
      RunBatch(entries, folder, crop, 1);
      ExpectNoFileLost(before, entries, Native(folder), "the run after a killed one");
      EXPECT_TRUE(TemporariesBelow(c_).empty());
      EXPECT_TRUE(TemporariesBelow(Native(folder)).empty());
    }
  }
}

}  // namespace
