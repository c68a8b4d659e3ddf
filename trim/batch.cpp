// The trim run: for each entry of the file list, in order, the file is moved into the backup folder
// and the crop of the moved file is written as JPEG under the entry's own path. A file's path gets
// a crop only while its untouched original lies in the backup folder; an entry whose original
// could not be put there is left as it is, and one that moved but could not be trimmed is moved
// back. The bar and the status line count the entries; a box at the end says what was not trimmed
// and why.
#include <cwchar>

#include "res/resource.h"
#include "trim/trim.h"
#include "view/view.h"

// What became of one entry, in the order the report lists them: first the reasons an entry was
// not trimmed, then the note on a trimmed one.
enum TrimOutcome {
  OUTCOME_NOT_PUT_BACK,  // moved, not trimmed, and not moved back: it is in the backup folder
  OUTCOME_APPEARED,   // a file appeared at its path meanwhile: it stays, the original is backed up
  OUTCOME_NOT_IMAGE,  // moved back
  OUTCOME_NOT_SAVED,  // moved back: the picture broken past its header, or the save failed
  OUTCOME_ALREADY_TRIMMED,
  OUTCOME_BUSY,  // another running Tavrin has it
  OUTCOME_NAME_TAKEN,
  OUTCOME_LEFT_BEHIND,  // gone from its path, one of its name in the backup folder
  OUTCOME_OWN_FOLDER,
  OUTCOME_NO_FOLDER,
  OUTCOME_DISK_FULL,
  OUTCOME_TOO_LONG,
  OUTCOME_CANNOT_MOVE,  // the file system cannot do the move
  OUTCOME_NO_PERMISSION,
  OUTCOME_IN_USE,
  OUTCOME_NOT_MOVED,
  OUTCOME_MISSING,
  OUTCOME_LINK,
  OUTCOME_FOLDER,
  OUTCOME_PADDED,  // trimmed
  OUTCOME_TRIMMED,
  OUTCOME_COUNT
};

static const wchar_t* const outcomeTexts[OUTCOME_TRIMMED] = {
    L"トリムできず、元の場所にも戻せませんでした。元のファイルはバックアップフォルダにあります。",
    L"トリムしている間に、元の場所にほかのファイルが置かれました。そのファイルはそのままにしました"
    L"。元のファイルは"
    L"バックアップフォルダにあります。",
    L"画像として読めません。元の場所に戻しました。",
    L"トリムした画像を作れません。元の場所に戻しました。画像が壊れていないか、空き容量と書き込みの"
    L"権限を確かめて"
    L"ください。",
    L"前のトリムでもうトリムしてあります。元のファイルはバックアップフォルダにあります。もう一度ト"
    L"リムする"
    L"必要はありません。",
    L"ほかの Tavrin がトリムしているところです。",
    L"バックアップフォルダに同じ名前のファイルがあります。前にトリムしたファイルでなければ、別のバ"
    L"ックアップフォルダ"
    L"を選んでください。",
    L"元の場所になく、同じ名前のファイルがバックアップフォルダにあります。前のトリムが途中で止まっ"
    L"た"
    L"ようです。バックアップフォルダを確かめてください。",
    L"バックアップフォルダがファイルと同じフォルダです。別のフォルダを選んでください。",
    L"バックアップフォルダを作れません。一つ上のフォルダがあるか確かめてください。",
    L"ディスクの空き容量が足りません。",
    L"ファイル名かパスが長すぎます。",
    L"このファイルシステムでは移動できません。",
    L"移動する権限がありません。",
    L"ほかのプログラムが使っています。閉じてからもう一度トリムしてください。",
    L"バックアップフォルダへ移動できません。",
    L"ファイルが見つかりません。",
    L"リンクです。リンクはトリムしません。",
    L"フォルダです。フォルダはトリムしません。",
    L"切り抜く範囲より小さい画像です。足りない部分は黒になりました。",
};

// The report names up to this many files for each outcome.
#define NAMES_SHOWN 5

