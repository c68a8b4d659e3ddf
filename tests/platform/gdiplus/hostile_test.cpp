// Hostile files: headers that promise more than the layer's pixel cap, codec working memory
// counted against it, GDI and GDI+ agreeing on the cap, corrupt strips, and frames that reach far
// outside their canvas. Each case is a file of a few hundred bytes that used to load as Ok after
// taking gigabytes or seconds.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "tests/support/hostile_files.h"
#include "tests/platform/gdiplus/gdiplus_fixture.h"
#include "platform/base/layer/pixels.h"
#include "platform/base/testing.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using namespace gdiplus_test;

namespace {

class GdiplusHostileTest : public GdiplusTest {
 protected:
  void TearDown() override {
    plat::base::testing::SetPixelCap(plat::base::kPixelCapBytes);
    GdiplusTest::TearDown();
  }
  Status Load(const std::vector<uint8_t>& bytes, GpBitmap** bitmap) {
    WriteBytes(Path("f"), bytes);
    *bitmap = nullptr;
    return GdipCreateBitmapFromFile(WPath("f").c_str(), bitmap);
  }
  Status LoadFile(const std::string& path) {
    GpBitmap* b = nullptr;
    Status s = GdipCreateBitmapFromFile(plat::base::FromUtf8(path).c_str(), &b);
    if (b) GdipDisposeImage(b);
    return s;
  }
  // Opening reads the header only; the pixels decode at the first look at one of them. The
  // first failure of the two.
  Status Decode(const std::vector<uint8_t>& bytes) {
    GpBitmap* b = nullptr;
    Status s = Load(bytes, &b);
    if (s != Ok) {
      EXPECT_EQ(nullptr, b);
      return s;
    }
    ARGB px = 0;
    s = GdipBitmapGetPixel(b, 0, 0, &px);
    GdipDisposeImage(b);
    return s;
  }
  Status DecodeFile(const std::string& path) { return Decode(ReadBytes(path)); }
};

TEST_F(GdiplusHostileTest, HeadersPastTheCapGiveOutOfMemoryAtOnce) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"baseline JPEG claiming 23000 x 23000", hostile::JpegClaiming(23000, 23000, false)},
      {"progressive JPEG claiming 23000 x 23000", hostile::JpegClaiming(23000, 23000, true)},
      // 676 MB of pixels fit; with the 507 MB of coefficients they do not.
      {"progressive JPEG claiming 13000 x 13000", hostile::JpegClaiming(13000, 13000, true)},
      {"GIF with a 23000 x 23000 screen", hostile::GifScreen(23000, 23000)},
      {"animated WebP with a 23000 x 23000 canvas", hostile::AnimatedWebpCanvas(23000, 23000)},
      {"TIFF with one 23170 x 23170 strip", hostile::TiffOneStrip(23170, 23170)},
      // 1024 MB of pixels fit; with the 256 MB strip they do not.
      {"TIFF with one 16000 x 16000 strip", hostile::TiffOneStrip(16000, 16000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GpBitmap* b = nullptr;
    EXPECT_EQ(OutOfMemory, Load(c.bytes, &b));
    EXPECT_EQ(nullptr, b);
  }
}

// A bitmap of exactly 1 GiB is made by both; one row more is refused by both.
TEST_F(GdiplusHostileTest, GdiAndGdiplusShareTheOneGibibyteCap) {
  struct Size {
    int w, h;
    bool fits;
  } sizes[] = {{16384, 16384, true},
               {16384, 16385, false},
               {32768, 16384, false},
               {65536, 65536, false}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    GpBitmap* b = nullptr;
    EXPECT_EQ(s.fits ? Ok : OutOfMemory,
              GdipCreateBitmapFromScan0(s.w, s.h, 0, PixelFormat32bppARGB, nullptr, &b));
    if (b) GdipDisposeImage(b);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = s.w;
    bi.bmiHeader.biHeight = s.h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(s.fits, dib != nullptr);
    EXPECT_EQ(s.fits, bits != nullptr);
    if (dib) DeleteObject(dib);
  }
}

// With the cap lowered to 320 KB, 256 x 256 pixels (256 KB) fit alone but not with a progressive
// JPEG's coefficients (192 KB at 4:2:0), a lossless WebP's own copy (256 KB), a lossy WebP's crop
// window (as much, with its margin) or one 192 KB strip.
TEST_F(GdiplusHostileTest, CodecWorkingMemoryCountsAgainstTheCap) {
  JpegOptions progressive;
  progressive.progressive = true;
  WriteJpeg(Path("baseline.jpg"), 256, 256, Blocks);
  WriteJpeg(Path("progressive.jpg"), 256, 256, Blocks, progressive);
  WriteWebp(Path("lossy.webp"), 256, 256, Blocks, false);
  WriteWebp(Path("lossless.webp"), 256, 256, Blocks, true);
  WriteTiff(Path("strips.tif"), 256, 256, Blocks);  // strips of 2 rows
  TiffOptions oneStrip;
  oneStrip.rowsPerStrip = 256;
  WriteTiff(Path("one strip.tif"), 256, 256, Blocks, oneStrip);
  WritePng(Path("small.png"), 256, 256, Blocks, PngKind::Rgb8);
  WritePng(Path("a row more.png"), 256, 257, Blocks, PngKind::Rgb8);
  plat::base::testing::SetPixelCap(320 << 10);
  struct Case {
    const char* name;
    Status status;
  } cases[] = {
      {"baseline.jpg", Ok},        {"progressive.jpg", OutOfMemory},
      {"lossy.webp", OutOfMemory}, {"lossless.webp", OutOfMemory},
      {"strips.tif", Ok},          {"one strip.tif", OutOfMemory},
      {"small.png", Ok},           {"a row more.png", Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, LoadFile(Path(c.name)));
  }
  plat::base::testing::SetPixelCap(256 * 256 * 4);
  EXPECT_EQ(Ok, LoadFile(Path("small.png")));
  EXPECT_EQ(OutOfMemory, LoadFile(Path("a row more.png")));
  // The check from the header counts the pixels and the coefficients; libjpeg, told what is left,
  // counts its smaller tables as well, so a few bytes over the two still stop the decode.
  plat::base::testing::SetPixelCap(256 * 256 * 4 + 196608 + 16);
  EXPECT_EQ(Ok, LoadFile(Path("progressive.jpg")));
  EXPECT_EQ(OutOfMemory, DecodeFile(Path("progressive.jpg")));
}

