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

namespace {

// The launcher's end of its two pipes, in the benchmark; -1 while there is none.
int toLauncher = -1, fromLauncher = -1;

// One run, timed where it is started: the wall time from the fork to the end of the wait, and
// whether it exited with 0.
bool RunHere(const std::vector<std::string>& args, const std::string& out, double* ms) {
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
  *ms = Now() - start;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

bool ReadAll(int fd, void* to, size_t n) {
  auto* p = static_cast<char*>(to);
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r, n -= size_t(r);
  }
  return true;
}

void WriteAll(int fd, const void* from, size_t n) {
  auto* p = static_cast<const char*>(from);
  while (n > 0) {
    ssize_t r = write(fd, p, n);
    if (r <= 0) std::exit(3);
    p += r, n -= size_t(r);
  }
}

// A request: the output path and the arguments, each as its length and bytes, ended by a 0
// length; the answer: the time and whether the run succeeded.
void Send(const std::string& s) {
  uint32_t n = uint32_t(s.size()) + 1;
  WriteAll(toLauncher, &n, sizeof n);
  WriteAll(toLauncher, s.c_str(), n);
}

[[noreturn]] void Launcher(int in, int out) {
  for (;;) {
    std::vector<std::string> parts;
    uint32_t n = 0;
    while (ReadAll(in, &n, sizeof n) && n > 0) {
      std::string s(n, '\0');
      if (!ReadAll(in, &s[0], n)) _exit(0);
      s.pop_back();
      parts.push_back(s);
    }
    if (parts.size() < 2) _exit(0);  // the benchmark has ended
    double ms = 0;
    std::vector<std::string> args(parts.begin() + 1, parts.end());
    char ok = RunHere(args, parts[0], &ms) ? 1 : 0;
    WriteAll(out, &ms, sizeof ms);
    WriteAll(out, &ok, 1);
  }
}

}  // namespace

void StartLauncher() {
  int req[2], ans[2];
  if (pipe(req) != 0 || pipe(ans) != 0) return;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    close(req[1]);
    close(ans[0]);
    Launcher(req[0], ans[1]);
  }
  close(req[0]);
  close(ans[1]);
  toLauncher = req[1];
  fromLauncher = ans[0];
}

double RunTimed(const std::vector<std::string>& args, const std::string& out) {
  std::fflush(stdout);
  double ms = 0;
  bool ok;
  if (toLauncher >= 0) {
    Send(out);
    for (const auto& a : args) Send(a);
    uint32_t end = 0;
    WriteAll(toLauncher, &end, sizeof end);
    char c = 0;
    ok = ReadAll(fromLauncher, &ms, sizeof ms) && ReadAll(fromLauncher, &c, 1) && c;
  } else {
    ok = RunHere(args, out, &ms);
  }
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(3);
  }
  return ms;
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
