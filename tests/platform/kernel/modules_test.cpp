// The system modules the program looks up at run time, and the hooks tests set them with.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend/testing.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"

namespace {

namespace mods = plat::modules;

typedef NTSTATUS(WINAPI* RtlGetVersionFn)(RTL_OSVERSIONINFOEXW*);
typedef BOOL(WINAPI* EnableNonClientDpiScalingFn)(HWND);
typedef DPI_AWARENESS_CONTEXT(WINAPI* SetThreadDpiAwarenessContextFn)(DPI_AWARENESS_CONTEXT);
typedef BOOL(WINAPI* SetProcessDPIAwareFn)();
typedef HRESULT(WINAPI* GetDpiForMonitorFn)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

template <typename F>
F Lookup(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

class Modules : public ::testing::Test {
 protected:
  void SetUp() override { mods::ResetForTest(); }
  void TearDown() override { mods::ResetForTest(); }
};

TEST(VersionRecord, HasThePlatformLayout) {
  EXPECT_EQ(sizeof(OSVERSIONINFOEXW), 284u);
  EXPECT_EQ(offsetof(OSVERSIONINFOEXW, dwBuildNumber), 12u);
  EXPECT_EQ(offsetof(OSVERSIONINFOEXW, szCSDVersion), 20u);
  EXPECT_EQ(offsetof(OSVERSIONINFOEXW, wServicePackMajor), 276u);
}

TEST_F(Modules, NamesMatchWithoutCaseOrExtensionAndUnknownOnesFail) {
  struct Row {
    const wchar_t* name;
    bool loads;
  };
  const Row rows[] =
      {{L"ntdll.dll", true},    {L"NTDLL", true},      {L"User32.dll", true},
       {L"user32", true},       {L"SHCORE.DLL", true}, {L"C:\\Windows\\System32\\shcore.dll", true},
       {L"gdiplus.dll", false}, {L"user32.dl", false}, {L"", false}};
  for (const Row& r : rows) {
    HMODULE m = LoadLibraryW(r.name);
    EXPECT_EQ(m != nullptr, r.loads);
    if (m) EXPECT_TRUE(FreeLibrary(m));
    else EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryW(L"ntdll.dll"), LoadLibraryW(L"Ntdll"));  // one module, two references
  EXPECT_EQ(mods::Calls().libraryLoads, 8);
  EXPECT_EQ(mods::Calls().libraryFrees, 6);
}

TEST_F(Modules, HooksDecideWhatLoadsAndWhatIsExported) {
  mods::SetModuleLoadable(L"ntdll.dll", false);
  EXPECT_EQ(LoadLibraryW(L"ntdll.dll"), nullptr);
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  ASSERT_NE(user32, nullptr);
  EXPECT_NE(GetProcAddress(user32, "SetThreadDpiAwarenessContext"), nullptr);
  EXPECT_EQ(GetProcAddress(user32, "setthreaddpiawarenesscontext"), nullptr);  // case-sensitive
  EXPECT_EQ(GetProcAddress(user32, "RtlGetVersion"), nullptr);                 // other module's
  mods::SetExportPresent(L"user32", "SetThreadDpiAwarenessContext", false);
  EXPECT_EQ(GetProcAddress(user32, "SetThreadDpiAwarenessContext"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(user32, "SetProcessDPIAware"), nullptr);
  EXPECT_TRUE(FreeLibrary(user32));
  EXPECT_FALSE(FreeLibrary(user32));  // no reference left
  EXPECT_EQ(GetProcAddress(user32, "SetProcessDPIAware"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "SetProcessDPIAware"), nullptr);

  mods::ResetForTest();
  HMODULE ntdll = LoadLibraryW(L"ntdll.dll");
  EXPECT_NE(ntdll, nullptr);
  EXPECT_NE(GetProcAddress(LoadLibraryW(L"User32.dll"), "SetThreadDpiAwarenessContext"), nullptr);
}

TEST_F(Modules, RtlGetVersionReportsTheHookVersion) {
  mods::SetOsVersion(6, 3, 9600);
  HMODULE ntdll = LoadLibraryW(L"ntdll.dll");
  auto rtlGetVersion = Lookup<RtlGetVersionFn>(ntdll, "RtlGetVersion");
  ASSERT_NE(rtlGetVersion, nullptr);
  OSVERSIONINFOEXW info;
  std::memset(&info, 0xCC, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  EXPECT_EQ(rtlGetVersion(&info), STATUS_SUCCESS);
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(info.dwMinorVersion, 3u);
  EXPECT_EQ(info.dwBuildNumber, 9600u);
  EXPECT_EQ(info.szCSDVersion[0], 0);
  info.dwOSVersionInfoSize = 100;
  EXPECT_NE(rtlGetVersion(&info), STATUS_SUCCESS);
  EXPECT_NE(rtlGetVersion(nullptr), STATUS_SUCCESS);

  mods::SetExportPresent(L"ntdll.dll", "RtlGetVersion", false);
  EXPECT_EQ(GetProcAddress(ntdll, "RtlGetVersion"), nullptr);
  FreeLibrary(ntdll);
}

TEST_F(Modules, DpiCallsAreLoggedAndTheThreadContextIsKept) {
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  auto setContext = Lookup<SetThreadDpiAwarenessContextFn>(user32, "SetThreadDpiAwarenessContext");
  auto setAware = Lookup<SetProcessDPIAwareFn>(user32, "SetProcessDPIAware");
  auto nonClient = Lookup<EnableNonClientDpiScalingFn>(user32, "EnableNonClientDpiScaling");
  ASSERT_TRUE(setContext && setAware && nonClient);

  EXPECT_EQ(setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE), DPI_AWARENESS_CONTEXT_UNAWARE);
  EXPECT_EQ(setContext(DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED),
            DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  EXPECT_EQ(setContext(reinterpret_cast<DPI_AWARENESS_CONTEXT>(intptr_t{-9})), nullptr);
  EXPECT_EQ(mods::ThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED);
  EXPECT_TRUE(setAware());
  HWND w = reinterpret_cast<HWND>(uintptr_t{0x1234});
  EXPECT_TRUE(nonClient(w));

  const mods::DpiCallLog& log = mods::Calls();
  EXPECT_EQ(log.threadContexts, (std::vector<intptr_t>{-3, -5, -9}));
  EXPECT_EQ(log.setProcessDpiAware, 1);
  EXPECT_EQ(log.nonClientScaling, std::vector<HWND>{w});

  mods::ResetForTest();
  EXPECT_TRUE(mods::Calls().threadContexts.empty());
  EXPECT_EQ(mods::ThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_UNAWARE);
}

// GetDpiForMonitor answers by the caller's awareness: unaware and GDI-scaled callers are told 96,
// system-aware ones the DPI the session began with, per-monitor ones the monitor's now. A thread's
// own context wins over the process's SetProcessDPIAware.
TEST_F(Modules, GetDpiForMonitorAnswersByTheCallersAwareness) {
  plat::headless::SetDpi(144);
  plat::dpi::BeginSession();
  HMODULE shcore = LoadLibraryW(L"Shcore.dll");
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  auto getDpi = Lookup<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor");
  auto setContext = Lookup<SetThreadDpiAwarenessContextFn>(user32, "SetThreadDpiAwarenessContext");
  auto setAware = Lookup<SetProcessDPIAwareFn>(user32, "SetProcessDPIAware");
  ASSERT_TRUE(getDpi && setContext && setAware);
  HMONITOR monitor = reinterpret_cast<HMONITOR>(uintptr_t{1});
  auto told = [&] {
    UINT x = 0, y = 0;
    EXPECT_EQ(getDpi(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, y);
    return x;
  };

  EXPECT_EQ(told(), 96u);
  setAware();
  EXPECT_EQ(told(), 144u);      // no context of its own yet: the process's
  plat::headless::SetDpi(192);  // the display changes its scale; the session keeps 144
  struct Row {
    DPI_AWARENESS_CONTEXT context;
    UINT dpi;
  };
  const Row rows[] = {{DPI_AWARENESS_CONTEXT_UNAWARE, 96},
                      {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, 144},
                      {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, 192},
                      {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, 192},
                      {DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED, 96}};
  for (const Row& r : rows) {
    setContext(r.context);
    EXPECT_EQ(told(), r.dpi) << reinterpret_cast<intptr_t>(r.context);
  }

  UINT x = 0, y = 0;
  EXPECT_NE(getDpi(nullptr, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_NE(getDpi(monitor, MDT_EFFECTIVE_DPI, nullptr, &y), S_OK);
  EXPECT_NE(getDpi(monitor, static_cast<MONITOR_DPI_TYPE>(7), &x, &y), S_OK);
  plat::headless::SetDpi(96);
  plat::dpi::BeginSession();
}

}  // namespace
