// Input-to-effect benchmark. Runs the real dialog in a real SDL window on an X display of its own
// (Xvfb), acts on it from a second connection as a person's mouse does (XTest), and watches what
// the X server is told has changed on the window (XDamage). For a double-click on the listed
// 12-megapixel photograph (its load) and a click on トリム (its trim, the preview loaded, the file
// put back between runs), it times, median of the runs:
//   the X event sent -> the handler's entry (the dialog procedure's WM_COMMAND),
//   the handler itself (its median, and its first run: the first touch of memory fresh to the
//   process, a cost of the first picture only),
//   the handler's end -> the first change of its effect heard from the X server (the preview, or
//   the status line), which is the frame presented;
// against the goal: the X event to the handler's entry within one frame (17 ms).
// Usage: latency_bench [work folder [runs]]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench/common/bench.h"
#include "bench/latency/x_input.h"
#include "platform/backend/layer/backend.h"
#include "platform/base/layer/utf8.h"
#include "platform/win32.h"
#include "res/resource.h"
#include "tests/support/x_display.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Written by the dialog's thread, read by the input thread.
std::atomic<bool> ready{false};
std::atomic<int> handled{0};
std::atomic<double> entered{0}, left{0};
// Where to click (screen) and where the effect shows (window coordinates), from the dialog.
struct Spot {
  int x, y;
};
Spot entry, trim;
RECT preview, status;
std::wstring backupFolder;

