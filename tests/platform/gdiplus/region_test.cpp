// A drawing decodes only the region it draws, for every format, straight into its destination:
// it must give the pixels of the whole decode there, composed as the platform's default
// compositing mode (source over) composes them, whether onto a new bitmap (put off, then looked
// at) or into a DIB section (the preview's load), and whether the file is held whole or read as
// the decode needs it.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/gdiplus/gdiplus_fixture.h"
#include "tests/support/surface.h"

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

class GdiplusRegionTest : public GdiplusTest {
 protected:
  void TearDown() override {
    plat::gdiplus::testing::ResetHeldWholeBytes();
    GdiplusTest::TearDown();
  }
};

// Distinct colours, alpha from 0 (with a colour hidden under it) to 255.
uint32_t Translucent(int x, int y) {
  return (Distinct(x, y) & 0x00ffffff) | uint32_t((x * 37 + y * 11) % 256) << 24;
}
uint32_t Smooth(int x, int y) {
  return 0xff000000u | uint32_t(128 + (x * 3 + y) % 100) << 16 | uint32_t((x + y * 2) & 255) << 8 |
         uint32_t((x ^ y) & 255);
}
uint32_t FewColours(int x, int y) { return Distinct((x / 3 + y) % 16, 0); }
uint32_t FewTranslucent(int x, int y) {
  static const uint32_t alphas[] = {0x00u << 24, 0x40u << 24, 0xffu << 24};
  return (FewColours(x, y) & 0x00ffffff) | alphas[(x + y) % 3];
}

struct Source {
  const char* name;
  std::function<void(const std::string&)> write;
  int w, h;
};

std::vector<Source> Sources() {
  JpegOptions progressive;
  progressive.progressive = true;
  TiffOptions alpha;
  alpha.alpha = true;
  TiffOptions strips;
  strips.rowsPerStrip = 7;
  return {
      {"jpeg baseline", [](const std::string& p) { WriteJpeg(p, 203, 149, Smooth); }, 203, 149},
      {"jpeg progressive",
       [=](const std::string& p) { WriteJpeg(p, 203, 149, Smooth, progressive); }, 203, 149},
      {"png rgb", [](const std::string& p) { WritePng(p, 61, 47, Distinct, PngKind::Rgb8); }, 61,
       47},
      {"png rgba interlaced",
       [](const std::string& p) { WritePng(p, 61, 47, Translucent, PngKind::Rgba8, true); }, 61,
       47},
      {"png palette with tRNS",
       [](const std::string& p) { WritePng(p, 61, 47, FewTranslucent, PngKind::Palette8Trns); }, 61,
       47},
      {"gif interlaced frame on a larger screen",
       [](const std::string& p) { WriteGif(p, 40, 30, FewColours, false, 61, 47, 9, 5, true); }, 61,
       47},
      {"tiff in strips of 7 rows",
       [=](const std::string& p) { WriteTiff(p, 61, 47, Distinct, strips); }, 61, 47},
      {"tiff with alpha", [=](const std::string& p) { WriteTiff(p, 61, 47, Translucent, alpha); },
       61, 47},
      {"bmp 24-bit bottom-up",
       [](const std::string& p) { WriteBmp(p, 61, 47, Distinct, 24, false); }, 61, 47},
      {"bmp 4-bit top-down", [](const std::string& p) { WriteBmp(p, 61, 47, FewColours, 4, true); },
       61, 47},
      {"webp lossless with alpha",
       [](const std::string& p) { WriteWebp(p, 61, 47, Translucent, true); }, 61, 47},
      {"webp lossy", [](const std::string& p) { WriteWebp(p, 61, 47, Smooth, false); }, 61, 47},
  };
}

// The whole decode, pixel by pixel.
std::vector<uint32_t> Whole(Bitmap& b, int w, int h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color c;
      EXPECT_EQ(Ok, b.GetPixel(x, y, &c));
      px[size_t(y) * w + x] = c.GetValue();
    }
  return px;
}

// Source over an opaque device context (0x00RRGGBB), rounded as the layer rounds.
uint32_t OverOpaque(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24, r = 0;
  for (int shift = 0; shift < 24; shift += 8)
    r |= ((((s >> shift) & 255) * a + ((d >> shift) & 255) * (255 - a) + 127) / 255) << shift;
  return r;
}

TEST_F(GdiplusRegionTest, EveryFormatDrawsTheWholeDecodesPixelsOfItsRegion) {
  struct Region {
    int x, y, w, h;
  };
  int n = 0;
  for (const Source& s : Sources()) {
    std::string path = Path("source" + std::to_string(n++));
    s.write(path);
    std::wstring wpath = plat::base::FromUtf8(path);
    const Region regions[] = {{5, 3, 40, 30},   {0, 0, s.w, s.h}, {s.w / 2, s.h / 2, s.w, s.h},
                              {-4, -3, 20, 20}, {0, 7, s.w, 1},   {s.w - 1, 0, 1, s.h}};
    for (uint64_t held : {uint64_t(1) << 40, uint64_t(0)}) {
      SCOPED_TRACE(std::string(s.name) + (held ? "" : ", read as needed"));
      plat::gdiplus::testing::SetHeldWholeBytes(held);
      Bitmap whole(wpath.c_str());
      ASSERT_EQ(Ok, whole.GetLastStatus());
      std::vector<uint32_t> ref = Whole(whole, s.w, s.h);
      bool alpha = false;  // a GIF's transparency shows in its pixels, not in its indexed format
      for (uint32_t v : ref) alpha |= v >> 24 != 255;
      for (const Region& r : regions) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        Bitmap src(wpath.c_str());
        Bitmap out(r.w, r.h, PixelFormat32bppARGB);
        Graphics g(&out);
        ASSERT_EQ(Ok, g.DrawImage(&src, 0, 0, r.x, r.y, r.w, r.h, UnitPixel));
        for (int y = 0; y < r.h; ++y)
          for (int x = 0; x < r.w; ++x) {
            int sx = r.x + x, sy = r.y + y;
            uint32_t want = 0;  // transparent black where no source pixel lands
            if (sx >= 0 && sy >= 0 && sx < s.w && sy < s.h) {
              want = ref[size_t(sy) * s.w + sx];
              if (alpha && want >> 24 == 0) want = 0;  // source over transparent black
            }
            Color c;
            ASSERT_EQ(Ok, out.GetPixel(x, y, &c));
            ASSERT_EQ(want, c.GetValue()) << x << "," << y;
          }
      }
      // The preview's load: the whole image over a DIB section's pixels.
      const uint32_t under = 0x00203040;
      Surface dib(s.w, s.h, under);
      Bitmap src(wpath.c_str());
      ASSERT_EQ(Ok, Graphics(dib.dc).DrawImage(&src, 0, 0, s.w, s.h));
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          uint32_t v = ref[size_t(y) * s.w + x];
          ASSERT_EQ(alpha ? OverOpaque(v, under) : v & 0x00ffffff, dib.At(x, y)) << x << "," << y;
        }
    }
  }
}

}  // namespace
