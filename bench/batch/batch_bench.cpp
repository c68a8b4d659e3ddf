// Batch benchmark. Makes photographic-looking JPEGs (kept in the work folder for later runs) and
// times, in one run, rounds interleaved, per file and on the same files with the same crop (100
// pixels in from every edge):
//   Tavrin: the trim run of the real dialog (the files dropped onto the list, the crop set, the
//     backup folder named, the IDOK handler timed, headless), and a whole process of it;
//   the split floor: libjpeg alone doing the save's split (the region decoded by strips on three
//     threads, the encoder taking rows as they land), file read to file flushed, in this process;
//   the floor: libjpeg itself on two cores, max(decode of the region, encode of the crop) + write
//     and flush of the file, each part on its own, in this process;
//   djpeg | exact crop | cjpeg -quality 75, a pipeline per file (libjpeg-turbo's own tools, and
//     ppm_cut, as small as they are);
//   libvips in one process over the batch (vips_batch, sequential access);
//   ImageMagick's mogrify in one process over the batch;
// for batches of 1, 5, 20 and 80 12-megapixel files, of 1 (one and 20 files) and 50 megapixels,
// and of a 17.9-megapixel progressive photograph. Every output is checked (a JPEG of the crop's
// size), and each of Tavrin's crops has the codestream of the pipeline's, byte for byte (only the
// JFIF header's density differs: Tavrin writes the source's resolution). Then the peak memory of
// trim runs in fresh processes, also with a 12-megapixel preview loaded as a user has it. Every
// process is started from the launcher (bench.h), forked before this one holds its buffers.
// Usage: batch_bench [work folder [rounds [another build's batch_bench]]]; with another build, its
// whole process runs beside this one's in every round, the two in turn first, to compare them.
//   (children: batch_bench --batch <folder> <count> [--preview], what the memory figures measure;
//    batch_bench --process <folder> <count> <width> <height>, a whole process of Tavrin.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "bench/common/bench.h"
#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "platform/win32.h"
#include "res/resource.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMargin = 100;
int rounds = 3;
using bench::Median;
using bench::Now;
using bench::RunTimed;
using bench::StatusKb;

// One batch: count files of one size in their own folder.
struct Batch {
  const char* name;
  int width, height, count;
  bool progressive;
  std::string folder;  // originals
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (int i = 0; i < count; ++i) n.push_back("photo" + std::to_string(i) + ".jpg");
    return n;
  }
  int CropW() const { return width - 2 * kMargin; }
  int CropH() const { return height - 2 * kMargin; }
};

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    struct stat st;
    if (fstat(fileno(f), &st) == 0) b.resize(size_t(st.st_size));
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
  }
  return b;
}

// A JPEG's size from its frame header; 0 x 0 when it is none.
void JpegSize(const std::vector<uint8_t>& b, int* w, int* h) {
  *w = *h = 0;
  for (size_t i = 2; i + 9 < b.size();) {
    if (b[i] != 0xff) return;
    int m = b[i + 1];
    size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
    if (m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc) {
      *h = b[i + 5] << 8 | b[i + 6];
      *w = b[i + 7] << 8 | b[i + 8];
      return;
    }
    i += 2 + len;
  }
}

// The codestream after the JFIF header, which holds the density.
std::vector<uint8_t> Codestream(const std::vector<uint8_t>& b) {
  if (b.size() > 6 && b[2] == 0xff && b[3] == 0xe0) {
    size_t len = size_t(b[4]) << 8 | b[5];
    return std::vector<uint8_t>(b.begin() + long(4 + len), b.end());
  }
  return std::vector<uint8_t>(b.begin() + 2, b.end());
}

int failures = 0;
void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::printf("CHECK FAILED: %s\n", what.c_str());
  ++failures;
}

// Every file of the batch in `folder` is a JPEG of the crop's size.
void CheckOutputs(const Batch& b, const std::string& folder, const std::string& who) {
  for (const std::string& n : b.Names()) {
    int w = 0, h = 0;
    JpegSize(ReadFile(folder + "/" + n), &w, &h);
    Check(w == b.CropW() && h == b.CropH(),
          who + ": " + folder + "/" + n + " is " + std::to_string(w) + " x " + std::to_string(h));
  }
}

