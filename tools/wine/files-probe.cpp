// files-probe: one line per behaviour of the file and path functions the trim run relies on
// (CreateDirectoryW, MoveFileW, GetFileAttributesW, GetFullPathNameW, PathFindFileNameW, COM's
// count), and of the ones that put its crops in place and sweep what a stopped run left
// (CreateFileW, FlushFileBuffers, MoveFileExW, DeleteFileW, FindFirstFileW, GetFileSecurityW,
// OpenProcess, GetExitCodeProcess). Built for Windows and run under Wine, and built on the layer
// and run here, in a fresh folder that is C:\tavrin-probe and the current folder, its argument
// that folder's host path (for the Z: lines); the two outputs are compared line by line.
// tools/wine/files-probe.sh builds both, lays out the host's links and modes, runs and compares.
// They differ only where the path models do: the current folder is on C: under Wine and on Z:
// here, written the host's way, and Wine ends "C:" alone with a separator; and where the layer
// keeps to the documentation, or to what the program needs of it, against Wine: the links, a
// share mode, a move onto a link that leads nowhere, 8.3 names in a search, a descriptor's
// modes, a read-only file's deletion (tests/platform/kernel/handles_test.cpp says why).
//   i686-w64-mingw32-g++ -DUNICODE -I. tools/wine/files-probe.cpp -o probe.exe -static -lshlwapi -lole32
//   g++ -std=c++17 -I. tools/wine/files-probe.cpp -o probe <the layer's libraries from build/native>
#include "platform/win32.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Narrows for printing: a unit of 128 or more becomes one '?', so non-ASCII text shows its length
// in units but not its letters. A null pointer gives an empty string.
static std::string U(const wchar_t* s) {
  std::string o;
  for (; s && *s; ++s) o += (*s < 128) ? char(*s) : '?';
  return o;
}
static BOOL lastOk;
// Keeps the result for the Line that follows. It must make no system call of its own, because Line
// still has to read the last error the probed call left.
static BOOL Do(BOOL ok) {
  lastOk = ok;
  return ok;
}
// Prints what the last Do stored; the two unnamed parameters are ignored. The error is read before
// printf can disturb it, and shown as 0 on success, when Windows promises nothing about its value.
// Callers zero the last error first, so a failure that sets no code prints 0 and not a stale
// number.
static void Line(const char* what, BOOL, DWORD) {
  DWORD e = GetLastError();
  printf("%s: %d %lu\n", what, lastOk ? 1 : 0, lastOk ? 0ul : (unsigned long)e);
}
// Set once at the top of main, in the spelling GetFullPathNameW gives, and read by Rel. It has to
// be filled before the first Full, or the two builds would print their different current folders.
static std::wstring cwd;
// Makes paths under the current folder comparable between the builds: with cwd C:\tavrin-probe,
// C:\tavrin-probe\b.jpg prints as <cwd>\b.jpg. The prefix is compared before the slashes are
// turned, since cwd keeps the separators it was given.
static std::string Rel(const wchar_t* s) {
  std::wstring w(s);
  if (!cwd.empty() && w.compare(0, cwd.size(), cwd) == 0) w = L"<cwd>" + w.substr(cwd.size());
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  return U(w.c_str());
}
// Shows the return value, the path, the file part and whether a failing call wrote to the buffer.
// The '#' fill is what tells "(untouched)" from "(touched)", judged by the first character alone.
static void Full(const wchar_t* in) {
  wchar_t buf[MAX_PATH];
  for (auto& c : buf) c = L'#';
  wchar_t* part = (wchar_t*)1;
  DWORD n = GetFullPathNameW(in, MAX_PATH, buf, &part);
  // The path and part are read only when n is between 1 and MAX_PATH - 1. Zero is a failure, and a
  // larger n is the room needed, with no path to print. The strings behind the c_str() calls live
  // until printf returns.
  printf("full [%s]: %lu [%s] part=%s\n", U(in).c_str(), (unsigned long)n,
         n && n < MAX_PATH ? Rel(buf).c_str() : (buf[0] == L'#' ? "(untouched)" : "(touched)"),
         n && n < MAX_PATH ? (part ? U(part).c_str() : "(null)") : "-");
}
// ---- the crop's temporary, its flush and move, and the sweep of a stopped run's leftovers ----
static std::wstring H(const wchar_t* rel) { return std::wstring(L"C:\\tavrin-probe\\h\\") + rel; }
// Line for a result passed directly. The probed call is often written inside the argument, so it
// has already run when the body reads the last error, which must stay the first statement.
static void Say(const char* what, bool ok) {
  DWORD e = GetLastError();
  printf("%s: %d %lu\n", what, ok ? 1 : 0, ok ? 0ul : (unsigned long)e);
}
// Makes or empties a file through the C runtime, so the setup doesn't lean on the functions being
// probed. The host branch writes to h/ relative to the current folder, which must therefore be the
// probe folder, and h must already exist. A file that can't be opened is skipped silently.
static void MakeFile(const char* rel, const char* text) {
#ifdef _WIN32
  std::wstring w = L"C:\\tavrin-probe\\h\\";
  for (const char* c = rel; *c; ++c) w += wchar_t(*c);
  FILE* f = _wfopen(w.c_str(), L"wb");
#else
  FILE* f = fopen((std::string("h/") + rel).c_str(), "wb");
#endif
  if (f) {
    fputs(text, f);
    fclose(f);
  }
}
// CREATE_NEW refuses a name already taken, and share mode 0 asks that nobody else open the file
// until the handle is closed. The caller owns the handle and compares it with
// INVALID_HANDLE_VALUE, not null.
static HANDLE New(const std::wstring& path, LPSECURITY_ATTRIBUTES sa = nullptr) {
  SetLastError(0);
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}
// Reports before closing, so CloseHandle can't replace the error being shown.
static void NewLine(const char* what, const std::wstring& path) {
  HANDLE h = New(path);
  Say(what, h != INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}
// The counterpart of New for files that must exist: OPEN_EXISTING creates nothing. Sharing is
// again 0, so a handle left open can affect later opens of the same file.
static HANDLE Open(const std::wstring& path, DWORD access) {
  SetLastError(0);
  return CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}
// Other bits, such as the archive flag, are masked off so they can't make the outputs differ. In
// hex a plain file shows 0, a folder 10, a read-only file 1 and a reparse point 400.
static const DWORD kShown = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
// Every name a search gives, sorted (the platform promises no order), with the attributes the
// sweep reads, and the error that ends it.
static void Find(const wchar_t* pattern) {
  WIN32_FIND_DATAW d;
  SetLastError(0);
  HANDLE h = FindFirstFileW(H(pattern).c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    printf("find [%s]: none %lu\n", U(pattern).c_str(), (unsigned long)GetLastError());
    return;
  }
  std::vector<std::string> names;
  do {
    char a[16];
    snprintf(a, sizeof a, "=%lx", (unsigned long)(d.dwFileAttributes & kShown));
    names.push_back(U(d.cFileName) + a);
  } while (FindNextFileW(h, &d));
  // Saved before FindClose can change it. A search that simply ran out ends with
  // ERROR_NO_MORE_FILES, 18.
  DWORD end = GetLastError();
  SetLastError(0);
  BOOL closed = FindClose(h);
  // Sorts by byte with the attribute suffix attached, so capitals come before small letters, and
  // "..=10" before ".=10" because '.' is lower than '='.
  std::sort(names.begin(), names.end());
  std::string all;
  for (auto& n : names) all += (all.empty() ? "" : " ") + n;
  printf("find [%s]: %s; end %lu, close %d\n", U(pattern).c_str(), all.c_str(), (unsigned long)end,
         closed ? 1 : 0);
}
static void Attr(const char* what, const std::wstring& path) {
  SetLastError(0);
  DWORD a = GetFileAttributesW(path.c_str());
  DWORD e = GetLastError();
  // The failure value has all bits set, so it must be tested before the mask: masked, it would
  // print as 413 and pass for real attributes.
  if (a == INVALID_FILE_ATTRIBUTES) printf("attr %s: none %lu\n", what, (unsigned long)e);
  else printf("attr %s: %lx\n", what, (unsigned long)(a & kShown));
}
// host: this folder's host path, for the links the runner made here, seen through Z:.
static void Handles(const char* host) {
  CreateDirectoryW(L"C:\\tavrin-probe\\h", nullptr);
  MakeFile("a.tmp", "a");
  MakeFile("Ab.tmp", "ab");
  // The four-letter extension is for the "*.tmp" search: a short 8.3 name would end in .TMP and
  // match, while the long name doesn't.
  MakeFile("ab.TMPX", "abx");
  MakeFile(".tavrin-crop-12-00ff.tmp", "c");
  MakeFile(".tavrin-move-5-abc", "m");
  CreateDirectoryW(H(L"sub").c_str(), nullptr);

  NewLine("create new existing", H(L"a.tmp"));
  NewLine("create new existing folder", H(L"sub"));
  NewLine("create new dangling link", H(L"dangling"));
  // Tells whether the create above went through the link and made the file it points to.
  Attr("dangling link's target after", H(L"nowhere"));
  NewLine("create new missing folder", H(L"none\\x.tmp"));
  NewLine("create new under a file", H(L"a.tmp\\x.tmp"));
  HANDLE w = New(H(L"new.tmp"));
  Say("create new free", w != INVALID_HANDLE_VALUE);
  SetLastError(0);
  Say("flush the new file", FlushFileBuffers(w) != FALSE);
  SetLastError(0);
  // Has to come before the reopening below, since New asked for no sharing.
  Say("close", CloseHandle(w) != FALSE);
  HANDLE r = Open(H(L"new.tmp"), GENERIC_READ);
  Say("open existing read", r != INVALID_HANDLE_VALUE);
  SetLastError(0);
  // Windows wants write access on a handle it flushes, so this asks about the refusal, and the
  // write handle further down about the success.
  Say("flush read-only handle", FlushFileBuffers(r) != FALSE);
  CloseHandle(r);
  w = Open(H(L"new.tmp"), GENERIC_WRITE);
  Say("open existing write", w != INVALID_HANDLE_VALUE);
  SetLastError(0);
  Say("flush write handle", FlushFileBuffers(w) != FALSE);
  // w is still open here on purpose: both opens ask for share mode 0, which is what this line
  // tests.
  HANDLE again = Open(H(L"new.tmp"), GENERIC_WRITE);
  Say("open existing while open unshared", again != INVALID_HANDLE_VALUE);
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  CloseHandle(w);
  // Windows opens a folder this way only with FILE_FLAG_BACKUP_SEMANTICS, which Open doesn't pass.
  HANDLE folder = Open(H(L"sub"), GENERIC_WRITE);
  Say("open existing folder", folder != INVALID_HANDLE_VALUE);
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  HANDLE missing = Open(H(L"zz.tmp"), GENERIC_WRITE);
  Say("open existing missing", missing != INVALID_HANDLE_VALUE);
  missing = Open(H(L"none\\zz.tmp"), GENERIC_WRITE);
  Say("open existing missing folder", missing != INVALID_HANDLE_VALUE);

  SetLastError(0);
  // Without MOVEFILE_REPLACE_EXISTING a taken target is refused. new.tmp must survive this and the
  // next try, because the move onto a free name needs it as its source.
  Say("movex write-through onto existing",
      MoveFileExW(H(L"new.tmp").c_str(), H(L"a.tmp").c_str(), MOVEFILE_WRITE_THROUGH) != FALSE);
  SetLastError(0);
  Say("movex plain onto existing",
      MoveFileExW(H(L"new.tmp").c_str(), H(L"a.tmp").c_str(), 0) != FALSE);
  // A separate source, so that new.tmp is still there for the next move whichever way the dangling
  // link is treated.
  MakeFile("other.tmp", "o");
  SetLastError(0);
  Say("movex write-through onto dangling link",
      MoveFileExW(H(L"other.tmp").c_str(), H(L"dangling").c_str(), MOVEFILE_WRITE_THROUGH) !=
          FALSE);
  SetLastError(0);
  Say("movex write-through onto free",
      MoveFileExW(H(L"new.tmp").c_str(), H(L"moved.tmp").c_str(), MOVEFILE_WRITE_THROUGH) != FALSE);
  Attr("moved", H(L"moved.tmp"));
  Attr("move's source", H(L"new.tmp"));

  SetLastError(0);
  Say("delete folder", DeleteFileW(H(L"sub").c_str()) != FALSE);
  SetLastError(0);
  Say("delete missing", DeleteFileW(H(L"zz.tmp").c_str()) != FALSE);
  SetLastError(0);
  Say("delete missing folder", DeleteFileW(H(L"none\\zz.tmp").c_str()) != FALSE);
  SetLastError(0);
  Say("delete moved", DeleteFileW(H(L"moved.tmp").c_str()) != FALSE);
  SetLastError(0);
  // ro-delete.txt is not made in this function; it has to be in h before the probe starts.
  Say("delete read-only", DeleteFileW(H(L"ro-delete.txt").c_str()) != FALSE);
  Attr("read-only after", H(L"ro-delete.txt"));

  Find(L"*");
  Find(L"*.tmp");
  // The capitals here, in AB.TMP and in 00FF ask whether matching ignores case, since the files
  // are named in small or mixed letters.
  Find(L"A*.TMP");
  // Asks whether '?' may stand for no character: a.tmp as well as Ab.tmp.
  Find(L"a?.tmp");
  Find(L"?.tmp");
  Find(L"AB.TMP");
  Find(L".tavrin-*");
  Find(L".tavrin-crop-*-00FF.tmp");
  // This and the next two tell apart an existing folder with no match, a missing folder, and a
  // file used as a folder.
  Find(L"nomatch*");
  Find(L"none\\*");
  Find(L"a.tmp\\*");

  // The descriptor of a file only its owner reads, asked first with no room, then given to a
  // new file; the runner shows the host modes.
  DWORD needed = 0;
  SetLastError(0);
  BOOL got =
      GetFileSecurityW(H(L"private.txt").c_str(),
                       DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, nullptr, 0, &needed);
  DWORD e = GetLastError();
  printf("security no room: %d %lu needed>0 %d\n", got ? 1 : 0, got ? 0ul : (unsigned long)e,
         needed > 0 ? 1 : 0);
  // One byte less than the size just reported, and at least one byte so that data() points at real
  // storage if no size came back.
  std::vector<BYTE> small(needed > 1 ? needed - 1 : 1);
  DWORD needed2 = 0;
  SetLastError(0);
  got = GetFileSecurityW(H(L"private.txt").c_str(),
                         DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, small.data(),
                         DWORD(small.size()), &needed2);
  e = GetLastError();
  printf("security one byte short: %d %lu same need %d\n", got ? 1 : 0,
         got ? 0ul : (unsigned long)e, needed2 == needed ? 1 : 0);
  std::vector<BYTE> sd(needed ? needed : 1);
  SetLastError(0);
  // needed goes in by value as the buffer's size and by address as the result, so the call may
  // overwrite it without changing the size it was given.
  Say("security", GetFileSecurityW(H(L"private.txt").c_str(),
                                   DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                                   sd.data(), needed, &needed) != FALSE);
  SetLastError(0);
  Say("security missing",
      GetFileSecurityW(H(L"zz.tmp").c_str(), DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                       sd.data(), DWORD(sd.size()), &needed) != FALSE);
  // GetFileSecurityW returns a self-relative descriptor, one block with no outside pointers, so
  // the bytes can be handed on as they are. sd must outlive the create call.
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd.data(), FALSE};
  HANDLE secured = New(H(L"secured-private.txt"), &sa);
  Say("create new with the private descriptor", secured != INVALID_HANDLE_VALUE);
  if (secured != INVALID_HANDLE_VALUE) CloseHandle(secured);
  std::vector<BYTE> rosd(65536);
  SetLastError(0);
  Say("security read-only",
      GetFileSecurityW(H(L"ro.txt").c_str(), DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                       rosd.data(), DWORD(rosd.size()), &needed) != FALSE);
  SECURITY_ATTRIBUTES rosa = {sizeof rosa, rosd.data(), FALSE};
  secured = New(H(L"secured-ro.txt"), &rosa);
  Say("create new with the read-only descriptor", secured != INVALID_HANDLE_VALUE);
  if (secured != INVALID_HANDLE_VALUE) CloseHandle(secured);
  // A descriptor holds access rights, not file attributes. This and the next two results ask how
  // much of the read-only state went with it: the attribute, a refused write, a refused delete.
  Attr("secured read-only", H(L"secured-ro.txt"));
  w = Open(H(L"secured-ro.txt"), GENERIC_WRITE);
  Say("open existing write of the secured read-only", w != INVALID_HANDLE_VALUE);
  if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
  SetLastError(0);
  Say("delete the secured read-only", DeleteFileW(H(L"secured-ro.txt").c_str()) != FALSE);

  SetLastError(0);
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0x3FFFFC);
  Say("open process that does not exist", p != nullptr);
  SetLastError(0);
  p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
  Say("open process 0", p != nullptr);
  SetLastError(0);
  p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  Say("open this process", p != nullptr);
  DWORD code = 0;
  SetLastError(0);
  // For a process still running Windows gives STILL_ACTIVE, 259, as the code. If the open above
  // failed, the line prints 0 0 without asking.
  BOOL asked = p ? GetExitCodeProcess(p, &code) : FALSE;
  printf("exit code of this process: %d %lu\n", asked ? 1 : 0, (unsigned long)code);
  if (p) CloseHandle(p);

  if (!host || !*host) {
    printf("links: no host folder given\n");
    return;
  }
  // Z: stands for the host's root, so /tmp/x becomes Z:\tmp\x\h\. Each byte is widened by itself,
  // which suits ASCII paths only.
  std::wstring z = L"Z:";
  for (const char* c = host; *c; ++c) z += (*c == '/') ? L'\\' : wchar_t(*c);
  z += L"\\h\\";
  Attr("Z: link to a file", z + L"link-file");
  Attr("Z: link to a folder", z + L"link-dir");
  Attr("Z: dangling link", z + L"dangling");
  Attr("Z: a file", z + L"a.tmp");
  Attr("Z: through a linked folder", z + L"link-dir\\inside.txt");
}

