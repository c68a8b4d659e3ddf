// The bridge is enabled when the program starts, before any window exists: the program itself
// calls nothing of it. The build keeps this file in every program that links the whole layer.
#include "platform/a11y/layer/bridge.h"

extern "C" {
// Named to the linker, so this file (and with it the bridge) is always linked in.
extern const int tavrin_a11y_enabled;
const int tavrin_a11y_enabled = (plat::a11y::Enable(), 1);
}
