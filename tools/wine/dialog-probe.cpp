// dialog-probe: one line per behaviour of the dialog's platform that the eye or the program can
// tell: bounded formatting cut at its last argument, a message box with an owner that is not a
// window, a template's controls in pixels, an up-down aligned to its buddy, the cross hatch's
// phase, the up-down's reading of its buddy, the capture's notifications, a child painted from
// its parent's WM_PAINT, the system colours, and (with the argument "hold", on Windows only: it
// presses the real mouse button for 6 s) the times of the steps of a held spin arrow. Built for
// Windows and run under Wine (with the prefix's fonts pinned as tools/wine-check.sh pins them),
// and built on the layer and run here headless; the two outputs are compared line by line. They
// differ where the documentation wins (MessageBoxW's result), in the colours (Wine's own
// scheme) and in an aligned spin's width before it has a buddy.
// With the argument "look": the list box's height against its template height, bars and font
// (and the messages it settles it with), the up-down's pixels, the wheel over a spin and its
// buddy, the progress bar's chunks by height and width, the focus after a push button's mnemonic
// (with a box, on Windows only) and, on Windows only (they need a timer inside the box's loop),
// the message box's layout and place for many texts. "chunks", "wrap" and "boxes" run one part
// each. These differ where the program does not go: a list box or a free progress bar with
// WS_BORDER (Wine gives both a second frame), an up-down with no buddy (Wine makes it 16 wide)
// or with buttons under 8 pixels high.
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
    else {
      // Twelve bytes hold the longest case, where wchar_t has 32 bits: two characters of prefix,
      // eight hex digits and the terminator make 11.
      char b[12];
      snprintf(b, sizeof b, "\\u%04x", unsigned(*s));
      o += b;
    }
  }
  return o;
}

// ---- a classic dialog template in memory ----
struct Tmpl {
  // The whole template as a stream of 16-bit words. Every header field, string and count is
  // appended in the order the dialog manager reads them, so the order of the pushes is the format.
  std::vector<WORD> w;
  // Low word first, which is how a little-endian DWORD lies in memory when the words are read back
  // in pairs.
  void Dword(DWORD d) {
    w.push_back(LOWORD(d));
    w.push_back(HIWORD(d));
  }
  // Writes the terminator too, so an empty string is a single zero word, the form the template
  // uses for no text.
  void Text(const wchar_t* s) {
    for (; *s; ++s) w.push_back(WORD(*s));
    w.push_back(0);
  }
  // Each item has to start on a DWORD boundary, that is at an even word index. With the title
  // "probe" the header takes 31 words, so the first item gets one word of padding and starts at
  // word 32.
  void Align() {
    if (w.size() % 2) w.push_back(0);
  }
  int count = 0;
  // The index of the item count in the header, kept as an index and not a pointer because the
  // vector moves its storage as it grows. It is 4, after the two DWORDs of style and extended
  // style.
  size_t countAt = 0;
  // Writes the header: style, extended style, item count, position, size in dialog units, menu,
  // class, title and font. DS_SETFONT is added for every caller because the point size and face
  // name are always written; without that bit those words would be taken for the start of the
  // first item.
  Tmpl(DWORD style, short cx, short cy, const wchar_t* title) {
    Dword(style | DS_SETFONT);
    Dword(0);
    countAt = w.size();
    // The item count, which Item() overwrites, followed by x and y.
    w.push_back(0);
    w.push_back(0);
    w.push_back(0);
    w.push_back(WORD(cx));
    w.push_back(WORD(cy));
    // One zero word says no menu, the next asks for the standard dialog class.
    w.push_back(0);
    w.push_back(0);
    Text(title);
    w.push_back(9);
    Text(L"MS Shell Dlg");
  }
  // Appends one control with its class given by name. The count in the header is rewritten on
  // every call, so the template is complete after each Item() and needs no closing step. Position
  // and size are in dialog units.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* cls,
            const wchar_t* text = L"") {
    Align();
    Dword(style);
    Dword(0);
    w.push_back(WORD(x));
    w.push_back(WORD(y));
    w.push_back(WORD(cx));
    w.push_back(WORD(cy));
    w.push_back(id);
    Text(cls);
    Text(text);
    // No creation data follows the item.
    w.push_back(0);
    w[countAt] = WORD(++count);
  }
  // The pointer goes into the vector's storage, so it holds only until the next Item() and for the
  // life of this object. The callers pass it straight to the creating call.
  LPCDLGTEMPLATEW Get() { return reinterpret_cast<LPCDLGTEMPLATEW>(w.data()); }
};

// TRUE for WM_INITDIALOG lets the dialog manager place the first focus; FALSE for the rest leaves
// each message to its default handling.
static INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Handles what is queued (and so the painting) for a while; on the layer, whose headless clock
// stands still, until nothing is left.
static void Pump(DWORD ms) {
  MSG m;
#ifdef _WIN32
  DWORD end = GetTickCount() + ms;
  // The difference is taken unsigned and then read as signed, so the loop also ends correctly when
  // the tick count wraps: with end at 0x10 and the clock at 0xFFFFFFF0 the difference is 0x20, 32
  // ms still to go.
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    // Gives up the processor between passes while still looking at the queue often enough for
    // timers and input.
    Sleep(5);
  }
#else
  (void)ms;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
#endif
}