// Fresh copies of the batch's originals in work/src, and no backup folder. The copies are on the
// disk before anything is timed, so no save's flush waits for their writing.
// The batch's originals in work/src, on a settled file system: removing the last batch's files
// leaves work to the next commit of the file system's journal (freeing, and discarding where it
// is mounted with discard), which the first flush after it waits for. One small flushed file pays
// it here, so it falls on no contender.
void Prepare(const Batch& b, const std::string& work) {
  fs::remove_all(work);
  fs::create_directories(work + "/src");
  for (const std::string& n : b.Names()) fs::copy_file(b.folder + "/" + n, work + "/src/" + n);
  sync();
  std::string settle = work + "/settle";
  int fd = ::open(settle.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (::write(fd, "x", 1) != 1 || fsync(fd) != 0)
      std::fprintf(stderr, "cannot settle %s\n", work.c_str());
    ::close(fd);
  }
  ::unlink(settle.c_str());
  sync();
}

// The trim run of the real dialog over work/src with the batch's crop; the IDOK handler's time in
// ms. With preview, the first entry is double-clicked first, as a user has it before trimming.
// The memory figures (kB): the resident size before the load (or the trim) and the peak after.
double TrimRun(const std::string& work, int count, int width, int height, bool preview = false,
               long* baseKb = nullptr, long* peakKb = nullptr) {
  std::vector<std::wstring> files;
  for (int i = 0; i < count; ++i)
    files.push_back(plat::base::FromUtf8(work + "/src/photo" + std::to_string(i) + ".jpg"));
  std::wstring backup = plat::base::FromUtf8(work + "/backup");
  double ms = -1;
  auto dialog = [] { return plat::testing::FindTopLevel(L"Tavrin"); };
  std::vector<plat::testing::Step> steps = {
      [&] { plat::testing::DropFiles(GetDlgItem(dialog(), IDC_FILELIST), files); }};
  if (preview)
    steps.push_back([&] {
      if (baseKb) *baseKb = StatusKb("VmRSS:");
      HWND list = GetDlgItem(dialog(), IDC_FILELIST);
      RECT r{};
      SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
      plat::testing::DoubleClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
  steps.push_back([&] {
    SetDlgItemTextW(dialog(), IDC_BACKUPDIR, backup.c_str());
    viewState.cropLeft = kMargin;
    viewState.cropTop = kMargin;
    viewState.cropRight = width - kMargin;
    viewState.cropBottom = height - kMargin;
    if (baseKb && !preview) *baseKb = StatusKb("VmRSS:");
    double start = Now();
    SendMessageW(dialog(), WM_COMMAND, IDOK, 0);
    ms = Now() - start;
    if (peakKb) *peakKb = StatusKb("VmHWM:");
  });
  // Closed once it has gone idle after the run, as a user's dialog does: the memory the layer
  // keeps for a next piece of work is given back then, outside the next batch's handler.
  steps.push_back([] { plat::testing::Key(VK_ESCAPE); });
  plat::testing::RunWinMain(L"", steps);
  return ms;
}

// --- The floor: libjpeg itself, each part timed on its own. ---

struct Quiet {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
void OnJpegError(j_common_ptr c) { longjmp(reinterpret_cast<Quiet*>(c->err)->jump, 1); }

// Decodes rows y0..y0+h-1 of columns x0..x0+w-1 (widened by libjpeg to its iMCU) as RGB into
// out, rows of `stride` bytes; the exact crop when exact is set (then out has w * 3 per row).
bool DecodeRegion(const std::vector<uint8_t>& file, int x0, int y0, int w, int h,
                  std::vector<uint8_t>& out, bool exact) {
  jpeg_decompress_struct c;
  Quiet err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnJpegError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), (unsigned long)file.size());
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_RGB;
  jpeg_start_decompress(&c);
  JDIMENSION cx = JDIMENSION(x0), cw = JDIMENSION(w);
  jpeg_crop_scanline(&c, &cx, &cw);
  jpeg_skip_scanlines(&c, JDIMENSION(y0));
  size_t stride = size_t(c.output_width) * 3;
  std::vector<uint8_t> wide;
  if (exact) wide.resize(stride);
  else if (out.size() < stride * size_t(h)) out.resize(stride * size_t(h));
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = exact ? wide.data() : out.data() + stride * size_t(y);
    jpeg_read_scanlines(&c, &row, 1);
    if (exact)
      std::memcpy(out.data() + size_t(y) * w * 3, wide.data() + (x0 - int(cx)) * 3, size_t(w) * 3);
  }
  jpeg_abort_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

// An encoder of w x h RGB pixels at quality 75 (cjpeg's defaults) into out, started.
struct Encoder {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  unsigned char* buf;
  unsigned long size;
  Encoder(std::vector<uint8_t>& out, int w, int h) : buf(out.data()), size(out.size()) {
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
  }
  Encoder(const Encoder&) = delete;  // libjpeg holds the addresses of buf and size
  // The encoded size, in out.
  size_t Finish(std::vector<uint8_t>& out) {
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    if (buf != out.data()) {  // libjpeg outgrew the buffer and made its own
      out.assign(buf, buf + size);
      std::free(buf);
    }
    return size;
  }
};

// Encodes w x h RGB pixels into memory; the encoded size.
size_t Encode(const std::vector<uint8_t>& rgb, int w, int h, std::vector<uint8_t>& out) {
  Encoder e(out, w, h);
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(y) * w * 3);
    jpeg_write_scanlines(&e.c, &row, 1);
  }
  return e.Finish(out);
}

