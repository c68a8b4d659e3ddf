// SHBrowseForFolderW asks the desktop's folder chooser first: the XDG desktop portal's
// FileChooser.OpenFile (documented by the portal: handle_token, modal, directory, current_folder,
// the request's path, the Response signal and its codes). Here a fake portal on a session bus of
// the suite's own answers as each test scripts it, while the picker runs headless.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/layer/paths.h"
#include "platform/testing/driver.h"
#include "platform/shell/testing.h"
#include "platform/win32.h"
#include "tests/support/browse_folder.h"
#include "tests/support/session_bus.h"
#include "tests/support/temp_folder.h"

namespace {

namespace driver = plat::testing;
using support::FakePortal;
using support::PortalScript;

// The owner: counts its paints and the presses it is given.
struct OwnerSeen {
  int paints = 0, presses = 0;
} ownerSeen;

LRESULT CALLBACK OwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    ++ownerSeen.paints;
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  if (msg == WM_LBUTTONDOWN || msg == WM_KEYDOWN || msg == WM_CHAR) ++ownerSeen.presses;
  return DefWindowProcW(w, msg, wp, lp);
}

support::SessionBus* bus = nullptr;
FakePortal* portal = nullptr;
std::string setUpFailure;

class Portal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus = new support::SessionBus;
    portal = new FakePortal;
    if (!bus->Start(false, &setUpFailure) || !portal->Start(bus->address(), &setUpFailure))
      setUpFailure += " (dbus-daemon: ./dev test installs it)";
  }
  static void TearDownTestSuite() {
    delete portal;
    delete bus;
    portal = nullptr;
    bus = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(setUpFailure, "");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"PortalOwner";
    RegisterClassW(&wc);
    ownerSeen = OwnerSeen{};
  }
  void TearDown() override { CoUninitialize(); }

  // Runs SHBrowseForFolderW over an owner window, the portal on the bus at 'address' (the suite's
  // unless told), with the steps, then as many waiting steps as it takes to return (5 s at most).
  // Returns the chosen path, "(none)" for no item, "(no path)" for one without a path.
  std::wstring Pick(std::vector<driver::Step> steps, const std::string* address = nullptr) {
    std::wstring chosen = L"(none)";
    browse_ = support::BrowseForFolder{};
    browse_.ownerClass = L"PortalOwner";
    browse_.ownerWidth = 400;
    browse_.ownerHeight = 300;
    browse_.start = L"C:\\";
    builtInShown_ = false;
    for (int i = 0; i < 1000; ++i)
      steps.push_back([this] {
        if (driver::FolderPicker()) {
          builtInShown_ = true;
          driver::Click(GetDlgItem(driver::FolderPicker(), IDCANCEL));
        } else if (!browse_.returned) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
    std::string where = address ? *address : bus->address();
    driver::Run(
        [&] {
          plat::shell::UsePortalBus(where);
          plat::shell::SetPortalReplyTimeout(replyTimeoutMs_);
          chosen = browse_.Call();
          return 0;
        },
        std::move(steps));
    return chosen;
  }

  support::TempFolder folder_;
  const std::string& c_ = folder_.path();
  support::DriveC drive_{c_};
  support::BrowseForFolder browse_;
  bool builtInShown_ = false;
  int replyTimeoutMs_ = 10000;
};

TEST_F(Portal, TheChosenFolderComesBackAndTheRequestIsWhatThePlatformsPickerWouldShow) {
  std::string chosenFolder = c_ + "/写真 2024/夏 休み";
  std::filesystem::create_directories(chosenFolder);
  PortalScript script;
  script.uris = {support::FileUri(chosenFolder)};
  portal->Script(script);
  size_t callsBefore = portal->Calls().size();
  std::wstring chosen = Pick({});
  EXPECT_EQ(chosen, plat::base::FromUtf8(chosenFolder));
  EXPECT_EQ(browse_.displayName, L"夏 休み");
  EXPECT_FALSE(builtInShown_);
  EXPECT_EQ(browse_.initialized, 1);
  EXPECT_TRUE(browse_.ownerEnabledAfter);
  EXPECT_EQ(browse_.activeAfter, browse_.owner);  // active again, as after any modal window

  std::vector<support::PortalCall> calls = portal->Calls();
  ASSERT_EQ(calls.size(), callsBefore + 1);
  const support::PortalCall& call = calls.back();
  EXPECT_EQ(call.title, "保存するフォルダの選択");
  EXPECT_TRUE(call.modal);
  EXPECT_TRUE(call.directory);
  EXPECT_TRUE(call.otherOptions.empty());
  EXPECT_EQ(call.parentWindow, "");  // headless: no window another program could name
  // The folder the callback selected ("C:\"), as this system names it, with its terminator.
  EXPECT_TRUE(call.hasCurrentFolder);
  EXPECT_EQ(call.currentFolder, c_ + std::string(1, '\0'));
  // A token of its own, so the request's path is known before the call returns.
  EXPECT_GE(call.handleToken.size(), 8u);
  EXPECT_EQ(call.handleToken.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
            std::string::npos);
  EXPECT_FALSE(call.closed);
}

// The answer's path is this system's: names no Windows path can hold (bytes that are not UTF-8,
// a backslash) come back as the layer's wide text for them, and name the same folder again.
TEST_F(Portal, AFolderOfAnyHostNameComesBackWhole) {
  for (const char* name : {"caf\xE9 (latin-1)", "a\\b"}) {
    SCOPED_TRACE(name);
    std::string host = c_ + "/" + name;
    ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
    PortalScript script;
    script.uris = {support::FileUri(host)};
    portal->Script(script);
    std::wstring chosen = Pick({});
    EXPECT_EQ(chosen, plat::kernel::WidePath(host));
    EXPECT_EQ(plat::kernel::HostPath(chosen.c_str()), host);
  }
}

TEST_F(Portal, CancelAndEveryOtherEndChooseNothing) {
  for (unsigned code : {1u, 2u, 7u}) {
    SCOPED_TRACE(code);
    PortalScript script;
    script.code = code;
    script.uris = {support::FileUri(c_)};  // not looked at: only 0 chooses
    portal->Script(script);
    EXPECT_EQ(Pick({}), L"(none)");
    EXPECT_FALSE(builtInShown_);
    EXPECT_TRUE(browse_.ownerEnabledAfter);
  }
}

// The portal takes its time: meanwhile the owner is disabled and inactive, takes no input, and
// still repaints what is invalidated.
TEST_F(Portal, AWaitKeepsTheOwnerDisabledAndPainted) {
  PortalScript script;
  script.delayMs = 400;
  script.uris = {support::FileUri(c_)};
  portal->Script(script);
  bool enabledDuring = true;
  HWND activeDuring = reinterpret_cast<HWND>(1);
  int paintsBefore = 0;
  BOOL stillInvalid = TRUE;
  std::wstring chosen =
      Pick({[&] {
              enabledDuring = IsWindowEnabled(browse_.owner);
              activeDuring = GetActiveWindow();
              paintsBefore = ownerSeen.paints;
              InvalidateRect(browse_.owner, nullptr, TRUE);
              driver::Click(browse_.owner, 30, 30);
            },
            [&] { driver::Key('X'); },
            [&] { stillInvalid = GetUpdateRect(browse_.owner, nullptr, FALSE); }});
  EXPECT_EQ(chosen, plat::base::FromUtf8(c_));
  EXPECT_FALSE(enabledDuring);
  EXPECT_EQ(activeDuring, nullptr);
  EXPECT_FALSE(stillInvalid);
  EXPECT_GT(ownerSeen.paints, paintsBefore);
  EXPECT_EQ(ownerSeen.presses, 0);
  EXPECT_TRUE(browse_.ownerEnabledAfter);
  EXPECT_EQ(browse_.activeAfter, browse_.owner);
}

// Nothing was shown: no bus, a bus without the portal, a portal that refuses the request, or one
// that does not take it in time. The built-in picker is shown instead.
TEST_F(Portal, WithoutAPortalThatTakesTheRequestTheBuiltInPickerIsShown) {
  support::SessionBus empty;
  std::string why;
  ASSERT_TRUE(empty.Start(false, &why)) << why;
  PortalScript refuse, ignore;
  refuse.refuse = true;
  ignore.ignore = true;
  struct Row {
    const char* what;
    std::string address;
    PortalScript script;
    int initialized;  // a bus was there to ask: the callback named the folder for the portal too
  };
  const Row rows[] = {
      {"no bus", "", {}, 1},
      {"a bus that is not there", "unix:path=" + c_ + "/no-bus-here", {}, 1},
      {"no portal on the bus", empty.address(), {}, 2},
      {"a portal that refuses", bus->address(), refuse, 2},
      {"a portal that never takes it", bus->address(), ignore, 2},
  };
  replyTimeoutMs_ = 300;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    portal->Script(r.script);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Pick({}, &r.address), L"(none)");
    EXPECT_TRUE(builtInShown_);
    EXPECT_EQ(browse_.initialized, r.initialized);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
}

