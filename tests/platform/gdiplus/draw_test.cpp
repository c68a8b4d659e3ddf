// New bitmaps, resolution, and drawing: a whole image into a DIB section through a device context,
// a region copied into a bitmap.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/gdiplus/gdiplus_fixture.h"
#include "platform/gdi/layer/target.h"
#include "tests/support/surface.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using namespace gdiplus_test;

namespace {

class GdiplusDrawTest : public GdiplusTest {};

TEST_F(GdiplusDrawTest, WholeImageLandsOneToOneInADibSection) {
  WritePng(Path("a.png"), 7, 5, Distinct, PngKind::Rgb8);
  std::wstring path = WPath("a.png");
  for (bool bottomUp : {true, false}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    Surface dib(7, 5, 0x00123456, bottomUp);
    ASSERT_TRUE(dib.bits);
    Bitmap image(path.c_str());
    ASSERT_EQ(Ok, image.GetLastStatus());
    Graphics g(dib.dc);
    ASSERT_EQ(Ok, g.GetLastStatus());
    EXPECT_EQ(Ok, g.DrawImage(&image, 0, 0, int(image.GetWidth()), int(image.GetHeight())));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        ASSERT_EQ(Distinct(x, y) & 0x00ffffff, dib.At(x, y)) << x << "," << y;
  }
}

TEST_F(GdiplusDrawTest, DeviceContextOriginAndClipAreHonoured) {
  // An 8 x 6 buffer whose DC draws with its origin at (2, 1), clipped to (2, 1)-(6, 4).
  WritePng(Path("a.png"), 7, 5, Distinct, PngKind::Rgb8);
  WriteJpeg(Path("a.jpg"), 7, 5, Distinct);
  for (const char* name : {"a.png", "a.jpg"}) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> buf(8 * 6, 0x00abcdef);
    HDC dc = plat::gdi::CreateTargetDC(BufferTarget(buf, 8, 6, POINT{2, 1}, RECT{2, 1, 6, 4}));
    Bitmap image(WPath(name).c_str());
    Bitmap decoded(WPath(name).c_str());
    Color c;
    decoded.GetPixel(0, 0, &c);  // decoded whole before drawing
    for (Bitmap* b : {&image, &decoded}) {
      std::fill(buf.begin(), buf.end(), 0x00abcdefu);
      Graphics g(dc);
      EXPECT_EQ(Ok, g.DrawImage(b, 0, 0, 7, 5));
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
          bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
          uint32_t want = 0x00abcdef;
          if (inside) {
            b->GetPixel(x - 2, y - 1, &c);
            want = c.GetValue() & 0x00ffffff;
          }
          ASSERT_EQ(want, buf[size_t(y) * 8 + x]) << x << "," << y;
        }
    }
    plat::gdi::DeleteTargetDC(dc);
  }
}

TEST_F(GdiplusDrawTest, AlphaIsCompositedOverTheDeviceContext) {
  // Half-transparent red, fully transparent, opaque green, over blue.
  PixelFn px = [](int x, int) { return x == 0 ? 0x80ff0000u : x == 1 ? 0x00ffffffu : 0xff00ff00u; };
  WritePng(Path("a.png"), 3, 1, px, PngKind::Rgba8);
  Surface dib(3, 1, 0x000000ff);
  GpBitmap* b = nullptr;
  ASSERT_EQ(Ok, GdipCreateBitmapFromFile(WPath("a.png").c_str(), &b));
  GpGraphics* g = nullptr;
  ASSERT_EQ(Ok, GdipCreateFromHDC(dib.dc, &g));
  EXPECT_EQ(Ok, GdipDrawImageRectI(g, b, 0, 0, 3, 1));
  EXPECT_TRUE(Near(0x0080007f, dib.At(0, 0), 1));
  EXPECT_EQ(0x000000ffu, dib.At(1, 0));
  EXPECT_EQ(0x0000ff00u, dib.At(2, 0));
  GdipDeleteGraphics(g);
  GdipDisposeImage(b);
}

