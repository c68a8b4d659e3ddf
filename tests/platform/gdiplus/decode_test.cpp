// Opening image files: every decoder, bad input, resolution, stored orientation, the file not
// held open, paths that are not regular files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/gdiplus/gdiplus_fixture.h"
#include "tests/support/memory_limit.h"
#include "tests/support/surface.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using namespace gdiplus_test;

namespace {

uint32_t WithAlpha(int x, int y) {  // every alpha from 35 to 255, colours distinct
  return (Distinct(x, y) & 0x00ffffff) | uint32_t(255 - x * 30 - y * 10) << 24;
}
uint32_t Gray(int x, int y) {
  uint32_t v = uint32_t(x * 30 + y * 7) & 255;
  return 0xff000000u | v << 16 | v << 8 | v;
}
uint32_t TwoColours(int x, int y) { return (x + 2 * y) % 3 == 0 ? 0xffff0000u : 0xff0000ffu; }
uint32_t SixteenColours(int x, int y) { return Distinct((x * 3 + y) % 16, 0); }
uint32_t WithHoles(int x, int y) {  // two fully transparent corners
  return (x == 0 && y == 0) || (x == 6 && y == 4) ? 0 : Distinct(x, y);
}
uint32_t GrayBlocks(int x, int y) {
  uint32_t v = (Blocks(x, y) >> 8) & 255;  // the green channel of each block
  return 0xff000000u | v << 16 | v << 8 | v;
}

struct Opened {
  Status status;
  GpBitmap* bitmap = nullptr;
  UINT w = 0, h = 0;
};

Opened Open(const std::string& path) {
  Opened o;
  std::wstring wp = plat::base::FromUtf8(path);
  o.status = GdipCreateBitmapFromFile(wp.c_str(), &o.bitmap);
  if (o.status == Ok) {
    GdipGetImageWidth(o.bitmap, &o.w);
    GdipGetImageHeight(o.bitmap, &o.h);
  }
  return o;
}

ARGB PixelAt(GpBitmap* b, int x, int y) {
  ARGB c = 0x12345678;
  EXPECT_EQ(Ok, GdipBitmapGetPixel(b, x, y, &c));
  return c;
}

class GdiplusDecodeTest : public GdiplusTest {};

enum class Check { Exact, Near, BlockCentres };
struct DecodeCase {
  const char* name;
  std::function<void(const std::string&)> write;
  int w, h;
  PixelFn expect;
  Check check;
  int tol = 0;
  bool alpha = false;  // reported pixel format has alpha
};

TEST_F(GdiplusDecodeTest, EveryDecoderGivesStoredPixelsAsArgb) {
  auto jpeg = [](JpegOptions o, PixelFn fn = Blocks) {
    return [=](const std::string& p) { WriteJpeg(p, 48, 32, fn, o); };
  };
  auto png = [](PngKind k, PixelFn fn, bool interlace = false) {
    return [=](const std::string& p) { WritePng(p, 7, 5, fn, k, interlace); };
  };
  auto bmp = [](int bpp, bool topDown, PixelFn fn, bool bitfields = false) {
    return [=](const std::string& p) { WriteBmp(p, 7, 5, fn, bpp, topDown, bitfields); };
  };
  JpegOptions progressive, gray, cmyk;
  progressive.progressive = true;
  gray.grayscale = true;
  cmyk.adobeCmyk = true;
  TiffOptions tiffAlpha, twoPages;
  tiffAlpha.alpha = true;
  twoPages.twoPages = true;
  PixelFn onScreen = [](int x, int y) {  // a 7x5 frame at (2, 1) on a 12x8 screen
    return x >= 2 && x < 9 && y >= 1 && y < 6 ? Distinct(x - 2, y - 1) : 0u;
  };
  const DecodeCase cases[] = {
      {"jpeg baseline", jpeg({}), 48, 32, Blocks, Check::BlockCentres, 12},
      {"jpeg progressive", jpeg(progressive), 48, 32, Blocks, Check::BlockCentres, 12},
      {"jpeg grayscale", jpeg(gray, GrayBlocks), 48, 32, GrayBlocks, Check::BlockCentres, 6},
      {"jpeg adobe cmyk", jpeg(cmyk), 48, 32, Blocks, Check::BlockCentres, 12},
      {"png rgb8", png(PngKind::Rgb8, Distinct), 7, 5, Distinct, Check::Exact},
      {"png rgba8", png(PngKind::Rgba8, WithAlpha), 7, 5, WithAlpha, Check::Exact, 0, true},
      {"png rgba8 interlaced", png(PngKind::Rgba8, WithAlpha, true), 7, 5, WithAlpha, Check::Exact,
       0, true},
      {"png gray8", png(PngKind::Gray8, Gray), 7, 5, Gray, Check::Exact},
      {"png gray16", png(PngKind::Gray16, Gray), 7, 5, Gray, Check::Exact},
      {"png rgba16", png(PngKind::Rgba16, WithAlpha), 7, 5, WithAlpha, Check::Exact, 0, true},
      {"png gray+alpha",
       png(PngKind::GrayAlpha8,
           [](int x, int y) { return (Gray(x, y) & 0xffffff) | (WithAlpha(x, y) & 0xff000000); }),
       7, 5, [](int x, int y) { return (Gray(x, y) & 0xffffff) | (WithAlpha(x, y) & 0xff000000); },
       Check::Exact, 0, true},
      {"png palette+tRNS", png(PngKind::Palette8Trns, WithAlpha), 7, 5, WithAlpha, Check::Exact, 0,
       true},
      {"png with gAMA: not applied",
       [](const std::string& p) {
         WritePng(p, 7, 5, Distinct, PngKind::Rgb8, false, -1, 0, 0, 1.0);
       },
       7, 5, Distinct, Check::Exact},
      {"png gray 1-bit",
       png(PngKind::Gray1,
           [](int x, int y) { return (x + y * 2) % 3 ? 0xffffffffu : 0xff000000u; }),
       7, 5, [](int x, int y) { return (x + y * 2) % 3 ? 0xffffffffu : 0xff000000u; },
       Check::Exact},
      {"gif transparent", [](const std::string& p) { WriteGif(p, 7, 5, WithHoles, true); }, 7, 5,
       WithHoles, Check::Exact},
      {"gif interlaced",
       [](const std::string& p) { WriteGif(p, 7, 11, Distinct, false, 0, 0, 0, 0, true); }, 7, 11,
       Distinct, Check::Exact},
      {"gif frame on larger screen",
       [](const std::string& p) { WriteGif(p, 7, 5, Distinct, false, 12, 8, 2, 1); }, 12, 8,
       onScreen, Check::Exact},
      {"tiff rgb", [](const std::string& p) { WriteTiff(p, 7, 5, Distinct); }, 7, 5, Distinct,
       Check::Exact},
      {"tiff alpha", [&](const std::string& p) { WriteTiff(p, 7, 5, WithAlpha, tiffAlpha); }, 7, 5,
       WithAlpha, Check::Near, 2, true},
      {"tiff first page", [&](const std::string& p) { WriteTiff(p, 7, 5, Distinct, twoPages); }, 7,
       5, Distinct, Check::Exact},
      {"bmp 1-bit bottom-up", bmp(1, false, TwoColours), 7, 5, TwoColours, Check::Exact},
      {"bmp 4-bit top-down", bmp(4, true, SixteenColours), 7, 5, SixteenColours, Check::Exact},
      {"bmp 8-bit bottom-up", bmp(8, false, Distinct), 7, 5, Distinct, Check::Exact},
      {"bmp 16-bit 555", bmp(16, false, Distinct), 7, 5, Distinct, Check::Near, 8},
      {"bmp 24-bit bottom-up", bmp(24, false, Distinct), 7, 5, Distinct, Check::Exact},
      {"bmp 24-bit top-down", bmp(24, true, Distinct), 7, 5, Distinct, Check::Exact},
      {"bmp 32-bit, fourth byte ignored", bmp(32, false, Distinct), 7, 5, Distinct, Check::Exact},
      {"bmp 32-bit bitfields with alpha", bmp(32, true, WithAlpha, true), 7, 5, WithAlpha,
       Check::Exact, 0, true},
      {"webp lossless", [](const std::string& p) { WriteWebp(p, 7, 5, WithAlpha, true); }, 7, 5,
       WithAlpha, Check::Exact, 0, true},
      {"webp lossy", [](const std::string& p) { WriteWebp(p, 48, 32, Blocks, false); }, 48, 32,
       Blocks, Check::BlockCentres, 16},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Names say nothing: the content decides.
    std::string path = Path("image" + std::to_string(n++) + ".dat");
    c.write(path);
    Opened o = Open(path);
    ASSERT_EQ(Ok, o.status);
    EXPECT_EQ(UINT(c.w), o.w);
    EXPECT_EQ(UINT(c.h), o.h);
    PixelFormat f = 0;
    EXPECT_EQ(Ok, GdipGetImagePixelFormat(o.bitmap, &f));
    EXPECT_EQ(c.alpha, (f & PixelFormatAlpha) != 0);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (c.check == Check::BlockCentres && (x % 16 != 8 || y % 16 != 8)) continue;
        if (c.check == Check::Exact)
          ASSERT_EQ(c.expect(x, y), PixelAt(o.bitmap, x, y)) << x << "," << y;
        else ASSERT_TRUE(Near(c.expect(x, y), PixelAt(o.bitmap, x, y), c.tol)) << x << "," << y;
      }
    GdipDisposeImage(o.bitmap);
  }
}

uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xffffffff;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320 & (0 - (c & 1)));
  }
  return ~c;
}

TEST_F(GdiplusDecodeTest, BadInputFailsWithoutACrash) {
  WriteJpeg(Path("good.jpg"), 48, 32, Blocks);
  WritePng(Path("good.png"), 7, 5, Distinct, PngKind::Rgb8);
  WriteGif(Path("good.gif"), 7, 5, Distinct, false);
  WriteTiff(Path("good.tif"), 7, 5, Distinct);
  WriteBmp(Path("good.bmp"), 7, 5, Distinct, 24, false);
  WriteWebp(Path("good.webp"), 7, 5, Distinct, true);
  auto bytes = [&](const char* name) { return ReadBytes(Path(name)); };
  auto cut = [](std::vector<uint8_t> v, size_t keep) {
    v.resize(keep);
    return v;
  };

  std::vector<uint8_t> hugePng = bytes("good.png");  // IHDR claims 100000 x 100000
  for (int i = 0; i < 2; ++i) {
    uint8_t* p = &hugePng[16 + 4 * i];
    p[0] = 0, p[1] = 0x01, p[2] = 0x86, p[3] = 0xa0;
  }
  uint32_t crc = Crc(&hugePng[12], 17);
  for (int i = 0; i < 4; ++i) hugePng[29 + i] = uint8_t(crc >> (24 - 8 * i));
  std::vector<uint8_t> hugeJpeg = bytes("good.jpg");  // SOF claims 65500 x 65500
  for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i)
    if (hugeJpeg[i] == 0xff && hugeJpeg[i + 1] == 0xc0) {
      hugeJpeg[i + 5] = 0xff, hugeJpeg[i + 6] = 0xdc, hugeJpeg[i + 7] = 0xff,
                   hugeJpeg[i + 8] = 0xdc;
      break;
    }
  std::vector<uint8_t> hugeBmp = bytes("good.bmp");  // 100000 x 100000, 24-bit
  hugeBmp[18] = 0xa0, hugeBmp[19] = 0x86, hugeBmp[20] = 0x01;
  hugeBmp[22] = 0xa0, hugeBmp[23] = 0x86, hugeBmp[24] = 0x01;
  std::vector<uint8_t> tallBmp = bytes("good.bmp");  // claims more rows than the file holds
  tallBmp[22] = 50;
  std::vector<uint8_t> rleBmp = bytes("good.bmp");
  rleBmp[30] = 1;
  std::vector<uint8_t> corruptPng = bytes("good.png");
  for (size_t i = 40; i < corruptPng.size() - 12; ++i) corruptPng[i] ^= 0x5a;
  std::vector<uint8_t> zeroWidthJpeg = hugeJpeg;
  for (size_t i = 2; i + 9 < zeroWidthJpeg.size(); ++i)
    if (zeroWidthJpeg[i] == 0xff && zeroWidthJpeg[i + 1] == 0xc0) {
      zeroWidthJpeg[i + 7] = 0, zeroWidthJpeg[i + 8] = 0;
      break;
    }
  std::vector<uint8_t> text(std::begin("just some text\n"), std::end("just some text\n") - 1);

  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"text file", text},
      {"empty file", {}},
      {"jpeg signature only", {0xff, 0xd8, 0xff}},
      {"jpeg cut inside its header", cut(bytes("good.jpg"), 100)},
      {"jpeg claiming 65500 x 65500", hugeJpeg},
      {"jpeg with zero width", zeroWidthJpeg},
      {"png claiming 100000 x 100000", hugePng},
      {"png with corrupt data", corruptPng},
      {"gif cut in half", cut(bytes("good.gif"), bytes("good.gif").size() / 2)},
      {"gif header only", cut(bytes("good.gif"), 13)},
      {"tiff cut after its header", cut(bytes("good.tif"), 8)},
      {"bmp claiming 100000 x 100000", hugeBmp},
      {"bmp claiming more rows than it holds", tallBmp},
      {"bmp with RLE", rleBmp},
      {"bmp cut inside its header", cut(bytes("good.bmp"), 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("bad"), c.data);
    Opened o = Open(Path("bad"));
    EXPECT_NE(Ok, o.status);
    EXPECT_EQ(nullptr, o.bitmap);
  }
  // Opening reads the header; pixels that fail to decode fail whatever decodes them: a look at a
  // pixel, or a drawing into a DIB section.
  struct Body {
    const char* name;
    std::vector<uint8_t> data;
  } bodies[] = {
      {"png cut in half", cut(bytes("good.png"), bytes("good.png").size() / 2)},
      {"webp cut in half", cut(bytes("good.webp"), bytes("good.webp").size() / 2)},
  };
  for (const auto& c : bodies) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("bad"), c.data);
    for (bool look : {true, false}) {
      Opened o = Open(Path("bad"));
      ASSERT_EQ(Ok, o.status);
      if (look) {
        ARGB px = 0;
        EXPECT_NE(Ok, GdipBitmapGetPixel(o.bitmap, 0, 0, &px));
      } else {
        Surface dib(int(o.w), int(o.h));
        GpGraphics* g = nullptr;
        ASSERT_EQ(Ok, GdipCreateFromHDC(dib.dc, &g));
        EXPECT_NE(Ok, GdipDrawImageRectI(g, o.bitmap, 0, 0, int(o.w), int(o.h)));
        GdipDeleteGraphics(g);
      }
      GdipDisposeImage(o.bitmap);
    }
  }
  Opened missing = Open(Path("no such file.jpg"));
  EXPECT_NE(Ok, missing.status);
  Opened folder = Open(dir);
  EXPECT_NE(Ok, folder.status);

  // What the program sees through the wrapper: a failure, and a width and height of 0.
  std::wstring textPath = WPath("bad");
  WriteBytes(Path("bad"), text);
  Bitmap wrapped(textPath.c_str());
  EXPECT_NE(Ok, wrapped.GetLastStatus());
  EXPECT_EQ(0u, wrapped.GetWidth());
  EXPECT_EQ(0u, wrapped.GetHeight());
}

