// Imaging benchmark. Makes a 12-megapixel photographic-looking JPEG, then times, in one run:
//   djpeg and cjpeg -quality 75 (libjpeg-turbo's own tools) on that file (cjpeg on the crop),
//   (a) the program's preview load (LoadSourceImage: Bitmap from file, DIB section, DrawImage),
//   (b) a HALFTONE StretchBlt of that surface into 240 x 150,
//   (c) the program's own crop and save (CropAndSaveImage, margins of 100 px), against djpeg and
//       cjpeg one after the other, and against djpeg | exact crop | cjpeg -quality 75, the three
//       at once, writing the file and flushing it to the disk as the save does,
//   (d) the peak memory of (c), in a fresh process,
// and prints the ratios against the goals. Usage: imaging_bench [work folder]
//   (imaging_bench --crop-once <source> <target> is the child that (d) measures).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/common/bench.h"
#include "platform/base/layer/utf8.h"
#include "platform/win32.h"
#include "trim/trim.h"
#include "view/view.h"

using namespace Gdiplus;

namespace {

constexpr int kW = bench::kPhotoWidth, kH = bench::kPhotoHeight, kMargin = 100, kRuns = 9;
using bench::Median;
using bench::StatusKb;
using bench::Time;

void Run(const std::vector<std::string>& args) { bench::RunTimed(args); }

// The program's own crop and save of one file, 100 pixels in from every edge.
void CropAndSave(const std::wstring& save, const std::wstring& load, int w, int h) {
  viewState.cropLeft = kMargin;
  viewState.cropTop = kMargin;
  if (CropAndSaveImage(save.c_str(), load.c_str(), w, h) != 0) std::exit(5);
}

std::wstring Wide(const std::string& s) { return plat::base::FromUtf8(s); }

// The crop's rectangle of a binary PPM (djpeg's output), written in its place.
void CutPpm(const std::string& from, const std::string& to) {
  FILE* f = std::fopen(from.c_str(), "rb");
  int w = 0, h = 0, max = 0;
  if (!f || std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || std::fgetc(f) == EOF) std::exit(6);
  std::vector<unsigned char> px(size_t(w) * h * 3);
  if (std::fread(px.data(), 1, px.size(), f) != px.size()) std::exit(6);
  std::fclose(f);
  int cw = w - 2 * kMargin, ch = h - 2 * kMargin;
  f = std::fopen(to.c_str(), "wb");
  if (!f) std::exit(6);
  std::fprintf(f, "P6\n%d %d\n255\n", cw, ch);
  for (int y = kMargin; y < kMargin + ch; ++y)
    std::fwrite(&px[(size_t(y) * w + kMargin) * 3], 1, size_t(cw) * 3, f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  ULONG_PTR token = 0;
  GdiplusStartupInput in;
  GdiplusStartup(&token, &in, nullptr);
  if (FindJpegEncoder() < 0) std::exit(8);
  if (argc == 4 && std::string(argv[1]) == "--crop-once") {
    long base = StatusKb("VmRSS:");
    CropAndSave(Wide(argv[3]), Wide(argv[2]), kW - 2 * kMargin, kH - 2 * kMargin);
    std::printf("%ld %ld\n", base, StatusKb("VmHWM:"));
    GdiplusShutdown(token);
    return 0;
  }
  bench::StartLauncher();  // before the benchmark holds any memory of its own
  std::string dir = argc > 1 ? argv[1] : "/tmp/tavrin-imaging-bench";
  mkdir(dir.c_str(), 0755);
  std::string photo = dir + "/photo.jpg", ppm = dir + "/photo.ppm", out = dir + "/out.jpg";
  struct stat st;
  if (stat(photo.c_str(), &st) != 0) bench::MakePhoto(photo);
  Run({"djpeg", "-outfile", ppm, photo});
  CutPpm(ppm, ppm);  // cjpeg encodes what the crop encodes
  stat(photo.c_str(), &st);
  std::printf("source: %d x %d JPEG, %.1f MB, in %s\n", kW, kH, st.st_size / 1e6, dir.c_str());

  std::wstring wphoto = Wide(photo), wout = Wide(out);
  BITMAPINFO bi = {{sizeof(BITMAPINFOHEADER), 240, 150, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
  void* bits = nullptr;
  HBITMAP view = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC viewDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldView = SelectObject(viewDC, view);
  // Interleaved, so a busy machine slows every contender alike; medians of the rounds.
  std::vector<double> tDjpeg, tCjpeg, tPipe, tLoad, tStretch, tCrop;
  // ppm_cut is built beside the batch benchmark.
  std::string self(argv[0]);
  std::string cut = self.substr(0, self.rfind('/') + 1) + "../batch/ppm_cut";
  std::string piped = dir + "/piped.jpg";
  std::string pipeline = "djpeg '" + photo + "' | '" + cut + "' " + std::to_string(kMargin) + " " +
                         std::to_string(kMargin) + " " + std::to_string(kW - 2 * kMargin) + " " +
                         std::to_string(kH - 2 * kMargin) + " | cjpeg -quality 75 | dd of='" +
                         piped + "' conv=fsync status=none";
  for (int i = 0; i < kRuns; ++i) {
    tDjpeg.push_back(Time([&] { Run({"djpeg", "-outfile", "/dev/null", photo}); }));
    tCjpeg.push_back(Time([&] { Run({"cjpeg", "-quality", "75", "-outfile", "/dev/null", ppm}); }));
    tPipe.push_back(bench::RunTimed({"sh", "-c", pipeline}));
    int32_t w = 0, h = 0;
    tLoad.push_back(Time([&] {
      if (!LoadSourceImage(wphoto.c_str(), nullptr, w, h)) std::exit(4);
    }));
    tStretch.push_back(Time([&] {
      SetStretchBltMode(viewDC, HALFTONE);
      StretchBlt(viewDC, 0, 0, 240, 150, surfaceDC, 0, 0, kW, kH, SRCCOPY);
    }));
    ReleaseSourceSurface();
    tCrop.push_back(Time([&] { CropAndSave(wout, wphoto, kW - 2 * kMargin, kH - 2 * kMargin); }));
  }
  SelectObject(viewDC, oldView);
  DeleteObject(view);
  DeleteDC(viewDC);
  double djpeg = Median(tDjpeg), cjpeg = Median(tCjpeg), load = Median(tLoad);
  double stretch = Median(tStretch), crop = Median(tCrop), pipe = Median(tPipe);
  std::vector<double> overPipe;
  for (size_t i = 0; i < tCrop.size(); ++i) overPipe.push_back(tCrop[i] / tPipe[i]);

  // (d) in a fresh process, so nothing of this one's runs is counted.
  std::string cmd = std::string("'") + argv[0] + "' --crop-once '" + photo + "' '" + out + "'";
  FILE* p = popen(cmd.c_str(), "r");
  long base = 0, peak = 0;
  if (!p || std::fscanf(p, "%ld %ld", &base, &peak) != 2) std::exit(7);
  pclose(p);
  double srcMb = kW * kH * 4 / 1048576.0;
  double outMb = (kW - 2 * kMargin) * (kH - 2 * kMargin) * 4 / 1048576.0;
  double usedMb = (peak - base) / 1024.0;

  std::printf("djpeg                          %8.1f ms\n", djpeg);
  std::printf("cjpeg -quality 75 of the crop   %8.1f ms\n", cjpeg);
  std::printf("(a) preview load into DIB      %8.1f ms   %.2f x djpeg        (goal <= 1.20)\n",
              load, load / djpeg);
  std::printf("(b) HALFTONE to 240 x 150      %8.1f ms   %.2f x (a)          (goal <= 0.25)\n",
              stretch, stretch / load);
  std::printf("(c) crop and save              %8.1f ms   %.2f x djpeg+cjpeg  (goal <= 1.10)\n",
              crop, crop / (djpeg + cjpeg));
  std::printf(
      "    the same                   %8.1f ms   %.2f x djpeg | crop | cjpeg, writing and flushing"
      " its file (%.1f ms; median of the rounds' ratios)\n",
      crop, Median(overPipe), pipe);
  std::printf(
      "(d) peak memory of (c)         %8.1f MB   (the source's %.1f and the crop's %.1f MB of"
      " pixels are never held: the rows stream)\n",
      usedMb, srcMb, outMb);
  GdiplusShutdown(token);
  return 0;
}
