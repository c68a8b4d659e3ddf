// StretchBlt: HALFTONE area averaging when shrinking, pixel repetition when enlarging, plain
// copies at equal sizes, clipping of the source to the bitmap and of the destination to the DC.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/support/surface.h"

namespace {

using support::Surface;

uint32_t Mix(std::initializer_list<std::pair<uint32_t, int>> parts) {
  int total = 0;
  int sum[3] = {0, 0, 0};
  for (auto [p, w] : parts) {
    total += w;
    for (int c = 0; c < 3; ++c) sum[c] += static_cast<int>((p >> (8 * c)) & 0xFF) * w;
  }
  uint32_t r = 0;
  for (int c = 0; c < 3; ++c) r |= static_cast<uint32_t>((sum[c] + total / 2) / total) << (8 * c);
  return r;
}

TEST(Stretch, ModesAreKeptPerDc) {
  Surface s(1, 1);
  EXPECT_EQ(SetStretchBltMode(s.dc, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(s.dc), HALFTONE);
  EXPECT_EQ(SetStretchBltMode(s.dc, 9), 0);
  EXPECT_EQ(GetStretchBltMode(s.dc), HALFTONE);
}

TEST(Stretch, EqualSizesCopyExactly) {
  Surface src(9, 7), dst(9, 7, 0x0000FF);
  src.FillPattern();
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 1, 2, 5, 4, src.dc, 3, 1, 5, 4, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(dst.At(1 + x, 2 + y), src.At(3 + x, 1 + y));
  EXPECT_EQ(dst.At(0, 2), 0x0000FFu);
  EXPECT_EQ(dst.At(6, 2), 0x0000FFu);
}

TEST(Stretch, HalftoneShrinkAveragesTheCoveredArea) {
  // Three columns onto two: each destination pixel covers one and a half source pixels.
  Surface src(3, 2), dst(2, 1);
  const uint32_t a = 0xFF0000, b = 0x00FF00, c = 0x0000FF, d = 0x804020, e = 0x102030, f = 0xFFFFFF;
  src.At(0, 0) = a;
  src.At(1, 0) = b;
  src.At(2, 0) = c;
  src.At(0, 1) = d;
  src.At(1, 1) = e;
  src.At(2, 1) = f;
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 3, 2, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), Mix({{a, 2}, {b, 1}, {d, 2}, {e, 1}}));
  EXPECT_EQ(dst.At(1, 0), Mix({{b, 1}, {c, 2}, {e, 1}, {f, 2}}));

  // And three rows onto two.
  Surface col(1, 3), half(1, 2);
  col.At(0, 0) = a;
  col.At(0, 1) = e;
  col.At(0, 2) = c;
  SetStretchBltMode(half.dc, HALFTONE);
  StretchBlt(half.dc, 0, 0, 1, 2, col.dc, 0, 0, 1, 3, SRCCOPY);
  EXPECT_EQ(half.At(0, 0), Mix({{a, 2}, {e, 1}}));
  EXPECT_EQ(half.At(0, 1), Mix({{e, 1}, {c, 2}}));

