// SDL keys to virtual-key codes, and newline conventions at the clipboard boundary.
#include "platform/backend/src/sdl/sdl_map.h"

#include <SDL.h>

namespace plat::backend::sdl {
namespace {

// Virtual-key codes as the platform documents them.
constexpr UINT kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D;
constexpr UINT kShift = 0x10, kControl = 0x11, kMenu = 0x12, kPause = 0x13, kCapital = 0x14;
constexpr UINT kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23;
constexpr UINT kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr UINT kInsert = 0x2D, kDelete = 0x2E, kApps = 0x5D;
constexpr UINT kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D;
constexpr UINT kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70, kNumLock = 0x90, kScroll = 0x91;
constexpr UINT kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD;
constexpr UINT kOemPeriod = 0xBE, kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC;
constexpr UINT kOem6 = 0xDD, kOem7 = 0xDE;

// With Num Lock off the keypad digits are the navigation keys, as on the platform.
struct KeypadKey {
  int32_t key;
  UINT numLockOn, numLockOff;
};
const KeypadKey kKeypad[] = {
    {SDLK_KP_0, kNumpad0 + 0, kInsert},
    {SDLK_KP_1, kNumpad0 + 1, kEnd},
    {SDLK_KP_2, kNumpad0 + 2, kDown},
    {SDLK_KP_3, kNumpad0 + 3, kNext},
    {SDLK_KP_4, kNumpad0 + 4, kLeft},
    {SDLK_KP_5, kNumpad0 + 5, kClear},
    {SDLK_KP_6, kNumpad0 + 6, kRight},
    {SDLK_KP_7, kNumpad0 + 7, kHome},
    {SDLK_KP_8, kNumpad0 + 8, kUp},
    {SDLK_KP_9, kNumpad0 + 9, kPrior},
    {SDLK_KP_PERIOD, kDecimal, kDelete},
    {SDLK_KP_ENTER, kReturn, kReturn},
    {SDLK_KP_PLUS, kAdd, kAdd},
    {SDLK_KP_MINUS, kSubtract, kSubtract},
    {SDLK_KP_MULTIPLY, kMultiply, kMultiply},
    {SDLK_KP_DIVIDE, kDivide, kDivide},
};

UINT Keypad(int32_t keycode, bool numLock) {
  for (const KeypadKey& k : kKeypad)
    if (k.key == keycode) return numLock ? k.numLockOn : k.numLockOff;
  return 0;
}

}  // namespace

UINT VirtualKeyFor(int32_t keycode, int scancode, uint16_t mod) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return kF1 + (keycode - SDLK_F1);
  if (UINT vk = Keypad(keycode, (mod & KMOD_NUM) != 0)) return vk;
  switch (keycode) {
    case SDLK_RETURN: return kReturn;
    case SDLK_ESCAPE: return kEscape;
    case SDLK_TAB: return kTab;
    case SDLK_BACKSPACE: return kBack;
    case SDLK_DELETE: return kDelete;
    case SDLK_INSERT: return kInsert;
    case SDLK_HOME: return kHome;
    case SDLK_END: return kEnd;
    case SDLK_PAGEUP: return kPrior;
    case SDLK_PAGEDOWN: return kNext;
    case SDLK_LEFT: return kLeft;
    case SDLK_RIGHT: return kRight;
    case SDLK_UP: return kUp;
    case SDLK_DOWN: return kDown;
    case SDLK_SPACE: return kSpace;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kControl;
    case SDLK_LALT:
    case SDLK_RALT: return kMenu;
    case SDLK_PAUSE: return kPause;
    case SDLK_CAPSLOCK: return kCapital;
    case SDLK_NUMLOCKCLEAR: return kNumLock;
    case SDLK_SCROLLLOCK: return kScroll;
    case SDLK_APPLICATION: return kApps;
    case SDLK_SEMICOLON: return kOem1;
    case SDLK_EQUALS: return kOemPlus;
    case SDLK_COMMA: return kOemComma;
    case SDLK_MINUS: return kOemMinus;
    case SDLK_PERIOD: return kOemPeriod;
    case SDLK_SLASH: return kOem2;
    case SDLK_BACKQUOTE: return kOem3;
    case SDLK_LEFTBRACKET: return kOem4;
    case SDLK_BACKSLASH: return kOem5;
    case SDLK_RIGHTBRACKET: return kOem6;
    case SDLK_QUOTE: return kOem7;
    default: break;
  }
  // Layouts whose letter and digit keys produce other characters (Cyrillic, AZERTY digits) still
  // report 'A'..'Z' and '0'..'9' by key position, as the platform's keyboard layouts do.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

std::wstring ToPlatformNewlines(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

std::wstring ToSystemNewlines(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out += text[i];
  }
  return out;
}

int EffectiveDpi(float physicalDpi) {
  if (!(physicalDpi >= 96.0f && physicalDpi < 10000.0f)) return 96;
  return static_cast<int>(physicalDpi / 24.0f + 0.5f) * 24;
}

int XftDpiOf(const std::string& resources) {
  // One resource a line: "name:<blanks>value". The last line that names it counts, as the
  // resource manager merges a database line by line.
  int dpi = 0;
  size_t at = 0;
  while (at < resources.size()) {
    size_t end = resources.find('\n', at);
    if (end == std::string::npos) end = resources.size();
    std::string line = resources.substr(at, end - at);
    at = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos || name.substr(first) != "Xft.dpi") continue;
    std::string value = line.substr(colon + 1);
    char* stop = nullptr;
    double v = SDL_strtod(value.c_str(), &stop);
    if (stop == value.c_str()) continue;
    dpi = v >= 24 && v <= 2400 ? static_cast<int>(v + 0.5) : 0;
  }
  return dpi;
}

int DesktopDpi(int xftDpi, const char* gdkScale, float physicalDpi) {
  if (xftDpi > 0) return xftDpi < 96 ? 96 : xftDpi;
  if (gdkScale && *gdkScale) {
    char* stop = nullptr;
    long factor = SDL_strtol(gdkScale, &stop, 10);
    if (*stop == '\0' && factor >= 1 && factor <= 16) return static_cast<int>(factor) * 96;
  }
  return EffectiveDpi(physicalDpi);
}

}  // namespace plat::backend::sdl
