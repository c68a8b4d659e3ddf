// Start-up and shutdown, run from the entry point the way a user starts the program: the command
// line rule, the encoder lookup and its failure path, and the ways to close the dialog.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/gdiplus/testing.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"
#include "trim/trim.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

class Startup : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformHooks(); }
  void TearDown() override { ResetPlatformHooks(); }
};

struct StartState {
  bool dialogShown = false;
  std::vector<std::wstring> entries;
  std::wstring status;
  std::wstring backupFolder;
};

// Starts with this command line, looks at the dialog once it is idle, and closes it with Esc.
static StartState StartWith(const std::wstring& cmdLine, driver::RunResult& run) {
  StartState state;
  run = driver::RunWinMain(cmdLine, {[&] {
                                       HWND dialog = MainDialog();
                                       state.dialogShown = dialog != nullptr;
                                       if (dialog == nullptr) return;
                                       state.entries = ListEntries(dialog);
                                       state.status = ItemText(dialog, IDC_STATUS);
                                       state.backupFolder = ItemText(dialog, IDC_BACKUPDIR);
                                     },
                                     [] { driver::Key(VK_ESCAPE); }});
  return state;
}

struct CommandLineCase {
  const char* what;
  std::wstring cmdLine;
  bool hasEntry;
  std::wstring entry;
};

TEST_F(Startup, CommandLineGivesAtMostOneInitialEntry) {
  const std::wstring long259(259, L'x');
  const CommandLineCase cases[] = {
      {"empty", L"", false, L""},
      {"quoted path", L"\"C:\\photos\\a.jpg\"", true, L"C:\\photos\\a.jpg"},
      {"unquoted with blanks", L"C:\\my photos\\a b.jpg", true, L"C:\\my photos\\a b.jpg"},
      {"two quoted paths", L"\"C:\\a.jpg\" \"C:\\b.jpg\"", true, L"C:\\a.jpg\" \"C:\\b.jpg"},
      {"opening quote only", L"\"C:\\a.jpg", true, L"C:\\a.jp"},
      {"lone quote", L"\"", false, L""},
      {"quoted, 259 after the quote", L"\"" + long259, true, long259.substr(0, 258)},
      {"quoted, 260 after the quote", L"\"" + long259 + L"x", false, L""},
      {"unquoted, 259", long259, true, long259},
      {"unquoted, 260", long259 + L"x", false, L""},
  };
  for (const CommandLineCase& c : cases) {
    driver::RunResult run;
    StartState state = StartWith(c.cmdLine, run);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.ranDry);
    ASSERT_TRUE(state.dialogShown);
    if (c.hasEntry) {
      EXPECT_EQ(state.entries, std::vector<std::wstring>{c.entry});
      EXPECT_EQ(state.status, L"ファイル数 1");
    } else {
      EXPECT_TRUE(state.entries.empty());
      EXPECT_EQ(state.status, L"");
    }
    EXPECT_EQ(state.backupFolder, L"C:\\");
  }
}

