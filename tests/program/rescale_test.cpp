// The dialog's own rescaling to its monitor's DPI (releases before 1703), through the real dialog on
// the headless display: the DPI it opens at, the DPI changes the display makes, and what it does
// where the platform has nothing to tell it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <vector>

#include "app/app.h"
#include "dpi/dpi.h"
#include "platform/kernel/testing.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;
namespace modules = plat::modules;

const DWORD kBuild1607 = 14393;

// Everything is read while the dialog is open: a layout is compared after the run has ended.
struct Control {
  HWND hwnd;
  int id;
  bool keepsFont;
  LONG itemHeight;  // the list box's, else 0
  POINT corner;     // of its window rectangle, in the dialog's client coordinates
  POINT origin;     // of its client area, likewise
  SIZE client;
  HFONT font;
  LONG fontHeight;
};

struct Layout {
  SIZE client;
  POINT corner;  // the dialog's, on the screen
  std::vector<Control> controls;
};

LONG HeightOf(HFONT font) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  return lf.lfHeight;
}

// The controls of DLG1 that keep the font they are given; the up-down controls and the progress
// bar draw no text and keep none.
bool KeepsFont(HWND control) {
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  for (const wchar_t* c : {WC_LISTBOXW, WC_EDITW, WC_STATICW, WC_BUTTONW})
    if (std::wcscmp(name, c) == 0) return true;
  return false;
}

Layout Measure(HWND dialog) {
  Layout l{};
  RECT r{};
  GetClientRect(dialog, &r);
  l.client = {r.right, r.bottom};
  GetWindowRect(dialog, &r);
  l.corner = {r.left, r.top};
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    Control k{c,
              GetDlgCtrlID(c),
              KeepsFont(c),
              static_cast<LONG>(
                  GetDlgCtrlID(c) == IDC_FILELIST ? SendMessageW(c, LB_GETITEMHEIGHT, 0, 0) : 0),
              {},
              {0, 0},
              {},
              reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)),
              0};
    k.fontHeight = HeightOf(k.font);
    GetWindowRect(c, &r);
    k.corner = {r.left, r.top};
    ScreenToClient(dialog, &k.corner);
    ClientToScreen(c, &k.origin);
    ScreenToClient(dialog, &k.origin);
    GetClientRect(c, &r);
    k.client = {r.right, r.bottom};
    l.controls.push_back(k);
  }
  return l;
}

void ExpectEveryControlHolds(HWND dialog, HFONT font) {
  for (const Control& c : Measure(dialog).controls)
    if (c.keepsFont) {
      EXPECT_EQ(c.font, font) << "control " << c.id;
    }
}

void SendDpiChanged(HWND dialog, WPARAM dpi, RECT suggested = {}) {
  SendMessageW(dialog, WM_DPICHANGED, dpi, reinterpret_cast<LPARAM>(&suggested));
}

// What the dialog procedure itself returns (the dialog manager answers SendMessageW with
// DWLP_MSGRESULT instead).
INT_PTR DpiChangedResult(HWND dialog, WPARAM dpi) {
  RECT suggested{};
  return MainDialogProc(dialog, WM_DPICHANGED, dpi, reinterpret_cast<LPARAM>(&suggested));
}

// The client height a scaled control ends with: the list box keeps to whole items (it has no
// LBS_NOINTEGRALHEIGHT), so it is cut to the last whole item of the scaled height, in rows of the
// font it had when it was moved; the new font it is given next changes its rows, not its height,
// as under Wine.
LONG ScaledHeight(const Control& unscaled, LONG height) {
  LONG h = MulDiv(height, 150, 100);
  return unscaled.itemHeight > 0 ? h / unscaled.itemHeight * unscaled.itemHeight : h;
}

// While the dialog runs: whether Shcore is loaded. After the run every module is freed again.
int ShcoreKept() { return GetModuleHandleW(L"Shcore.dll") != nullptr ? 1 : 0; }
bool EveryModuleFreed() { return modules::Calls().libraryLoads == modules::Calls().libraryFrees; }

class Rescale : public ScaleStateTest {
 protected:
  void SetUp() override {
    ScaleStateTest::SetUp();
    modules::SetOsVersion(10, 0, kBuild1607);
  }

