// Interactive benchmark. Starts the real program headless (the test driver), loads a
// 12-megapixel photograph by a double-click, seven times (the median against djpeg's decode of
// the same file, interleaved), and times in its dialog, against one full preview paint
// (PaintPreviewImage) of the same run:
//   (a) one margin change (the text of a margin box, as typing or a spin click sets it),
//   (b) one hover step of a rectangle selection (WM_MOUSEMOVE before the press),
//   (c) one drag step (WM_MOUSEMOVE with the button down),
//   (d) one zoom-factor change (the 2x / 4x buttons' command),
// each with the repainting of the controls it changed, and prints the ratios (goal: each at most
// 0.25 x the preview paint). Usage: interactive_bench [work folder]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/bench.h"
#include "platform/testing/driver.h"
#include "platform/win32.h"
#include "res/resource.h"
#include "view/view.h"

namespace {

constexpr int kW = bench::kPhotoWidth, kH = bench::kPhotoHeight;
using bench::Now;

HWND Dialog() { return plat::testing::FindTopLevel(L"Tavrin"); }

// What a step changed in other controls (the label, the margin boxes) is painted as part of it.
void Flush() { RedrawWindow(Dialog(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

LPARAM DialogPoint(int previewX, int previewY) {
  POINT p{previewX, previewY};
  MapWindowPoints(GetDlgItem(Dialog(), IDC_PREVIEW), Dialog(), &p, 1);
  return MAKELPARAM(p.x, p.y);
}

}  // namespace

int main(int argc, char** argv) {
  bench::StartLauncher();  // before the benchmark holds any memory of its own
  std::string dir = argc > 1 ? argv[1] : "/tmp/tavrin-interactive-bench";
  mkdir(dir.c_str(), 0755);
  std::string photo = dir + "/photo.jpg";
  struct stat st;
  if (stat(photo.c_str(), &st) != 0) bench::MakePhoto(photo);
  std::wstring wphoto(photo.begin(), photo.end());

  double paint = 0, margin = 0, hover = 0, drag = 0, zoom = 0;
  constexpr int kLoads = 7;
  std::vector<double> loads;
  bool loaded = false;
  // A double-click loads the photograph (again), each load timed from the click to the handler's
  // return; the steps after it run once all loads are done.
  double clicked = 0;
  auto doubleClick = [&] {
    HWND list = GetDlgItem(Dialog(), IDC_FILELIST);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    clicked = Now();
    plat::testing::DoubleClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // djpeg's decode of the same file, interleaved with the loads.
  std::vector<double> djpeg;
  std::vector<plat::testing::Step> steps;
  for (int i = 0; i < kLoads; ++i) {
    steps.push_back([&, i] {
      if (i > 0) loads.push_back(Now() - clicked);
      djpeg.push_back(bench::RunTimed({"djpeg", "-outfile", "/dev/null", photo}));
      doubleClick();
    });
  }
  steps.push_back([&] {
    loads.push_back(Now() - clicked);
    HWND dialog = Dialog();
    loaded = surfaceDC != nullptr && viewState.imageWidth == kW;
    if (!loaded) {
      plat::testing::Key(VK_ESCAPE);
      return;
    }
    HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
    paint = bench::MedianOf(31, [&](int) {
      HDC dc = GetDC(preview);
      PaintPreviewImage(dc);
      ReleaseDC(preview, dc);
    });
    margin = bench::MedianOf(301, [&](int i) {
      SetDlgItemTextW(dialog, i % 2 ? IDC_LEFT : IDC_BOTTOM, i % 4 < 2 ? L"400" : L"1200");
      Flush();
    });
    zoom = bench::MedianOf(301, [&](int i) {
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(i % 2 ? IDC_ZOOM4 : IDC_ZOOM2, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ZOOM2)));
      Flush();
    });
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SELECTRECT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SELECTRECT)));
    hover = bench::MedianOf(301, [&](int i) {
      SendMessageW(dialog, WM_MOUSEMOVE, 0, DialogPoint(20 + i % 40, 20 + i % 30));
      Flush();
    });
    SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, DialogPoint(20, 20));
    drag = bench::MedianOf(301, [&](int i) {
      SendMessageW(dialog, WM_MOUSEMOVE, MK_LBUTTON, DialogPoint(80 + i % 60, 60 + i % 50));
      Flush();
    });
    SendMessageW(dialog, WM_LBUTTONUP, 0, DialogPoint(80, 60));
    plat::testing::Key(VK_ESCAPE);
  });
  auto run = plat::testing::RunWinMain(wphoto, steps);
  if (!loaded || run.exitCode != 0) {
    std::fprintf(stderr, "the photograph did not load in the dialog\n");
    return 3;
  }
  // The session's first load pays for memory fresh to the process; it is told apart, and the
  // median is of the loads after it, each against the djpeg run just before it.
  double first = loads[0];
  std::vector<double> later(loads.begin() + 1, loads.end()), ratios;
  for (size_t i = 1; i < loads.size(); ++i) ratios.push_back(loads[i] / djpeg[i]);
  double load = bench::Median(later), decode = bench::Median(djpeg);
  std::printf("source: %d x %d JPEG in %s\n", kW, kH, dir.c_str());
  std::printf(
      "first load of the session, to the preview painted  %6.1f ms   %.2f x djpeg's decode\n",
      first, first / djpeg[0]);
  std::printf(
      "load by a double-click, to the preview painted  %6.1f ms (median of the %zu after the"
      " first; %.1f to %.1f)   %.2f x djpeg's decode (median of the ratios; djpeg %.1f ms)\n",
      load, later.size(), *std::min_element(later.begin(), later.end()),
      *std::max_element(later.begin(), later.end()), bench::Median(ratios), decode);
  std::printf("preview paint (PaintPreviewImage)  %8.3f ms\n", paint);
  std::printf("(a) margin change                  %8.3f ms   %.3f x paint   (goal <= 0.25)\n",
              margin, margin / paint);
  std::printf("(b) selection hover step           %8.3f ms   %.3f x paint   (goal <= 0.25)\n",
              hover, hover / paint);
  std::printf("(c) selection drag step            %8.3f ms   %.3f x paint   (goal <= 0.25)\n", drag,
              drag / paint);
  std::printf("(d) zoom-factor change             %8.3f ms   %.3f x paint   (goal <= 0.25)\n", zoom,
              zoom / paint);
  return 0;
}