// Every strip must decode: one cut short, one of garbage, or one with too little data fails the
// decode (the file opens: its header is fine), where the reader used to carry on and give Ok with
// whatever the raster held.
TEST_F(GdiplusHostileTest, TiffStripThatFailsToDecodeFailsTheDecode) {
  WriteTiff(Path("good.tif"), 7, 5, Distinct);  // LZW, strips of 2 rows
  std::vector<uint8_t> good = ReadBytes(Path("good.tif"));
  std::vector<uint32_t> offsets, counts;
  {
    TIFF* t = TIFFOpen(Path("good.tif").c_str(), "r");
    ASSERT_TRUE(t);
    uint64_t* off = nullptr;
    uint64_t* cnt = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &off));
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &cnt));
    for (uint32_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
      offsets.push_back(uint32_t(off[i]));
      counts.push_back(uint32_t(cnt[i]));
    }
    TIFFClose(t);
  }
  ASSERT_EQ(3u, offsets.size());
  std::vector<uint8_t> garbage = good;  // the middle strip's codes all name entries not yet made
  for (uint32_t i = 0; i < counts[1]; ++i) garbage[offsets[1] + i] = 0xff;
  // The last strip moved to the end of the file, so that half of it lies past the end: the
  // three offsets are found as libtiff stored them, 4 bytes each.
  std::vector<uint8_t> cut = good;
  uint32_t moved = uint32_t(good.size() - counts[2] / 2);
  bool patched = false;
  for (size_t i = 0; i + 12 <= cut.size() && !patched; ++i) {
    auto at = [&](size_t k) {
      const uint8_t* p = &cut[i + k];
      return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    };
    if (at(0) == offsets[0] && at(4) == offsets[1] && at(8) == offsets[2]) {
      for (int k = 0; k < 4; ++k) cut[i + 8 + k] = uint8_t(moved >> (8 * k));
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  GpBitmap* b = nullptr;
  ASSERT_EQ(Ok, Load(good, &b));
  GdipDisposeImage(b);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a strip of garbage", garbage},
      {"a strip cut short by the end of the file", cut},
      {"one strip with 384 of its 4096 bytes", hostile::TiffOneStrip(64, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Ok, Decode(c.bytes));
  }
  EXPECT_EQ(Ok, Decode(hostile::TiffOneStrip(64, 6)));
}

// A 65535 x 65535 frame on a 1 x 1 screen: only its first row is decoded. Cut to a tenth, the
// file still loads, since what lies past the screen's last row is never read.
TEST_F(GdiplusHostileTest, GifFrameIsDecodedOnlyAsFarAsItsScreen) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "in row order");
    std::vector<uint8_t> bomb = hostile::GifFrameBomb(65535, 65535, interlaced);
    std::vector<uint8_t> cut(bomb.begin(), bomb.begin() + long(bomb.size() / 10));
    for (const auto* bytes : {&bomb, &cut}) {
      GpBitmap* b = nullptr;
      ASSERT_EQ(Ok, Load(*bytes, &b));
      UINT w = 0, h = 0;
      GdipGetImageWidth(b, &w);
      GdipGetImageHeight(b, &h);
      EXPECT_EQ(1u, w);
      EXPECT_EQ(1u, h);
      ARGB c = 0;
      EXPECT_EQ(Ok, GdipBitmapGetPixel(b, 0, 0, &c));
      EXPECT_EQ(0xff000000u, c);  // colour 0 of the palette
      GdipDisposeImage(b);
    }
  }
  // Rows are read whole: a 64 x 64 frame on a 1 x 64 screen reads 4096 pixels for 64 shown,
  // and that reading counts against the cap.
  WriteGif(Path("wide.gif"), 64, 64, Blocks, false, 1, 64);
  plat::base::testing::SetPixelCap(20 << 10);
  EXPECT_EQ(Ok, LoadFile(Path("wide.gif")));
  plat::base::testing::SetPixelCap(8 << 10);
  EXPECT_EQ(OutOfMemory, LoadFile(Path("wide.gif")));
}

// Each scan of a progressive file is a pass over the whole image, so their number is bounded: a
// file with its second scan 600 times more is refused when it is decoded, one with it 10 times
// more still decodes.
TEST_F(GdiplusHostileTest, ProgressiveJpegWithEndlessScansIsRefused) {
  EXPECT_EQ(Ok, Decode(hostile::JpegWithRepeatedScan(10)));
  EXPECT_EQ(GenericError, Decode(hostile::JpegWithRepeatedScan(600)));
}

}  // namespace