// The answer is outside input: only the portal's own Response, with a file:// URI of this machine
// that decodes to a path without a NUL, chooses a folder. Anything else is a cancel.
TEST_F(Portal, AnswersThatCannotBeTrustedAreACancel) {
  std::string good = support::FileUri(c_);
  struct Row {
    const char* what;
    PortalScript script;
  };
  auto uri = [](const std::string& u) {
    PortalScript s;
    s.uris = {u};
    return s;
  };
  PortalScript spoofed, asString, none, leaves;
  spoofed.spoofUri = good;  // another sender answers first with a folder ...
  spoofed.code = 1;         // ... and the portal then cancels
  spoofed.delayMs = 100;
  asString = uri(good);
  asString.urisAsString = true;
  leaves.leave = true;
  const Row rows[] = {
      {"another sender's Response", spoofed},
      {"another scheme", uri("http://localhost" + c_)},
      {"another machine", uri("file://elsewhere" + c_)},
      {"a bad escape", uri(good + "/a%zz")},
      {"a cut escape", uri(good + "/a%4")},
      {"an escaped NUL", uri(good + "/a%00b")},
      {"an unescaped blank", uri(good + "/a b")},
      {"a query", uri(good + "?x=1")},
      {"a fragment", uri(good + "#top")},
      {"no path", uri("file:")},
      {"a relative path", uri("file:tmp")},
      {"too long", uri("file://" + std::string(20000, 'a'))},
      {"a path too long", uri("file:///" + std::string(5000, 'a'))},
      {"uris that are not a list", asString},
      {"no uris", none},
      {"a portal that leaves", leaves},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    portal->Script(r.script);
    EXPECT_EQ(Pick({}), L"(none)");
    EXPECT_FALSE(builtInShown_);
    EXPECT_TRUE(browse_.ownerEnabledAfter);
  }
  // The portal, back on the bus for the next test.
  std::string why;
  delete portal;
  portal = new FakePortal;
  ASSERT_TRUE(portal->Start(bus->address(), &why)) << why;
}

// A thread told to end (WM_QUIT) ends the wait as it ends every modal loop, and the request
// with it: the portal is asked to close its chooser.
TEST_F(Portal, AnEndingThreadClosesTheRequest) {
  PortalScript script;
  script.respond = false;
  portal->Script(script);
  bool ranDry = false;
  driver::RunResult r = driver::Run(
      [&] {
        plat::shell::UsePortalBus(bus->address());
        BROWSEINFOW bi = {};
        bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
        if (item) CoTaskMemFree(item);
        MSG msg;
        ranDry = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // handed on
        return item ? 1 : 0;
      },
      [] {
        // Until the portal has taken the request and the wait has heard so.
        std::vector<driver::Step> steps;
        for (int i = 0; i < 40; ++i)
          steps.push_back([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        return steps;
      }());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(ranDry);
  bool closed = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    std::vector<support::PortalCall> calls = portal->Calls();
    closed = !calls.empty() && calls.back().closed;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(closed);
}

}  // namespace
