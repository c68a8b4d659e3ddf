// dialog-probe: one line per behaviour of the dialog's platform that the eye or the program can
// tell: bounded formatting cut at its last argument, a message box with an owner that is not a
// window, a template's controls in pixels, an up-down aligned to its buddy, the cross hatch's
// phase, the up-down's reading of its buddy, the capture's notifications, a child painted from
// its parent's WM_PAINT, the system colours, and (with the argument "hold", on Windows only: it
// presses the real mouse button for 6 s) the times of the steps of a held spin arrow. Built for
// Windows and run under Wine (with the prefix's fonts pinned as tools/wine-check.sh pins them),
// and built on the layer and run here headless; the two outputs are compared line by line. They
// differ where the documentation wins (MessageBoxW's result), in the colours (Wine's own
// scheme), in SM_CXVSCROLL and in an aligned spin's width before it has a buddy.
//   i686-w64-mingw32-g++ -DUNICODE -I. tools/wine/dialog-probe.cpp -o probe.exe -static -lcomctl32 -lgdi32
//   g++ -std=c++17 -I. tools/wine/dialog-probe.cpp -o probe <the layer's libraries from build/native>
#include "platform/win32.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static std::string U(const wchar_t* s) {
  std::string o;
  for (; s && *s; ++s) {
    if (*s < 128) o += char(*s);
    else { char b[12]; snprintf(b, sizeof b, "\\u%04x", unsigned(*s)); o += b; }
  }
  return o;
}

// ---- a classic dialog template in memory ----
struct Tmpl {
  // The template is a run of 16-bit words, which is why a DWORD goes in low word first and a text
  // ends with a zero word.
  std::vector<WORD> w;
  void Dword(DWORD d) { w.push_back(LOWORD(d)); w.push_back(HIWORD(d)); }
  void Text(const wchar_t* s) { for (; *s; ++s) w.push_back(WORD(*s)); w.push_back(0); }
  // Each item has to start on a DWORD boundary. With the title "probe" the header takes 31 words,
  // so one zero word is added and the first item starts at word 32.
  void Align() { if (w.size() % 2) w.push_back(0); }
  int count = 0;
  // Index of the item count in the header, kept as an index because the vector may move its
  // storage as it grows.
  size_t countAt = 0;
  // The words must follow the order of DLGTEMPLATE: styles, item count, position and size, menu,
  // class, title. The point size and face name at the end are read only because DS_SETFONT is
  // forced into the style here, so the two belong together.
  Tmpl(DWORD style, short cx, short cy, const wchar_t* title) {
    Dword(style | DS_SETFONT); Dword(0);
    countAt = w.size(); w.push_back(0);
    w.push_back(0); w.push_back(0); w.push_back(WORD(cx)); w.push_back(WORD(cy));
    w.push_back(0); w.push_back(0); Text(title);
    w.push_back(9); Text(L"MS Shell Dlg");
  }
  // Position and size are in dialog units, not pixels. The class is written by name, and the
  // closing zero word says that no creation data follows. The extended style is zero for every
  // item, so a control that needs one gets it after creation.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* cls,
            const wchar_t* text = L"") {
    Align();
    Dword(style); Dword(0);
    w.push_back(WORD(x)); w.push_back(WORD(y)); w.push_back(WORD(cx)); w.push_back(WORD(cy));
    w.push_back(id); Text(cls); Text(text); w.push_back(0);
    // The count is rewritten after every item, so the template is complete whenever Get is called.
    w[countAt] = WORD(++count);
  }
  // The pointer leads into the vector: it is good only while this object lives and until the next
  // Item call, which may reallocate.
  LPCDLGTEMPLATEW Get() { return reinterpret_cast<LPCDLGTEMPLATEW>(w.data()); }
};

// TRUE for WM_INITDIALOG lets the system set the default focus; FALSE for everything else leaves
// the message to the default dialog handling.
static INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Handles what is queued (and so the painting) for a while; on the layer, whose headless clock
// stands still, until nothing is left.
static void Pump(DWORD ms) {
  MSG m;
#ifdef _WIN32
  DWORD end = GetTickCount() + ms;
  // The signed difference keeps working when the tick count wraps: with end at 0x10 and the clock
  // at 0xFFFFFFF0 it is 32, so 32 ms remain.
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(5);
  }
