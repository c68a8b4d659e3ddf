// Tavrin installed on a Linux desktop: the install rules put the program, its menu entry and its
// icon under a prefix; the entry is valid for desktop environments; and the installed program,
// started from the entry's Exec line with one path the way a file manager's "Open with" starts it,
// shows that path in its list. The installed program runs on an X display of the test's own, and
// its list is compared pixel for pixel with the same program run in-process for the same path.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "platform/win32.h"
#include "res/resource.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
namespace driver = plat::testing;
using support::Capture;
using Clock = std::chrono::steady_clock;

// A command's exit status, with what it wrote to standard output and error.
int Shell(const std::string& command, std::string* out) {
  int status = -1;
  *out = Capture(command + " 2>&1", &status);
  return status;
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The [Desktop Entry] group's keys.
std::map<std::string, std::string> EntryKeys(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream in(support::ReadText(file.string()));
  std::string line, group;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    size_t eq = line.find('=');
    if (group == "[Desktop Entry]" && eq != std::string::npos)
      keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// One install of this build tree per test process, as ./dev install makes it.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new support::TempFolder("/tmp");  // short, so a whole path fits the list box
    installStatus_ = Shell(Quoted(TAVRIN_CMAKE) + " --install " + Quoted(TAVRIN_BUILD_DIR) +
                               " --prefix " + Quoted(prefix_->path()),
                           &installLog_);
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(installStatus_, 0) << installLog_; }

  static fs::path Prefix() { return prefix_->path(); }
  static fs::path Entry() { return Prefix() / "share/applications/tavrin.desktop"; }

  static support::TempFolder* prefix_;
  static int installStatus_;
  static std::string installLog_;
};
support::TempFolder* Installed::prefix_ = nullptr;
int Installed::installStatus_ = -1;
std::string Installed::installLog_;

TEST_F(Installed, PutsTheProgramItsEntryAndItsIconUnderThePrefixAndNothingElse) {
  std::set<std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Prefix()))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), Prefix()).string());
  EXPECT_EQ(files, (std::set<std::string>{"bin/tavrin", "share/applications/tavrin.desktop",
                                          "share/icons/hicolor/scalable/apps/tavrin.svg"}));
  EXPECT_EQ(access((Prefix() / "bin/tavrin").c_str(), X_OK), 0);
  std::string icon =
      support::ReadText((Prefix() / "share/icons/hicolor/scalable/apps/tavrin.svg").string());
  EXPECT_NE(icon.find("<svg"), std::string::npos);
}

TEST_F(Installed, EntryIsValidAndNamesTheInstalledProgramAndIcon) {
  ASSERT_TRUE(support::OnPath("desktop-file-validate"))
      << "desktop-file-validate (Debian desktop-file-utils) is missing; ./dev test installs it";
  std::string report;
  EXPECT_EQ(Shell("desktop-file-validate " + Quoted(Entry().string()), &report), 0) << report;
  EXPECT_EQ(report, "") << "warnings and hints count too";

  // The menu finds the program on the PATH under its Exec name and the icon under its Icon name.
  std::map<std::string, std::string> keys = EntryKeys(Entry());
  EXPECT_EQ(keys["Exec"], "tavrin %f");  // one path per start: the program takes one
  EXPECT_TRUE(fs::exists(Prefix() / "bin" / keys["TryExec"]));
  EXPECT_TRUE(fs::exists(Prefix() / "share/icons/hicolor/scalable/apps" / (keys["Icon"] + ".svg")));
  // Offered for every format the program reads.
  for (const char* type :
       {"image/jpeg", "image/png", "image/gif", "image/bmp", "image/tiff", "image/webp"})
    EXPECT_NE((";" + keys["MimeType"]).find(std::string(";") + type + ";"), std::string::npos)
        << type;
}

// A Linux command's manners: --help and --version answer on standard output and exit 0, and a
// start with no display to show the dialog on says so on standard error and fails.
TEST_F(Installed, AnswersHelpAndVersionAndFailsWithNoDisplay) {
  const std::string tavrin =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TAVRIN_BACKEND " +
      Quoted((Prefix() / "bin/tavrin").string());
  int status = -1;
  EXPECT_EQ(Capture(tavrin + " --version 2>&1", &status), "Tavrin " TAVRIN_VERSION "\n");
  EXPECT_EQ(status, 0);
  std::string help = Capture(tavrin + " --help 2>/dev/null", &status);
  EXPECT_EQ(help.rfind("Usage: tavrin [FILE]\n", 0), 0u) << help;
  EXPECT_EQ(status, 0);
  EXPECT_NE(Capture(tavrin + " --version >/dev/full 2>/dev/null; echo $?"), "0\n");
  for (const char* args : {"", " /tmp/a.jpg", " -- --help"}) {
    SCOPED_TRACE(args);
    std::string said = Capture(tavrin + args + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(said,
              "tavrin: no display could be opened (set TAVRIN_BACKEND=headless to run without "
              "one)\n");
    EXPECT_EQ(status, 1);
  }
}

// What the list box of the program shows, and where it sits in the top-level window.
struct ListLook {
  std::vector<std::wstring> entries;
  int x = 0, y = 0, width = 0, height = 0;  // the list's client area in window coordinates
  std::vector<uint32_t> pixels;
};

ListLook LookAtList() {
  ListLook look;
  HWND dialog = driver::FindTopLevel(L"Tavrin");
  HWND list = GetDlgItem(dialog, IDC_FILELIST);
  if (!list) return look;
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[MAX_PATH + 1] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) <= MAX_PATH)
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    look.entries.push_back(text);
  }
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(list, &client);
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  look.x = origin.x - window.left;
  look.y = origin.y - window.top;
  look.width = client.right;
  look.height = client.bottom;
  for (int y = 0; y < look.height; ++y)
    for (int x = 0; x < look.width; ++x) look.pixels.push_back(driver::ClientPixel(list, x, y));
  return look;
}

