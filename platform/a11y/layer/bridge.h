// The accessibility room's door: the bridge between the layer's windows and the desktop's
// accessibility bus (AT-SPI2 over D-Bus). Once enabled, it starts with the first window a display
// shows, finds the accessibility bus (AT_SPI_BUS_ADDRESS, or the session bus's org.a11y.Bus),
// registers the application with the registry and answers for every window; with no such bus it
// does nothing more. The program never calls it: the layer's start-up enables it.
//   Enable
#pragma once

namespace plat::a11y {

void Enable();

}  // namespace plat::a11y