#else
  (void)ms;
  // This ends only when no message is left, so a window procedure used here must validate what it
  // is asked to paint, or WM_PAINT would keep coming.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
#endif
}

static void Rect(const char* what, HWND dlg, HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  // The RECT is passed as two points, its top left and bottom right corners, which turns screen
  // coordinates into the dialog's client coordinates. Width and height can then be printed as
  // plain differences.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  printf("%s: %ld %ld %ld %ld\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

static void Strsafe() {
  // The size counts the terminator, so 8 leaves room for 7 characters: "abcdefg" just fits, while
  // "abcdefghij" is cut to the same text and reports an error. Both cases with "C:" and size 6 end
  // as "C:\ph", once cut in the second argument and once in the first.
  struct { const char* what; const wchar_t* fmt; const wchar_t* a; const wchar_t* b; size_t cch; } cases[] = {
      {"%s of 10 into 8", L"%s", L"abcdefghij", nullptr, 8},
      {"%s of 7 into 8", L"%s", L"abcdefg", nullptr, 8},
      {"%s\\%s cut in the second", L"%s\\%s", L"C:", L"photos", 6},
      {"%s\\%s cut in the first", L"%s\\%s", L"C:\\photos", L"a.jpg", 6},
      {"ab%s cut", L"ab%s", L"cdefgh", nullptr, 5},
      {"ab%s exact", L"ab%s", L"cd", nullptr, 5},
  };
  for (auto& c : cases) {
    wchar_t buf[32];
    // The filler makes characters that the call did not write visible in the printed text.
    wmemset(buf, L'#', 32);
    // A null b selects the call with a single argument, which matches the formats that have one
    // %s.
    HRESULT hr = c.b ? StringCchPrintfW(buf, c.cch, c.fmt, c.a, c.b) : StringCchPrintfW(buf, c.cch, c.fmt, c.a);
    printf("strsafe %s: %08x [%s]\n", c.what, (unsigned)hr, U(buf).c_str());
  }
}

static void BadOwner() {
  // Clears any older error, so the value printed below can only come from the message box call.
  SetLastError(0);
  int r = MessageBoxW(reinterpret_cast<HWND>(0x1234), L"x", L"y", MB_OK);
  printf("messagebox owner not a window: %d %lu\n", r, (unsigned long)GetLastError());
}

// The controls of the margin row and the progress bar as DLG1 has them.
static void Layout() {
  // The items get the ids 100 to 114 in order; the loop and the table of pairs below find them by
  // these numbers.
  Tmpl t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 454, 267, L"probe");
  t.Item(0x50000100, 180, 9, 10, 12, 100, L"STATIC", L"A");
  t.Item(0x50412080, 190, 7, 32, 12, 101, L"EDIT");
  t.Item(0x500000A7, 222, 7, 10, 12, 102, L"msctls_updown32");
  t.Item(0x50412080, 242, 7, 32, 12, 103, L"EDIT");
  t.Item(0x500000A7, 274, 7, 10, 11, 104, L"msctls_updown32");
  t.Item(0x50800000, 7, 220, 440, 12, 105, L"MSCTLS_PROGRESS32");
  t.Item(0x50000100, 336, 9, 10, 7, 106, L"STATIC", L"B");
  t.Item(0x50010000, 381, 133, 33, 14, 107, L"BUTTON", L"C");
  t.Item(0x50410080, 14, 189, 433, 12, 108, L"EDIT");
  // The same buddy and spin with a plain border and with a client edge.
  t.Item(0x50812080, 190, 30, 32, 12, 109, L"EDIT");
  t.Item(0x500000A7, 222, 30, 10, 12, 110, L"msctls_updown32");
  t.Item(0x50012080, 190, 50, 32, 12, 111, L"EDIT");
  t.Item(0x500000A7, 222, 50, 10, 12, 112, L"msctls_updown32");
  t.Item(0x50412080, 190, 70, 32, 12, 113, L"EDIT");
  t.Item(0x500000A7, 222, 70, 20, 12, 114, L"msctls_updown32");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainProc, 0);
  if (!dlg) { printf("layout: no dialog\n"); return; }
  // The template gives no extended style, so the client edge is added to the existing window. The
  // SetWindowPos call with SWP_FRAMECHANGED is what makes the window recompute its frame; the
  // other flags keep its place, size and order.
  SetWindowLongPtrW(GetDlgItem(dlg, 111), GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  SetWindowPos(GetDlgItem(dlg, 111), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT c;
  GetClientRect(dlg, &c);
  // A rectangle of 4 by 8 dialog units maps to exactly the base units of the dialog's font. If
  // they came out as 6 and 13, a control 32 units wide would be 32 * 6 / 4 = 48 pixels wide.
  RECT u = {0, 0, 4, 8};
  MapDialogRect(dlg, &u);
  printf("layout dialog client: %ld %ld, units %ld %ld, SM_CXVSCROLL %d\n", c.right, c.bottom, u.right, u.bottom,
         GetSystemMetrics(SM_CXVSCROLL));
  // Entry i describes the control with id 100 + i, so the order must follow that of the items
  // above.
  const char* names[] = {"static 180,9,10,12", "edit 190,7,32,12 before buddy", "spin 222,7,10,12 before buddy",
                         "edit 242,7,32,12", "spin 274,7,10,11", "progress 7,220,440,12", "static 336,9,10,7",
                         "button 381,133,33,14", "edit 14,189,433,12"};
  // These sizes must be printed before the loop below, because setting a buddy moves and resizes
  // the aligned controls.
  for (int i = 0; i < 9; ++i) Rect((std::string("layout ") + names[i]).c_str(), dlg, GetDlgItem(dlg, 100 + i));
  struct { int buddy, spin; const char* what; } pairs[] = {
      {101, 102, "dlgframe"}, {103, 104, "dlgframe, spin 11 high"}, {109, 110, "border"},
      {111, 112, "client edge"}, {113, 114, "dlgframe, spin 20 wide"}};
  for (auto& p : pairs) {
    // Alignment takes place during this message. Both rectangles are printed afterwards since the
    // buddy gives up width to the spin.
    SendDlgItemMessageW(dlg, p.spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, p.buddy), 0);
    Rect((std::string("aligned ") + p.what + " buddy").c_str(), dlg, GetDlgItem(dlg, p.buddy));
    Rect((std::string("aligned ") + p.what + " spin").c_str(), dlg, GetDlgItem(dlg, p.spin));
  }
  DestroyWindow(dlg);
}