TEST_F(GdiplusDecodeTest, ResolutionFromTheFile) {
  auto jpegWith = [](int unit, int x, int y, std::vector<uint8_t> exif = {}, bool jfif = true) {
    return [=](const std::string& p) {
      JpegOptions o;
      o.densityUnit = unit, o.xDensity = x, o.yDensity = y, o.app1 = exif, o.jfif = jfif;
      WriteJpeg(p, 16, 16, Blocks, o);
    };
  };
  auto tiffWith = [](float x, float y, int unit) {
    return [=](const std::string& p) {
      TiffOptions o;
      o.xres = x, o.yres = y, o.resUnit = unit;
      WriteTiff(p, 4, 3, Distinct, o);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    float x, y;
  } cases[] = {
      {"jfif dpi, axes differ", jpegWith(1, 300, 150), 300, 150},
      {"jfif dots per cm", jpegWith(2, 100, 100), 254, 254},
      {"jfif aspect only: exif", jpegWith(0, 1, 1, ExifBlock(true, 72, 1, 144, 2, 2, 0)), 72, 72},
      {"no jfif: big-endian exif in cm",
       jpegWith(0, 1, 1, ExifBlock(false, 300, 1, 200, 1, 3, 0), false), 762, 508},
      {"exif without unit means inches", jpegWith(0, 1, 1, ExifBlock(true, 240, 1, 240, 1, 0, 0)),
       240, 240},
      {"jfif density wins over exif", jpegWith(1, 200, 200, ExifBlock(true, 72, 1, 72, 1, 2, 0)),
       200, 200},
      {"jfif aspect only, no exif", jpegWith(0, 1, 1), 96, 96},
      {"png pHYs in metres",
       [](const std::string& p) {
         WritePng(p, 4, 3, Distinct, PngKind::Rgb8, false, 1, 11811, 5906);
       },
       300, 150},
      {"png pHYs without unit",
       [](const std::string& p) { WritePng(p, 4, 3, Distinct, PngKind::Rgb8, false, 0, 2, 1); }, 96,
       96},
      {"png without pHYs", [](const std::string& p) { WritePng(p, 4, 3, Distinct, PngKind::Rgb8); },
       96, 96},
      {"bmp pels per metre",
       [](const std::string& p) { WriteBmp(p, 4, 3, Distinct, 24, false, false, 11811, 3780); },
       300, 96},
      {"bmp without", [](const std::string& p) { WriteBmp(p, 4, 3, Distinct, 24, false); }, 96, 96},
      {"tiff inches", tiffWith(300, 200, 2), 300, 200},
      {"tiff centimetres", tiffWith(100, 50, 3), 254, 127},
      {"tiff without unit", tiffWith(300, 300, 1), 96, 96},
      {"tiff without tags", [](const std::string& p) { WriteTiff(p, 4, 3, Distinct); }, 96, 96},
      {"gif", [](const std::string& p) { WriteGif(p, 4, 3, Distinct, false); }, 96, 96},
      {"webp", [](const std::string& p) { WriteWebp(p, 4, 3, Distinct, true); }, 96, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(Path("r"));
    Opened o = Open(Path("r"));
    ASSERT_EQ(Ok, o.status);
    REAL x = 0, y = 0;
    EXPECT_EQ(Ok, GdipGetImageHorizontalResolution(o.bitmap, &x));
    EXPECT_EQ(Ok, GdipGetImageVerticalResolution(o.bitmap, &y));
    EXPECT_NEAR(c.x, x, 0.05);
    EXPECT_NEAR(c.y, y, 0.05);
    GdipDisposeImage(o.bitmap);
  }
}

TEST_F(GdiplusDecodeTest, OrientationTagsAreNotApplied) {
  JpegOptions o;
  o.app1 = ExifBlock(true, 72, 1, 72, 1, 2, 6);  // "rotate 90 degrees" on display
  WriteJpeg(Path("rotated.jpg"), 48, 32, Blocks, o);
  Opened j = Open(Path("rotated.jpg"));
  ASSERT_EQ(Ok, j.status);
  EXPECT_EQ(48u, j.w);
  EXPECT_EQ(32u, j.h);
  EXPECT_TRUE(Near(0xffff0000, PixelAt(j.bitmap, 8, 8), 12));    // red stays top left
  EXPECT_TRUE(Near(0xff000000, PixelAt(j.bitmap, 40, 24), 12));  // black bottom right
  GdipDisposeImage(j.bitmap);

  TiffOptions t;
  t.orientation = 3;  // "bottom right"
  WriteTiff(Path("rotated.tif"), 7, 5, Distinct, t);
  Opened f = Open(Path("rotated.tif"));
  ASSERT_EQ(Ok, f.status);
  EXPECT_EQ(Distinct(0, 0), PixelAt(f.bitmap, 0, 0));
  EXPECT_EQ(Distinct(6, 4), PixelAt(f.bitmap, 6, 4));
  GdipDisposeImage(f.bitmap);
}

TEST_F(GdiplusDecodeTest, MutatedFilesNeverCrash) {
  JpegOptions progressive;
  progressive.progressive = true;
  WriteJpeg(Path("0"), 48, 32, Blocks);
  WriteJpeg(Path("1"), 48, 32, Blocks, progressive);
  WritePng(Path("2"), 7, 5, WithAlpha, PngKind::Rgba8, true);
  WriteGif(Path("3"), 7, 11, WithHoles, true, 0, 0, 0, 0, true);
  WriteTiff(Path("4"), 7, 5, Distinct);
  WriteBmp(Path("5"), 7, 5, Distinct, 8, false);
  WriteWebp(Path("6"), 7, 5, WithAlpha, true);
  const CLSID jpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  uint32_t seed = 20261222;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int f = 0; f < 7; ++f) {
    std::vector<uint8_t> good = ReadBytes(Path(std::to_string(f)));
    for (int i = 0; i < 150; ++i) {
      std::vector<uint8_t> b = good;
      for (uint32_t k = 0, n = 1 + next() % 4; k < n; ++k) b[next() % b.size()] = uint8_t(next());
      if (next() % 4 == 0) b.resize(next() % b.size());
      WriteBytes(Path("m"), b);
      GpBitmap* img = nullptr;
      if (GdipCreateBitmapFromFile(WPath("m").c_str(), &img) != Ok) {
        EXPECT_EQ(nullptr, img);
        continue;
      }
      // Whatever opened can be drawn from and saved. A region that fails to decode fails the
      // drawing when it is decoded at once (into a caller's memory, here first), or else the
      // save that decodes it.
      UINT w = 0, h = 0;
      EXPECT_EQ(Ok, GdipGetImageWidth(img, &w));
      EXPECT_EQ(Ok, GdipGetImageHeight(img, &h));
      EXPECT_GT(w, 0u);
      EXPECT_GT(h, 0u);
      std::vector<uint32_t> memory(16 * 16);
      GpBitmap* now = nullptr;
      ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(16, 16, 64, PixelFormat32bppARGB,
                                              reinterpret_cast<BYTE*>(memory.data()), &now));
      GpGraphics* gNow = nullptr;
      ASSERT_EQ(Ok, GdipGetImageGraphicsContext(now, &gNow));
      Status plain = GdipDrawImagePointRectI(gNow, img, 0, 0, 3, 2, 16, 16, UnitPixel);
      GdipDeleteGraphics(gNow);
      GdipDisposeImage(now);
      GpBitmap* out = nullptr;
      ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(16, 16, 0, PixelFormat32bppARGB, nullptr, &out));
      GpGraphics* g = nullptr;
      ASSERT_EQ(Ok, GdipGetImageGraphicsContext(out, &g));
      Status drawn = GdipDrawImagePointRectI(g, img, 0, 0, 3, 2, 16, 16, UnitPixel);
      GdipDisposeImage(img);
      EXPECT_EQ(drawn == Ok ? plain : Ok,
                GdipSaveImageToFile(out, WPath("out.jpg").c_str(), &jpeg, nullptr));
      GdipDeleteGraphics(g);
      GdipDisposeImage(out);
    }
  }
}

