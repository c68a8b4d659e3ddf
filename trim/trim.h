// Batch trimming: the trim run over the file list, cropping one image and writing the crop as JPEG,
// and the two buttons that fill in the backup folder.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The GDI+ JPEG encoder, found once at start-up (app/main.cpp) and used by every crop's save
// (defined in crop.cpp).
extern CLSID jpegEncoderClsid;

// What CropAndSaveImage did.
#define CROP_SAVED 0       // the crop is written
#define CROP_PADDED 1      // written, but the source is smaller than the region: the rest is black
#define CROP_NOT_IMAGE -1  // loadPath is no readable image; nothing is written
#define CROP_NOT_SAVED -2  // no crop could be made or written (an empty size, a failed save)

// Cuts width x height pixels at (cropLeft, cropTop) out of the image at loadPath and writes them
// as JPEG, with the source's resolution, to savePath. One of the CROP_ results.
int CropAndSaveImage(const wchar_t* savePath, const wchar_t* loadPath, int32_t width,
                     int32_t height);
// Whether the file at path is a picture of exactly width x height pixels.
bool IsPictureOfSize(const wchar_t* path, int32_t width, int32_t height);

// Where the crop of the file named name (in the folder folderPart, which ends in a separator or
// is empty) is written before it takes the file's place: a hidden name in the same folder,
// ".tavrin-crop-<process id>-<mark of the name>.tmp", which tells whose it is and which file it
// stands for. A processId of 0 gives the pattern that matches every process's. buffer holds
// 2 * MAX_PATH characters.
void FormatCropTemporary(wchar_t* buffer, const wchar_t* folderPart, const wchar_t* name,
                         DWORD processId);

// The trim run (IDOK): every entry is moved into the backup folder and its crop written at its
// own path; the progress bar and the status line follow, and a box tells what was not trimmed.
// An empty crop is refused before anything moves. TRUE; the dialog stays open.
INT_PTR RunTrimBatch(HWND dialog);

// The folder the picker opens on: the one IDC_BACKUPDIR names when it exists, else "C:\".
extern wchar_t browseStartFolder[MAX_PATH];

// IDC_BACKUPDIR starts at "C:\", and the picker has not been opened yet.
void InitBackupFolder(HWND dialog);

// IDC_BROWSE: the shell's folder picker fills IDC_BACKUPDIR; a cancel leaves it as it was. TRUE.
INT_PTR ChooseBackupFolder(HWND dialog);
// The picker over owner; 1 with the chosen folder's path in buffer (MAX_PATH characters), 0 with
// buffer empty when cancelled or when the item has no file-system path.
int BrowseForBackupFolder(HWND owner, wchar_t* buffer);
int CALLBACK BrowseCallbackProc(HWND picker, UINT message, LPARAM lParam, LPARAM data);
// IDC_SOURCEDIR: IDC_BACKUPDIR becomes the folder "old" beside the first entry. TRUE.
INT_PTR SuggestBackupFolder(HWND dialog);
