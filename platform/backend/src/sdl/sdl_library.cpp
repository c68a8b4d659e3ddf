// SDL2, and the Xlib that the SDL backend asks what SDL does not tell, opened when the backend
// first calls them (see platform/base/layer/libraries.h): the one list of the SDL and Xlib
// functions the layer calls. A function called anywhere in the layer is added here, with the
// declaration of its header (a mismatch does not compile).
#include <X11/Xlib.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

#include "platform/base/layer/libraries.h"

namespace {
// Defines the SDL and Xlib functions under their own C names, so calls made in the layer link to
// these definitions, which pass the arguments on to the function of the same name looked up in the
// library. What a caller gets when the lookup finds nothing is fixed here: the last argument of
// PLAT_LAZY_FUNCTION, where {} is zero, null or SDL_FALSE by the result type. SDL_Init and
// SDL_InitSubSystem give -1, because 0 would read as success. The two number parsers are written
// out by hand, since their fallback has to parse.
constexpr plat::base::Library kSdl = plat::base::Library::Sdl2;
// Xlib is looked up apart from SDL, so one may be found and the other not. Without it XOpenDisplay
// gives null, as for a display that cannot be opened, and XGetWindowAttributes gives 0, its
// failure status. XGetWindowProperty gives 1 because Xlib's Success is 0, and a 0 would tell the
// caller that the type, count and data outputs had been filled.
constexpr plat::base::Library kX11 = plat::base::Library::X11;
}  // namespace

// SDL's number parsing is the C library's where SDL is not there.
extern "C" double SDL_strtod(const char *str, char **endp) {
  using Fn = double (*)(const char *, char **);
  // The static is set once, on the first call, and C++ makes other threads wait until it is. A
  // null result is kept as well: if the function is not found the first time, later calls go on
  // using the fallback. Fn has to repeat the header's signature by hand, because the cast hides a
  // wrong type from the compiler.
  static const Fn fn = reinterpret_cast<Fn>(plat::base::LibraryFunction(kSdl, "SDL_strtod"));
  // The fallback sets endp as callers expect: to the first character not used, or to str itself
  // when there is no number, which is how XftDpiOf tells a missing number from a 0. For "120 x"
  // the result is 120 and endp points at the blank. std::strtod takes its decimal point from the
  // current C locale, so "1.5" ends at the point where the locale uses a comma. str must not be
  // null there.
  return fn ? fn(str, endp) : std::strtod(str, endp);
}

// The fallback has to be a real parse and not a fixed result. DesktopDpi starts with a null stop
// pointer and reads through it right after this call, so endp must have been written by then.
extern "C" long SDL_strtol(const char *str, char **endp, int base) {
  using Fn = long (*)(const char *, char **, int);
  // This lookup has its own static, so it can succeed or fail independently of the one in
  // SDL_strtod.
  static const Fn fn = reinterpret_cast<Fn>(plat::base::LibraryFunction(kSdl, "SDL_strtol"));
  // The base goes through unchanged. DesktopDpi passes 10, so "010" is ten and not the octal eight
  // that base 0 would give. For a number too large for long, std::strtol returns LONG_MAX or
  // LONG_MIN, and the 1 to 16 range in DesktopDpi refuses both.
  return fn ? fn(str, endp, base) : std::strtol(str, endp, base);
}

