// Bounded wide formatting and copying with the platform's meaning of the format.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"

namespace {

struct TwoInts {
  const wchar_t* format;
  int a, b;
  const wchar_t* expected;
};

class PrintfTwoInts : public ::testing::TestWithParam<TwoInts> {};

TEST_P(PrintfTwoInts, FormatsAsThePlatform) {
  const TwoInts& c = GetParam();
  wchar_t buf[260];
  ASSERT_EQ(StringCchPrintfW(buf, 260, c.format, c.a, c.b), S_OK);
  EXPECT_EQ(std::wstring(buf), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramFormats, PrintfTwoInts,
    ::testing::Values(TwoInts{L"ファイル数 %i", 3, 0, L"ファイル数 3"},
                      TwoInts{L"ファイル数 %i/%i", 2, 10, L"ファイル数 2/10"},
                      TwoInts{L"サイズ %0.4d*%0.4d", 80, 600, L"サイズ 0080*0600"},
                      TwoInts{L"サイズ %0.4d*%0.4d", -80, 5, L"サイズ -0080*0005"},
                      TwoInts{L"サイズ %0.4d*%0.4d", 12345, 0, L"サイズ 12345*0000"},
                      TwoInts{L"%0.4d", -7, 0, L"-0007"},
                      TwoInts{L"%0.4d", 0, 0, L"0000"},
                      TwoInts{L"%%%i%%", 5, 0, L"%5%"},
                      TwoInts{L"[%5d][%-4d]", 42, 7, L"[   42][7   ]"},
                      TwoInts{L"%x %X", 255, 2001, L"ff 7D1"},
                      TwoInts{L"%hd %hhu", 65537, 257, L"1 1"}));

TEST(StringCchPrintfW, WideStringsAndCharactersAreWide) {
  wchar_t buf[260];
  ASSERT_EQ(StringCchPrintfW(buf, 260, L"%s\\%s", L"C:\\", L"写真 1.jpg"), S_OK);
  EXPECT_EQ(std::wstring(buf), L"C:\\\\写真 1.jpg");
  ASSERT_EQ(StringCchPrintfW(buf, 260, L"%c%hs%ls%S", L'字', "ab", L"cd", "ef"), S_OK);
  EXPECT_EQ(std::wstring(buf), L"字abcdef");
}

TEST(StringCchPrintfW, LongIsThirtyTwoBits) {
  wchar_t buf[64];
  LONG v = -5;
  DWORD u = 0xFFFFFFFFu;
  ASSERT_EQ(StringCchPrintfW(buf, 64, L"%ld %lu %I64d", v, u, static_cast<long long>(1) << 40), S_OK);
  EXPECT_EQ(std::wstring(buf), L"-5 4294967295 1099511627776");
}

TEST(StringCchPrintfW, TruncatesTerminatesAndReports) {
  wchar_t buf[16];
  std::wmemset(buf, L'#', 16);
  // "ファイル数 12345" is 11 characters: 8 keep 7 of them and the terminator.
  EXPECT_EQ(StringCchPrintfW(buf, 8, L"ファイル数 %i", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(buf), L"ファイル数 1");
  EXPECT_EQ(buf[8], L'#');  // nothing written past the given count
  EXPECT_EQ(StringCchPrintfW(buf, 12, L"ファイル数 %i", 12345), S_OK);
  EXPECT_EQ(std::wstring(buf), L"ファイル数 12345");
  EXPECT_EQ(StringCchPrintfW(buf, 1, L"%i", 1), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buf[0], L'\0');
}

TEST(StringCchPrintfW, ResultsLongerThanAnyFirstGuess) {
  std::wstring big(1000, L'画');
  std::wstring out(2000, L'\0');
  ASSERT_EQ(StringCchPrintfW(&out[0], out.size(), L"%s!", big.c_str()), S_OK);
  EXPECT_EQ(std::wstring(out.c_str()), big + L"!");
  wchar_t small[300];
  EXPECT_EQ(StringCchPrintfW(small, 300, L"%s!", big.c_str()), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(small), big.substr(0, 299));
}

TEST(StringCchPrintfW, RefusesBadArguments) {
  wchar_t buf[8] = L"keep";
  EXPECT_EQ(StringCchPrintfW(buf, 0, L"%i", 1), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(std::wstring(buf), L"keep");
  EXPECT_EQ(StringCchPrintfW(nullptr, 8, L"%i", 1), STRSAFE_E_INVALID_PARAMETER);
  int count = 0;
  EXPECT_EQ(StringCchPrintfW(buf, 8, L"ab%n", &count), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buf[0], L'\0');
  std::wmemcpy(buf, L"keep", 5);
  EXPECT_EQ(StringCchPrintfW(buf, 8, L"%hs", "\xFF"), STRSAFE_E_INVALID_PARAMETER);  // not text
  EXPECT_EQ(buf[0], L'\0');
}

TEST(StringCchCopyW, CopiesTruncatesAndRefuses) {
  wchar_t buf[6];
  EXPECT_EQ(StringCchCopyW(buf, 6, L"C:\\"), S_OK);
  EXPECT_EQ(std::wstring(buf), L"C:\\");
  EXPECT_EQ(StringCchCopyW(buf, 6, L"ソースフォルダ"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(buf), L"ソースフォ");
  EXPECT_EQ(StringCchCopyW(buf, 6, L"12345"), S_OK);  // exactly fills the buffer
  EXPECT_EQ(StringCchCopyW(buf, 0, L"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(std::wstring(buf), L"12345");
}

TEST(Lstr, LengthAndBoundedCopy) {
  EXPECT_EQ(lstrlenW(L"写真"), 2);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  wchar_t buf[4];
  EXPECT_EQ(lstrcpynW(buf, L"abcdef", 4), buf);
  EXPECT_EQ(std::wstring(buf), L"abc");
}

}  // namespace