int main(int argc, char** argv) {
  wchar_t b[MAX_PATH];
  wchar_t* p;
  // Comes first because Full's output depends on cwd; the file part returned in p is not used.
  GetFullPathNameW(L".", MAX_PATH, b, &p);
  cwd = b;
  SetLastError(0);
  Do(CreateDirectoryW(L"C:\\tavrin-probe\\d", nullptr));
  Line("mkdir d", 0, 0);
  SetLastError(0);
  Do(CreateDirectoryW(L"C:\\tavrin-probe\\d", nullptr));
  Line("mkdir d again", 0, 0);
  SetLastError(0);
  Do(CreateDirectoryW(L"C:\\", nullptr));
  Line("mkdir C:\\", 0, 0);
  SetLastError(0);
  // Besides testing the trailing separator, this makes t, which later moves use as a target and a
  // parent.
  Do(CreateDirectoryW(L"C:\\tavrin-probe\\t\\", nullptr));
  Line("mkdir trailing", 0, 0);
  SetLastError(0);
  Do(CreateDirectoryW(L"C:\\tavrin-probe\\m1\\m2", nullptr));
  Line("mkdir two levels", 0, 0);
  SetLastError(0);
  Do(CreateDirectoryW(L"", nullptr));
  Line("mkdir empty", 0, 0);
  SetLastError(0);
  Do(CreateDirectoryW(L"C:\\tavrin-probe\\e.", nullptr));
  Line("mkdir dot-ended", 0, 0);
  // Windows drops a final dot from a name, so asking for "e" shows which name was really created.
  // A missing folder would print as ffffffff.
  printf("attr e: %lx\n", (unsigned long)GetFileAttributesW(L"C:\\tavrin-probe\\e"));
#ifdef _WIN32
  FILE* f = _wfopen(L"C:\\tavrin-probe\\d\\a.jpg", L"wb");
  fputs("a", f);
  fclose(f);
  f = _wfopen(L"C:\\tavrin-probe\\d\\b.jpg", L"wb");
  fputs("b", f);
  fclose(f);
#else
  FILE* f = fopen("d/a.jpg", "wb");
  fputs("a", f);
  fclose(f);
  f = fopen("d/b.jpg", "wb");
  fputs("b", f);
  fclose(f);
#endif
  SetLastError(0);
  Do(CreateDirectoryW(L"C:\\tavrin-probe\\d\\a.jpg", nullptr));
  Line("mkdir over file", 0, 0);
  SetLastError(0);
  // a.jpg is the source of this and the next five moves, so each has to leave it in place for the
  // following one to mean anything.
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\a.jpg", L"C:\\tavrin-probe\\d\\b.jpg"));
  Line("move onto existing", 0, 0);
  SetLastError(0);
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\a.jpg", L"C:\\tavrin-probe\\t"));
  Line("move onto folder", 0, 0);
  SetLastError(0);
  // Three spellings of one file: the same text, a doubled separator, and a detour through "..".
  // They show whether the paths are resolved before being compared.
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\a.jpg", L"C:\\tavrin-probe\\d\\a.jpg"));
  Line("move onto itself", 0, 0);
  SetLastError(0);
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\a.jpg", L"C:\\tavrin-probe\\d\\\\a.jpg"));
  Line("move onto itself doubled", 0, 0);
  SetLastError(0);
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\a.jpg", L"C:\\tavrin-probe\\t\\..\\d\\a.jpg"));
  Line("move onto itself dotdot", 0, 0);
  SetLastError(0);
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\a.jpg", L"C:\\tavrin-probe\\none\\a.jpg"));
  Line("move into missing", 0, 0);
  SetLastError(0);
  Do(MoveFileW(L"C:\\tavrin-probe\\d\\zz.jpg", L"C:\\tavrin-probe\\d\\c.jpg"));
  Line("move missing source", 0, 0);
  SetLastError(0);
  Do(MoveFileW(L"C:\\tavrin-probe\\q\\zz.jpg", L"C:\\tavrin-probe\\d\\c.jpg"));
  Line("move missing source folder", 0, 0);
  SetLastError(0);
  // Takes d and its files into t, so from here on nothing is left under the old path; the
  // attribute line after it checks that the contents came along.
  Do(MoveFileW(L"C:\\tavrin-probe\\d", L"C:\\tavrin-probe\\t\\d"));
  Line("move folder", 0, 0);
  printf("attr moved: %lx\n", (unsigned long)GetFileAttributesW(L"C:\\tavrin-probe\\t\\d\\a.jpg"));
  {
    DWORD a = GetFileAttributesW(L"C:\\tavrin-probe\\zz");
    // Read in its own statement, because the order in which printf's arguments are evaluated is
    // not fixed.
    DWORD e = GetLastError();
    printf("attr missing: %lx %lu\n", (unsigned long)a, (unsigned long)e);
  }
  {
    DWORD a = GetFileAttributesW(L"C:\\tavrin-probe\\q\\zz");
    DWORD e = GetLastError();
    printf("attr missing folder: %lx %lu\n", (unsigned long)a, (unsigned long)e);
  }
  printf("attr dir: %lx\n", (unsigned long)GetFileAttributesW(L"C:\\tavrin-probe\\t"));
  Full(L"C:\\a\\..\\b");
  Full(L"b.jpg");
  // A drive letter with no separator is relative to that drive's current folder, unlike C:\b.jpg.
  Full(L"C:b.jpg");
  Full(L"C:\\a\\");
  Full(L"C:\\");
  Full(L"C:\\a\\b. ");
  Full(L"C:\\a.\\b");
  Full(L"C:\\a. \\b");
  Full(L"C:\\a\\...");
  Full(L"C:/a//b");
  Full(L"C:\\..\\..\\x");
  Full(L"C:");
  Full(L"..\\x");
  Full(L"");
  Full(L"C:\\a\\b\\.");
  Full(L"C:\\a\\ ");
  // The limit from both sides: 3 + 256 = 259 characters and the terminator just fill MAX_PATH,
  // 260, while one more character needs 261 and can't fit.
  std::wstring fits = L"C:\\" + std::wstring(256, L'f'), over = L"C:\\" + std::wstring(257, L'o');
  Full(fits.c_str());
  Full(over.c_str());
  for (const wchar_t* s :
       {L"C:\\a\\", L"C:\\", L"C:\\a/b.jpg", L"b.jpg", L"C:b.jpg", L"C:\\\\a.jpg", L""})
    printf("name [%s]: [%s]\n", U(s).c_str(), U(PathFindFileNameW(s)).c_str());
  // The order matters: the first call starts COM on this thread, the second repeats the same
  // model, and the third asks for another. Windows answers S_OK, S_FALSE and RPC_E_CHANGED_MODE.
  HRESULT h1 = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED),
          h2 = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED),
          h3 = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The step through DWORD stops a negative HRESULT from being sign-extended where unsigned long
  // has 64 bits: 80010106 would otherwise gain eight leading f's.
  printf("com: %lx %lx %lx\n", (unsigned long)(DWORD)h1, (unsigned long)(DWORD)h2,
         (unsigned long)(DWORD)h3);
  Handles(argc > 1 ? argv[1] : nullptr);
  return 0;
}
