// The SDL2 backend: every top-level window of the layer is a real SDL window. Where a window manager
// runs, a window with a caption is framed by it, as the desktop's other windows are: the SDL window
// is the client area, and the manager's title bar moves, minimises and closes it. Elsewhere (a bare
// X server, or a window without a caption) the window is borderless and shows the pixels the layer
// draws, frame and caption included; the caption drags the window through SDL's hit-test, which
// asks the layer itself (WM_NCHITTEST). Input is handed to the window core's sinks from WaitEvents,
// always in the layer's window coordinates.
//
// Windows: create, destroy, title, bounds, show/hide (an owned window kept above its owner),
// minimise, enable (a disabled window takes no input), activate (the keyboard goes where the layer
// says, also with no window manager to move it), present (ARGB8888 streaming texture updated from
// the dirty rectangle), the X id for a portal's dialog over a window.
// Input: mouse motion, buttons and wheel, capture (follows the layer's capture), keys, text (IME
// text included), file drops (one DropFiles per drop), close, minimise/restore, display DPI
// changes, window moves made by the window manager.
// Also: cursors, beep and the system sound, DPI (the desktop's scale setting, and its changes),
// clipboard, tick count, a wake from any thread.
// Scaling: a window the layer draws at another DPI than its display's (one that is not per-monitor
// aware) is shown stretched to the display's DPI, as the system shows such windows; its input
// comes back in the layer's pixels; its position on the screen is not scaled. A GDI-scaled
// window's pixels (and its place) are the display's already: the layer maps them, and they are
// shown as they are.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/backend/layer/backend.h"
#include "platform/backend/src/sdl/sdl_audio.h"
#include "platform/backend/src/sdl/sdl_map.h"
#include "platform/backend/src/sdl/sdl_x11.h"
#include "platform/base/layer/utf8.h"

