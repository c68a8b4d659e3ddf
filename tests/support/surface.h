// Pixels for the drawing tests: a memory DC over a 32-bit DIB section, the way the program makes
// its surfaces (bottom-up unless asked), with pixel access by (x, y) from the top so that tests
// read what is shown; and a DC target over a plain pixel buffer, the way the window core hands
// GDI a window's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/layer/target.h"

namespace support {

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;
  bool bottomUp = true;

  Surface(int width, int height, uint32_t fill = 0x000000, bool bottomUpRows = true)
      : w(width), h(height), bottomUp(bottomUpRows) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = bottomUp ? height : -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    for (int i = 0; bits && i < w * h; ++i) bits[i] = fill;
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // 0x00RRGGBB at column x of the row y counted from the top.
  uint32_t& At(int x, int y) { return bits[(bottomUp ? h - 1 - y : y) * w + x]; }
  std::vector<uint32_t> Snapshot() const { return std::vector<uint32_t>(bits, bits + w * h); }
  // Every pixel with a distinct value: rows, columns and channels all distinguishable.
  void FillPattern() {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        At(x, y) = (static_cast<uint32_t>(x * 7 + 3) & 0xFF) << 16 |
                   (static_cast<uint32_t>(y * 11 + 5) & 0xFF) << 8 |
                   (static_cast<uint32_t>(x * 3 + y * 5) & 0xFF);
  }
  int Count(uint32_t value) const {
    int n = 0;
    for (int i = 0; i < w * h; ++i) n += bits[i] == value;
    return n;
  }
};

// A DC target over pixels (top row first, width pixels a row) whose logical (0, 0) lies at origin
// and whose drawing stays inside clip, both in buffer coordinates.
inline plat::gdi::Target BufferTarget(std::vector<uint32_t>& pixels, int width, int height,
                                      POINT origin, RECT clip) {
  plat::gdi::Target t;
  t.row0 = pixels.data();
  t.rowStep = width;
  t.width = width;
  t.height = height;
  t.origin = origin;
  t.clip = clip;
  return t;
}

}  // namespace support
