// What the benchmarks share: the photograph they work on, the clock and medians, external tools
// run and timed, and the process's memory figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;

// The rows of that photograph, RGB, top row first, for files of other formats.
class PhotoRows {
 public:
  PhotoRows(int width, int index = 0);
  const uint8_t* Next();  // the next row's width x 3 bytes

 private:
  int width_, y_ = 0;
  uint32_t seed_;
  double shift_;
  std::vector<uint8_t> row_;
};

// A 12-megapixel JPEG at 300 dpi that compresses like a photograph: smooth gradients, a few
// hard-edged shapes and noise, all shifted by index so each file of a batch differs. Other sizes
// on request, and progressive (libjpeg's standard progression), as many cameras' and wallpapers'
// files are.
void MakePhoto(const std::string& path, int index = 0, int width = kPhotoWidth,
               int height = kPhotoHeight, bool progressive = false);

double Now();  // milliseconds of a steady clock
double Median(std::vector<double> times);
// The time of one call of f, in milliseconds.
template <class F>
double Time(F f) {
  double start = Now();
  f();
  return Now() - start;
}
// Median of n timings of f(i).
template <class F>
double MedianOf(int n, F f) {
  std::vector<double> times;
  for (int i = 0; i < n; ++i) times.push_back(Time([&] { f(i); }));
  return Median(times);
}

// Runs a command (no shell), its output to a file or /dev/null, and ends the benchmark when it
// fails; its wall time in milliseconds, from the fork to the end of the wait. Started from the
// launcher once it runs, so no contender's start pays for the benchmark's own memory (a fork
// copies the page tables of the process that forks: from a benchmark holding its buffers, that
// alone doubled a small pipeline's time).
double RunTimed(const std::vector<std::string>& args, const std::string& out = "/dev/null");
// Forks the small process that starts every later RunTimed command: called first in main, before
// the benchmark holds memory of its own.
void StartLauncher();

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when it cannot be read.
long StatusKb(const char* key);

}  // namespace bench