static int outcomeCounts[OUTCOME_COUNT];
static wchar_t outcomeNames[OUTCOME_COUNT][NAMES_SHOWN][MAX_PATH];
// Every outcome's line, its names and the count of the rest, with room to spare.
static wchar_t reportText[OUTCOME_COUNT * (160 + (NAMES_SHOWN + 1) * (MAX_PATH + 8)) + 256];

// The folders this run has already rid of what stopped runs left there, each as the search for
// its temporaries (never empty, so an empty slot is a free one); a folder that drops out is only
// looked at once more.
#define FOLDERS_KEPT 8
static wchar_t cleanedFolders[FOLDERS_KEPT][2 * MAX_PATH];
static int cleanedNext;

// A security descriptor of the file being trimmed, for its crop.
static BYTE sourceSecurity[65536];

// Whether the process may still be running: one that cannot be asked (another user's) counts.
static bool ProcessRuns(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) {
    return GetLastError() != ERROR_INVALID_PARAMETER;
  }
  DWORD code = 0;
  bool runs = GetExitCodeProcess(process, &code) == FALSE || code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

// The process id in a temporary's name, ".tavrin-<kind>-<id>-...", or 0.
static DWORD OwnerOfTemporary(const wchar_t* name) {
  const wchar_t* p = name + 8;  // past ".tavrin-"
  while (*p != L'\0' && *p != L'-') {
    ++p;
  }
  if (*p != L'-' || p[1] < L'0' || p[1] > L'9') {
    return 0;
  }
  DWORD id = 0;
  for (++p; *p >= L'0' && *p <= L'9'; ++p) {
    if (id > 429496728) {
      return 0;
    }
    id = id * 10 + static_cast<DWORD>(*p - L'0');
  }
  return *p == L'-' ? id : 0;
}

