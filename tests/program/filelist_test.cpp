// The file list as the user works it: drops, Delete and Clear all, the list keys, and the dialog's
// keyboard rule that Enter in a margin box asks for the trim run.
#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"
#include "view/view.h"

namespace {

using namespace tavrin_test;
namespace driver = plat::testing;

// Drives the real dialog through scripted steps and checks its list, selection, status text and
// image handles. In most tests one step drops, clicks or presses a key and the next reads the
// outcome into locals, because the controls are gone once the run returns. Escape ends each run.
// The tests that need a loaded image fill the program's own surface globals through MakeSurface,
// so that clearing and closing have something to release.
class FileList : public ::testing::Test {
 protected:
  // Runs once per test, not per table row: the rows of the looping tests below follow one another
  // without a reset.
  void SetUp() override { ResetPlatformHooks(); }
};

// An index of -1 clears the selection, which the tables below use for "nothing selected".
static void SelectEntry(int index) {
  SendDlgItemMessageW(MainDialog(), IDC_FILELIST, LB_SETCURSEL, index, 0);
}

static void Press(int id) { driver::Click(GetDlgItem(MainDialog(), id)); }

// A loaded image as the loader leaves it: a DIB section selected into a memory DC.
static void MakeSurface() {
  // Zeroing first leaves biSizeImage at 0, which is allowed for BI_RGB, and no stale field from an
  // earlier image.
  surfaceInfo = {};
  surfaceInfo.biSize = sizeof(BITMAPINFOHEADER);
  surfaceInfo.biWidth = 4;
  // A positive height means rows stored bottom-up. At 32 bits a row takes 4 * 4 = 16 bytes, so the
  // three rows take 48.
  surfaceInfo.biHeight = 3;
  surfaceInfo.biPlanes = 1;
  surfaceInfo.biBitCount = 32;
  surfaceInfo.biCompression = BI_RGB;
  surfaceBits = nullptr;
  // The header must be complete by now. The cast is enough because an uncompressed 32-bit bitmap
  // has no colour table after its header.
  surfaceBitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&surfaceInfo),
                                   DIB_RGB_COLORS, &surfaceBits, nullptr, 0);
  surfaceDC = CreateCompatibleDC(nullptr);
  // SelectObject returns the bitmap the DC held before. It is kept so that it can be put back,
  // since GDI does not delete a bitmap that is still selected into a DC.
  surfaceOldBitmap = SelectObject(surfaceDC, surfaceBitmap);
}

TEST_F(FileList, DropsAppendInOrderAndTheStatusCounts) {
  std::vector<std::wstring> afterFirst, afterSecond, afterEmpty;
  std::wstring statusFirst, statusSecond, statusEmpty;
  // A list box reports an index or -1, so -2 shows that the step reading it never ran.
  int selection = -2;
  driver::RunResult run = driver::RunWinMain(
      L"", {[] {
              driver::DropFiles(GetDlgItem(MainDialog(), IDC_FILELIST), {L"/p/a.jpg", L"/p/b.jpg"});
            },
            [&] {
              afterFirst = ListEntries(MainDialog());
              statusFirst = ItemText(MainDialog(), IDC_STATUS);
              // Selects the second entry, so that the next drop would show if appending moved or
              // cleared the selection.
              SelectEntry(1);
              // Dropped anywhere on the dialog, duplicates included.
              driver::DropFiles(MainDialog(), {L"/p/c.jpg", L"/p/a.jpg", L"/p/e f.png"}, 300, 300);
            },
            [&] {
              afterSecond = ListEntries(MainDialog());
              statusSecond = ItemText(MainDialog(), IDC_STATUS);
              selection = ListSelection(MainDialog());
              // Blanked so that the count read in the next step can only come from the empty drop.
              SetDlgItemTextW(MainDialog(), IDC_STATUS, L"");
              driver::DropFiles(MainDialog(), {});
            },
            [&] {
              afterEmpty = ListEntries(MainDialog());
              statusEmpty = ItemText(MainDialog(), IDC_STATUS);
              driver::Key(VK_ESCAPE);
            }});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(afterFirst, (std::vector<std::wstring>{L"/p/a.jpg", L"/p/b.jpg"}));
  EXPECT_EQ(statusFirst, L"ファイル数 2");
  const std::vector<std::wstring> five = {L"/p/a.jpg", L"/p/b.jpg", L"/p/c.jpg", L"/p/a.jpg",
                                          L"/p/e f.png"};
  EXPECT_EQ(afterSecond, five);
  EXPECT_EQ(statusSecond, L"ファイル数 5");
  EXPECT_EQ(selection, 1);  // appending keeps the selection
  EXPECT_EQ(afterEmpty, five);
  EXPECT_EQ(statusEmpty, L"ファイル数 5");  // a drop of nothing still rewrites the count
}