// Prints left, top, width and height of a window in the client pixels of the dialog, so the result
// does not depend on where the dialog stands on the screen.
static void Rect(const char* what, HWND dlg, HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  // Both corners are mapped in one call, the RECT being read as two POINTs.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  printf("%s: %ld %ld %ld %ld\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Prints the result code and the buffer for texts that just fit and texts that do not. The size
// counts the terminator: "abcdefghij" into 8 leaves room for the seven letters "abcdefg", while
// "abcdefg" into 8 fits exactly. "C:" and "photos" into 6 leave five characters, "C:\ph", so the
// cut falls in the second argument.
static void Strsafe() {
  struct {
    const char* what;
    const wchar_t* fmt;
    const wchar_t* a;
    const wchar_t* b;
    size_t cch;
  } cases[] = {
      {"%s of 10 into 8", L"%s", L"abcdefghij", nullptr, 8},
      {"%s of 7 into 8", L"%s", L"abcdefg", nullptr, 8},
      {"%s\\%s cut in the second", L"%s\\%s", L"C:", L"photos", 6},
      {"%s\\%s cut in the first", L"%s\\%s", L"C:\\photos", L"a.jpg", 6},
      {"ab%s cut", L"ab%s", L"cdefgh", nullptr, 5},
      {"ab%s exact", L"ab%s", L"cd", nullptr, 5},
  };
  for (auto& c : cases) {
    wchar_t buf[32];
    // The filler makes characters that the call left unwritten visible in the output, should any
    // stand before the terminator.
    wmemset(buf, L'#', 32);
    // A null second argument selects the call with one, so that the number of arguments passed
    // matches the format.
    HRESULT hr = c.b ? StringCchPrintfW(buf, c.cch, c.fmt, c.a, c.b)
                     : StringCchPrintfW(buf, c.cch, c.fmt, c.a);
    printf("strsafe %s: %08x [%s]\n", c.what, (unsigned)hr, U(buf).c_str());
  }
}

static void BadOwner() {
  // Cleared first, so that the error printed below comes from the message box call and not from
  // something earlier.
  SetLastError(0);
  int r = MessageBoxW(reinterpret_cast<HWND>(0x1234), L"x", L"y", MB_OK);
  printf("messagebox owner not a window: %d %lu\n", r, (unsigned long)GetLastError());
}

// The frame of a window and its edge inside: a few pixels of its first and last rows and columns
// (Windows only: the layer gives no window DC).
static void WindowEdge(const char* what, HWND w) {
#ifdef _WIN32
  RECT wr;
  GetWindowRect(w, &wr);
  int cw = wr.right - wr.left, ch = wr.bottom - wr.top;
  // The window DC has its origin at the corner of the window and not of the client area, so the
  // pixels read below include the frame.
  HDC wdc = GetWindowDC(w);
  for (int yy : {0, 1, 2, 3, ch / 2, ch - 3, ch - 2, ch - 1}) {
    std::string row;
    for (int xx : {0, 1, 2, 3, 4, cw / 2, cw - 4, cw - 3, cw - 2, cw - 1}) {
      char buf[12];
      // The mask keeps the three colour bytes, printed as blue, green, red because that is the
      // order in a COLORREF. A pixel that cannot be read gives CLR_INVALID and so prints as
      // ffffff, the same as white.
      snprintf(buf, sizeof buf, " %06lx", (unsigned long)(GetPixel(wdc, xx, yy) & 0xFFFFFF));
      row += buf;
    }
    printf("%s window row %d:%s\n", what, yy, row.c_str());
  }
  ReleaseDC(w, wdc);
#else
  (void)what;
  (void)w;
#endif
}

// The controls of the margin row and the progress bar as DLG1 has them.
static void Layout() {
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
  if (!dlg) {
    printf("layout: no dialog\n");
    return;
  }
  {
    HWND bar = GetDlgItem(dlg, 105);
    RECT wr, cr;
    GetWindowRect(bar, &wr);
    GetClientRect(bar, &cr);
    // Brought to screen coordinates like the window rectangle, so that the difference of the two
    // corners is the thickness of the frame. The width and height stay the same under the mapping.
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&cr), 2);
    printf("layout progress style %08lx exstyle %08lx client %ld %ld at %ld,%ld in the window\n",
           (unsigned long)GetWindowLongW(bar, GWL_STYLE),
           (unsigned long)GetWindowLongW(bar, GWL_EXSTYLE), cr.right - cr.left, cr.bottom - cr.top,
           cr.left - wr.left, cr.top - wr.top);
    // The dialog has to be on the screen and painted before WindowEdge() can read pixels from the
    // bar; it is hidden again afterwards, and the measuring goes on without it being visible.
    SetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SendMessageW(bar, PBM_SETRANGE32, 0, 3);
    // Position 3 of 3 fills the bar, so the edge rows show the frame against the filled part.
    SendMessageW(bar, PBM_SETPOS, 3, 0);
    Pump(300);
    WindowEdge("layout progress", bar);
    ShowWindow(dlg, SW_HIDE);
  }
  SetWindowLongPtrW(GetDlgItem(dlg, 111), GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  // A changed border style takes effect only when the frame is computed anew, which
  // SWP_FRAMECHANGED asks for. Without it edit 111 would still have its old client area when it
  // gets its spin.
  SetWindowPos(GetDlgItem(dlg, 111), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT c;
  GetClientRect(dlg, &c);
  // Four by eight dialog units are one base unit each way, since a horizontal unit is a quarter
  // and a vertical unit an eighth of it. The mapped right and bottom are therefore the base units
  // of the dialog's font.
  RECT u = {0, 0, 4, 8};
  MapDialogRect(dlg, &u);
  printf("layout dialog client: %ld %ld, units %ld %ld, SM_CXVSCROLL %d\n", c.right, c.bottom,
         u.right, u.bottom, GetSystemMetrics(SM_CXVSCROLL));
  const char* names[] = {"static 180,9,10,12",
                         "edit 190,7,32,12 before buddy",
                         "spin 222,7,10,12 before buddy",
                         "edit 242,7,32,12",
                         "spin 274,7,10,11",
                         "progress 7,220,440,12",
                         "static 336,9,10,7",
                         "button 381,133,33,14",
                         "edit 14,189,433,12"};
  for (int i = 0; i < 9; ++i)
    Rect((std::string("layout ") + names[i]).c_str(), dlg, GetDlgItem(dlg, 100 + i));
  struct {
    int buddy, spin;
    const char* what;
  } pairs[] = {{101, 102, "dlgframe"},
               {103, 104, "dlgframe, spin 11 high"},
               {109, 110, "border"},
               {111, 112, "client edge"},
               {113, 114, "dlgframe, spin 20 wide"}};
  for (auto& p : pairs) {
    // The buddy is printed after this call as well as the spin, because an aligned up-down takes
    // its room out of the buddy's width.
    SendDlgItemMessageW(dlg, p.spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, p.buddy), 0);
    Rect((std::string("aligned ") + p.what + " buddy").c_str(), dlg, GetDlgItem(dlg, p.buddy));
    Rect((std::string("aligned ") + p.what + " spin").c_str(), dlg, GetDlgItem(dlg, p.spin));
  }
  DestroyWindow(dlg);
}

// Each number is preceded by a space, so an empty list leaves nothing after the colon in the
// printed line.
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
  // A negative height makes the bitmap top-down: row 0 is the top one, and pixel x,y is px[y * 16
  // + x]. At 32 bits a pixel the rows need no padding, so the stride is exactly 16.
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
  for (int x = 0; x < 16; ++x) {
    bool line = true;
    // Only a column that is black in all 16 rows counts as a line, because the lines running
    // across it darken single pixels of every column. The top byte is masked off since it holds no
    // colour.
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
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FillRect(dc, &all, b);
    DeleteObject(b);
    std::string cell;
    for (int y = 0; y < 8; ++y) {
      cell += " ";
      // The brush origin is 0,0, so the first 8 pixels each way show one whole period of the
      // pattern, starting at its phase.
      for (int x = 0; x < 8; ++x) cell += (px[y * 16 + x] & 0xFFFFFF) == 0 ? '#' : '.';
    }
    printf("hatch %d:%s\n", style, cell.c_str());
  }
  // The same with the null pen and XOR onto black, as the overlay draws it, from 3,5.
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // With the null pen Rectangle() stops one pixel short at the right and the bottom, so 3,5,17,17
  // fills columns 3 to 15 and rows 5 to 15, up to the last pixel of the bitmap.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, hatch);
  // On black, XOR leaves what the brush has. The black lines of the hatch stay 0 and the gaps, in
  // the DC's default white background, come out white, so the lists below name the columns and
  // rows of the gaps and not of the lines.
  SetROP2(dc, R2_XORPEN);
  Rectangle(dc, 3, 5, 17, 17);
  // A column is listed when it is not black in the three rows 10, 11 and 12; a line running
  // through one of those rows would therefore leave the list empty. The rows are judged the same
  // way on the columns 9, 10 and 13.
  cols.clear();
  for (int x = 0; x < 16; ++x)
    if ((px[10 * 16 + x] & 0xFFFFFF) != 0 && (px[11 * 16 + x] & 0xFFFFFF) != 0 &&
        (px[12 * 16 + x] & 0xFFFFFF) != 0)
      cols.push_back(x);
  rows.clear();
  for (int y = 0; y < 16; ++y)
    if ((px[y * 16 + 9] & 0xFFFFFF) != 0 && (px[y * 16 + 10] & 0xFFFFFF) != 0 &&
        (px[y * 16 + 13] & 0xFFFFFF) != 0)
      rows.push_back(y);
  printf("hatch xor rectangle from 3,5 columns:%s rows:%s pixel %06lx\n", Runs(cols).c_str(),
         Runs(rows).c_str(), (unsigned long)(px[8 * 16 + 8] & 0xFFFFFF));
  // The order matters: the bitmap is taken out of the DC first, and the hatch, still selected, is
  // freed only once the DC is gone, because GDI objects should not be deleted while a DC holds
  // them.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(hatch);
}

