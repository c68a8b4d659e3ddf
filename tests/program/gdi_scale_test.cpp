// The program on a desktop at 150 % and 200 %, through the real window path: it is GDI-scaled
// there (the layer reports Windows 10 1809 and later), so the layer draws every GDI call once at
// the display's resolution. Text is rendered at the scaled size, the zoom view's image pixels are
// blocks of whole device pixels, the hatch stays a hairline, and a click lands where it is seen.
#include <map>

#include "platform/base/layer/scale.h"
#include "platform/user/layer/input.h"
#include "platform/user/layer/scale.h"
#include "platform/user/testing.h"
#include "view_fixture.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class GdiScale : public ViewTest {};

// What the display shows of w's client area: its device pixels, rows top-down.
struct Shown {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

Shown ShownClient(HWND w) {
  Shown s;
  const uint32_t* pixels = nullptr;
  int tw = 0, th = 0;
  if (!plat::user::TopLevelPixels(GetAncestor(w, GA_ROOT), &pixels, &tw, &th)) return s;
  RECT c = ClientOf(w);
  POINT a = plat::user::ClientToPixels(w, POINT{0, 0});
  POINT b = plat::user::ClientToPixels(w, POINT{c.right, c.bottom});
  s.width = b.x - a.x;
  s.height = b.y - a.y;
  for (int y = a.y; y < b.y; ++y)
    for (int x = a.x; x < b.x; ++x)
      s.px.push_back(pixels[static_cast<size_t>(y) * tw + x] & 0xFFFFFFu);
  return s;
}

int Luminance(uint32_t p) {
  return (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
}

// The ink of a picture: the bounding box of what differs from its corner pixel, and those pixels.
struct Ink {
  RECT box{0, 0, 0, 0};
  std::vector<uint32_t> px;
};

Ink InkOf(const Shown& s) {
  Ink ink;
  uint32_t bg = s.At(0, 0);
  RECT b{s.width, s.height, 0, 0};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y) != bg)
        b = RECT{std::min<LONG>(b.left, x), std::min<LONG>(b.top, y),
                 std::max<LONG>(b.right, x + 1), std::max<LONG>(b.bottom, y + 1)};
  if (b.right <= b.left) return ink;
  ink.box = b;
  for (LONG y = b.top; y < b.bottom; ++y)
    for (LONG x = b.left; x < b.right; ++x) ink.px.push_back(s.At(x, y));
  return ink;
}

// The label's text rendered directly, into a bitmap of the label's device size with the label's
// font made at the scaled height, in the colours the screen shows: each glyph at the device pixel
// its place in the 96-DPI layout falls on, for a layout that starts at logical x `phase` (the
// scale's pattern of 1- and 2-pixel steps repeats every 2 logical pixels at 150 %).
Shown RenderedDirectly(HWND label, int dpi, uint32_t background, uint32_t ink, int phase) {
  Shown s;
  RECT c = ClientOf(label);
  s.width = MulDiv(c.right, dpi, 96) + 8;
  s.height = MulDiv(c.bottom, dpi, 96) + 8;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = s.width;
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  std::wstring text = driver::Text(label);
  HFONT own = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, own);
  std::vector<INT> at(text.size());
  SIZE size{};
  GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, at.data(),
                        &size);
  std::vector<INT> advances(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    long long from = phase + (i ? at[i - 1] : 0), to = phase + at[i];
    advances[i] = static_cast<INT>(plat::base::ToDevice(to, dpi) - plat::base::ToDevice(from, dpi));
  }
  LOGFONTW lf{};
  GetObjectW(own, sizeof lf, &lf);
  lf.lfHeight = MulDiv(lf.lfHeight, dpi, 96);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);
  auto colorref = [](uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
  HBRUSH brush = CreateSolidBrush(colorref(background));
  RECT all{0, 0, s.width, s.height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colorref(ink));
  ExtTextOutW(dc, 4, 4, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), advances.data());
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  s.px.assign(p, p + static_cast<size_t>(s.width) * s.height);
  for (uint32_t& v : s.px) v &= 0xFFFFFFu;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return s;
}