// clang-format off
// SDL_Init fails as SDL does when SDL is not there: the backend then does not start.
PLAT_LAZY_FUNCTION(kSdl, int, SDL_CaptureMouse, (SDL_bool enabled), (enabled), {})
PLAT_LAZY_VOID(kSdl, SDL_ClearQueuedAudio, (SDL_AudioDeviceID dev), (dev))
PLAT_LAZY_VOID(kSdl, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
PLAT_LAZY_FUNCTION(kSdl, SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags), {})
PLAT_LAZY_FUNCTION(kSdl, SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id), {})
PLAT_LAZY_FUNCTION(kSdl, SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h), {})
PLAT_LAZY_FUNCTION(kSdl, SDL_Window*, SDL_CreateWindow, (const char *title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags), {})
PLAT_LAZY_VOID(kSdl, SDL_Delay, (Uint32 ms), (ms))
PLAT_LAZY_VOID(kSdl, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
PLAT_LAZY_VOID(kSdl, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
PLAT_LAZY_VOID(kSdl, SDL_DestroyWindow, (SDL_Window * window), (window))
PLAT_LAZY_FUNCTION(kSdl, Uint8, SDL_EventState, (Uint32 type, int state), (type, state), {})
PLAT_LAZY_VOID(kSdl, SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))
PLAT_LAZY_FUNCTION(kSdl, char*, SDL_GetClipboardText, (void), (), {})
PLAT_LAZY_FUNCTION(kSdl, const char*, SDL_GetCurrentVideoDriver, (void), (), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
PLAT_LAZY_FUNCTION(kSdl, int, SDL_GetDisplayDPI, (int displayIndex, float * ddpi, float * hdpi, float * vdpi), (displayIndex, ddpi, hdpi, vdpi), {})
PLAT_LAZY_FUNCTION(kSdl, Uint32, SDL_GetGlobalMouseState, (int *x, int *y), (x, y), {})
PLAT_LAZY_FUNCTION(kSdl, SDL_Window*, SDL_GetKeyboardFocus, (void), (), {})
PLAT_LAZY_FUNCTION(kSdl, Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev), {})
PLAT_LAZY_FUNCTION(kSdl, Uint32, SDL_GetTicks, (void), (), {})
PLAT_LAZY_FUNCTION(kSdl, Uint64, SDL_GetTicks64, (void), (), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), {})
PLAT_LAZY_FUNCTION(kSdl, Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), {})
PLAT_LAZY_FUNCTION(kSdl, Uint32, SDL_GetWindowID, (SDL_Window * window), (window), {})
PLAT_LAZY_VOID(kSdl, SDL_GetWindowPosition, (SDL_Window * window, int *x, int *y), (window, x, y))
PLAT_LAZY_FUNCTION(kSdl, SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo * info), (window, info), {})
PLAT_LAZY_FUNCTION(kSdl, SDL_bool, SDL_HasClipboardText, (void), (), {})
PLAT_LAZY_VOID(kSdl, SDL_HideWindow, (SDL_Window * window), (window))
PLAT_LAZY_FUNCTION(kSdl, int, SDL_Init, (Uint32 flags), (flags), -1)
PLAT_LAZY_FUNCTION(kSdl, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
PLAT_LAZY_VOID(kSdl, SDL_MinimizeWindow, (SDL_Window * window), (window))
PLAT_LAZY_FUNCTION(kSdl, SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char *device, int iscapture, const SDL_AudioSpec *desired, SDL_AudioSpec *obtained, int allowed_changes), (device, iscapture, desired, obtained, allowed_changes), {})
PLAT_LAZY_VOID(kSdl, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
PLAT_LAZY_FUNCTION(kSdl, int, SDL_PollEvent, (SDL_Event * event), (event), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_PushEvent, (SDL_Event * event), (event), -1)
PLAT_LAZY_FUNCTION(kSdl, int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void *data, Uint32 len), (dev, data, len), {})
PLAT_LAZY_VOID(kSdl, SDL_Quit, (void), ())
PLAT_LAZY_FUNCTION(kSdl, Uint32, SDL_RegisterEvents, (int numevents), (numevents), static_cast<Uint32>(-1))
PLAT_LAZY_VOID(kSdl, SDL_QuitSubSystem, (Uint32 flags), (flags))
PLAT_LAZY_VOID(kSdl, SDL_RaiseWindow, (SDL_Window * window), (window))
PLAT_LAZY_FUNCTION(kSdl, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect * srcrect, const SDL_Rect * dstrect), (renderer, texture, srcrect, dstrect), {})
PLAT_LAZY_VOID(kSdl, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetClipboardText, (const char *text), (text), {})
PLAT_LAZY_VOID(kSdl, SDL_SetCursor, (SDL_Cursor * cursor), (cursor))
PLAT_LAZY_FUNCTION(kSdl, SDL_bool, SDL_SetHint, (const char *name, const char *value), (name, value), {})
PLAT_LAZY_FUNCTION(kSdl, SDL_bool, SDL_SetHintWithPriority, (const char *name, const char *value, SDL_HintPriority priority), (name, value, priority), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode), (texture, scaleMode), {})
PLAT_LAZY_VOID(kSdl, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetWindowHitTest, (SDL_Window * window, SDL_HitTest callback, void *callback_data), (window, callback, callback_data), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetWindowInputFocus, (SDL_Window * window), (window), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_SetWindowModalFor, (SDL_Window * modal_window, SDL_Window * parent_window), (modal_window, parent_window), {})
PLAT_LAZY_VOID(kSdl, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
PLAT_LAZY_VOID(kSdl, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
PLAT_LAZY_VOID(kSdl, SDL_SetWindowTitle, (SDL_Window * window, const char *title), (window, title))
PLAT_LAZY_VOID(kSdl, SDL_ShowWindow, (SDL_Window * window), (window))
PLAT_LAZY_VOID(kSdl, SDL_StartTextInput, (void), ())
PLAT_LAZY_VOID(kSdl, SDL_StopTextInput, (void), ())
PLAT_LAZY_FUNCTION(kSdl, int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect * rect, const void *pixels, int pitch), (texture, rect, pixels, pitch), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_WaitEvent, (SDL_Event * event), (event), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), {})
PLAT_LAZY_VOID(kSdl, SDL_free, (void *mem), (mem))
PLAT_LAZY_FUNCTION(kSdl, char*, SDL_getenv, (const char *name), (name), {})
PLAT_LAZY_FUNCTION(kSdl, int, SDL_strcmp, (const char *str1, const char *str2), (str1, str2), {})
PLAT_LAZY_FUNCTION(kX11, int, XChangeProperty, (Display* d, Window w, Atom p, Atom t, int f, int m, const unsigned char* data, int n), (d, w, p, t, f, m, data, n), 0)
PLAT_LAZY_FUNCTION(kX11, int, XCloseDisplay, (Display* d), (d), 0)
PLAT_LAZY_FUNCTION(kX11, int, XFlush, (Display* d), (d), 0)
PLAT_LAZY_FUNCTION(kX11, int, XFree, (void* data), (data), 0)
PLAT_LAZY_FUNCTION(kX11, int, XGetWindowAttributes, (Display* d, Window w, XWindowAttributes* a), (d, w, a), 0)
PLAT_LAZY_FUNCTION(kX11, int, XGetWindowProperty, (Display* d, Window w, Atom p, long o, long l, int del, Atom t, Atom* at, int* af, unsigned long* n, unsigned long* after, unsigned char** data), (d, w, p, o, l, del, t, at, af, n, after, data), 1)
PLAT_LAZY_FUNCTION(kX11, Atom, XInternAtom, (Display* d, const char* name, int only), (d, name, only), 0)
PLAT_LAZY_FUNCTION(kX11, Display*, XOpenDisplay, (const char* name), (name), nullptr)
PLAT_LAZY_FUNCTION(kX11, int, XSelectInput, (Display* d, Window w, long mask), (d, w, mask), 0)
PLAT_LAZY_FUNCTION(kX11, XErrorHandler, XSetErrorHandler, (XErrorHandler h), (h), nullptr)
PLAT_LAZY_FUNCTION(kX11, int, XSync, (Display* d, int discard), (d, discard), 0)
// clang-format on
