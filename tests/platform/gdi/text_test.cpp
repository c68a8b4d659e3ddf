// Fonts and text through FreeType and fontconfig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>

#include "platform/base/layer/utf8.h"
#include "platform/gdi/gdi.h"
#include "tests/support/surface.h"
#include "tests/support/memory_limit.h"

namespace {

using support::Surface;

HFONT DialogFont(LONG height, LONG weight = FW_NORMAL, const wchar_t* face = L"MS Shell Dlg") {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(lf.lfFaceName, face);
  return CreateFontIndirectW(&lf);
}

// Non-background pixels inside [x0, x1) x [y0, y1).
int Inked(Surface& s, int x0, int y0, int x1, int y1, uint32_t background = 0xFFFFFF) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += s.At(x, y) != background;
  return n;
}

TEST(Text, DialogFaceMetricsAreSane) {
  Surface s(8, 8);
  HFONT f = DialogFont(-12);
  HGDIOBJ old = SelectObject(s.dc, f);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 18);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 12);
  EXPECT_GE(tm.tmAveCharWidth, 4);
  EXPECT_LE(tm.tmAveCharWidth, 9);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_GT(tm.tmAscent, tm.tmDescent);
  // A positive height is the cell height.
  SelectObject(s.dc, old);
  HFONT cell = DialogFont(20);
  SelectObject(s.dc, cell);
  GetTextMetricsW(s.dc, &tm);
  EXPECT_EQ(tm.tmHeight, 20);
  SelectObject(s.dc, old);
  DeleteObject(cell);
  DeleteObject(f);
}

TEST(Text, ExtentGrowsWithTextAndBoldIsWider) {
  Surface s(8, 8);
  HFONT f = DialogFont(-12);
  HFONT bold = DialogFont(-12, FW_BOLD);
  HGDIOBJ old = SelectObject(s.dc, f);
  SIZE a{}, b{}, jp{}, empty{};
  GetTextExtentPoint32W(s.dc, L"Trim", 4, &a);
  GetTextExtentPoint32W(s.dc, L"Trim all", 8, &b);
  GetTextExtentPoint32W(s.dc, L"ファイル数", 5, &jp);
  GetTextExtentPoint32W(s.dc, L"", 0, &empty);
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(b.cx, a.cx);
  EXPECT_GE(jp.cx, 5 * 10);  // full-width characters are about one em wide
  EXPECT_EQ(empty.cx, 0);
  EXPECT_EQ(empty.cy, a.cy);
  SelectObject(s.dc, bold);
  SIZE ab{};
  GetTextExtentPoint32W(s.dc, L"Trim all", 8, &ab);
  EXPECT_GT(ab.cx, b.cx);
  SelectObject(s.dc, old);
  DeleteObject(f);
  DeleteObject(bold);
}

TEST(Text, JapaneseRendersInTextColourOnTransparentBackground) {
  Surface s(120, 30, 0xFFFFFF);
  HFONT f = DialogFont(-16, FW_NORMAL, L"MS UI Gothic");
  HGDIOBJ old = SelectObject(s.dc, f);
  SetBkMode(s.dc, TRANSPARENT);
  SetTextColor(s.dc, RGB(0, 0, 255));
  ASSERT_TRUE(ExtTextOutW(s.dc, 4, 4, 0, nullptr, L"メモリが不足", 6, nullptr));
  EXPECT_GT(Inked(s, 0, 0, 120, 30), 100);
  EXPECT_GT(s.Count(0x0000FF), 10);  // fully covered pixels take the text colour exactly
  for (int i = 0; i < s.w * s.h; ++i) {
    uint32_t p = s.bits[i];
    ASSERT_GE(p & 0xFF, (p >> 16) & 0xFF);  // blends between white and blue only
  }
  // Nothing left of the start point.
  EXPECT_EQ(Inked(s, 0, 0, 4, 30), 0);
  SelectObject(s.dc, old);
  DeleteObject(f);
}

TEST(Text, OpaqueModeFillsTheCellAndExtTextOutClips) {
  Surface s(60, 30, 0x000000);
  HFONT f = DialogFont(-12);
  HGDIOBJ old = SelectObject(s.dc, f);
  SIZE ext{};
  GetTextExtentPoint32W(s.dc, L"ab", 2, &ext);
  ExtTextOutW(s.dc, 0, 0, 0, nullptr, L"ab", 2, nullptr);  // OPAQUE, white background by default
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(s.At(ext.cx - 1, ext.cy - 1), 0xFFFFFFu);
  EXPECT_EQ(s.At(ext.cx, 0), 0u);
  EXPECT_EQ(s.At(0, ext.cy), 0u);

  Surface c(60, 30, 0x000000);
  SelectObject(c.dc, f);
  RECT clip{0, 0, 3, 30};
  SetBkColor(c.dc, RGB(255, 0, 0));
  ExtTextOutW(c.dc, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, L"WWW", 3, nullptr);
  EXPECT_EQ(c.At(0, 29), 0xFF0000u);  // the whole opaque rectangle
  EXPECT_EQ(Inked(c, 3, 0, 60, 30, 0x000000), 0);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(s.dc, old);
  DeleteObject(f);
}