// The file written as a save must: a temporary file, flushed to the disk, renamed into place.
void WriteAndFlush(const std::string& path, const uint8_t* data, size_t n) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, data, n) != ssize_t(n) || fsync(fd) != 0 || ::close(fd) != 0 ||
      std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(3);
  }
}

// The two-core floor per file: max(read and decode of the region, encode of the crop) + write and
// flush. Memory is reused across files, so no part pays for fresh pages.
double FloorRun(const Batch& b, const std::string& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  static std::vector<uint8_t> region, crop, encoded(64 << 20);
  crop.resize(size_t(b.CropW()) * b.CropH() * 3);
  double total = 0;
  for (const std::string& n : b.Names()) {
    std::vector<uint8_t> whole = ReadFile(b.folder + "/" + n);
    if (!DecodeRegion(whole, kMargin, kMargin, b.CropW(), b.CropH(), crop, true)) std::exit(4);
    double t0 = Now();
    std::vector<uint8_t> file = ReadFile(b.folder + "/" + n);
    DecodeRegion(file, kMargin, kMargin, b.CropW(), b.CropH(), region, false);
    double t1 = Now();
    size_t size = Encode(crop, b.CropW(), b.CropH(), encoded);
    double t2 = Now();
    WriteAndFlush(out + "/" + n, encoded.data(), size);
    double t3 = Now();
    total += std::max(t1 - t0, t2 - t1) + (t3 - t2);
  }
  return total / b.count;
}

// The new floor: libjpeg itself doing what the save does, each file end to end on the clock: the
// file read, its region decoded by strips of kStripRows on `decoders` threads (each entropy
// decoding past the others' strips, as libjpeg's jpeg_skip_scanlines does), the encoder on this
// thread taking rows as they land, the file written and flushed. Buffers are reused across files.
constexpr int kStripRows = 256;

double SplitFloorRun(const Batch& b, const std::string& out, int decoders) {
  fs::remove_all(out);
  fs::create_directories(out);
  int w = b.CropW(), h = b.CropH();
  static std::vector<uint8_t> crop, encoded(64 << 20);
  crop.resize(size_t(w) * h * 3);
  int strips = (h + kStripRows - 1) / kStripRows;
  double total = 0;
  for (const std::string& n : b.Names()) {
    double t0 = Now();
    std::vector<uint8_t> file = ReadFile(b.folder + "/" + n);
    std::vector<std::atomic<int>> rows(static_cast<size_t>(strips));
    for (auto& r : rows) r.store(0);
    std::mutex m;
    std::condition_variable came;
    auto decode = [&](int first) {
      jpeg_decompress_struct c;
      Quiet err;
      c.err = jpeg_std_error(&err.pub);
      err.pub.error_exit = OnJpegError;
      if (setjmp(err.jump)) std::exit(4);
      jpeg_create_decompress(&c);
      jpeg_mem_src(&c, file.data(), (unsigned long)file.size());
      jpeg_read_header(&c, TRUE);
      c.out_color_space = JCS_RGB;
      jpeg_start_decompress(&c);
      JDIMENSION cx = kMargin, cw = JDIMENSION(w);
      jpeg_crop_scanline(&c, &cx, &cw);
      std::vector<uint8_t> wide(size_t(c.output_width) * 3);
      for (int k = first; k < strips; k += decoders) {
        int a = kMargin + k * kStripRows, e = std::min(kMargin + h, a + kStripRows);
        if (JDIMENSION(a) > c.output_scanline) jpeg_skip_scanlines(&c, a - c.output_scanline);
        for (int y = a; y < e; ++y) {
          JSAMPROW row = wide.data();
          jpeg_read_scanlines(&c, &row, 1);
          std::memcpy(crop.data() + size_t(y - kMargin) * w * 3,
                      wide.data() + (kMargin - int(cx)) * 3, size_t(w) * 3);
          rows[size_t(k)].store(y - a + 1);
          if ((y - a) % 16 == 15 || y == e - 1) {
            std::lock_guard<std::mutex> lock(m);
            came.notify_one();
          }
        }
      }
      jpeg_abort_decompress(&c);
      jpeg_destroy_decompress(&c);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < decoders; ++i) threads.emplace_back(decode, i);
    Encoder e(encoded, w, h);
    jpeg_compress_struct& c = e.c;
    JSAMPROW group[16];
    while (c.next_scanline < c.image_height) {
      int y = int(c.next_scanline), k = std::min(h, y + 16);
      for (int r = y; r < k; ++r) {
        auto& have = rows[size_t(r / kStripRows)];
        int need = r % kStripRows + 1;
        if (have.load() < need) {
          std::unique_lock<std::mutex> lock(m);
          came.wait(lock, [&] { return have.load() >= need; });
        }
        group[r - y] = crop.data() + size_t(r) * w * 3;
      }
      jpeg_write_scanlines(&c, group, JDIMENSION(k - y));
    }
    size_t size = e.Finish(encoded);
    for (std::thread& t : threads) t.join();
    WriteAndFlush(out + "/" + n, encoded.data(), size);
    total += Now() - t0;
  }
  return total / b.count;
}

