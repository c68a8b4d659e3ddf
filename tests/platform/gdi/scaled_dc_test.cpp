// A DC of a GDI-scaled window: the window core hands GDI a target drawn at the display's DPI for a
// 96-DPI layout, and every call maps its coordinates onto the device pixels, as the platform's GDI
// scaling draws text, lines and shapes at the monitor's resolution and stretches only bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "platform/base/layer/scale.h"
#include "tests/support/surface.h"

namespace {

using support::Surface;

// A window's buffer at dpi for a layout of w x h, with the DC's origin at logical (ox, oy).
struct Scaled {
  std::vector<uint32_t> px;
  int w, h, dpi;
  HDC dc;
  Scaled(int layoutW, int layoutH, int d, POINT origin = {0, 0}, uint32_t fill = 0)
      : w(static_cast<int>(plat::base::ToDevice(layoutW, d))),
        h(static_cast<int>(plat::base::ToDevice(layoutH, d))),
        dpi(d) {
    px.assign(static_cast<size_t>(w) * h, fill);
    plat::gdi::Target t = support::BufferTarget(px, w, h, origin, RECT{0, 0, w, h});
    t.dpi = d;
    dc = plat::gdi::CreateTargetDC(t);
  }
  ~Scaled() { plat::gdi::DeleteTargetDC(dc); }
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  long long D(long long v) const { return plat::base::ToDevice(v, dpi); }
};

TEST(ScaledDc, CoordinatesFallOnTheDevicePixelsBetweenTheirScaledEdges) {
  for (int dpi : {120, 144, 192}) {
    SCOPED_TRACE(dpi);
    Scaled s(40, 30, dpi, POINT{3, 2});
    // Two rectangles that meet at 96 DPI meet on the device too, without a gap or an overlap.
    RECT a{1, 1, 7, 5}, b{7, 1, 12, 5};
    SetROP2(s.dc, R2_XORPEN);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
    Rectangle(s.dc, a.left, a.top, a.right + 1, a.bottom + 1);
    Rectangle(s.dc, b.left, b.top, b.right + 1, b.bottom + 1);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        bool inside = x >= s.D(3 + 1) && x < s.D(3 + 12) && y >= s.D(2 + 1) && y < s.D(2 + 5);
        ASSERT_EQ(s.At(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
      }
    // The same shapes again restore every pixel, as the overlay relies on.
    Rectangle(s.dc, a.left, a.top, a.right + 1, a.bottom + 1);
    Rectangle(s.dc, b.left, b.top, b.right + 1, b.bottom + 1);
    EXPECT_EQ(std::count(s.px.begin(), s.px.end(), 0u), static_cast<long>(s.px.size()));
    // A logical pixel is its block; the clip box is told in logical coordinates.
    SetPixel(s.dc, 5, 4, RGB(255, 0, 0));
    EXPECT_EQ(s.At(static_cast<int>(s.D(8)), static_cast<int>(s.D(6))), 0xFF0000u);
    EXPECT_EQ(s.At(static_cast<int>(s.D(9)) - 1, static_cast<int>(s.D(7)) - 1), 0xFF0000u);
    EXPECT_EQ(GetPixel(s.dc, 5, 4), RGB(255, 0, 0));
    RECT box{};
    GetClipBox(s.dc, &box);
    EXPECT_EQ(box.left, -3);
    EXPECT_EQ(box.top, -2);
    EXPECT_EQ(box.right, 37);
    EXPECT_EQ(box.bottom, 28);
  }
}

// A stretch onto a scaled DC is one resample from the source to the device pixels: a 2x
// enlargement at 150 % shows every source pixel as a 3 x 3 block, also when the program's own
// rectangle is one pixel wider than twice the source (the zoom view's 175 from 87).
TEST(ScaledDc, AStretchIsOneResampleOntoTheDevice) {
  Surface src(100, 100);
  src.FillPattern();
  Scaled s(175, 175, 144);
  SetStretchBltMode(s.dc, COLORONCOLOR);
  StretchBlt(s.dc, 0, 0, 175, 175, src.dc, 5, 7, 87, 87, SRCCOPY);
  for (int y = 0; y < 258; ++y)
    for (int x = 0; x < 258; ++x)
      ASSERT_EQ(s.At(x, y), src.At(5 + x / 3, 7 + y / 3)) << x << "," << y;
  // Shrinking with HALFTONE averages the source straight onto the device pixels: four quarters of
  // 2 x 2 pixels onto one logical pixel, which is 2 x 2 device pixels at 200 %, keep their colours
  // (a stretch of the 96-DPI picture would be one grey pixel enlarged).
  Surface quarters(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) quarters.At(x, y) = (x < 2) == (y < 2) ? 0xFFFFFFu : 0x000000u;
  Scaled t(4, 4, 192);
  SetStretchBltMode(t.dc, HALFTONE);
  StretchBlt(t.dc, 0, 0, 1, 1, quarters.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(t.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(t.At(1, 0), 0x000000u);
  EXPECT_EQ(t.At(1, 1), 0xFFFFFFu);
}

// Text is laid out at 96 DPI (what the program measures) and drawn with the font made at the
// device's size, each glyph at the device pixel its 96-DPI place falls on: the pixels are those of
// the scaled font drawn directly at those places, not a stretch, and the text ends where the
// caller measured it.
TEST(ScaledDc, TextIsTheScaledFontDrawnAtTheScaledPlace) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&lf);
  lf.lfHeight = -18;
  HFONT big = CreateFontIndirectW(&lf);
  const wchar_t kLabel[] = L"ファイル数 2", kPath[] = L"C:\\Users\\tavrin\\old";
  Surface plain(4, 4);
  SelectObject(plain.dc, font);
  // Device advances of a run laid out at 96 DPI from logical x at 150 %.
  auto placed = [&](const wchar_t* text, int x) {
    int n = static_cast<int>(std::wcslen(text));
    std::vector<INT> at(n), out(n);
    SIZE size{};
    GetTextExtentExPointW(plain.dc, text, n, 0, nullptr, at.data(), &size);
    for (int i = 0; i < n; ++i)
      out[i] = static_cast<INT>(plat::base::ToDevice(x + at[i], 144) -
                                plat::base::ToDevice(x + (i ? at[i - 1] : 0), 144));
    return out;
  };
  Scaled s(200, 40, 144, POINT{0, 0}, 0xFFFFFF);
  Surface direct(s.w, s.h, 0xFFFFFF, false);
  SelectObject(s.dc, font);
  SelectObject(direct.dc, big);
  SetBkMode(s.dc, TRANSPARENT);
  SetBkMode(direct.dc, TRANSPARENT);
  RECT logical{10, 6, 190, 40};
  DrawTextW(s.dc, kLabel, -1, &logical, DT_LEFT | DT_SINGLELINE);
  ExtTextOutW(s.dc, 11, 24, 0, nullptr, kPath, static_cast<UINT>(std::wcslen(kPath)), nullptr);
  std::vector<INT> label = placed(kLabel, 10), path = placed(kPath, 11);
  ExtTextOutW(direct.dc, 15, 9, 0, nullptr, kLabel, static_cast<UINT>(label.size()), label.data());
  ExtTextOutW(direct.dc, 16, 36, 0, nullptr, kPath, static_cast<UINT>(path.size()), path.data());
  int ink = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      ASSERT_EQ(s.At(x, y), direct.At(x, y)) << x << "," << y;
      ink += s.At(x, y) != 0xFFFFFFu;
    }
  EXPECT_GT(ink, 100);
  // Measuring stays at 96 DPI, and the drawn text ends where that measure says.
  SIZE size{}, unscaled{};
  GetTextExtentPoint32W(s.dc, kPath, static_cast<int>(std::wcslen(kPath)), &size);
  GetTextExtentPoint32W(plain.dc, kPath, static_cast<int>(std::wcslen(kPath)), &unscaled);
  EXPECT_EQ(size.cx, unscaled.cx);
  int sum = 0;
  for (INT a : path) sum += a;
  EXPECT_EQ(16 + sum, plat::base::ToDevice(11 + unscaled.cx, 144));
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(direct.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(plain.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteObject(big);
}

// The hatch keeps the 8 x 8 cell of the 96-DPI coordinates, each line one device pixel wide at
// the first device pixel of its row or column.
TEST(ScaledDc, HatchLinesAreOneDevicePixelAtTheirScaledPlace) {
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    Scaled s(32, 32, dpi);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 255, 0));
    SetBkMode(s.dc, TRANSPARENT);
    RECT all{0, 0, 32, 32};
    FillRect(s.dc, &all, hatch);
    DeleteObject(hatch);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        bool row = false, col = false;
        for (int v = 3; v < 32; v += 8) row |= y == s.D(v);
        for (int v = 4; v < 32; v += 8) col |= x == s.D(v);
        ASSERT_EQ(s.At(x, y), row || col ? 0x00FF00u : 0u) << x << "," << y;
      }
  }
}

}  // namespace
