// The window core's door for sources other than the display: a file descriptor the thread's
// message loops watch while they wait, and a function they call, between messages, to serve it.
//   Watch Unwatch
#pragma once

namespace plat::loop {

// From now on, every time a message loop is about to wait, serve() runs on this thread, and the
// wait ends when fd can be read. serve() must not block; it may run messages of its own.
void Watch(int fd, void (*serve)());
void Unwatch(int fd);

}  // namespace plat::loop