// --- The peers. ---

double PipelineRun(const Batch& b, const std::string& cut, const std::string& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  double total = 0;
  for (const std::string& n : b.Names()) {
    std::string cmd = "djpeg " + Quoted(b.folder + "/" + n) + " | " + Quoted(cut) + " " +
                      std::to_string(kMargin) + " " + std::to_string(kMargin) + " " +
                      std::to_string(b.CropW()) + " " + std::to_string(b.CropH()) +
                      " | cjpeg -quality 75 -outfile " + Quoted(out + "/" + n);
    total += RunTimed({"sh", "-c", cmd});
  }
  return total / b.count;
}

double VipsRun(const Batch& b, const std::string& tool, const std::string& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<std::string> args = {tool,
                                   std::to_string(kMargin),
                                   std::to_string(kMargin),
                                   std::to_string(b.CropW()),
                                   std::to_string(b.CropH()),
                                   out};
  for (const std::string& n : b.Names()) args.push_back(b.folder + "/" + n);
  return RunTimed(args) / b.count;
}

double MogrifyRun(const Batch& b, const std::string& tool, const std::string& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  std::string geometry = std::to_string(b.CropW()) + "x" + std::to_string(b.CropH()) + "+" +
                         std::to_string(kMargin) + "+" + std::to_string(kMargin);
  std::vector<std::string> args = {tool,     "-path",   out,        "-crop",
                                   geometry, "+repage", "-quality", "75"};
  for (const std::string& n : b.Names()) args.push_back(b.folder + "/" + n);
  return RunTimed(args) / b.count;
}

// The first of these that says it is ImageMagick's.
std::string FindMogrify() {
  for (const char* c : {"/usr/bin/mogrify-im6.q16", "/usr/bin/mogrify", "mogrify"})
    if (Output(std::string("'") + c + "' -version").find("ImageMagick") != std::string::npos)
      return c;
  return std::string();
}

struct Figures {
  std::vector<double> tavrin, process, other, floor, split, pipeline, vips, mogrify;
};

}  // namespace

