// Raster operations, hatch brushes, Rectangle and Polygon, and the property the crop overlay is
// built on: drawing the same shapes twice in XOR mode restores every pixel.
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/gdi.h"
#include "platform/gdi/layer/target.h"
#include "tests/support/surface.h"

namespace {

using support::Surface;

// The overlay's drawing attributes: XOR, the null pen and a green cross hatch.
struct XorHatch {
  HDC dc;
  HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(0, 255, 0));
  HGDIOBJ oldBrush, oldPen;
  explicit XorHatch(HDC d) : dc(d) {
    SetROP2(dc, R2_XORPEN);
    oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    oldBrush = SelectObject(dc, brush);
  }
  ~XorHatch() {
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    SetROP2(dc, R2_COPYPEN);
  }
};

TEST(Rop2, CombinesPenAndDestination) {
  struct Case {
    int rop;
    uint32_t expected;  // pen 0x00F0F0 over destination 0x3C3C00 (COLORREFs of RGB order)
  } cases[] = {
      {R2_COPYPEN, 0x00F0F0},   {R2_XORPEN, 0x3CCCF0},  {R2_NOT, 0xC3C3FF},
      {R2_NOP, 0x3C3C00},       {R2_BLACK, 0x000000},   {R2_WHITE, 0xFFFFFF},
      {R2_MERGEPEN, 0x3CFCF0},  {R2_MASKPEN, 0x003000}, {R2_NOTCOPYPEN, 0xFF0F0F},
      {R2_NOTXORPEN, 0xC3330F},
  };
  for (const auto& c : cases) {
    Surface s(3, 3, 0x3C3C00);
    HBRUSH b = CreateSolidBrush(RGB(0x00, 0xF0, 0xF0));
    HGDIOBJ ob = SelectObject(s.dc, b);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    EXPECT_EQ(SetROP2(s.dc, c.rop), R2_COPYPEN);
    EXPECT_EQ(GetROP2(s.dc), c.rop);
    Rectangle(s.dc, 0, 0, 3, 3);
    EXPECT_EQ(s.At(0, 0), c.expected) << "rop " << c.rop;
    EXPECT_EQ(s.At(2, 2), 0x3C3C00u) << "rop " << c.rop;  // outside the null-pen fill
    SelectObject(s.dc, ob);
    DeleteObject(b);
  }
  Surface s(1, 1);
  EXPECT_EQ(SetROP2(s.dc, 0), 0);
  EXPECT_EQ(SetROP2(s.dc, 17), 0);
}

TEST(RectangleShape, NullPenLeavesOutLastColumnAndRow) {
  struct Case {
    const char* what;
    int l, t, r, b;
    RECT filled;  // expected fill; empty when nothing is drawn
  } cases[] = {
      {"ordered", 1, 1, 5, 4, {1, 1, 4, 3}},
      {"unordered", 5, 4, 1, 1, {1, 1, 4, 3}},
      {"mixed order", 1, 4, 5, 1, {1, 1, 4, 3}},
      {"one column wide", 2, 1, 3, 4, {0, 0, 0, 0}},
      {"empty", 2, 2, 2, 2, {0, 0, 0, 0}},
      {"partly outside", -3, -2, 3, 2, {0, 0, 2, 1}},
      {"wholly outside", 20, 20, 30, 30, {0, 0, 0, 0}},
      {"huge", -2000000000, -2000000000, 2000000000, 2000000000, {0, 0, 8, 6}},
  };
  for (const auto& c : cases) {
    Surface s(8, 6, 0xFFFFFF);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(s.dc, c.l, c.t, c.r, c.b));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        bool in =
            x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
        ASSERT_EQ(s.At(x, y), in ? 0u : 0xFFFFFFu) << c.what << " at " << x << "," << y;
      }
  }
}

TEST(RectangleShape, PenFramesTheWholeRectangle) {
  Surface s(8, 6, 0x00FF00);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ op = SelectObject(s.dc, red);
  SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(s.dc, 1, 1, 6, 5);
  EXPECT_EQ(s.At(1, 1), 0xFF0000u);
  EXPECT_EQ(s.At(5, 4), 0xFF0000u);  // the frame's last pixel is right - 1, bottom - 1
  EXPECT_EQ(s.At(6, 4), 0x00FF00u);
  EXPECT_EQ(s.At(2, 2), 0u);
  EXPECT_EQ(s.Count(0xFF0000), 14);
  EXPECT_EQ(s.Count(0), 6);
  SelectObject(s.dc, op);
  DeleteObject(red);
}

