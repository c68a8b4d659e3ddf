// The parser and the dialog manager on templates made by the layer's resource compiler from a
// script, so both sides agree on the classic layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/driver.h"
#include "platform/base/layer/dialog_template.h"
#include "tests/platform/user/dialog/dialog_fixture.h"
#include "tests/tools/rccompile/run_tool.h"

namespace t = plat::testing;

namespace {

// Compiles script and returns the bytes of its first dialog, read back from the generated source.
bool Compile(const std::string& script, std::vector<BYTE>* bytes) {
  rctest::ToolRun run = rctest::RunTool(script);
  if (run.exitCode != 0) return false;
  const std::string& s = run.output;
  size_t open = s.find("] = {"), close = s.find("};", open);
  if (open == std::string::npos || close == std::string::npos) return false;
  std::istringstream hex(s.substr(open + 5, close - open - 5));
  std::string tok;
  bytes->clear();
  while (hex >> tok) bytes->push_back(static_cast<BYTE>(std::stoul(tok, nullptr, 16)));
  return !bytes->empty();
}

const char kScript[] =
    "#pragma code_page(65001)\n"
    "#include <windows.h>\n"
    "#define IDC_LIST 2001\n"
    "#define IDC_EDIT 2020\n"
    "Probe DIALOG 0, 0, 200, 120\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"Probe 日本\"\n"
    "FONT 9, \"MS Shell Dlg\"\n"
    "BEGIN\n"
    "    CONTROL \"ListBox\", IDC_LIST, \"ListBox\", 0x50300401, 7, 26, 66, 48\n"
    "    CONTROL \"上(&U)\", -1, \"Static\", WS_CHILD | WS_VISIBLE | WS_GROUP, 80, 9, 30, 12\n"
    "    CONTROL \"\", IDC_EDIT, \"EDIT\", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, "
    "110, 7, 32, 12\n"
    "    CONTROL \"トリム(&T)\", IDOK, \"BUTTON\", 0x50010001, 115, 96, 50, 14\n"
    "END\n";

TEST(CompiledTemplate, ParsesAndRunsAsWritten) {
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Compile(kScript, &bytes));

  plat::base::DialogTemplate tmpl;
  ASSERT_TRUE(plat::base::ParseTemplate(bytes.data(), bytes.size(), &tmpl));
  EXPECT_EQ(tmpl.title, L"Probe 日本");
  EXPECT_EQ(tmpl.pointSize, 9);
  EXPECT_EQ(tmpl.faceName, L"MS Shell Dlg");
  ASSERT_EQ(tmpl.items.size(), 4u);
  EXPECT_EQ(tmpl.items[0].id, 2001);
  EXPECT_EQ(tmpl.items[0].style, 0x50300401u);
  EXPECT_EQ(tmpl.items[1].id, 0xFFFF);
  EXPECT_EQ(tmpl.items[1].title.name, L"上(&U)");
  EXPECT_EQ(tmpl.items[3].title.name, L"トリム(&T)");
  EXPECT_EQ(tmpl.items[3].x, 115);
  EXPECT_EQ(tmpl.items[3].cy, 14);
  // Every prefix is refused, so nothing the compiler writes is left unread.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    plat::base::DialogTemplate part;
    EXPECT_FALSE(plat::base::ParseTemplate(bytes.data(), n, &part)) << n;
  }

  // The compiled template as a live dialog: the controls exist with their texts, Enter is IDOK.
  std::vector<DWORD> aligned((bytes.size() + 3) / 4);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  std::wstring label, ok;
  int focus = 0;
  dlgtest::Proc::Fn() = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) EndDialog(h, LOWORD(w));
    return m == WM_COMMAND;
  };
  t::RunResult r = t::Run(
      [&] {
        return static_cast<int>(
            DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(aligned.data()),
                                    nullptr, dlgtest::Proc::Call, 0));
      },
      {[&] {
         HWND d = dlgtest::Proc::Dialog();
         ok = dlgtest::TextOf(GetDlgItem(d, IDOK));
         focus = GetDlgCtrlID(GetFocus());
         for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
           if (GetDlgCtrlID(c) == 0xFFFF) label = dlgtest::TextOf(c);
       },
       [] { t::Key(VK_RETURN); }});
  dlgtest::Proc::Fn() = nullptr;
  EXPECT_EQ(ok, L"トリム(&T)");
  EXPECT_EQ(label, L"上(&U)");
  EXPECT_EQ(focus, 2020);  // the list box has no tab stop
  EXPECT_EQ(r.exitCode, IDOK);
}

}  // namespace