int main(int argc, char** argv) {
  std::string self = fs::absolute(argv[0]).string();
  if (argc >= 4 && std::string(argv[1]) == "--batch") {
    long base = 0, peak = 0;
    bool preview = argc > 4 && std::string(argv[4]) == "--preview";
    TrimRun(argv[2], std::atoi(argv[3]), bench::kPhotoWidth, bench::kPhotoHeight, preview, &base,
            &peak);
    std::printf("%ld %ld\n", base, peak);
    return 0;
  }
  if (argc == 6 && std::string(argv[1]) == "--process") {
    TrimRun(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    return 0;
  }
  bench::StartLauncher();  // before the benchmark holds any memory of its own
  std::string dir = argc > 1 ? argv[1] : "/tmp/tavrin-batch-bench";
  if (argc > 2) rounds = std::max(1, std::atoi(argv[2]));
  std::string other = argc > 3 ? fs::absolute(argv[3]).string() : "";
  std::string work = dir + "/work", out = dir + "/out";
  Batch batches[] = {
      {"1 MP x 1", 1200, 900, 1, false, dir + "/1mp"},
      {"12 MP x 1", 4000, 3000, 1, false, dir + "/12mp"},
      {"12 MP x 5", 4000, 3000, 5, false, dir + "/12mp"},
      {"12 MP x 20", 4000, 3000, 20, false, dir + "/12mp"},
      {"12 MP x 80", 4000, 3000, 80, false, dir + "/12mp"},
      {"1 MP x 20", 1200, 900, 20, false, dir + "/1mp"},
      {"50 MP x 5", 8192, 6144, 5, false, dir + "/50mp"},
      {"17.9 MP progressive x 3", 5184, 3456, 3, true, dir + "/progressive"},
  };
  // The originals: 20 distinct photographs of each size, copied under more names for 80.
  for (const Batch& b : batches) {
    fs::create_directories(b.folder);
    for (int i = 0; i < b.count; ++i) {
      std::string path = b.folder + "/photo" + std::to_string(i) + ".jpg";
      if (fs::exists(path)) continue;
      if (i >= 20) fs::copy_file(b.folder + "/photo" + std::to_string(i % 20) + ".jpg", path);
      else bench::MakePhoto(path, i, b.width, b.height, b.progressive);
    }
  }
  std::string here = fs::path(self).parent_path();
  std::string cut = here + "/ppm_cut", vips = here + "/vips_batch", mogrify = FindMogrify();
  if (!fs::exists(vips)) vips.clear();
  std::printf("work folder %s; %u cores; load average %s", dir.c_str(),
              std::thread::hardware_concurrency(), Output("cut -d' ' -f1-3 /proc/loadavg").c_str());
  if (vips.empty())
    std::printf("skipped: libvips (no vips_batch: libvips-dev was not installed at the build)\n");
  if (mogrify.empty())
    std::printf("skipped: ImageMagick (no mogrify that says it is ImageMagick)\n");

  // Rounds interleave the contenders and the batches, so a busy machine slows each alike.
  std::vector<Figures> fig(std::size(batches));
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < std::size(batches); ++k) {
      const Batch& b = batches[k];
      Figures& f = fig[k];
      Prepare(b, work);
      f.tavrin.push_back(TrimRun(work, b.count, b.width, b.height) / b.count);
      if (round == 0) CheckOutputs(b, work + "/src", "Tavrin");
      std::string tavrinOut = out + "/tavrin";
      fs::remove_all(tavrinOut);
      fs::create_directories(out);
      fs::rename(work + "/src", tavrinOut);
      auto wholeProcess = [&](const std::string& exe) {
        Prepare(b, work);
        return RunTimed({exe, "--process", work, std::to_string(b.count), std::to_string(b.width),
                         std::to_string(b.height)}) /
               b.count;
      };
      // Round 0 runs the other build first, so this build's files are the ones checked below.
      bool otherFirst = round % 2 == 0;
      if (!other.empty() && otherFirst) {
        f.other.push_back(wholeProcess(other));
        if (round == 0) CheckOutputs(b, work + "/src", "the other build's process");
      }
      f.process.push_back(wholeProcess(self));
      if (!other.empty() && !otherFirst) f.other.push_back(wholeProcess(other));
      f.floor.push_back(FloorRun(b, out + "/floor"));
      // The split pays only for a baseline file's region (the save splits no other).
      if (!b.progressive) f.split.push_back(SplitFloorRun(b, out + "/split", 3));
      f.pipeline.push_back(PipelineRun(b, cut, out + "/pipeline"));
      if (!vips.empty()) f.vips.push_back(VipsRun(b, vips, out + "/vips"));
      if (!mogrify.empty()) f.mogrify.push_back(MogrifyRun(b, mogrify, out + "/mogrify"));
      if (round != 0) continue;
      CheckOutputs(b, work + "/src", "Tavrin process");
      CheckOutputs(b, out + "/floor", "floor");
      if (!b.progressive) {
        CheckOutputs(b, out + "/split", "split floor");
        for (const std::string& n : b.Names())
          Check(ReadFile(out + "/split/" + n) == ReadFile(out + "/floor/" + n),
                std::string(b.name) + ": the split floor's " + n + " is not the floor's");
      }
      CheckOutputs(b, out + "/pipeline", "djpeg | crop | cjpeg");
      if (!vips.empty()) CheckOutputs(b, out + "/vips", "libvips");
      if (!mogrify.empty()) CheckOutputs(b, out + "/mogrify", "mogrify");
      for (const std::string& n : b.Names())
        Check(Codestream(ReadFile(tavrinOut + "/" + n)) ==
                  Codestream(ReadFile(out + "/pipeline/" + n)),
              std::string(b.name) + ": Tavrin's " + n +
                  " is not the codestream of djpeg | crop | cjpeg");
    }
  }
  fs::remove_all(work);
  fs::remove_all(out);

  // Each ratio is the median of the rounds' own ratios: a round's contenders ran side by side.
  auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return double(NAN);
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
    return Median(r);
  };
  auto med = [](const std::vector<double>& a) { return a.empty() ? double(NAN) : Median(a); };
  std::printf(
      "\nper file, medians of %d interleaved rounds, ratios the medians of the rounds' ratios"
      " (goal: Tavrin <= 1.00 x the split floor)\n",
      rounds);
  std::printf("%-24s %8s %8s %8s %8s %8s %8s   %6s %6s %6s %6s %6s   %s\n", "batch", "Tavrin",
              "split", "floor", "djpeg|", "vips", "mogrify", "/split", "/floor", "/djpeg", "/vips",
              "/mogr", "process /djpeg|");
  for (size_t k = 0; k < std::size(batches); ++k) {
    const Figures& f = fig[k];
    std::printf(
        "%-24s %6.1fms %6.1fms %6.1fms %6.1fms %6.1fms %6.1fms   %6.2f %6.2f %6.2f %6.2f %6.2f"
        "   %5.2f (%.1f ms)\n",
        batches[k].name, med(f.tavrin), med(f.split), med(f.floor), med(f.pipeline), med(f.vips),
        med(f.mogrify), ratio(f.tavrin, f.split), ratio(f.tavrin, f.floor),
        ratio(f.tavrin, f.pipeline), ratio(f.tavrin, f.vips), ratio(f.tavrin, f.mogrify),
        ratio(f.process, f.pipeline), med(f.process));
  }
  std::printf(
      "(Tavrin: the IDOK handler, per file; split: libjpeg alone doing the save's split on 3"
      " decoding threads beside the encoder, file read to file flushed; floor: max(decode,"
      " encode) + write and flush; process: a whole process of Tavrin, start-up included, per"
      " file; djpeg|: djpeg | exact crop | cjpeg -quality 75; every process started from the"
      " launcher)\n");
  if (!other.empty()) {
    std::printf("\nwhole process, this build against %s, run in turn first in each round:\n",
                other.c_str());
    std::printf("%-24s %10s %10s   %8s %8s   %s\n", "batch", "this", "other", "/djpeg|", "/djpeg|",
                "this/other");
    for (size_t k = 0; k < std::size(batches); ++k) {
      const Figures& f = fig[k];
      std::printf("%-24s %8.1fms %8.1fms   %8.2f %8.2f   %6.3f\n", batches[k].name, med(f.process),
                  med(f.other), ratio(f.process, f.pipeline), ratio(f.other, f.pipeline),
                  ratio(f.process, f.other));
    }
  }

  // Peak memory of trim runs, each in a fresh process.
  const Batch& twelve = batches[4];
  auto peakOf = [&](int count, bool preview, long* base, long* peak) {
    Prepare(twelve, work);
    std::string cmd = Quoted(self) + " --batch " + Quoted(work) + " " + std::to_string(count) +
                      (preview ? " --preview" : "");
    FILE* p = popen(cmd.c_str(), "r");
    if (!p || std::fscanf(p, "%ld %ld", base, peak) != 2) std::exit(7);
    pclose(p);
  };
  double srcMb = double(twelve.width) * twelve.height * 4 / 1048576.0;
  double outMb = double(twelve.CropW()) * twelve.CropH() * 4 / 1048576.0;
  std::printf(
      "\npeak memory over the resident size before (goal: output %.1f MB of pixels + codec memory,"
      " whatever the batch length; with the preview, + its %.1f MB surface):\n",
      outMb, srcMb);
  for (auto [count, preview] : {std::pair{1, false}, {20, false}, {80, false}, {20, true}}) {
    long base = 0, peak = 0;
    peakOf(count, preview, &base, &peak);
    std::printf("  12 MP x %-3d %-26s %7.1f MB\n", count, preview ? "(a 12 MP preview loaded)" : "",
                (peak - base) / 1024.0);
  }
  fs::remove_all(work);
  if (failures) std::printf("%d checks failed\n", failures);
  return failures ? 1 : 0;
}