  // Whole blocks: 2 x 2 onto one pixel is their mean, channel by channel.
  Surface big(4, 4), one(2, 2);
  big.FillPattern();
  SetStretchBltMode(one.dc, HALFTONE);
  StretchBlt(one.dc, 0, 0, 2, 2, big.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(one.At(1, 0),
            Mix({{big.At(2, 0), 1}, {big.At(3, 0), 1}, {big.At(2, 1), 1}, {big.At(3, 1), 1}}));
}

TEST(Stretch, HalftoneShrinkKeepsFlatColoursWithoutOverflow) {
  // Tall columns pass the point where packed row sums are flushed.
  Surface tall(1, 20000, 0xFFFFFF), px(1, 1);
  SetStretchBltMode(px.dc, HALFTONE);
  StretchBlt(px.dc, 0, 0, 1, 1, tall.dc, 0, 0, 1, 20000, SRCCOPY);
  EXPECT_EQ(px.At(0, 0), 0xFFFFFFu);

  Surface photo(4000, 3000, 0xC08040), preview(240, 150);
  SetStretchBltMode(preview.dc, HALFTONE);
  StretchBlt(preview.dc, 0, 0, 240, 150, photo.dc, 0, 0, 4000, 3000, SRCCOPY);
  EXPECT_EQ(preview.Count(0xC08040), 240 * 150);
}

TEST(Stretch, EnlargingRepeatsPixels) {
  // Destination pixel d of 7 shows source pixel floor((d + 0.5) * 3 / 7).
  Surface src(3, 2), dst(7, 4);
  src.FillPattern();
  SetStretchBltMode(dst.dc, HALFTONE);
  StretchBlt(dst.dc, 0, 0, 7, 4, src.dc, 0, 0, 3, 2, SRCCOPY);
  const int col[7] = {0, 0, 1, 1, 1, 2, 2};
  const int row[4] = {0, 0, 1, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(dst.At(x, y), src.At(col[x], row[y])) << x << "," << y;
}

TEST(Stretch, ZoomFactorFourShowsWholeImagePixels) {
  // A 150-pixel view at factor 4 stretches 37 source columns onto 150.
  Surface src(64, 64), dst(150, 150);
  src.FillPattern();
  SetStretchBltMode(dst.dc, HALFTONE);
  StretchBlt(dst.dc, 0, 0, 150, 150, src.dc, 10, 10, 37, 37, SRCCOPY);
  for (int x = 0; x < 150; ++x) {
    int sx = static_cast<int>((2 * x + 1) * 37 / 300);
    ASSERT_EQ(dst.At(x, 75), src.At(10 + sx, 10 + (151 * 37) / 300)) << x;
  }
}

// A source rectangle reaching outside the bitmap is clipped: the destination pixels whose centre
// maps outside are left untouched (observed on an independent implementation of the platform,
// which agrees pixel for pixel in COLORONCOLOR), and a source wholly outside draws nothing.
TEST(Stretch, SourceOutsideTheBitmapLeavesTheDestinationUntouched) {
  const uint32_t kOld = 0x123456;
  struct Case {
    const char* name;
    int mode, bitmapWidth, xs, ws, wd;  // one row: source x and width, destination width
    int untouchedLeft, untouchedRight;
  } cases[] = {
      {"enlarge 4 -> 16 from x -1", COLORONCOLOR, 4, -1, 4, 16, 4, 0},
      {"enlarge 4 -> 16 from x -1, halftone", HALFTONE, 4, -1, 4, 16, 4, 0},
      {"enlarge 3 -> 10 from x -1", COLORONCOLOR, 4, -1, 3, 10, 3, 0},
      {"shrink 8 -> 4 from x -3", COLORONCOLOR, 8, -3, 8, 4, 1, 0},
      {"shrink 8 -> 4 from x -3, halftone", HALFTONE, 8, -3, 8, 4, 1, 0},
      {"equal from x -1", HALFTONE, 4, -1, 4, 4, 1, 0},
      {"enlarge 4 -> 16 from x 2", HALFTONE, 4, 2, 4, 16, 0, 8},
      {"wholly outside", HALFTONE, 4, 10, 4, 8, 8, 0},
  };
  for (const Case& c : cases) {
    Surface src(c.bitmapWidth, 1), dst(c.wd, 1, kOld);
    for (int x = 0; x < src.w; ++x) src.At(x, 0) = 0x100000u * static_cast<uint32_t>(x + 1) + 0x10u;
    SetStretchBltMode(dst.dc, c.mode);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, c.wd, 1, src.dc, c.xs, 0, c.ws, 1, SRCCOPY)) << c.name;
    for (int x = 0; x < c.wd; ++x) {
      bool untouched = x < c.untouchedLeft || x >= c.wd - c.untouchedRight;
      EXPECT_EQ(dst.At(x, 0) == kOld, untouched) << c.name << ", column " << x;
    }
  }
}

