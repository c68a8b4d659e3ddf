// Test hooks of the shared-helpers room: the pixel cap, lowered by fuzzing and by tests so that
// any input that passes it stays small, and the size of the pixel mapping kept for reuse.
//   SetPixelCap KeptPixelBytes
#pragma once

#include <cstdint>

namespace plat::base::testing {

void SetPixelCap(uint64_t bytes);  // kPixelCapBytes puts the layer's own cap back
uint64_t KeptPixelBytes();         // 0 when no mapping is kept

}  // namespace plat::base::testing
