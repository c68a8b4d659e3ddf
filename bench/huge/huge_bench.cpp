// Huge-image benchmark. Makes a genuine 16000 x 16000 PNG (photographic content, written by
// libpng with its default compression and filters: 1 GiB of 32-bit pixels, under the layer's
// cap) and an 8000 x 6000 file of every format (kept in the work folder for later runs), then
// measures, rounds interleaved, medians:
//   the preview's load of the PNG (LoadSourceImage: the file decoded into the surface) against
//     libpng's own decode of it into memory, as stored (RGB) and as the surface holds it (BGRA),
//     and against libvips reading it into memory, where libvips-dev was installed at the build;
//   the peak memory of the trim (CropAndSaveImage, 100 pixels in from every edge) with the
//     preview loaded, each in a fresh process, against preview surface + output + 64 MB: for the
//     PNG, and for every format at 8000 x 6000.
// Every load starts from fresh memory, as a session's first does (the mapping the layer keeps for
// the next picture is let go between loads).
// Usage: huge_bench [work folder [rounds]]
//   (child: huge_bench --trim <file> <width> <height>: loads, trims, prints base and peak kB;
//    huge_bench --load <file>: one load alone, for a profiler)
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#ifdef BENCH_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "app/app.h"
#include "bench/common/bench.h"
#include "platform/base/layer/pixels.h"
#include "platform/base/layer/utf8.h"
#include "platform/win32.h"
#include "trim/trim.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMargin = 100;
using bench::Median;
using bench::StatusKb;
using bench::Time;

void Fail(const std::string& what) {
  std::fprintf(stderr, "huge_bench: %s\n", what.c_str());
  std::exit(3);
}

// --- Files of every format, from the photograph's rows. ---

void WritePng(const std::string& path, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!f || !png || !info || setjmp(png_jmpbuf(png))) Fail("cannot write " + path);
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  bench::PhotoRows rows(w);
  for (int y = 0; y < h; ++y) png_write_row(png, rows.Next());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void WriteTiff(const std::string& path, int w, int h) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) Fail("cannot write " + path);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  bench::PhotoRows rows(w);
  for (int y = 0; y < h; ++y)
    if (TIFFWriteScanline(t, const_cast<uint8_t*>(rows.Next()), uint32_t(y), 0) < 0)
      Fail("cannot write " + path);
  TIFFClose(t);
}

void WriteBmp(const std::string& path, int w, int h) {
  // 24-bit, bottom-up: the rows are written from the last one up, so they are made first.
  uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
  std::vector<uint8_t> pixels(size_t(stride) * h);
  bench::PhotoRows rows(w);
  for (int y = 0; y < h; ++y) {
    const uint8_t* rgb = rows.Next();
    uint8_t* o = &pixels[size_t(h - 1 - y) * stride];
    for (int x = 0; x < w; ++x)
      o[x * 3] = rgb[x * 3 + 2], o[x * 3 + 1] = rgb[x * 3 + 1], o[x * 3 + 2] = rgb[x * 3];
  }
  auto u32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  };
  uint8_t head[54] = {'B', 'M'};
  u32(head + 2, 54 + uint32_t(pixels.size()));
  u32(head + 10, 54);
  u32(head + 14, 40);
  u32(head + 18, uint32_t(w));
  u32(head + 22, uint32_t(h));
  head[26] = 1, head[28] = 24;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(head, 1, 54, f) != 54 ||
      std::fwrite(pixels.data(), 1, pixels.size(), f) != pixels.size())
    Fail("cannot write " + path);
  std::fclose(f);
}

void WriteGif(const std::string& path, int w, int h) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  if (!g) Fail("cannot write " + path);
  GifColorType colours[256] = {};
  for (int i = 0; i < 216; ++i)  // a 6 x 6 x 6 cube
    colours[i] = GifColorType{GifByteType(i / 36 * 51), GifByteType(i / 6 % 6 * 51),
                              GifByteType(i % 6 * 51)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (EGifPutScreenDesc(g, w, h, 8, 0, map) == GIF_ERROR ||
      EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) == GIF_ERROR)
    Fail("cannot write " + path);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  bench::PhotoRows rows(w);
  for (int y = 0; y < h; ++y) {
    const uint8_t* rgb = rows.Next();
    for (int x = 0; x < w; ++x)
      line[size_t(x)] = GifPixelType((rgb[x * 3] + 25) / 51 * 36 + (rgb[x * 3 + 1] + 25) / 51 * 6 +
                                     (rgb[x * 3 + 2] + 25) / 51);
    if (EGifPutLine(g, line.data(), w) == GIF_ERROR) Fail("cannot write " + path);
  }
  GifFreeMapObject(map);
  EGifCloseFile(g, &err);
}

