// A file cut short or corrupt inside its pixel data: opening may read only its header, but no
// decode of it succeeds, whatever region it asks for and wherever the fault lies (above, inside
// or below the region), and so nothing partial is ever drawn or saved as if it were the picture.
// The platform refuses such a file; libjpeg alone would feed itself an end marker and fill the
// missing rows with grey.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "tests/platform/gdiplus/gdiplus_fixture.h"
#include "tests/support/surface.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using namespace gdiplus_test;

namespace {

const CLSID kJpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

class GdiplusBrokenTest : public GdiplusTest {
 protected:
  void TearDown() override {
    plat::gdiplus::testing::ResetHeldWholeBytes();
    plat::gdiplus::testing::ResetPipelineMinPixels();
    GdiplusTest::TearDown();
  }
};

constexpr int kW = 96, kH = 240;
// The crop: rows 96..143 of 240, so a cut at a quarter of the data lies above it, one at half
// inside it and one at four fifths below it.
constexpr int kX = 24, kY = 96, kCw = 48, kCh = 48;

// Sixteen colours at random: every row costs about as many bytes as the next, in every format,
// so a cut at a fraction of the data lands at about that fraction of the rows.
uint32_t Noise(int x, int y) {
  uint32_t h = uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return Distinct(int(h % 16), 0);
}

size_t Find(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> what, size_t from = 0) {
  std::vector<uint8_t> w(what);
  for (size_t i = from; i + w.size() <= b.size(); ++i)
    if (std::equal(w.begin(), w.end(), b.begin() + long(i))) return i;
  return std::string::npos;
}

// A marker a fraction of the way through the scan data, where no marker may be: the data of
// another file written over this one, say. (Garbage without a marker mostly decodes as other
// pixels: JPEG has no checksum, and nothing can tell.)
std::vector<uint8_t> JpegGarbage(std::vector<uint8_t> b, double at) {
  size_t sos = Find(b, {0xff, 0xda});
  size_t i = sos + size_t(double(b.size() - sos) * at);
  b[i] = 0xff, b[i + 1] = 0xd0;
  return b;
}

// One byte of the image data changed a fraction of the way through the file: the chunk's CRC no
// longer holds.
std::vector<uint8_t> PngFlip(std::vector<uint8_t> b, double at) {
  b[size_t(double(b.size()) * at)] ^= 0x5a;
  return b;
}

// The strip holding the row a fraction of the way down, all garbage (LZW codes that name entries
// not yet made).
std::vector<uint8_t> TiffGarbage(const std::string& path, double at) {
  std::vector<uint8_t> b = ReadBytes(path);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_TRUE(t);
  if (!t) return b;
  uint32_t strip = TIFFComputeStrip(t, uint32_t(kH * at), 0);
  uint64_t* off = nullptr;
  uint64_t* cnt = nullptr;
  TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &off);
  TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &cnt);
  for (uint64_t i = 0; i < cnt[strip]; ++i) b[off[strip] + i] = 0xff;
  TIFFClose(t);
  return b;
}

struct Source {
  const char* name;
  std::function<void(const std::string&)> write;
  // The same file corrupt inside its pixel data, a fraction of the way through; none where the
  // format has no way to tell (BMP, GIF's and WebP's codes).
  std::function<std::vector<uint8_t>(const std::string&, double)> corrupt;
};

