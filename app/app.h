// The application frame: start-up state, the main dialog's procedure and its handlers, and the
// file list. The list lives only in the list box IDC_FILELIST; it has no copy in memory.
#pragma once

#include "platform/win32.h"

// Entry point (main.cpp).
extern ULONG_PTR gdiplusToken;
extern const wchar_t* initialFile;

int FindJpegEncoder();
const wchar_t* TakeInitialFile(const wchar_t* cmdLine, wchar_t (&pathBuffer)[MAX_PATH]);

// The main dialog (dialog.cpp).
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR InitMainDialog(HWND dialog);
INT_PTR CloseMainDialog(HWND dialog);

// The file list (filelist.cpp). InitFileList: drops are accepted, and the command line's file
// is the first entry.
void InitFileList(HWND dialog);
INT_PTR AddDroppedFiles(HWND dialog, HDROP drop);
INT_PTR DeleteSelectedEntry(HWND dialog);
INT_PTR ClearFileList(HWND dialog);
INT_PTR HandleListKey(HWND dialog, UINT key);
void ShowFileCount(HWND dialog, int count);
