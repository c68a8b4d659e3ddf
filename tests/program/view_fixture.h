// Shared by the tests of the image under edit: a fresh view state for every run, small PNG
// fixtures whose every pixel is distinguishable, and the user's ways of reaching the dialog
// (double-clicking an entry, pressing a button, reading the preview and zoom view off the screen).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/layer/paths.h"
#include "platform/testing/driver.h"
#include "program_test.h"
#include "res/resource.h"
#include "view/view.h"

namespace tavrin_test {

// Red along x, green along y, blue from both: no two nearby pixels alike, rows and columns and
// channels all distinguishable.
inline uint32_t Pattern(int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>(x * 37 + 11) & 0xFF) << 16 |
         (static_cast<uint32_t>(y * 53 + 7) & 0xFF) << 8 |
         (static_cast<uint32_t>(x * 5 + y * 3) & 0xFF);
}

// The view state as the program starts with it: taken before any test has run (viewState is a
// constant-initialised global).
inline const ViewState kStartViewState = viewState;

class ViewTest : public ::testing::Test {
 protected:
  // The program's state lives for the process; every run starts, and leaves it, as the program
  // starts.
  static void ResetProgramState() {
    viewState = kStartViewState;
    surfaceDC = nullptr;
  }
  void SetUp() override {
    ResetPlatformHooks();
    ResetProgramState();
    plat::testing::ClearBeeps();
  }
  void TearDown() override {
    ResetPlatformHooks();
    ResetProgramState();
  }

  // A PNG of the pattern (or of pixel) in the test's folder; its path as the program sees it.
  std::wstring Image(const std::string& name, int width, int height,
                     const PixelFn& pixel = Pattern) {
    WritePng(folder_.Path(name), width, height, pixel, PngKind::Rgba8);
    return folder_.WidePath(name);
  }
  TempFolder folder_;
};

inline HWND Dialog() { return MainDialog(); }
inline HWND Item(int id) { return GetDlgItem(MainDialog(), id); }

// In each box, End and Backspace, then the text, as a user types it.
inline void TypeMargins(std::initializer_list<std::pair<int, const wchar_t*>> boxes) {
  for (auto [box, text] : boxes) {
    plat::testing::Click(Item(box));
    plat::testing::Key(VK_END);
    plat::testing::Key(VK_BACK);
    plat::testing::Type(text);
  }
}

// A double-click on the list entry, where the user would make it.
inline void Open(int index) {
  RECT r{};
  SendMessageW(Item(IDC_FILELIST), LB_GETITEMRECT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&r));
  plat::testing::DoubleClick(Item(IDC_FILELIST), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

inline void Press(int id) { plat::testing::Click(Item(id)); }
inline void SetText(int id, const wchar_t* text) { SetDlgItemTextW(MainDialog(), id, text); }

inline RECT ClientOf(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return r;
}

// The client area of a control as it is on the screen, rows top-down.
inline std::vector<uint32_t> Pixels(HWND w) {
  RECT r = ClientOf(w);
  std::vector<uint32_t> out;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) out.push_back(plat::testing::ClientPixel(w, x, y));
  return out;
}

inline uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

// Whether the overlay of these view edges changes preview pixel (x, y): the four bands, each a
// Rectangle drawn with the null pen (corners put in order, its last column and row left out),
// XORed, so a pixel that two bands cover is restored.
inline bool Hatched(const ViewState& v, int x, int y) {
  const int bands[4][4] = {{0, 0, v.viewWidth, v.viewCropTop},
                           {0, v.viewCropTop - 1, v.viewCropLeft, v.viewCropBottom + 1},
                           {0, v.viewCropBottom, v.viewWidth, v.viewHeight},
                           {v.viewCropRight, v.viewCropTop - 1, v.viewWidth, v.viewCropBottom + 1}};
  int covered = 0;
  for (const auto& b : bands) {
    int l = std::min(b[0], b[2]), r = std::max(b[0], b[2]), t = std::min(b[1], b[3]),
        bt = std::max(b[1], b[3]);
    covered += x >= l && x < r - 1 && y >= t && y < bt - 1;
  }
  return covered % 2 == 1;
}

// Compares what the preview shows with its plain picture: exactly the pixels of the overlay of v
// differ. Returns how many pixels disagree (0 when the screen is as expected).
inline int OverlayMismatches(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& plain,
                             const ViewState& v, int width) {
  int wrong = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    int x = static_cast<int>(i % static_cast<size_t>(width)),
        y = static_cast<int>(i / static_cast<size_t>(width));
    wrong += (shown[i] != plain[i]) != Hatched(v, x, y);
  }
  return wrong;
}

}  // namespace tavrin_test