int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// A file too big to be held whole is read as its decode needs it; its pixels are those of the
// file held whole. The JPEG's markers (a full 64 KB one among them) run past libjpeg's first
// buffer, so the reading skips across buffers as well as filling them.
TEST_F(GdiplusDecodeTest, AFileReadAsNeededGivesThePixelsOfOneHeldWhole) {
  JpegOptions o;
  o.app1.assign(65533, 0xd9);  // 0xFF 0xD9 0xD9 ...: read as markers, it would end the image
  std::copy_n("Exif\0\0\xff", 7, o.app1.begin());
  for (size_t i = 7; i + 1 < o.app1.size(); i += 2) o.app1[i] = 0xff;
  WriteJpeg(Path("a.jpg"), 300, 200, Distinct, o);
  WritePng(Path("a.png"), 300, 200, Distinct, PngKind::Rgb8);
  WriteTiff(Path("a.tif"), 300, 200, Distinct);
  WriteBmp(Path("a.bmp"), 300, 200, Distinct, 24, false);
  for (const char* name : {"a.jpg", "a.png", "a.tif", "a.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> pixels[2];
    for (int held = 0; held < 2; ++held) {
      plat::gdiplus::testing::SetHeldWholeBytes(held ? uint64_t(1) << 40 : 0);
      Opened o = Open(Path(name));
      ASSERT_EQ(Ok, o.status);
      for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 7) pixels[held].push_back(PixelAt(o.bitmap, x, y));
      GdipDisposeImage(o.bitmap);
    }
    EXPECT_TRUE(pixels[0] == pixels[1]);
  }
  plat::gdiplus::testing::ResetHeldWholeBytes();
}

