// Imaging benchmark. Makes a 12-megapixel photographic-looking JPEG, then times, in one run:
//   djpeg and cjpeg -quality 75 (libjpeg-turbo's own tools) on that file,
//   (a) the preview load: Bitmap from file, DIB section, Graphics on the memory DC, DrawImage,
//   (b) a HALFTONE StretchBlt of that surface into 240 x 150,
//   (c) the crop and save the program makes (margins of 100 px),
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

#include <jpeglib.h>

#include "platform/win32.h"

using namespace Gdiplus;

namespace {

const CLSID kJpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr int kW = 4000, kH = 3000, kMargin = 100, kRuns = 9;

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
double Time(F f) {
  double s = Now();
  f();
  return Now() - s;
}

double Median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Smooth gradients, a few hard-edged shapes, and noise: compresses like a photograph.
void MakePhoto(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::exit(2);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.density_unit = 1;
  c.X_density = c.Y_density = 300;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(kW * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      double r = 128 + 90 * std::sin(x / 700.0 + y / 1100.0);
      double g = 120 + 80 * std::cos(x / 900.0 - y / 600.0);
      double b = 110 + 70 * std::sin((x + y) / 1300.0);
      double dx = x - 2600.0, dy = y - 1300.0;
      if (dx * dx + dy * dy < 600.0 * 600.0) r = 230 - y / 40.0, g = 200, b = 40;   // a disc
      if (x > 500 && x < 1500 && y > 1800 && y < 2700) r = 30, g = 60 + x / 50.0, b = 90;  // a block
      if ((x / 40 + y / 40) % 2 == 0 && y < 300) r = g = b = 240;  // a chequered strip
      seed = seed * 1664525u + 1013904223u;
      int n = int(seed >> 27) - 16;  // -16 .. 15
      JSAMPLE* p = &row[size_t(x) * 3];
      p[0] = JSAMPLE(std::clamp(int(r) + n, 0, 255));
      p[1] = JSAMPLE(std::clamp(int(g) + n, 0, 255));
      p[2] = JSAMPLE(std::clamp(int(b) + n, 0, 255));
    }
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&c, &rp, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void Run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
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
}

struct Surface {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  void Release() {
    if (!dc) return;
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    dc = nullptr;
  }
};

// As the program loads its preview surface.
Surface LoadSurface(const std::wstring& path) {
  Surface s;
  Bitmap* image = new Bitmap(path.c_str());
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = LONG(image->GetWidth());
  bi.bmiHeader.biHeight = LONG(image->GetHeight());
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  s.bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bits || !bi.bmiHeader.biWidth) std::exit(4);
  s.dc = CreateCompatibleDC(nullptr);
  s.old = SelectObject(s.dc, s.bmp);
  Graphics* g = new Graphics(s.dc);
  g->DrawImage(image, 0, 0, int(image->GetWidth()), int(image->GetHeight()));
  delete image;
  delete g;
  return s;
}

// As the program crops and saves one file.
void CropAndSave(const std::wstring& save, const std::wstring& load, int w, int h) {
  Bitmap* src = new Bitmap(load.c_str(), FALSE);
  if (src->GetLastStatus() != Ok) std::exit(5);
  REAL hr = src->GetHorizontalResolution(), vr = src->GetVerticalResolution();
  Bitmap* out = new Bitmap(w, h, PixelFormat32bppARGB);
  out->SetResolution(hr, vr);
  Graphics* g = Graphics::FromImage(out);
  g->DrawImage(src, 0, 0, kMargin, kMargin, w, h, UnitPixel);
  delete src;
  if (out->Save(save.c_str(), &kJpeg, nullptr) != Ok) std::exit(6);
  delete out;
  delete g;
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

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  ULONG_PTR token = 0;
  GdiplusStartupInput in;
  GdiplusStartup(&token, &in, nullptr);
  if (argc == 4 && std::string(argv[1]) == "--crop-once") {
    long base = StatusKb("VmRSS:");
    CropAndSave(Wide(argv[3]), Wide(argv[2]), kW - 2 * kMargin, kH - 2 * kMargin);
    std::printf("%ld %ld\n", base, StatusKb("VmHWM:"));
    GdiplusShutdown(token);
    return 0;
  }
  std::string dir = argc > 1 ? argv[1] : "/tmp/tavrin-imaging-bench";
  mkdir(dir.c_str(), 0755);
  std::string photo = dir + "/photo.jpg", ppm = dir + "/photo.ppm", out = dir + "/out.jpg";
  struct stat st;
  if (stat(photo.c_str(), &st) != 0) MakePhoto(photo);
  Run({"djpeg", "-outfile", ppm, photo});
  stat(photo.c_str(), &st);
  std::printf("source: %d x %d JPEG, %.1f MB, in %s\n", kW, kH, st.st_size / 1e6, dir.c_str());

  std::wstring wphoto = Wide(photo), wout = Wide(out);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = 240;
  bi.bmiHeader.biHeight = 150;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP view = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC viewDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldView = SelectObject(viewDC, view);
  // Interleaved, so a busy machine slows every contender alike; medians of the rounds.
  std::vector<double> tDjpeg, tCjpeg, tLoad, tStretch, tCrop;
  for (int i = 0; i < kRuns; ++i) {
    tDjpeg.push_back(Time([&] { Run({"djpeg", "-outfile", "/dev/null", photo}); }));
    tCjpeg.push_back(Time([&] { Run({"cjpeg", "-quality", "75", "-outfile", "/dev/null", ppm}); }));
    Surface s;
    tLoad.push_back(Time([&] { s = LoadSurface(wphoto); }));
    tStretch.push_back(Time([&] {
      SetStretchBltMode(viewDC, HALFTONE);
      StretchBlt(viewDC, 0, 0, 240, 150, s.dc, 0, 0, kW, kH, SRCCOPY);
    }));
    s.Release();
    tCrop.push_back(Time([&] { CropAndSave(wout, wphoto, kW - 2 * kMargin, kH - 2 * kMargin); }));
  }
  SelectObject(viewDC, oldView);
  DeleteObject(view);
  DeleteDC(viewDC);
  double djpeg = Median(tDjpeg), cjpeg = Median(tCjpeg), load = Median(tLoad);
  double stretch = Median(tStretch), crop = Median(tCrop);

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
  std::printf("cjpeg -quality 75              %8.1f ms\n", cjpeg);
  std::printf("(a) preview load into DIB      %8.1f ms   %.2f x djpeg        (goal <= 1.20)\n", load, load / djpeg);
  std::printf("(b) HALFTONE to 240 x 150      %8.1f ms   %.2f x (a)          (goal <= 0.25)\n", stretch, stretch / load);
  std::printf("(c) crop and save              %8.1f ms   %.2f x djpeg+cjpeg  (goal <= 1.10)\n", crop, crop / (djpeg + cjpeg));
  std::printf("(d) peak memory of (c)         %8.1f MB   (goal <= source %.1f + output %.1f MB of pixels"
              " + codec memory)\n", usedMb, srcMb, outMb);
  GdiplusShutdown(token);
  return 0;
}
