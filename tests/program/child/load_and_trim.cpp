// A process of the real program, headless, for the tests that look at what a whole process loads:
// FILE in the list, opened as a double-click opens it, and with BACKUP named, trimmed by one pixel
// at every edge into that folder. It links the program and the test driver only, none of the
// tests' image libraries, so what it maps is the program's own. Prints what a user would see:
// "loaded W x H" or the failed load's message, then "trimmed" once the original lies in BACKUP.
//   load_and_trim FILE [BACKUP]
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "platform/win32.h"
#include "res/resource.h"
#include "view/view.h"

namespace driver = plat::testing;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: load_and_trim FILE [BACKUP]\n");
    return 2;
  }
  std::string file = argv[1], backup = argc > 2 ? argv[2] : "";
  auto dialog = [] { return driver::FindTopLevel(L"Tavrin"); };
  auto list = [&] { return GetDlgItem(dialog(), IDC_FILELIST); };
  driver::RunWinMain(plat::base::FromUtf8(file),
                     {[&] {
                        RECT r{};
                        SendMessageW(list(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
                        driver::DoubleClick(list(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                      },
                      [&] {
                        if (HWND box = driver::FindTopLevel(L"Message")) {
                          std::printf("not loaded: %s\n",
                                      plat::base::ToUtf8(driver::Text(GetDlgItem(box, 0xFFFF)))
                                          .c_str());
                          driver::Key(VK_RETURN);
                          return;
                        }
                        std::printf("loaded %d x %d\n", viewState.imageWidth,
                                    viewState.imageHeight);
                        if (backup.empty() || viewState.imageWidth < 3 || viewState.imageHeight < 3)
                          return;
                        SetDlgItemTextW(dialog(), IDC_BACKUPDIR,
                                        plat::base::FromUtf8(backup).c_str());
                        viewState.cropLeft = 1;
                        viewState.cropTop = 1;
                        viewState.cropRight = viewState.imageWidth - 1;
                        viewState.cropBottom = viewState.imageHeight - 1;
                        SendMessageW(dialog(), WM_COMMAND, IDOK, 0);
                        std::string moved = backup + file.substr(file.find_last_of('/'));
                        struct stat st;
                        if (stat(moved.c_str(), &st) == 0) std::printf("trimmed\n");
                      },
                      [&] { driver::Key(VK_ESCAPE); }});
  return 0;
}