// Opened at the scale, or opened at 100 % and the setting changed while it runs: either way the
// dialog is drawn again at the new resolution (the system scales a GDI-scaled window; it hears no
// WM_DPICHANGED).
TEST_F(GdiScale, ALabelsTextIsTheTextRenderedAtTheScaledSize) {
  for (bool changed : {false, true})
    for (int dpi : {144, 192}) {
      SCOPED_TRACE(testing::Message() << dpi << (changed ? " dpi, changed while running" : " dpi"));
      ResetProgramState();
      Ink shown, direct;
      int logicalHeight = 0;
      driver::StartAtDpi(changed ? 96 : dpi);
      driver::RunWinMain(L"",
                         {[&] {
                            driver::DropFiles(Dialog(), {L"/photos/夏/a.jpg", L"/photos/夏/b.jpg"});
                            if (changed) driver::ChangeDisplayDpi(dpi);
                          },
                          [&] {
                            // The status line: a label of its own row, "ファイル数 2" now.
                            HWND label = Item(IDC_STATUS);
                            ASSERT_FALSE(driver::Text(label).empty());
                            EXPECT_EQ(plat::user::PixelDpi(label), dpi);
                            Shown screen = ShownClient(label);
                            shown = InkOf(screen);
                            ASSERT_FALSE(shown.px.empty());
                            uint32_t darkest = shown.px[0];
                            for (uint32_t p : shown.px)
                              if (Luminance(p) < Luminance(darkest)) darkest = p;
                            for (int phase = 0; phase < 2 && direct.px != shown.px; ++phase)
                              direct = InkOf(
                                  RenderedDirectly(label, dpi, screen.At(0, 0), darkest, phase));
                            TEXTMETRICW tm{};
                            HDC dc = GetDC(label);
                            HGDIOBJ old =
                                SelectObject(dc, reinterpret_cast<HFONT>(
                                                     SendMessageW(label, WM_GETFONT, 0, 0)));
                            GetTextMetricsW(dc, &tm);
                            SelectObject(dc, old);
                            ReleaseDC(label, dc);
                            logicalHeight = tm.tmHeight;
                            driver::Key(VK_ESCAPE);
                          }});
      EXPECT_EQ(shown.box.right - shown.box.left, direct.box.right - direct.box.left);
      EXPECT_EQ(shown.box.bottom - shown.box.top, direct.box.bottom - direct.box.top);
      EXPECT_TRUE(shown.px == direct.px)
          << "the label is not the text rendered at " << dpi << " dpi";
      // The program still measures at 96 DPI: its font's line is the unscaled one.
      EXPECT_LT(logicalHeight, shown.box.bottom - shown.box.top + 4);
      EXPECT_GT(shown.box.bottom - shown.box.top, logicalHeight * dpi / 96 / 2);
    }
}

// Runs of equal pixels along each row (or column) of the part of the zoom view the marker leaves
// alone, without the first and last of each line (cut by the view's edge): their lengths.
std::map<int, int> Runs(const Shown& s, int x0, int y0, int x1, int y1, bool alongRows) {
  std::map<int, int> lengths;
  int outer0 = alongRows ? y0 : x0, outer1 = alongRows ? y1 : x1;
  int inner0 = alongRows ? x0 : y0, inner1 = alongRows ? x1 : y1;
  for (int o = outer0; o < outer1; ++o) {
    std::vector<int> runs;
    int run = 1;
    for (int i = inner0 + 1; i < inner1; ++i) {
      uint32_t a = alongRows ? s.At(i - 1, o) : s.At(o, i - 1),
               b = alongRows ? s.At(i, o) : s.At(o, i);
      if (a == b) {
        ++run;
      } else {
        runs.push_back(run);
        run = 1;
      }
    }
    for (size_t k = 1; k < runs.size(); ++k) ++lengths[runs[k]];
  }
  return lengths;
}

TEST_F(GdiScale, TheZoomViewsPixelsAreSquareBlocksOfWholeDevicePixels) {
  std::wstring image = Image("pattern.png", 240, 200);
  for (int dpi : {144, 192}) {
    for (int factor : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, " << factor << "x");
      ResetProgramState();
      Shown zoom;
      SIZE logical{};
      driver::StartAtDpi(dpi);
      driver::RunWinMain(L"",
                         {[&] { driver::DropFiles(Dialog(), {image}); }, [&] { Open(0); },
                          [&] {
                            Press(factor == 1 ? IDC_ZOOM1 : factor == 2 ? IDC_ZOOM2 : IDC_ZOOM4);
                          },
                          [&] {
                            RECT r{};
                            GetWindowRect(Item(IDC_ZOOMVIEW), &r);
                            logical = {r.right - r.left, r.bottom - r.top};
                            zoom = ShownClient(Item(IDC_ZOOMVIEW));
                            driver::Key(VK_ESCAPE);
                          }});
      ASSERT_GT(zoom.width, 0);
      // The program stretches w / factor image pixels over its w logical pixels, which the
      // display has as ToDevice(w) device pixels: one resample, each image pixel a block of
      // ToDevice(w) / (w / factor) device pixels, as whole as that ratio allows.
      int sw = logical.cx / factor, sh = logical.cy / factor;
      int dw = static_cast<int>(plat::base::ToDevice(logical.cx, dpi));
      int dh = static_cast<int>(plat::base::ToDevice(logical.cy, dpi));
      int lowX = dw / sw, highX = (dw + sw - 1) / sw, lowY = dh / sh, highY = (dh + sh - 1) / sh;
      // After the load the marker hatches the bottom half: the top half shows the image alone.
      std::map<int, int> across = Runs(zoom, 0, 0, zoom.width, zoom.height / 2 - 2, true);
      std::map<int, int> down = Runs(zoom, 0, 0, zoom.width, zoom.height / 2 - 2, false);
      ASSERT_FALSE(across.empty());
      ASSERT_FALSE(down.empty());
      for (auto [len, count] : across)
        EXPECT_TRUE(len == lowX || len == highX) << "a block " << len << " wide";
      for (auto [len, count] : down)
        EXPECT_TRUE(len == lowY || len == highY) << "a block " << len << " high";
      // 2x at 150 % is 3 x 3 device pixels, 4x at 200 % 8 x 8: whole and square, every one the
      // same (the few device pixels the whole factor leaves over go to the last block, at the
      // view's far edge).
      if (factor * dpi % 96 == 0) {
        EXPECT_EQ(across.size(), 1u);
        EXPECT_EQ(down.size(), 1u);
        EXPECT_EQ(across.begin()->first, factor * dpi / 96);
        EXPECT_EQ(down.begin()->first, factor * dpi / 96);
      }
      EXPECT_EQ(across.rbegin()->first, down.rbegin()->first) << "blocks are square";
    }
  }
}