// A file is read whole and closed as it opens; one too big for that (here: any, the threshold
// lowered) is held open while its image lives, so its pixels can be read as needed, and no longer.
TEST_F(GdiplusDecodeTest, FileIsNotHeldOpen) {
  WriteJpeg(Path("a.jpg"), 48, 32, Blocks);
  WritePng(Path("a.png"), 7, 5, Distinct, PngKind::Rgb8);
  WriteTiff(Path("a.tif"), 7, 5, Distinct);
  for (bool whole : {true, false}) {
    plat::gdiplus::testing::SetHeldWholeBytes(whole ? uint64_t(1) << 40 : 0);
    for (const char* name : {"a.jpg", "a.png", "a.tif"}) {
      SCOPED_TRACE(std::string(name) + (whole ? "" : ", read as needed"));
      int before = OpenDescriptors();
      Opened o = Open(Path(name));
      ASSERT_EQ(Ok, o.status);
      EXPECT_EQ(before + (whole ? 0 : 1), OpenDescriptors());
      GdipDisposeImage(o.bitmap);
      EXPECT_EQ(before, OpenDescriptors());
    }
  }
  plat::gdiplus::testing::ResetHeldWholeBytes();
}

// A FIFO, a device and a folder fail at once. Should the load open the FIFO, it would wait for a
// writer; the helper plays that writer so the test ends either way, and says whether it was needed.
TEST_F(GdiplusDecodeTest, PathsThatAreNotRegularFilesAreRefusedUnopened) {
  std::string fifo = Path("pipe.jpg");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::atomic<bool> done{false}, openedForReading{false};
  std::thread writer([&] {
    while (!done) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds only while a reader waits
      if (fd >= 0) {
        openedForReading = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  Opened o = Open(fifo);
  done = true;
  writer.join();
  EXPECT_NE(Ok, o.status);
  EXPECT_EQ(nullptr, o.bitmap);
  EXPECT_FALSE(openedForReading) << "the load opened the FIFO and waited for a writer";

  for (const std::string& path : {std::string("/dev/null"), dir}) {
    SCOPED_TRACE(path);
    Opened other = Open(path);
    EXPECT_EQ(AccessDenied, other.status);
    EXPECT_EQ(nullptr, other.bitmap);
  }
}

// A file that is no image is known by its first bytes and not read on: 900 MB (sparse, so the
// disk is spared) fail at once with 16 MB to spare, where reading it whole first cannot.
TEST_F(GdiplusDecodeTest, FileThatIsNoImageIsNotReadPastItsSignature) {
  if (!test_limits::Measurable()) GTEST_SKIP() << "bounds are measured without the sanitizers";
  std::string path = Path("big.txt");
  WriteBytes(path, std::vector<uint8_t>(64, 'x'));
  ASSERT_EQ(0, truncate(path.c_str(), 900 << 20));
  EXPECT_TRUE(test_limits::SucceedsWithin(16 << 20, [&] {
    GpBitmap* b = nullptr;
    return GdipCreateBitmapFromFile(plat::base::FromUtf8(path).c_str(), &b) == UnknownImageFormat &&
           !b;
  }));
}

}  // namespace
