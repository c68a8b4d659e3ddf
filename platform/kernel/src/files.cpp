// Files and folders: CreateDirectoryW, MoveFileW, MoveFileExW, DeleteFileW, GetFullPathNameW and
// GetFileAttributesW over the layer's path model, each failure leaving the platform's error code
// for GetLastError.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/layer/files.h"
#include "platform/kernel/layer/paths.h"
#include "platform/kernel/src/files_internal.h"
#include "platform/kernel/src/paths_internal.h"

namespace plat::kernel {

DWORD ErrorOf(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTSUP:
    case ENOSYS: return ERROR_NOT_SUPPORTED;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD AttributesOf(const std::string& name, const struct stat& own, const struct stat* target) {
  DWORD attributes = S_ISLNK(own.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  if (target && S_ISDIR(target->st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
    // The owner's write permission stands for the read-only attribute.
    if (target && !(target->st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // As an independent implementation of the platform does: names that begin with a period are
  // hidden here.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

namespace {

std::string Parent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string LastName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Both paths name one directory entry (one spelling of it through a linked folder, say): the
// platform's move of a file onto itself, which succeeds and changes nothing.
bool SameEntry(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (LastName(a) != LastName(b)) return false;
  struct stat pa, pb;
  return stat(Parent(a).c_str(), &pa) == 0 && stat(Parent(b).c_str(), &pb) == 0 &&
         pa.st_dev == pb.st_dev && pa.st_ino == pb.st_ino;
}

bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

DWORD MissingError(const std::string& path) {
  return IsFolder(Parent(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// As mv keeps them: owner and group where this process may give them (a refused owner still
// leaves the group when the process is in it), then the mode, which a change of owner may clear.
// A file system with no owners or modes (FAT) refuses both, and keeps what it has.
void KeepOwnerAndMode(int fd, const struct stat& st) {
  if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, uid_t(-1), st.st_gid) != 0) errno = 0;
  fchmod(fd, st.st_mode & 07777);
}

namespace {

// A regular file moved to another file system: copied to a temporary name beside the target,
// flushed to the disk, linked in under the target's name (which never replaces anything), and
// only then is the source removed. Interrupted at any point, the source is whole and the target
// name holds either nothing or the whole copy.
DWORD CopyAcross(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrorOf(errno);
  struct stat st;
  if (fstat(in, &st) != 0) {
    ::close(in);
    return ErrorOf(errno);
  }
  // A short name whatever the target's, so a name near the file system's limit still moves.
  std::string name;
  int out = CreateTemporaryFile(Parent(to), "move", &name);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return ErrorOf(e);
  }
  DWORD error = ERROR_SUCCESS;
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorOf(errno);
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buf.data(), size_t(n))) {
      error = ErrorOf(errno ? errno : ENOSPC);
      break;
    }
  }
  ::close(in);
  if (error == ERROR_SUCCESS) {
    KeepOwnerAndMode(out, st);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (fsync(out) != 0) error = ErrorOf(errno);
  }
  if (::close(out) != 0 && error == ERROR_SUCCESS) error = ErrorOf(errno);
  if (error == ERROR_SUCCESS && RenameNoReplace(name, to) != 0) error = ErrorOf(errno);
  if (error != ERROR_SUCCESS) {
    ::unlink(name.c_str());
    return error;
  }
  SyncFolder(Parent(to));
  if (::unlink(from.c_str()) != 0) {
    // The source stays where it was, so the move did not happen: the copy goes again.
    error = ErrorOf(errno);
    ::unlink(to.c_str());
    return error;
  }
  SyncFolder(Parent(from));
  return ERROR_SUCCESS;
}

}  // namespace

// No hard links here (FAT, exFAT, most FUSE file systems), as link(2) says it.
static bool NoHardLinks(int e) { return e == EPERM || e == ENOTSUP || e == ENOSYS || e == EMLINK; }

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a file gets a second name and loses its first, which also
  // refuses an existing target; a folder is checked first.
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str());
    if (!NoHardLinks(errno)) return -1;
    // Nor hard links: the name is taken first by an exclusive create, which refuses an existing
    // target, and the file is renamed over that reservation of its own.
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    int e = errno;
    ::unlink(to.c_str());
    errno = e;
    return -1;
  }
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

int CreateTemporaryFile(const std::string& folder, const char* kind, std::string* name) {
  const std::string prefix = std::string(".tavrin-") + kind + "-";
  std::string tmpl = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + prefix +
                     std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) *name = buf.data();
  return fd;
}

// A drive's folder is its root, which the platform never moves, however it is spelt.
static bool IsDriveFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    std::string folder = DriveFolder(letter);
    struct stat drive;
    if (!folder.empty() && stat(folder.c_str(), &drive) == 0 && drive.st_dev == st.st_dev &&
        drive.st_ino == st.st_ino)
      return true;
  }
  return false;
}

}  // namespace plat::kernel