TEST_F(GdiScale, TheHatchIsOneDevicePixelWideAtItsScaledPlace) {
  std::wstring image = Image("pattern.png", 240, 200, [](int, int) { return 0xFF000000u; });
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    ResetProgramState();
    Shown preview;
    driver::StartAtDpi(dpi);
    driver::RunWinMain(L"", {[&] { driver::DropFiles(Dialog(), {image}); }, [&] { Open(0); },
                             [] {
                               TypeMargins({{IDC_TOP, L"60"}});
                             },
                             [&] {
                               preview = ShownClient(Item(IDC_PREVIEW));
                               driver::Key(VK_ESCAPE);
                             }});
    ASSERT_GT(preview.width, 0);
    ASSERT_GT(viewState.viewCropTop, 16);
    // A black picture: the top band shows the hatch's green lines on the inverted (white)
    // background. They lie on the 8 x 8 cell of the 96-DPI coordinates, each at the first device
    // pixel of its row or column: one device pixel wide, 8 scaled pixels apart.
    int bandW = static_cast<int>(plat::base::ToDevice(viewState.viewWidth - 2, dpi));
    int bandH = static_cast<int>(plat::base::ToDevice(viewState.viewCropTop - 2, dpi));
    auto lines = [&](bool rows) {
      std::vector<int> at;
      for (int i = 0; i < (rows ? bandH : bandW); ++i) {
        int green = 0, n = rows ? bandW : bandH;
        for (int j = 0; j < n; ++j)
          green += (rows ? preview.At(j, i) : preview.At(i, j)) == 0x00FF00u;
        if (green > n / 2) at.push_back(i);
      }
      return at;
    };
    for (bool rows : {true, false}) {
      std::vector<int> at = lines(rows);
      SCOPED_TRACE(rows ? "rows" : "columns");
      ASSERT_GE(at.size(), 3u);
      EXPECT_LE(at.front(), 8 * dpi / 96);
      for (size_t i = 1; i < at.size(); ++i)
        EXPECT_EQ(at[i] - at[i - 1], 8 * dpi / 96) << "at " << at[i];
    }
    // Between the lines the background is whole: every pixel of the band is line or background.
    for (int y = 0; y < bandH; ++y)
      for (int x = 0; x < bandW; ++x) {
        uint32_t p = preview.At(x, y);
        ASSERT_TRUE(p == 0x00FF00u || p == 0xFFFFFFu) << x << ", " << y;
      }
  }
}

TEST_F(GdiScale, AClickAtAControlsScaledCentreReachesIt) {
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    ResetProgramState();
    driver::StartAtDpi(dpi);
    POINT deviceCentre{};
    driver::RunWinMain(L"", {[&] {
                               // Where the 4x button shows on the screen, and a click in the middle
                               // of that, as a display reports it.
                               RECT screen = plat::user::ScreenPixelRect(Item(IDC_ZOOM4));
                               RECT top = plat::user::ScreenPixelRect(Dialog());
                               deviceCentre = {(screen.left + screen.right) / 2 - top.left,
                                               (screen.top + screen.bottom) / 2 - top.top};
                               driver::AdvanceClock(1000);
                               plat::input::MouseMove(Dialog(), deviceCentre.x, deviceCentre.y);
                               plat::input::MouseButton(Dialog(), plat::input::Button::Left, true,
                                                        deviceCentre.x, deviceCentre.y);
                               plat::input::MouseButton(Dialog(), plat::input::Button::Left, false,
                                                        deviceCentre.x, deviceCentre.y);
                             },
                             [&] {
                               POINT cursor{};
                               GetCursorPos(&cursor);
                               ScreenToClient(Item(IDC_ZOOM4), &cursor);
                               RECT c = ClientOf(Item(IDC_ZOOM4));
                               // In the program's own coordinates: the button's centre.
                               EXPECT_LE(std::abs(cursor.x - c.right / 2), 1);
                               EXPECT_LE(std::abs(cursor.y - c.bottom / 2), 1);
                               driver::Key(VK_ESCAPE);
                             }});
    EXPECT_EQ(viewState.zoomFactor, 4) << "the click did not reach the 4x button";
  }
}

}  // namespace