std::vector<Source> Sources() {
  JpegOptions progressive;
  progressive.progressive = true;
  TiffOptions strips;
  strips.rowsPerStrip = 8;
  auto jpegGarbage = [](const std::string& p, double at) { return JpegGarbage(ReadBytes(p), at); };
  auto pngFlip = [](const std::string& p, double at) { return PngFlip(ReadBytes(p), at); };
  return {
      {"jpeg baseline", [](const std::string& p) { WriteJpeg(p, kW, kH, Noise); }, jpegGarbage},
      {"jpeg progressive", [=](const std::string& p) { WriteJpeg(p, kW, kH, Noise, progressive); },
       jpegGarbage},
      {"png", [](const std::string& p) { WritePng(p, kW, kH, Noise, PngKind::Rgb8); }, pngFlip},
      {"png interlaced",
       [](const std::string& p) { WritePng(p, kW, kH, Noise, PngKind::Rgb8, true); }, pngFlip},
      {"gif", [](const std::string& p) { WriteGif(p, kW, kH, Noise, false); }, nullptr},
      {"gif interlaced",
       [](const std::string& p) { WriteGif(p, kW, kH, Noise, false, 0, 0, 0, 0, true); }, nullptr},
      {"tiff, strips of 8 rows", [=](const std::string& p) { WriteTiff(p, kW, kH, Noise, strips); },
       TiffGarbage},
      {"bmp", [](const std::string& p) { WriteBmp(p, kW, kH, Noise, 24, false); }, nullptr},
      {"webp lossless", [](const std::string& p) { WriteWebp(p, kW, kH, Noise, true); }, nullptr},
      {"webp lossy", [](const std::string& p) { WriteWebp(p, kW, kH, Noise, false); }, nullptr},
  };
}

// Every way a file's pixels get decoded, each on a bitmap of its own: the preview's load (the
// whole picture into a DIB section), the crop's region into a DIB section, the crop put off onto
// a new bitmap and saved (decoded beside the encoder or before it), and a look at a pixel (the
// whole file decoded, twice: a failed decode stays failed). Ok only if every one of them is.
struct Outcome {
  bool opened = false;
  std::vector<Status> decodes;
  bool saved = false;  // the save's file exists
};

Outcome DecodeEveryWay(const std::wstring& path, const std::wstring& save) {
  Outcome o;
  auto open = [&](GpBitmap** b) { return GdipCreateBitmapFromFile(path.c_str(), b) == Ok; };
  GpBitmap* b = nullptr;
  o.opened = open(&b);
  if (!o.opened) return o;
  GdipDisposeImage(b);
  {
    open(&b);
    Surface dib(kW, kH);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(dib.dc, &g);
    o.decodes.push_back(GdipDrawImageRectI(g, b, 0, 0, kW, kH));
    GdipDeleteGraphics(g);
    GdipDisposeImage(b);
  }
  {
    open(&b);
    Surface dib(kCw, kCh);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(dib.dc, &g);
    o.decodes.push_back(GdipDrawImagePointRectI(g, b, 0, 0, kX, kY, kCw, kCh, UnitPixel));
    GdipDeleteGraphics(g);
    GdipDisposeImage(b);
  }
  for (int64_t alongside : {int64_t(1), int64_t(1) << 40}) {
    plat::gdiplus::testing::SetPipelineMinPixels(alongside);
    open(&b);
    GpBitmap* crop = nullptr;
    GdipCreateBitmapFromScan0(kCw, kCh, 0, PixelFormat32bppARGB, nullptr, &crop);
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(crop, &g);
    Status drawn = GdipDrawImagePointRectI(g, b, 0, 0, kX, kY, kCw, kCh, UnitPixel);
    GdipDeleteGraphics(g);
    GdipDisposeImage(b);
    Status saved = GdipSaveImageToFile(crop, save.c_str(), &kJpeg, nullptr);
    o.decodes.push_back(drawn != Ok ? drawn : saved);
    GdipDisposeImage(crop);
    o.saved = o.saved || Exists(plat::base::ToUtf8(save));
    std::remove(plat::base::ToUtf8(save).c_str());
  }
  open(&b);
  ARGB px = 0;
  o.decodes.push_back(GdipBitmapGetPixel(b, kX, kY, &px));
  o.decodes.push_back(GdipBitmapGetPixel(b, kX, kY, &px));
  GdipDisposeImage(b);
  return o;
}

