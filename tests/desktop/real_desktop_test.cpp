// The program in a real window on an X display of the test's own, with no window manager and with
// one (openbox, started by the test): the keyboard comes back to the dialog when the folder picker
// or a message box goes, also with nobody but the program to hand it over; where a manager runs,
// the dialog wears the manager's frame, whose moves, minimising and close reach the program, while
// the program still sees the platform's frame metrics (its DPI rescale included); and with the
// desktop's portal (xdg-desktop-portal and its GTK backend on a session bus of the test's own), 参照
// shows the desktop's folder chooser, and what is typed into it lands in the backup field.
//
// The program runs in this process on the SDL backend. Its steps are taken from a thread timer
// inside its own message loops; each either acts as a person would (xdotool: the real pointer and
// keyboard) or waits, at most 15 s, for what the program and the X server must then show.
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
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/layer/backend.h"
#include "platform/base/layer/utf8.h"
#include "platform/kernel/testing.h"
#include "platform/shell/testing.h"
#include "platform/testing/driver.h"
#include "platform/user/layer/input.h"
#include "platform/user/testing.h"
#include "platform/win32.h"
#include "res/resource.h"
#include "tests/support/bytes.h"
#include "tests/support/session_bus.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_display.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace driver = plat::testing;

support::VirtualDisplay* display = nullptr;

struct Step {
  std::string what;
  std::function<bool()> done;  // acts, or looks: true when the script may go on
};

std::string State();

Step Do(std::string what, std::function<void()> act) {
  return {std::move(what), [act] {
            act();
            return true;
          }};
}
Step Until(std::string what, std::function<bool()> shown) {
  return {std::move(what), std::move(shown)};
}

// The steps, taken one by one from a thread timer while the program runs; a step that waits too
// long ends the program (every modal loop ends on WM_QUIT) and names itself.
class Script {
 public:
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {}