// Whether a temporary matching namePattern in folderPart belongs to another running Tavrin; with
// remove, every one of a process that is not running (or is this one) is deleted.
static bool SweepTemporaries(const wchar_t* folderPart, const wchar_t* namePattern, bool remove) {
  wchar_t pattern[2 * MAX_PATH];
  StringCchPrintfW(pattern, 2 * MAX_PATH, L"%s%s", folderPart, namePattern);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD self = GetCurrentProcessId();
  bool running = false;
  do {
    DWORD owner = OwnerOfTemporary(found.cFileName);
    if (owner == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    if (owner != self && ProcessRuns(owner)) {
      running = true;
    } else if (remove) {
      wchar_t path[2 * MAX_PATH];
      StringCchPrintfW(path, 2 * MAX_PATH, L"%s%s", folderPart, found.cFileName);
      DeleteFileW(path);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return running;
}

// Before the run first writes into a folder: what a stopped run left there (a crop being written,
// a copy on its way across file systems) goes. Nothing of this process's own is in the folder
// yet, so a temporary with its id is one a stopped process of the same id left.
static void CleanFolderOnce(const wchar_t* folderPart) {
  wchar_t pattern[2 * MAX_PATH];
  StringCchPrintfW(pattern, 2 * MAX_PATH, L"%s.tavrin-*", folderPart);
  for (int i = 0; i < FOLDERS_KEPT; ++i) {
    if (std::wcscmp(cleanedFolders[i], pattern) == 0) {
      return;
    }
  }
  SweepTemporaries(folderPart, L".tavrin-*", true);
  StringCchCopyW(cleanedFolders[cleanedNext], 2 * MAX_PATH, pattern);
  cleanedNext = (cleanedNext + 1) % FOLDERS_KEPT;
}

// The original back at its path, which MoveFileW never replaces: when something is there by
// now, or the move fails, the original stays safe in the backup folder.
static int PutBack(const wchar_t* backup, const wchar_t* source, int outcome) {
  return MoveFileW(backup, source) ? outcome : OUTCOME_NOT_PUT_BACK;
}

static bool IsMissing(const wchar_t* path) {
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The reason a file operation failed, by its error, where the error tells one.
static int OutcomeOfError(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return OUTCOME_DISK_FULL;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return OUTCOME_TOO_LONG;
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_NOT_SUPPORTED: return OUTCOME_CANNOT_MOVE;
    case ERROR_ACCESS_DENIED: return OUTCOME_NO_PERMISSION;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return OUTCOME_IN_USE;
    default: return OUTCOME_NOT_MOVED;
  }
}

// Why a move into the backup folder failed, from what lies at both ends; moveError is the
// move's own error, temporaryPattern the name another running Tavrin would give this file's crop.
static int WhyNotMoved(const wchar_t* source, const wchar_t* backup, DWORD moveError,
                       const wchar_t* folderPart, const wchar_t* temporaryPattern, int32_t width,
                       int32_t height) {
  bool sourceMissing = IsMissing(source);
  if (GetFileAttributesW(backup) != INVALID_FILE_ATTRIBUTES) {
    if (sourceMissing) {
      return SweepTemporaries(folderPart, temporaryPattern, false) ? OUTCOME_BUSY
                                                                   : OUTCOME_LEFT_BEHIND;
    }
    // Trimmed by an earlier run over this list with these margins: told so, so that nobody is
    // sent to trim the crop once more.
    return IsPictureOfSize(source, width, height) ? OUTCOME_ALREADY_TRIMMED : OUTCOME_NAME_TAKEN;
  }
  if (sourceMissing) {
    return OUTCOME_MISSING;
  }
  // The file is there, so a path not found is the backup folder's.
  return moveError == ERROR_PATH_NOT_FOUND ? OUTCOME_NO_FOLDER : OutcomeOfError(moveError);
}

// The crop, written whole at temporary, takes the source path: on the disk first, then one
// rename that never replaces, so the path holds the original, the whole crop, or nothing while
// the original is in the backup folder. A file that appeared at the path meanwhile stays.
static int PutCropInPlace(const wchar_t* temporary, const wchar_t* source, const wchar_t* backup,
                          int trimmed) {
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != FALSE;
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
  }
  if (flushed && MoveFileExW(temporary, source, MOVEFILE_WRITE_THROUGH)) {
    return trimmed;
  }
  DWORD error = GetLastError();
  DeleteFileW(temporary);
  if (flushed && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    return OUTCOME_APPEARED;
  }
  return PutBack(backup, source, OUTCOME_NOT_SAVED);
}

// Backs up and trims one entry and says what became of it; name receives what the report calls
// it. The backup path holds the folder text and the file name, each of at most 259 characters,
// and the separator between them.
static int TrimEntry(HWND dialog, int index, const wchar_t* folder, int32_t width, int32_t height,
                     wchar_t* name) {
  LRESULT length = SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETTEXTLEN, index, 0);
  // A longer entry (an unquoted command-line path) would not fit the path buffers whole; it is
  // named by its place in the list.
  if (length == LB_ERR || length >= MAX_PATH) {
    StringCchPrintfW(name, MAX_PATH, L"リストの %i 番目", index + 1);
    return OUTCOME_TOO_LONG;
  }
  wchar_t source[MAX_PATH] = {};
  SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETTEXT, index, reinterpret_cast<LPARAM>(source));
  const wchar_t* fileName = PathFindFileNameW(source);
  StringCchCopyW(name, MAX_PATH, fileName[0] != L'\0' ? fileName : source);
  DWORD attributes = GetFileAttributesW(source);
  // A link is left as it is: moved, it could lead elsewhere from the backup folder, and its crop
  // would stand in for a file nobody listed.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return OUTCOME_LINK;
  }
  // A folder is never trimmed, so it is not moved either: moving a whole photo library, or the
  // folder a drive letter stands for, only to move it back is a risk with no gain.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return OUTCOME_FOLDER;
  }
  wchar_t backup[2 * MAX_PATH];
  StringCchPrintfW(backup, 2 * MAX_PATH, L"%s\\%s", folder, fileName);
  wchar_t folderPart[MAX_PATH] = {};
  StringCchCopyW(folderPart, static_cast<size_t>(fileName - source) + 1, source);
  CleanFolderOnce(folderPart);

  // The crop's name is taken before the file moves: while it stands, another Tavrin finding the
  // file gone knows it is being trimmed. It is made with the original's permissions and group, so
  // the crop is no more readable than the original.
  wchar_t temporary[2 * MAX_PATH];
  FormatCropTemporary(temporary, folderPart, fileName, GetCurrentProcessId());
  wchar_t temporaryPattern[2 * MAX_PATH];
  FormatCropTemporary(temporaryPattern, L"", fileName, 0);
  SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), sourceSecurity, FALSE};
  DWORD needed = 0;
  bool secured = GetFileSecurityW(source, DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                                  sourceSecurity, sizeof(sourceSecurity), &needed) != FALSE;
  HANDLE reserved = CreateFileW(temporary, GENERIC_WRITE, 0, secured ? &security : nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Where the original's security cannot be given (a group this process may not set), the crop
  // gets what any new file in its folder gets.
  if (reserved == INVALID_HANDLE_VALUE && secured && GetLastError() != ERROR_FILE_EXISTS) {
    reserved = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  }
  if (reserved == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (IsMissing(source)) {
      return WhyNotMoved(source, backup, error, folderPart, temporaryPattern, width, height);
    }
    // The file's folder is there, so a path not found is one too long for the platform.
    return error == ERROR_PATH_NOT_FOUND ? OUTCOME_TOO_LONG : OutcomeOfError(error);
  }
  CloseHandle(reserved);

  // A failed move leaves no copy of this file to crop from: the entry is left as it is.
  if (!MoveFileW(source, backup)) {
    DWORD error = GetLastError();
    DeleteFileW(temporary);
    return WhyNotMoved(source, backup, error, folderPart, temporaryPattern, width, height);
  }
  // The backup path named the file itself (the backup folder is the file's own folder, spelt some
  // other way): the move changed nothing and the file is still at its path.
  if (GetFileAttributesW(source) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileW(temporary);
    return OUTCOME_OWN_FOLDER;
  }
  DWORD error = GetLastError();
  // Whether the path is free cannot be told; a crop is written only where nothing is.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    DeleteFileW(temporary);
    return PutBack(backup, source, OUTCOME_NOT_MOVED);
  }
  int cropped = CropAndSaveImage(temporary, backup, width, height);
  if (cropped == CROP_SAVED || cropped == CROP_PADDED) {
    return PutCropInPlace(temporary, source, backup,
                          cropped == CROP_SAVED ? OUTCOME_TRIMMED : OUTCOME_PADDED);
  }
  DeleteFileW(temporary);
  return PutBack(backup, source, cropped == CROP_NOT_IMAGE ? OUTCOME_NOT_IMAGE : OUTCOME_NOT_SAVED);
}

