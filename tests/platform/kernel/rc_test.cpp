// The resource compiler: the fixture script (rc/fixture.rc, compiled at build time and registered
// at start-up) read back field by field, and scripts it must refuse with a message.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// Reads a classic dialog template the way the dialog manager walks it.
class TemplateReader {
 public:
  TemplateReader(const void* data, size_t size)
      : p_(static_cast<const uint8_t*>(data)), size_(size) {}
  size_t Offset() const { return off_; }
  uint16_t Word() {
    EXPECT_LE(off_ + 2, size_) << "read past the template";
    if (off_ + 2 > size_) return 0;
    uint16_t v = static_cast<uint16_t>(p_[off_] | (p_[off_ + 1] << 8));
    off_ += 2;
    return v;
  }
  uint32_t Dword() {
    uint32_t lo = Word();
    return lo | (static_cast<uint32_t>(Word()) << 16);
  }
  std::u16string String() {
    std::u16string s;
    for (uint16_t c; (c = Word()) != 0;) s.push_back(static_cast<char16_t>(c));
    return s;
  }
  // sz_Or_Ord: -1 for a string (returned in *text), else the ordinal; 0 alone means none.
  int NameOrOrd(std::u16string* text) {
    text->clear();
    if (off_ + 2 <= size_ && p_[off_] == 0xFF && p_[off_ + 1] == 0xFF) {
      Word();
      return Word();
    }
    *text = String();
    return -1;
  }
  void AlignDword() { off_ = (off_ + 3) & ~size_t{3}; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t off_ = 0;
};

struct ItemRow {
  uint32_t style, exStyle;
  int16_t x, y, cx, cy;
  uint16_t id;
  int classOrdinal;  // -1: the class is className
  std::u16string className, title;
};

TEST(RcCompile, FixtureDialogIsTheClassicTemplate) {
  HRSRC res = FindResourceW(nullptr, L"TestDlg", RT_DIALOG);
  ASSERT_NE(res, nullptr) << "the generated file did not register TESTDLG";
  const void* data = LockResource(LoadResource(nullptr, res));
  ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % 4, 0u);
  TemplateReader r(data, SizeofResource(nullptr, res));

  EXPECT_EQ(r.Dword(), 0x80CA00C0u);  // style
  EXPECT_EQ(r.Dword(), 0u);           // extended style
  EXPECT_EQ(r.Word(), 6u);            // controls
  EXPECT_EQ(r.Word(), 0u);
  EXPECT_EQ(r.Word(), 0u);
  EXPECT_EQ(r.Word(), 454u);
  EXPECT_EQ(r.Word(), 267u);
  std::u16string text;
  EXPECT_EQ(r.NameOrOrd(&text), -1);  // no menu: a lone 0
  EXPECT_EQ(text, u"");
  EXPECT_EQ(r.NameOrOrd(&text), -1);  // the default class
  EXPECT_EQ(text, u"");
  EXPECT_EQ(r.String(), u"Test \"quoted\" 日本");
  EXPECT_EQ(r.Word(), 9u);
  EXPECT_EQ(r.String(), u"MS Shell Dlg");

  const ItemRow items[] = {
      {0x50300401, 0, 7, 26, 166, 128, 2001, 0x83, u"", u"ListBox"},
      {0x50020000, 0, 180, 9, 10, 12, 0xFFFF, 0x82, u"", u"上"},
      {0x50412080, 0x200, 190, 7, 32, 12, 2020, 0x81, u"", u""},
      {0x500000A7, 0, 222, 7, 10, 12, 2040, -1, u"msctls_updown32", u"Spin1"},
      {0x50010001, 0, 115, 246, 50, 14, 1, 0x80, u"", u"トリム(&T)"},
      {0x40800000, 0, 7, 220, 440, 12, 2010, -1, u"MSCTLS_PROGRESS32", u""},
  };
  for (const ItemRow& want : items) {
    SCOPED_TRACE(want.id);
    r.AlignDword();
    EXPECT_EQ(r.Offset() % 4, 0u);
    EXPECT_EQ(r.Dword(), want.style);
    EXPECT_EQ(r.Dword(), want.exStyle);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.x);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.y);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.cx);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.cy);
    EXPECT_EQ(r.Word(), want.id);
    EXPECT_EQ(r.NameOrOrd(&text), want.classOrdinal);
    EXPECT_EQ(text, want.className);
    EXPECT_EQ(r.NameOrOrd(&text), -1);
    EXPECT_EQ(text, want.title);
    EXPECT_EQ(r.Word(), 0u);  // no creation data
  }
  EXPECT_EQ(r.Offset(), static_cast<size_t>(SizeofResource(nullptr, res)));
}