// Puts texts into the buddy behind the spin's back and prints what UDM_GETPOS32 makes of them: two
// pairs of edit and spin with the range 0 to 10000, then the first pair again with -10 to 10 for
// the texts with a sign.
static void GetPos() {
  Tmpl t(WS_POPUP | WS_CAPTION, 200, 100, L"probe");
  t.Item(0x50012080, 10, 10, 40, 12, 101, L"EDIT");
  t.Item(0x50000027, 50, 10, 10, 12, 102, L"msctls_updown32");
  t.Item(0x50012080, 10, 30, 40, 12, 103, L"EDIT");
  t.Item(0x500000A7, 50, 30, 10, 12, 104, L"msctls_updown32");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainProc, 0);
  // Some literals are split in two because a hex escape takes every hex digit that follows it:
  // "\x3000" and "12" written as one would be read as a single longer escape.
  const wchar_t* texts[] = {L"12",
                            L"12 ",
                            L" 12",
                            L"1,234",
                            L"1,23",
                            L"12,",
                            L",12",
                            L"1,,2",
                            L",",
                            L"\xFF11\xFF12",
                            L"\x0661\x0662",
                            L"\x0967",
                            L"\x00B2",
                            L"\xFF11,\xFF12",
                            L"\t12",
                            L"12\t",
                            L"\x3000"
                            L"12",
                            L"\xFF0B"
                            L"5",
                            L"",
                            L" ",
                            L"-5",
                            L"+5",
                            L"+",
                            L"0x10",
                            L"12a",
                            L"1 2",
                            L"20000",
                            L"0012",
                            L"1.5"};
  for (int pair = 0; pair < 2; ++pair) {
    // Pair 0 is edit 101 with spin 102, pair 1 is edit 103 with spin 104.
    HWND edit = GetDlgItem(dlg, 101 + 2 * pair), spin = GetDlgItem(dlg, 102 + 2 * pair);
    SendMessageW(spin, UDM_SETBUDDY, (WPARAM)edit, 0);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10000);
    for (const wchar_t* s : texts) {
      // The position is set before the text, since setting it can write into the buddy. No text in
      // the table reads as 7, so a 7 in the output is the stored position and not something read
      // from the edit.
      SendMessageW(spin, UDM_SETPOS32, 0, 7);
      SetWindowTextW(edit, s);
      // Starts as neither TRUE nor FALSE; if the control did not write the flag, the line would
      // show err 1.
      BOOL err = 7;
      LRESULT pos = SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&err);
      printf("getpos32%s [%s]: %ld err %d\n", pair ? " nothousands" : "", U(s).c_str(), (long)pos,
             err ? 1 : 0);
    }
  }
  {
    HWND edit = GetDlgItem(dlg, 101), spin = GetDlgItem(dlg, 102);
    // A lower limit below zero makes the negative texts valid values, so a refusal here is about
    // how the sign is written and not about the range.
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

// Handles differ from run to run and between the two platforms, so the output names the windows by
// their role.
static const char* Name(HWND h, HWND a, HWND b) {
  return h == a ? "A" : h == b ? "B" : h ? "other" : "null";
}
// Set by Capture() and read by CaptureProc(), which needs them to name the windows in its lines.
static HWND capA, capB;
// WM_CAPTURECHANGED goes to the window that loses the capture, and its lParam is the window that
// gains it, null when there is none. The line therefore reads as loser first, gainer second.
static LRESULT CALLBACK CaptureProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CAPTURECHANGED)
    printf("capture   %s gets WM_CAPTURECHANGED for %s\n", Name(h, capA, capB),
           Name((HWND)lp, capA, capB));
  return DefWindowProcW(h, msg, wp, lp);
}

// Each step is announced before its call, because the notifications arrive while the call runs;
// their indented lines then stand below the step that caused them.
static void Capture() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CaptureProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"probe.capture";
  RegisterClassW(&wc);
  capA = CreateWindowExW(0, L"probe.capture", L"A", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                         nullptr, wc.hInstance, nullptr);
  capB = CreateWindowExW(0, L"probe.capture", L"B", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr,
                         nullptr, wc.hInstance, nullptr);
  printf("capture SetCapture(A)\n");
  SetCapture(capA);
  printf("capture SetCapture(A) again\n");
  SetCapture(capA);
  printf("capture SetCapture(B)\n");
  SetCapture(capB);
  printf("capture ShowWindow(B, SW_HIDE)\n");
  ShowWindow(capB, SW_HIDE);
  // Asked after the hiding and again after the destruction, which tells at which of the two steps
  // the capture ends.
  printf("capture   GetCapture: %s\n", Name(GetCapture(), capA, capB));
  printf("capture DestroyWindow(B)\n");
  DestroyWindow(capB);
  printf("capture   GetCapture: %s\n", Name(GetCapture(), capA, capB));
  // B is gone by now, so A takes the capture again to give ReleaseCapture() something to release.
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
// The window that bareMode acts on; Paint() sets it before it turns the mode on.
static HWND bareChild;
// Paint() chooses the experiment through the flags above. Every WM_PAINT branch returns FALSE,
// even after drawing into the child, so the dialog's default painting still follows and validates
// the dialog itself; without that the message would keep coming.
static INT_PTR CALLBACK PaintProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  // While logging, the dialog erases itself in green, which sets the pixel read by at() apart from
  // an ordinary background.
  if (msg == WM_ERASEBKGND && logPaint) {
    printf("paint   dialog WM_ERASEBKGND\n");
    RECT r;
    GetClientRect(dlg, &r);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect((HDC)wp, &r, green);
    DeleteObject(green);
    // TRUE from a dialog procedure only says the message was handled; the answer to WM_ERASEBKGND
    // itself, 1 for erased, has to go through DWLP_MSGRESULT.
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  if (msg == WM_PAINT && bareMode) {
    if (bareMode == 1) {
      PAINTSTRUCT ps;
      // Nothing is drawn between the two calls: BeginPaint alone validates the child's update
      // region, which is the effect under test.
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
    // This DC is clipped to the child's update region, so the red reaches only the part that was
    // invalid when the dialog got its WM_PAINT.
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

// Claims to have erased and validates without drawing. The red put on such a window from outside
// stays unless something other than the window paints over it, and that is what Paint() looks for.
static LRESULT CALLBACK BareProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    // Without this the region would stay invalid and WM_PAINT would be sent again without end.
    ValidateRect(h, nullptr);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// A series of experiments on one dialog. Each sets the flags of PaintProc(), invalidates, pumps
// until the painting is done and reads a pixel back, so the order of the steps is part of the
// test: every reading starts from what the step before left on the screen.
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
  Pump(300);
  HWND child = GetDlgItem(dlg, 101);
  // Reads one pixel inside the child and one near the dialog's corner, at 2,2, where no control
  // stands, so one line tells both the child's painting and the dialog's background.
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
  // The same painting without the erase flag, to compare with the reading above.
  InvalidateRect(dlg, nullptr, FALSE);
  Pump(300);
  at("after InvalidateRect(dialog, NULL, FALSE)");
  // From here the static control paints itself again, and the reading tells whether the red of the
  // earlier painting is gone.
  paintChild = false;
  InvalidateRect(dlg, nullptr, TRUE);
  Pump(300);
  at("after InvalidateRect(dialog, NULL, TRUE), not painted");
  // A child that paints nothing and erases nothing, red from GetDC: does the dialog's erase reach it?
  HWND bare = CreateWindowExW(0, L"probe.bare", L"", WS_CHILD | WS_VISIBLE, 20, 120, 60, 30, dlg,
                              nullptr, nullptr, nullptr);
  Pump(200);
  auto bareAt = [&](const char* what) {
    HDC dc = GetDC(bare);
    COLORREF c = GetPixel(dc, 10, 10);
    ReleaseDC(bare, dc);
    printf("paint bare child %s: %06lx\n", what, (unsigned long)c);
  };
  // Draws through GetDC, outside any WM_PAINT, so the child's update region is left as it was. It
  // comes before each case, since the one before may have wiped the red away.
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
  // The child lies at x 20 to 80 and y 120 to 150, well inside this rectangle, which leaves the
  // upper part of the dialog alone.
  RECT part = {0, 110, 200, 200};
  InvalidateRect(dlg, &part, TRUE);
  Pump(300);
  bareAt("after InvalidateRect(dialog, below, TRUE)");
  redden();
  // The counterpart of the calls above with the children left out of the invalidation.
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
  Pump(300);
  bareAt("after RedrawWindow(dialog, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN)");
  // The only case in which the dialog's erase and the child's painting are both logged, so their
  // order can be read from the output.
  logPaint = paintChild = true;
  printf("paint InvalidateRect(dialog, NULL, TRUE), painted from the dialog, logged\n");
  InvalidateRect(dlg, nullptr, TRUE);
  Pump(300);
  at("logged");
  // Both flags go off again, or the following cases would see the green erase and the painted
  // static instead of the default handling.
  logPaint = paintChild = false;
  redden();
  ValidateRect(bare, nullptr);
  InvalidateRect(dlg, nullptr, TRUE);
  // Invalidating the dialog can put the child into the update region again, so it is taken out
  // after the call as well as before it. Only the dialog is then left to erase.
  ValidateRect(bare, nullptr);
  Pump(300);
  bareAt("after InvalidateRect(dialog, NULL, TRUE) and the child validated");
  bareChild = bare;
  for (int mode = 1; mode <= 2; ++mode) {
    redden();
    bareMode = mode;
    InvalidateRect(dlg, nullptr, TRUE);
    Pump(300);
    // The mode is on only while the messages are handled and off again before the pixel is read.
    bareMode = 0;
    bareAt(mode == 1
               ? "after InvalidateRect(dialog, NULL, TRUE), BeginPaint(child) in the dialog's paint"
               : "after InvalidateRect(dialog, NULL, TRUE), ValidateRect(child) in the dialog's "
                 "paint");
  }
  redden();
  InvalidateRect(dlg, nullptr, TRUE);
  {
    // Runs before the queue is pumped, so the child is validated before the dialog has had its
    // erase or its paint. In the loop above the same call comes from within the dialog's WM_PAINT.
    PAINTSTRUCT ps;
    BeginPaint(bare, &ps);
    EndPaint(bare, &ps);
  }
  Pump(300);
  bareAt("after InvalidateRect(dialog, NULL, TRUE), then BeginPaint(child) at once");
  DestroyWindow(dlg);
}

// An index without a colour gives 0 from GetSysColor and so prints as 0 0 0; that cannot be told
// from a real black here.
static void Colours() {
  for (int i = 0; i <= 30; ++i) {
    DWORD c = GetSysColor(i);
    printf("syscolor %d: %d %d %d\n", i, GetRValue(c), GetGValue(c), GetBValue(c));
  }
}

#ifdef _WIN32
// A held up arrow for 6 s, with a real button press: the time of every UDN_DELTAPOS from the press.
static DWORD pressedAt;
// One entry for each UDN_DELTAPOS, in milliseconds since the press.
static std::vector<DWORD> steps;
static INT_PTR CALLBACK HoldProc(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
    LARGE_INTEGER f, n;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&n);
    // Multiplying before dividing keeps the milliseconds: 25,000,000 counts at 10,000,000 a second
    // give 2500. Both values are cut to 32 bits in the same way, so the unsigned difference stays
    // right across a wrap.
    steps.push_back(DWORD(n.QuadPart * 1000 / f.QuadPart) - pressedAt);
    printf("hold step %u at %lu ms, delta %d\n", unsigned(steps.size()),
           (unsigned long)steps.back(), reinterpret_cast<NMUPDOWN*>(lp)->iDelta);
  }
  return FALSE;
}