namespace plat::backend {
namespace sdl {
namespace {

// What the layer holds as a plat::backend::Window*: each backend has its own record behind that
// opaque name, so this one has a name of its own.
struct SdlWindow {
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  Uint32 id = 0;
  HWND top = nullptr;
  int x = 0, y = 0, w = 0, h = 0;  // where the layer believes the window is
  bool enabled = true;
  bool minimized = false;
  int dpi = 96;      // of its display
  int drawDpi = 96;  // what the layer draws it at
  bool followsDisplay = true;
  RECT client{};         // the client area, in window coordinates
  bool managed = false;  // a window manager ran when the window was made
  bool framed = false;   // ... and frames it: the SDL window is the client area alone
  // A position we asked for and whose echo from the window system has not come back yet (a
  // window manager may place the window elsewhere: then none comes).
  bool movePending = false;
  int movedToX = 0, movedToY = 0;
  Uint64 moveAskedAt = 0;
};

bool started = false;
std::atomic<Uint32> wakeEvent{0};  // SDL_RegisterEvents's type for Wake, 0 before Init
const InputSinks* input = nullptr;
std::vector<SdlWindow*> windows;
SdlWindow* active = nullptr;  // the one the layer made active last

bool Stretched(const SdlWindow* w) { return !w->followsDisplay && w->dpi != w->drawDpi; }

// v * num / den rounded to the nearest, halves away from zero (points outside a captured window
// are negative).
int Scale(int v, int num, int den) {
  int64_t p = static_cast<int64_t>(v) * num;
  return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

// Window pixels as shown on the display, and back.
int Shown(const SdlWindow* w, int v) { return Stretched(w) ? Scale(v, w->dpi, w->drawDpi) : v; }
int Drawn(const SdlWindow* w, int v) { return Stretched(w) ? Scale(v, w->drawDpi, w->dpi) : v; }

// The part of the layer's window the SDL window shows, in window coordinates.
RECT ShownPart(const SdlWindow* w) { return w->framed ? w->client : RECT{0, 0, w->w, w->h}; }
// A point of the SDL window in window coordinates, and where the SDL window lies on the screen for
// the layer's window at (x, y).
int WindowX(const SdlWindow* w, int x) { return Drawn(w, x + Shown(w, ShownPart(w).left)); }
int WindowY(const SdlWindow* w, int y) { return Drawn(w, y + Shown(w, ShownPart(w).top)); }
int RealX(const SdlWindow* w, int x) { return x + Shown(w, ShownPart(w).left); }
int RealY(const SdlWindow* w, int y) { return y + Shown(w, ShownPart(w).top); }
SDL_Cursor* cursors[7] = {};
bool mouseCaptured = false;
bool leftAltDown = false;
float wheelRest = 0;  // wheel turned by less than the smallest step the layer takes, so far
constexpr float kWheelDelta = 120;  // WHEEL_DELTA: one notch, as the platform counts the wheel

// The drop being gathered between SDL_DROPBEGIN and SDL_DROPCOMPLETE.
bool dropOpen = false;
Uint32 dropWindow = 0;
std::vector<std::string> dropPaths;

// The layer's handle back to our record; null for a window already gone (Quit destroys them all
// before the layer has heard of it).
SdlWindow* Of(Window* handle) {
  for (SdlWindow* w : windows)
    if (reinterpret_cast<Window*>(w) == handle) return w;
  return nullptr;
}

// Input goes only to windows of the layer that are enabled (the owner of a modal window is not).
bool TakesInput(const SdlWindow* w) { return w && w->enabled && w->top; }

SdlWindow* FindById(Uint32 id) {
  for (SdlWindow* w : windows)
    if (w->id == id) return w;
  return nullptr;
}

bool Shows(const SdlWindow* w) { return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0; }

// Input events name the window SDL thinks has focus. A window manager may leave it on a disabled
// owner; the platform's keyboard goes to the active window then. When SDL knows none the keyboard
// goes to the newest enabled window, the one a person would be typing into.
SdlWindow* KeyboardWindow(Uint32 id) {
  if (SdlWindow* w = FindById(id)) return !w->enabled && TakesInput(active) ? active : w;
  if (SDL_Window* f = SDL_GetKeyboardFocus())
    if (SdlWindow* w = FindById(SDL_GetWindowID(f))) return w;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->enabled && Shows(*it)) return *it;
  return nullptr;
}

// The window takes the keyboard: the window manager is asked to activate it, and with none the
// input focus is set here (else it stays on a window that has gone: nowhere).
void Raise(SdlWindow* w) {
  if (!w || !Shows(w)) return;
  SDL_RaiseWindow(w->sdl);
  if (!w->managed) SDL_SetWindowInputFocus(w->sdl);
}

// The scale the user set on the desktop (Xft.dpi, then GDK_SCALE); only where neither says it,
// the display's physical density as SDL reports it (or the X screen's, when SDL knows none).
int DisplayDpi(int display) {
  float hdpi = 0;
  if (display < 0) display = 0;
  int resources = ResourceDpi();
  const char* gdkScale = SDL_getenv("GDK_SCALE");
  if (resources <= 0 && (SDL_GetDisplayDPI(display, nullptr, &hdpi, nullptr) != 0 || hdpi <= 0))
    hdpi = CoreScreenDpi();
  return DesktopDpi(resources, gdkScale, hdpi);
}

SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* area, void* data) {
  SdlWindow* w = static_cast<SdlWindow*>(data);
  if (!w->enabled || !w->top) return SDL_HITTEST_NORMAL;
  // The layer's screen coordinates are the ones it placed the window at.
  bool caption = input->IsCaption(w->top, w->x + WindowX(w, area->x), w->y + WindowY(w, area->y));
  return caption ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void Render(SdlWindow* w) {
  SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
  SDL_RenderClear(w->renderer);
  if (w->texture) {
    RECT part = ShownPart(w);
    SDL_Rect src{part.left, part.top, part.right - part.left, part.bottom - part.top};
    SDL_Rect dst{0, 0, Shown(w, part.right) - Shown(w, part.left),
                 Shown(w, part.bottom) - Shown(w, part.top)};
    SDL_RenderCopy(w->renderer, w->texture, &src, &dst);
  }
  SDL_RenderPresent(w->renderer);
}

void SyncCapture() {
  bool want = input->Captured();
  if (want == mouseCaptured) return;
  // SDL refuses capture while none of its windows has the mouse; then X's implicit grab during a
  // held button still brings the moves and the release.
  if (SDL_CaptureMouse(want ? SDL_TRUE : SDL_FALSE) == 0 || !want) mouseCaptured = want;
}

// The window's size on the display, for the layer's size and the scale it is shown at; a stretched
// window is smoothed, as the system's scaling smooths it.
void ApplySize(SdlWindow* w) {
  RECT part = ShownPart(w);
  SDL_SetWindowSize(w->sdl, std::max(Shown(w, part.right) - Shown(w, part.left), 1),
                    std::max(Shown(w, part.bottom) - Shown(w, part.top), 1));
  if (w->texture)
    SDL_SetTextureScaleMode(w->texture, Stretched(w) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

bool CheckDpi(SdlWindow* w) {
  if (!w->top) return false;
  int dpi = DisplayDpi(SDL_GetWindowDisplayIndex(w->sdl));
  if (dpi == w->dpi) return false;
  w->dpi = dpi;
  if (!w->followsDisplay) {
    ApplySize(w);
    Render(w);
  }
  input->DpiChanged(w->top, dpi);
  return true;
}

// A move the window manager made (the caption dragged): tell the layer, so its window rectangle
// and everything placed from it (message boxes over the dialog) stay true.
const Uint64 kMoveEchoMs = 1000;

bool Moved(SdlWindow* w, int realX, int realY) {
  if (!w->top) return false;
  if (w->movePending) {
    if ((realX == w->movedToX && realY == w->movedToY) ||
        SDL_GetTicks64() - w->moveAskedAt > kMoveEchoMs)
      w->movePending = false;
    return false;
  }
  int x = realX - RealX(w, 0), y = realY - RealY(w, 0);
  if (x == w->x && y == w->y) return false;
  w->x = x;
  w->y = y;
  input->Moved(w->top, x, y);
  return true;
}

void FinishDrop() {
  SdlWindow* w = FindById(dropWindow);
  if (!w) w = KeyboardWindow(0);
  std::vector<std::string> paths;
  paths.swap(dropPaths);
  dropOpen = false;
  if (!TakesInput(w) || paths.empty()) return;
  int gx = 0, gy = 0, wx = 0, wy = 0;
  // During a drag the source holds the pointer, so SDL's per-window mouse state is stale; the
  // global position is the drop point.
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(w->sdl, &wx, &wy);
  input->DropFiles(w->top, paths, WindowX(w, gx - wx), WindowY(w, gy - wy));
}

Button ButtonOf(Uint8 b, bool* ok) {
  *ok = true;
  switch (b) {
    case SDL_BUTTON_LEFT: return Button::Left;
    case SDL_BUTTON_RIGHT: return Button::Right;
    case SDL_BUTTON_MIDDLE: return Button::Middle;
    default: *ok = false; return Button::Left;
  }
}

// ---- One SDL event into the layer: each returns true when something was delivered ----------

bool DeliverMotion(const SDL_MouseMotionEvent& m) {
  SdlWindow* w = FindById(m.windowID);
  if (!TakesInput(w)) return false;
  input->MouseMove(w->top, WindowX(w, m.x), WindowY(w, m.y));
  return true;
}

bool DeliverButton(const SDL_MouseButtonEvent& m) {
  SdlWindow* w = FindById(m.windowID);
  bool down = m.type == SDL_MOUSEBUTTONDOWN;
  // With no window manager nobody hands the keyboard over on a click: a press on any of our
  // windows gives it back to the active one (the modal window, over a disabled owner).
  if (w && !w->managed && down && active && SDL_GetKeyboardFocus() != active->sdl) Raise(active);
  bool ok = false;
  Button b = ButtonOf(m.button, &ok);
  if (!TakesInput(w) || !ok) return false;
  input->MouseButton(w->top, b, down, WindowX(w, m.x), WindowY(w, m.y));
  return true;
}

bool DeliverWheel(const SDL_MouseWheelEvent& m) {
  SdlWindow* w = FindById(m.windowID);
  if (!TakesInput(w)) return false;
    // SDL counts notches (fine-grained wheels and touchpads in parts of one), positive away
    // from the user as on the platform unless the system flips it.
#if SDL_VERSION_ATLEAST(2, 0, 18)
  float notches = m.preciseY;
#else
  float notches = static_cast<float>(m.y);
#endif
  if (m.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  if (!(notches > -100 && notches < 100)) return false;  // no wheel turns that far (or NaN) at once
  wheelRest += notches * kWheelDelta;
  int delta = static_cast<int>(wheelRest);
  wheelRest -= static_cast<float>(delta);
  if (delta == 0) return false;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  int x = m.mouseX, y = m.mouseY;
#else
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
#endif
  input->Wheel(w->top, delta, WindowX(w, x), WindowY(w, y));
  return true;
}

bool DeliverKey(const SDL_KeyboardEvent& k) {
  bool down = k.type == SDL_KEYDOWN;
  if (k.keysym.sym == SDLK_LALT) leftAltDown = down;
  SdlWindow* w = KeyboardWindow(k.windowID);
  if (!TakesInput(w)) return false;
  UINT vk = VirtualKeyFor(k.keysym.sym, k.keysym.scancode, k.keysym.mod);
  if (vk == 0) return false;
  // Held keys repeat their key-down, as the platform's autorepeat does.
  input->Key(w->top, vk, down);
  return true;
}

bool DeliverText(const SDL_TextInputEvent& t) {
  SdlWindow* w = KeyboardWindow(t.windowID);
  // Alt+letter is a mnemonic, which the platform hands over as keys and never as typed text
  // (AltGr, the right Alt of many layouts, still types).
  if (!TakesInput(w) || leftAltDown) return false;
  std::wstring text = plat::base::FromUtf8(t.text);
  for (wchar_t ch : text) input->Char(w->top, ch);
  return !text.empty();
}

// The files of one drop are gathered from its begin to its end and handed over together.
bool DeliverDrop(const SDL_DropEvent& d) {
  switch (d.type) {
    case SDL_DROPBEGIN:
      dropOpen = true;
      dropWindow = d.windowID;
      dropPaths.clear();
      return false;
    case SDL_DROPFILE:
      if (!dropOpen) {  // a system that sends files without a begin: each still belongs to one drop
        dropOpen = true;
        dropWindow = d.windowID;
        dropPaths.clear();
      }
      if (d.file) {
        dropPaths.push_back(d.file);
        SDL_free(d.file);
      }
      return false;
    case SDL_DROPTEXT:
      if (d.file) SDL_free(d.file);
      return false;
    case SDL_DROPCOMPLETE:
      if (!dropOpen) return false;
      if (d.windowID) dropWindow = d.windowID;
      FinishDrop();
      return true;
    default: return false;
  }
}

bool DeliverWindowEvent(const SDL_WindowEvent& e) {
  SdlWindow* w = FindById(e.windowID);
  if (!w) return false;
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED: Render(w); return false;
    case SDL_WINDOWEVENT_CLOSE:
      if (!TakesInput(w)) return false;
      input->CloseRequest(w->top);
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (w->minimized) return false;
      w->minimized = true;
      input->Minimized(w->top, true);
      return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      if (!w->minimized) return false;
      w->minimized = false;
      input->Minimized(w->top, false);
      return true;
    case SDL_WINDOWEVENT_MOVED: {
      bool moved = Moved(w, e.data1, e.data2);
      return CheckDpi(w) || moved;
    }
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: return CheckDpi(w);
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // The manager activated a disabled owner (it was clicked): the platform activates the
      // window that holds it disabled instead.
      if (!w->enabled && active != w && TakesInput(active)) Raise(active);
      return false;
    default: return false;
  }
}

// A display came, went or changed: each window's display may have another DPI now.
bool DeliverDisplayEvent() {
  bool any = false;
  for (SdlWindow* w : windows) any |= CheckDpi(w);
  return any;
}

bool Deliver(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION: return DeliverMotion(e.motion);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return DeliverButton(e.button);
    case SDL_MOUSEWHEEL: return DeliverWheel(e.wheel);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return DeliverKey(e.key);
    case SDL_TEXTINPUT: return DeliverText(e.text);
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: return DeliverDrop(e.drop);
    case SDL_WINDOWEVENT: return DeliverWindowEvent(e.window);
    case SDL_DISPLAYEVENT: return DeliverDisplayEvent();
    // The desktop's scale setting changed (the resource database was written again).
    case SDL_SYSWMEVENT: return ResourcesChanged(e.syswm.msg) && DeliverDisplayEvent();
    default: return false;
  }
}

bool Init(const InputSinks* sinks) {
  input = sinks;
  if (started) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C and SIGTERM end the program as usual
  // A click on an inactive window is a click, as on the platform.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A desktop dialog, not a game: leave the compositor on and never minimise on focus loss.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The layer has drawn every pixel already; copying them needs no GPU, and software drawing into
  // the window system's own framebuffer works on every X server (remote, virtual) without a GL
  // driver. The environment (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) still decides.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
    return false;  // nothing to connect to; spares the display libraries' own complaints
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  // With no display SDL falls back to drivers that show nothing; a window there would wait for
  // input that can never come. Only someone who names such a driver gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
       SDL_strcmp(driver, "evdev") == 0)) {
    SDL_Quit();
    return false;
  }
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
  Uint32 wake = SDL_RegisterEvents(1);
  wakeEvent = wake == static_cast<Uint32>(-1) ? 0 : wake;
  started = true;
  return true;
}

// An event of our own ends SDL's wait; Deliver passes it by.
void Wake() {
  Uint32 type = wakeEvent;
  if (!type) return;
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

void Destroy(SdlWindow* w);

void Quit() {
  if (!started) return;
  while (!windows.empty()) Destroy(windows.back());
  CloseAudio();
  for (SDL_Cursor*& c : cursors) {
    if (c) SDL_FreeCursor(c);
    c = nullptr;
  }
  mouseCaptured = false;
  dropOpen = false;
  dropPaths.clear();
  wakeEvent = 0;
  ForgetResources();
  SDL_Quit();
  started = false;
}

SdlWindow* Create(HWND top, int x, int y, int width, int height, const wchar_t* title) {
  if (!started) return nullptr;
  std::string utf8 = title ? plat::base::ToUtf8(title) : std::string();
  SDL_Window* s = SDL_CreateWindow(utf8.c_str(), x, y, std::max(width, 1), std::max(height, 1),
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!s) return nullptr;
  SDL_Renderer* r = SDL_CreateRenderer(s, -1, 0);
  if (!r) r = SDL_CreateRenderer(s, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    SDL_DestroyWindow(s);
    return nullptr;
  }
  SdlWindow* w = new SdlWindow;
  w->sdl = s;
  w->renderer = r;
  w->id = SDL_GetWindowID(s);
  w->top = top;
  w->x = x;
  w->y = y;
  w->w = width;
  w->h = height;
  w->dpi = DisplayDpi(SDL_GetWindowDisplayIndex(s));
  w->managed = WindowManagerRuns(s);
  WatchResources(s);
  SDL_SetWindowHitTest(s, HitTest, w);  // unsupported systems keep a plain borderless window
  windows.push_back(w);
  if (windows.size() == 1) SDL_StartTextInput();
  return w;
}

void Destroy(SdlWindow* w) {
  if (!w) return;
  windows.erase(std::find(windows.begin(), windows.end(), w));
  if (active == w) active = nullptr;
  SDL_SetWindowHitTest(w->sdl, nullptr, nullptr);
  if (w->texture) SDL_DestroyTexture(w->texture);
  SDL_DestroyRenderer(w->renderer);
  SDL_DestroyWindow(w->sdl);
  if (dropOpen && dropWindow == w->id) {
    dropOpen = false;
    dropPaths.clear();
  }
  delete w;
  if (windows.empty()) {
    SDL_StopTextInput();
    if (mouseCaptured) SDL_CaptureMouse(SDL_FALSE);
    mouseCaptured = false;
  }
}

void Retitle(SdlWindow* w, const wchar_t* title) {
  if (!w) return;
  SDL_SetWindowTitle(w->sdl, title ? plat::base::ToUtf8(title).c_str() : "");
}

// The SDL window to where the layer's window at (w->x, w->y) shows it.
void Reposition(SdlWindow* w) {
  // A window not shown yet is placed by the window manager when it is: where it lands counts.
  w->movePending = Shows(w);
  w->movedToX = RealX(w, w->x);
  w->movedToY = RealY(w, w->y);
  w->moveAskedAt = SDL_GetTicks64();
  SDL_SetWindowPosition(w->sdl, w->movedToX, w->movedToY);
}

void Place(SdlWindow* w, int x, int y, int width, int height) {
  if (!w) return;
  if (x != w->x || y != w->y) {
    w->x = x;
    w->y = y;
    Reposition(w);
  }
  if (width != w->w || height != w->h) {
    w->w = width;
    w->h = height;
    ApplySize(w);
  }
}

// A captioned window is the manager's to frame; the layer's own frame and caption are then not
// shown, and the manager's title bar does what they did.
void SetClientArea(SdlWindow* w, RECT client, Caption caption) {
  if (!w) return;
  bool framed = caption.present && w->managed;
  RECT was = ShownPart(w);
  w->client = client;
  if (framed != w->framed) {
    w->framed = framed;
    SDL_SetWindowBordered(w->sdl, framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowHitTest(w->sdl, framed ? nullptr : HitTest, framed ? nullptr : w);
  }
  if (framed) OfferCaptionButtons(w->sdl, caption.minimizeBox, caption.maximizeBox);
  RECT now = ShownPart(w);
  if (now.left != was.left || now.top != was.top) Reposition(w);
  if (now.right - now.left != was.right - was.left ||
      now.bottom - now.top != was.bottom - was.top) {
    ApplySize(w);
    Render(w);
  }
}

void SetDrawDpi(SdlWindow* w, int dpi, bool followsDisplay) {
  if (!w) return;
  w->drawDpi = dpi > 0 ? dpi : 96;
  w->followsDisplay = followsDisplay;
  ApplySize(w);
  Render(w);
}

SdlWindow* SurfaceOf(HWND top) {
  if (!top) return nullptr;
  for (SdlWindow* w : windows)
    if (w->top == top) return w;
  return nullptr;
}

void Show(SdlWindow* w, bool visible) {
  if (!w) return;
  if (visible) {
    // An owned window (a message box over the dialog) stays above its owner on the desktop, as
    // the platform keeps owned windows above their owners.
    if (SdlWindow* owner = SurfaceOf(input->Owner(w->top)))
      if (owner != w) SDL_SetWindowModalFor(w->sdl, owner->sdl);
    SDL_ShowWindow(w->sdl);
    // The layer activates it next, unless it is shown without activation.
    Render(w);
  } else {
    SDL_HideWindow(w->sdl);
  }
}

void Minimize(SdlWindow* w) {
  if (w) SDL_MinimizeWindow(w->sdl);
}

void Enable(SdlWindow* w, bool enabled) {
  if (w) w->enabled = enabled;
}

void Activate(SdlWindow* w) {
  active = w;
  Raise(w);
}

void Present(SdlWindow* w, const uint32_t* pixels, int width, int height, int strideBytes,
             RECT dirty) {
  if (!w || !pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return;
  bool fresh = false;
  if (!w->texture || w->texW != width || w->texH != height) {
    if (w->texture) SDL_DestroyTexture(w->texture);
    w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!w->texture) {
      w->texW = w->texH = 0;
      return;
    }
    // The layer's pixels carry no alpha (0x00RRGGBB): copy them, never blend them.
    SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(w->texture, Stretched(w) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    w->texW = width;
    w->texH = height;
    fresh = true;
  }
  SDL_Rect r;
  if (fresh) {
    r = SDL_Rect{0, 0, width, height};
  } else {
    int left = std::max<LONG>(dirty.left, 0), top = std::max<LONG>(dirty.top, 0);
    int right = std::min<LONG>(dirty.right, width), bottom = std::min<LONG>(dirty.bottom, height);
    if (right <= left || bottom <= top) return;
    r = SDL_Rect{left, top, right - left, bottom - top};
  }
  const uint8_t* first = reinterpret_cast<const uint8_t*>(pixels) +
                         static_cast<size_t>(r.y) * strideBytes + static_cast<size_t>(r.x) * 4;
  SDL_UpdateTexture(w->texture, &r, first, strideBytes);
  Render(w);
}

// Moves whose echo never came: once their time is up, where the window is counts. Gives the
// milliseconds until the next such time (-1: none waits).
int SettleMoves(bool* delivered) {
  int next = -1;
  Uint64 now = SDL_GetTicks64();
  for (SdlWindow* w : windows) {
    if (!w->movePending) continue;
    if (now - w->moveAskedAt <= kMoveEchoMs) {
      int left = static_cast<int>(kMoveEchoMs - (now - w->moveAskedAt)) + 1;
      next = next < 0 ? left : std::min(next, left);
      continue;
    }
    w->movePending = false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    *delivered |= Moved(w, x, y);
  }
  return next;
}

bool WaitEvents(int timeoutMs) {
  if (!started) return false;
  bool delivered = false;
  int settle = SettleMoves(&delivered);
  if (delivered) return true;
  if (settle >= 0) timeoutMs = timeoutMs < 0 ? settle : std::min(timeoutMs, settle);
  SDL_Event e;
  int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
  if (got) {
    do {
      delivered |= Deliver(e);
      SyncCapture();
    } while (SDL_PollEvent(&e));
  }
  SettleMoves(&delivered);
  return delivered;
}

// What the system has queued, without waiting; it also answers the window manager's pings, so a
// long handler that looks at its queue is not taken for a hung program.
void PollEvents() {
  if (!started) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Deliver(e);
    SyncCapture();
  }
}

void UseCursor(Cursor c) {
  if (!started) return;
  static const SDL_SystemCursor kinds[7] = {SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_CROSSHAIR,
                                            SDL_SYSTEM_CURSOR_IBEAM,   SDL_SYSTEM_CURSOR_WAIT,
                                            SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO,
                                            SDL_SYSTEM_CURSOR_HAND};
  int i = static_cast<int>(c);
  if (i < 0 || i >= 7) return;
  if (!cursors[i]) cursors[i] = SDL_CreateSystemCursor(kinds[i]);
  if (cursors[i]) SDL_SetCursor(cursors[i]);
}

int Dpi(SdlWindow* w) {
  if (!started) return 96;
  return DisplayDpi(w ? SDL_GetWindowDisplayIndex(w->sdl) : 0);
}

bool SetClipboard(const std::wstring& text) {
  if (!started) return false;
  // The system clipboard uses "\n"; the program hands over the platform's "\r\n".
  return SDL_SetClipboardText(plat::base::ToUtf8(ToSystemNewlines(text)).c_str()) == 0;
}

bool GetClipboard(std::wstring* text) {
  if (!started || !text || !SDL_HasClipboardText()) return false;
  char* s = SDL_GetClipboardText();
  if (!s) return false;
  *text = ToPlatformNewlines(plat::base::FromUtf8(s));
  SDL_free(s);
  return true;
}

uint32_t TickCount() { return SDL_GetTicks(); }

}  // namespace
}  // namespace sdl

extern const Backend sdlBackend;
const Backend sdlBackend = {
    "sdl",
    sdl::Init,
    sdl::Quit,
    [](HWND top, int x, int y, int w, int h, const wchar_t* title) {
      return reinterpret_cast<Window*>(sdl::Create(top, x, y, w, h, title));
    },
    [](Window* w) { sdl::Destroy(sdl::Of(w)); },
    [](Window* w, const wchar_t* title) { sdl::Retitle(sdl::Of(w), title); },
    [](Window* w, int x, int y, int width, int height) {
      sdl::Place(sdl::Of(w), x, y, width, height);
    },
    [](Window* w, bool visible) { sdl::Show(sdl::Of(w), visible); },
    [](Window* w) { sdl::Minimize(sdl::Of(w)); },
    [](Window* w, bool enabled) { sdl::Enable(sdl::Of(w), enabled); },
    [](Window* w) { sdl::Activate(sdl::Of(w)); },
    [](Window* w, RECT client, Caption caption) {
      sdl::SetClientArea(sdl::Of(w), client, caption);
    },
    [](Window* w) {
      sdl::SdlWindow* s = sdl::Of(w);
      return s ? sdl::X11ParentId(s->sdl) : std::string();
    },
    [](Window* w, const uint32_t* pixels, int width, int height, int stride, RECT dirty) {
      sdl::Present(sdl::Of(w), pixels, width, height, stride, dirty);
    },
    sdl::WaitEvents,
    sdl::PollEvents,
    sdl::UseCursor,
    sdl::PlayTone,
    sdl::PlaySystemSound,
    [](Window* w) { return sdl::Dpi(sdl::Of(w)); },
    [](Window* w, int dpi, bool followsDisplay) {
      sdl::SetDrawDpi(sdl::Of(w), dpi, followsDisplay);
    },
    sdl::SetClipboard,
    sdl::GetClipboard,
    sdl::TickCount,
    [](int* width, int* height) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
      *width = r.w;
      *height = r.h;
      return true;
    },
    sdl::Wake,
};

}  // namespace plat::backend