TEST_F(GdiplusDrawTest, NewBitmapSizesFormatsAndFailures) {
  struct Case {
    int w, h;
    PixelFormat f;
    Status s;
    ARGB first;
  } cases[] = {
      {3, 2, PixelFormat32bppARGB, Ok, 0x00000000},
      {3, 2, PixelFormat32bppRGB, Ok, 0xff000000},
      {3, 2, PixelFormat24bppRGB, Ok, 0xff000000},
      {0, 5, PixelFormat32bppARGB, InvalidParameter, 0},
      {5, 0, PixelFormat32bppARGB, InvalidParameter, 0},
      {-1, 5, PixelFormat32bppARGB, InvalidParameter, 0},
      {5, -3, PixelFormat32bppARGB, InvalidParameter, 0},
      {100000, 100000, PixelFormat32bppARGB, OutOfMemory, 0},
      {1 << 30, 4, PixelFormat32bppARGB, OutOfMemory, 0},
      {3, 2, PixelFormat8bppIndexed, NotImplemented, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << std::hex << c.f);
    GpBitmap* b = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(c.s, GdipCreateBitmapFromScan0(c.w, c.h, 0, c.f, nullptr, &b));
    if (c.s != Ok) {
      EXPECT_EQ(nullptr, b);
      continue;
    }
    UINT w = 0, h = 0;
    GdipGetImageWidth(b, &w);
    GdipGetImageHeight(b, &h);
    EXPECT_EQ(UINT(c.w), w);
    EXPECT_EQ(UINT(c.h), h);
    ARGB px = 1;
    EXPECT_EQ(Ok, GdipBitmapGetPixel(b, c.w - 1, c.h - 1, &px));
    EXPECT_EQ(c.first, px);
    EXPECT_EQ(InvalidParameter, GdipBitmapGetPixel(b, c.w, 0, &px));
    EXPECT_EQ(InvalidParameter, GdipBitmapGetPixel(b, 0, -1, &px));
    GdipDisposeImage(b);
  }
  // The wrapper, as the program makes it.
  Bitmap bad(0, 10, PixelFormat32bppARGB);
  EXPECT_EQ(InvalidParameter, bad.GetLastStatus());
  EXPECT_EQ(0u, bad.GetWidth());
}

TEST_F(GdiplusDrawTest, CallersMemoryIsDrawnInto) {
  std::vector<uint32_t> mem(4 * 3, 0xdeadbeef);
  // Bottom-up: the first row sits at the end of the buffer, the stride is negative.
  GpBitmap* b = nullptr;
  ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(4, 3, -16, PixelFormat32bppARGB,
                                          reinterpret_cast<BYTE*>(&mem[8]), &b));
  EXPECT_EQ(Ok, GdipBitmapSetPixel(b, 1, 0, 0xff112233));
  EXPECT_EQ(0xff112233u, mem[9]);
  GdipDisposeImage(b);
  EXPECT_EQ(InvalidParameter, GdipCreateBitmapFromScan0(4, 3, 6, PixelFormat32bppARGB,
                                                        reinterpret_cast<BYTE*>(mem.data()), &b));
  EXPECT_EQ(nullptr, b);
}

TEST_F(GdiplusDrawTest, SetResolution) {
  Bitmap b(4, 4);
  EXPECT_FLOAT_EQ(96.0f, b.GetHorizontalResolution());
  EXPECT_EQ(Ok, b.SetResolution(300.0f, 150.5f));
  EXPECT_FLOAT_EQ(300.0f, b.GetHorizontalResolution());
  EXPECT_FLOAT_EQ(150.5f, b.GetVerticalResolution());
  for (REAL bad : {0.0f, -72.0f, NAN, INFINITY}) {
    EXPECT_EQ(InvalidParameter, b.SetResolution(bad, 96.0f));
    EXPECT_EQ(InvalidParameter, b.SetResolution(96.0f, bad));
  }
  EXPECT_FLOAT_EQ(300.0f, b.GetHorizontalResolution());
}

TEST_F(GdiplusDrawTest, RegionCopiedPixelForPixel) {
  WritePng(Path("src.png"), 7, 5, Distinct, PngKind::Rgb8);
  std::wstring path = WPath("src.png");
  struct Case {
    int sx, sy, w, h;
  } cases[] = {
      {2, 1, 3, 2},    // inside
      {0, 0, 7, 5},    // the whole image
      {5, 3, 4, 4},    // reaching past the right and bottom edges
      {-1, -2, 3, 4},  // starting before the left and top edges
      {9, 9, 2, 2},    // entirely outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " " << c.w << "x" << c.h);
    Bitmap src(path.c_str());
    ASSERT_EQ(Ok, src.GetLastStatus());
    Bitmap out(c.w, c.h, PixelFormat32bppARGB);
    out.SetResolution(src.GetHorizontalResolution(), src.GetVerticalResolution());
    Graphics g(&out);
    ASSERT_EQ(Ok, g.GetLastStatus());
    EXPECT_EQ(Ok, g.DrawImage(&src, 0, 0, c.sx, c.sy, c.w, c.h, UnitPixel));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        int sx = c.sx + x, sy = c.sy + y;
        bool covered = sx >= 0 && sy >= 0 && sx < 7 && sy < 5;
        Color got;
        ASSERT_EQ(Ok, out.GetPixel(x, y, &got));
        // Pixels no source pixel covers stay transparent black.
        ASSERT_EQ(covered ? Distinct(sx, sy) : 0u, got.GetValue()) << x << "," << y;
      }
  }
}

