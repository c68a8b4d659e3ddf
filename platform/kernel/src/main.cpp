// The layer's main: the platform's start-up for a Unicode GUI program. It takes the few options a
// Linux command owes its user, rebuilds the rest of the command line the way the platform hands it
// over and calls the program's wWinMain.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/layer/paths.h"

static const char kUsage[] =
    "Usage: tavrin [FILE]\n"
    "       tavrin -- FILE\n"
    "Trim a batch of pictures by the same four margins. FILE, if given, starts in the list;\n"
    "\"--\" ends the options, so FILE may begin with \"-\".\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "C: is your home folder (or TAVRIN_DRIVE_C), Z: is /. TAVRIN_BACKEND=headless runs without\n"
    "a display.\n";

int main(int argc, char** argv) {
  // The host's wide-character functions convert through LC_CTYPE, and text at the boundary is UTF-8;
  // numbers keep the "C" conventions, as a Windows program's C run-time starts with.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)), args;
  switch (plat::kernel::TakeOptions(given, &args)) {
    // Told on standard output, and a full disk or a closed pipe is a failure.
    case plat::kernel::Asked::kHelp: std::fputs(kUsage, stdout); return std::fflush(stdout) != 0;
    case plat::kernel::Asked::kVersion:
      std::puts("Tavrin " TAVRIN_VERSION);
      return std::fflush(stdout) != 0;
    case plat::kernel::Asked::kRun: break;
  }
  // No display: the backend has said so in its one line, and a program that shows nothing failed.
  if (!plat::backend::Current()) return 1;
  std::wstring cmdLine = plat::kernel::BuildCommandLine(args);
  const int kShowDefault = 10;  // SW_SHOWDEFAULT
  return wWinMain(plat::kernel::ProgramInstance(), nullptr, &cmdLine[0], kShowDefault);
}
