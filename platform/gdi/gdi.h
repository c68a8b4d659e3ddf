#pragma once
#include "platform/base/wintypes.h"