// Every number brings its own leading space, so an empty list prints nothing after the colon.
static std::string Runs(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += " " + std::to_string(x);
  return s;
}

// HS_CROSS in black on white, brush origin 0,0: the columns and rows of its lines.
static void Hatch() {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 16;
  // A negative height makes the bitmap top-down, so pixel x, y is px[y * 16 + x] with row 0 at the
  // top. At 32 bits a pixel the rows need no padding.
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all = {0, 0, 16, 16};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
  FillRect(dc, &all, hatch);
  const DWORD* px = static_cast<const DWORD*>(bits);
  std::vector<int> cols, rows;
  // A column counts as a line only if all 16 of its pixels are black; the crossing rows alone
  // blacken just a few. The mask drops the high byte, which carries no colour. Sixteen pixels hold
  // two periods of the 8 pixel pattern, so each line should appear twice, 8 apart.
  for (int x = 0; x < 16; ++x) {
    bool line = true;
    for (int y = 0; y < 16; ++y) line = line && (px[y * 16 + x] & 0xFFFFFF) == 0;
    if (line) cols.push_back(x);
  }
  for (int y = 0; y < 16; ++y) {
    bool line = true;
    for (int x = 0; x < 16; ++x) line = line && (px[y * 16 + x] & 0xFFFFFF) == 0;
    if (line) rows.push_back(y);
  }
  printf("hatch cross columns:%s\n", Runs(cols).c_str());
  printf("hatch cross rows:%s\n", Runs(rows).c_str());
  // Every hatch: its 8 x 8 cell as rows of dots.
  for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
    HBRUSH b = CreateHatchBrush(style, RGB(0, 0, 0));
    // Back to white first, so that nothing of the previous style can show in this cell.
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FillRect(dc, &all, b);
    DeleteObject(b);
    std::string cell;
    for (int y = 0; y < 8; ++y) {
      cell += " ";
      for (int x = 0; x < 8; ++x) cell += (px[y * 16 + x] & 0xFFFFFF) == 0 ? '#' : '.';
    }
    printf("hatch %d:%s\n", style, cell.c_str());
  }
  // The same with the null pen and XOR onto black, as the overlay draws it, from 3,5.
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, hatch);
  SetROP2(dc, R2_XORPEN);
  // With the null pen a rectangle ends one pixel earlier on the right and at the bottom, so 17 is
  // needed to fill up to pixel 15, the last of the bitmap.
  Rectangle(dc, 3, 5, 17, 17);
  cols.clear();
  // XOR with black changes nothing, so the black hatch lines leave no trace on the black ground
  // and the pixels found here come from the brush's background. A column is listed if it is not
  // black in rows 10, 11 and 12; a row is tested likewise in columns 9, 10 and 13.
  for (int x = 0; x < 16; ++x) if ((px[10 * 16 + x] & 0xFFFFFF) != 0 && (px[11 * 16 + x] & 0xFFFFFF) != 0 && (px[12 * 16 + x] & 0xFFFFFF) != 0) cols.push_back(x);
  rows.clear();
  for (int y = 0; y < 16; ++y) if ((px[y * 16 + 9] & 0xFFFFFF) != 0 && (px[y * 16 + 10] & 0xFFFFFF) != 0 && (px[y * 16 + 13] & 0xFFFFFF) != 0) rows.push_back(y);
  printf("hatch xor rectangle from 3,5 columns:%s rows:%s pixel %06lx\n", Runs(cols).c_str(), Runs(rows).c_str(),
         (unsigned long)(px[8 * 16 + 8] & 0xFFFFFF));
  // The bitmap must leave the context before it can be deleted. The hatch brush is still selected
  // at this point, so it is deleted only after the context is gone.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(hatch);
}

