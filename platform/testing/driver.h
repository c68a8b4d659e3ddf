// The test driver: tests start the real program (its entry point, or a dialog with the real dialog
// procedure) in the headless backend and run script steps whenever its message loop is idle, i.e.
// when GetMessageW finds the queue empty and nothing left to paint. A step acts like a user (clicks,
// keys, typing, drops, closing a window) through the same input path a real display uses, then
// returns; the loop handles what the step caused, and when it is idle again the next step runs.
// When the program is idle and no step is left, the driver posts WM_QUIT (so every modal loop ends
// as the platform's does) and records that the script ran dry.
//
// Looking: window texts and states come from the ordinary API (GetWindowTextW, IsWindowEnabled,
// SendMessageW ...); the driver adds pixels, PNG files, beeps and the cursor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform/backend/layer/backend.h"

namespace plat::testing {

using Step = std::function<void()>;

struct RunResult {
  int exitCode = -1;    // what wWinMain returned
  bool ranDry = false;  // the program was still waiting for input after the last step
  int stepsRun = 0;
};

// Runs wWinMain with lpCmdLine exactly as given (after the program's name), headless, with the steps.
RunResult RunWinMain(const std::wstring& cmdLine, std::vector<Step> steps);
// The same, but from main-style arguments: the command line is rebuilt as the layer's main does.
RunResult RunMain(const std::vector<std::string>& args, std::vector<Step> steps);
// Runs any code (e.g. DialogBoxParamW with the real procedure) headless with the steps.
RunResult Run(const std::function<int()>& body, std::vector<Step> steps);

// Windows. The active window is the top-level window that takes input now (a message box over the
// dialog, or the dialog).
HWND ActiveWindow();
HWND FindTopLevel(const wchar_t* caption);  // visible top-level window with this caption, or null
std::vector<HWND> TopLevelWindows();        // visible ones, oldest first

// Mouse, in client coordinates of w (a control or a top-level window). Click is down then up;
// it first moves the clock past the double-click time, so two Clicks never make a double-click
// (DoubleClick does). MouseDown and MouseUp move the pointer there first.
void MouseMove(HWND w, int x, int y);
void MouseDown(HWND w, int x, int y);
void MouseUp(HWND w, int x, int y);
void Click(HWND w, int x, int y);
void Click(HWND w);  // the centre of w's client area
void DoubleClick(HWND w, int x, int y);
// The wheel turned by delta (WHEEL_DELTA per notch, positive away from the user) with the pointer
// at client point (x, y) of w; it goes to the window under the pointer (the capture, if any).
void Wheel(HWND w, int delta, int x, int y);
// Press the caption's close box of a top-level window with the mouse.
void ClickCloseBox(HWND top);
// Keyboard, to whatever has the focus. Key is down then up; modifiers are held with Chord.
void KeyDown(UINT vk);
void KeyUp(UINT vk);
void Key(UINT vk);
void Chord(std::initializer_list<UINT> modifiers, UINT vk);  // e.g. Chord({VK_MENU}, 'B')
void Type(const std::wstring& text);                         // WM_CHAR per character
// Files dropped from a file manager onto w at client point (x, y).
void DropFiles(HWND w, const std::vector<std::wstring>& paths, int x = 10, int y = 10);
// The window manager's close (as Alt+F4 or a taskbar close would ask).
void RequestClose(HWND top);
// The display's DPI. StartAtDpi sets it for the next run only (the display, and so the system DPI,
// the program starts with; later runs start at 96 again). ChangeDisplayDpi, from a step, changes the
// display's scale now: every top-level window hears of it as from a real display (only a
// per-monitor-aware one gets WM_DPICHANGED; a GDI-scaled one is drawn again at the new scale),
// and the system DPI stays. On a display above 96 DPI a GDI-scaled window's pixels are device
// pixels: the mouse steps above still take its 96-DPI client coordinates, ClientPixel reads the
// first device pixel of that point, and WritePng writes every device pixel.
void StartAtDpi(int dpi);
void ChangeDisplayDpi(int dpi);
// Advance the headless clock (double-click time, message times, timers). Each idle turn that
// runs a step also moves it by 10 ms.
void AdvanceClock(uint32_t ms);

// The shell's built-in folder picker (picker.cpp). FolderPicker is the open picker or null; its
// lines are the tree as shown (indentation and marks included); the selection is the path of the
// selected folder.
HWND FolderPicker();
std::vector<std::wstring> FolderPickerLines();
std::wstring FolderPickerSelection();
// Steps that open, in the open picker, each folder on the way to path with a double-click on its
// line (one level per step; a folder already open is left open) and then click the last one, as a
// person picks a folder. The path is
// written as the picker writes it: "C:\photos\trip", or "/photos/trip" on Z:.
std::vector<Step> PickFolderSteps(const std::wstring& path);

// Looking.
std::wstring Text(HWND w);
std::vector<std::wstring> ListLines(HWND list);  // a list box's entries, in order
// Pixel of w's client area as 0x00RRGGBB, read from what is on the screen (the top-level buffer).
uint32_t ClientPixel(HWND w, int x, int y);
// The whole top-level window (frame included) as a PNG file.
bool WritePng(HWND top, const std::string& path);
struct BeepRecord {
  unsigned freq, ms;
};
const std::vector<BeepRecord>& Beeps();       // Beep's tones
const std::vector<unsigned>& SystemSounds();  // MessageBeep's sound types
void ClearBeeps();                            // both
backend::Cursor CurrentCursor();

}  // namespace plat::testing