TEST(RcCompile, DefaultsOrdinalNamesAndSkippedText) {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(2), RT_DIALOG);
  ASSERT_NE(res, nullptr);
  TemplateReader r(LockResource(LoadResource(nullptr, res)), SizeofResource(nullptr, res));
  EXPECT_EQ(r.Dword(), 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU without STYLE
  EXPECT_EQ(r.Dword(), 0u);
  EXPECT_EQ(r.Word(), 1u);
  EXPECT_EQ(r.Word(), 10u);
  EXPECT_EQ(r.Word(), 20u);
  EXPECT_EQ(r.Word(), 30u);
  EXPECT_EQ(r.Word(), 40u);
  std::u16string text;
  r.NameOrOrd(&text);
  r.NameOrOrd(&text);
  EXPECT_EQ(r.String(), u"");  // no caption, and no font fields without DS_SETFONT
  r.AlignDword();
  EXPECT_EQ(r.Dword(), 0x50000000u);
  r.Dword();
  for (int i = 0; i < 5; ++i) r.Word();
  EXPECT_EQ(r.NameOrOrd(&text), 0x80);  // BUTTON written without quotes
  EXPECT_EQ(r.NameOrOrd(&text), -1);
  EXPECT_EQ(text, u"a");

  EXPECT_EQ(FindResourceW(nullptr, L"NOTME", RT_DIALOG), nullptr);    // inside a comment
  EXPECT_EQ(FindResourceW(nullptr, L"SKIPPED", RT_DIALOG), nullptr);  // inside #if 0
}

#ifdef RCCOMPILE_PATH
struct ToolRun {
  int exitCode = -1;
  std::string messages;
  bool wroteOutput = false;
};

ToolRun RunTool(const std::string& script, const std::string& header = "") {
  char dir[] = "/tmp/rccompile_test_XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  std::string d = dir;
  std::ofstream(d + "/t.rc") << script;
  if (!header.empty()) std::ofstream(d + "/ids.h") << header;
  std::string cmd = std::string(RCCOMPILE_PATH) + " " + d + "/t.rc " + d + "/out.cpp 2>" + d +
                    "/err.txt";
  ToolRun run;
  int status = std::system(cmd.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream ss;
  ss << std::ifstream(d + "/err.txt").rdbuf();
  run.messages = ss.str();
  run.wroteOutput = std::ifstream(d + "/out.cpp").good();
  std::system(("rm -rf " + d).c_str());
  return run;
}

TEST(RcCompile, RefusesWhatItCannotCompileWithTheLine) {
  const std::string head = "#pragma code_page(65001)\nD DIALOG 0, 0, 10, 10\n";
  struct Row { std::string script, expected; };
  const Row rows[] = {
      {"D DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n", "t.rc:1: error: DIALOGEX"},
      {head + "STYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n", "t.rc:3: error: unknown name 'WS_NOSUCH'"},
      {head + "BEGIN\n LTEXT \"a\", 1, 0, 0, 5, 5\nEND\n", "t.rc:4: error: only CONTROL"},
      {head + "CAPTION \"open\nBEGIN\nEND\n", "t.rc:3: error: string not closed"},
      {head + "BEGIN\n CONTROL \"a\", 1, \"BUTTON\", 0, 70000, 0, 5, 5\nEND\n", "x does not fit"},
      {head + "BEGIN\n CONTROL \"a\", 1, \"BUTTON\", 0, 0, 0, 5\nEND\n", "expected ','"},
      {head + "BEGIN\n CONTROL \"a\", 1, \"BUTTON\", 0, 0, 0, 5, 5\n", "unexpected end"},
      {"#include \"missing.h\"\n", "missing.h: error: cannot open"},
      {"#pragma code_page(932)\n", "t.rc:1: error: only UTF-8"},
      {"#if 1\n", "#if without #endif"},
      {head + "CAPTION \"\xFF\"\nBEGIN\nEND\n", "not UTF-8"},
      {head + "STYLE " + std::string(100000, '(') + "\nBEGIN\nEND\n", "nested too deeply"},
  };
  for (const Row& row : rows) {
    ToolRun run = RunTool(row.script);
    EXPECT_NE(run.exitCode, 0) << row.script;
    EXPECT_NE(run.messages.find(row.expected), std::string::npos)
        << row.script << "\nmessages: " << run.messages;
    EXPECT_FALSE(run.wroteOutput) << row.script;
  }
}

TEST(RcCompile, NamesFromIncludedHeadersAndDefines) {
  ToolRun run = RunTool(
      "#include \"ids.h\"\n#define LOCAL_ID (IDC_A | 0x10)\n"
      "D DIALOG 0, 0, 10, 10\nBEGIN\n CONTROL \"a\", LOCAL_ID, \"BUTTON\", 0, 0, 0, 5, 5\nEND\n",
      "#define IDC_A 0x100\n");
  EXPECT_EQ(run.exitCode, 0) << run.messages;
  EXPECT_TRUE(run.wroteOutput);
  EXPECT_EQ(RunTool("D DIALOG 0, 0, 10, 10\nBEGIN\n CONTROL \"a\", IDC_A, \"BUTTON\", 0, 0, 0, 5, 5\n"
                    "END\n").exitCode,
            1);  // IDC_A unknown without the header
}
#endif

}  // namespace
