// The trim run: for each entry of the file list, in order, the file is moved into the backup folder
// and the crop of the moved file is written as JPEG under the entry's own path. A file's path gets
// a crop only while its untouched original lies in the backup folder; an entry whose original
// could not be put there is left as it is, and one that moved but could not be trimmed is moved
// back. The bar and the status line count the entries; a box at the end says what was not trimmed
// and why.
#include "res/resource.h"
#include "trim/trim.h"
#include "view/view.h"

// What became of one entry, in the order the report lists them: first the reasons an entry was
// not trimmed, then the note on a trimmed one.
enum TrimOutcome {
  OUTCOME_NOT_PUT_BACK,  // moved, not trimmed, and not moved back: it is in the backup folder
  OUTCOME_NOT_IMAGE,     // moved back
  OUTCOME_NOT_SAVED,     // moved back: the picture broken past its header, or the save failed
  OUTCOME_NAME_TAKEN,
  OUTCOME_LEFT_BEHIND,  // gone from its path, one of its name in the backup folder
  OUTCOME_OWN_FOLDER,
  OUTCOME_NO_FOLDER,
  OUTCOME_NOT_MOVED,
  OUTCOME_MISSING,
  OUTCOME_FOLDER,
  OUTCOME_TOO_LONG,
  OUTCOME_PADDED,  // trimmed
  OUTCOME_TRIMMED,
  OUTCOME_COUNT
};

static const wchar_t* const outcomeTexts[OUTCOME_TRIMMED] = {
    L"トリムできず、元の場所にも戻せませんでした。元のファイルはバックアップフォルダにあります。",
    L"画像として読めません。元の場所に戻しました。",
    L"トリムした画像を作れません。元の場所に戻しました。画像が壊れていないか、空き容量と書き込みの権限を確かめて"
    L"ください。",
    L"バックアップフォルダに同じ名前のファイルがあります。別のバックアップフォルダを選んでください。",
    L"元の場所になく、同じ名前のファイルがバックアップフォルダにあります。前のトリムが途中で止まった"
    L"ようです。バックアップフォルダを確かめてください。",
    L"バックアップフォルダがファイルと同じフォルダです。別のフォルダを選んでください。",
    L"バックアップフォルダを作れません。一つ上のフォルダがあるか確かめてください。",
    L"バックアップフォルダへ移動できません。ほかのプログラムが使っていないか、権限があるか確かめてくだ"
    L"さい。",
    L"ファイルが見つかりません。",
    L"フォルダです。フォルダはトリムしません。",
    L"パスが長すぎます。",
    L"切り抜く範囲より小さい画像です。足りない部分は黒になりました。",
};

// The report names up to this many files for each outcome.
#define NAMES_SHOWN 5

static int outcomeCounts[OUTCOME_COUNT];
static wchar_t outcomeNames[OUTCOME_COUNT][NAMES_SHOWN][MAX_PATH];
// Every outcome's line, its names and the count of the rest, with room to spare.
static wchar_t reportText[OUTCOME_COUNT * (160 + (NAMES_SHOWN + 1) * (MAX_PATH + 8)) + 256];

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

// Why a move into the backup folder failed, from what lies at both ends; moveError is the
// move's own error.
static int WhyNotMoved(const wchar_t* source, const wchar_t* backup, DWORD moveError) {
  bool sourceMissing = IsMissing(source);
  if (GetFileAttributesW(backup) != INVALID_FILE_ATTRIBUTES) {
    return sourceMissing ? OUTCOME_LEFT_BEHIND : OUTCOME_NAME_TAKEN;
  }
  if (sourceMissing) {
    return OUTCOME_MISSING;
  }
  // The file is there, so a path not found is the backup folder's.
  return moveError == ERROR_PATH_NOT_FOUND ? OUTCOME_NO_FOLDER : OUTCOME_NOT_MOVED;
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
  // A folder is never trimmed, so it is not moved either: moving a whole photo library, or the
  // folder a drive letter stands for, only to move it back is a risk with no gain.
  DWORD attributes = GetFileAttributesW(source);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return OUTCOME_FOLDER;
  }
  wchar_t backup[2 * MAX_PATH];
  StringCchPrintfW(backup, 2 * MAX_PATH, L"%s\\%s", folder, fileName);
  // A failed move leaves no copy of this file to crop from: the entry is left as it is.
  if (!MoveFileW(source, backup)) {
    return WhyNotMoved(source, backup, GetLastError());
  }
  // The backup path named the file itself (the backup folder is the file's own folder, spelt some
  // other way): the move changed nothing and the file is still at its path.
  if (GetFileAttributesW(source) != INVALID_FILE_ATTRIBUTES) {
    return OUTCOME_OWN_FOLDER;
  }
  DWORD error = GetLastError();
  // Whether the path is free cannot be told; a crop is written only where nothing is.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return PutBack(backup, source, OUTCOME_NOT_MOVED);
  }
  switch (CropAndSaveImage(source, backup, width, height)) {
    case CROP_SAVED:
      return OUTCOME_TRIMMED;
    case CROP_PADDED:
      return OUTCOME_PADDED;
    case CROP_NOT_IMAGE:
      return PutBack(backup, source, OUTCOME_NOT_IMAGE);
    default:
      return PutBack(backup, source, OUTCOME_NOT_SAVED);
  }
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
    StringCchPrintfW(line, MAX_PATH + 16, L"・%i 個: %s\n", count, outcomeTexts[outcome]);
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

// The box after a run: how many of the list were trimmed, why the others were not, and the
// trimmed images that were smaller than the crop. A run that trimmed every entry whole says
// nothing more than its status line.
static void ReportOutcomes(HWND dialog, int count) {
  int trimmed = outcomeCounts[OUTCOME_TRIMMED] + outcomeCounts[OUTCOME_PADDED];
  if (trimmed == count && outcomeCounts[OUTCOME_PADDED] == 0) {
    return;
  }
  wchar_t line[MAX_PATH];
  StringCchPrintfW(line, MAX_PATH, L"%i 個のファイルのうち %i 個をトリムしました。\n", count,
                   trimmed);
  reportText[0] = L'\0';
  AppendReport(line);
  if (trimmed < count) {
    StringCchPrintfW(line, MAX_PATH, L"\nトリムしなかったファイル %i 個:\n", count - trimmed);
    AppendReport(line);
    AppendOutcomes(OUTCOME_NOT_PUT_BACK, OUTCOME_TOO_LONG);
  }
  if (outcomeCounts[OUTCOME_PADDED] > 0) {
    AppendReport(L"\nトリムしたファイルのうち:\n");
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
  // Nothing to cut: refused before any folder is made or any file moved.
  if (width <= 0 || height <= 0) {
    MessageBoxW(dialog, L"切り抜く範囲がありません。余白を確かめてください。", L"トリム",
                MB_OK | MB_ICONWARNING);
    return TRUE;
  }
  wchar_t folder[MAX_PATH] = {};
  GetDlgItemTextW(dialog, IDC_BACKUPDIR, folder, MAX_PATH);
  int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FILELIST, LB_GETCOUNT, 0, 0));
  // The 32-bit range: a list of more than 65535 entries still fills the bar exactly.
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, count);
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
  CreateDirectoryW(folder, nullptr);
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
