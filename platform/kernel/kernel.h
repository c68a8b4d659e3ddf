// Kernel32 (and the strsafe helpers) as the program and the layer's rooms use them.
// Functions: LoadLibraryW FreeLibrary GetProcAddress GetModuleHandleW MulDiv Beep GetTickCount
//            GetLastError SetLastError CreateDirectoryW MoveFileW MoveFileExW GetFullPathNameW
//            GetFileAttributesW CreateFileW FlushFileBuffers CloseHandle DeleteFileW
//            FindFirstFileW FindNextFileW FindClose GetFileSecurityW GetCurrentProcessId
//            OpenProcess GetExitCodeProcess lstrlenW StringCchPrintfW StringCchCopyW
//            FindResourceW LoadResource LockResource SizeofResource
// Types:     SECURITY_ATTRIBUTES WIN32_FIND_DATAW FILETIME SECURITY_INFORMATION OSVERSIONINFOEXW RTL_OSVERSIONINFOEXW NTSTATUS HRSRC HGLOBAL MONITOR_DPI_TYPE
// Values:    DPI_AWARENESS_CONTEXT_* STRSAFE_E_* RT_DIALOG ERROR_* FILE_ATTRIBUTE_*
//            INVALID_FILE_ATTRIBUTES
// Declared here, defined by the program: wWinMain.
// The system modules ntdll, User32 and Shcore are reached only through LoadLibraryW and
// GetProcAddress; their functions are the layer's own (testing.h holds the test hooks).
// What DPI each caller is told, by its awareness, is decided in one place: layer/dpi.h.
#pragma once

#include <cstddef>

#include "platform/base/wintypes.h"

typedef LONG NTSTATUS;
DECLARE_HANDLE(HRSRC);
typedef HANDLE HGLOBAL;

// --- Versions ---------------------------------------------------------------------------------
// 284 bytes as on the platform: szCSDVersion is 128 UTF-16 units, not 128 wchar_t of this host.
typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char16_t szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW, RTL_OSVERSIONINFOEXW,
    *PRTL_OSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFOEXW must keep the platform's size");

#define STATUS_SUCCESS ((NTSTATUS)0)
#define VER_PLATFORM_WIN32_NT 2

// --- DPI ----------------------------------------------------------------------------------------
#define DPI_AWARENESS_CONTEXT_UNAWARE ((DPI_AWARENESS_CONTEXT)(intptr_t)-1)
#define DPI_AWARENESS_CONTEXT_SYSTEM_AWARE ((DPI_AWARENESS_CONTEXT)(intptr_t)-2)
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE ((DPI_AWARENESS_CONTEXT)(intptr_t)-3)
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 ((DPI_AWARENESS_CONTEXT)(intptr_t)-4)
#define DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED ((DPI_AWARENESS_CONTEXT)(intptr_t)-5)

typedef enum MONITOR_DPI_TYPE {
  MDT_EFFECTIVE_DPI = 0,
  MDT_ANGULAR_DPI = 1,
  MDT_RAW_DPI = 2,
  MDT_DEFAULT = MDT_EFFECTIVE_DPI
} MONITOR_DPI_TYPE;

// --- Errors -------------------------------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);

// --- Files and folders --------------------------------------------------------------------------
// Paths as the layer's path model reads them (layer/paths.h): both separators, C: and Z: drives.
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define OPEN_EXISTING 3

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef DWORD SECURITY_INFORMATION;
typedef void* PSECURITY_DESCRIPTOR;
#define OWNER_SECURITY_INFORMATION 0x00000001
#define GROUP_SECURITY_INFORMATION 0x00000002
#define DACL_SECURITY_INFORMATION 0x00000004

// One folder level; ERROR_ALREADY_EXISTS when anything is there, ERROR_PATH_NOT_FOUND when the
// parent is missing.
BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Never replaces an existing target (ERROR_ALREADY_EXISTS); moves folders; a file is copied
// across file systems. A target naming the source itself succeeds and changes nothing.
BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                              LPWSTR* lpFilePart);
// A symbolic link answers for itself, as a reparse point: FILE_ATTRIBUTE_REPARSE_POINT with the
// type of what it leads to (none when it leads nowhere); it is never followed.
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
// MoveFileW with flags: MOVEFILE_WRITE_THROUGH returns once the move is on the disk;
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_COPY_ALLOWED are not taken (ERROR_INVALID_PARAMETER).
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// Files only: CREATE_NEW (ERROR_FILE_EXISTS when anything is at the name) and OPEN_EXISTING of a
// regular file, never through a symbolic link. A security descriptor from GetFileSecurityW gives
// a new file its permissions and, where the process may, its group; the owner may write it (the
// read-only attribute is not part of a descriptor). The share mode is not kept: nothing here
// opens one file twice at once.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI FlushFileBuffers(HANDLE hFile);
BOOL WINAPI CloseHandle(HANDLE hObject);
// A file or a link, never a folder (ERROR_ACCESS_DENIED); a read-only file too (the platform
// refuses it), so that a sweep removes what a stopped move of a read-only file left.
BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
// The entries of one folder whose names match the last component's '*' and '?' (case-insensitive,
// as the platform matches), "." and ".." among them; ERROR_INVALID_NAME when the folder is a file.
HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL WINAPI FindClose(HANDLE hFindFile);
// A self-relative descriptor of the file's permissions (DACL_SECURITY_INFORMATION) and group
// (GROUP_SECURITY_INFORMATION), for CreateFileW; *lpnLengthNeeded tells the size it takes
// (ERROR_INSUFFICIENT_BUFFER when nLength is smaller).
BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                             PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                             LPDWORD lpnLengthNeeded);

// --- Processes ----------------------------------------------------------------------------------
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define STILL_ACTIVE 259

DWORD WINAPI GetCurrentProcessId();
// Null with ERROR_INVALID_PARAMETER when no process has the id, ERROR_ACCESS_DENIED when one of
// another user's does; GetExitCodeProcess then says STILL_ACTIVE while it runs.
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// --- Modules ------------------------------------------------------------------------------------
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Null: the program's own module (the fixed instance handle main hands to wWinMain).
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);

// --- Arithmetic, sound, time --------------------------------------------------------------------
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration);
DWORD WINAPI GetTickCount();

// --- Strings ------------------------------------------------------------------------------------
int WINAPI lstrlenW(LPCWSTR lpString);

#define STRSAFE_MAX_CCH 2147483647
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)

// The platform's meaning of a wide format: %s and %c take wide arguments, %hs/%hc narrow ones.
HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);

// --- Resources ----------------------------------------------------------------------------------
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);

// --- Entry point --------------------------------------------------------------------------------
// Defined by the program; the layer's main calls it.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