  // Runs the program on a display of this DPI; each step gets the open dialog; Esc ends it.
  void Open(int dpi, std::vector<std::function<void(HWND)>> steps) {
    std::vector<driver::Step> script;
    for (auto& s : steps) script.push_back([s] { s(MainDialog()); });
    script.push_back([] { driver::Key(VK_ESCAPE); });
    driver::StartAtDpi(dpi);
    driver::RunResult run = driver::RunWinMain(L"", std::move(script));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.ranDry);
  }
};

TEST_F(Rescale, OpensAtItsMonitorsScale) {
  struct Row {
    int dpi, percent;
  };
  for (Row r : {Row{96, 100}, Row{120, 125}, Row{144, 150}, Row{168, 175}, Row{192, 200}}) {
    SCOPED_TRACE(r.dpi);
    ResetPlatformHooks();
    ResetScaleState();
    modules::SetOsVersion(10, 0, kBuild1607);
    Open(r.dpi, {[&](HWND dialog) {
           EXPECT_EQ(dpiX, r.dpi);
           EXPECT_EQ(dpiY, r.dpi);
           EXPECT_EQ(scalePercent, r.percent);
           RECT units{4, 8, 0, 0};
           MapDialogRect(dialog, &units);
           EXPECT_EQ(baseUnitX, units.left);
           EXPECT_EQ(baseUnitY, units.top);
           // The dialog manager made the template's 9 points at this DPI; the program's own font keeps
           // that height and is on every control, while the dialog keeps the dialog manager's.
           ASSERT_NE(dialogFont, nullptr);
           EXPECT_EQ(HeightOf(dialogFont), -MulDiv(9, r.dpi, 72));
           ExpectEveryControlHolds(dialog, dialogFont);
           HFONT own = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
           EXPECT_NE(own, dialogFont);
           EXPECT_EQ(HeightOf(own), -MulDiv(9, r.dpi, 72));
           EXPECT_EQ(ShcoreKept(), 1) << "Shcore stays loaded";
         }});
    EXPECT_TRUE(EveryModuleFreed()) << "until the end";
  }
}

// At 100 % opening keeps the font and every size and moves a control at most onto the grid.
TEST_F(Rescale, At96OpeningOnlySettlesOnTheGrid) {
  Layout plain, scaled;
  modules::SetOsVersion(10, 0, 17763);  // no rescaling of its own
  Open(96, {[&](HWND dialog) { plain = Measure(dialog); }});
  modules::SetOsVersion(10, 0, kBuild1607);
  Open(96, {[&](HWND dialog) { scaled = Measure(dialog); }});
  EXPECT_EQ(scaled.client.cx, plain.client.cx);
  EXPECT_EQ(scaled.client.cy, plain.client.cy);
  ASSERT_EQ(scaled.controls.size(), plain.controls.size());
  for (size_t i = 0; i < plain.controls.size(); ++i) {
    const Control &a = plain.controls[i], &b = scaled.controls[i];
    SCOPED_TRACE(a.id);
    EXPECT_EQ(b.client.cx, a.client.cx);
    EXPECT_EQ(b.client.cy, a.client.cy);
    EXPECT_LE(std::abs(b.origin.x - a.origin.x), 1);
    EXPECT_LE(std::abs(b.origin.y - a.origin.y), 1);
    if (a.keepsFont) {
      EXPECT_EQ(b.fontHeight, a.fontHeight);
    }
  }
}

