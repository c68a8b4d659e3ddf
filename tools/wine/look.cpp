// look: the Linux build's side of the Wine check's compare scenario (tools/wine-check.sh). It runs
// the program headless through the test driver at 96 DPI and prints, from inside, what peek.exe
// reads from outside the Windows build, so the two can be set side by side.
//
//   look start IMAGE [PNG]   the start of the compare scenario: IMAGE on the command line, its entry
//                            double-clicked, the margins typed (top 40, left 30, right 20, bottom
//                            10), 2倍 pressed; then the lines of peek layout (the dialog's client
//                            size, then per control in Z order its window rectangle and client area
//                            relative to the dialog's client area), "origin X Y" (the client area's
//                            place in the window, frame included) and "lb-point ID INDEX X Y" (the
//                            middle of the first entry, in the dialog's client coordinates). PNG,
//                            when named, gets the whole window as the driver draws it.
//   look colours             the system colours the layer draws with: one "INDEX R G B" per index
//
// Exit code 0 when the start was made, 1 when the dialog did not appear, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/testing/driver.h"
#include "platform/win32.h"
#include "res/resource.h"

namespace driver = plat::testing;

namespace {

HWND Dialog() { return driver::FindTopLevel(L"Tavrin"); }
HWND Item(int id) { return GetDlgItem(Dialog(), id); }

void PrintLayout(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  std::printf("%ld %ld\n", long(client.right), long(client.bottom));
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT win{}, area{};
    POINT p{0, 0};
    GetWindowRect(w, &win);
    GetClientRect(w, &area);
    ClientToScreen(w, &p);
    std::printf("%d %ld %ld %ld %ld %ld %ld %ld %ld\n", GetDlgCtrlID(w), long(win.left - origin.x),
                long(win.top - origin.y), long(win.right - win.left), long(win.bottom - win.top),
                long(p.x - origin.x), long(p.y - origin.y), long(area.right), long(area.bottom));
  }
  RECT frame{};
  GetWindowRect(dialog, &frame);
  std::printf("origin %ld %ld\n", long(origin.x - frame.left), long(origin.y - frame.top));
  RECT item{};
  SendMessageW(Item(IDC_FILELIST), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  POINT mid{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  MapWindowPoints(Item(IDC_FILELIST), dialog, &mid, 1);
  std::printf("lb-point %d 0 %ld %ld\n", IDC_FILELIST, long(mid.x), long(mid.y));
}

int Start(const std::string& image, const char* png) {
  bool shown = false;
  driver::StartAtDpi(96);
  driver::RunMain({image},
                  {[] {
                     RECT r{};
                     SendMessageW(Item(IDC_FILELIST), LB_GETITEMRECT, 0,
                                  reinterpret_cast<LPARAM>(&r));
                     driver::DoubleClick(Item(IDC_FILELIST), (r.left + r.right) / 2,
                                         (r.top + r.bottom) / 2);
                   },
                   [] {
                     const std::pair<int, const wchar_t*> margins[] = {{IDC_TOP, L"40"},
                                                                       {IDC_LEFT, L"30"},
                                                                       {IDC_RIGHT, L"20"},
                                                                       {IDC_BOTTOM, L"10"}};
                     for (auto [box, text] : margins) {
                       driver::Click(Item(box));
                       driver::Key(VK_END);
                       driver::Key(VK_BACK);
                       driver::Type(text);
                     }
                     driver::Click(Item(IDC_ZOOM2));
                   },
                   [&] {
                     HWND dialog = Dialog();
                     if (dialog == nullptr) return;
                     shown = true;
                     PrintLayout(dialog);
                     if (png != nullptr && !driver::WritePng(dialog, png)) shown = false;
                     driver::Key(VK_ESCAPE);
                   }});
  return shown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0)
    return Start(argv[2], argc > 3 ? argv[3] : nullptr);
  if (argc == 2 && std::strcmp(argv[1], "colours") == 0) {
    for (int i = 0; i <= 30; ++i) {
      COLORREF c = GetSysColor(i);
      std::printf("%d %d %d %d\n", i, GetRValue(c), GetGValue(c), GetBValue(c));
    }
    return 0;
  }
  std::fprintf(stderr, "usage: look start IMAGE [PNG] | look colours\n");
  return 2;
}
