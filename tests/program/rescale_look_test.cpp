// What the user sees of the rescaled dialog at 100 %, 150 % and 200 %: the whole dialog as a
// picture, and every label, button and edit text drawn whole inside its control at a size that
// grew with the scale. The pictures go to the test's temporary folder (the ones in docs/ show the
// real window path at the desktop's scale: Screenshot.TheDialogAtTheDesktopsScale).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "app/app.h"
#include "dpi/dpi.h"
#include "platform/kernel/testing.h"
#include "platform/base/layer/utf8.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;
namespace modules = plat::modules;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty
  bool Empty() const { return right < left; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  void Add(int x, int y) {
    if (Empty()) {
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

int Luminance(uint32_t rgb) {
  return (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
}

// Ink is what is clearly darker than the background: black text, and the grey of a disabled one.
bool IsInk(uint32_t pixel, uint32_t background) {
  return Luminance(pixel) + 48 < Luminance(background);
}

struct TextControl {
  HWND hwnd;
  int id;
  std::wstring text;
  bool disabled;
  UINT format;  // how the control draws its text, for drawing it again unclipped
  int inset;    // pixels of the client area that belong to the control's own edges
};

// The control's text drawn alone, unclipped, on its background: the ink it should show.
Box FreeInk(HDC screenLike, HFONT font, const TextControl& c, uint32_t background) {
  const int w = 2000, h = 200;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screenLike);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  COLORREF bg = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
  HBRUSH brush = CreateSolidBrush(bg);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  RECT at{10, 10, w - 10, h - 10};
  int length = static_cast<int>(c.text.size());
  if (c.disabled) {
    // Embossed as a disabled button draws it: a highlight copy down-right under the grey one.
    RECT highlight{11, 11, w - 9, h - 9};
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, c.text.c_str(), length, &highlight, c.format | DT_SINGLELINE);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, RGB(0, 0, 0));
  }
  DrawTextW(dc, c.text.c_str(), length, &at, c.format | DT_SINGLELINE);
  Box ink;
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (IsInk(px[y * w + x] & 0xFFFFFF, background)) ink.Add(x, y);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return ink;
}

// The ink the control shows on the screen, inside its client area less its own edges and less
// where a control after it in the Z order, painted after it, lies over it (DLG1's first label
// reaches under the margin boxes).
Box ScreenInk(HWND control, int inset, uint32_t background) {
  RECT rc{};
  GetClientRect(control, &rc);
  std::vector<RECT> others;
  for (HWND k = GetWindow(control, GW_HWNDNEXT); k != nullptr; k = GetWindow(k, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(k, &r);
    MapWindowPoints(nullptr, control, reinterpret_cast<POINT*>(&r), 2);
    others.push_back(r);
  }
  Box ink;
  for (int y = inset; y < rc.bottom - inset; ++y) {
    for (int x = inset; x < rc.right - inset; ++x) {
      bool covered = false;
      for (const RECT& r : others) covered = covered || PtInRect(&r, POINT{x, y});
      if (!covered && IsInk(driver::ClientPixel(control, x, y), background)) ink.Add(x, y);
    }
  }
  return ink;
}

std::vector<TextControl> TextsOf(HWND dialog) {
  std::vector<TextControl> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    std::wstring text = driver::Text(c);
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (text.empty()) continue;
    bool disabled = !IsWindowEnabled(c);
    if (std::wcscmp(cls, WC_STATICW) == 0) {
      out.push_back({c, GetDlgCtrlID(c), text, disabled, DT_LEFT, 0});
    } else if (std::wcscmp(cls, WC_BUTTONW) == 0) {
      // Inside the raised edge and the default button's frame.
      out.push_back({c, GetDlgCtrlID(c), text, disabled, DT_CENTER, 3});
    } else if (std::wcscmp(cls, WC_EDITW) == 0) {
      out.push_back({c, GetDlgCtrlID(c), text, disabled, DT_LEFT | DT_NOPREFIX, 0});
    }
    // The list box's and the up-down controls' window texts are never shown.
  }
  return out;
}

void ExpectTextsWholeAndScaled(HWND dialog, int percent) {
  std::vector<TextControl> texts = TextsOf(dialog);
  ASSERT_EQ(texts.size(), 18u);  // six labels, the status line, ten buttons, the backup folder
  HDC screen = GetDC(nullptr);
  for (const TextControl& t : texts) {
    HWND c = t.hwnd;
    SCOPED_TRACE(testing::Message() << "control " << t.id << " (" << plat::base::ToUtf8(t.text)
                                    << ") at " << percent << " %");
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -12 * percent / 100) << "the text grew with the scale";
    // Inside its edges, a push button shows its face colour; labels the dialog's; edits white.
    uint32_t background = driver::ClientPixel(c, t.inset + 1, t.inset + 1);
    Box free = FreeInk(screen, font, t, background);
    Box shown = ScreenInk(c, t.inset, background);
    ASSERT_FALSE(free.Empty());
    ASSERT_FALSE(shown.Empty()) << "nothing of the text is on the screen";
    EXPECT_EQ(shown.Width(), free.Width()) << "cut at a side";
    // DLG1's label "下" is 7 dialog units high, less than a line of its own font (the others are
    // 10 to 12): the font's line may reach below it, and the glyph's last row with it.
    RECT client{};
    GetClientRect(c, &client);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    LONG below = std::max<LONG>(0, metrics.tmHeight - client.bottom);
    if (below > 0) {
      EXPECT_EQ(t.text, L"下") << "only that label is lower than a line";
    }
    EXPECT_GE(shown.Height(), free.Height() - below) << "cut at the top or the bottom";
    EXPECT_LE(shown.Height(), free.Height());
  }
  ReleaseDC(nullptr, screen);
}

