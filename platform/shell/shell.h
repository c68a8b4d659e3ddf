// The shell as the program uses it: drag and drop of files, the folder picker, the path function
// PathFindFileNameW, and the bits of COM the picker needs (per-thread initialisation and the task
// allocator that owns the item lists it returns).
//
// Functions: DragAcceptFiles, DragQueryFileW, DragFinish, PathFindFileNameW,
//            SHBrowseForFolderW, SHGetPathFromIDListW, CoInitializeEx, CoUninitialize,
//            CoTaskMemAlloc, CoTaskMemFree
// Picker messages: BFFM_INITIALIZED to the callback; BFFM_SETSELECTIONW (with a path) to the
//            picker.
// Types:     BROWSEINFOW, BFFCALLBACK, SHITEMID, ITEMIDLIST (and its pointer names)
#pragma once

#include "platform/base/wintypes.h"

// ---- drag and drop ----------------------------------------------------------------------------
void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
void WINAPI DragFinish(HDROP hDrop);

// ---- paths ------------------------------------------------------------------------------------
// The last component ("b.jpg" of "C:\a/b.jpg"); "a\" of "C:\a\"; the whole path when it has no
// component after a separator ("C:\").
LPWSTR WINAPI PathFindFileNameW(LPCWSTR pszPath);

// ---- COM ----------------------------------------------------------------------------------------
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif

// Counted per thread: S_OK for the first call, S_FALSE for each further one of the same model
// (each still wants its CoUninitialize), RPC_E_CHANGED_MODE for the other model.
HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize(void);
LPVOID WINAPI CoTaskMemAlloc(size_t cb);
void WINAPI CoTaskMemFree(LPVOID pv);

// ---- the folder picker --------------------------------------------------------------------------
#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // size of this item, cb included
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *PBROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_NEWDIALOGSTYLE 0x00000040

#define BFFM_INITIALIZED 1
#define BFFM_SETSELECTIONW (WM_USER + 103)

// Modal over the owner. The desktop's own folder chooser where the session bus has the XDG desktop
// portal (titled lpszTitle, opening in the folder the callback selects); else a picker of the
// layer's own: a tree of folders from the drives C: and Z: (a double-click, a click on a "+" or
// Right opens a folder, Left closes it, letters jump to a name), OK, Cancel and, with
// BIF_NEWDIALOGSTYLE, a button that makes a new folder in the selected one and names it in place;
// its texts follow the user's language. Null when cancelled; the item list is the caller's, freed
// with CoTaskMemFree. The new style fails on a thread whose COM is multithreaded. pidlRoot is not
// looked at (the tree always starts at the drives) and the picker keeps its size.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
// The folder's path into MAX_PATH characters; FALSE (and an empty string) for an item that has no
// file-system path.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