static void GetPos() {
  Tmpl t(WS_POPUP | WS_CAPTION, 200, 100, L"probe");
  t.Item(0x50012080, 10, 10, 40, 12, 101, L"EDIT");
  t.Item(0x50000027, 50, 10, 10, 12, 102, L"msctls_updown32");
  t.Item(0x50012080, 10, 30, 40, 12, 103, L"EDIT");
  t.Item(0x500000A7, 50, 30, 10, 12, 104, L"msctls_updown32");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainProc, 0);
  // Plain numbers, separators in right and wrong places, spaces, signs, digits of other scripts
  // and values outside 0 to 10000. L"\x3000" L"12" is split because a hex escape would otherwise
  // swallow the digits after it.
  const wchar_t* texts[] = {L"12", L"12 ", L" 12", L"1,234", L"1,23", L"12,", L",12", L"1,,2", L",",
                            L"\xFF11\xFF12", L"\x0661\x0662", L"\x0967", L"\x00B2", L"\xFF11,\xFF12",
                            L"\t12", L"12\t", L"\x3000" L"12", L"\xFF0B" L"5", L"", L" ", L"-5", L"+5", L"+",
                            L"0x10", L"12a", L"1 2", L"20000", L"0012", L"1.5"};
  // Pair 0 uses edit 101 and spin 102, pair 1 uses 103 and 104; the spin styles differ, and the
  // output marks the second pair as nothousands.
  for (int pair = 0; pair < 2; ++pair) {
    HWND edit = GetDlgItem(dlg, 101 + 2 * pair), spin = GetDlgItem(dlg, 102 + 2 * pair);
    SendMessageW(spin, UDM_SETBUDDY, (WPARAM)edit, 0);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10000);
    for (const wchar_t* s : texts) {
      // A known position is set before each text, so a result of 7 shows that the old position was
      // kept. It has to come before SetWindowTextW, since setting the position can itself write to
      // the buddy.
      SendMessageW(spin, UDM_SETPOS32, 0, 7);
      SetWindowTextW(edit, s);
      // Starts as nonzero, so if the control never wrote the flag, the line would say err 1.
      BOOL err = 7;
      LRESULT pos = SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&err);
      printf("getpos32%s [%s]: %ld err %d\n", pair ? " nothousands" : "", U(s).c_str(), (long)pos, err ? 1 : 0);
    }
  }
  {
    HWND edit = GetDlgItem(dlg, 101), spin = GetDlgItem(dlg, 102);
    // The first pair is used again with a range that includes negative numbers, so that a rejected
    // minus sign can be told from a value that is merely out of range.
    SendMessageW(spin, UDM_SETRANGE32, (WPARAM)-10, 10);
    for (const wchar_t* s : {L"-5", L"- 5", L"+-5", L"-", L"-,", L",-5", L"-0", L"+,", L" -5"}) {
      SendMessageW(spin, UDM_SETPOS32, 0, 7);
      SetWindowTextW(edit, s);
      BOOL err = 7;
      LRESULT pos = SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&err);
      printf("getpos32 -10..10 [%s]: %ld err %d\n", U(s).c_str(), (long)pos, err ? 1 : 0);
    }
  }
  DestroyWindow(dlg);
}