// Presses the real button on the upper arrow and lets HoldProc() record the steps. The dialog has
// to be in front and painted and the pointer in place before the press, hence the pauses before
// it.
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
  // Three pixels below the top edge, in the middle of the width, lies inside the upper arrow.
  SetCursorPos((r.left + r.right) / 2, r.top + 3);
  Pump(200);
  LARGE_INTEGER f, n;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&n);
  // Taken before the press, so the delay until the first step is counted in full.
  pressedAt = DWORD(n.QuadPart * 1000 / f.QuadPart);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  // The messages have to be handled during the wait, because the notifications come while the spin
  // handles its own.
  Pump(6000);
  // The press went into the system's input and not just to this window, so it has to be taken back
  // or the button would stay down.
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Pump(200);
  int in2 = 0;
  // Each comparison adds 0 or 1, which counts the steps of the first two seconds.
  for (DWORD s : steps) in2 += s < 2000;
  printf("hold steps: %u in 6 s, %d in 2 s\n", unsigned(steps.size()), in2);
  DestroyWindow(dlg);
}
#endif

// ---- the look and answers of the dialog's controls and boxes ----

// A visible dialog from a template, placed on the screen and painted.
static HWND Shown(Tmpl& t, DLGPROC proc, int x = 100, int y = 100) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, proc, 0);
  if (!dlg) return nullptr;
  SetWindowPos(dlg, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  Pump(300);
  return dlg;
}

// The messages a list box gets while it settles its height, seen through a superclass.
static WNDPROC listProc;
// On only while a list is being created, so the messages of its destruction stay out of the log.
static bool logList;
// Logs the size before the list box handles the message, and for WM_CREATE once more afterwards.
// Messages the list box sends itself while it handles one come through here too, so their lines
// stand between the two of WM_CREATE and show the height being settled.
static LRESULT CALLBACK LoggedList(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (logList && (msg == WM_SIZE || msg == WM_CREATE || msg == WM_NCCALCSIZE ||
                  msg == WM_WINDOWPOSCHANGED || msg == WM_SETFONT || msg == WM_STYLECHANGED)) {
    RECT w = {}, c = {};
    GetWindowRect(h, &w);
    GetClientRect(h, &c);
    printf("list log msg %04x window %ld client %ld style %08lx\n", msg, w.bottom - w.top, c.bottom,
           (unsigned long)GetWindowLongW(h, GWL_STYLE));
  }
  // Everything goes on to the original procedure, so the logged list behaves as a plain one.
  LRESULT r = CallWindowProcW(listProc, h, msg, wp, lp);
  if (logList && msg == WM_CREATE) {
    RECT w = {}, c = {};
    GetWindowRect(h, &w);
    GetClientRect(h, &c);
    printf("list log after WM_CREATE window %ld client %ld style %08lx\n", w.bottom - w.top,
           c.bottom, (unsigned long)GetWindowLongW(h, GWL_STYLE));
  }
  return r;
}

static void ListLog(HWND parent) {
  WNDCLASSW wc;
  // A class name can be registered only once in a process, so a second call reuses the first
  // registration.
  if (!listProc) {
    // Starts from the list box's own class data, so the copy keeps its styles and its extra window
    // bytes, which the original procedure relies on. Only the procedure, the name and the instance
    // are changed.
    GetClassInfoW(nullptr, L"LISTBOX", &wc);
    listProc = wc.lpfnWndProc;
    wc.lpfnWndProc = LoggedList;
    wc.lpszClassName = L"probe.list";
    wc.hInstance = GetModuleHandleW(nullptr);
    RegisterClassW(&wc);
  }
  printf("list log SM_CYHSCROLL %d SM_CXVSCROLL %d SM_CYVSCROLL %d\n",
         GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CXVSCROLL),
         GetSystemMetrics(SM_CYVSCROLL));
  for (int h : {208, 209, 32}) {
    printf("list log create %d with both bars\n", h);
    logList = true;
    HWND l = CreateWindowExW(0, L"probe.list", L"", 0x50300401, 0, 0, 200, h, parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    logList = false;
    DestroyWindow(l);
  }
}

