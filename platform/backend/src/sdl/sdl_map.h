// Translations between SDL's input vocabulary and the platform's, kept apart from the window code so
// they can be checked without a display:
//   VirtualKeyFor     SDL keycode + scancode + modifiers -> virtual-key code (0: not a key we report)
//   ToPlatformNewlines text from the system clipboard ("\n") -> the platform's clipboard text ("\r\n")
//   ToSystemNewlines   the reverse, for text the program puts on the clipboard
//   EffectiveDpi      a display's physical DPI as SDL reports it -> the DPI the platform gives it
//   XftDpiOf          the X server's resource database (its RESOURCE_MANAGER text) -> Xft.dpi
//   DesktopDpi        what the desktop says of its scale -> the DPI the layer draws at
// Plain integers in the signatures: SDL types stay inside backend/sdl.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/wintypes.h"

namespace plat::backend::sdl {

UINT VirtualKeyFor(int32_t keycode, int scancode, uint16_t mod);
std::wstring ToPlatformNewlines(const std::wstring& text);
std::wstring ToSystemNewlines(const std::wstring& text);
// The platform scales a display in steps of 25 % (24 dpi): a physical density becomes the nearest
// step (a 144-dpi screen measured at 143.8 is 150 %); 96 when SDL knows none (reported <= 0, as
// for Xvfb) or less than 96.
int EffectiveDpi(float physicalDpi);
// The value of the resource Xft.dpi (the desktop's settings write it; GTK and Qt read it), rounded
// to a whole DPI; 0 when the text names none or one no screen has.
int XftDpiOf(const std::string& resources);
// The scale the user set: Xft.dpi when the resource database has it, else GDK_SCALE (a whole
// factor, as GTK reads it; null when unset), else the monitor's physical density. Never below 96:
// the layer scales up only.
int DesktopDpi(int xftDpi, const char* gdkScale, float physicalDpi);

}  // namespace plat::backend::sdl
