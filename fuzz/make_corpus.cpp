// make_corpus: writes the seed corpus of every fuzz target, one folder per target.
//
//   make_corpus OUTPUT_FOLDER
//
// Seeds are small files in every format and variant the decoders handle (written with each
// format's own library, by the same writers the layer's tests use), the program's own dialog
// template and resource scripts, and formatter calls. Every reproducer of a fault once found
// goes in too, as a regression: the hostile images, the template that claims 65535 items or an
// 8000-point font, the format whose width is 2^31 - 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/bytes.h"
#include "tests/support/hostile_files.h"
#include "tests/support/image_files.h"
#include "tests/support/same_file.h"
#include "tests/support/template_writer.h"

using namespace support;
namespace fs = std::filesystem;

namespace {

std::string out;

std::string Dir(const std::string& target) {
  std::string d = out + "/" + target;
  fs::create_directories(d);
  return d;
}

void Save(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteBytes(Dir(target) + "/" + name, bytes);
}

uint32_t WithAlpha(int x, int y) {
  return (Distinct(x, y) & 0x00ffffff) | uint32_t(255 - x * 30 - y * 10) << 24;
}
uint32_t WithHoles(int x, int y) {
  return (x == 0 && y == 0) || (x == 6 && y == 4) ? 0 : Distinct(x, y);
}
uint32_t TwoColours(int x, int y) { return (x + y) % 2 ? 0xffff0000u : 0xff0000ffu; }

void Images() {
  std::string jpeg = Dir("image_jpeg"), png = Dir("image_png"), gif = Dir("image_gif");
  std::string tiff = Dir("image_tiff"), bmp = Dir("image_bmp"), webp = Dir("image_webp");
  JpegOptions o;
  WriteJpeg(jpeg + "/baseline.jpg", 48, 32, Blocks, o);
  o.progressive = true;
  WriteJpeg(jpeg + "/progressive.jpg", 48, 32, Blocks, o);
  o = {};
  o.grayscale = true;
  WriteJpeg(jpeg + "/gray.jpg", 33, 17, Blocks, o);
  o = {};
  o.adobeCmyk = true;
  WriteJpeg(jpeg + "/cmyk.jpg", 24, 16, Blocks, o);
  o = {};
  o.hSamp = 2, o.vSamp = 1, o.densityUnit = 1, o.xDensity = 300, o.yDensity = 150;
  WriteJpeg(jpeg + "/422-300dpi.jpg", 40, 24, Blocks, o);
  o = {};
  o.hSamp = 1, o.vSamp = 1, o.jfif = false;
  o.app1 = ExifBlock(true, 72, 1, 72, 1, 2, 6);
  WriteJpeg(jpeg + "/444-exif.jpg", 17, 9, Distinct, o);
  o.app1 = ExifBlock(false, 300, 1, 200, 1, 3, 1);
  WriteJpeg(jpeg + "/exif-big-endian.jpg", 16, 16, Blocks, o);

  int k = 0;
  for (PngKind kind :
       {PngKind::Rgb8, PngKind::Rgba8, PngKind::Gray8, PngKind::Gray16, PngKind::Rgba16,
        PngKind::GrayAlpha8, PngKind::Palette8Trns, PngKind::Gray1}) {
    PixelFn px = kind == PngKind::Palette8Trns ? PixelFn(WithHoles) : PixelFn(WithAlpha);
    WritePng(png + "/kind" + std::to_string(k) + ".png", 7, 5, px, kind, false, 1, 3780, 5906);
    WritePng(png + "/kind" + std::to_string(k) + "-interlaced.png", 9, 11, px, kind, true);
    ++k;
  }
  WritePng(png + "/gamma.png", 4, 4, Distinct, PngKind::Rgb8, false, -1, 0, 0, 0.45);

  WriteGif(gif + "/plain.gif", 7, 5, Distinct, false);
  WriteGif(gif + "/transparent-interlaced.gif", 7, 11, WithHoles, true, 0, 0, 0, 0, true);
  WriteGif(gif + "/on-a-larger-screen.gif", 5, 4, Distinct, false, 12, 9, 3, 2);
  WriteGif(gif + "/past-its-screen.gif", 8, 8, Blocks, false, 4, 4, 2, 2);

  TiffOptions t;
  WriteTiff(tiff + "/rgb.tif", 7, 5, Distinct, t);
  t.alpha = true, t.orientation = 3, t.xres = 300, t.yres = 150;
  WriteTiff(tiff + "/alpha-300dpi.tif", 7, 5, WithAlpha, t);
  t = {};
  t.twoPages = true, t.resUnit = 3, t.xres = 100, t.yres = 100;
  WriteTiff(tiff + "/two-pages.tif", 6, 4, Distinct, t);
  t = {};
  t.rowsPerStrip = 64;
  WriteTiff(tiff + "/one-strip.tif", 9, 7, Blocks, t);

  for (int bpp : {1, 4, 8, 16, 24, 32})
    for (bool topDown : {false, true})
      WriteBmp(bmp + "/" + std::to_string(bpp) + (topDown ? "-top-down" : "") + ".bmp", 7, 5,
               bpp <= 4 ? PixelFn(TwoColours) : PixelFn(Distinct), bpp, topDown, false, 3780, 3780);
  WriteBmp(bmp + "/32-bitfields-alpha.bmp", 7, 5, WithAlpha, 32, false, true);

  WriteWebp(webp + "/lossy.webp", 16, 12, Blocks, false);
  WriteWebp(webp + "/lossless-alpha.webp", 7, 5, WithAlpha, true);
  WriteWebp(webp + "/lossy-alpha.webp", 16, 12, WithAlpha, false);

  // Regressions: each once took gigabytes or seconds, or loaded garbage as Ok.
  Save("image_jpeg", "claims-23000-x-23000.jpg", hostile::JpegClaiming(23000, 23000, false));
  Save("image_jpeg", "progressive-claims-23000-x-23000.jpg",
       hostile::JpegClaiming(23000, 23000, true));
  Save("image_jpeg", "progressive-claims-13000-x-13000.jpg",
       hostile::JpegClaiming(13000, 13000, true));
  Save("image_jpeg", "second-scan-600-times-more.jpg", hostile::JpegWithRepeatedScan(600));
  Save("image_gif", "23000-x-23000-screen.gif", hostile::GifScreen(23000, 23000));
  std::vector<uint8_t> bomb = hostile::GifFrameBomb(65535, 65535, false);
  Save("image_gif", "65535-x-65535-frame-on-1-x-1.gif", bomb);
  bomb.resize(bomb.size() / 10);
  Save("image_gif", "65535-x-65535-frame-cut-short.gif", bomb);
  Save("image_gif", "65535-x-65535-interlaced-frame.gif",
       hostile::GifFrameBomb(65535, 65535, true));
  Save("image_webp", "animated-23000-x-23000-canvas.webp",
       hostile::AnimatedWebpCanvas(23000, 23000));
  Save("image_tiff", "one-23170-x-23170-strip.tif", hostile::TiffOneStrip(23170, 23170));
  Save("image_tiff", "one-16000-x-16000-strip.tif", hostile::TiffOneStrip(16000, 16000));
  Save("image_tiff", "strip-short-of-data.tif", hostile::TiffOneStrip(64, 64));
  std::vector<uint8_t> cut = hostile::TiffOneStrip(64, 6);
  cut.resize(cut.size() - 2);
  Save("image_tiff", "strip-cut-by-the-end-of-the-file.tif", cut);
}

// The crop target's seeds: a region in four bytes, then an image.
void Crops() {
  struct Seed {
    const char* from;
    const char* name;
    std::vector<uint8_t> region;
  } seeds[] = {
      {"image_jpeg", "baseline.jpg", {0, 0, 48, 32}},
      {"image_jpeg", "progressive.jpg", {2, 1, 20, 16}},
      {"image_jpeg", "cmyk.jpg", {1, 1, 30, 30}},
      {"image_png", "kind1.png", {0, 0, 7, 5}},
      {"image_gif", "transparent-interlaced.gif", {0xff, 0, 9, 9}},
      {"image_tiff", "alpha-300dpi.tif", {0, 0, 3, 2}},
      {"image_bmp", "24.bmp", {1, 1, 0, 4}},
      {"image_webp", "lossy.webp", {0, 2, 12, 8}},
  };
  for (const Seed& s : seeds) {
    std::vector<uint8_t> bytes = s.region;
    std::vector<uint8_t> image = ReadBytes(out + "/" + s.from + "/" + s.name);
    bytes.insert(bytes.end(), image.begin(), image.end());
    Save("crop", s.name, bytes);
  }
}

void Templates() {
  support::Tmpl sample(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 3, 4, 200, 100,
                       L"Tavrin", 9, L"MS Shell Dlg", 7);
  sample.Item(0x0080, IDOK, L"&Trim", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 20,
              50, 14);
  sample.Named(L"msctls_updown32", 2040, L"", WS_CHILD | WS_VISIBLE, 60, 5, 10, 12);
  sample.TitleOrdinal(0x0082, 65535, 5, WS_CHILD);
  sample.Item(0x0081, 2020, L"ab", WS_CHILD | WS_TABSTOP, -3, 7, 32, 12, {0xAA, 0xBB, 0xCC, 0xDD});
  sample.Item(0x0083, 2001, L"写真", WS_CHILD | WS_VSCROLL, 1, 2, 40, 40);
  Save("template", "sample", sample.Bytes());
  Save("template", "no-font", support::Tmpl(WS_POPUP, 0, 0, 10, 10, L"").Bytes());
  // The program's own DLG1, as its resource script compiles.
  HRSRC res = FindResourceW(nullptr, L"DLG1", RT_DIALOG);
  if (res) {
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, res)));
    Save("template", "DLG1", std::vector<uint8_t>(p, p + SizeofResource(nullptr, res)));
  }
  // Regressions: room for 65535 items before any was read; an 8000-point font's glyphs kept.
  std::vector<uint8_t> claims = sample.Bytes();
  claims[8] = 0xff, claims[9] = 0xff;
  Save("template", "claims-65535-items", claims);
  support::Tmpl huge(WS_POPUP | DS_SETFONT, 0, 0, 100, 50, L"ファイル数 トリム 上下左右", 8000);
  huge.Item(0x0080, IDOK, L"トリム", WS_CHILD | WS_VISIBLE, 1, 1, 40, 14);
  Save("template", "8000-point-font", huge.Bytes());
}

