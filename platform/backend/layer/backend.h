// The display backend: where top-level windows are shown and where input comes from.
// A backend is a table of functions (the way SDL describes a video driver). Each backend fills one
// in its own folder; src/table.cpp picks one at start: the one named by the environment variable
// TAVRIN_BACKEND ("headless" or "sdl"), otherwise the first in the table whose Init succeeds.
// Nothing of a backend's own library (SDL types) appears here.
// A backend calls nothing above it: input goes in, and the little it must ask of the window core
// (what is caption, the capture, an owner) comes back, through the sinks the core connects.
//   Backend InputSinks Current Select ConnectInput
//
// Pixels are 32-bit 0x00RRGGBB (bytes B, G, R, X in memory), rows top-down. Coordinates are window
// coordinates: (0, 0) is the top-left corner of the whole top-level window, frame included. The layer
// draws the frame and caption itself; where a window manager frames a captioned window instead, the
// backend shows only its client area and still speaks window coordinates. For a GDI-scaled window
// (drawn by the layer at its display's DPI) sizes, coordinates and its place on the screen are the
// display's pixels: the window core maps them to and from the window's 96-DPI layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::backend {

struct Window;  // a backend's own record of one top-level surface

enum class Cursor { Arrow, Cross, IBeam, Wait, SizeAll, No, Hand };

// What a window's caption holds, for a window manager that draws it instead of the layer.
struct Caption {
  bool present = false;
  bool minimizeBox = false, maximizeBox = false;
};
enum class Button { Left, Right, Middle };

// Where a backend hands input, from WaitEvents: the window core's entry points. Windows are named
// by the top-level HWND that owns the backend window; coordinates are window coordinates.
struct InputSinks {
  void (*MouseMove)(HWND top, int x, int y);
  void (*MouseButton)(HWND top, Button b, bool down, int x, int y);
  // The wheel turned by delta (WHEEL_DELTA, 120, per notch; positive away from the user) with the
  // pointer at (x, y).
  void (*Wheel)(HWND top, int delta, int x, int y);
  // Virtual-key codes, modifiers included as keys of their own; while VK_MENU is down other keys
  // arrive as WM_SYSKEYDOWN/WM_SYSKEYUP, as on the platform.
  void (*Key)(HWND top, UINT vk, bool down);
  void (*Char)(HWND top, wchar_t ch);
  // Files dropped at (x, y), their paths as the system spells them (bytes, not text).
  void (*DropFiles)(HWND top, const std::vector<std::string>& hostPaths, int x, int y);
  void (*CloseRequest)(HWND top);
  void (*Minimized)(HWND top, bool minimized);
  void (*DpiChanged)(HWND top, int dpi);
  // The window manager moved the window to screen position (x, y).
  void (*Moved)(HWND top, int x, int y);
  // What the backend asks: whether the point (screen coordinates) is the window's caption
  // (WM_NCHITTEST), whether a window holds the mouse capture, the window's owner (or null).
  bool (*IsCaption)(HWND top, int x, int y);
  bool (*Captured)();
  HWND (*Owner)(HWND top);
  // Nothing can ever arrive: the program's loop is told to end (PostQuitMessage).
  void (*Quit)();
};

struct Backend {
  const char* name;
  // Start; false when this backend cannot run here (for sdl: no display). input stays valid for
  // the process's life; the window core fills it in before its first window (ConnectInput).
  bool (*Init)(const InputSinks* input);
  void (*Quit)();
  // A top-level surface of w x h pixels at screen position (x, y), not yet shown; self is the
  // layer window it shows, which the backend names when it hands input back.
  Window* (*CreateWindow)(HWND self, int x, int y, int w, int h, const wchar_t* title);
  void (*DestroyWindow)(Window* w);
  void (*SetTitle)(Window* w, const wchar_t* title);
  void (*SetBounds)(Window* w, int x, int y, int width, int height);
  void (*Show)(Window* w, bool visible);
  void (*Minimize)(Window* w);
  // A disabled window (the owner of a modal window) takes no input.
  void (*SetEnabled)(Window* w, bool enabled);
  // The layer made w its active window: w takes the keyboard from now on (raised, and given the
  // input focus, by the window manager or, with none, by the backend).
  void (*Activate)(Window* w);
  // Where w's client area lies (window coordinates) and what its caption holds, told whenever it
  // changes: a window manager may frame a captioned window in its own way.
  void (*SetClientArea)(Window* w, RECT client, Caption caption);
  // How another program names w as the parent of a dialog it shows for us (the desktop portal's
  // "x11:<XID in hexadecimal>"); empty when w has no such name.
  std::string (*ParentWindowId)(Window* w);
  // Copy the rectangle 'dirty' of the window's pixels to the screen.
  void (*Present)(Window* w, const uint32_t* pixels, int width, int height, int strideBytes,
                  RECT dirty);
  // Wait for input for at most timeoutMs (-1: until something arrives) and deliver it through the
  // input sinks. Returns false when nothing was delivered. The headless backend runs the
  // test driver's next step here.
  bool (*WaitEvents)(int timeoutMs);
  // Deliver what has already arrived, without waiting (PeekMessageW looks at the system's queue).
  // Null where nothing arrives unasked: the headless backend's input comes from the test driver,
  // which runs only from WaitEvents.
  void (*PollEvents)();
  void (*SetCursor)(Cursor c);
  // A tone of freq Hz for ms milliseconds; returns when it has sounded (the platform's Beep blocks).
  void (*Beep)(unsigned freq, unsigned ms);
  // MessageBeep's short system sound for a sound type (MB_OK, MB_ICONHAND ...); returns at once
  // and the sound plays on, as the platform queues it.
  void (*SystemSound)(unsigned type);
  // Dots per inch of the display that shows w (w may be null: the primary display).
  int (*Dpi)(Window* w);
  // The DPI the layer draws w at, and whether w follows its display's DPI (a per-monitor-aware
  // window does). One that does not is shown scaled to its display's DPI, as the system scales
  // such windows, and its input comes back in the layer's pixels. Null: pixels are shown as drawn.
  void (*SetWindowDpi)(Window* w, int dpi, bool followsDisplay);
  bool (*SetClipboardText)(const std::wstring& text);
  bool (*GetClipboardText)(std::wstring* text);
  // Milliseconds for message times and double-click detection (headless: a clock tests advance).
  uint32_t (*TickCount)();
  // The primary display's usable area (the desktop's panels left out), in its pixels; false, or
  // null, where the backend has no display of its own (headless: the classic 1920 x 1080).
  bool (*ScreenSize)(int* width, int* height);
  // Ends a WaitEvents in progress, or the next one, at once; callable from any thread. Null where
  // only the backend's own input ends a wait (the headless backend: the driver's steps).
  void (*Wake)();
};

// The backend in use; started on first call. Null when none could start: the layer then reports
// once on standard error that no display could be opened and window creation fails.
const Backend* Current();
// Tests: use this backend by name from now on (before anything else has started one).
bool Select(const char* name);
// The window core's sinks, for every backend started before or after.
void ConnectInput(const InputSinks& sinks);

}  // namespace plat::backend