// The list box's height against its template height, its item height and the font: as DLG1's
// list (no border, both bars), without the horizontal bar, with a border, and set again from
// outside (SetWindowPos) and after WM_SETFONT with a taller font.
static void ListHeights() {
  struct {
    DWORD style;
    const char* what;
  } styles[] = {{0x50300401, "dlg1"},
                {0x50200401, "vscroll only"},
                {0x50A00401, "border vscroll"},
                {0x50000401, "no bars"},
                {0x50300001, "no keyboard input"}};
  short heights[] = {128, 100, 60, 20, 9};
  Tmpl t(WS_POPUP | WS_CAPTION, 454, 267, L"probe");
  int id = 100;
  for (auto& s : styles)
    for (short h : heights) t.Item(s.style, 7, 7, 166, h, WORD(id++), L"LISTBOX", L"ListBox");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PlainProc, 0);
  if (!dlg) {
    printf("list: no dialog\n");
    return;
  }
  id = 100;
  for (auto& s : styles)
    for (short h : heights) {
      HWND lb = GetDlgItem(dlg, id++);
      // The template height mapped to pixels is the height the list would have if it took it
      // unchanged; it is printed beside the real one.
      RECT want = {0, 0, 166, h}, w, c;
      MapDialogRect(dlg, &want);
      GetWindowRect(lb, &w);
      GetClientRect(lb, &c);
      printf("list %s %d du (%ld px): window %ld client %ld item %ld\n", s.what, h, want.bottom,
             w.bottom - w.top, c.bottom, (long)SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0));
    }
  // The first list of the "dlg1" style, 128 units high.
  HWND lb = GetDlgItem(dlg, 100);
  for (int h : {150, 161, 170, 100, 15, 8}) {
    SetWindowPos(lb, nullptr, 0, 0, 250, h, SWP_NOMOVE | SWP_NOZORDER);
    RECT w, c;
    GetWindowRect(lb, &w);
    GetClientRect(lb, &c);
    printf("list dlg1 SetWindowPos height %d: window %ld client %ld\n", h, w.bottom - w.top,
           c.bottom);
  }
  for (int fh : {-12, -20, -30}) {
    HFONT f =
        CreateFontW(fh, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
    // The second "dlg1" list, 100 units high; the three fonts are set on it one after the other,
    // so each height also follows from the one before.
    HWND l2 = GetDlgItem(dlg, 101);
    SendMessageW(l2, WM_SETFONT, (WPARAM)f, TRUE);
    RECT w, c;
    GetWindowRect(l2, &w);
    GetClientRect(l2, &c);
    printf("list dlg1 100 du after WM_SETFONT %d: window %ld client %ld item %ld\n", fh,
           w.bottom - w.top, c.bottom, (long)SendMessageW(l2, LB_GETITEMHEIGHT, 0, 0));
  }
  for (DWORD style : {0x50300401u, 0x50200401u, 0x50100401u, 0x50000401u}) {
    std::string got;
    for (int h : {15,  16,  17,  31,  32,  33,  47,  48,  49,  100, 175,
                  176, 177, 191, 192, 193, 207, 208, 209, 223, 224}) {
      HWND l =
          CreateWindowExW(0, L"LISTBOX", L"", style, 0, 0, 200, h, dlg, nullptr, nullptr, nullptr);
      RECT w;
      GetWindowRect(l, &w);
      // Each entry reads asked:got, with a new window for every height so that none depends on an
      // earlier size.
      got += " " + std::to_string(h) + ":" + std::to_string(w.bottom - w.top);
      DestroyWindow(l);
    }
    printf("list created %08lx heights:%s\n", (unsigned long)style, got.c_str());
  }
  ListLog(dlg);
  {
    // Created outside a dialog with a height in pixels, then given the dialog's font.
    HWND l3 = CreateWindowExW(0, L"LISTBOX", L"", 0x50300401, 0, 0, 200, 208, dlg, nullptr, nullptr,
                              nullptr);
    RECT w;
    GetWindowRect(l3, &w);
    printf("list created 208 px: window %ld item %ld\n", w.bottom - w.top,
           (long)SendMessageW(l3, LB_GETITEMHEIGHT, 0, 0));
    SendMessageW(l3, WM_SETFONT, SendMessageW(dlg, WM_GETFONT, 0, 0), TRUE);
    GetWindowRect(l3, &w);
    printf("list created 208 px, dialog font: window %ld item %ld\n", w.bottom - w.top,
           (long)SendMessageW(l3, LB_GETITEMHEIGHT, 0, 0));
  }
  DestroyWindow(dlg);
}

// A window's pixels as letters of the system colours: W highlight, L light, F face, S shadow,
// D dark shadow, T button text, G grey text, w window, k black, . anything else.
static void Pixels(const char* what, HWND w) {
  RECT r;
  GetClientRect(w, &r);
  HDC dc = GetDC(w);
  struct {
    int index;
    char c;
  } keys[] = {{COLOR_BTNHIGHLIGHT, 'W'}, {COLOR_3DLIGHT, 'L'},    {COLOR_BTNFACE, 'F'},
              {COLOR_BTNSHADOW, 'S'},    {COLOR_3DDKSHADOW, 'D'}, {COLOR_BTNTEXT, 'T'},
              {COLOR_GRAYTEXT, 'G'},     {COLOR_WINDOW, 'w'},     {COLOR_HIGHLIGHT, 'h'}};
  printf("pixels %s: %ld x %ld\n", what, r.right, r.bottom);
  for (int y = 0; y < r.bottom; ++y) {
    std::string row;
    for (int x = 0; x < r.right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      char ch = '.';
      for (auto& k : keys)
        if (GetSysColor(k.index) == c) {
          ch = k.c;
          break;
        }
      if (ch == '.' && c == 0) ch = 'k';
      row += ch;
    }
    printf("pixels %s %2d: %s\n", what, y, row.c_str());
  }
  ReleaseDC(w, dc);
}

// The up-down's look: DLG1's aligned spins (12 and 11 units high), free ones of other sizes, one
// disabled and a horizontal one.
static void SpinLook() {
  Tmpl t(WS_POPUP | WS_CAPTION, 300, 150, L"probe");
  t.Item(0x50412080, 10, 10, 32, 12, 101, L"EDIT");
  t.Item(0x500000A7, 42, 10, 10, 12, 102, L"msctls_updown32");
  t.Item(0x50412080, 60, 10, 32, 12, 103, L"EDIT");
  t.Item(0x500000A7, 92, 10, 10, 11, 104, L"msctls_updown32");
  HWND dlg = Shown(t, PlainProc);
  if (!dlg) {
    printf("spin: no dialog\n");
    return;
  }
  SendDlgItemMessageW(dlg, 102, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, 101), 0);
  SendDlgItemMessageW(dlg, 104, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, 103), 0);
  struct {
    int w, h;
    DWORD style;
    const char* what;
  } free[] = {{16, 30, 0, "16x30"},
              {16, 14, 0, "16x14"},
              {24, 40, 0, "24x40"},
              {12, 20, 0, "12x20"},
              {40, 16, UDS_HORZ, "horz 40x16"}};
  // Filled in the order of the table above, because the names are taken from it by the same index
  // when the pixels are printed.
  std::vector<HWND> made;
  int x = 10;
  for (auto& f : free) {
    made.push_back(CreateWindowExW(0, L"msctls_updown32", L"", WS_CHILD | WS_VISIBLE | f.style, x,
                                   60, f.w, f.h, dlg, nullptr, nullptr, nullptr));
    // Ten pixels between neighbours: the spins start at 10, 36, 62, 96 and 118, and the disabled
    // one at 168.
    x += f.w + 10;
  }
  HWND off = CreateWindowExW(0, L"msctls_updown32", L"", WS_CHILD | WS_VISIBLE | WS_DISABLED, x, 60,
                             16, 20, dlg, nullptr, nullptr, nullptr);
  // The buddies were set after the first painting, which moved the aligned spins, so everything is
  // drawn again before the pixels are read.
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(300);
  Pixels("spin aligned 12 du", GetDlgItem(dlg, 102));
  Pixels("spin aligned 11 du", GetDlgItem(dlg, 104));
  for (size_t i = 0; i < made.size(); ++i)
    Pixels((std::string("spin ") + free[i].what).c_str(), made[i]);
  Pixels("spin disabled 16x20", off);
#ifdef _WIN32
  // An arrow held down with the real mouse button: the look while it is pressed.
  for (int part = 0; part < 2; ++part) {
    HWND spin = GetDlgItem(dlg, 102);
    RECT r;
    GetWindowRect(spin, &r);
    SetForegroundWindow(dlg);
    // Four pixels inside the top or the bottom edge, so part 0 presses the upper arrow and part 1
    // the lower one.
    SetCursorPos((r.left + r.right) / 2, part ? r.bottom - 4 : r.top + 4);
    Pump(100);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    // Lets the spin handle the press and draw itself before it is read. The release follows the
    // reading, so the second part starts from a spin at rest.
    Pump(150);
    Pixels(part ? "spin aligned 12 du, down pressed" : "spin aligned 12 du, up pressed", spin);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    Pump(100);
  }
#endif
  DestroyWindow(dlg);
}

// The wheel over a spin and over its buddy: every notification the dialog gets, and the positions.
static HWND wheelDlg;
// Prints and then returns FALSE throughout, so no change is vetoed and each message still gets its
// default handling.
static INT_PTR CALLBACK WheelProc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (!wheelDlg) return FALSE;
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
    auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
    printf("wheel   UDN_DELTAPOS id %d pos %d delta %d\n", int(nm->hdr.idFrom), nm->iPos,
           nm->iDelta);
  } else if (msg == WM_VSCROLL) {
    printf("wheel   WM_VSCROLL code %d pos %d from %d\n", LOWORD(wp), HIWORD(wp),
           GetDlgCtrlID((HWND)lp));
  } else if (msg == WM_COMMAND && (HIWORD(wp) == EN_UPDATE || HIWORD(wp) == EN_CHANGE)) {
    printf("wheel   %s from %d\n", HIWORD(wp) == EN_UPDATE ? "EN_UPDATE" : "EN_CHANGE", LOWORD(wp));
  } else if (msg == WM_MOUSEWHEEL) {
    printf("wheel   the dialog gets WM_MOUSEWHEEL %d\n", GET_WHEEL_DELTA_WPARAM(wp));
  }
  return FALSE;
}

