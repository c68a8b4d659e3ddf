/* peek: a console tool for the Wine cross-check. Run under the same Wine as Tavrin.exe, it looks
 * at the running Tavrin dialog from outside, through the ordinary window API, and prints one line
 * per question, so a shell script can check what the program shows.
 *
 *   peek wait SECONDS           waits until a dialog captioned "Tavrin" exists (exit 1 if none)
 *   peek text ID                the text of control ID (0: the dialog itself), UTF-8
 *   peek rect ID                its window rectangle in screen coordinates: left top right bottom
 *   peek client ID              its client area in screen coordinates: left top width height
 *   peek enabled ID             1 or 0
 *   peek lb-count ID            the number of list entries
 *   peek lb-sel ID              the selected index, -1 for none
 *   peek lb-text ID INDEX       the text of one entry, UTF-8
 *   peek lb-point ID INDEX      the screen point at the middle of one entry: x y
 *   peek windows                every visible top-level window: class, then caption
 *   peek layout                 the dialog's client size, then one line per control in Z order:
 *                               id, window rectangle (left top width height) and client area
 *                               (left top width height), both relative to the dialog's client area
 *   peek lb-itemheight ID       the list box's item height (a line of its font)
 *   peek box                    the message box over the dialog (any other visible dialog window):
 *                               "owned" (by the dialog) or "not owned", its caption, then its
 *                               text, each on its own lines, UTF-8 (exit 1 if there is none)
 *   peek dpichanged DPI         tells the dialog its DPI is now DPI, as the system does when the
 *                               dialog moves to a monitor of another scale
 *   peek lb-add ID TEXT         adds an entry (text in the system's code page) to a list box, as a
 *                               drop of one more file would
 *
 * Control texts come through WM_GETTEXT and LB_GETTEXT, which the system marshals between
 * processes. Only dpichanged and lb-add change anything. Exit code 0 when the question was
 * answered, 1 when the dialog or control is missing, 2 for a usage error. */
#define WIN32_LEAN_AND_MEAN
#define UNICODE
#define _UNICODE
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void PrintUtf8(const wchar_t* text) {
  char out[4 * 1024];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, (int)sizeof(out) - 1, NULL, NULL);
  if (n <= 0) out[0] = '\0';
  printf("%s\n", out);
}

static HWND FindTavrin(void) { return FindWindowW(L"#32770", L"Tavrin"); }

static HWND Control(HWND dialog, int id) { return id == 0 ? dialog : GetDlgItem(dialog, id); }

static BOOL CALLBACK PrintTopLevel(HWND w, LPARAM unused) {
  wchar_t cls[128], caption[512];
  (void)unused;
  if (!IsWindowVisible(w)) return TRUE;
  if (!GetClassNameW(w, cls, 128)) cls[0] = L'\0';
  caption[0] = L'\0';
  SendMessageTimeoutW(w, WM_GETTEXT, 512, (LPARAM)caption, SMTO_ABORTIFHUNG, 2000, NULL);
  {
    wchar_t line[700];
    _snwprintf(line, 700, L"%ls\t%ls", cls, caption);
    line[699] = L'\0';
    PrintUtf8(line);
  }
  return TRUE;
}

