// PathFindFileNameW: the file-name part of a path as the shell's path functions find it.
#include "platform/shell/shell.h"

LPWSTR WINAPI PathFindFileNameW(LPCWSTR path) {
  if (!path) return nullptr;
  // The last character that follows a separator (or a drive's colon) and is not one itself; a
  // trailing separator therefore stays with the last name ("a\" of "C:\a\").
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p; ++p) {
    if ((*p == L'\\' || *p == L'/' || *p == L':') && p[1] && p[1] != L'\\' && p[1] != L'/')
      name = p + 1;
  }
  return const_cast<LPWSTR>(name);
}
