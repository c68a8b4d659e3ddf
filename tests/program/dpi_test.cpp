// Release detection and the DPI awareness chosen from it, run against the layer's stand-ins for
// ntdll and User32, whose reported version and exports the tests set.
#include <gtest/gtest.h>

#include "app/app.h"
#include "dpi/dpi.h"
#include "platform/kernel/testing.h"
#include "platform/testing/driver.h"
#include "program_test.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;
namespace modules = plat::modules;

// Checks which Windows release is reported and which DPI calls the program makes for it. Each
// table row resets the platform hooks, then sets the version, the loadable modules and their
// exports before any program code runs. The first test asks GetWindowsRelease directly. The second
// runs the whole program, closes its dialog and then reads the call log.
class Dpi : public ScaleStateTest {};

TEST_F(Dpi, ReleaseComesFromTheBuildNumberOfWindows10) {
  struct Case {
    DWORD major, build;
    bool ntdllLoadable, rtlGetVersion;
    int release;
  };
  // Builds must match exactly: 14393 gives 1607, while 14392, one less, falls through to 1809. A
  // major version other than 10, or an ntdll that does not load, gives -1; an ntdll without
  // RtlGetVersion gives 0.
  const Case cases[] = {
      {10, 10240, true, true, 1507}, {10, 10586, true, true, 1511}, {10, 14393, true, true, 1607},
      {10, 15063, true, true, 1703}, {10, 16299, true, true, 1709}, {10, 17134, true, true, 1803},
      {10, 17763, true, true, 1809}, {10, 22631, true, true, 1809},  // any later build
      {10, 9600, true, true, 1809},                                  // and any earlier one
      {10, 14392, true, true, 1809}, {6, 14393, true, true, -1},     // not Windows 10
      {10, 14393, false, true, -1},  {10, 14393, true, false, 0},
  };
  for (const Case& c : cases) {
    ResetPlatformHooks();
    modules::SetOsVersion(c.major, 0, c.build);
    modules::SetModuleLoadable(L"ntdll.dll", c.ntdllLoadable);
    modules::SetExportPresent(L"ntdll.dll", "RtlGetVersion", c.rtlGetVersion);
    EXPECT_EQ(GetWindowsRelease(), c.release) << c.major << "." << c.build;
    EXPECT_EQ(modules::Calls().libraryLoads, modules::Calls().libraryFrees) << "ntdll is freed";
  }
}

TEST_F(Dpi, AwarenessFollowsTheReleaseAndIsSetOnce) {
  // The numeric values of Windows' DPI_AWARENESS_CONTEXT pseudo-handles, held as integers to
  // compare with the logged ones.
  const intptr_t perMonitor = -3, perMonitorV2 = -4, gdiScaled = -5;
  struct Case {
    const char* what;
    DWORD major, build;
    bool user32Loadable, threadContext, processAware, nonClient;
    // Every context expected in the log, in order: one element means exactly one call, empty means
    // none.
    std::vector<intptr_t> contexts;
    int setProcessDpiAware;
    bool nonClientScaled;
  };
  // Without the thread context export, SetProcessDPIAware is called once instead; without both, no
  // awareness is set. Non-client scaling is separate from that choice: build 14393 still gets it
  // in the "nothing to set" row, and the other builds do not, although they have the export.
  const Case cases[] = {
      {"1507", 10, 10240, true, true, true, true, {perMonitor}, 0, false},
      {"1607", 10, 14393, true, true, true, true, {perMonitor}, 0, true},
      {"1607 without non-client scaling",
       10,
       14393,
       true,
       true,
       true,
       false,
       {perMonitor},
       0,
       false},
      {"1703", 10, 15063, true, true, true, true, {perMonitorV2}, 0, false},
      {"1803", 10, 17134, true, true, true, true, {perMonitorV2}, 0, false},
      {"1809", 10, 17763, true, true, true, true, {gdiScaled}, 0, false},
      {"later build", 10, 19045, true, true, true, true, {gdiScaled}, 0, false},
      {"Windows 8.1", 6, 9600, true, true, true, true, {perMonitor}, 0, false},
      {"Windows 8.1, no thread context", 6, 9600, true, false, true, true, {}, 1, false},
      {"1607, no thread context", 10, 14393, true, false, true, true, {}, 1, true},
      {"nothing to set", 10, 14393, true, false, false, true, {}, 0, true},
      {"no User32", 10, 14393, false, true, true, true, {}, 0, false},
  };
  for (const Case& c : cases) {
    ResetPlatformHooks();
    modules::SetOsVersion(c.major, 0, c.build);
    modules::SetModuleLoadable(L"User32.dll", c.user32Loadable);
    modules::SetExportPresent(L"User32.dll", "SetThreadDpiAwarenessContext", c.threadContext);
    modules::SetExportPresent(L"User32.dll", "SetProcessDPIAware", c.processAware);
    modules::SetExportPresent(L"User32.dll", "EnableNonClientDpiScaling", c.nonClient);
    // Taken while the dialog is open, because the log is compared with it only after the run.
    HWND dialog = nullptr;
    driver::RunResult run = driver::RunWinMain(L"", {[&] {
                                                 dialog = MainDialog();
                                                 driver::Key(VK_ESCAPE);
                                               }});
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.exitCode, 0);
    const modules::DpiCallLog& calls = modules::Calls();
    EXPECT_EQ(calls.threadContexts, c.contexts);  // never twice
    EXPECT_EQ(calls.setProcessDpiAware, c.setProcessDpiAware);
    if (c.nonClientScaled) {
      // Exactly one call, and for the main dialog.
      EXPECT_EQ(calls.nonClientScaling, std::vector<HWND>{dialog});
    } else {
      EXPECT_TRUE(calls.nonClientScaling.empty());
    }
    // Below 1703 the dialog's rescaling loads Shcore as well; both are freed at the end.
    EXPECT_EQ(calls.libraryLoads, calls.libraryFrees) << "User32 and Shcore are freed at the end";
  }
}

}  // namespace