// Compares handles only, so it still names a window that has already been destroyed.
static const char* Name(HWND h, HWND a, HWND b) { return h == a ? "A" : h == b ? "B" : h ? "other" : "null"; }
static HWND capA, capB;
// lParam is the window that gains the capture, null when nobody does. The message is sent during
// the call that changes the capture, so its line lands under the step printed just before.
static LRESULT CALLBACK CaptureProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CAPTURECHANGED)
    printf("capture   %s gets WM_CAPTURECHANGED for %s\n", Name(h, capA, capB), Name((HWND)lp, capA, capB));
  return DefWindowProcW(h, msg, wp, lp);
}

static void Capture() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CaptureProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"probe.capture";
  RegisterClassW(&wc);
  capA = CreateWindowExW(0, L"probe.capture", L"A", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  capB = CreateWindowExW(0, L"probe.capture", L"B", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  // Each step is announced before its call; printed afterwards, it would come below the
  // notifications that it caused.
  printf("capture SetCapture(A)\n");
  SetCapture(capA);
  printf("capture SetCapture(A) again\n");
  SetCapture(capA);
  printf("capture SetCapture(B)\n");
  SetCapture(capB);
  printf("capture ShowWindow(B, SW_HIDE)\n");
  ShowWindow(capB, SW_HIDE);
  printf("capture   GetCapture: %s\n", Name(GetCapture(), capA, capB));
  printf("capture DestroyWindow(B)\n");
  DestroyWindow(capB);
  printf("capture   GetCapture: %s\n", Name(GetCapture(), capA, capB));
  // A takes the capture again, without a step line, so that ReleaseCapture has something to
  // release.
  SetCapture(capA);
  printf("capture ReleaseCapture()\n");
  ReleaseCapture();
  printf("capture   GetCapture: %s\n", Name(GetCapture(), capA, capB));
  DestroyWindow(capA);
}

// The preview's way: the dialog's WM_PAINT paints the child with BeginPaint on it and returns
// FALSE; then the whole dialog is invalidated with erase.
static bool paintChild = false, logPaint = false;
static int bareMode = 0;  // in the dialog's WM_PAINT: 1 BeginPaint(bare), 2 ValidateRect(bare)
static HWND bareChild;
// The flags set by Paint choose what one procedure does in each stage. Returning FALSE from
// WM_PAINT hands the message on to the default dialog handling, which validates the dialog itself;
// without that the dialog would be asked to paint endlessly.
static INT_PTR CALLBACK PaintProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_ERASEBKGND && logPaint) {
    printf("paint   dialog WM_ERASEBKGND\n");
    RECT r;
    GetClientRect(dlg, &r);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect((HDC)wp, &r, green);
    DeleteObject(green);
    // A dialog procedure's return value only says that the message was handled. The real answer, 1
    // for "background erased", has to be stored here first.
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  if (msg == WM_PAINT && bareMode) {
    if (bareMode == 1) {
      PAINTSTRUCT ps;
      // Begin and end without drawing empty the child's update region and give it the chance to
      // erase, so it gets no WM_PAINT of its own for this invalidation. ValidateRect in the other
      // branch empties the region without the erase.
      BeginPaint(bareChild, &ps);
      EndPaint(bareChild, &ps);
    } else {
      ValidateRect(bareChild, nullptr);
    }
    return FALSE;
  }
  if (msg == WM_PAINT && paintChild) {
    HWND child = GetDlgItem(dlg, 101);
    PAINTSTRUCT ps;
    if (logPaint) printf("paint   dialog WM_PAINT, BeginPaint(child)\n");
    // The context is clipped to the child's update region, so the red reaches only what was
    // invalid.
    HDC dc = BeginPaint(child, &ps);
    if (logPaint) printf("paint   child fErase %d\n", ps.fErase);
    RECT r;
    GetClientRect(child, &r);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(child, &ps);
    return FALSE;
  }
  return FALSE;
}

