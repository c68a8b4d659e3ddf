// Handles, DCs, DIB sections and the User32 fill helpers.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/backend/testing.h"
#include "platform/gdi/layer/target.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/kernel/kernel.h"
#include "tests/support/surface.h"

namespace {

using support::Surface;

BITMAPINFO Info(LONG w, LONG h, WORD bits = 32, DWORD compression = BI_RGB) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = bits;
  bi.bmiHeader.biCompression = compression;
  return bi;
}

TEST(DibSection, BottomUpRowsAndBgrxBytes) {
  Surface s(3, 2);
  SetPixel(s.dc, 0, 0, RGB(255, 0, 0));  // top-left, red
  SetPixel(s.dc, 2, 1, RGB(0, 0, 255));  // bottom-right, blue
  // Bottom-up: the top row is the last one in memory; bytes are B, G, R, X.
  EXPECT_EQ(s.bits[3], 0x00FF0000u);
  EXPECT_EQ(s.bits[2], 0x000000FFu);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(s.bits + 3);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(s.dc, 3, 0), CLR_INVALID);

  BITMAP bm{};
  ASSERT_EQ(GetObjectW(s.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmWidthBytes, 12);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, s.bits);
}

TEST(DibSection, TopDownWhenHeightIsNegative) {
  BITMAPINFO bi = Info(2, -2);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(b && bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  SetPixel(dc, 1, 0, RGB(0, 255, 0));
  EXPECT_EQ(static_cast<uint32_t*>(bits)[1], 0x0000FF00u);
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST(DibSection, RefusedSizesAndFormatsGiveNullHandleAndBits) {
  struct Case {
    const char* what;
    BITMAPINFO bi;
  } cases[] = {
      {"zero width", Info(0, 10)},
      {"zero height", Info(10, 0)},
      {"overflowing size", Info(0x7FFFFFFF, 0x7FFFFFFF)},
      {"too large for the process", Info(100000, 100000)},
      {"negative width", Info(-4, 4)},
      {"24 bits", Info(4, 4, 24)},
      {"bit fields", Info(4, 4, 32, BI_BITFIELDS)},
  };
  for (auto& c : cases) {
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP b = CreateDIBSection(nullptr, &c.bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(b, nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
}

TEST(Dc, DefaultsAndStockObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
  // A fresh memory DC holds a 1 x 1 stock bitmap and draws nowhere.
  plat::gdi::Target t;
  EXPECT_FALSE(plat::gdi::GetTarget(dc, &t));
  EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
  // Stock objects are never deleted.
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  DeleteDC(dc);
}

TEST(Dc, SelectObjectReturnsPreviousAndDeleteRefusesSelected) {
  Surface s(4, 4);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ previous = SelectObject(s.dc, red);
  EXPECT_EQ(previous, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(red));  // still selected
  EXPECT_EQ(SelectObject(s.dc, previous), red);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), 0u);
  EXPECT_EQ(SelectObject(s.dc, red), nullptr);  // a deleted handle selects nothing

  // A bitmap is selected into one memory DC at a time and cannot be deleted there.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, s.bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(s.bitmap));
  DeleteDC(other);
}

// LOGPIXELSX/Y by the caller's awareness: 96 to an unaware or GDI-scaled thread, the system DPI
// (the display's when the session began, kept when the display changes) to an aware one.
TEST(Dc, ScreenDpiFollowsTheCallersAwarenessAndSize) {
  plat::headless::SetDpi(144);
  plat::dpi::BeginSession();
  plat::headless::SetDpi(192);
  HDC dc = CreateCompatibleDC(nullptr);
  struct Row {
    DPI_AWARENESS_CONTEXT context;
    int dpi;
  };
  const Row rows[] = {{DPI_AWARENESS_CONTEXT_UNAWARE, 96},
                      {DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED, 96},
                      {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, 144},
                      {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, 144},
                      {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, 144}};
  for (const Row& r : rows) {
    plat::dpi::SetThreadContext(r.context);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), r.dpi) << reinterpret_cast<intptr_t>(r.context);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), r.dpi);
  }
  plat::dpi::ResetAwareness();
  plat::headless::SetDpi(96);
  plat::dpi::BeginSession();
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1080);
  DeleteDC(dc);
}

