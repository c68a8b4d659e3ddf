// Bounded wide formatting and copying with the platform's meaning of the format.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/memory_limit.h"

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
                      TwoInts{L"%0.4d", -7, 0, L"-0007"}, TwoInts{L"%0.4d", 0, 0, L"0000"},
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
  ASSERT_EQ(StringCchPrintfW(buf, 64, L"%ld %lu %I64d", v, u, static_cast<long long>(1) << 40),
            S_OK);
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

TEST(Lstr, Length) {
  EXPECT_EQ(lstrlenW(L"写真"), 2);
  EXPECT_EQ(lstrlenW(nullptr), 0);
}

// A width or precision of 2^31 - 1 on a 16-character buffer: the result the host would build
// whole is 8 GB, but what fits is made with a few megabytes to spare.
TEST(StringCchPrintfW, WorkIsBoundedByTheBuffer) {
  if (!test_limits::Measurable()) GTEST_SKIP() << "bounds are measured without the sanitizers";
  struct Case {
    const wchar_t* format;
    std::function<HRESULT(wchar_t*)> call;
    const wchar_t* expected;
  };
  const int big = INT_MAX;
  const Case cases[] = {
      {L"%*d", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"%*d", big, 7); },
       L"               "},
      {L"%-*d", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"%-*d", big, 7); },
       L"7              "},
      {L"%0*d", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"%0*d", big, -7); },
       L"-00000000000000"},
      {L"%.*d", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"%.*d", big, 7); },
       L"000000000000000"},
      {L"%.*f", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"%.*f", big, 1.5); },
       L"1.5000000000000"},
      {L"%.*e", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"%.*e", big, -2.0); },
       L"-2.000000000000"},
      {L"%*s", [&](wchar_t* b) { return StringCchPrintfW(b, 16, L"ab%*s", big, L"x"); },
       L"ab             "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
    EXPECT_TRUE(test_limits::SucceedsWithin(64 << 20, [&] {
      wchar_t buf[16];
      return c.call(buf) == STRSAFE_E_INSUFFICIENT_BUFFER && std::wstring(buf) == c.expected;
    }));
  }
}

// Once the buffer is full nothing more is formatted: the argument after it is never looked at
// (here a string in memory that cannot be read).
TEST(StringCchPrintfW, StopsOnceTheBufferIsFull) {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, page);
  wchar_t buf[4];
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER,
            StringCchPrintfW(buf, 4, L"abcd%s", static_cast<const wchar_t*>(page)));
  EXPECT_EQ(std::wstring(L"abc"), buf);
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER,
            StringCchPrintfW(buf, 4, L"%5d%s", 1, static_cast<const wchar_t*>(page)));
  EXPECT_EQ(std::wstring(L"   "), buf);
  munmap(page, 4096);
}

// What fits is exactly the start of the whole result, for every kind of padding and precision,
// at every room around the result's length; whenever anything is cut the result is
// STRSAFE_E_INSUFFICIENT_BUFFER, as documented, also when the cut falls in a string that ends the
// format ("%s\%s", the backup path, among them).
TEST(StringCchPrintfW, TruncatedResultIsTheStartOfTheWholeOne) {
  struct Case {
    const wchar_t* format;
    std::function<HRESULT(wchar_t*, size_t, const wchar_t*)> call;
  };
  const Case cases[] = {
      {L"<%*d>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 9, -42); }},
      {L"<%-*x>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 9, 255); }},
      {L"<%0*d>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 12, -42); }},
      {L"<%#0*x>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 12, 255); }},
      {L"<%+.*d>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 40, 42); }},
      {L"<%*.*d>", [](wchar_t* b, size_t n,
                      const wchar_t* f) { return StringCchPrintfW(b, n, f, 50, 40, 42); }},
      {L"<%0*.3f>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 14, -3.25); }},
      {L"<%.*f>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 1200, 0.1); }},
      {L"<%.*g>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 1200, 0.1); }},
      {L"<%#.*g>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 1200, 0.1); }},
      {L"<%0*f>", [](wchar_t* b, size_t n,
                     const wchar_t* f) { return StringCchPrintfW(b, n, f, 12, 1.0 / 0.0); }},
      {L"<%*.*s>", [](wchar_t* b, size_t n,
                      const wchar_t* f) { return StringCchPrintfW(b, n, f, 12, 3, L"写真です"); }},
      {L"<%-*s|%s>", [](wchar_t* b, size_t n,
                        const wchar_t* f) { return StringCchPrintfW(b, n, f, 12, L"ab", L"cd"); }},
      {L"<%*hs>", [](wchar_t* b, size_t n,
                     const wchar_t* f) { return StringCchPrintfW(b, n, f, 10, "narrow"); }},
      {L"<%*c>",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, 6, L'字'); }},
      // A string that ends the format: cut, it is still an insufficient buffer.
      {L"%s", [](wchar_t* b, size_t n,
                 const wchar_t* f) { return StringCchPrintfW(b, n, f, L"abcdefghij"); }},
      {L"%s\\%s", [](wchar_t* b, size_t n,
                     const wchar_t* f) { return StringCchPrintfW(b, n, f, L"C:", L"写真"); }},
      {L"ab%s",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, L"cdef"); }},
      {L"%hs",
       [](wchar_t* b, size_t n, const wchar_t* f) { return StringCchPrintfW(b, n, f, "narrow"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
    std::vector<wchar_t> whole(4096);
    ASSERT_EQ(S_OK, c.call(whole.data(), whole.size(), c.format));
    std::wstring all(whole.data());
    for (size_t room = 1; room <= all.size() + 2; ++room) {
      std::vector<wchar_t> buf(room);
      HRESULT hr = c.call(buf.data(), room, c.format);
      EXPECT_EQ(room > all.size() ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER, hr) << room;
      EXPECT_EQ(all.substr(0, room - 1), std::wstring(buf.data())) << room;
    }
  }
}

}  // namespace
