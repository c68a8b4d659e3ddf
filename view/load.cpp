// Loading the image under edit: a double-click on a list entry decodes the file once with GDI+
// into the source surface, gives the margin controls the new image's size as their range, resets
// every margin to 0 (so the crop is the whole image), shows the image in the preview and enables
// rectangle selection. A file that cannot be loaded, or whose pixels fail to decode, gives the
// out-of-memory message and changes nothing else.
#include <cwchar>

// The platform headers first: resource.h takes back the SDK's own IDC_SIZE.
#include "view/view.h"
#include "res/resource.h"

// The failed load's message. Everything the failure changes is done before the box is shown:
// while a box without owner is up the dialog stays live, and a load that starts from it must not
// be undone when this one carries on.
static void ReportFailedLoad(int32_t& width, int32_t& height) {
  width = 0;
  height = 0;
  MessageBoxW(viewState.previewWindow, L"メモリが不足しています。", L"Message",
              MB_YESNO | MB_ICONQUESTION);
}

bool LoadSourceImage(const wchar_t* path, HDC referenceDC, int32_t& width, int32_t& height) {
  Gdiplus::Bitmap* image = new Gdiplus::Bitmap(path);
  if (image == nullptr) {
    width = 0;
    height = 0;
    surfaceDC = nullptr;
    return false;
  }
  surfaceInfo.biSize = sizeof(BITMAPINFOHEADER);
  // The queries give 0 for a file that did not decode, which is how the failure is noticed below.
  width = static_cast<int32_t>(image->GetWidth());
  surfaceInfo.biWidth = width;
  height = static_cast<int32_t>(image->GetHeight());
  surfaceInfo.biHeight = height;
  surfaceInfo.biPlanes = 1;
  surfaceInfo.biBitCount = 32;
  surfaceInfo.biCompression = BI_RGB;
  surfaceInfo.biSizeImage = 0;
  surfaceInfo.biXPelsPerMeter = 0;
  surfaceInfo.biYPelsPerMeter = 0;
  surfaceInfo.biClrUsed = 0;
  surfaceInfo.biClrImportant = 0;

  surfaceBits = nullptr;
  surfaceBitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&surfaceInfo),
                                   DIB_RGB_COLORS, &surfaceBits, nullptr, 0);
  if (width == 0 || height == 0 || surfaceBits == nullptr) {
    if (surfaceBitmap != nullptr) {
      DeleteObject(surfaceBitmap);
    }
    delete image;
    ReportFailedLoad(width, height);
    return false;
  }

  surfaceDC = CreateCompatibleDC(referenceDC);
  surfaceOldBitmap = SelectObject(surfaceDC, surfaceBitmap);
  // The pixels are decoded by this drawing. A file cut short or corrupt past its header fails
  // here, and then it is no picture: what the surface holds is not the file's, so it goes.
  Gdiplus::Status drawn = Gdiplus::GenericError;
  Gdiplus::Graphics* graphics = new Gdiplus::Graphics(surfaceDC);
  if (graphics != nullptr) {
    drawn = graphics->DrawImage(image, 0, 0, static_cast<INT>(image->GetWidth()),
                                static_cast<INT>(image->GetHeight()));
  }
  delete image;
  delete graphics;
  if (drawn != Gdiplus::Ok) {
    ReleaseSourceSurface();
    ReportFailedLoad(width, height);
    return false;
  }
  return true;
}

// Sets one margin to 0 through its up-down. The up-down writes "0" into its edit box, whose
// notification runs that margin's handler inside the call. Where the box already reads "0" the
// platform may leave it alone and send nothing; the notification is then sent here, so the edge
// is reset all the same (running the handler twice would change nothing).
static void ResetMargin(HWND dialog, int editId, int spinId, WORD notification) {
  wchar_t before[MAX_PATH] = {};
  GetDlgItemTextW(dialog, editId, before, MAX_PATH);
  SendDlgItemMessageW(dialog, spinId, UDM_SETPOS, 0, 0);
  wchar_t after[MAX_PATH] = {};
  GetDlgItemTextW(dialog, editId, after, MAX_PATH);
  if (std::wcscmp(before, after) == 0) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(editId, notification),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, editId)));
  }
}

// The preview beside and below the fitted picture, back to the control's own blank face: a
// larger picture loaded before would otherwise still show there.
static void ClearOutsidePicture(HWND dialog, HWND preview) {
  RECT client;
  GetClientRect(preview, &client);
  HDC dc = GetDC(preview);
  // The brush the control paints itself with, from its parent, as the control asks for it.
  HBRUSH face =
      reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(preview)));
  RECT beside = {viewState.viewWidth, 0, client.right, client.bottom};
  RECT below = {0, viewState.viewHeight, viewState.viewWidth, client.bottom};
  FillRect(dc, &beside, face);
  FillRect(dc, &below, face);
  ReleaseDC(preview, dc);
}

INT_PTR LoadSelectedImage(HWND dialog, WORD notification) {
  if (notification != LBN_DBLCLK) {
    return FALSE;
  }
  LRESULT selected = SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) {
    return FALSE;
  }
  // An entry longer than the path buffer is never read into it; it fails as a file that does
  // not decode would.
  LRESULT length =
      SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
  wchar_t path[MAX_PATH] = {};
  HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
  HDC referenceDC = GetDC(preview);
  ReleaseSourceSurface();
  bool loaded = false;
  if (length < 0 || length >= MAX_PATH) {
    ReportFailedLoad(viewState.imageWidth, viewState.imageHeight);
  } else {
    SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETTEXT, static_cast<WPARAM>(selected),
                        reinterpret_cast<LPARAM>(path));
    loaded = LoadSourceImage(path, referenceDC, viewState.imageWidth, viewState.imageHeight);
  }
  ReleaseDC(preview, referenceDC);
  if (!loaded) {
    return FALSE;
  }

  // 32-bit ranges: a dimension above 32767 would be a negative maximum in UDM_SETRANGE's words.
  SendDlgItemMessageW(dialog, IDC_LEFTSPIN, UDM_SETRANGE32, 0, viewState.imageWidth);
  SendDlgItemMessageW(dialog, IDC_RIGHTSPIN, UDM_SETRANGE32, 0, viewState.imageWidth);
  SendDlgItemMessageW(dialog, IDC_TOPSPIN, UDM_SETRANGE32, 0, viewState.imageHeight);
  SendDlgItemMessageW(dialog, IDC_BOTTOMSPIN, UDM_SETRANGE32, 0, viewState.imageHeight);

  // The handlers run inside these calls, with the new image size and the previous view size.
  ResetMargin(dialog, IDC_LEFT, IDC_LEFTSPIN, EN_CHANGE);
  ResetMargin(dialog, IDC_RIGHT, IDC_RIGHTSPIN, EN_UPDATE);
  ResetMargin(dialog, IDC_TOP, IDC_TOPSPIN, EN_UPDATE);
  ResetMargin(dialog, IDC_BOTTOM, IDC_BOTTOMSPIN, EN_UPDATE);

  RefreshPreviewImage(preview);
  ClearOutsidePicture(dialog, preview);
  // With all margins at 0 these edges describe an empty overlay, so the new picture, which shows
  // none, agrees with overlayShown.
  DeriveViewEdges();
  EnableWindow(GetDlgItem(dialog, IDC_SELECTRECT), TRUE);
  return FALSE;
}