// Height x 100 / old percent x new percent / 100, each division truncating toward zero.
TEST_F(Rescale, FontHeightsTruncateAtEachDivisionInOrder) {
  struct Row {
    const char* what;
    int openDpi;
    LONG givenHeight;  // set on the first control before the changes; 0: the template's
    std::vector<WPARAM> changes;
    std::vector<LONG> heights;
  };
  const Row rows[] = {
      {"-12 to 150 %, back to 100 %, then to 125 %", 96, 0, {144, 96, 120}, {-18, -12, -15}},
      {"-16 at 125 % rescaled to 125 %", 120, -16, {120}, {-15}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ResetScaleState();
    HFONT given = nullptr;
    Open(r.openDpi, {[&](HWND dialog) {
           if (r.givenHeight != 0) {
             given = CreateFontW(r.givenHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
             SendDlgItemMessageW(dialog, IDC_FILELIST, WM_SETFONT, reinterpret_cast<WPARAM>(given),
                                 TRUE);
           }
           for (size_t i = 0; i < r.changes.size(); ++i) {
             SendDpiChanged(dialog, MAKEWPARAM(r.changes[i], r.changes[i]));
             EXPECT_EQ(HeightOf(dialogFont), r.heights[i]) << "change " << i;
             ExpectEveryControlHolds(dialog, dialogFont);
           }
         }});
    if (given) DeleteObject(given);
  }
}

TEST_F(Rescale, ClientAreaScalesAndTheCornerStaysWhateverThePlatformSuggests) {
  Open(96, {[](HWND dialog) {
              RECT frame{0, 0, 600, 400};
              AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)),
                                 FALSE, static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
              SetWindowPos(dialog, nullptr, 37, 23, frame.right - frame.left,
                           frame.bottom - frame.top, SWP_NOZORDER);
              driver::ChangeDisplayDpi(144);
            },
            [](HWND dialog) {
              Layout l = Measure(dialog);
              EXPECT_EQ(l.client.cx, 900);
              EXPECT_EQ(l.client.cy, 600);
              EXPECT_EQ(l.corner.x, 37);
              EXPECT_EQ(l.corner.y, 23);
              SendDpiChanged(dialog, MAKEWPARAM(96, 96), RECT{700, 500, 1300, 900});
              l = Measure(dialog);
              EXPECT_EQ(l.client.cx, 600);
              EXPECT_EQ(l.client.cy, 400);
              EXPECT_EQ(l.corner.x, 37);
              EXPECT_EQ(l.corner.y, 23);
            }});
}

// Sizes are scaled exactly; positions pass through dialog units, so they land within a pixel or
// two of the exact scale, on the grid.
TEST_F(Rescale, EveryControlScalesItsSizeAndItsPositionThroughDialogUnits) {
  Layout before, after;
  HFONT own = nullptr;
  Open(96, {[&](HWND dialog) {
              before = Measure(dialog);
              own = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
              driver::ChangeDisplayDpi(144);
            },
            [&](HWND dialog) {
              after = Measure(dialog);
              EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), own)
                  << "the dialog keeps the dialog manager's font";
            }});
  ASSERT_EQ(after.controls.size(), before.controls.size());
  for (size_t i = 0; i < before.controls.size(); ++i) {
    const Control &a = before.controls[i], &b = after.controls[i];
    SCOPED_TRACE(a.id);
    EXPECT_EQ(b.client.cx, MulDiv(a.client.cx, 150, 100));
    EXPECT_EQ(b.client.cy, ScaledHeight(a, a.client.cy));
    EXPECT_LE(std::abs(b.origin.x - a.origin.x * 3 / 2), 3);
    EXPECT_LE(std::abs(b.origin.y - a.origin.y * 3 / 2), 3);
    if (a.keepsFont) {
      EXPECT_EQ(b.fontHeight, -18);
    }
  }
}

TEST_F(Rescale, TwoRescalesInARowLeaveOnlyTheNewestFont) {
  HFONT opened = nullptr, first = nullptr, own = nullptr;
  Open(96, {[&](HWND dialog) {
              opened = dialogFont;
              own = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
              driver::ChangeDisplayDpi(144);
            },
            [&](HWND) {
              first = dialogFont;
              driver::ChangeDisplayDpi(192);
            },
            [&](HWND dialog) {
              EXPECT_EQ(GetObjectType(opened), 0u);
              EXPECT_EQ(GetObjectType(first), 0u);
              EXPECT_EQ(GetObjectType(dialogFont), static_cast<DWORD>(OBJ_FONT));
              EXPECT_EQ(HeightOf(dialogFont), -24);
              ExpectEveryControlHolds(dialog, dialogFont);
              EXPECT_EQ(GetObjectType(own), static_cast<DWORD>(OBJ_FONT))
                  << "the dialog manager's font is never the program's to delete";
            }});
}

