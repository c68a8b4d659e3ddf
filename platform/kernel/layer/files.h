// The kernel's door for the rooms above, on the host side of the file functions: the steps a
// move and a save share, each keeping a file whole and never replacing one it did not mean to.
//   RenameNoReplace CreateTemporaryFile KeepOwnerAndMode
#pragma once

#include <sys/stat.h>

#include <string>

namespace plat::kernel {

// rename(2) that never replaces what is at the target: renameat2 with RENAME_NOREPLACE, or,
// where the file system lacks it, a second name given to a file and its first taken away, or,
// where it has no hard links either (FAT), the name taken by an exclusive create and the file
// renamed over that reservation. 0, or -1 with errno (EEXIST when the target is there).
int RenameNoReplace(const std::string& from, const std::string& to);

// A new empty file, open for writing (mode 0600, close-on-exec), in the host folder, named
// ".tavrin-<kind>-<process id>-XXXXXX" so that whoever finds one knows whose it is: one a process
// now gone left (a save or a move killed on its way) is removed by the next trim run that writes
// into that folder. The descriptor, with *name its path; -1 with errno when none can be made.
int CreateTemporaryFile(const std::string& folder, const char* kind, std::string* name);

// The owner, group and mode of st given to the open file fd, as far as this process may (as mv
// keeps them); an owner of uid_t(-1) is left as it is.
void KeepOwnerAndMode(int fd, const struct stat& st);

}  // namespace plat::kernel
