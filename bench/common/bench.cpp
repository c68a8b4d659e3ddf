// The benchmarks' shared pieces (see bench.h).
#include "bench/common/bench.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/image_files.h"

namespace bench {

PhotoRows::PhotoRows(int width, int index)
    : width_(width),
      seed_(12345u + 7919u * static_cast<uint32_t>(index)),
      shift_(150.0 * index),
      row_(size_t(width) * 3) {}

const uint8_t* PhotoRows::Next() {
  int y = y_++;
  for (int x = 0; x < width_; ++x) {
    double r = 128 + 90 * std::sin((x + shift_) / 700.0 + y / 1100.0);
    double g = 120 + 80 * std::cos(x / 900.0 - (y + shift_) / 600.0);
    double b = 110 + 70 * std::sin((x + y + shift_) / 1300.0);
    double dx = x - 2600.0 + shift_, dy = y - 1300.0;
    if (dx * dx + dy * dy < 600.0 * 600.0) r = 230 - y / 40.0, g = 200, b = 40;          // a disc
    if (x > 500 && x < 1500 && y > 1800 && y < 2700) r = 30, g = 60 + x / 50.0, b = 90;  // a block
    if ((x / 40 + y / 40) % 2 == 0 && y < 300) r = g = b = 240;  // a chequered strip
    seed_ = seed_ * 1664525u + 1013904223u;
    int n = int(seed_ >> 27) - 16;  // -16 .. 15
    uint8_t* p = &row_[size_t(x) * 3];
    p[0] = uint8_t(std::clamp(int(r) + n, 0, 255));
    p[1] = uint8_t(std::clamp(int(g) + n, 0, 255));
    p[2] = uint8_t(std::clamp(int(b) + n, 0, 255));
  }
  return row_.data();
}

void MakePhoto(const std::string& path, int index, int width, int height, bool progressive) {
  support::JpegOptions o;
  o.quality = 90;
  o.progressive = progressive;
  o.densityUnit = 1;
  o.xDensity = o.yDensity = 300;
  PhotoRows rows(width, index);
  auto next = [&](int) { return rows.Next(); };
  support::WriteJpegRows(path, width, height, next, o);
}

double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double RunTimed(const std::vector<std::string>& args, const std::string& out) {
  std::fflush(stdout);
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    FILE* o = std::freopen(out.c_str(), "wb", stdout);
    (void)o;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(3);
  }
  return Now() - start;
}

long StatusKb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  long v = -1;
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, std::strlen(key)) == 0) v = std::atol(line + std::strlen(key));
  if (f) std::fclose(f);
  return v;
}

}  // namespace bench