// A name cut to the buffer could name another file, so one that does not fit is left out whole;
// the drop's other names are added.
TEST_F(FileList, DroppedNamesTooLongForTheBufferAreLeftOut) {
  // One slash and 258 letters: the longest name that fits a buffer of MAX_PATH (260) characters
  // with its terminating null.
  const std::wstring fits = L"/" + std::wstring(MAX_PATH - 2, L'f');  // 259 characters
  // One character more fills all 260 places and leaves none for the null.
  const std::wstring over = L"/" + std::wstring(MAX_PATH - 1, L'o');  // 260
  const std::wstring far = L"/" + std::wstring(300, L'n');
  std::vector<std::wstring> entries;
  std::wstring status;
  driver::RunWinMain(L"", {[&] {
                             // The names that do not fit stand first and between the two good
                             // ones, so leaving one out must not end the loop over the drop. The
                             // count is then 2, not 4.
                             driver::DropFiles(MainDialog(), {over, fits, far, L"/a.jpg"});
                           },
                           [&] {
                             entries = ListEntries(MainDialog());
                             status = ItemText(MainDialog(), IDC_STATUS);
                             driver::Key(VK_ESCAPE);
                           }});
  EXPECT_EQ(entries, (std::vector<std::wstring>{fits, L"/a.jpg"}));
  EXPECT_EQ(status, L"ファイル数 2");
}

// Runs the program afresh for each row, with entries named e0, e1 and so on, so the names that
// remain show which one was removed. With three entries and index 2 deleted, that index no longer
// exists and the selection moves to 1; with index 1 deleted, it stays 1 and now means e2.
TEST_F(FileList, DeleteSelectsTheEntryThatTookThePlace) {
  struct Case {
    int entries;
    int selected;  // -1: nothing
    std::vector<std::wstring> left;
    int selectedAfter;
    std::wstring status;
  };
  // A text the program does not write itself; finding it afterwards proves that the status was not
  // touched.
  const std::wstring untouched = L"(untouched)";
  const Case cases[] = {
      {3, 1, {L"e0", L"e2"}, 1, L"ファイル数 2"},  // middle: the former third is selected
      {3, 2, {L"e0", L"e1"}, 1, L"ファイル数 2"},  // last: the new last is selected
      {3, 0, {L"e1", L"e2"}, 0, L"ファイル数 2"},
      {1, 0, {}, -1, L"ファイル数 0"},                // only entry: nothing left to select
      {3, -1, {L"e0", L"e1", L"e2"}, -1, untouched},  // nothing selected: nothing changes
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> left;
    int selectedAfter = -2;
    std::wstring status;
    std::vector<std::wstring> files;
    for (int i = 0; i < c.entries; ++i) files.push_back(L"e" + std::to_wstring(i));
    driver::RunWinMain(L"", {[&] { driver::DropFiles(MainDialog(), files); },
                             [&] {
                               SelectEntry(c.selected);
                               // Set after the drop, whose count would otherwise overwrite it, and
                               // just before the click.
                               SetDlgItemTextW(MainDialog(), IDC_STATUS, untouched.c_str());
                               Press(IDC_DELETE);
                             },
                             [&] {
                               left = ListEntries(MainDialog());
                               selectedAfter = ListSelection(MainDialog());
                               status = ItemText(MainDialog(), IDC_STATUS);
                               driver::Key(VK_ESCAPE);
                             }});
    SCOPED_TRACE(testing::Message() << c.entries << " entries, selected " << c.selected);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(selectedAfter, c.selectedAfter);
    EXPECT_EQ(status, c.status);
  }
}

