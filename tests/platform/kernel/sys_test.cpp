// Arithmetic and the system boundary: MulDiv, UTF-8, the command line and path mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <random>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/base/layer/utf8.h"
#include "platform/kernel/layer/paths.h"

namespace {

using plat::kernel::Asked;
using plat::kernel::BuildCommandLine;
using plat::kernel::HostPath;
using plat::kernel::WidePath;

TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsFailureAsMinusOne) {
  struct Row {
    int n, num, den, expected;
  };
  const Row rows[] = {
      {96, 144, 96, 144},
      {9, 120, 96, 11},
      {5, 3, 2, 8},
      {-5, 3, 2, -8},
      {5, -3, 2, -8},
      {5, 3, -2, -8},
      {-5, -3, -2, -8},
      {-5, -3, 2, 8},
      {2, 3, 4, 2},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {-2, 1, 3, -1},
      {1, 1, 0, -1},
      {0, 5, 0, -1},
      {INT_MAX, 2, 1, -1},
      {INT_MIN, -1, 1, -1},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {0, 7, -3, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MulDiv(r.n, r.num, r.den), r.expected) << r.n << " * " << r.num << " / " << r.den;
}

TEST(BuildCommandLine, QuotesArgumentsWithBlanksOrNothing) {
  struct Row {
    std::vector<std::string> args;
    std::wstring expected;
  };
  const Row rows[] = {
      {{}, L""},
      {{"/photos/a.jpg"}, L"/photos/a.jpg"},
      {{"/photos/a b.jpg"}, L"\"/photos/a b.jpg\""},
      {{"a", "b c", "d"}, L"a \"b c\" d"},
      {{""}, L"\"\""},
      {{"C:\\a\tb"}, L"\"C:\\a\tb\""},
      {{"写真.jpg"}, L"写真.jpg"},
      {{"C:\\a\"b"}, L"C:\\a\"b"},
      // A host name's tab or double quote is its stand-in: nothing to quote, nothing to strip.
      {{"x\ty"}, L"x\xF009y"},
      {{"a\"b"},
       L"a\xF022"
       L"b"},
      {{"\"a b\""},
       L"\"\xF022"
       L"a b\xF022\""},
      // A file manager's or a shell's path is a host path; a drive path is Windows text.
      {{"/photos/x\\b.jpg"},
       L"/photos/x\xF05C"
       L"b.jpg"},
      {{"x\\b.jpg"},
       L"x\xF05C"
       L"b.jpg"},
      {{"/photos/\xFF.jpg"}, L"/photos/\xDCFF.jpg"},
      {{"C:\\photos\\\xFF.jpg"}, L"C:\\photos\\\xDCFF.jpg"},
  };
  for (const Row& r : rows) EXPECT_EQ(BuildCommandLine(r.args), r.expected);
}

// GNU's conventions for a command's options: --help and --version before "--" are main's own,
// "--" ends the options, and every other argument is the program's, a file named "--help" too.
TEST(TakeOptions, HelpAndVersionBeforeTheEndOfOptionsEverythingElseIsTheProgramsOwn) {
  struct Row {
    std::vector<std::string> argv;
    Asked asked;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {{}, Asked::kRun, {}},
      {{"a.jpg"}, Asked::kRun, {"a.jpg"}},
      {{"--help"}, Asked::kHelp, {}},
      {{"--version"}, Asked::kVersion, {}},
      {{"a.jpg", "--help"}, Asked::kHelp, {}},
      {{"--version", "--help"}, Asked::kVersion, {}},
      {{"--", "--help"}, Asked::kRun, {"--help"}},
      {{"--", "--version", "--"}, Asked::kRun, {"--version", "--"}},
      {{"a b.jpg", "--", "-x"}, Asked::kRun, {"a b.jpg", "-x"}},
      {{"-h"}, Asked::kRun, {"-h"}},
      {{"--helpful"}, Asked::kRun, {"--helpful"}},
      {{"-"}, Asked::kRun, {"-"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args = {"left over"};
    Asked asked = plat::kernel::TakeOptions(r.argv, &args);
    EXPECT_EQ(asked, r.asked) << ::testing::PrintToString(r.argv);
    if (asked == Asked::kRun) {
      EXPECT_EQ(args, r.args) << ::testing::PrintToString(r.argv);
    }
  }
}

class HostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", "/home/tester", 1);
    for (const char* v : {"TAVRIN_DRIVE_C", "TAVRIN_DRIVE_D", "TAVRIN_DRIVE_Z"}) unsetenv(v);
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    ASSERT_NE(cwd_.rfind("/home/tester", 0), 0u);
  }
  void TearDown() override {
    for (const char* v : {"TAVRIN_DRIVE_C", "TAVRIN_DRIVE_D"}) unsetenv(v);
  }
  std::string cwd_;
};

// Drive paths take the platform's text normalisation; every other path keeps its names exactly
// as written. Both resolve "." and ".." by text, so no call ever reaches a file through a link
// that another call would not.
TEST_F(HostPaths, DrivePathsNormaliseAndHostPathsKeepEveryName) {
  struct Row {
    const wchar_t* in;
    std::string expected;
  };
  const Row rows[] = {
      {L"C:\\photos\\a.jpg", "/home/tester/photos/a.jpg"},
      {L"c:/photos/a.jpg", "/home/tester/photos/a.jpg"},
      {L"C:\\", "/home/tester/"},
      {L"C:", "/home/tester/"},  // C:'s current folder is its root while the process's is elsewhere
      {L"C:\\\\a.jpg", "/home/tester/a.jpg"},  // the program joins "C:\" and a name with '\'
      {L"C:photos", "/home/tester/photos"},
      {L"C:\\..\\..\\x", "/home/tester/x"},
      {L"C:\\Vol.\\b.jpg. ", "/home/tester/Vol/b.jpg"},
      {L"C:\\a\\", "/home/tester/a/"},
      {L"Z:\\tmp\\x.jpg", "/tmp/x.jpg"},
      {L"Z:\\", "/"},
      {L"Z:\\Vol.\\a.jpg.", "/Vol/a.jpg"},
      {L"\\photos\\a.jpg", "/photos/a.jpg"},
      {L"/photos/a b.jpg", "/photos/a b.jpg"},
      {L"/Vol./b.jpg.", "/Vol./b.jpg."},
      {L"/a /b ", "/a /b "},
      {L"/c/sub/../a.jpg", "/c/a.jpg"},
      {L"/c/./x/..", "/c"},
      {L"//c\\\\d/", "/c/d/"},
      {L"/../..", "/"},
      {L"/", "/"},
      {L"C:\\写真\\a.jpg", "/home/tester/\xE5\x86\x99\xE7\x9C\x9F/a.jpg"},
      // The names a Windows path cannot hold, in either form.
      {L"/x\xF05C"
       L"b.jpg",
       "/x\\b.jpg"},
      {L"C:\\x\xF05C"
       L"b.jpg",
       "/home/tester/x\\b.jpg"},
      {L"/\xDCFF\xDC80.jpg", "/\xFF\x80.jpg"},
      {L"/p/a\xF03A"
       L"b.jpg",
       "/p/a:b.jpg"},
      {L"C:\\p\\a\xF03A"
       L"b.jpg",
       "/home/tester/p/a:b.jpg"},
      {L"/p/x\xF03F\xF02A\xF022\xF07C\xF03C\xF03E\xF001\xF01F", "/p/x?*\"|<>\x01\x1F"},
      // Other private-use characters are themselves; a colon typed into a name is one too.
      {L"/p/\xF041\xF000\xF080", "/p/\xEF\x81\x81\xEF\x80\x80\xEF\x82\x80"},
      {L"/p/a:b.jpg", "/p/a:b.jpg"},
      // No host name holds these.
      {L"/a\xD800", ""},
      {L"/a\xDC7F", ""},
      {L"/a\xDD00", ""},
      {L"D:\\x.jpg", ""},
      {L"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(HostPath(r.in), r.expected) << plat::base::ToUtf8(r.in);
  EXPECT_EQ(HostPath(nullptr), "");
  // A relative path lies in the current folder, its names kept.
  EXPECT_EQ(HostPath(L"backup\\a.jpg."), cwd_ + "/backup/a.jpg.");
  EXPECT_EQ(HostPath(L"sub/../b.jpg "), cwd_ + "/b.jpg ");
}

TEST_F(HostPaths, DrivesFollowTheirSettings) {
  setenv("TAVRIN_DRIVE_C", "/data/", 1);
  setenv("TAVRIN_DRIVE_D", "/mnt/d", 1);
  EXPECT_EQ(HostPath(L"C:\\photos"), "/data/photos");
  EXPECT_EQ(HostPath(L"d:\\x.jpg"), "/mnt/d/x.jpg");
  setenv("TAVRIN_DRIVE_D", "", 1);
  EXPECT_EQ(HostPath(L"D:\\x.jpg"), "");
}

TEST(WidePath, MapsWhatAWindowsNameCannotHoldAndNothingElse) {
  struct Row {
    std::string in;
    std::wstring expected;
  };
  const Row rows[] = {
      {"/photos/a b.jpg", L"/photos/a b.jpg"},
      {"/写真/a.jpg", L"/写真/a.jpg"},
      {"/x\\b.jpg",
       L"/x\xF05C"
       L"b.jpg"},
      {"/\xFF.jpg", L"/\xDCFF.jpg"},
      {"/\xE5\x86", L"/\xDCE5\xDC86"},            // cut short
      {"/\xC0\xAF", L"/\xDCC0\xDCAF"},            // overlong '/'
      {"/\xED\xA0\x80", L"/\xDCED\xDCA0\xDC80"},  // a surrogate's encoding
      // U+F05C's own encoding would read as a backslash, so its bytes stand for themselves.
      {"/\xEF\x81\x9C", L"/\xDCEF\xDC81\xDC9C"},
      {"a.jpg.", L"a.jpg."},
  };
  for (const Row& r : rows) EXPECT_EQ(WidePath(r.in), r.expected) << r.in;
}

// Each character a Windows name cannot hold is U+F000 + its code inside a host name, and back;
// the encoding of that stand-in in a host name is its bytes, so it cannot pass for the character.
// A drive's colon, outside any name, is no name's.
TEST_F(HostPaths, EveryCharacterAWindowsNameCannotHoldHasItsStandIn) {
  std::string forbidden = "<>:\"|?*\\";
  for (char c = 1; c < 0x20; ++c) forbidden.push_back(c);
  for (char c : forbidden) {
    SCOPED_TRACE(int(c));
    std::string host = std::string("/p/a") + c + "b.jpg";
    std::wstring wide = std::wstring(L"/p/a") + wchar_t(0xF000 + c) + L"b.jpg";
    EXPECT_EQ(WidePath(host), wide);
    EXPECT_EQ(HostPath(wide.c_str()), host);
    EXPECT_EQ(plat::kernel::HeldCharacter(wchar_t(0xF000 + c)), uint32_t(c));
    std::string encoded;
    plat::base::AppendUtf8(&encoded, 0xF000 + uint32_t(c));
    std::wstring bytes = L"/p/";
    for (unsigned char b : encoded) bytes.push_back(wchar_t(0xDC00 + b));
    EXPECT_EQ(WidePath("/p/" + encoded), bytes);
    EXPECT_EQ(HostPath(bytes.c_str()), "/p/" + encoded);
  }
  for (uint32_t other : {0xF000u, 0xF041u, 0xF07Fu, 0xF080u, 0xDC85u, uint32_t(':')})
    EXPECT_EQ(plat::kernel::HeldCharacter(wchar_t(other)), other);
  EXPECT_EQ(WidePath("C:"), L"C\xF03A");  // a host name, not a drive
  EXPECT_EQ(HostPath(L"C:\\a\xF03A"
                     L"b"),
            "/home/tester/a:b");
  EXPECT_EQ(HostPath(L"C:a\xF03A"
                     L"b"),
            "/home/tester/a:b");
  EXPECT_EQ(HostPath(L"Z:\\p\\a:b"), "/p/a:b");
}

// For any bytes a host name may hold, host -> wide -> host is the identity, and no two host paths
// share a wide path.
TEST(WidePath, EveryHostNameComesBackByteForByte) {
  std::mt19937 random(16);
  // Stand-ins' encodings (U+F05C, U+F03A, U+F001) and others' (U+F041), cut ones, a surrogate's.
  const std::string pieces[] = {"\\",
                                "\xEF\x81\x9C",
                                "\xEF\x80\xBA",
                                "\xEF\x80\x81",
                                "\xEF\x81\x81",
                                "\xEF\x81",
                                "\xED\xB2\x80",
                                "\xC3\xA9",
                                "\xF0\x9F\x98\x80",
                                ".",
                                " ",
                                "a",
                                "C:",
                                "?",
                                "\"",
                                "\x01"};
  std::map<std::wstring, std::string> seen;
  for (int i = 0; i < 20000; ++i) {
    std::string host;
    for (int part = 0, parts = 1 + int(random() % 3); part < parts; ++part) {
      std::string name;
      for (int k = 0, n = 1 + int(random() % 6); k < n; ++k) {
        if (random() % 2) name += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        else name.push_back(char(1 + random() % 255));
      }
      for (char& c : name)
        if (c == '/') c = '\\';
      if (name == "." || name == "..") name += "x";
      host += "/" + name;
    }
    std::wstring wide = WidePath(host);
    ASSERT_EQ(HostPath(wide.c_str()), host) << i;
    auto [it, fresh] = seen.emplace(wide, host);
    ASSERT_TRUE(fresh || it->second == host) << i;
  }
}

}  // namespace
