// UTF-8 at the system boundary: text survives the round trip, and what is not text becomes U+FFFD.
#include <gtest/gtest.h>

#include "platform/base/layer/utf8.h"

namespace {

using plat::base::FromUtf8;
using plat::base::ToUtf8;

TEST(Utf8, RoundTripsAndReplacesWhatIsNotText) {
  const std::wstring text = L"ファイル数 1 😀 a/b";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(L"写"), "\xE5\x86\x99");
  EXPECT_EQ(ToUtf8(static_cast<const wchar_t*>(nullptr)), "");
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  EXPECT_EQ(ToUtf8(lone),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            L"a\xFFFD"
            L"b");
  EXPECT_EQ(FromUtf8("\xE5\x86"), L"\xFFFD\xFFFD");  // cut short
  EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\xFFFD\xFFFD");  // overlong '/'
}

}  // namespace
