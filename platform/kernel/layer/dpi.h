// The door through which the layer's rooms learn DPI, and what each caller is told of it.
//
// There is one monitor, the backend's display; its DPI is the backend's, now. The system DPI is the
// display's DPI when the session began (the first time anyone asked, or a test run's start); the
// platform keeps it until the user signs in again, so a later change of the display leaves it.
// What a caller is told follows its thread's awareness context, as on the platform: unaware and
// GDI-scaled callers are told 96 (the system scales their windows for them), system-aware ones the
// system DPI, per-monitor-aware ones (version 1 or 2) the monitor's own.
//   Awareness ThreadAwareness SetThreadContext ThreadContext SetProcessSystemAware
//   ResetAwareness DisplayDpi SystemDpi BeginSession IsPerMonitor DpiFor LogPixels
#pragma once

#include "platform/base/wintypes.h"

namespace plat::dpi {

enum class Awareness { Unaware, System, PerMonitor, PerMonitorV2, GdiScaled };

// The calling thread's awareness: its context as set by SetThreadDpiAwarenessContext, or system
// aware after SetProcessDPIAware while the thread has none of its own (unaware until then).
Awareness ThreadAwareness();
// SetThreadDpiAwarenessContext: an unknown context changes nothing and gives null; otherwise the
// previous context.
DPI_AWARENESS_CONTEXT SetThreadContext(DPI_AWARENESS_CONTEXT context);
DPI_AWARENESS_CONTEXT ThreadContext();
void SetProcessSystemAware();
void ResetAwareness();  // unaware, as a new process starts

int DisplayDpi();  // the monitor's DPI now (96 when no backend runs or it reports none)
int SystemDpi();
void BeginSession();  // the system DPI becomes the display's DPI now

bool IsPerMonitor(Awareness a);
// The DPI a window (or a caller) of this awareness lives at: 96 for unaware and GDI-scaled, the
// system DPI for system aware, the monitor's for per-monitor aware. GetDpiForMonitor answers this.
int DpiFor(Awareness a);
// What GetDeviceCaps(LOGPIXELSX/LOGPIXELSY) tells the calling thread: the system DPI when it is
// aware in any way (per-monitor included), 96 when it is not.
int LogPixels();

}  // namespace plat::dpi
