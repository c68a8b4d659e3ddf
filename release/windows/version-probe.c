/* version-probe: what Windows itself reads of an exe's version and icon, as Explorer's properties
   and its file view show them: one line per string of the version resource (in the language its
   translation table names first), the fixed file version, and the number of icons in the exe.
   Built and run under Wine by release/test-wine:
     i686-w64-mingw32-gcc -municode release/windows/version-probe.c -o version-probe.exe -static -lversion */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  DWORD ignored = 0, size = GetFileVersionInfoSizeW(argv[1], &ignored);
  void* info = size ? malloc(size) : NULL;
  if (!info || !GetFileVersionInfoW(argv[1], 0, size, info)) {
    printf("no version resource\n");
    return 1;
  }
  WORD* translation = NULL;
  UINT length = 0;
  if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < 4) {
    printf("no translation\n");
    return 1;
  }
  printf("Translation %04X %u\n", translation[0], translation[1]);
  static const wchar_t* const names[] = {L"ProductName",    L"FileDescription",
                                         L"FileVersion",    L"ProductVersion",
                                         L"LegalCopyright", L"OriginalFilename"};
  for (int i = 0; i < 6; ++i) {
    wchar_t key[128];
    wchar_t* value = NULL;
    swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1],
             names[i]);
    if (VerQueryValueW(info, key, (void**)&value, &length) && value)
      printf("%ls %ls\n", names[i], value);
    else printf("%ls missing\n", names[i]);
  }
  VS_FIXEDFILEINFO* fixed = NULL;
  if (VerQueryValueW(info, L"\\", (void**)&fixed, &length) && fixed)
    printf("Fixed %lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
           LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
           LOWORD(fixed->dwFileVersionLS));
  printf("Icons %u\n", ExtractIconExW(argv[1], -1, NULL, NULL, 0));
  free(info);
  return 0;
}
