// Display scaling: which Windows 10 release the program runs on, the DPI awareness chosen from it
// before any window exists, and on releases before 1703 the program's own rescaling of the dialog
// to its monitor's DPI.
#pragma once

#include "platform/win32.h"

typedef BOOL(WINAPI* EnableNonClientDpiScalingProc)(HWND);
typedef DPI_AWARENESS_CONTEXT(WINAPI* SetThreadDpiAwarenessContextProc)(DPI_AWARENESS_CONTEXT);
typedef HRESULT(WINAPI* GetDpiForMonitorProc)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

// Through void*, the usual way to turn GetProcAddress's generic pointer into the real signature.
template <typename Proc>
static inline Proc FindProc(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Release detection and awareness (awareness.cpp).
// -1: not Windows 10 or no ntdll; 0: no RtlGetVersion; else 1507, 1511, 1607, 1703, 1709, 1803, 1809.
extern int windowsRelease;
extern HMODULE user32Module;
extern EnableNonClientDpiScalingProc pfnEnableNonClientDpiScaling;
extern SetThreadDpiAwarenessContextProc pfnSetThreadDpiAwarenessContext;

int GetWindowsRelease();
void SelectDpiAwareness();
INT_PTR ScaleNonClientArea(HWND dialog);
// At shutdown, after the dialog has ended: User32 from the awareness step and Shcore from the
// rescale are freed, so every module the program loaded is given back (Shcore stays loaded for
// as long as the dialog can be rescaled).
void ReleaseDpiModules();

// The dialog's own rescaling (rescale.cpp).
// What every control is handed during one rescale, through EnumChildWindows.
struct ScaleContext {
  HWND dialog;  // positions are taken and set relative to its client area
  int baseUnitX;
  int baseUnitY;
  int oldPercent;  // the scale the layout has now (the divisor)
  int newPercent;  // the scale to reach (the multiplier)
  HFONT font;      // given to every control
};

extern int dpiX;
extern int dpiY;          // stored, not used for scaling
extern int scalePercent;  // MulDiv(dpiX, 100, 96); never 0
extern int baseUnitX;     // pixels of 4 horizontal dialog units, measured once
extern int baseUnitY;     // pixels of 8 vertical dialog units, measured once
extern HFONT dialogFont;  // made by the last rescale, held by every control
extern HMODULE shcoreModule;
extern GetDpiForMonitorProc pfnGetDpiForMonitor;

// The dialog's opening step: below 1703 it measures its monitor and rescales itself.
void InitDisplayScaling(HWND dialog);
void ScaleDialogToMonitor(HWND dialog);
INT_PTR FollowDpiChange(HWND dialog, WPARAM wParam);
BOOL QueryDialogBaseUnits(HWND dialog);
HFONT ScaleDialogToDpi(HWND dialog, int oldPercent);
BOOL CALLBACK ScaleChildWindowProc(HWND child, LPARAM context);