// A resource script with its quoted #include replaced by the header's text, so it stands alone.
std::vector<uint8_t> Inlined(const std::string& script, const std::string& header,
                             const std::string& name) {
  std::ifstream s(script), h(header);
  std::stringstream text, head;
  head << h.rdbuf();
  for (std::string line; std::getline(s, line);)
    text << (line == "#include \"" + name + "\"" ? head.str() : line) << "\n";
  std::string all = text.str();
  return std::vector<uint8_t>(all.begin(), all.end());
}

void Scripts(const std::string& source) {
  Save("rc", "tavrin.rc",
       Inlined(source + "/res/tavrin.rc", source + "/res/resource.h", "resource.h"));
  Save("rc", "fixture.rc",
       Inlined(source + "/tests/tools/rccompile/fixture.rc",
               source + "/tests/tools/rccompile/fixture_ids.h", "fixture_ids.h"));
}

// Formatter seeds, in the printf target's layout: room - 1, literal length and text, flags,
// shape (bit 0 width from the arguments, 1 precision from them, 2 width given, 3 precision
// given), width and precision (4 bytes each, big-endian), letter, value (8 bytes), string.
std::vector<uint8_t> Format(uint8_t room, const std::string& literal, uint8_t flags, uint8_t shape,
                            int32_t width, int32_t precision, uint8_t letter, int64_t value,
                            const std::string& text = "") {
  std::vector<uint8_t> b{room, uint8_t(literal.size())};
  for (char c : literal) b.push_back(uint8_t(c - 0x20));
  b.push_back(flags);
  b.push_back(shape);
  for (int32_t v : {width, precision})
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  b.push_back(letter);
  for (int i = 7; i >= 0; --i) b.push_back(uint8_t(uint64_t(value) >> (8 * i)));
  b.push_back(uint8_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

void Formats() {
  Save("printf", "count", Format(255, "n ", 0, 0, 0, 0, 1, 12345));
  Save("printf", "size-label", Format(255, "s ", 0x10, 0xc, 4, 4, 0, 7));
  Save("printf", "cut-short", Format(7, "abcdef", 0, 4, 9, 0, 0, -42));
  Save("printf", "string", Format(20, "", 0x01, 0x5, 12, 0, 16, 0, "photo.jpg"));
  Save("printf", "double", Format(40, "", 0x10, 0xe, 0, 3, 11, 0x400921fb54442d18));
  // Regressions: the whole result built before it was cut to the buffer.
  Save("printf", "width-2^31-1-on-16", Format(15, "", 0, 0x1, 0x7fffffff, 0, 0, 7));
  Save("printf", "precision-2^31-1-on-16",
       Format(15, "", 0, 0x2, 0, 0x7fffffff, 11, 0x3ff8000000000000));
}

// The paths target's input (fuzz/paths.cpp): two host names, then a start and a backup folder
// (indexes into the tree's lists), a trailing separator or not, and names from the tree's list,
// each after a separator.
void Paths() {
  const auto& names = support::SameFileNames();
  auto index = [](const auto& list, const std::wstring& item) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == item) return uint8_t(i);
    std::fprintf(stderr, "make_corpus: no %ls in the paths target's lists\n", item.c_str());
    std::exit(1);
  };
  struct Seed {
    const char* name;
    std::string host;
    size_t start, folder;
    bool trailing;
    std::vector<std::wstring> parts;
  };
  const Seed seeds[] = {
      {"dot-dot-after-a-link", "x\\b.jpg", 3, 0, false, {L"sub", L"..", L"a.jpg"}},
      {"a-folder-ending-in-a-period", "Vol.", 3, 3, false, {L"Vol.", L"a.jpg"}},
      {"drive-path-with-a-period", "b.jpg ", 0, 1, false, {L"Vol.", L"a.jpg"}},
      {"a-backslash-in-a-name",
       "\xFF\xFE",
       4,
       4,
       false,
       {L"x\xF05C"
        L"b.jpg"}},
      {"relative-with-a-trailing-blank", "\xEF\x81\x9C", 5, 5, false, {L"b.jpg "}},
      {"a-drive-root", "C:", 0, 2, true, {L"."}},
      {"a-colon-in-a-name",
       "a:b.jpg",
       3,
       2,
       false,
       {L"x\xF03A"
        L"b.jpg"}},
      {"through-a-link-to-a-folder", "a", 7, 6, true, {L"lnk", L"dir", L"..", L"a.jpg"}},
  };
  for (const Seed& s : seeds) {
    std::vector<uint8_t> bytes = {uint8_t(s.host.size())};
    bytes.insert(bytes.end(), s.host.begin(), s.host.end());
    bytes.insert(bytes.end(),
                 {0, 'y', uint8_t(s.start), uint8_t(s.folder), uint8_t(s.trailing ? 1 : 0)});
    for (const std::wstring& part : s.parts) bytes.insert(bytes.end(), {0, index(names, part)});
    Save("paths", s.name, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus OUTPUT_FOLDER\n");
    return 2;
  }
  out = argv[1];
  Images();
  Crops();
  Templates();
  Scripts(TAVRIN_SOURCE_DIR);
  Formats();
  Paths();
  return 0;
}