static void CountOutcome(int outcome, const wchar_t* name) {
  if (outcomeCounts[outcome] < NAMES_SHOWN) {
    StringCchCopyW(outcomeNames[outcome][outcomeCounts[outcome]], MAX_PATH, name);
  }
  ++outcomeCounts[outcome];
}

static void AppendReport(const wchar_t* text) {
  int used = lstrlenW(reportText);
  int size = static_cast<int>(sizeof(reportText) / sizeof(reportText[0]));
  StringCchCopyW(reportText + used, static_cast<size_t>(size - used), text);
}

// Each outcome of the range that occurred: its count and text, then its first names.
static void AppendOutcomes(int first, int last) {
  for (int outcome = first; outcome <= last; ++outcome) {
    int count = outcomeCounts[outcome];
    if (count == 0) {
      continue;
    }
    wchar_t line[MAX_PATH + 16];
    StringCchPrintfW(line, MAX_PATH + 16, L"・%i 個：%s\n", count, outcomeTexts[outcome]);
    AppendReport(line);
    for (int i = 0; i < count && i < NAMES_SHOWN; ++i) {
      StringCchPrintfW(line, MAX_PATH + 16, L"　　%s\n", outcomeNames[outcome][i]);
      AppendReport(line);
    }
    if (count > NAMES_SHOWN) {
      StringCchPrintfW(line, MAX_PATH + 16, L"　　ほか %i 個\n", count - NAMES_SHOWN);
      AppendReport(line);
    }
  }
}