// Checks the answer to each key as well as its effect. In WM_VKEYTOITEM's convention -2 tells the
// list box that the key is dealt with, and -1 asks it to act itself.
TEST_F(FileList, ListKeysMoveTheSelectionAndAnswerTheListBox) {
  struct Case {
    int selected;
    UINT key;
    INT_PTR result;
    int selectedAfter;
    int entriesAfter;
  };
  // Delete answers -2 even with nothing selected, whereas Home, Up and Down then answer -1. End
  // and letters are left to the list box whatever is selected. At either end of the list the
  // arrows still answer -2, so the key counts as handled although nothing moves.
  const Case cases[] = {
      {2, VK_HOME, -2, 0, 3},   {1, VK_UP, -2, 0, 3},
      {0, VK_UP, -2, 0, 3},                              // the first entry stays
      {1, VK_DOWN, -2, 2, 3},   {2, VK_DOWN, -2, 2, 3},  // the last entry stays
      {1, VK_DELETE, -2, 1, 2}, {-1, VK_DELETE, -2, -1, 3},
      {-1, VK_HOME, -1, -1, 3},  // unhandled: the list box does its default action
      {-1, VK_UP, -1, -1, 3},   {-1, VK_DOWN, -1, -1, 3},
      {1, VK_END, -1, 1, 3},    {1, 'A', -1, 1, 3},
  };
  for (const Case& c : cases) {
    INT_PTR result = 0;
    int selectedAfter = -2, entriesAfter = -2;
    driver::RunWinMain(L"", {[&] {
                               driver::DropFiles(MainDialog(), {L"e0", L"e1", L"e2"});
                             },
                             [&] {
                               HWND dialog = MainDialog();
                               HWND list = GetDlgItem(dialog, IDC_FILELIST);
                               SelectEntry(c.selected);
                               // Calling the procedure directly exposes its return value, which
                               // the list box would otherwise consume. The call is synchronous, so
                               // the same step can read the outcome. The key goes in the low word;
                               // the high word, the caret position, is 0.
                               result = MainDialogProc(dialog, WM_VKEYTOITEM, MAKEWPARAM(c.key, 0),
                                                       reinterpret_cast<LPARAM>(list));
                               selectedAfter = ListSelection(dialog);
                               entriesAfter = static_cast<int>(ListEntries(dialog).size());
                               driver::Key(VK_ESCAPE);
                             }});
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", selected " << c.selected);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(selectedAfter, c.selectedAfter);
    EXPECT_EQ(entriesAfter, c.entriesAfter);
  }
}

// Takes the whole route from a mouse click and real key presses, where the test above calls the
// procedure itself. With four entries two Downs do not reach the end, so a key moved by both the
// handler and the list box would show as a jump of two.
TEST_F(FileList, KeysPressedInTheListBoxReachTheHandlers) {
  std::vector<int> selections;
  std::vector<std::wstring> left;
  driver::RunWinMain(L"", {[] {
                             driver::DropFiles(MainDialog(), {L"e0", L"e1", L"e2", L"e3"});
                           },
                           [] { driver::Click(GetDlgItem(MainDialog(), IDC_FILELIST), 5, 3); },
                           [&] {
                             selections.push_back(ListSelection(MainDialog()));
                             driver::Key(VK_DOWN);
                           },
                           [&] {
                             selections.push_back(ListSelection(MainDialog()));
                             driver::Key(VK_DOWN);
                           },
                           [&] {
                             selections.push_back(ListSelection(MainDialog()));
                             driver::Key(VK_HOME);
                           },
                           [&] {
                             selections.push_back(ListSelection(MainDialog()));
                             driver::Key(VK_DELETE);
                           },
                           [&] {
                             selections.push_back(ListSelection(MainDialog()));
                             left = ListEntries(MainDialog());
                             driver::Key(VK_ESCAPE);
                           }});
  // The click picks 0, the two Downs give 1 and 2, and Home returns to 0. Delete then removes e0,
  // and e1 takes its place at index 0.
  EXPECT_EQ(selections, (std::vector<int>{0, 1, 2, 0, 0}));
  EXPECT_EQ(left, (std::vector<std::wstring>{L"e1", L"e2", L"e3"}));
}

// Puts every control it checks into a state that clearing has to undo, and gives the margin box a
// value that clearing must not touch. The locals start with values that differ from the expected
// ones, so a step that never ran fails the test.
TEST_F(FileList, ClearAllEmptiesTheListAndReleasesTheImage) {
  bool selectEnabled = true;
  LRESULT progress = -1;
  std::wstring status, marginText;
  size_t entries = 99;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  DWORD bitmapType = 99, dcType = 99;
  driver::RunWinMain(L"\"/p/a.jpg\"",
                     {[&] {
                        HWND dialog = MainDialog();
                        driver::DropFiles(dialog, {L"/p/b.jpg"});
                        MakeSurface();
                        // Copied because clearing sets surfaceDC to null, and the old handles are
                        // needed to ask whether the objects still exist.
                        bitmap = surfaceBitmap;
                        dc = surfaceDC;
                        EnableWindow(GetDlgItem(dialog, IDC_SELECTRECT), TRUE);
                        SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 50, 0);
                        SetDlgItemTextW(dialog, IDC_LEFT, L"12");
                      },
                      [] { Press(IDC_CLEARALL); },
                      [&] {
                        HWND dialog = MainDialog();
                        entries = ListEntries(dialog).size();
                        status = ItemText(dialog, IDC_STATUS);
                        selectEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SELECTRECT));
                        progress = SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0);
                        marginText = ItemText(dialog, IDC_LEFT);
                        // Asked before Escape, because closing the dialog releases the image too
                        // and would hide a Clear All that did not. GetObjectType gives 0 for a
                        // handle that no longer names a GDI object.
                        bitmapType = GetObjectType(bitmap);
                        dcType = GetObjectType(dc);
                        driver::Key(VK_ESCAPE);
                      }});
  // A null handle would also give type 0, so without these two checks a surface that was never
  // created would pass as released.
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(bitmapType, 0u);  // the DIB section and its memory DC are gone, not only forgotten
  EXPECT_EQ(dcType, 0u);
  EXPECT_EQ(entries, 0u);
  EXPECT_EQ(status, L"ファイル数 0");
  EXPECT_FALSE(selectEnabled);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(surfaceDC, nullptr);
  EXPECT_EQ(marginText, L"12");  // the margins are left as they were
}

