// The kernel's door for the rooms above: how the Windows paths the program builds land on this
// system and how this system's paths become wide text, and the start-up's command line and
// instance handle.
//   HostPath WidePath HeldCharacter FullPathName TakeOptions BuildCommandLine ProgramInstance
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::kernel {

// The one translation of a wide path into the host file it names; every layer function that
// opens, saves, moves, creates, queries or lists a file goes through it, so the same text always
// reaches the same file. Both '\' and '/' separate, doubled ones collapse, and "." and ".." are
// resolved by text (never through a link on the host). The result is absolute; a trailing
// separator is kept, so it names only a folder.
// - Drive paths: C: is the user's home folder unless TAVRIN_DRIVE_C names another, Z: is "/",
//   another letter X: the folder named by TAVRIN_DRIVE_X. Their names follow the platform's
//   text normalisation (as FullPathName). "C:photos" is relative to C:'s current folder.
// - Every other path is on the current drive, Z:, and its names are kept exactly as written:
//   one that begins with a separator is a host path, any other is relative to the current folder.
// - In a name, U+F000 + c is the character c that a Windows name cannot hold (U+F05C a
//   backslash, U+F03A a colon ...) and U+DC80-U+DCFF are the bytes 0x80-0xFF (see WidePath).
// Empty when the path names no host file: null or empty, a drive with no folder, a character no
// host name holds (another lone surrogate, past U+10FFFF).
std::string HostPath(const wchar_t* path);

// The wide text of a host path (or of one name), for every host path that becomes wide: drops,
// the command line, the folder picker's names, the current folder. '/' stays; each character
// inside a name that a Windows name cannot hold (a control character U+0001-U+001F, or one of
// <>:"\|?*) becomes U+F000 + its code (the private-use mapping POSIX layers on Windows use for
// characters Windows forbids), so a name never splits; a byte that is not part of well-formed
// UTF-8 (and each byte of those private-use characters' own encodings) becomes the lone surrogate
// U+DC00 + byte. HostPath turns each back, so every host file has one wide path and
// HostPath(WidePath(p)) == p for every absolute p without empty, "." or ".." names.
std::wstring WidePath(const std::string& hostPath);

// The character a host name holds where its wide text has c: the character a private-use stand-in
// (above) stands for, c itself otherwise. What draws a name shows that character.
uint32_t HeldCharacter(wchar_t c);

// GetFullPathNameW's answer: relative paths resolved against the current folder (a drive-relative
// "C:a.jpg" against that drive's), "." and ".." removed, '/' and '\' both separators, doubled
// ones collapsed, a trailing separator kept. Drive paths come out as "C:\a\b", their names
// normalised as the platform documents (a name's one trailing period, and the last name's
// trailing periods and blanks, dropped); rooted and relative ones, which lie on the current drive
// Z:, as "/a/b" with every name as written. What comes from the host (the current folders) is
// WidePath's text. *filePart is the index of the last component, npos when the path ends in a
// separator. Empty for an empty path or a character no host name holds.
std::wstring FullPathName(const wchar_t* path, size_t* filePart);

// What a Linux command line asks of main: "--help" or "--version" anywhere before "--" is
// answered by main itself; "--" (the first one) ends the options and is dropped. Every other
// argument, "-x" or "--foo" too, is the program's own and lands in args in its order.
enum class Asked { kRun, kHelp, kVersion };
Asked TakeOptions(const std::vector<std::string>& argv, std::vector<std::string>* args);

// The command line a Windows program is handed after its own name, rebuilt from main's arguments
// (those after the program's name): joined by single blanks, an argument that holds a blank or a
// tab, or is empty, enclosed in double quotes, so a quoted path with blanks arrives in its quotes.
// An argument that begins with a drive letter is Windows text; any other is a host path
// (WidePath), as a file manager or a shell hands one over.
std::wstring BuildCommandLine(const std::vector<std::string>& args);

// The instance handle main hands to wWinMain (fixed, not null); GetModuleHandleW(nullptr) gives it.
HINSTANCE ProgramInstance();

}  // namespace plat::kernel