TEST_F(GdiplusBrokenTest, AFileCutShortOrCorruptDecodesNoRegion) {
  int n = 0;
  for (const Source& s : Sources()) {
    std::string good = Path("good" + std::to_string(n++));
    s.write(good);
    std::vector<uint8_t> bytes = ReadBytes(good);
    auto cut = [&](size_t keep) {
      return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep));
    };
    // The shortest start of the file that opens: its header and nothing more. Where the format
    // keeps its directory at the end (TIFF) or its header gives the data's size (BMP), no cut
    // file opens at all.
    size_t header = 0;
    for (size_t k = 1; k < std::min<size_t>(bytes.size(), 4096) && !header; ++k) {
      WriteBytes(Path("f"), cut(k));
      GpBitmap* b = nullptr;
      if (GdipCreateBitmapFromFile(WPath("f").c_str(), &b) == Ok) header = k;
      if (b) GdipDisposeImage(b);
    }
    struct Case {
      std::string name;
      std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    if (header) cases.push_back({"header only", cut(header)});
    cases.push_back({"cut above the crop", cut(bytes.size() / 4)});
    cases.push_back({"cut inside the crop", cut(bytes.size() / 2)});
    cases.push_back({"cut below the crop", cut(bytes.size() * 4 / 5)});
    cases.push_back({"the last 4 bytes missing", cut(bytes.size() - 4)});
    if (s.corrupt) {
      cases.push_back({"corrupt above the crop", s.corrupt(good, 0.2)});
      cases.push_back({"corrupt below the crop", s.corrupt(good, 0.85)});
    }
    for (uint64_t held : {uint64_t(1) << 40, uint64_t(0)}) {
      plat::gdiplus::testing::SetHeldWholeBytes(held);
      SCOPED_TRACE(std::string(s.name) + (held ? "" : ", read as needed"));
      // The whole file decodes every way: the cases below fail for what was done to them.
      Outcome whole = DecodeEveryWay(plat::base::FromUtf8(good), WPath("crop.jpg"));
      ASSERT_TRUE(whole.opened);
      EXPECT_EQ(whole.decodes, std::vector<Status>(whole.decodes.size(), Ok));
      EXPECT_TRUE(whole.saved);
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("f"), c.data);
        Outcome o = DecodeEveryWay(WPath("f"), WPath("crop.jpg"));
        for (Status st : o.decodes) EXPECT_NE(Ok, st);
        EXPECT_FALSE(o.saved) << "a failed decode saves nothing";
      }
    }
  }
}

// What lies outside the pixel data does not fail a decode: bytes a writer left between the image
// data and the JPEG end marker (libjpeg warns of "extraneous bytes", and the pixels are all the
// file's), and anything after the end of either format's file.
TEST_F(GdiplusBrokenTest, BytesBesideThePixelDataFailNoDecode) {
  WriteJpeg(Path("a.jpg"), kW, kH, Noise);
  WritePng(Path("a.png"), kW, kH, Noise, PngKind::Rgb8);
  std::vector<uint8_t> jpeg = ReadBytes(Path("a.jpg")), png = ReadBytes(Path("a.png"));
  std::vector<uint8_t> padded = jpeg;
  padded.insert(padded.end() - 2, 64, 0x12);
  std::vector<uint8_t> jpegTail = jpeg, pngTail = png;
  for (auto* b : {&jpegTail, &pngTail}) b->insert(b->end(), 100, 0xab);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"jpeg with bytes before its end marker", padded},
      {"jpeg with bytes after its end", jpegTail},
      {"png with bytes after its end", pngTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("f"), c.data);
    Outcome o = DecodeEveryWay(WPath("f"), WPath("crop.jpg"));
    ASSERT_TRUE(o.opened);
    EXPECT_EQ(o.decodes, std::vector<Status>(o.decodes.size(), Ok));
    EXPECT_TRUE(o.saved);
  }
}

}  // namespace