// Claims to have erased and validates without drawing, so its pixels change only when something
// else paints over them.
static LRESULT CALLBACK BareProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) { ValidateRect(h, nullptr); return 0; }
  return DefWindowProcW(h, msg, wp, lp);
}

static void Paint() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = BareProc;
  wc.lpszClassName = L"probe.bare";
  RegisterClassW(&wc);
  Tmpl t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 100, L"probe");
  t.Item(0x50001100, 10, 10, 80, 50, 101, L"STATIC");
  t.Item(0x50000000, 100, 10, 80, 12, 102, L"STATIC", L"text");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PaintProc, 0);
  SetWindowPos(dlg, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // The first painting must be over, with every flag still off, before the first reading.
  Pump(300);
  HWND child = GetDlgItem(dlg, 101);
  // Reads one pixel well inside the child and one in the dialog's corner, clear of all controls. A
  // COLORREF has red in its low byte, so red prints as 0000ff and green as 00ff00.
  auto at = [&](const char* what) {
    HDC dc = GetDC(child);
    COLORREF c = GetPixel(dc, 20, 20);
    ReleaseDC(child, dc);
    HDC d = GetDC(dlg);
    COLORREF bg = GetPixel(d, 2, 2);
    ReleaseDC(dlg, d);
    printf("paint %s: child %06lx dialog %06lx\n", what, (unsigned long)c, (unsigned long)bg);
  };
  at("shown");
  paintChild = true;
  InvalidateRect(dlg, nullptr, TRUE);
  Pump(300);
  at("after InvalidateRect(dialog, NULL, TRUE), painted from the dialog");
  InvalidateRect(dlg, nullptr, FALSE);
  Pump(300);
  at("after InvalidateRect(dialog, NULL, FALSE)");
  paintChild = false;
  InvalidateRect(dlg, nullptr, TRUE);
  Pump(300);
  at("after InvalidateRect(dialog, NULL, TRUE), not painted");
  // A child that paints nothing and erases nothing, red from GetDC: does the dialog's erase reach it?
  HWND bare = CreateWindowExW(0, L"probe.bare", L"", WS_CHILD | WS_VISIBLE, 20, 120, 60, 30, dlg, nullptr, nullptr, nullptr);
  Pump(200);
  auto bareAt = [&](const char* what) {
    HDC dc = GetDC(bare);
    COLORREF c = GetPixel(dc, 10, 10);
    ReleaseDC(bare, dc);
    printf("paint bare child %s: %06lx\n", what, (unsigned long)c);
  };
  // Paints through GetDC, which leaves the update region alone. It is repeated before each trial,
  // so a pixel that is still red afterwards means that nothing erased the child.
  auto redden = [&] {
    HDC dc = GetDC(bare);
    RECT r = {0, 0, 60, 30};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    ReleaseDC(bare, dc);
  };
  redden();
  bareAt("made red");
  InvalidateRect(dlg, nullptr, TRUE);
  Pump(300);
  bareAt("after InvalidateRect(dialog, NULL, TRUE)");
  redden();
  // Starts at 110, above the child's top at 120, and so covers the whole child while the upper
  // part of the dialog stays valid.
  RECT part = {0, 110, 200, 200};
  InvalidateRect(dlg, &part, TRUE);
  Pump(300);
  bareAt("after InvalidateRect(dialog, below, TRUE)");
  redden();
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
  Pump(300);
  bareAt("after RedrawWindow(dialog, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN)");
  // With both flags on, the log shows the order of the dialog's erase, its paint and the child's
  // fErase.
  logPaint = paintChild = true;
  printf("paint InvalidateRect(dialog, NULL, TRUE), painted from the dialog, logged\n");
  InvalidateRect(dlg, nullptr, TRUE);
  Pump(300);
  at("logged");
  logPaint = paintChild = false;
  redden();
  ValidateRect(bare, nullptr);
  InvalidateRect(dlg, nullptr, TRUE);
  // Takes the child out of the update before any message is handled, so only the dialog's own
  // painting can still reach it. The call before the invalidation clears what may be left from
  // earlier.
  ValidateRect(bare, nullptr);
  Pump(300);
  bareAt("after InvalidateRect(dialog, NULL, TRUE) and the child validated");
  bareChild = bare;
  for (int mode = 1; mode <= 2; ++mode) {
    redden();
    bareMode = mode;
    InvalidateRect(dlg, nullptr, TRUE);
    Pump(300);
    // Switched off before the reading and the next trial, so that later painting takes the normal
    // path again.
    bareMode = 0;
    bareAt(mode == 1 ? "after InvalidateRect(dialog, NULL, TRUE), BeginPaint(child) in the dialog's paint"
                     : "after InvalidateRect(dialog, NULL, TRUE), ValidateRect(child) in the dialog's paint");
  }
  redden();
  InvalidateRect(dlg, nullptr, TRUE);
  {
    PAINTSTRUCT ps;
    // Here BeginPaint runs outside WM_PAINT and before the pump, so the child is validated before
    // the dialog has erased or painted anything.
    BeginPaint(bare, &ps);
    EndPaint(bare, &ps);
  }
  Pump(300);
  bareAt("after InvalidateRect(dialog, NULL, TRUE), then BeginPaint(child) at once");
  // Destroys the children too, the bare window included.
  DestroyWindow(dlg);
}