TEST(Text, GetObjectGivesBackTheLogfont) {
  HFONT f = DialogFont(-15, FW_BOLD);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, L"MS Shell Dlg");
  EXPECT_EQ(GetObjectW(f, 0, nullptr), static_cast<int>(sizeof lf));

  // A font made from the edited record is that font at the new size.
  lf.lfHeight = -15 * 150 / 100;
  HFONT scaled = CreateFontIndirectW(&lf);
  Surface s(4, 4);
  HGDIOBJ old = SelectObject(s.dc, f);
  TEXTMETRICW small{}, large{};
  GetTextMetricsW(s.dc, &small);
  SelectObject(s.dc, scaled);
  GetTextMetricsW(s.dc, &large);
  EXPECT_EQ(large.tmHeight - large.tmInternalLeading, 22);
  EXPECT_GT(large.tmAveCharWidth, small.tmAveCharWidth);
  EXPECT_EQ(large.tmWeight, FW_BOLD);
  SelectObject(s.dc, old);
  DeleteObject(scaled);
  DeleteObject(f);
}

class DrawTextTest : public ::testing::Test {
 protected:
  Surface s{200, 80, 0xFFFFFF};
  HFONT font = DialogFont(-12);
  HGDIOBJ old = nullptr;
  int lineH = 0;
  void SetUp() override {
    old = SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc, &tm);
    lineH = tm.tmHeight;
  }
  void TearDown() override {
    SelectObject(s.dc, old);
    DeleteObject(font);
  }
  int Width(const wchar_t* t) {
    SIZE z{};
    GetTextExtentPoint32W(s.dc, t, static_cast<int>(std::wcslen(t)), &z);
    return z.cx;
  }
};

