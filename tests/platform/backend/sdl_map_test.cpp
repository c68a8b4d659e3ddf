// Key and clipboard translations of the SDL backend, checked without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/backend/src/sdl/sdl_map.h"
#include "platform/win32.h"

namespace {

using plat::backend::sdl::DesktopDpi;
using plat::backend::sdl::EffectiveDpi;
using plat::backend::sdl::VirtualKeyFor;
using plat::backend::sdl::XftDpiOf;

struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode scan;
  Uint16 mod;
  UINT vk;
};

TEST(SdlKeys, MapsToVirtualKeys) {
  const KeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, KMOD_SHIFT, 'Z'},  // shift does not change the key
      {SDLK_0, SDL_SCANCODE_0, KMOD_NONE, '0'},
      {SDLK_9, SDL_SCANCODE_9, KMOD_NONE, '9'},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, VK_RETURN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, VK_ESCAPE},
      {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, VK_TAB},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, VK_BACK},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, VK_DELETE},
      {SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, VK_HOME},
      {SDLK_END, SDL_SCANCODE_END, KMOD_NONE, VK_END},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, VK_LEFT},
      {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, VK_UP},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, VK_RIGHT},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, VK_DOWN},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, VK_PRIOR},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, VK_NEXT},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, VK_SPACE},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_NONE, VK_SHIFT},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_NONE, VK_SHIFT},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_NONE, VK_CONTROL},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_NONE, VK_CONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE, VK_MENU},
      {SDLK_RALT, SDL_SCANCODE_RALT, KMOD_NONE, VK_MENU},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, VK_F1},
      {SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, VK_F12},
      // Keypad digits follow Num Lock, as on the platform.
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, VK_NUMPAD0},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, VK_NUMPAD9},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, VK_HOME},
      {SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, VK_NEXT},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, VK_INSERT},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, VK_DECIMAL},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, VK_DELETE},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, VK_ADD},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NONE, VK_SUBTRACT},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, VK_MULTIPLY},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, VK_DIVIDE},
      // Other layouts: a Cyrillic letter key and an AZERTY digit key keep their position's code.
      {0x0444, SDL_SCANCODE_A, KMOD_NONE, 'A'},
      {SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, '1'},
      // Keys the program never sees.
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, KMOD_NONE, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(VirtualKeyFor(c.key, c.scan, c.mod), c.vk)
        << "key " << SDL_GetKeyName(c.key) << " (0x" << std::hex << c.key << ") mod 0x" << c.mod;
  }
}

TEST(SdlClipboard, NewlinesConvertAtTheBoundary) {
  using plat::backend::sdl::ToPlatformNewlines;
  using plat::backend::sdl::ToSystemNewlines;
  struct Case {
    const wchar_t* system;
    const wchar_t* platform;
  };
  const Case cases[] = {
      {L"", L""},
      {L"a\nb", L"a\r\nb"},
      {L"\n\n", L"\r\n\r\n"},
      {L"a\r\nb", L"a\r\nb"},  // already the platform's form: not doubled
      {L"x\ry", L"x\ry"},      // a lone CR stays
      {L"写真\n", L"写真\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToPlatformNewlines(c.system), c.platform);
  }
  EXPECT_EQ(ToSystemNewlines(L"a\r\nb\r\n"), L"a\nb\n");
  EXPECT_EQ(ToSystemNewlines(L"x\ry\r"), L"x\ry\r");
}

// Physical densities of common displays and the step of 25 % nearest to each.
TEST(SdlDpi, PhysicalDensityBecomesTheNearestStep) {
  struct Case {
    float physical;
    int effective;
  };
  const Case cases[] = {
      {0.0f, 96},    {-1.0f, 96}, {72.0f, 96},  // none known, or less than the platform's least
      {92.0f, 96},                              // 24" 1920 x 1080: 100 %
      {109.0f, 120},                            // 27" 2560 x 1440: 125 %
      {143.8f, 144},                            // a 144-dpi X screen as RandR-less SDL measures it
      {163.2f, 168},                            // 27" 3840 x 2160: 175 %
      {192.0f, 192},                            // exactly 200 %
      {282.4f, 288},                            // 15.6" 3840 x 2160: 300 %
      {1e9f, 96},                               // nonsense
  };
  for (const Case& c : cases) EXPECT_EQ(EffectiveDpi(c.physical), c.effective) << c.physical;
}

// The resource database as desktops write it: Xft.dpi among other resources, the last one that
// names it counting; anything else names no scale.
TEST(SdlDpi, XftDpiIsReadFromTheResourceDatabase) {
  struct Case {
    const char* resources;
    int dpi;
  };
  const Case cases[] = {
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},  // GNOME's gsd-xsettings
      {"Xft.dpi: 120", 120},                                         // ~/.Xresources by hand
      {"  Xft.dpi :\t98.4\n", 98},                                   // blanks, a fraction
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
      {"Xft.antialias:\t1\n", 0},
      {"Xcursor.size: 24\nXft.dpix: 144\n", 0},
      {"Xft.dpi: big\n", 0},
      {"Xft.dpi: -5\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(XftDpiOf(c.resources), c.dpi) << c.resources;
}

// Which scale wins: the resource database, then GDK_SCALE, then the monitor; never below 96.
TEST(SdlDpi, TheDesktopsSettingComesBeforeTheMonitor) {
  struct Case {
    int xft;
    const char* gdkScale;
    float physical;
    int dpi;
  };
  const Case cases[] = {
      {144, nullptr, 96.0f, 144}, {144, "2", 300.0f, 144}, {72, nullptr, 192.0f, 96},
      {0, "2", 96.0f, 192},       {0, "1", 192.0f, 96},    {0, "1.5", 96.0f, 96},
      {0, "", 143.8f, 144},       {0, nullptr, 0.0f, 96},  {0, "x", 96.0f, 96},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopDpi(c.xft, c.gdkScale, c.physical), c.dpi)
        << c.xft << " " << (c.gdkScale ? c.gdkScale : "(unset)") << " " << c.physical;
}

}  // namespace