// Covers both ends of the dialog's life in one step: the state right after opening is read first,
// then an image is put in place and Escape closes the dialog over it.
TEST_F(FileList, ClosingReleasesALoadedImageAndOpeningDisablesSelection) {
  bool selectEnabled = true;
  bool acceptsDrops = false;
  HWND focus = nullptr, top = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  driver::RunResult run =
      driver::RunWinMain(L"", {[&] {
                           HWND dialog = MainDialog();
                           // Read before MakeSurface, so it shows the state that opening leaves
                           // with no image.
                           selectEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SELECTRECT));
                           acceptsDrops =
                               (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
                           focus = GetFocus();
                           // Looked up now, because the dialog no longer exists when the two
                           // handles are compared.
                           top = GetDlgItem(dialog, IDC_TOP);
                           MakeSurface();
                           bitmap = surfaceBitmap;
                           dc = surfaceDC;
                           driver::Key(VK_ESCAPE);
                         }});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(dc, nullptr);
  // Asked after the run, unlike in the Clear All test, because here closing itself has to do the
  // release.
  EXPECT_EQ(GetObjectType(bitmap), 0u);  // deleted, not only forgotten
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_FALSE(selectEnabled);
  EXPECT_TRUE(acceptsDrops);
  EXPECT_EQ(focus, top);  // the first tab stop
  EXPECT_EQ(surfaceDC, nullptr);
}

// Asks each up-down control for its buddy, the edit box whose number its arrows change. A swapped
// pair would make the arrows of one side change another side's margin.
TEST_F(FileList, UpDownControlsAreTiedToTheirMarginBoxes) {
  const int pairs[][2] = {{IDC_LEFTSPIN, IDC_LEFT},
                          {IDC_RIGHTSPIN, IDC_RIGHT},
                          {IDC_TOPSPIN, IDC_TOP},
                          {IDC_BOTTOMSPIN, IDC_BOTTOM}};
  std::vector<bool> tied;
  driver::RunWinMain(L"", {[&] {
                       HWND dialog = MainDialog();
                       for (const auto& pair : pairs) {
                         HWND buddy = reinterpret_cast<HWND>(
                             SendDlgItemMessageW(dialog, pair[0], UDM_GETBUDDY, 0, 0));
                         // Compared while the windows exist; only the answers leave the step.
                         tied.push_back(buddy == GetDlgItem(dialog, pair[1]));
                       }
                       driver::Key(VK_ESCAPE);
                     }});
  // The comparison includes the length, so an empty vector from a step that never ran fails as
  // well.
  EXPECT_EQ(tied, std::vector<bool>(4, true));
}

// Records every command the dialog gets, then lets the real procedure handle it.
static std::vector<WPARAM> spiedCommands;
// A dialog procedure is a plain function pointer and cannot capture, hence the static vector. The
// command is recorded before it is passed on, because handling the trim command opens a box and
// does not return until that box closes, while the next step already reads the vector.
static INT_PTR CALLBACK SpyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) spiedCommands.push_back(wParam);
  return MainDialogProc(dialog, message, wParam, lParam);
}

// Opens the dialog itself instead of going through RunWinMain, so that the spy can take the place
// of the real procedure.
TEST_F(FileList, EnterInAMarginBoxSendsTheTrimCommand) {
  spiedCommands.clear();
  bool sawTrim = false;
  driver::RunResult run = driver::Run(
      [] {
        // The up-down and progress classes must be registered before the dialog is created; a
        // dialog template that names an unregistered class fails to open.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        return static_cast<int>(
            DialogBoxParamW(GetModuleHandleW(nullptr), L"DLG1", nullptr, SpyDialogProc, 0));
      },
      {[] {
         HWND dialog = MainDialog();
         SetFocus(GetDlgItem(dialog, IDC_BOTTOM));
         // Opening the dialog and moving the focus send commands of their own, such as edit box
         // notifications; clearing here leaves only what Enter causes.
         spiedCommands.clear();
         driver::Key(VK_RETURN);
       },
       [&] {
         // The low word holds the command's id and the high word its notification code, so IDOK is
         // found however it was sent.
         for (WPARAM w : spiedCommands) sawTrim = sawTrim || LOWORD(w) == IDOK;
         driver::Key(VK_ESCAPE);  // the box of the run, which has no crop to cut
       },
       [] { driver::Key(VK_ESCAPE); }});
  EXPECT_TRUE(sawTrim);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(run.ranDry);
}

}  // namespace