TEST_F(GdiplusDrawTest, RegionSizeFollowsTheResolutions) {
  // 300 x 150 dpi source.
  WritePng(Path("src.png"), 12, 6, Distinct, PngKind::Rgb8, false, 1, 11811, 5906);
  std::wstring path = WPath("src.png");
  Bitmap src(path.c_str());
  ASSERT_NEAR(300.0, src.GetHorizontalResolution(), 0.01);
  {  // given the source's resolution before the context is made: one to one on each axis
    Bitmap out(12, 6);
    out.SetResolution(src.GetHorizontalResolution(), src.GetVerticalResolution());
    Graphics g(&out);
    g.DrawImage(&src, 0, 0, 0, 0, 12, 6, UnitPixel);
    Color c;
    out.GetPixel(11, 5, &c);
    EXPECT_EQ(Distinct(11, 5), c.GetValue());
  }
  {  // left at 96 dpi: the region is drawn at its physical size, about a third and two thirds
    Bitmap out(12, 6);
    Graphics g(&out);
    g.DrawImage(&src, 0, 0, 0, 0, 12, 6, UnitPixel);
    Color inside, outside;
    out.GetPixel(3, 3, &inside);
    out.GetPixel(4, 4, &outside);
    EXPECT_EQ(0xffu, inside.GetAlpha());
    EXPECT_EQ(0u, outside.GetValue());
  }
}

// Smooth colours with fine detail, so chroma filtering at region edges would show.
uint32_t Photo(int x, int y) {
  uint32_t r = uint32_t(128 + 100 * std::sin(x / 9.0 + y / 17.0)),
           g = uint32_t((x * 7 + y * 3) & 255);
  uint32_t b = uint32_t(128 + 90 * std::cos((x - y) / 5.0));
  return 0xff000000u | r << 16 | g << 8 | b;
}

TEST_F(GdiplusDrawTest, PartialJpegDecodingMatchesAFullDecode) {
  JpegOptions s420, s422, s444, gray, cmyk;
  s422.vSamp = 1;
  s444.hSamp = s444.vSamp = 1;
  gray.grayscale = true;
  cmyk.adobeCmyk = true;
  struct Kind {
    const char* name;
    JpegOptions o;
  } kinds[] = {{"4:2:0", s420}, {"4:2:2", s422}, {"4:4:4", s444}, {"gray", gray}, {"cmyk", cmyk}};
  struct Region {
    int x, y, w, h;
  } regions[] = {{37, 23, 101, 77},
                 {0, 0, 203, 149},
                 {1, 1, 2, 2},
                 {150, 100, 90, 90},
                 {17, 33, 186, 116}};
  for (const auto& k : kinds) {
    WriteJpeg(Path("p.jpg"), 203, 149, Photo, k.o);
    std::wstring path = WPath("p.jpg");
    for (const auto& r : regions) {
      SCOPED_TRACE(testing::Message()
                   << k.name << " " << r.x << "," << r.y << " " << r.w << "x" << r.h);
      Bitmap partial(path.c_str()), full(path.c_str());
      Color c;
      ASSERT_EQ(Ok, full.GetPixel(0, 0, &c));  // decodes the whole image first
      Bitmap a(r.w, r.h), b(r.w, r.h);
      Graphics ga(&a), gb(&b);
      ASSERT_EQ(Ok, ga.DrawImage(&partial, 0, 0, r.x, r.y, r.w, r.h, UnitPixel));
      ASSERT_EQ(Ok, gb.DrawImage(&full, 0, 0, r.x, r.y, r.w, r.h, UnitPixel));
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
          Color ca, cb;
          a.GetPixel(x, y, &ca);
          b.GetPixel(x, y, &cb);
          ASSERT_EQ(cb.GetValue(), ca.GetValue()) << x << "," << y;
        }
    }
    // The preview's whole-image draw into a DIB section, too.
    Surface da(203, 149), db(203, 149);
    Bitmap partial(path.c_str()), full(path.c_str());
    Color c;
    full.GetPixel(0, 0, &c);
    Graphics(da.dc).DrawImage(&partial, 0, 0, 203, 149);
    Graphics(db.dc).DrawImage(&full, 0, 0, 203, 149);
    for (int i = 0; i < 203 * 149; ++i) ASSERT_EQ(db.bits[i], da.bits[i]) << k.name << " " << i;
  }
}

TEST_F(GdiplusDrawTest, BadDrawingArguments) {
  Bitmap out(4, 4);
  Bitmap src(2, 2);
  Graphics g(&out);
  GpGraphics* none = nullptr;
  EXPECT_EQ(InvalidParameter, GdipDrawImageRectI(none, nullptr, 0, 0, 1, 1));
  EXPECT_EQ(InvalidParameter, g.DrawImage(nullptr, 0, 0, 2, 2));
  EXPECT_EQ(NotImplemented, g.DrawImage(&src, 0, 0, 0, 0, 2, 2, UnitInch));
  EXPECT_EQ(Ok, g.DrawImage(&src, 0, 0, 0, 0));  // nothing to draw
  // A context on a bitmap that could not be made fails, and so does drawing with it.
  Bitmap failed(0, 0, PixelFormat32bppARGB);
  Graphics onFailed(&failed);
  EXPECT_NE(Ok, onFailed.GetLastStatus());
  EXPECT_NE(Ok, onFailed.DrawImage(&src, 0, 0, 0, 0, 2, 2, UnitPixel));
  GpGraphics* fromNull = nullptr;
  EXPECT_NE(Ok, GdipCreateFromHDC(nullptr, &fromNull));
}

}  // namespace
