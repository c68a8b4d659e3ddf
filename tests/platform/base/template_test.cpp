// The classic template parser: every field where the platform puts it, and no read past the end.
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/layer/dialog_template.h"
#include "tests/support/template_writer.h"
#include "tests/support/memory_limit.h"

using plat::base::DialogTemplate;
using plat::base::ParseTemplate;

namespace {

// Odd-length texts make the DWORD padding before each item matter.
support::Tmpl Sample() {
  support::Tmpl t(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 3, 4, 200, 100, L"Tavrin", 9,
                  L"MS Shell Dlg", 7);
  t.Item(0x0080, IDOK, L"&Trim", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 20, 50,
         14);
  t.Named(L"msctls_updown32", 2040, L"", WS_CHILD | WS_VISIBLE, 60, 5, 10, 12);
  t.TitleOrdinal(0x0082, 65535, 5, WS_CHILD);
  t.Item(0x0081, 2020, L"ab", WS_CHILD | WS_TABSTOP, -3, 7, 32, 12, {0xAA, 0xBB, 0xCC, 0xDD});
  return t;
}

TEST(DialogTemplate, ParsesHeaderFontAndItemsInOrder) {
  std::vector<BYTE> b = Sample().Bytes();
  DialogTemplate t;
  ASSERT_TRUE(ParseTemplate(b.data(), b.size(), &t));
  EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(t.x, 3);
  EXPECT_EQ(t.y, 4);
  EXPECT_EQ(t.cx, 200);
  EXPECT_EQ(t.cy, 100);
  EXPECT_TRUE(t.menu.isOrdinal);
  EXPECT_EQ(t.menu.ordinal, 7);
  EXPECT_TRUE(t.windowClass.empty());
  EXPECT_EQ(t.title, L"Tavrin");
  EXPECT_TRUE(t.hasFont);
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.faceName, L"MS Shell Dlg");
  ASSERT_EQ(t.items.size(), 4u);

  const auto& ok = t.items[0];
  EXPECT_EQ(ok.id, IDOK);
  EXPECT_TRUE(ok.windowClass.isOrdinal);
  EXPECT_STREQ(plat::base::PredefinedClassName(ok.windowClass.ordinal), L"BUTTON");
  EXPECT_EQ(ok.title.name, L"&Trim");
  EXPECT_EQ(ok.style & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(ok.x, 10);
  EXPECT_EQ(ok.cy, 14);

  EXPECT_EQ(t.items[1].windowClass.name, L"msctls_updown32");
  EXPECT_EQ(t.items[1].id, 2040);
  EXPECT_TRUE(t.items[1].title.name.empty());

  EXPECT_TRUE(t.items[2].title.isOrdinal);
  EXPECT_EQ(t.items[2].title.ordinal, 5);
  EXPECT_EQ(t.items[2].id, 65535);

  const auto& edit = t.items[3];
  EXPECT_EQ(edit.x, -3);
  EXPECT_EQ(edit.title.name, L"ab");
  // The creation data keeps its size word (which counts itself) and the bytes after it.
  ASSERT_EQ(edit.creationData.size(), 6u);
  EXPECT_EQ(edit.creationData[0], 6);
  EXPECT_EQ(edit.creationData[2], 0xAA);
  EXPECT_EQ(edit.creationData[5], 0xDD);
}

TEST(DialogTemplate, NoFontWithoutSetFont) {
  support::Tmpl tm(WS_POPUP, 0, 0, 10, 10, L"x");
  tm.Item(0x0082, 1, L"s", WS_CHILD, 0, 0, 5, 5);
  std::vector<BYTE> b = tm.Bytes();
  DialogTemplate t;
  ASSERT_TRUE(ParseTemplate(b.data(), b.size(), &t));
  EXPECT_FALSE(t.hasFont);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].title.name, L"s");
}

// Every truncation fails cleanly. Each prefix sits in a buffer of exactly its size, so a read past
// the end is caught by the address sanitizer as well.
TEST(DialogTemplate, EveryTruncationIsRefused) {
  std::vector<BYTE> b = Sample().Bytes();
  for (size_t n = 0; n < b.size(); ++n) {
    std::unique_ptr<BYTE[]> exact(new BYTE[n ? n : 1]);
    std::memcpy(exact.get(), b.data(), n);
    DialogTemplate t;
    EXPECT_FALSE(ParseTemplate(exact.get(), n, &t)) << "prefix of " << n << " bytes";
  }
}

TEST(DialogTemplate, RefusesBadInput) {
  DialogTemplate t;
  EXPECT_FALSE(ParseTemplate(nullptr, 100, &t));
  // An extended template: version 1, signature 0xFFFF.
  std::vector<BYTE> ex = {1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ParseTemplate(ex.data(), ex.size(), &t));
  // An item count far beyond the bytes.
  std::vector<BYTE> b = Sample().Bytes();
  b[8] = 0xFF;
  b[9] = 0xFF;
  EXPECT_FALSE(ParseTemplate(b.data(), b.size(), &t));
  // A string that never ends.
  std::vector<BYTE> open = support::Tmpl(WS_POPUP, 0, 0, 1, 1, L"abc").Bytes();
  open.resize(open.size() - 2);  // drop the title's terminator
  EXPECT_FALSE(ParseTemplate(open.data(), open.size(), &t));
}

// Room for items is taken as they are read: a template that claims 65535 items and holds four
// is refused with 2 MB to spare, where room for all it claims is more than that.
TEST(DialogTemplate, ClaimedItemCountTakesNoMemoryBeforeItemsAreRead) {
  if (!test_limits::Measurable()) GTEST_SKIP() << "bounds are measured without the sanitizers";
  std::vector<BYTE> b = Sample().Bytes();
  b[8] = 0xFF;
  b[9] = 0xFF;
  ASSERT_GT(65535 * sizeof(plat::base::ItemTemplate), size_t(2) << 20);
  EXPECT_TRUE(test_limits::SucceedsWithin(2 << 20, [&] {
    DialogTemplate t;
    return !ParseTemplate(b.data(), b.size(), &t);
  }));
}

}  // namespace
