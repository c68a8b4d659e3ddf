// Inside the window core: the record of a window and of a class, the handle table, coordinate
// helpers shared by the window, message, paint, frame, input and scroll-bar files, and the hooks
// the test driver uses to reset and look at the window state.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/base/layer/rect.h"
#include "platform/base/layer/scale.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/layer/dpi.h"
#include "platform/user/layer/dialogs.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"

namespace plat::user {

struct Class {
  std::wstring name;  // as registered (compared case-insensitively)
  ATOM atom = 0;
  WNDCLASSEXW wc{};  // lpszClassName points into name
};

struct ScrollBar {
  int min = 0, max = 100, pos = 0, trackPos = 0;
  UINT page = 0;
  bool disabled = false;  // SIF_DISABLENOSCROLL kept it with nothing to scroll
};

struct Wnd {
  HWND hwnd = nullptr;
  Class* cls = nullptr;
  std::wstring text;
  DWORD style = 0, exStyle = 0;
  Wnd* parent = nullptr;       // null for a top-level window
  Wnd* owner = nullptr;        // top-level windows only
  std::vector<Wnd*> children;  // Z order, topmost first
  RECT rect{};                 // window rectangle: parent client coordinates (screen for top-level)
  RECT client{};               // client rectangle in window coordinates
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  UINT_PTR id = 0;  // child id (GWLP_ID); menu handle for top-level windows
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;  // cbWndExtra bytes
  std::map<std::wstring, HANDLE> props;
  // Painting.
  std::vector<RECT> update;  // client coordinates, non-overlapping kept small
  bool erase = false;        // WM_ERASEBKGND pending
  bool ncPaint = false;      // WM_NCPAINT pending
  bool noRedraw = false;     // WM_SETREDRAW FALSE
  unsigned validations = 0;  // BeginPaint and ValidateRect calls, for DispatchMessageW
  // Standard scroll bars: [SB_HORZ], [SB_VERT].
  ScrollBar bars[2];
  bool dead = false;
  bool destroying = false;
  // Top-level windows only.
  backend::Window* surface = nullptr;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;  // of pixels
  RECT dirty{0, 0, 0, 0};     // window coordinates changed since the last Present
  int pressedNcButton = 0;    // HTCLOSE/HTMINBUTTON while the mouse holds it down
  // DPI: the creating thread's awareness, kept for the window's life as on the platform, and (for
  // a top-level window) the DPI it lives at: the one it was made at, or last told of.
  dpi::Awareness awareness = dpi::Awareness::Unaware;
  int dpi = 96;
  // A top-level window of a GDI-scaled thread keeps its 96-DPI layout and has its pixels drawn at
  // its display's DPI (base/layer/scale.h): pixels, width and height are then device pixels, and
  // every coordinate of the window falls on them through ToPixels. 96 for every other window.
  int pixelDpi = 96;
};

Class* FindClass(LPCWSTR nameOrAtom);
// RegisterLayerClass: platform/user/layer/dialogs.h.

// Handle table.
Wnd* FromHandle(HWND h);
std::vector<Wnd*>& TopLevels();  // creation order
Wnd* TopOf(Wnd* w);
bool IsVisibleTree(Wnd* w);  // w and every ancestor visible

// GDI scaling: a rectangle or point in top's window coordinates onto its pixels, and back; the
// window's size in its own coordinates (the pixels' bounds before scaling). Its place on the screen
// scales the same way (the screen a GDI-scaled program sees is the display's at 96 DPI), so what it
// centres over its windows is centred on the display too.
RECT ToPixels(Wnd* top, const RECT& r);
POINT FromPixels(Wnd* top, POINT p);
POINT ScreenToDisplay(Wnd* top, POINT screen);
POINT ScreenFromDisplay(Wnd* top, POINT display);
RECT LayoutBounds(Wnd* top);
// The display's DPI changed: a GDI-scaled window's pixels are made again at it and repainted.
void RescalePixels(Wnd* top, int dpi);

// Coordinates. Screen position of the window rectangle's and client area's top-left corners.
POINT WindowOrigin(Wnd* w);
POINT ClientOrigin(Wnd* w);
// Rectangle in the top-level window's coordinates (its buffer), clipped by every ancestor.
RECT VisibleClientInTop(Wnd* w);
RECT VisibleWindowInTop(Wnd* w);
RECT ClientRectOf(Wnd* w);  // (0, 0, cx, cy)

// Direct drawing into a window's part of its top-level buffer, in window coordinates, clipped by
// every ancestor (the frame, the caption and the scroll bars are drawn this way).
struct FramePainter {
  explicit FramePainter(Wnd* w);
  void Fill(RECT local, COLORREF c);
  void Edge3D(RECT r, bool raised, bool outerOnly);  // the classic two-pixel edges
  void Button(RECT r, bool pressed);                 // a classic button face
  Wnd* top;
  POINT origin;
  RECT clip;
};

// Frame metrics for a style pair: thickness of each side outside the client area, scroll bars
// included when withScroll.
RECT FrameInsets(DWORD style, DWORD exStyle, bool withScroll);
bool HasCaption(DWORD style);
// The parts of the non-client area, in window coordinates.
RECT CaptionRect(Wnd* w);
RECT CaptionButtonRect(Wnd* w, int ht);  // HTCLOSE, HTMAXBUTTON, HTMINBUTTON; empty when absent
LRESULT NcHitTest(Wnd* w, POINT screen);
void NcPaint(Wnd* w);
void NcLButton(Wnd* w, int ht, POINT screen, bool down);
void RecalcClient(Wnd* w);                // WM_NCCALCSIZE and the client rectangle
void RecalcClientRect(Wnd* w, RECT* rc);  // DefWindowProcW's WM_NCCALCSIZE
void BeginNcTracking(Wnd* w);             // the mouse holds a caption button down (input.cpp)
bool MoveTracking(Wnd** w);               // the caption is being dragged
void MoveTrackingTo(Wnd* w, POINT screen, bool end);
void ResetMove();

// Painting.
void InvalidateWnd(Wnd* w, const RECT* rc, bool erase, bool children);
void InvalidateFrame(Wnd* w);
void MarkDirty(Wnd* top, const RECT& windowRc);
bool FindPaintWindow(HWND filter, MSG* msg);
void PresentAll();
void PresentTop(Wnd* top);  // its changed pixels to the display now
void ResizeSurface(Wnd* top);
void EraseTreeNow(Wnd* w);      // WM_NCPAINT and WM_ERASEBKGND now, as showing or sizing does
void InvalidateAllNow(Wnd* w);  // shown or back from minimised: all invalid, erased at once
void Restore(Wnd* top);         // back from minimised: WM_SIZE, then everything painted again
HDC WindowDC(Wnd* w);           // a DC over the whole window, frame included
void ReleaseWindowDC(HDC dc);
void ResetPaint();

// The display backend, its input connected to this core (input.cpp); null when none can start.
const backend::Backend* Display();

// Messages.
LRESULT Send(Wnd* w, UINT msg, WPARAM wp, LPARAM lp);
DWORD Now();
bool NextInput(HWND filter, UINT min, UINT max, MSG* out, bool remove);  // input.cpp
void ClearInput();
void ResetKeys();
void SetKeyState(UINT vk, bool down);
bool KeyDown(UINT vk);
bool MsgMatches(const MSG& m, HWND filter, UINT min, UINT max);
void ResetMessages();
void KillWindowTimers(HWND h);
bool NextTimer(HWND filter, MSG* msg);
int NextTimerDelay();  // ms until the next timer is due, -1 when there is none
void ServeWatches();   // the sources of layer/loop.h, before a loop waits (watch.cpp)

// Focus and activation.
void Activate(Wnd* w, int how);  // WA_ACTIVE or WA_CLICKACTIVE; null deactivates
void FocusLost(Wnd* w);          // w (or a descendant) is hidden, disabled or destroyed
void ForgetCapture();            // the capture ends with no WM_CAPTURECHANGED
void ResetFocus();

// Scroll bars (scroll.cpp).
bool ScrollBarVisible(Wnd* w, int bar);
RECT ScrollBarRect(Wnd* w, int bar);  // window coordinates
void PaintScrollBars(Wnd* w, FramePainter& c);
void ScrollBarMouse(Wnd* w, int bar, POINT windowPt, UINT msg);  // down/move/up while tracking
bool ScrollTracking(Wnd** w);
int ScrollTrackingHit();  // HTVSCROLL or HTHSCROLL of the bar being tracked
void ResetScroll();

// Helpers.
void FillPixels(Wnd* top, const RECT& rc, COLORREF color);  // window coordinates of top

// Accessibility (access.cpp): the listener told what happened.
void NotifyAccess(Wnd* w, int event);   // a plat::access::Event
void MessageHandled(HWND h, UINT msg);  // after every message a window's procedure took
void ForgetAccess(Wnd* w);              // w is being destroyed

void FreeDeadWindows();
void DestroyAllWindows();

}  // namespace plat::user

namespace plat::controls {
// Registers "ListBox", "Edit", "Static" and "Button" (register.cpp); calling it again does nothing.
void RegisterSystemClasses();
}  // namespace plat::controls