using namespace plat::kernel;

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  std::string native = HostPath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (::mkdir(native.c_str(), 0777) == 0) return TRUE;
  int e = errno;
  SetLastError(e == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(e));
  return FALSE;
}

BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR target) { return MoveFileExW(existing, target, 0); }

BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  if (flags & ~DWORD(MOVEFILE_WRITE_THROUGH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!existing || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string from = HostPath(existing), to = HostPath(target);
  if (from.empty() || to.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(from) : ErrorOf(errno));
    return FALSE;
  }
  if (IsDriveFolder(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (SameEntry(from, to)) return TRUE;
  if (RenameNoReplace(from, to) == 0) {
    // On the disk before the call returns: both folders' entries.
    if (flags & MOVEFILE_WRITE_THROUGH) {
      SyncFolder(Parent(to));
      if (Parent(to) != Parent(from)) SyncFolder(Parent(from));
    }
    return TRUE;
  }
  int e = errno;
  if (e == ENOENT) {
    SetLastError(ERROR_PATH_NOT_FOUND);  // the source is there, so the target's folder is not
    return FALSE;
  }
  if (e == EXDEV) {
    // Across file systems the platform copies a file, but moves no folder.
    if (!S_ISREG(st.st_mode)) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
      return FALSE;
    }
    struct stat existingTarget;
    if (lstat(to.c_str(), &existingTarget) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    DWORD error = CopyAcross(from, to);
    if (error == ERROR_SUCCESS) return TRUE;
    SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return FALSE;
  }
  SetLastError(ErrorOf(e));
  return FALSE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t part = std::wstring::npos;
  std::wstring full = FullPathName(path, &part);
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // Too small a buffer is left as it was; the answer is the size needed, terminator included.
  if (!buffer || full.size() + 1 > size) return static_cast<DWORD>(full.size() + 1);
  std::memcpy(buffer, full.c_str(), (full.size() + 1) * sizeof(wchar_t));
  if (filePart) *filePart = part == std::wstring::npos ? nullptr : buffer + part;
  return static_cast<DWORD>(full.size());
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
  std::string native = HostPath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(native) : ErrorOf(errno));
    return FALSE;
  }
  // A read-only file goes too, though the platform refuses it: a stopped move across file systems
  // leaves a temporary with the read-only original's mode, which the next run's sweep must remove.
  if (S_ISDIR(st.st_mode) || ::unlink(native.c_str()) != 0) {
    SetLastError(S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
  std::string native = HostPath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(native) : ErrorOf(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  // The platform does not follow a link here: it answers for the link, with the type of what it
  // leads to.
  struct stat target;
  bool leads = !S_ISLNK(st.st_mode) || stat(native.c_str(), &target) == 0;
  return AttributesOf(LastName(native), st, !leads ? nullptr : S_ISLNK(st.st_mode) ? &target : &st);
}