// Client rectangle of a control in the top-level window's coordinates (frame included).
RECT InWindow(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  RECT r;
  GetClientRect(c, &r);
  MapWindowPoints(c, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT w;
  GetWindowRect(dialog, &w);
  OffsetRect(&r, -w.left, -w.top);
  return r;
}

// The program's own procedure, timed around the two handlers.
INT_PTR CALLBACK TimedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  bool timed =
      message == WM_COMMAND &&
      (LOWORD(wParam) == IDOK || (LOWORD(wParam) == IDC_FILELIST && HIWORD(wParam) == LBN_DBLCLK));
  if (timed) entered = xinput::Now();
  INT_PTR r = MainDialogProc(dialog, message, wParam, lParam);
  if (timed) {
    left = xinput::Now();
    ++handled;
  }
  if (message == WM_INITDIALOG) {
    SetDlgItemTextW(dialog, IDC_BACKUPDIR, backupFolder.c_str());
    RECT list = InWindow(dialog, IDC_FILELIST), ok = InWindow(dialog, IDOK);
    RECT item{};
    SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    entry = Spot{list.left + (item.left + item.right) / 2, list.top + (item.top + item.bottom) / 2};
    trim = Spot{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    preview = InWindow(dialog, IDC_PREVIEW);
    status = InWindow(dialog, IDC_STATUS);
    ready = true;
  }
  return r;
}

struct Times {
  std::vector<double> toEntry, handler, toFrame;
};

void Print(const char* what, const Times& t) {
  auto med = [](const std::vector<double>& v) { return v.empty() ? -1.0 : bench::Median(v); };
  auto top = [](const std::vector<double>& v) {
    return v.empty() ? -1.0 : *std::max_element(v.begin(), v.end());
  };
  std::printf(
      "%-28s %6.2f ms (at most %5.2f)  %6.1f ms (first %6.1f)  %6.2f ms (at most %5.2f)  %s\n",
      what, med(t.toEntry), top(t.toEntry), med(t.handler),
      t.handler.empty() ? -1.0 : t.handler.front(), med(t.toFrame), top(t.toFrame),
      med(t.toEntry) >= 0 && med(t.toEntry) <= 17 ? "met" : "NOT MET");
}

// A whole start of the real program, its own binary started as a shell starts it, with one file
// in its list: from the spawn to the first frame of its window heard (its window is watched from
// the moment it is made), in ms; -1 when none came.
double StartToFrame(const std::string& program, const std::string& file) {
  double start = xinput::Now();
  pid_t pid = 0;
  const char* argv[] = {program.c_str(), file.c_str(), nullptr};
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  double frame = xinput::DamageAfter(start, 0, 0, 4000, 4000, 5000);
  kill(pid, SIGTERM);
  int st = 0;
  waitpid(pid, &st, 0);
  xinput::Listen(200);
  return frame < 0 ? -1 : frame - start;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp/tavrin-latency-bench";
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  fs::create_directories(dir + "/src");
  std::string original = dir + "/photo.jpg", listed = dir + "/src/photo.jpg",
              backup = dir + "/backup";
  if (!fs::exists(original)) bench::MakePhoto(original);
  fs::remove_all(backup);
  fs::copy_file(original, listed, fs::copy_options::overwrite_existing);
  backupFolder = plat::base::FromUtf8(backup);

  support::VirtualDisplay display;
  std::string why;
  if (!display.Start(&why)) {
    std::fprintf(stderr, "latency_bench: no X display (%s); Xvfb is in ./dev bench's packages\n",
                 why.c_str());
    return 2;
  }
  setenv("DISPLAY", display.name().c_str(), 1);
  if (!plat::backend::Select("sdl") || !xinput::Connect(display.name())) {
    std::fprintf(stderr, "latency_bench: the SDL backend or XTest and XDamage are not there\n");
    return 2;
  }

  Times load, trimmed;
  bool shown = false;
  std::thread person([&] {
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int wx = 0, wy = 0;
    for (int i = 0; i < 500 && !shown; ++i) {
      shown = xinput::Watch("Tavrin", &wx, &wy);
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!shown) return;
    xinput::Listen(500);
    // One action: the event sent, the handler's entry and end, the effect heard.
    auto act = [&](Spot at, int clicks, const RECT& effect, Times* t) {
      int before = handled;
      double sent = xinput::Click(wx + at.x, wy + at.y, clicks);
      while (handled == before) xinput::Listen(5);
      double end = left;
      double frame = xinput::DamageAfter(end, effect.left, effect.top, effect.right - effect.left,
                                         effect.bottom - effect.top, 2000);
      t->toEntry.push_back(entered - sent);
      t->handler.push_back(end - entered);
      if (frame >= 0) t->toFrame.push_back(frame - end);
      xinput::Listen(300);
    };
    for (int i = 0; i < runs; ++i) {
      act(entry, 2, preview, &load);
      act(trim, 1, status, &trimmed);
      // The original back at its path, for the next trim.
      fs::remove_all(backup);
      fs::copy_file(original, listed, fs::copy_options::overwrite_existing);
    }
    xinput::Key("Escape");
  });

  Gdiplus::GdiplusStartupInput in;
  Gdiplus::GdiplusStartup(&gdiplusToken, &in, nullptr);
  if (FindJpegEncoder() < 0) return 3;
  std::wstring path = plat::base::FromUtf8(listed);
  initialFile = path.c_str();
  INITCOMMONCONTROLSEX cc = {sizeof(cc), ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&cc);
  DialogBoxParamW(GetModuleHandleW(nullptr), L"DLG1", nullptr, TimedProc, 0);
  person.join();
  Gdiplus::GdiplusShutdown(gdiplusToken);
  xinput::Disconnect();
  if (!shown) {
    std::fprintf(stderr, "latency_bench: the dialog's window never showed on %s\n",
                 display.name().c_str());
    return 4;
  }
  std::printf("the real window (SDL) on Xvfb %s, %d runs each, medians; load average %s",
              display.name().c_str(), runs, [] {
                static char buf[64] = "?\n";
                if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                  if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
                  std::fclose(f);
                }
                return buf;
              }());
  std::printf("%-28s %-26s %-24s %-26s %s\n", "", "X event -> handler", "handler",
              "handler end -> frame", "goal: <= 17 ms to the handler");
  Print("double-click (load 12 MP)", load);
  Print("click on trim (12 MP)", trimmed);

  // The real program's start, beside the program this benchmark was built with (argument 3: the
  // binary of another build, to compare with, interleaved).
  std::vector<std::string> programs = {TAVRIN_PROGRAM};
  if (argc > 3) programs.push_back(argv[3]);
  std::vector<std::vector<double>> starts(programs.size());
  if (!xinput::Connect(display.name())) return 2;
  xinput::WatchNewWindows();
  for (int i = 0; i < std::min(runs, 9); ++i)
    for (size_t k = 0; k < programs.size(); ++k) {
      double ms = StartToFrame(programs[k], listed);
      if (ms >= 0) starts[k].push_back(ms);
    }
  xinput::Disconnect();
  for (size_t k = 0; k < programs.size(); ++k) {
    if (starts[k].empty()) {
      std::printf("start to first frame of %s: no frame came\n", programs[k].c_str());
      continue;
    }
    std::printf(
        "start to first frame (a whole process, one 12 MP file listed)  %6.1f ms median of"
        " %zu (%.1f to %.1f): %s\n",
        bench::Median(starts[k]), starts[k].size(),
        *std::min_element(starts[k].begin(), starts[k].end()),
        *std::max_element(starts[k].begin(), starts[k].end()), programs[k].c_str());
  }
  return 0;
}