void WriteWebp(const std::string& path, int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  bench::PhotoRows rows(w);
  for (int y = 0; y < h; ++y) std::copy_n(rows.Next(), size_t(w) * 3, &rgb[size_t(y) * w * 3]);
  uint8_t* out = nullptr;
  size_t n = WebPEncodeRGB(rgb.data(), w, h, w * 3, 75, &out);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!n || !f || std::fwrite(out, 1, n, f) != n) Fail("cannot write " + path);
  std::fclose(f);
  WebPFree(out);
}

// --- The decoder library's own decode. ---

// libpng reads the whole image into memory: as stored, or with its transforms to BGRA.
void LibpngDecode(const std::string& path, bool bgra) {
  FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!f || !png || !info || setjmp(png_jmpbuf(png))) Fail("libpng cannot read " + path);
  png_init_io(png, f);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  if (bgra) {
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info), h = png_get_image_height(png, info);
  std::vector<png_bytep> rows(h);
  auto* pixels = static_cast<uint8_t*>(std::malloc(rowBytes * h));
  if (!pixels) Fail("no memory for libpng's decode");
  for (size_t y = 0; y < h; ++y) rows[y] = pixels + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  std::free(pixels);
}

#ifdef BENCH_HAVE_VIPS
void VipsDecode(const std::string& path) {
  VipsImage* in = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  size_t size = 0;
  void* mem = in ? vips_image_write_to_memory(in, &size) : nullptr;
  if (!mem) Fail("libvips cannot read " + path);
  g_free(mem);
  g_object_unref(in);
}
#endif

// The preview's load: the surface from the file, as a double-click makes it.
void Load(const std::string& path) {
  int32_t w = 0, h = 0;
  if (!LoadSourceImage(plat::base::FromUtf8(path).c_str(), nullptr, w, h))
    Fail("Tavrin cannot load " + path);
  ReleaseSourceSurface();
  plat::base::ReleaseKeptPixelMemory();
}

// The child: the preview loaded (unless not), then the trim of the file; base and peak resident
// size in kB, and the trim's time in ms.
int TrimChild(const std::string& path, int width, int height, bool preview) {
  long base = StatusKb("VmRSS:");
  int32_t w = 0, h = 0;
  if (preview && !LoadSourceImage(plat::base::FromUtf8(path).c_str(), nullptr, w, h)) return 4;
  viewState.cropLeft = kMargin;
  viewState.cropTop = kMargin;
  std::string out = path + ".crop.jpg";
  double start = bench::Now();
  if (CropAndSaveImage(plat::base::FromUtf8(out).c_str(), plat::base::FromUtf8(path).c_str(),
                       width - 2 * kMargin, height - 2 * kMargin) != 0)
    return 5;
  double ms = bench::Now() - start;
  std::printf("%ld %ld %.1f\n", base, StatusKb("VmHWM:"), ms);
  ReleaseSourceSurface();
  std::remove(out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput in;
  Gdiplus::GdiplusStartup(&token, &in, nullptr);
  if (FindJpegEncoder() < 0) Fail("no JPEG encoder");
  if (argc == 5 && std::string(argv[1]) == "--trim")
    return TrimChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), true);
  if (argc == 5 && std::string(argv[1]) == "--trim-alone")
    return TrimChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), false);
  if (argc == 3 && std::string(argv[1]) == "--load") {  // one load alone, for a profiler
    Load(argv[2]);
    return 0;
  }
#ifdef BENCH_HAVE_VIPS
  if (VIPS_INIT(argv[0])) Fail("libvips does not start");