  int Run(const std::wstring& commandLine) {
    current_ = this;
    since_ = Clock::now();
    UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    std::wstring line = commandLine;
    int code = wWinMain(GetModuleHandleW(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
    KillTimer(nullptr, timer);
    current_ = nullptr;
    return code;
  }
  const std::string& failed() const { return failed_; }
  bool finished() const { return next_ == steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current_;
    static bool busy = false;
    if (!s || busy || s->finished()) return;
    busy = true;
    if (s->steps_[s->next_].done()) {
      ++s->next_;
      s->since_ = Clock::now();
    } else if (Clock::now() - s->since_ > std::chrono::seconds(15)) {
      s->failed_ = s->steps_[s->next_].what + " (" + State() + ")";
      s->next_ = s->steps_.size();
      PostQuitMessage(0);
    }
    busy = false;
  }

  static Script* current_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  Clock::time_point since_;
  std::string failed_;
};
Script* Script::current_ = nullptr;

void Xdotool(const std::string& args) {
  std::system(("timeout 10 xdotool " + args + " >/dev/null 2>&1").c_str());
}

HWND Dialog() { return driver::FindTopLevel(L"Tavrin"); }
int FocusId() { return GetDlgCtrlID(GetFocus()); }
std::wstring Field() { return driver::Text(GetDlgItem(Dialog(), IDC_BACKUPDIR)); }

// The real window that shows a top-level window: its X id, as the backend names it to others.
unsigned long Xid(HWND top) {
  const plat::backend::Backend* b = plat::backend::Current();
  plat::backend::Window* w = top ? plat::user::SurfaceOf(top) : nullptr;
  std::string id = b && w ? b->ParentWindowId(w) : std::string();
  return id.rfind("x11:", 0) == 0 ? std::strtoul(id.c_str() + 4, nullptr, 16) : 0;
}

// Where a point of a window's client area is on the screen, for the real pointer.
std::string At(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
}
std::string AtCentre(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return At(w, r.right / 2, r.bottom / 2);
}

// What the program and the X server say, for a step that waited in vain.
std::string State() {
  char text[256];
  HWND active = GetActiveWindow();
  std::snprintf(text, sizeof text, "active %s (x %lx), focus id %d, X focus %lx, field \"%s\"",
                active ? plat::base::ToUtf8(driver::Text(active)).c_str() : "none", Xid(active),
                FocusId(), display->KeyboardFocus(), plat::base::ToUtf8(Field()).c_str());
  return text;
}

bool HasKeyboard(HWND top) {
  return top && GetActiveWindow() == top && Xid(top) && display->KeyboardFocus() == Xid(top);
}
bool PickerHasKeyboard() { return HasKeyboard(driver::FolderPicker()); }

// The real window shows what the layer says it shows: the client area alone in the manager's
// frame, or the whole window with the layer's own frame.
bool RealWindowMatches(HWND top, bool managed) {
  support::VirtualDisplay::Box box;
  bool framed = false;
  if (!display->Placement(Xid(top), &box, &framed) || framed != managed) return false;
  RECT r{};
  if (managed) {
    GetClientRect(top, &r);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    OffsetRect(&r, origin.x, origin.y);
  } else {
    GetWindowRect(top, &r);
  }
  return box.x == r.left && box.y == r.top && box.width == r.right - r.left &&
         box.height == r.bottom - r.top;
}

// A display of the test's own, with openbox on it when asked, and the SDL backend on it.
class Desktop : public ::testing::Test {
 protected:
  void Begin(bool withManager) {
    std::string why;
    display = support::StartVirtualDisplay(&why);
    ASSERT_NE(display, nullptr) << why;
    if (withManager) {
      manager_ = new support::WindowManager;
      ASSERT_TRUE(manager_->Start(display, &why)) << why;
    }
    setenv("DISPLAY", display->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // No session bus: none is started for SDL's sake on the test's display.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    // A backend already started in this process is on another test's display.
    plat::backend::Select("headless");
    ASSERT_TRUE(plat::backend::Select("sdl"));
    plat::user::ResetForTest();
    plat::shell::ResetForTest();  // the built-in picker: no session bus
    plat::modules::ResetForTest();
  }
  void TearDown() override {
    plat::user::ResetForTest();
    plat::shell::ResetForTest();
    plat::backend::Select("headless");
    delete manager_;
    delete display;
    display = nullptr;
  }

  support::TempFolder folder_{"/tmp"};
  support::DriveC drive_{folder_.path()};
  support::WindowManager* manager_ = nullptr;
};

class RealDesktop : public Desktop, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { Begin(GetParam()); }
};

class DesktopPortal : public Desktop {
 protected:
  void SetUp() override { Begin(true); }
};

TEST_P(RealDesktop, TheKeyboardComesBackWhenThePickerOrAMessageBoxGoes) {
  std::string notAnImage = folder_.Path("notes.jpg");
  support::WriteBytes(notAnImage, "no picture in here");
  HWND dialog = nullptr;
  std::wstring field;
  Script script({
      Until("the dialog has the keyboard",
            [&] {
              dialog = Dialog();
              return dialog && HasKeyboard(dialog);
            }),
      Do("click 参照", [&] { Xdotool(AtCentre(GetDlgItem(dialog, IDC_BROWSE)) + " click 1"); }),
      Until("the picker has the keyboard", PickerHasKeyboard),
      // A click on the dialog it holds disabled keeps the keyboard with the picker, as the
      // platform activates the window a disabled owner waits for.
      Do("click the dialog beside the picker",
         [&] { Xdotool(AtCentre(GetDlgItem(dialog, IDC_ZOOMVIEW)) + " click 1"); }),
      Until("the picker still has the keyboard", PickerHasKeyboard),
      Do("Esc", [] { Xdotool("key Escape"); }),
      Until("the dialog has the keyboard back, on 参照",
            [&] {
              return !driver::FolderPicker() && HasKeyboard(dialog) && FocusId() == IDC_BROWSE;
            }),
      Do("Tab", [] { Xdotool("key Tab"); }),
      Until("the focus moves on", [] { return FocusId() != IDC_BROWSE; }),
      // With nobody holding the keyboard, a click on the dialog gives it back.
      Do("click the field",
         [&] {
           display->DropFocus();
           Xdotool(AtCentre(GetDlgItem(dialog, IDC_BACKUPDIR)) + " click 1");
         }),
      Until("the dialog has the keyboard, in the field",
            [&] { return HasKeyboard(dialog) && FocusId() == IDC_BACKUPDIR; }),
      Do("type at its end",
         [&] {
           field = Field();
           Xdotool("key End");
           Xdotool("type abc");
         }),
      Until("the field shows it", [&] { return Field() == field + L"abc"; }),
      Do("double-click the entry that is no picture",
         [&] {
           HWND list = GetDlgItem(dialog, IDC_FILELIST);
           RECT item{};
           SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
           Xdotool(At(list, 20, (item.top + item.bottom) / 2) + " click --repeat 2 --delay 60 1");
         }),
      Until("the message box has the keyboard",
            [] {
              return driver::FindTopLevel(L"Message") &&
                     HasKeyboard(driver::FindTopLevel(L"Message"));
            }),
      Do("Enter", [] { Xdotool("key Return"); }),
      Until("the dialog has the keyboard back, on the list",
            [&] {
              return !driver::FindTopLevel(L"Message") && HasKeyboard(dialog) &&
                     FocusId() == IDC_FILELIST;
            }),
      Do("Tab to the next control", [] { Xdotool("key Tab"); }),
      Until("the focus moves on", [] { return FocusId() != IDC_FILELIST; }),
      Do("click the field and type more",
         [&] {
           Xdotool(AtCentre(GetDlgItem(dialog, IDC_BACKUPDIR)) + " click 1");
           Xdotool("key End");
           Xdotool("type /x");
         }),
      Until("the field shows it", [&] { return Field() == field + L"abc/x"; }),
      Do("Esc ends the dialog", [] { Xdotool("key Escape"); }),
  });
  int code = script.Run(L"\"" + folder_.WidePath("notes.jpg") + L"\"");
  EXPECT_EQ(script.failed(), "");
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(code, 0);
}

// The frame: the manager's where one runs, the layer's where none does. Either way the program's
// arithmetic of frame and client holds, before and after its DPI rescale, and what the manager does
// to the window reaches it.
TEST_P(RealDesktop, TheFrameIsTheManagersWhereOneRuns) {
  const bool managed = GetParam();
  plat::modules::SetOsVersion(10, 0, 14393);  // 1607: the dialog rescales itself
  HWND dialog = nullptr;
  SIZE before{}, after{};
  POINT moved{};
  std::vector<Step> steps = {
      Until("the dialog is on the screen, as the layer places it",
            [&] {
              dialog = Dialog();
              return dialog && IsWindowVisible(dialog) && RealWindowMatches(dialog, managed);
            }),
      Until("its frame is the platform's for its style",
            [&] {
              RECT client{}, window{};
              GetClientRect(dialog, &client);
              POINT origin{0, 0};
              ClientToScreen(dialog, &origin);
              OffsetRect(&client, origin.x, origin.y);
              AdjustWindowRectEx(&client, GetWindowLongW(dialog, GWL_STYLE), FALSE,
                                 GetWindowLongW(dialog, GWL_EXSTYLE));
              GetWindowRect(dialog, &window);
              return EqualRect(&client, &window) != FALSE;
            }),
      Do("the display's DPI goes to 144",
         [&] {
           RECT r{};
           GetClientRect(dialog, &r);
           before = {r.right, r.bottom};
           plat::input::DpiChanged(dialog, 144);
         }),
      Until("the dialog has the client size it computed, on the screen too",
            [&] {
              RECT r{};
              GetClientRect(dialog, &r);
              after = {r.right, r.bottom};
              return after.cx == MulDiv(before.cx, 150, 100) &&
                     after.cy == MulDiv(before.cy, 150, 100) && RealWindowMatches(dialog, managed);
            }),
      Do("the window system moves it",
         [&] { Xdotool("windowmove " + std::to_string(Xid(dialog)) + " 140 90"); }),
      Until("the layer knows where it is",
            [&] {
              RECT r{};
              GetWindowRect(dialog, &r);
              moved = {r.left, r.top};
              return RealWindowMatches(dialog, managed) && (r.left != 0 || r.top != 0);
            }),
  };
  if (managed) {
    std::vector<Step> more = {
        Do("the manager minimises it",
           [&] { Xdotool("windowminimize " + std::to_string(Xid(dialog))); }),
        Until("the dialog is minimised", [&] { return IsIconic(dialog) != FALSE; }),
        Do("the manager brings it back",
           [&] { Xdotool("windowactivate " + std::to_string(Xid(dialog))); }),
        Until("the dialog is back where it was",
              [&] {
                return !IsIconic(dialog) && RealWindowMatches(dialog, managed) &&
                       HasKeyboard(dialog);
              }),
        Do("the manager's close", [&] { display->AskToClose(Xid(dialog)); }),
    };
    steps.insert(steps.end(), more.begin(), more.end());
  } else {
    steps.push_back(Do("Esc ends the dialog", [] { Xdotool("key Escape"); }));
  }
  Script script(std::move(steps));
  int code = script.Run(L"");
  EXPECT_EQ(script.failed(), "");
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(code, 0);
}

// The desktop's portal, as a desktop session starts it: a session bus, the GTK backend, then the
// portal itself, with DISPLAY and XDG_CURRENT_DESKTOP in the bus's activation environment, and
// every folder of the user's own (settings, data, runtime) a folder of the test's. The GTK
// chooser opens in its working folder.
class Portals {
 public:
  ~Portals() {
    for (pid_t p : {portal_, backend_})
      if (p > 0) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
      }
  }
  bool Start(const std::string& folder, std::string* why) {
    for (const char* tool : {"dbus-daemon", "dbus-update-activation-environment"})
      if (!support::OnPath(tool))
        return *why = std::string(tool) + " is missing; ./dev test installs dbus", false;
    const char* backend = "/usr/libexec/xdg-desktop-portal-gtk";
    const char* portal = "/usr/libexec/xdg-desktop-portal";
    if (access(backend, X_OK) != 0 || access(portal, X_OK) != 0)
      return *why = "xdg-desktop-portal(-gtk) is missing; ./dev test installs it", false;
    if (!bus_.Start(true, why)) return false;
    for (const char* d : {"config/glib-2.0/settings", "data", "cache", "runtime"})
      std::filesystem::create_directories(folder + "/" + d);
    chmod((folder + "/runtime").c_str(), 0700);
    // The chooser starts in its working folder, not among recent files.
    support::WriteBytes(folder + "/config/glib-2.0/settings/keyfile",
                        "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
    env_ = {"DISPLAY=" + display->name(),
            "XDG_CURRENT_DESKTOP=GNOME",
            "XDG_CONFIG_HOME=" + folder + "/config",
            "XDG_DATA_HOME=" + folder + "/data",
            "XDG_CACHE_HOME=" + folder + "/cache",
            "XDG_RUNTIME_DIR=" + folder + "/runtime",
            "GSETTINGS_BACKEND=keyfile",
            "GTK_USE_PORTAL=0",
            "DBUS_SESSION_BUS_ADDRESS=" + bus_.address()};
    std::string update = "env DBUS_SESSION_BUS_ADDRESS='" + bus_.address() +
                         "' timeout 10 dbus-update-activation-environment";
    for (size_t i = 0; i + 1 < env_.size(); ++i) update += " '" + env_[i] + "'";
    if (std::system((update + " >/dev/null 2>&1").c_str()) != 0)
      return *why = "the activation environment", false;
    backend_ = Launch(backend, folder);
    if (!bus_.WaitForName("org.freedesktop.impl.portal.desktop.gtk", 15000))
      return *why = "the GTK backend did not come", false;
    portal_ = Launch(portal, folder);
    if (!bus_.WaitForName("org.freedesktop.portal.Desktop", 15000))
      return *why = "the portal did not come", false;
    return true;
  }
  const std::string& address() const { return bus_.address(); }

 private:
  pid_t Launch(const char* program, const std::string& folder) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    for (const std::string& e : env_) putenv(const_cast<char*>(e.c_str()));
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  support::SessionBus bus_;
  std::vector<std::string> env_;
  pid_t backend_ = -1, portal_ = -1;
};

// With the desktop's portal, 参照 shows the GTK chooser titled as the program asks; the user types
// a folder into it (Ctrl+L, the path, Enter), and the backup field shows that folder.
TEST_F(DesktopPortal, TheDesktopsChooserPicksTheBackupFolder) {
  Portals portals;
  std::string why;
  ASSERT_TRUE(portals.Start(folder_.path(), &why)) << why;
  // Plain letters: xdotool types other characters by remapping a key for each, which a loaded
  // machine can race, losing one. The fake portal's tests carry the Japanese names.
  std::string chosen = folder_.Path("photos 2024/summer days");
  std::filesystem::create_directories(chosen);
  HWND dialog = nullptr;
  Script script({
      Do("the session bus is the desktop's", [&] { plat::shell::UsePortalBus(portals.address()); }),
      Until("the dialog has the keyboard",
            [&] {
              dialog = Dialog();
              return dialog && HasKeyboard(dialog);
            }),
      Do("click 参照", [&] { Xdotool(AtCentre(GetDlgItem(dialog, IDC_BROWSE)) + " click 1"); }),
      Until("the desktop's chooser is up, the dialog waiting",
            [&] {
              return !IsWindowEnabled(dialog) &&
                     support::Capture("DISPLAY=" + display->name() +
                                      " timeout 5 xdotool search --onlyvisible --name "
                                      "'^保存するフォルダの選択$' 2>/dev/null") != "" &&
                     display->KeyboardFocus() != 0 && display->KeyboardFocus() != Xid(dialog);
            }),
      Do("Ctrl+L and the folder",
         [&] {
           Xdotool("key ctrl+l");
           usleep(300000);
           Xdotool("type --delay 20 '" + chosen + "'");
           usleep(500000);
         }),
      Do("Enter", [] { Xdotool("key Return"); }),
      Until("the field shows the folder, the dialog has the keyboard back",
            [&] { return Field() == plat::base::FromUtf8(chosen) && HasKeyboard(dialog); }),
      Do("Esc ends the dialog", [] { Xdotool("key Escape"); }),
  });
  int code = script.Run(L"");
  EXPECT_EQ(script.failed(), "");
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, RealDesktop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "NoManager";
                         });

}  // namespace
