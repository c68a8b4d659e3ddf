// The one header the program includes. On Windows it brings in the SDK; elsewhere it brings in the
// declarations of our platform layer, which use the platform's names, values and behaviour.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shellscalingapi.h>
#include <strsafe.h>
#include <objidl.h>
#include <gdiplus.h>
#else
#include "platform/base/wintypes.h"
#include "platform/kernel/kernel.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/shell/shell.h"
#include "platform/gdiplus/gdiplus.h"
#endif
