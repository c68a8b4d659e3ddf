// Display scaling: which Windows 10 release the program runs on, and the DPI awareness chosen
// from it before any window exists.
#pragma once

#include "platform/win32.h"

typedef BOOL(WINAPI* EnableNonClientDpiScalingProc)(HWND);
typedef DPI_AWARENESS_CONTEXT(WINAPI* SetThreadDpiAwarenessContextProc)(DPI_AWARENESS_CONTEXT);

// -1: not Windows 10 or no ntdll; 0: no RtlGetVersion; else 1507, 1511, 1607, 1703, 1709, 1803, 1809.
extern int windowsRelease;
extern HMODULE user32Module;
extern EnableNonClientDpiScalingProc pfnEnableNonClientDpiScaling;
extern SetThreadDpiAwarenessContextProc pfnSetThreadDpiAwarenessContext;

int GetWindowsRelease();
void SelectDpiAwareness();
INT_PTR ScaleNonClientArea(HWND dialog);