ListLook InProcess(const std::function<driver::RunResult(std::vector<driver::Step>)>& run) {
  ListLook look;
  run({[&] { look = LookAtList(); }, [] { driver::Key(VK_ESCAPE); }});
  return look;
}

size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// The Exec line with %f replaced by the one path, as a launcher expands it: the path is one
// argument, whatever blanks or characters it holds.
std::vector<std::string> ExpandExec(const std::string& exec, const std::string& path) {
  std::vector<std::string> argv;
  std::istringstream words(exec);
  std::string word;
  while (words >> word) argv.push_back(word == "%f" ? path : word);
  return argv;
}

class OpenWith : public Installed {
 protected:
  static void SetUpTestSuite() {
    Installed::SetUpTestSuite();
    display_ = support::StartVirtualDisplay(&why_);
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
    Installed::TearDownTestSuite();
  }
  void SetUp() override {
    Installed::SetUp();
    ASSERT_NE(display_, nullptr) << why_;
  }

  // Starts the installed program as the desktop does: PATH leads to the prefix's bin, no backend
  // is named, the working folder is "/", and standard error goes to a file.
  static pid_t Launch(const std::vector<std::string>& argv, const std::string& errors) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    const char* inherited = std::getenv("PATH");
    std::string path =
        (Prefix() / "bin").string() + ":" + (inherited ? inherited : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
    setenv("DISPLAY", display_->name().c_str(), 1);
    unsetenv("TAVRIN_BACKEND");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    if (chdir("/") != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }

  // xdotool with a time limit; the window of the process pid is the one it acts on.
  static std::string Xdotool(pid_t pid, const std::string& command) {
    return Capture("DISPLAY=" + display_->name() +
                   " timeout 10 xdotool search --sync --onlyvisible --all" + " --pid " +
                   std::to_string(pid) + " --classname . " + command + " 2>/dev/null");
  }

  static int WaitExit(pid_t pid, int seconds) {
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static support::VirtualDisplay* display_;
  static std::string why_;
};
support::VirtualDisplay* OpenWith::display_ = nullptr;
std::string OpenWith::why_;

TEST_F(OpenWith, TheFileAFileManagerHandsOverIsInTheList) {
  const char* const names[] = {"my photos/a b.jpg", "夏の写真/海 1.jpg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    support::TempFolder folder("/tmp");  // short, so a whole path fits the list box
    fs::path file = fs::path(folder.path()) / name;
    fs::create_directories(file.parent_path());
    const std::string bytes = "not decoded while it is only listed";
    support::WriteBytes(file.string(), bytes);
    std::wstring wide = plat::base::FromUtf8(file.string());

    // The same program in-process: what its list shows for exactly this path, and for the path
    // one character short, so the comparison below sees the whole path.
    ListLook expected =
        InProcess([&](std::vector<driver::Step> s) { return driver::RunMain({file.string()}, s); });
    ASSERT_EQ(expected.entries, std::vector<std::wstring>{wide});
    ListLook shortened =
        InProcess([&](std::vector<driver::Step> s) { return driver::RunWinMain(L"\"" + wide, s); });
    ASSERT_EQ(shortened.entries, std::vector<std::wstring>{wide.substr(0, wide.size() - 1)});
    ASSERT_GT(Differences(expected.pixels, shortened.pixels), 0u)
        << "the path's end is not visible";

    std::vector<std::string> argv = ExpandExec(EntryKeys(Entry())["Exec"], file.string());
    ASSERT_EQ(argv.size(), 2u);
    std::string errors = folder.Path("stderr.txt");
    pid_t pid = Launch(argv, errors);
    ASSERT_GT(pid, 0);

    std::string geometry = Xdotool(pid, "getwindowgeometry --shell");
    int x = 0, y = 0;
    size_t at = geometry.find("X=");
    if (at != std::string::npos) sscanf(geometry.c_str() + at, "X=%d Y=%d", &x, &y);
    size_t diff = expected.pixels.size();
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (at != std::string::npos && Clock::now() < deadline) {
      diff = Differences(display_->Read(x + expected.x, y + expected.y, expected.width,
                                        expected.height),
                         expected.pixels);
      if (diff == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(at, std::string::npos) << "no window: " << support::ReadText(errors);
    EXPECT_EQ(diff, 0u) << "pixels of the list that differ from the in-process run; "
                        << support::ReadText(errors);

    // Focus first, then a real key press and release (XTEST): a key sent to the window itself
    // would have its release land on a window that is already gone.
    Xdotool(pid, "windowfocus --sync");
    Capture("DISPLAY=" + display_->name() + " timeout 10 xdotool key Escape");
    EXPECT_EQ(WaitExit(pid, 10), 0) << support::ReadText(errors);
    EXPECT_EQ(support::ReadText(file.string()), bytes);  // listing a file leaves it as it was
  }
}

}  // namespace