TEST_F(Startup, ArgumentsFromTheShellReachTheListAsTheUserTypedThem) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::wstring> entries;
  };
  const Case cases[] = {
      {{}, {}},
      {{"/photos/a b.jpg"}, {L"/photos/a b.jpg"}},  // quoted by the start-up, unquoted again
      {{"/photos/a.jpg"}, {L"/photos/a.jpg"}},
      {{"a.jpg", "b.jpg"}, {L"a.jpg b.jpg"}},  // unquoted text is taken whole
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> entries;
    driver::RunResult run = driver::RunMain(c.args, {[&] { entries = ListEntries(MainDialog()); },
                                                     [] { driver::Key(VK_ESCAPE); }});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(Startup, EscCloseBoxAndWindowManagerCloseEndWithExitCodeZero) {
  struct Closer {
    const char* what;
    std::function<void(HWND)> close;
  };
  const Closer closers[] = {
      {"Esc", [](HWND) { driver::Key(VK_ESCAPE); }},
      {"close box", [](HWND dialog) { driver::ClickCloseBox(dialog); }},
      {"window manager", [](HWND dialog) { driver::RequestClose(dialog); }},
      {"Cancel button", [](HWND dialog) { driver::Click(GetDlgItem(dialog, IDCANCEL)); }},
  };
  for (const Closer& closer : closers) {
    SCOPED_TRACE(closer.what);
    driver::RunResult run = driver::RunWinMain(L"", {[&] { closer.close(MainDialog()); },
                                                     [] { ADD_FAILURE() << "still open"; }});
    EXPECT_EQ(run.exitCode, 0);
    // The program ended inside the first step's consequences: the second step never ran.
    EXPECT_EQ(run.stepsRun, 1);
    EXPECT_FALSE(run.ranDry);
  }
}

TEST_F(Startup, NoJpegEncoderShowsTheErrorBoxInsteadOfTheDialog) {
  const std::function<void()> breakings[] = {
      [] {
        plat::gdiplus::testing::SetEncoderMimeTypes({L"image/png", L"IMAGE/JPEG"});
      },
      [] { plat::gdiplus::testing::SetEncoderMimeTypes({}); },
      [] { plat::gdiplus::testing::FailEncoderListRead(true); },
  };
  for (const auto& breakEncoders : breakings) {
    ResetPlatformHooks();
    breakEncoders();
    HWND box = nullptr;
    std::wstring caption;
    std::vector<std::wstring> texts;
    bool dialogShown = true;
    bool hasOk = false, hasCancel = false;
    HWND owner = reinterpret_cast<HWND>(1);
    driver::RunResult run = driver::RunWinMain(L"\"C:\\a.jpg\"", {[&] {
                                                 box = driver::ActiveWindow();
                                                 caption = driver::Text(box);
                                                 texts = ChildTexts(box);
                                                 hasOk = GetDlgItem(box, IDOK) != nullptr;
                                                 hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
                                                 dialogShown = MainDialog() != nullptr;
                                                 owner = GetWindow(box, GW_OWNER);
                                                 driver::Key(VK_RETURN);
                                               }});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.ranDry);
    EXPECT_EQ(run.stepsRun, 1);
    EXPECT_EQ(caption, L"エラー");
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"jpegエンコーダーが取得できませんでした。"),
              texts.end());
    EXPECT_TRUE(hasOk);
    EXPECT_FALSE(hasCancel);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(owner, nullptr);
  }
}

TEST_F(Startup, FindJpegEncoderTakesTheFirstExactMimeType) {
  // The real JPEG encoder: {557CF401-1A04-11D3-9A73-0000F81EF32E}.
  const CLSID jpeg = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  const CLSID untouched = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  struct Case {
    std::vector<std::wstring> mimeTypes;
    bool failRead;
    int index;
  };
  const Case cases[] = {
      {{L"image/jpeg", L"image/png"}, false, 0},  // index 0 is a success
      {{L"image/bmp", L"image/jpeg", L"image/jpeg"}, false, 1},
      {{L"image/JPEG", L"Image/Jpeg", L"image/png"}, false, -1},
      {{L"image/jpe", L"image/jpeg ", L"image/jpegx"}, false, -1},
      {{}, false, -1},
      {{L"image/jpeg"}, true, -1},
  };
  GdiplusSession gdiplus;
  for (const Case& c : cases) {
    plat::gdiplus::testing::SetEncoderMimeTypes(c.mimeTypes);
    plat::gdiplus::testing::FailEncoderListRead(c.failRead);
    jpegEncoderClsid = untouched;
    EXPECT_EQ(FindJpegEncoder(), c.index) << c.mimeTypes.size() << " types";
    EXPECT_TRUE(jpegEncoderClsid == (c.index >= 0 ? jpeg : untouched));
  }
  plat::gdiplus::testing::ResetEncoders();
  EXPECT_GE(FindJpegEncoder(), 0);
  EXPECT_TRUE(jpegEncoderClsid == jpeg);
}

}  // namespace