#endif
  std::string dir = argc > 1 ? argv[1] : "/tmp/tavrin-huge-bench";
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  fs::create_directories(dir);
  const int kW = 16000, kH = 16000, kFw = 8000, kFh = 6000;
  std::string huge = dir + "/huge.png";
  if (!fs::exists(huge)) {
    std::printf("writing %s (once; it takes a while)\n", huge.c_str());
    std::fflush(stdout);
    WritePng(huge + ".part", kW, kH);
    fs::rename(huge + ".part", huge);
  }
  struct Format {
    const char* name;
    void (*write)(const std::string&, int, int);
  };
  const Format formats[] = {{"jpg", [](const std::string& p, int w,
                                       int h) { bench::MakePhoto(p, 0, w, h); }},
                            {"png", WritePng},
                            {"tif", WriteTiff},
                            {"bmp", WriteBmp},
                            {"gif", WriteGif},
                            {"webp", WriteWebp}};
  for (const Format& f : formats) {
    std::string path = dir + "/photo." + f.name;
    if (!fs::exists(path)) {
      f.write(path + ".part", kFw, kFh);
      fs::rename(path + ".part", path);
    }
  }
  std::printf("%s: %d x %d, %.0f MB; load average %s", huge.c_str(), kW, kH,
              fs::file_size(huge) / 1e6, [] {
                static char buf[64] = "?\n";
                if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                  if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
                  std::fclose(f);
                }
                return buf;
              }());

  std::vector<double> tLoad, tRgb, tBgra, tVips;
  for (int r = 0; r < rounds; ++r) {
    tLoad.push_back(Time([&] { Load(huge); }));
    tRgb.push_back(Time([&] { LibpngDecode(huge, false); }));
    tBgra.push_back(Time([&] { LibpngDecode(huge, true); }));
#ifdef BENCH_HAVE_VIPS
    tVips.push_back(Time([&] { VipsDecode(huge); }));
#endif
  }
  double load = Median(tLoad), rgb = Median(tRgb), bgra = Median(tBgra);
  std::printf(
      "load of the 16000 x 16000 PNG, median of %d (goal: <= 1.2 x the decoder library's own "
      "decode):\n",
      rounds);
  std::printf("  libpng into memory, as stored (RGB)     %8.0f ms\n", rgb);
  std::printf("  libpng into memory, as BGRA             %8.0f ms\n", bgra);
  if (!tVips.empty())
    std::printf("  libvips into memory                     %8.0f ms\n", Median(tVips));
  std::printf(
      "  Tavrin's load (LoadSourceImage)         %8.0f ms   %.2f x libpng (RGB), %.2f x libpng "
      "(BGRA)%s\n",
      load, load / rgb, load / bgra,
      tVips.empty()
          ? ""
          : (", " + std::to_string(load / Median(tVips)).substr(0, 4) + " x libvips").c_str());

  // Peak memory of the trim with the preview loaded, each in a fresh process.
  auto child = [&](const char* mode, const std::string& path, int w, int h, long* base, long* top,
                   double* ms) {
    std::string cmd = "'" + std::string(argv[0]) + "' " + mode + " '" + path + "' " +
                      std::to_string(w) + " " + std::to_string(h);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p || std::fscanf(p, "%ld %ld %lf", base, top, ms) != 3)
      Fail("the trim of " + path + " failed");
    pclose(p);
  };
  auto peak = [&](const std::string& path, int w, int h) {
    long base = 0, top = 0;
    double ms = 0;
    child("--trim", path, w, h, &base, &top, &ms);
    double used = (top - base) / 1024.0;
    double goal =
        (double(w) * h * 4 + double(w - 2 * kMargin) * (h - 2 * kMargin) * 4) / 1048576.0 + 64;
    std::printf("  %-24s %8.0f MB   goal <= %.0f MB (preview + output + 64)   %s\n",
                fs::path(path).filename().c_str(), used, goal, used <= goal ? "met" : "NOT MET");
  };
  std::printf(
      "peak memory of the trim, a preview of the same file loaded (over the resident size before "
      "the load):\n");
  peak(huge, kW, kH);
  for (const Format& f : formats) peak(dir + "/photo." + f.name, kFw, kFh);
  // The trim alone, as a run with no preview loaded has it: the crop streams from the decoder to
  // the encoder, its bitmap never held whole.
  std::printf(
      "the trim alone, no preview loaded (fresh process; peak over the resident size before it,"
      " goal <= 150 MB; time of CropAndSaveImage, median of %d):\n",
      rounds);
  auto alone = [&](const std::string& path, int w, int h) {
    long base = 0, top = 0, most = 0;
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
      double ms = 0;
      child("--trim-alone", path, w, h, &base, &top, &ms);
      most = std::max(most, top - base);
      times.push_back(ms);
    }
    std::printf("  %-24s %8.0f MB   %s   %8.0f ms\n", fs::path(path).filename().c_str(),
                most / 1024.0, most / 1024.0 <= 150 ? "met" : "NOT MET", Median(times));
  };
  alone(huge, kW, kH);
  for (const Format& f : formats) alone(dir + "/photo." + f.name, kFw, kFh);
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
