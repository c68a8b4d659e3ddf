// The entry point: brings up DPI awareness and GDI+, finds the JPEG encoder every trim needs,
// takes the optional path from the command line, runs the main dialog and takes everything down
// again (GDI+, then the DPI modules). The exit code is always 0.
#include <cstdlib>
#include <cwchar>

#include "app/app.h"
#include "dpi/dpi.h"
#include "trim/trim.h"

ULONG_PTR gdiplusToken = 0;
const wchar_t* initialFile = nullptr;

// GDI+ version 1, no debug callback, GDI+ keeps its own background thread, external codecs allowed.
static const Gdiplus::GdiplusStartupInput gdiplusStartupInput(nullptr, FALSE, FALSE);

int FindJpegEncoder() {
  UINT count = 0;
  UINT size = 0;
  Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size);
  if (size == 0) {
    return -1;
  }
  Gdiplus::ImageCodecInfo* encoders = static_cast<Gdiplus::ImageCodecInfo*>(std::malloc(size));
  if (encoders == nullptr) {
    return -1;
  }
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, encoders) != Gdiplus::Ok) {
    std::free(encoders);
    return -1;
  }
  // Never walk past the bytes GDI+ filled, whatever count it reported.
  UINT fits = size / sizeof(Gdiplus::ImageCodecInfo);
  if (count > fits) {
    count = fits;
  }
  for (UINT i = 0; i < count; ++i) {
    if (encoders[i].MimeType != nullptr && std::wcscmp(encoders[i].MimeType, L"image/jpeg") == 0) {
      jpegEncoderClsid = encoders[i].Clsid;
      std::free(encoders);
      return static_cast<int>(i);
    }
  }
  std::free(encoders);
  return -1;
}

// A leading quote is dropped together with the last character; other text is taken as it is.
const wchar_t* TakeInitialFile(const wchar_t* cmdLine, wchar_t (&pathBuffer)[MAX_PATH]) {
  if (cmdLine == nullptr || cmdLine[0] == L'\0') {
    return nullptr;
  }
  if (cmdLine[0] == L'"') {
    size_t length = std::wcslen(cmdLine + 1);
    // A lone quote leaves nothing to remove, and a longer text would overrun the buffer.
    if (length == 0 || length >= MAX_PATH) {
      return nullptr;
    }
    std::wmemcpy(pathBuffer, cmdLine + 1, length + 1);
    pathBuffer[length - 1] = L'\0';
    return pathBuffer;
  }
  // Every list entry must fit the 260-character buffers its readers use.
  if (std::wcslen(cmdLine) >= MAX_PATH) {
    return nullptr;
  }
  return cmdLine;
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
  windowsRelease = GetWindowsRelease();
  SelectDpiAwareness();
  Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusStartupInput, nullptr);

  if (FindJpegEncoder() < 0) {
    MessageBoxW(nullptr, L"jpegエンコーダーが取得できませんでした。", L"エラー", MB_OK);
  } else {
    wchar_t commandLinePath[MAX_PATH] = {};
    initialFile = TakeInitialFile(lpCmdLine, commandLinePath);

    // The dialog's up-down and progress controls need their classes before DLG1 is created.
    INITCOMMONCONTROLSEX commonControls = {sizeof(commonControls),
                                           ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&commonControls);
    DialogBoxParamW(hInstance, L"DLG1", nullptr, MainDialogProc, 0);
    initialFile = nullptr;
  }

  Gdiplus::GdiplusShutdown(gdiplusToken);
  ReleaseDpiModules();
  return 0;
}
