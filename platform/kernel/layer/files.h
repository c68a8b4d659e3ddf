// The kernel's door for the rooms above, on the host side of the file functions: the steps a
// move and a save share, each keeping a file whole and never replacing one it did not mean to.
//   RenameNoReplace CreateTemporaryFile
#pragma once

#include <string>

namespace plat::kernel {

// rename(2) that never replaces what is at the target: renameat2 with RENAME_NOREPLACE, or,
// where the file system lacks it, a second name given to a file and its first taken away. 0, or
// -1 with errno (EEXIST when the target is there).
int RenameNoReplace(const std::string& from, const std::string& to);

// A new empty file, open for writing (mode 0600, close-on-exec), in the host folder, named
// ".tavrin-<kind>-<process id>-XXXXXX" so that whoever finds one knows whose it is. Files of that
// kind that processes now gone left in the folder (a save or a move killed on its way) are
// removed first. The descriptor, with *name its path; -1 with errno when none can be made.
int CreateTemporaryFile(const std::string& folder, const char* kind, std::string* name);

}  // namespace plat::kernel