TEST(Hatch, CrossFollowsTheDcOriginAndBackgroundMode) {
  std::vector<uint32_t> px(24 * 12, 0x123456);
  HDC dc =
      plat::gdi::CreateTargetDC(support::BufferTarget(px, 24, 12, POINT{3, 2}, RECT{0, 0, 24, 12}));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(dc, hatch);
  RECT r{0, 0, 16, 8};
  FillRect(dc, &r, hatch);
  // Lines on every eighth row and column counted from the DC's origin, in the phase Wine draws
  // with the brush origin at 0, 0: columns 4 and 12, rows 3 and 11 (the documentation leaves the
  // phase open). The rest is the background colour (white, OPAQUE).
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t want = (x % 8 == 4 || y % 8 == 3) ? 0x00FF00u : 0xFFFFFFu;
      ASSERT_EQ(px[(y + 2) * 24 + x + 3], want) << x << "," << y;
    }
  std::fill(px.begin(), px.end(), 0x123456);
  SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &r, hatch);
  EXPECT_EQ(px[(3 + 2) * 24 + 3], 0x00FF00u);
  EXPECT_EQ(px[2 * 24 + 3], 0x123456u);  // background left untouched
  SelectObject(dc, old);
  plat::gdi::DeleteTargetDC(dc);
  DeleteObject(hatch);
  EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
}

TEST(Hatch, OpaqueXorAlsoXorsTheBackground) {
  Surface s(8, 8, 0x204060);
  XorHatch x(s.dc);
  Rectangle(s.dc, 0, 0, 9, 9);
  EXPECT_EQ(s.At(4, 0), 0x204060u ^ 0x00FF00u);
  EXPECT_EQ(s.At(1, 1), 0x204060u ^ 0xFFFFFFu);
}

// Rectangles of every kind: empty, negative, unordered, partly or wholly outside, overlapping.
std::vector<RECT> ManyRects() {
  std::vector<RECT> r = {{0, 0, 0, 0},    {5, 5, 5, 9},           {3, 3, 4, 4},    {10, 2, 2, 10},
                         {-5, -5, 8, 8},  {30, 18, 45, 30},       {-10, 0, -2, 5}, {0, -1, 40, 0},
                         {39, 0, 41, 24}, {-100, -100, 200, 200}, {7, 9, 7, 3},    {0, 0, 40, 24}};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> v(-12, 52);
  for (int i = 0; i < 200; ++i) r.push_back(RECT{v(rng), v(rng), v(rng), v(rng)});
  return r;
}

TEST(XorOverlay, RectanglesDrawnTwiceRestoreEveryPixel) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Surface s(40, 24);
    s.FillPattern();
    auto before = s.Snapshot();
    XorHatch x(s.dc);
    SetBkMode(s.dc, mode);
    auto rects = ManyRects();
    for (const RECT& r : rects) Rectangle(s.dc, r.left, r.top, r.right, r.bottom);
    EXPECT_NE(s.Snapshot(), before);
    for (const RECT& r : rects) Rectangle(s.dc, r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(s.Snapshot(), before) << "background mode " << mode;
  }
}

