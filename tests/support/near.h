// Two colours alike within a tolerance, for pixels that passed through a lossy codec or a filter.
#pragma once

#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

namespace support {

// Channels within tol of each other (alpha too).
inline ::testing::AssertionResult Near(uint32_t e, uint32_t a, int tol) {
  for (int s = 0; s < 32; s += 8) {
    int d = int((e >> s) & 255) - int((a >> s) & 255);
    if (d > tol || d < -tol) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "expected %08X, got %08X (tolerance %d)", e, a, tol);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace support