static void Colours() {
  // An index that has no colour yields 0 and prints as black, so the number of lines stays the
  // same everywhere.
  for (int i = 0; i <= 30; ++i) {
    DWORD c = GetSysColor(i);
    printf("syscolor %d: %d %d %d\n", i, GetRValue(c), GetGValue(c), GetBValue(c));
  }
}

#ifdef _WIN32
// A held up arrow for 6 s, with a real button press: the time of every UDN_DELTAPOS from the press.
static DWORD pressedAt;
static std::vector<DWORD> steps;
static INT_PTR CALLBACK HoldProc(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
    LARGE_INTEGER f, n;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&n);
    // Both times are milliseconds cut to 32 bits; the unsigned subtraction stays right even if the
    // count wraps between press and step.
    steps.push_back(DWORD(n.QuadPart * 1000 / f.QuadPart) - pressedAt);
    printf("hold step %u at %lu ms, delta %d\n", unsigned(steps.size()), (unsigned long)steps.back(),
           reinterpret_cast<NMUPDOWN*>(lp)->iDelta);
  }
  // FALSE also for the notification: the change is not refused, so the spin goes on stepping.
  return FALSE;
}

static void Hold() {
  Tmpl t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 100, L"probe");
  t.Item(0x50012080, 10, 10, 40, 12, 101, L"EDIT");
  t.Item(0x500000A6, 50, 10, 10, 12, 102, L"msctls_updown32");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, HoldProc, 0);
  SetWindowPos(dlg, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  HWND spin = GetDlgItem(dlg, 102);
  SendMessageW(spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, 101), 0);
  SendMessageW(spin, UDM_SETRANGE32, 0, 100000);
  SetForegroundWindow(dlg);
  Pump(500);
  RECT r;
  GetWindowRect(spin, &r);
  // Centred across and 3 pixels below the top edge, which lands on the upper arrow.
  SetCursorPos((r.left + r.right) / 2, r.top + 3);
  Pump(200);
  LARGE_INTEGER f, n;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&n);
  // Has to be set before the press, because HoldProc subtracts it from the time of every step.
  pressedAt = DWORD(n.QuadPart * 1000 / f.QuadPart);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  // The repeats arrive as messages, so the queue must be served for as long as the button is held.
  Pump(6000);
  // The press is real for the whole system, so it must be matched by this release.
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Pump(200);
  int in2 = 0;
  // Adds 1 for each step within the first 2000 ms, which shows the early pace against the total.
  for (DWORD s : steps) in2 += s < 2000;
  printf("hold steps: %u in 6 s, %d in 2 s\n", unsigned(steps.size()), in2);
  DestroyWindow(dlg);
}
#endif

int main(int argc, char** argv) {
  // The templates name the up-down and progress classes; a dialog with an unregistered class would
  // not be created.
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  // Unbuffered, so that everything printed before a crash or a hang still reaches the output. It
  // must come before the first print.
  setvbuf(stdout, nullptr, _IONBF, 0);
#ifdef _WIN32
  if (argc > 1 && strcmp(argv[1], "hold") == 0) {
    Hold();
    return 0;
  }
#endif
  // The order of the probes is part of the output, which is compared line by line, so it must be
  // the same in both builds.
  Strsafe();
  BadOwner();
  Layout();
  Hatch();
  GetPos();
  Capture();
  Paint();
  Colours();
  return 0;
}