// From 1703 on the platform scales the dialog: the program measures nothing and ignores DPI changes.
TEST_F(Rescale, IdleFrom1703) {
  struct Row {
    DWORD build;
    LONG fontHeight;
  };
  // Per-monitor v2 (1703 to 1803): the dialog manager made the font at the monitor's 144 DPI.
  // GDI-scaled (1809): laid out at 96 and scaled by the system.
  for (Row r : {Row{15063, -18}, Row{16299, -18}, Row{17134, -18}, Row{17763, -12}}) {
    SCOPED_TRACE(r.build);
    ResetPlatformHooks();
    ResetScaleState();
    modules::SetOsVersion(10, 0, r.build);
    Layout before;
    Open(144, {[&](HWND dialog) {
                 EXPECT_EQ(baseUnitX, 0);
                 EXPECT_EQ(baseUnitY, 0);
                 EXPECT_EQ(dpiX, 96);
                 EXPECT_EQ(scalePercent, 100);
                 EXPECT_EQ(dialogFont, nullptr);
                 before = Measure(dialog);
                 EXPECT_EQ(before.controls[0].fontHeight, r.fontHeight);
                 EXPECT_EQ(DpiChangedResult(dialog, MAKEWPARAM(192, 192)), 1);
                 SendDpiChanged(dialog, MAKEWPARAM(192, 192));
                 driver::ChangeDisplayDpi(192);
               },
               [&](HWND dialog) {
                 Layout after = Measure(dialog);
                 EXPECT_EQ(after.client.cx, before.client.cx);
                 EXPECT_EQ(after.client.cy, before.client.cy);
                 for (size_t i = 0; i < before.controls.size(); ++i) {
                   EXPECT_EQ(after.controls[i].origin.x, before.controls[i].origin.x);
                   EXPECT_EQ(after.controls[i].client.cx, before.controls[i].client.cx);
                   EXPECT_EQ(after.controls[i].font, before.controls[i].font);
                 }
                 EXPECT_EQ(scalePercent, 100);
                 EXPECT_EQ(ShcoreKept(), 0) << "Shcore is never loaded";
               }});
    EXPECT_TRUE(EveryModuleFreed());
  }
}

// Where the DPI comes from, and the 96 it falls back to when the platform cannot tell.
TEST_F(Rescale, MonitorDpiComesFromShcoreOrTheScreen) {
  struct Row {
    const char* what;
    bool user32, shcore, getDpiForMonitor;
    int percent, shcoreKept;
  };
  const Row rows[] = {
      {"GetDpiForMonitor", true, true, true, 150, 1},
      {"no Shcore: the screen's DPI", true, false, true, 150, 0},
      {"Shcore without GetDpiForMonitor: freed, the screen's DPI", true, true, false, 150, 0},
      // Without User32 no awareness is set, and an unaware thread is told 96 by both.
      {"unaware, GetDpiForMonitor", false, true, true, 100, 1},
      {"unaware, the screen's DPI", false, false, true, 100, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ResetPlatformHooks();
    ResetScaleState();
    modules::SetOsVersion(10, 0, kBuild1607);
    modules::SetModuleLoadable(L"User32.dll", r.user32);
    modules::SetModuleLoadable(L"Shcore.dll", r.shcore);
    modules::SetExportPresent(L"Shcore.dll", "GetDpiForMonitor", r.getDpiForMonitor);
    Open(144, {[&](HWND) {
           EXPECT_EQ(scalePercent, r.percent);
           EXPECT_EQ(pfnGetDpiForMonitor != nullptr, r.shcoreKept == 1);
           EXPECT_EQ(ShcoreKept(), r.shcoreKept);
         }});
    EXPECT_TRUE(EveryModuleFreed());
  }
}

TEST_F(Rescale, NoMonitorMeans96) {
  Open(144, {[](HWND dialog) {
         EXPECT_EQ(scalePercent, 150);
         SetWindowPos(dialog, nullptr, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         ASSERT_EQ(MonitorFromWindow(dialog, MONITOR_DEFAULTTONULL), nullptr);
         ScaleDialogToMonitor(dialog);
         EXPECT_EQ(dpiX, 96);
         EXPECT_EQ(dpiY, 96);
         EXPECT_EQ(scalePercent, 100);
       }});
}

TEST_F(Rescale, ADpiChangeWithAZeroIsIgnored) {
  Open(96, {[](HWND dialog) {
         Layout before = Measure(dialog);
         HFONT font = dialogFont;
         for (WPARAM wp : {MAKEWPARAM(0, 144), MAKEWPARAM(144, 0), WPARAM{0}}) {
           EXPECT_EQ(DpiChangedResult(dialog, wp), 1);
           SendDpiChanged(dialog, wp);
           EXPECT_EQ(scalePercent, 100);
           EXPECT_EQ(dpiX, 96);
           EXPECT_EQ(dialogFont, font);
           Layout after = Measure(dialog);
           EXPECT_EQ(after.client.cx, before.client.cx);
           EXPECT_EQ(after.controls[0].client.cy, before.controls[0].client.cy);
         }
       }});
}

// A failed MapDialogRect leaves the base units as they were; at 0 the controls keep their places
// (no grid to go through) while sizes and the font still scale.
TEST_F(Rescale, WithoutBaseUnitsControlsKeepTheirPlaces) {
  Layout before, after;
  Open(96, {[&](HWND dialog) {
              int measured = baseUnitX;
              EXPECT_FALSE(QueryDialogBaseUnits(GetDlgItem(dialog, IDC_STATUS)));  // not a dialog
              EXPECT_EQ(baseUnitX, measured);
              baseUnitX = baseUnitY = 0;
              before = Measure(dialog);
              driver::ChangeDisplayDpi(144);
            },
            [&](HWND dialog) { after = Measure(dialog); }});
  for (size_t i = 0; i < before.controls.size(); ++i) {
    const Control &a = before.controls[i], &b = after.controls[i];
    SCOPED_TRACE(a.id);
    EXPECT_EQ(b.corner.x, a.corner.x);
    EXPECT_EQ(b.corner.y, a.corner.y);
    EXPECT_EQ(b.client.cx, MulDiv(a.client.cx, 150, 100));
    EXPECT_EQ(b.client.cy, ScaledHeight(a, a.client.cy));
    if (a.keepsFont) {
      EXPECT_EQ(b.fontHeight, -18);
    }
  }
}

// A header control is left as it is; windows below the controls are scaled too (every depth), each
// placed by its position relative to the dialog.
std::vector<UINT> headerMessages;
LRESULT CALLBACK HeaderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETFONT) headerMessages.push_back(m);
  return DefWindowProcW(h, m, wp, lp);
}