void Keep(HWND dialog, int percent) {
  std::string name = "tavrin-rescaled-" + std::to_string(percent) + ".png";
  EXPECT_TRUE(driver::WritePng(dialog, ::testing::TempDir() + name));
}

class RescaleLook : public ScaleStateTest {};

const wchar_t kCommandLine[] = L"C:\\photos\\夏\\a.jpg";

// The dialog opened at 100 % and then moved to a display of 150 % or 200 %: the program's own
// rescaling, on the releases that use it.
TEST_F(RescaleLook, RescaledDialogShowsEveryTextWhole) {
  for (int dpi : {96, 144, 192}) {
    int percent = dpi * 100 / 96;
    SCOPED_TRACE(percent);
    ResetScaleState();
    modules::SetOsVersion(10, 0, 14393);
    driver::RunResult run =
        driver::RunWinMain(kCommandLine, {[&] { driver::ChangeDisplayDpi(dpi); },
                                          [&] {
                                            HWND dialog = MainDialog();
                                            ASSERT_EQ(scalePercent, percent);
                                            Keep(dialog, percent);
                                            ExpectTextsWholeAndScaled(dialog, percent);
                                            driver::Key(VK_ESCAPE);
                                          }});
    EXPECT_EQ(run.exitCode, 0);
  }
}

// Opened on a display of that scale: below 1703 the dialog manager's system-DPI layout with the
// program's pass over it, at 1703 the dialog manager's per-monitor-v2 scaling alone.
TEST_F(RescaleLook, DialogOpenedAtAScaleShowsEveryTextWhole) {
  for (DWORD build : {14393u, 15063u}) {
    for (int dpi : {144, 192}) {
      SCOPED_TRACE(testing::Message() << "build " << build << ", " << dpi << " dpi");
      ResetScaleState();
      modules::SetOsVersion(10, 0, build);
      driver::StartAtDpi(dpi);
      driver::RunResult run =
          driver::RunWinMain(kCommandLine, {[&] {
                               ExpectTextsWholeAndScaled(MainDialog(), dpi * 100 / 96);
                               driver::Key(VK_ESCAPE);
                             }});
      EXPECT_EQ(run.exitCode, 0);
    }
  }
}

}  // namespace