// The box after a run that could not trim every entry: how many of the list were trimmed, why
// the others were not, and the trimmed images that were smaller than the crop. A run that
// trimmed every entry says nothing more than its status line.
static void ReportOutcomes(HWND dialog, int count) {
  int trimmed = outcomeCounts[OUTCOME_TRIMMED] + outcomeCounts[OUTCOME_PADDED];
  if (trimmed == count) {
    return;
  }
  wchar_t line[MAX_PATH];
  StringCchPrintfW(line, MAX_PATH, L"%i 個のファイルのうち %i 個をトリムしました。\n", count,
                   trimmed);
  reportText[0] = L'\0';
  AppendReport(line);
  {
    StringCchPrintfW(line, MAX_PATH, L"\nトリムしなかったファイル %i 個：\n", count - trimmed);
    AppendReport(line);
    AppendOutcomes(OUTCOME_NOT_PUT_BACK, OUTCOME_FOLDER);
  }
  if (outcomeCounts[OUTCOME_PADDED] > 0) {
    AppendReport(L"\nトリムしたファイルのうち：\n");
    AppendOutcomes(OUTCOME_PADDED, OUTCOME_PADDED);
  }
  // The last line break would only add an empty line to the box.
  int used = lstrlenW(reportText);
  if (used > 0 && reportText[used - 1] == L'\n') {
    reportText[used - 1] = L'\0';
  }
  MessageBoxW(dialog, reportText, L"トリム", MB_OK | MB_ICONWARNING);
}

INT_PTR RunTrimBatch(HWND dialog) {
  const int32_t width = viewState.cropRight - viewState.cropLeft;
  const int32_t height = viewState.cropBottom - viewState.cropTop;
  int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0));
  // Nothing to cut: refused before any folder is made or any file moved. An empty list has
  // nothing to refuse.
  if (count > 0 && (width <= 0 || height <= 0)) {
    bool shown = viewState.imageWidth > 0 && viewState.imageHeight > 0;
    MessageBoxW(dialog,
                shown ? L"切り抜く範囲がありません。余白を確かめてください。"
                      : L"切り抜く範囲がありません。ファイルをダブルクリックして画像を表示してくだ"
                        L"さい。",
                L"トリム", MB_OK | MB_ICONWARNING);
    return TRUE;
  }
  wchar_t folder[MAX_PATH] = {};
  GetDlgItemTextW(dialog, IDC_BACKUPDIR, folder, MAX_PATH);
  // The 32-bit range: a list of more than 65535 entries still fills the bar exactly.
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, count);
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
  for (int i = 0; i < FOLDERS_KEPT; ++i) {
    cleanedFolders[i][0] = L'\0';
  }
  cleanedNext = 0;
  CreateDirectoryW(folder, nullptr);
  if (count > 0) {
    wchar_t backupPart[2 * MAX_PATH];
    StringCchPrintfW(backupPart, 2 * MAX_PATH, L"%s\\", folder);
    CleanFolderOnce(backupPart);
  }
  for (int outcome = 0; outcome < OUTCOME_COUNT; ++outcome) {
    outcomeCounts[outcome] = 0;
  }
  for (int i = 0; i < count; ++i) {
    wchar_t name[MAX_PATH] = {};
    CountOutcome(TrimEntry(dialog, i, folder, width, height, name), name);
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_STEPIT, 0, 0);
    wchar_t status[MAX_PATH];
    StringCchPrintfW(status, MAX_PATH, L"ファイル数 %i/%i", i + 1, count);
    SetDlgItemTextW(dialog, IDC_STATUS, status);
    // A look at the queue, so the system does not take a long run for a hung window. Nothing is
    // taken from it, so the dialog still handles no input until the run ends.
    MSG pending;
    PeekMessageW(&pending, nullptr, 0, 0, PM_NOREMOVE);
  }
  ReportOutcomes(dialog, count);
  return TRUE;
}