// Sends the wheel message straight to a spin or its buddy and prints the notifications, both
// positions and the focus after each. The positions are not reset between the cases, so the order
// of the table is part of the test.
static void Wheel() {
  Tmpl t(WS_POPUP | WS_CAPTION, 200, 100, L"probe");
  t.Item(0x50412080, 10, 10, 32, 12, 101, L"EDIT");
  t.Item(0x500000A7, 42, 10, 10, 12, 102, L"msctls_updown32");
  t.Item(0x50412080, 60, 10, 32, 12, 103, L"EDIT");
  t.Item(0x500000A6, 92, 10, 10, 12, 104, L"msctls_updown32");  // not wrapping
  t.Item(0x50010000, 10, 40, 50, 14, 105, L"BUTTON", L"x");
  HWND dlg = Shown(t, WheelProc);
  if (!dlg) {
    printf("wheel: no dialog\n");
    return;
  }
  for (int id : {102, 104}) {
    // Each spin's buddy has the ID just below its own.
    SendDlgItemMessageW(dlg, id, UDM_SETBUDDY, (WPARAM)GetDlgItem(dlg, id - 1), 0);
    SendDlgItemMessageW(dlg, id, UDM_SETRANGE32, 0, 400);
    SendDlgItemMessageW(dlg, id, UDM_SETPOS32, 0, 5);
  }
  // The focus starts on a button, neither spin nor edit, so the printed focus shows whether the
  // wheel moves it.
  SetFocus(GetDlgItem(dlg, 105));
  Pump(100);
  wheelDlg = dlg;
  auto pos = [&](int id) { return (int)SendDlgItemMessageW(dlg, id, UDM_GETPOS32, 0, 0); };
  // A notch is 120. The parts, such as 60 and 60 or 30 and -90, show whether a control adds up
  // what is less than a notch, and 240 or 360 whether several notches come as one step.
  struct {
    int to;
    int delta;
    WORD keys;
  } cases[] = {{102, 120, 0},        {102, -120, 0}, {102, 240, 0},  {102, 360, 0},
               {102, 60, 0},         {102, 60, 0},   {102, 30, 0},   {102, -90, 0},
               {102, -30, 0},        {102, 180, 0},  {102, 60, 0},   {101, 120, 0},
               {101, -240, 0},       {101, 60, 0},   {101, 60, 0},   {102, 120, MK_CONTROL},
               {102, 120, MK_SHIFT}, {104, -240, 0}, {103, -600, 0}, {104, 480, 0}};
  for (auto& c : cases) {
    HWND to = GetDlgItem(dlg, c.to);
    RECT r;
    GetWindowRect(to, &r);
    printf("wheel %d to %s %d, keys %d, focus %d\n", c.delta, c.to % 2 ? "edit" : "spin", c.to,
           c.keys, GetDlgCtrlID(GetFocus()));
    // Sent directly, so neither the pointer nor the focus decides who gets it. The position in
    // lParam is in screen coordinates, as this message requires.
    SendMessageW(to, WM_MOUSEWHEEL, MAKEWPARAM(c.keys, WORD(short(c.delta))),
                 MAKELPARAM(r.left + 2, r.top + 2));
    Pump(50);
    printf("wheel   positions %d %d, focus %d\n", pos(102), pos(104), GetDlgCtrlID(GetFocus()));
  }
  // Out of range at the edges: the wrapping spin at 400 and the other at 0.
  SendDlgItemMessageW(dlg, 102, UDM_SETPOS32, 0, 400);
  SendDlgItemMessageW(dlg, 104, UDM_SETPOS32, 0, 0);
  printf("wheel 120 to spin 102 at its maximum\n");
  SendDlgItemMessageW(dlg, 102, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  printf("wheel -120 to spin 104 at its minimum\n");
  SendDlgItemMessageW(dlg, 104, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), 0);
  printf("wheel   positions %d %d\n", pos(102), pos(104));
#ifdef _WIN32
  // The real wheel, the pointer over the spin and then over its buddy, the focus on the button.
  for (int id : {102, 101}) {
    SendDlgItemMessageW(dlg, 102, UDM_SETPOS32, 0, 5);
    SetFocus(GetDlgItem(dlg, 105));
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    // Here the system chooses the receiver, so the pointer's place and the focus both count,
    // unlike in the messages sent above.
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Pump(100);
    printf("wheel real 120 over %d, focus %d\n", id, GetDlgCtrlID(GetFocus()));
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, 120, 0);
    Pump(300);
    printf("wheel   positions %d %d, focus %d\n", pos(102), pos(104), GetDlgCtrlID(GetFocus()));
  }
#endif
  wheelDlg = nullptr;
  DestroyWindow(dlg);
}

// The classic progress bar's chunks: the runs of the bar's colour along its middle row, by height
// and width, range 0..3 stepped, and 0..100 at a few positions.
static void Chunks() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"probe.host";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"probe.host", L"", WS_POPUP | WS_VISIBLE, 50, 50, 900, 300,
                              nullptr, nullptr, nullptr, nullptr);
  // Each run prints as start+length: the colour on pixels 2 to 9 gives 2+8. A bar without any
  // gives no runs and the rows -1..-1.
  auto runs = [](HWND bar) {
    RECT r;
    GetClientRect(bar, &r);
    HDC dc = GetDC(bar);
    std::string s;
    COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
    int start = -1;
    // Goes one pixel past the end, which counts as not coloured, so a run that reaches the right
    // edge is closed and printed too.
    for (int x = 0; x <= r.right; ++x) {
      bool on = x < r.right && GetPixel(dc, x, r.bottom / 2) == h;
      if (on && start < 0) start = x;
      if (!on && start >= 0) {
        s += " " + std::to_string(start) + "+" + std::to_string(x - start);
        start = -1;
      }
    }
    // The first and last coloured row, read down column 2, or column 1 when the client is under 6
    // pixels wide.
    int top = -1, bottom = -1;
    for (int y = 0; y < r.bottom; ++y)
      if (GetPixel(dc, r.right / 2 < 3 ? 1 : 2, y) == h) {
        if (top < 0) top = y;
        bottom = y;
      }
    ReleaseDC(bar, dc);
    return "client " + std::to_string(r.right) + "x" + std::to_string(r.bottom) + " rows " +
           std::to_string(top) + ".." + std::to_string(bottom) + ":" + s;
  };
  struct {
    int w, h;
    DWORD border;
  } bars[] = {{662, 20, WS_BORDER}, {662, 10, WS_BORDER}, {662, 14, WS_BORDER},
              {662, 17, WS_BORDER}, {662, 26, WS_BORDER}, {662, 32, WS_BORDER},
              {100, 20, WS_BORDER}, {101, 20, WS_BORDER}, {662, 20, 0}};
  int y = 0;
  for (auto& b : bars) {
    HWND bar = CreateWindowExW(0, L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE | b.border, 0, y,
                               b.w, b.h, host, nullptr, nullptr, nullptr);
    y += b.h + 2;
    SendMessageW(bar, PBM_SETRANGE32, 0, 3);
    SendMessageW(bar, PBM_SETSTEP, 1, 0);
    if (b.w == 100) {
      RECT wr, cr;
      GetWindowRect(bar, &wr);
      GetClientRect(bar, &cr);
      MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&cr), 2);
      printf("chunks %dx%d style %08lx exstyle %08lx client at %ld,%ld in the window\n", b.w, b.h,
             (unsigned long)GetWindowLongW(bar, GWL_STYLE),
             (unsigned long)GetWindowLongW(bar, GWL_EXSTYLE), cr.left - wr.left, cr.top - wr.top);
      SendMessageW(bar, PBM_SETPOS, 3, 0);
      RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
      Pump(50);
      WindowEdge((std::string("chunks ") + std::to_string(b.w) + "x" + std::to_string(b.h)).c_str(),
                 bar);
      // Back to 0 after the full bar, so the three steps below start from the same position as in
      // the other bars.
      SendMessageW(bar, PBM_SETPOS, 0, 0);
    }
    for (int i = 1; i <= 3; ++i) {
      SendMessageW(bar, PBM_STEPIT, 0, 0);
      // Paints before the call returns, so the pixels belong to the position just set.
      RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      Pump(50);
      printf("chunks %dx%d%s 0..3 at %d: %s\n", b.w, b.h, b.border ? " border" : "", i,
             runs(bar).c_str());
    }
    SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    for (int p : {1, 50, 99}) {
      SendMessageW(bar, PBM_SETPOS, p, 0);
      RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      Pump(50);
      printf("chunks %dx%d%s 0..100 at %d: %s\n", b.w, b.h, b.border ? " border" : "", p,
             runs(bar).c_str());
    }
  }
  DestroyWindow(host);
}

