// The resource compiler: the fixture script (fixture.rc, compiled at build time and registered
// at start-up) read back field by field, and scripts it must refuse with a message.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/win32.h"
#include "tests/support/template_reader.h"
#include "tests/tools/rccompile/run_tool.h"

namespace {

support::TemplateRead Compiled(LPCWSTR name) {
  support::TemplateRead t;
  HRSRC res = FindResourceW(nullptr, name, RT_DIALOG);
  EXPECT_NE(res, nullptr) << "the generated file did not register the dialog";
  if (!res) return t;
  const void* data = LockResource(LoadResource(nullptr, res));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 4, 0u);
  EXPECT_TRUE(support::ReadTemplate(data, SizeofResource(nullptr, res), &t))
      << "read past the template";
  EXPECT_EQ(t.end, static_cast<size_t>(SizeofResource(nullptr, res)));
  return t;
}

TEST(RcCompile, FixtureDialogIsTheClassicTemplate) {
  const std::vector<support::ExpectedItem> items = {
      {0x50300401, 0, 7, 26, 166, 128, 2001, L"#131", L"ListBox"},
      {0x50020000, 0, 180, 9, 10, 12, 0xFFFF, L"#130", L"上"},
      {0x50412080, 0x200, 190, 7, 32, 12, 2020, L"#129", L""},
      {0x500000A7, 0, 222, 7, 10, 12, 2040, L"msctls_updown32", L"Spin1"},
      {0x50010001, 0, 115, 246, 50, 14, 1, L"#128", L"トリム(&T)"},
      {0x40800000, 0, 7, 220, 440, 12, 2010, L"MSCTLS_PROGRESS32", L""},
  };
  // No menu and the default class: each a lone 0.
  support::ExpectTemplate(Compiled(L"TestDlg"),
                          {0x80CA00C0, 0, 0, 0, 454, 267, L"", L"", L"Test \"quoted\" 日本", 9,
                           L"MS Shell Dlg"},
                          items);
}

TEST(RcCompile, DefaultsOrdinalNamesAndSkippedText) {
  support::TemplateRead t = Compiled(MAKEINTRESOURCEW(2));
  EXPECT_EQ(t.style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU without STYLE
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.cx, 30);
  EXPECT_EQ(t.cy, 40);
  EXPECT_EQ(t.caption, L"");  // no caption, and no font fields without DS_SETFONT
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].style, 0x50000000u);
  EXPECT_EQ(t.items[0].className, L"#128");  // BUTTON written without quotes
  EXPECT_EQ(t.items[0].text, L"a");

  EXPECT_EQ(FindResourceW(nullptr, L"NOTME", RT_DIALOG), nullptr);    // inside a comment
  EXPECT_EQ(FindResourceW(nullptr, L"SKIPPED", RT_DIALOG), nullptr);  // inside #if 0
}

using rctest::RunTool;
using rctest::ToolRun;

TEST(RcCompile, RefusesWhatItCannotCompileWithTheLine) {
  const std::string head = "#pragma code_page(65001)\nD DIALOG 0, 0, 10, 10\n";
  struct Row {
    std::string script, expected;
  };
  const Row rows[] = {
      {"D DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n", "t.rc:1: error: DIALOGEX"},
      {head + "STYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n",
       "t.rc:3: error: unknown name 'WS_NOSUCH'"},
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
  EXPECT_EQ(RunTool(
                "D DIALOG 0, 0, 10, 10\nBEGIN\n CONTROL \"a\", IDC_A, \"BUTTON\", 0, 0, 0, 5, 5\n"
                "END\n")
                .exitCode,
            1);  // IDC_A unknown without the header
}
}  // namespace
