// Beep and MessageBeep through SDL audio. The platform's Beep blocks until the tone has sounded, so
// this does too, and with no audio device it stays silent but still takes its time. The tone is
// made and queued in short pieces, so even a very long beep needs no more memory than a short one.
// MessageBeep's sound is short and queued whole; the device plays it while the program goes on.
#include "platform/backend/src/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plat::backend::sdl {
namespace {

SDL_AudioDeviceID device = 0;
bool audioTried = false;
int sampleRate = 0;
unsigned chimesQueued = 0;

// ALSA reports every step of failing to find a sound card on standard error, eight lines on a
// machine without one; for a beep that is noise. Its documented error handler takes them instead.
// SDL loads the library itself, at run time, and so does this: the same library, one handler.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;  // then SDL will not use it either; the library stays loaded for SDL
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(QuietAlsa);
}

bool OpenAudio() {
  if (audioTried) return device != 0;
  audioTried = true;
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sampleRate = have.freq > 0 ? have.freq : want.freq;
  return true;
}

// Milliseconds still to wait until 'end' (a whole-millisecond clock would end up to 1 ms early).
Uint32 Remaining(std::chrono::steady_clock::time_point end) {
  auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now())
          .count();
  return left <= 0 ? 0 : static_cast<Uint32>(std::min<long long>((left + 999) / 1000, 10));
}

}  // namespace

void PlayTone(unsigned freq, unsigned ms) {
  const bool sound = freq != 0 && OpenAudio();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (!sound) {
    while (Uint32 wait = Remaining(end)) SDL_Delay(wait);
    return;
  }
  const Uint64 total = static_cast<Uint64>(sampleRate) * ms / 1000;
  const Uint32 piece = static_cast<Uint32>(sampleRate / 20);  // 50 ms
  const Uint32 ahead = piece * 2 * sizeof(int16_t);           // keep about 100 ms queued
  const double halfPeriod = sampleRate / (2.0 * freq);
  std::vector<int16_t> buf(piece);
  Uint64 made = 0;
  SDL_ClearQueuedAudio(device);
  SDL_PauseAudioDevice(device, 0);
  for (;;) {
    while (made < total && SDL_GetQueuedAudioSize(device) < ahead) {
      Uint32 n = static_cast<Uint32>(std::min<Uint64>(piece, total - made));
      for (Uint32 i = 0; i < n; ++i) {
        bool high = static_cast<Uint64>((made + i) / halfPeriod) % 2 == 0;
        buf[i] = high ? 6000 : -6000;
      }
      if (SDL_QueueAudio(device, buf.data(), n * sizeof(int16_t)) != 0) {
        made = total;  // the device refused: finish the time in silence
        break;
      }
      made += n;
    }
    Uint32 wait = Remaining(end);
    if (wait == 0) break;
    SDL_Delay(wait);
  }
  SDL_PauseAudioDevice(device, 1);
  SDL_ClearQueuedAudio(device);
}

// One chime for every sound type: a soft two-partial ding of 150 ms that fades out, so it neither
// clicks nor drones.
void PlaySystemSound(unsigned) {
  if (!OpenAudio()) return;
  const double kPi = 3.14159265358979323846;
  const int n = sampleRate * 150 / 1000;
  std::vector<int16_t> buf(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / sampleRate;
    double envelope = std::min(1.0, t / 0.004) * std::exp(-t / 0.045);
    double wave = std::sin(2 * kPi * 880 * t) + 0.35 * std::sin(2 * kPi * 1760 * t);
    buf[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(7000 * envelope * wave / 1.35));
  }
  // A new chime starts over rather than waiting behind one still playing.
  SDL_ClearQueuedAudio(device);
  if (SDL_QueueAudio(device, buf.data(), static_cast<Uint32>(buf.size() * sizeof(int16_t))) != 0)
    return;
  ++chimesQueued;
  SDL_PauseAudioDevice(device, 0);
}

unsigned SystemSoundsQueued() { return chimesQueued; }

void CloseAudio() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  audioTried = false;
}

}  // namespace plat::backend::sdl
