// Work that waits until the program waits for input: the message loop runs the idle hooks each
// time before it blocks, so a room that keeps something for its next piece of work (the pixel
// memory kept for the next picture) lets it go then, without the loop knowing what it is.
//   AddIdleHook RunIdleHooks
#pragma once

namespace plat::base {

// Hooks are added as the program starts (by static initialisers), before any loop runs.
void AddIdleHook(void (*hook)());
void RunIdleHooks();

}  // namespace plat::base