TEST_F(DrawTextTest, CalcRectMeasuresLinesAndWrapsWords) {
  RECT r{0, 0, 1000, 0};
  EXPECT_EQ(DrawTextW(s.dc, L"one\ntwo three", -1, &r, DT_CALCRECT), 2 * lineH);
  EXPECT_EQ(r.right, Width(L"two three"));
  EXPECT_EQ(r.bottom, 2 * lineH);
  RECT narrow{0, 0, Width(L"two") + 2, 0};
  EXPECT_EQ(DrawTextW(s.dc, L"two three", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * lineH);
  // Japanese has no blanks: it breaks between characters.
  RECT jp{0, 0, Width(L"ファイル") + 1, 0};
  EXPECT_EQ(DrawTextW(s.dc, L"ファイル数ファイル", -1, &jp, DT_CALCRECT | DT_WORDBREAK), 3 * lineH);
  RECT single{0, 0, 10, 0};
  DrawTextW(s.dc, L"a\nb", -1, &single, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(single.bottom, lineH);
  EXPECT_EQ(single.right, Width(L"ab"));
}

// With DT_WORDBREAK a line is measured with the blank it broke after (or ends with), as Wine
// measures it (tools/wine/dialog-probe.cpp, "wrap"): the message box's text is as wide as that.
TEST_F(DrawTextTest, CalcRectCountsTheBlankAWrappedLineBrokeAfter) {
  struct Case {
    const wchar_t* text;
    int width;
    const wchar_t* widest;
    int lines;
  } cases[] = {
      {L"abcdefgh abcdefgh", 1000, L"abcdefgh abcdefgh", 1},
      {L"abcdefgh abcdefgh", 0, L"abcdefgh ", 2},
      {L"abcdefgh ", 1000, L"abcdefgh ", 1},
  };
  for (const Case& c : cases) {
    int width = c.width ? c.width : Width(L"abcdefgh a");
    RECT r{0, 0, width, 0};
    EXPECT_EQ(DrawTextW(s.dc, c.text, -1, &r, DT_CALCRECT | DT_WORDBREAK), c.lines * lineH);
    EXPECT_EQ(r.right, Width(c.widest)) << static_cast<int>(std::wcslen(c.text)) << " at " << width;
  }
  RECT plain{0, 0, 1000, 0};
  DrawTextW(s.dc, L"abcdefgh ", -1, &plain, DT_CALCRECT);
  EXPECT_EQ(plain.right, Width(L"abcdefgh ")) << "a line's own blanks count without wrapping too";
}

TEST_F(DrawTextTest, PrefixUnderlinesTheNextCharacterUnlessHidden) {
  RECT calc{0, 0, 1000, 0};
  DrawTextW(s.dc, L"&Trim && go", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, Width(L"Trim & go"));
  RECT noPrefix{0, 0, 1000, 0};
  DrawTextW(s.dc, L"&Trim", -1, &noPrefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(noPrefix.right, Width(L"&Trim"));

  TEXTMETRICW tm{};
  GetTextMetricsW(s.dc, &tm);
  int underlineRow = tm.tmAscent + 1;
  int tw = Width(L"T");
  RECT r{0, 0, 200, 40};
  DrawTextW(s.dc, L"&Trim", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
  int hidden = Inked(s, 0, underlineRow, tw, underlineRow + 1);
  FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawTextW(s.dc, L"&Trim", -1, &r, DT_SINGLELINE);
  EXPECT_EQ(Inked(s, 0, underlineRow, tw, underlineRow + 1), tw);
  EXPECT_LT(hidden, tw);
}

TEST_F(DrawTextTest, AlignsCentresAndClips) {
  RECT r{0, 0, 200, 40};
  int h = DrawTextW(s.dc, L"x", 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  EXPECT_EQ(h, (40 - lineH) / 2 + lineH);
  EXPECT_EQ(Inked(s, 0, 0, 90, 40), 0);
  EXPECT_GT(Inked(s, 90, 0, 110, 40), 0);
  FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT right{0, 0, 200, 40};
  DrawTextW(s.dc, L"x", 1, &right, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  EXPECT_EQ(Inked(s, 0, 0, 190, 80), 0);
  FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT small{0, 0, 20, 5};
  DrawTextW(s.dc, L"Wide text here", -1, &small, DT_SINGLELINE);
  EXPECT_EQ(Inked(s, 20, 0, 200, 80) + Inked(s, 0, 5, 20, 80), 0);
}

TEST_F(DrawTextTest, EndEllipsisFitsTheRectangle) {
  RECT r{0, 0, Width(L"abcdef"), 0};
  RECT calc = r;
  DrawTextW(s.dc, L"abcdefghijklmnop", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(calc.right, r.right);
  EXPECT_GT(calc.right, Width(L"..."));
}

// A huge font keeps few of its glyphs, and lets them go with the font: 60 glyphs of a 1000-pixel
// face (about 1 MB each), then 20 such faces of 8 glyphs each, measured and drawn within 40 MB.
TEST(Text, HugeFontsKeepBoundedGlyphCaches) {
  if (!test_limits::Measurable()) GTEST_SKIP() << "bounds are measured without the sanitizers";
  EXPECT_TRUE(test_limits::SucceedsWithin(40 << 20, [] {
    Surface s(64, 64);
    std::wstring text;
    for (int i = 0; i < 60; ++i) text.push_back(static_cast<wchar_t>(0x4E00 + 37 * i));
    SIZE size{};
    for (int n = 0; n < 21; ++n) {
      HFONT f = DialogFont(-1000 - n);
      HGDIOBJ old = SelectObject(s.dc, f);
      int count = n == 0 ? 60 : 8;
      bool ok = GetTextExtentPoint32W(s.dc, text.c_str(), count, &size) && size.cx > 0 &&
                ExtTextOutW(s.dc, -100, 0, 0, nullptr, text.c_str(), count, nullptr);
      SelectObject(s.dc, old);
      DeleteObject(f);
      if (!ok) return false;
    }
    return true;
  }));
}

// A host name's stand-ins (see plat::kernel::WidePath) draw as what the name holds: a character
// a Windows name cannot hold as that character, a byte that is not UTF-8 as its Latin-1
// character, and what has no glyph of its own as 〓; never as the '?' of a missing glyph. The
// drawn pixels and the extent are those of the shown text; a private-use character that stands
// for nothing stays a missing glyph.
TEST(Text, StandInsOfHostNamesDrawAsWhatTheNameHolds) {
  struct Row {
    std::wstring text, shown;
  } rows[] = {
      {L"a\xF03A"
       L"b.jpg",
       L"a:b.jpg"},
      {L"\xF03C\xF03E\xF022\xF05C\xF07C\xF03F\xF02A", L"<>\"\\|?*"},
      {L"caf\xDCE9", L"caf\xE9"},
      {L"x\xDC85\xF00A\xF001", L"x\x3013\x3013\x3013"},
      {L"\xF041\xF000", L"??"},
  };
  HFONT f = DialogFont(-16);
  auto draw = [&](const std::wstring& text, SIZE* extent) {
    auto s = std::make_unique<Surface>(200, 30, 0xFFFFFF);
    HGDIOBJ old = SelectObject(s->dc, f);
    SetBkMode(s->dc, TRANSPARENT);
    RECT r{2, 2, 198, 28};
    DrawTextW(s->dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    GetTextExtentPoint32W(s->dc, text.c_str(), int(text.size()), extent);
    SelectObject(s->dc, old);
    return s;
  };
  SIZE questionExtent{};
  auto question = draw(L"?", &questionExtent);
  for (const Row& row : rows) {
    SCOPED_TRACE(plat::base::ToUtf8(row.shown));
    SIZE a{}, b{};
    auto drawn = draw(row.text, &a);
    auto shown = draw(row.shown, &b);
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_GT(Inked(*drawn, 0, 0, 200, 30), 0);
    EXPECT_TRUE(std::equal(drawn->bits, drawn->bits + 200 * 30, shown->bits));
  }
  // The colon is not the missing glyph's question mark.
  SIZE a{};
  auto colon = draw(L"\xF03A", &a);
  EXPECT_FALSE(std::equal(colon->bits, colon->bits + 200 * 30, question->bits));
  DeleteObject(f);
}

}  // namespace