// A mnemonic presses a push button: where the focus is when its WM_COMMAND comes and after.
static HWND mnemonicDlg;
// Makes MnemonicProc() answer the command with a message box; it is on in the second pass only.
static bool mnemonicBox;
#ifdef _WIN32
// Takes the first visible window of the standard dialog class that has an owner and is not the
// probe's own dialog. FALSE ends the enumeration.
static BOOL CALLBACK FindBoxIn(HWND h, LPARAM lp) {
  wchar_t cls[16];
  GetClassNameW(h, cls, 16);
  if (IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0 && h != mnemonicDlg &&
      GetWindow(h, GW_OWNER) != nullptr) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}
// Knows the box by its caption, which has to stay the same as the one passed to MessageBoxW in
// MnemonicProc() and Boxes().
static BOOL CALLBACK FindAnyBoxIn(HWND h, LPARAM lp) {
  wchar_t cls[16], text[16];
  GetClassNameW(h, cls, 16);
  GetWindowTextW(h, text, 16);
  if (IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0 &&
      wcscmp(text, L"\x30c8\x30ea\x30e0") == 0) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}
// The caption decides first, because a box without an owner would fail the other test; the search
// by owner is the fallback.
static HWND FindBox() {
  HWND h = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindAnyBoxIn, reinterpret_cast<LPARAM>(&h));
  if (!h) EnumThreadWindows(GetCurrentThreadId(), FindBoxIn, reinterpret_cast<LPARAM>(&h));
  return h;
}
// Called from within the message box's own loop, which dispatches the thread's timers, so it can
// look at the box and answer it while MessageBoxW has not returned.
static void CALLBACK PressEnterInBox(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until it is killed; this one is to run once.
  KillTimer(nullptr, id);
  HWND box = FindBox();
  HWND focus = GetFocus();
  printf("mnemonic   box %s, focus in it: %d\n", box ? "open" : "missing", GetDlgCtrlID(focus));
  // The key goes to the control with the focus, so the box is closed the way a user's Enter would
  // do it.
  PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
}
#endif
static INT_PTR CALLBACK MnemonicProc(HWND, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && mnemonicDlg && (LOWORD(wp) == IDOK || LOWORD(wp) == 106)) {
    printf("mnemonic   WM_COMMAND %d code %d, focus %d\n", LOWORD(wp), HIWORD(wp),
           GetDlgCtrlID(GetFocus()));
#ifdef _WIN32
    if (mnemonicBox) {
      // Set before the box opens, because MessageBoxW returns only when the box is closed.
      SetTimer(nullptr, 0, 300, PressEnterInBox);
      MessageBoxW(mnemonicDlg, L"done", L"\x30c8\x30ea\x30e0", MB_OK | MB_ICONWARNING);
      printf("mnemonic   box closed, focus %d\n", GetDlgCtrlID(GetFocus()));
    }
#endif
    return TRUE;
  }
  return FALSE;
}

// As Pump(), but each message goes to IsDialogMessageW first, which turns Alt and a letter into
// the press of a button. A message it has taken must not be dispatched a second time.
static void PumpDialog(HWND dlg, DWORD ms) {
  MSG m;
#ifdef _WIN32
  DWORD end = GetTickCount() + ms;
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    Sleep(5);
  }
#else
  (void)ms;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessageW(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
#endif
}

// For each letter the focus starts in the edit, and the output gives it when WM_COMMAND comes and
// once all is handled. The label and Cancel have mnemonics too, but neither letter used here is
// theirs.
static void Mnemonic() {
  Tmpl t(WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 100, L"probe");
  t.Item(0x50412080, 10, 10, 40, 12, 101, L"EDIT");
  t.Item(0x50010001, 10, 40, 50, 14, IDOK, L"BUTTON", L"&Trim");
  t.Item(0x50010000, 70, 40, 50, 14, IDCANCEL, L"BUTTON", L"&Cancel");
  t.Item(0x50000000, 10, 60, 40, 12, 105, L"STATIC", L"&Label");
  t.Item(0x50010000, 70, 60, 50, 14, 106, L"BUTTON", L"&Go");
  for (int box = 0; box < 2; ++box) {
#ifndef _WIN32
    if (box) break;
#endif
    HWND dlg = Shown(t, MnemonicProc);
#ifdef _WIN32
    SetForegroundWindow(dlg);
#endif
    mnemonicDlg = dlg;
    mnemonicBox = box != 0;
    for (wchar_t key : {L't', L'g'}) {
      HWND edit = GetDlgItem(dlg, 101);
      SetFocus(edit);
      PumpDialog(dlg, 100);
      printf("mnemonic alt+%c%s, focus %d\n", char(key), box ? " with a box" : "",
             GetDlgCtrlID(GetFocus()));
      // The virtual key of a letter is its capital's code, so 't' becomes 'T', while WM_SYSCHAR
      // carries the small letter.
      WPARAM vk = WPARAM(key - L'a' + 'A');
      PostMessageW(edit, WM_SYSKEYDOWN, vk, 0x20000001);
      PostMessageW(edit, WM_SYSCHAR, key, 0x20000001);
      PostMessageW(edit, WM_SYSKEYUP, vk, 0xE0000001);
      // With a box the wait has to cover the 300 ms of the timer and the closing of the box.
      PumpDialog(dlg, box ? 1500 : 200);
      printf("mnemonic   after, focus %d, default %d\n", GetDlgCtrlID(GetFocus()),
             LOWORD(SendMessageW(dlg, DM_GETDEFID, 0, 0)));
    }
    mnemonicDlg = nullptr;
    DestroyWindow(dlg);
  }
}

#ifdef _WIN32
// The message box's layout: its window, client and every child, for texts of several lengths, and
// where it stands against its owner and the work area.
static const wchar_t* boxWhat;
// Runs on the timer inside the box's loop: finds the box, prints its window, font and children,
// and then posts the commands that answer it so that Boxes() can go on.
static void CALLBACK MeasureBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND box = FindBox();
  if (!box) {
    printf("box %s: missing\n", U(boxWhat).c_str());
    return;
  }
  RECT w, c, work;
  GetWindowRect(box, &w);
  GetClientRect(box, &c);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  LOGFONTW lf = {};
  GetObjectW((HFONT)SendMessageW(box, WM_GETFONT, 0, 0), sizeof lf, &lf);
  // One base unit each way, as in Layout(), here for the font of the box.
  RECT u = {0, 0, 4, 8};
  MapDialogRect(box, &u);
  printf(
      "box %s: window %ld %ld %ld %ld client %ld %ld, screen %d %d, work %ld %ld %ld %ld, font %ld "
      "%s, units %ld %ld\n",
      U(boxWhat).c_str(), w.left, w.top, w.right - w.left, w.bottom - w.top, c.right, c.bottom,
      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), work.left, work.top, work.right,
      work.bottom, lf.lfHeight, U(lf.lfFaceName).c_str(), u.right, u.bottom);
  HDC dc = GetDC(box);
  // The box's own font is selected so that the extents below can be compared with the sizes of its
  // controls; a new DC would measure with the system font.
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageW(box, WM_GETFONT, 0, 0));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  printf("box %s:   font height %ld ave %ld max %ld\n", U(boxWhat).c_str(), tm.tmHeight,
         tm.tmAveCharWidth, tm.tmMaxCharWidth);
  for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(k, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    wchar_t cls[32], text[64];
    GetClassNameW(k, cls, 32);
    GetWindowTextW(k, text, 64);
    SIZE ext = {0, 0};
    // The width as one unwrapped line, of at most the 63 characters that the buffer holds.
    GetTextExtentPoint32W(dc, text, int(wcslen(text)), &ext);
    printf("box %s:   %s id %d style %08lx at %ld %ld size %ld %ld, text extent %ld [%s]\n",
           U(boxWhat).c_str(), U(cls).c_str(), GetDlgCtrlID(k),
           (unsigned long)GetWindowLongW(k, GWL_STYLE), r.left, r.top, r.right - r.left,
           r.bottom - r.top, ext.cx, U(text).substr(0, 24).c_str());
  }
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  PostMessageW(box, WM_COMMAND, IDNO, 0);
}