TEST(XorOverlay, CropBandsMeetWithoutOverlapping) {
  // The four bands around a crop of (left 6, top 5, right 15, bottom 11) in a 20 x 16 view.
  const int vw = 20, vh = 16, L = 6, T = 5, R = 15, B = 11;
  Surface s(vw, vh, 0x000000);
  SetROP2(s.dc, R2_XORPEN);
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  Rectangle(s.dc, 0, 0, vw, T);
  Rectangle(s.dc, 0, T - 1, L, B + 1);
  Rectangle(s.dc, 0, B, vw, vh);
  Rectangle(s.dc, R, T - 1, vw, B + 1);
  // A pixel covered twice would be black again: the covered set is exactly the outside of the
  // crop as shown, [L - 1, R) x [T - 1, B), within [0, vw - 1) x [0, vh - 1).
  for (int y = 0; y < vh; ++y)
    for (int x = 0; x < vw; ++x) {
      bool inView = x < vw - 1 && y < vh - 1;
      bool inCrop = x >= L - 1 && x < R && y >= T - 1 && y < B;
      ASSERT_EQ(s.At(x, y), inView && !inCrop ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

std::vector<POINT> TopLeftMarker(int w, int h) {
  int hw = w / 2, hh = h / 2;
  return {{0, 0}, {w, 0}, {w, hh}, {hw, hh}, {hw, h}, {0, h}};
}
std::vector<POINT> BottomRightMarker(int w, int h) {
  int hw = w / 2, hh = h / 2;
  return {{0, hh}, {hw, hh}, {hw, 0}, {w, 0}, {w, h}, {0, h}};
}

TEST(PolygonShape, LShapesFillTheirInteriorWithExclusiveRightAndBottom) {
  const int w = 11, h = 9, hw = 5, hh = 4;
  Surface a(w + 2, h + 2, 0xFFFFFF), b(w + 2, h + 2, 0xFFFFFF);
  for (Surface* s : {&a, &b}) {
    SelectObject(s->dc, GetStockObject(NULL_PEN));
    SelectObject(s->dc, GetStockObject(BLACK_BRUSH));
  }
  auto tl = TopLeftMarker(w, h);
  auto br = BottomRightMarker(w, h);
  Polygon(a.dc, tl.data(), 6);
  Polygon(b.dc, br.data(), 6);
  for (int y = 0; y < h + 2; ++y)
    for (int x = 0; x < w + 2; ++x) {
      bool inTl = (x < w && y < hh) || (x < hw && y >= hh && y < h);
      bool inBr = (x >= hw && x < w && y < h) || (x < w && y >= hh && y < h);
      ASSERT_EQ(a.At(x, y), inTl ? 0u : 0xFFFFFFu) << "top-left " << x << "," << y;
      ASSERT_EQ(b.At(x, y), inBr ? 0u : 0xFFFFFFu) << "bottom-right " << x << "," << y;
    }
}

TEST(PolygonShape, FillModeDecidesOverlappingInteriors) {
  // A pentagram: ALTERNATE leaves the middle pentagon empty, WINDING fills it.
  POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  for (int mode : {ALTERNATE, WINDING}) {
    Surface s(41, 40, 0xFFFFFF);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(s.dc, mode);
    Polygon(s.dc, star, 5);
    EXPECT_EQ(s.At(20, 3), 0u);  // a point of the star
    EXPECT_EQ(s.At(20, 22), mode == WINDING ? 0u : 0xFFFFFFu);
  }
}

TEST(XorOverlay, MarkersDrawnTwiceRestoreEveryPixel) {
  for (int size : {1, 2, 7, 150, 151}) {
    Surface s(size + 3, size + 1);
    s.FillPattern();
    auto before = s.Snapshot();
    XorHatch x(s.dc);
    auto tl = TopLeftMarker(size, size);
    auto br = BottomRightMarker(size + 2, size - 1);
    POINT off[] = {{-4, -4}, {size + 9, -3}, {size + 9, size + 9}, {-4, size + 5}};
    for (int pass = 0; pass < 2; ++pass) {
      Polygon(s.dc, tl.data(), 6);
      Polygon(s.dc, br.data(), 6);
      Polygon(s.dc, off, 4);
      Rectangle(s.dc, size / 2, 0, size, size);
      if (pass == 0 && size > 1) {
        EXPECT_NE(s.Snapshot(), before);
      }
    }
    EXPECT_EQ(s.Snapshot(), before) << size;
  }
}

TEST(Blt, PatBltPaints) {
  Surface dst(6, 4, 0x0000FF);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ ob = SelectObject(dst.dc, red);
  PatBlt(dst.dc, 3, 2, -2, -1, PATCOPY);  // negative sizes extend left and up
  EXPECT_EQ(dst.At(1, 1), 0xFF0000u);
  EXPECT_EQ(dst.At(2, 1), 0xFF0000u);
  EXPECT_EQ(dst.Count(0xFF0000), 2);
  PatBlt(dst.dc, 0, 0, 1, 1, BLACKNESS);
  EXPECT_EQ(dst.At(0, 0), 0u);
  SelectObject(dst.dc, ob);
  DeleteObject(red);
}

}  // namespace
