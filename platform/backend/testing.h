// Test hooks of the backend room, through the headless backend: top-level surfaces kept in
// memory, a virtual clock, recorded beeps and cursor, and a hook that the test driver sets to run
// its next step whenever the program waits.
//   SetStepHook AdvanceClock Reset Beeps SystemSounds ClearBeeps CurrentCursor SetDpi PresentCount
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/layer/backend.h"

namespace plat::headless {

// Called from WaitEvents; returns false when there was nothing left to do. Without a hook the
// program is told to quit (nothing can ever arrive).
void SetStepHook(std::function<bool()> hook);
void AdvanceClock(uint32_t ms);
// Clock back to its start, beeps, sounds and cursor cleared, clipboard emptied, 96 dpi.
void Reset();
const std::vector<std::pair<unsigned, unsigned>>& Beeps();  // (frequency, milliseconds)
const std::vector<unsigned>& SystemSounds();                // MessageBeep's sound types, in order
void ClearBeeps();                                          // tones and system sounds
backend::Cursor CurrentCursor();
void SetDpi(int dpi);
int PresentCount();  // how many times pixels were handed over, for tests of the message loop

}  // namespace plat::headless