int main(int argc, char** argv) {
  HWND dialog, w;
  const char* what;
  int id;
  if (argc < 2) {
    fprintf(stderr,
            "usage: peek wait|text|rect|client|enabled|lb-count|lb-sel|lb-text|lb-point|"
            "lb-itemheight|windows|layout|box|dpichanged|lb-add ...\n");
    return 2;
  }
  what = argv[1];
  if (strcmp(what, "windows") == 0) {
    EnumWindows(PrintTopLevel, 0);
    return 0;
  }
  if (strcmp(what, "wait") == 0) {
    int tenths = (argc > 2 ? atoi(argv[2]) : 30) * 10;
    while (tenths-- > 0) {
      if (FindTavrin() != NULL) return 0;
      Sleep(100);
    }
    return 1;
  }
  if (strcmp(what, "layout") == 0) {
    RECT r;
    POINT origin = {0, 0};
    dialog = FindTavrin();
    if (dialog == NULL) return 1;
    GetClientRect(dialog, &r);
    printf("%ld %ld\n", r.right, r.bottom);
    ClientToScreen(dialog, &origin);
    for (w = GetWindow(dialog, GW_CHILD); w != NULL; w = GetWindow(w, GW_HWNDNEXT)) {
      RECT win, client;
      POINT p = {0, 0};
      GetWindowRect(w, &win);
      GetClientRect(w, &client);
      ClientToScreen(w, &p);
      printf("%d %ld %ld %ld %ld %ld %ld %ld %ld\n", GetDlgCtrlID(w), win.left - origin.x,
             win.top - origin.y, win.right - win.left, win.bottom - win.top, p.x - origin.x,
             p.y - origin.y, client.right, client.bottom);
    }
    return 0;
  }
  if (strcmp(what, "box") == 0) {
    wchar_t text[4096];
    HWND box = NULL;
    dialog = FindTavrin();
    while ((box = FindWindowExW(NULL, box, L"#32770", NULL)) != NULL)
      if (box != dialog && IsWindowVisible(box)) break;
    if (box == NULL) return 1;
    printf("%s\n", dialog != NULL && GetWindow(box, GW_OWNER) == dialog ? "owned" : "not owned");
    text[0] = L'\0';
    SendMessageTimeoutW(box, WM_GETTEXT, 4096, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
    PrintUtf8(text);
    text[0] = L'\0';
    SendMessageTimeoutW(GetDlgItem(box, 0xFFFF), WM_GETTEXT, 4096, (LPARAM)text, SMTO_ABORTIFHUNG,
                        2000, NULL);
    PrintUtf8(text);
    return 0;
  }
  if (argc < 3) return 2;
  dialog = FindTavrin();
  if (dialog == NULL) {
    fprintf(stderr, "peek: no Tavrin dialog\n");
    return 1;
  }
  if (strcmp(what, "dpichanged") == 0) {
    /* lParam, the suggested rectangle, is left out: a pointer means nothing in another process. */
    WORD dpi = (WORD)atoi(argv[2]);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0, SMTO_ABORTIFHUNG, 5000,
                             &result))
      return 1;
    return 0;
  }
  id = atoi(argv[2]);
  w = Control(dialog, id);
  if (w == NULL) {
    fprintf(stderr, "peek: no control %d\n", id);
    return 1;
  }
  if (strcmp(what, "text") == 0) {
    wchar_t text[1024];
    text[0] = L'\0';
    SendMessageTimeoutW(w, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
    PrintUtf8(text);
    return 0;
  }
  if (strcmp(what, "rect") == 0) {
    RECT r;
    GetWindowRect(w, &r);
    printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
  }
  if (strcmp(what, "client") == 0) {
    RECT r;
    POINT p = {0, 0};
    GetClientRect(w, &r);
    ClientToScreen(w, &p);
    printf("%ld %ld %ld %ld\n", p.x, p.y, r.right, r.bottom);
    return 0;
  }
  if (strcmp(what, "lb-itemheight") == 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, LB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    printf("%d\n", (int)(LRESULT)result);
    return 0;
  }
  if (strcmp(what, "lb-add") == 0 && argc > 3) {
    wchar_t entry[1024];
    DWORD_PTR result = 0;
    MultiByteToWideChar(CP_ACP, 0, argv[3], -1, entry, 1024);
    if (!SendMessageTimeoutW(w, LB_ADDSTRING, 0, (LPARAM)entry, SMTO_ABORTIFHUNG, 2000, &result))
      return 1;
    return (LRESULT)result >= 0 ? 0 : 1;
  }
  if (strcmp(what, "enabled") == 0) {
    printf("%d\n", IsWindowEnabled(w) ? 1 : 0);
    return 0;
  }
  if (strcmp(what, "lb-count") == 0 || strcmp(what, "lb-sel") == 0) {
    DWORD_PTR result = 0;
    UINT msg = strcmp(what, "lb-count") == 0 ? LB_GETCOUNT : LB_GETCURSEL;
    SendMessageTimeoutW(w, msg, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    printf("%d\n", (int)(LRESULT)result);
    return 0;
  }
  if ((strcmp(what, "lb-text") == 0 || strcmp(what, "lb-point") == 0) && argc > 3) {
    int index = atoi(argv[3]);
    if (strcmp(what, "lb-text") == 0) {
      wchar_t text[1024];
      DWORD_PTR length = 0;
      SendMessageTimeoutW(w, LB_GETTEXTLEN, (WPARAM)index, 0, SMTO_ABORTIFHUNG, 2000, &length);
      if ((LRESULT)length < 0 || length >= 1024) return 1;
      text[0] = L'\0';
      SendMessageTimeoutW(w, LB_GETTEXT, (WPARAM)index, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
      PrintUtf8(text);
    } else {
      RECT item;
      POINT p;
      memset(&item, 0, sizeof(item));
      if (SendMessageTimeoutW(w, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&item, SMTO_ABORTIFHUNG,
                              2000, NULL) == 0)
        return 1;
      p.x = (item.left + item.right) / 2;
      p.y = (item.top + item.bottom) / 2;
      ClientToScreen(w, &p);
      printf("%ld %ld\n", p.x, p.y);
    }
    return 0;
  }
  fprintf(stderr, "peek: unknown question %s\n", what);
  return 2;
}