TEST_F(Rescale, HeadersAreLeftAloneAndDeeperWindowsScaled) {
  WNDCLASSW header{};
  header.lpfnWndProc = HeaderProc;
  header.lpszClassName = L"SysHeader32";
  WNDCLASSW panel{};
  panel.lpfnWndProc = DefWindowProcW;
  panel.lpszClassName = L"TavrinTestPanel";
  ASSERT_NE(RegisterClassW(&header), 0);
  ASSERT_NE(RegisterClassW(&panel), 0);
  headerMessages.clear();
  HWND head = nullptr, box = nullptr, inner = nullptr;
  Open(96, {[&](HWND dialog) {
              head = CreateWindowExW(0, L"SysHeader32", L"", WS_CHILD | WS_VISIBLE, 30, 300, 100,
                                     20, dialog, reinterpret_cast<HMENU>(3001), nullptr, nullptr);
              box =
                  CreateWindowExW(0, L"TavrinTestPanel", L"", WS_CHILD | WS_VISIBLE, 600, 280, 120,
                                  60, dialog, reinterpret_cast<HMENU>(3002), nullptr, nullptr);
              inner = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20,
                                      box, reinterpret_cast<HMENU>(3003), nullptr, nullptr);
              driver::ChangeDisplayDpi(144);
            },
            [&](HWND dialog) {
              RECT r{};
              GetWindowRect(head, &r);
              MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
              EXPECT_EQ(r.left, 30);
              EXPECT_EQ(r.top, 300);
              EXPECT_EQ(r.right - r.left, 100);
              EXPECT_EQ(r.bottom - r.top, 20);
              EXPECT_TRUE(headerMessages.empty()) << "no font for the header";
              GetClientRect(box, &r);
              EXPECT_EQ(r.right, 180);
              GetClientRect(inner, &r);
              EXPECT_EQ(r.right, 60);
              EXPECT_EQ(r.bottom, 30);
              EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(inner, WM_GETFONT, 0, 0)), dialogFont);
            }});
  UnregisterClassW(L"SysHeader32", nullptr);
  UnregisterClassW(L"TavrinTestPanel", nullptr);
}

}  // namespace