TEST(TargetDc, DrawsAtOriginAndStaysInsideClip) {
  std::vector<uint32_t> px(20 * 10, 0x123456);
  HDC dc =
      plat::gdi::CreateTargetDC(support::BufferTarget(px, 20, 10, POINT{5, 2}, RECT{5, 2, 15, 8}));
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 5 && x < 15 && y >= 2 && y < 8;
      ASSERT_EQ(px[y * 20 + x], inside ? 0u : 0x123456u) << x << "," << y;
    }
  // Logical (0, 0) is the buffer's origin.
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  EXPECT_EQ(px[2 * 20 + 5], 0xFF0000u);
  plat::gdi::Target back;
  ASSERT_TRUE(plat::gdi::GetTarget(dc, &back));
  EXPECT_EQ(back.origin.x, 5);
  plat::gdi::DeleteTargetDC(dc);
  EXPECT_FALSE(plat::gdi::GetTarget(dc, &back));
}

TEST(Dc, ClipFollowsTheViewportOrigin) {
  Surface s(10, 10, 0xFFFFFF);
  SetViewportOrgEx(s.dc, 2, 3, nullptr);
  EXPECT_EQ(IntersectClipRect(s.dc, 0, 0, 4, 4), SIMPLEREGION);  // device (2,3)-(6,7)
  RECT all{-50, -50, 50, 50};
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.Count(0), 16);
  EXPECT_EQ(s.At(2, 3), 0u);
  EXPECT_EQ(s.At(6, 7), 0xFFFFFFu);
  RECT box;
  EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 4);
}

TEST(UserDraw, FillRectFrameRectAndSystemColours) {
  Surface s(6, 5, 0x000000);
  RECT r{1, 1, 5, 4};
  FillRect(s.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
  EXPECT_EQ(s.Count(0xFFFFFF), 12);
  FrameRect(s.dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  EXPECT_EQ(s.Count(0x0078D7), 10);  // the ring of a 4 x 3 rectangle
  EXPECT_EQ(s.At(2, 2), 0xFFFFFFu);
  EXPECT_EQ(s.At(5, 3), 0u);  // right and bottom are exclusive
  // Windows 10's defaults: the face of every dialog and button, the selection's highlight and
  // the 3-D shades around them.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(160, 160, 160));
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(105, 105, 105));
  EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), RGB(227, 227, 227));
  EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), RGB(255, 255, 255));
  EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(UserDraw, FocusRectIsDottedAndUndoesItself) {
  Surface s(8, 6);
  s.FillPattern();
  auto before = s.Snapshot();
  RECT r{1, 1, 7, 5};
  DrawFocusRect(s.dc, &r);
  EXPECT_NE(s.Snapshot(), before);
  EXPECT_NE(s.At(1, 1), before[(6 - 1 - 1) * 8 + 1]);
  EXPECT_EQ(s.At(2, 1), before[(6 - 1 - 1) * 8 + 2]);  // every other pixel
  DrawFocusRect(s.dc, &r);
  EXPECT_EQ(s.Snapshot(), before);
}

TEST(Dc, ExtremeCoordinatesAreClippedWithoutOverflow) {
  Surface s(4, 4, 0x000000);
  const int big = 0x7FFFFFFF, small = -0x7FFFFFFF - 1;
  RECT huge{small, small, big, big};
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(FillRect(s.dc, &huge, white));
  EXPECT_EQ(s.Count(0xFFFFFF), 16);
  FrameRect(s.dc, &huge, white);
  DrawFocusRect(s.dc, &huge);
  PatBlt(s.dc, big, big, big, big, PATCOPY);
  PatBlt(s.dc, small, small, small, small, PATCOPY);
  EXPECT_EQ(SetPixel(s.dc, big, small, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc, small, big), CLR_INVALID);
  SetViewportOrgEx(s.dc, big, big, nullptr);
  EXPECT_TRUE(FillRect(s.dc, &huge, white));
  RECT text = huge;
  DrawTextW(s.dc, L"x", 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  DrawTextW(s.dc, L"x y", 3, &text, DT_CALCRECT | DT_WORDBREAK);
  ExtTextOutW(s.dc, big, big, ETO_OPAQUE | ETO_CLIPPED, &huge, L"x", 1, nullptr);
}

}  // namespace
