// The beep of the SDL backend: a square tone through SDL audio, the device opened on first use.
//   PlayTone   blocks for ms milliseconds, sounding or not
//   CloseAudio releases the device (backend Quit)
#pragma once

namespace plat::backend::sdl {

void PlayTone(unsigned freq, unsigned ms);
void CloseAudio();

}  // namespace plat::backend::sdl
