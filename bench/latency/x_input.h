// The latency benchmark's side of the X display: input made as a person's mouse and keyboard make
// it (XTest), and every rectangle of a window the X server is told has changed (XDamage), each
// with the moment it was sent or heard, on a connection of its own. Xlib stays inside
// x_input.cpp, so its macros never meet the platform's names.
#pragma once

#include <string>

namespace xinput {

// Milliseconds of the steady clock, the clock both sides of the benchmark read.
double Now();

bool Connect(const std::string& display);
void Disconnect();
// The top-level window with this title: its position on the screen; false while there is none
// shown. From then on its damage is watched.
bool Watch(const char* title, int* x, int* y);
// Moves the pointer there, waits for the move to have arrived, then presses and releases the
// left button `clicks` times: the moment the last release was sent.
double Click(int x, int y, int clicks);
void Key(const char* keysym);
// From now on every top-level window is watched from the moment it is made, before it shows.
void WatchNewWindows();
// Hears what the server sends for up to ms.
void Listen(double ms);
// The moment the first damage to the rectangle (window coordinates) heard after `after` was
// heard, waiting at most timeoutMs; -1 when none came.
double DamageAfter(double after, int x, int y, int w, int h, double timeoutMs);

}  // namespace xinput