// Opens one box per case and leaves the measuring to MeasureBox(). The texts are chosen around the
// places where the layout changes: one line and several, with and without spaces to wrap at, 30
// and 31 wide characters, and forty lines.
static void Boxes() {
  std::wstring longLatin, longJa, report, tall, words;
  for (int i = 0; i < 40; ++i) longLatin += L"word ";
  for (int i = 0; i < 60; ++i) longJa += L"\x3042";
  for (int i = 0; i < 12; ++i) words += L"abcdefgh ";
  report =
      L"3 \x500b\x306e\x30d5\x30a1\x30a4\x30eb\x306e\x3046\x3061 1 "
      L"\x500b\x3092\x30c8\x30ea\x30e0\x3057\x307e\x3057\x305f\x3002\n\n"
      L"\x30fb"
      L"1 \x500b: "
      L"\x753b\x50cf\x3068\x3057\x3066\x8aad\x3081\x307e\x305b\x3093\x3002\x5143\x306e\x5834\x6240"
      L"\x306b\x623b\x3057\x307e\x3057\x305f\x3002\n"
      L"    C:\\tavrin-trim\\src\\notes.txt\n"
      L"\x30fb"
      L"1 \x500b: "
      L"\x30d0\x30c3\x30af\x30a2\x30c3\x30d7\x30d5\x30a9\x30eb\x30c0\x306b\x540c\x3058\x540d\x524d"
      L"\x306e\x30d5\x30a1\x30a4\x30eb\x304c\x3042\x308a\x307e\x3059\x3002\x5225\x306e\x30d5\x30a9"
      L"\x30eb\x30c0\x3092\x9078\x3093\x3067\x304f\x3060\x3055\x3044\x3002\n"
      L"    C:\\tavrin-trim\\other\\photo.jpg";
  for (int i = 0; i < 40; ++i) tall += L"line\n";
  struct {
    const wchar_t* what;
    std::wstring text;
    UINT type;
    // The owner's x on the screen, or -1 for a box without an owner.
    int ownerX;
  } cases[] = {
      {L"short", L"Hello", MB_OK, -1},
      {L"short icon", L"Hello", MB_OK | MB_ICONWARNING, -1},
      {L"short icon info", L"Hello", MB_OK | MB_ICONINFORMATION, -1},
      {L"two lines icon", L"Hello\nWorld", MB_OK | MB_ICONWARNING, -1},
      {L"long latin", longLatin, MB_OK, -1},
      {L"long latin icon", longLatin, MB_OK | MB_ICONWARNING, -1},
      {L"words icon", words, MB_OK | MB_ICONWARNING, -1},
      {L"long ja icon", longJa, MB_OK | MB_ICONWARNING, -1},
      {L"report", report, MB_OK | MB_ICONWARNING, -1},
      {L"tall", tall, MB_OK, -1},
      {L"30 ja", std::wstring(30, L'\x3042'), MB_OK, -1},
      {L"31 ja", std::wstring(31, L'\x3042'), MB_OK, -1},
      {L"30 ja icon", std::wstring(30, L'\x3042'), MB_OK | MB_ICONWARNING, -1},
      {L"31 ja icon", std::wstring(31, L'\x3042'), MB_OK | MB_ICONWARNING, -1},
      {L"okcancel", L"Hello", MB_OKCANCEL, -1},
      {L"yesno", L"Hello", MB_YESNO, -1},
      {L"abortretryignore", L"Hello", MB_ABORTRETRYIGNORE, -1},
      {L"canceltrycontinue", L"Hello", MB_CANCELTRYCONTINUE, -1},
      {L"yesnocancel", L"Hello", MB_YESNOCANCEL | MB_ICONQUESTION, -1},
      {L"owner at 0,0", L"Hello", MB_OK, 0},
      {L"owner at 700,500", L"Hello", MB_OK, 700},
      {L"ja caption",
       L"\x5207\x308a\x629c\x304f\x7bc4\x56f2\x304c\x3042\x308a\x307e\x305b\x3093\x3002",
       MB_OK | MB_ICONWARNING, -1},
  };
  for (auto& c : cases) {
    HWND owner = nullptr;
    if (c.ownerX >= 0) {
      Tmpl t(WS_POPUP | WS_CAPTION, 200, 100, L"owner");
      // An x of 0 puts the owner at 0,0, and 700 puts it at 700,450.
      owner = Shown(t, PlainProc, c.ownerX, c.ownerX ? 450 : 0);
      RECT r;
      GetWindowRect(owner, &r);
      printf("box %s: owner %ld %ld %ld %ld\n", U(c.what).c_str(), r.left, r.top, r.right - r.left,
             r.bottom - r.top);
    }
    boxWhat = c.what;
    // Set before the box opens, because the next call does not return until the callback has had
    // the box answered.
    SetTimer(nullptr, 0, 400, MeasureBox);
    MessageBoxW(owner, c.text.c_str(), L"\x30c8\x30ea\x30e0", c.type);
    if (owner) DestroyWindow(owner);
  }
}
#endif

// DrawTextW's measure of wrapped text in the message font: the width it gives a wrapped line.
static void WrapMeasure() {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f =
      CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
  HGDIOBJ old = SelectObject(dc, f);
  std::wstring words, latin;
  for (int i = 0; i < 12; ++i) words += L"abcdefgh ";
  for (int i = 0; i < 40; ++i) latin += L"word ";
  for (const std::wstring& t :
       {words, latin, std::wstring(L"abcdefgh abcdefgh"), std::wstring(L"abcdefgh ")}) {
    for (int width : {308, 60}) {
      RECT r = {0, 0, width, 0};
      // Draws nothing: it sets r.right to the width used and returns the height of the wrapped
      // text. Printed beside the width of "abcdefgh" and of a space, it tells whether a space at
      // the end of a line is counted.
      int h = DrawTextW(dc, t.c_str(), int(t.size()), &r,
                        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
      SIZE one = {0, 0}, space = {0, 0};
      GetTextExtentPoint32W(dc, L"abcdefgh", 8, &one);
      GetTextExtentPoint32W(dc, L" ", 1, &space);
      printf("wrap [%s] at %d: %ld x %d (abcdefgh %ld, space %ld)\n",
             U(t.c_str()).substr(0, 20).c_str(), width, r.right, h, one.cx, space.cx);
    }
  }
  // The font has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
}

// Runs the parts named by the first argument. Any other argument, or one that this platform does
// not have, falls through to the general run at the end.
int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  // Without buffering each line is out before the next call is made, so the output up to that
  // point is kept if a part hangs or crashes.
  setvbuf(stdout, nullptr, _IONBF, 0);
#ifdef _WIN32
  if (argc > 1 && strcmp(argv[1], "hold") == 0) {
    Hold();
    return 0;
  }
#endif
  if (argc > 1 && strcmp(argv[1], "look") == 0) {
    ListHeights();
    SpinLook();
    Wheel();
    Chunks();
    Mnemonic();
#ifdef _WIN32
    Boxes();
#endif
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "wrap") == 0) {
    WrapMeasure();
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "chunks") == 0) {
    // The progress bar of Layout() is a template's, so this run shows it beside the free ones of
    // Chunks().
    Layout();
    Chunks();
    return 0;
  }
#ifdef _WIN32
  if (argc > 1 && strcmp(argv[1], "spin") == 0) {
    SpinLook();
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "boxes") == 0) {
    Boxes();
    return 0;
  }
#endif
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