// In the zoom view's case the pixels that are drawn are exactly those of the unclipped stretch.
TEST(Stretch, ClippedEnlargementKeepsThePlaceOfEveryPixel) {
  Surface src(20, 20), dst(150, 150, 0x123456);
  src.FillPattern();
  SetStretchBltMode(dst.dc, HALFTONE);
  StretchBlt(dst.dc, 0, 0, 150, 150, src.dc, -10, -12, 37, 37, SRCCOPY);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      int sx = (2 * x + 1) * 37 / 300 - 10, sy = (2 * y + 1) * 37 / 300 - 12;
      bool inside = sx >= 0 && sy >= 0 && sx < 20 && sy < 20;
      uint32_t want = inside ? src.At(sx, sy) : 0x123456u;
      ASSERT_EQ(dst.At(x, y), want) << x << "," << y;
    }
}

// A shrinking HALFTONE pixel that the bitmap's edge cuts averages the part inside it only.
TEST(Stretch, HalftoneShrinkAtTheEdgeAveragesWhatLiesInside) {
  Surface src(3, 2), dst(2, 1, 0x123456);
  const uint32_t a = 0xFF0000, b = 0x0000FF;
  for (int y = 0; y < 2; ++y) src.At(0, y) = a, src.At(1, y) = b, src.At(2, y) = b;
  SetStretchBltMode(dst.dc, HALFTONE);
  // Columns -1 .. 2 onto two: the first destination pixel covers -1 and 0, its centre is on 0.
  StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, -1, 0, 4, 2, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), a) << "not darkened by the outside";
  EXPECT_EQ(dst.At(1, 0), b);
}

TEST(Stretch, DestinationIsClippedAndBadSizesAreRefused) {
  Surface src(4, 4, 0xFFFFFF), dst(8, 8, 0x123456);
  SetStretchBltMode(dst.dc, HALFTONE);
  IntersectClipRect(dst.dc, 2, 2, 5, 6);
  StretchBlt(dst.dc, -10, -10, 30, 30, src.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(dst.Count(0xFFFFFF), 12);
  EXPECT_EQ(dst.At(2, 2), 0xFFFFFFu);
  EXPECT_EQ(dst.At(5, 2), 0x123456u);
  auto before = dst.Snapshot();
  EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, -4, 4, src.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 4, 0, -4, 4, SRCCOPY));
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 0, 4, SRCCOPY));
  EXPECT_EQ(dst.Snapshot(), before);
}

TEST(Stretch, AbsurdSourceRectanglesCostNoMoreThanTheBitmap) {
  Surface src(4, 4, 0xFFFFFF), dst(2, 2, 0x123456);
  struct Case {
    int mode;
    int x, y;
    uint32_t topLeft;  // what destination pixel (0, 0) shows
  } cases[] = {
      // 16 white pixels in an area of 2^60: every centre lies outside, nothing is drawn.
      {HALFTONE, 0, 0, 0x123456},
      {WHITEONBLACK, 0, 0, 0x123456},
      {BLACKONWHITE, 0, 0, 0x123456},
      {COLORONCOLOR, -2000000000, 0, 0x123456},
      {HALFTONE, -2000000000, -2000000000, 0x123456},
      // A centre on the bitmap: the one destination pixel takes what lies inside its area.
      {HALFTONE, -536870911, -536870911, 0xFFFFFF},
      {WHITEONBLACK, -536870911, -536870911, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    SetStretchBltMode(dst.dc, c.mode);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, c.x, c.y, 0x7FFFFFFF, 0x7FFFFFFF, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), c.topLeft) << c.mode << " from " << c.x;
    EXPECT_EQ(dst.At(1, 1), 0x123456u) << c.mode;
  }
}

TEST(Stretch, OtherModesPickOrCombinePixels) {
  Surface src(2, 1), dst(1, 1);
  src.At(0, 0) = 0xFF00FF;
  src.At(1, 0) = 0x00FFFF;
  struct Case {
    int mode;
    uint32_t expected;
  } cases[] = {{BLACKONWHITE, 0x0000FF}, {WHITEONBLACK, 0xFFFFFF}, {COLORONCOLOR, 0x00FFFF}};
  for (const auto& c : cases) {
    SetStretchBltMode(dst.dc, c.mode);
    StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), c.expected) << c.mode;
  }
}

}  // namespace
