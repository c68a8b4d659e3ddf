// Kernel objects behind a HANDLE: files (CreateFileW, FlushFileBuffers), folder searches
// (FindFirstFileW, FindNextFileW, FindClose) and processes (OpenProcess, GetExitCodeProcess), with
// CloseHandle; and what a file's security says of it (GetFileSecurityW), and GetCurrentProcessId.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <new>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/layer/files.h"
#include "platform/kernel/layer/paths.h"
#include "platform/kernel/src/files_internal.h"

namespace plat::kernel {
namespace {

struct KernelObject {
  enum Kind { File, Search, Process } kind;
  int fd = -1;
  bool writable = false;
  DIR* dir = nullptr;
  std::wstring pattern;
  pid_t pid = 0;
};

KernelObject* ObjectOf(HANDLE h, KernelObject::Kind kind) {
  auto* o = static_cast<KernelObject*>(h);
  if (!o || h == INVALID_HANDLE_VALUE || o->kind != kind) return nullptr;
  return o;
}

// What GetFileSecurityW hands out: the host's own terms for a file's permissions and group, in a
// block that only CreateFileW reads.
struct Descriptor {
  char tag[8];
  uint32_t information;
  uint32_t mode;
  uint32_t gid;
};
constexpr char kTag[8] = {'T', 'A', 'V', 'R', 'I', 'N', 'S', 'D'};

const Descriptor* DescriptorOf(const LPSECURITY_ATTRIBUTES sa) {
  if (!sa || !sa->lpSecurityDescriptor) return nullptr;
  const auto* d = static_cast<const Descriptor*>(sa->lpSecurityDescriptor);
  return std::memcmp(d->tag, kTag, sizeof kTag) == 0 ? d : nullptr;
}

wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }

// '*' any run of characters, '?' one, the rest compared without case, as the platform's
// searches match a name.
bool Matches(const wchar_t* pattern, const wchar_t* name) {
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*name) {
    if (*pattern == L'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == L'?' || (*pattern && Lower(*pattern) == Lower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == L'\0';
}

// Seconds and nanoseconds since 1970 as 100-nanosecond ticks since 1601.
FILETIME FileTimeOf(const struct timespec& t) {
  uint64_t ticks = (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
  return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// The next entry of the search that matches its pattern, or false when there is none.
bool NextMatch(KernelObject* o, LPWIN32_FIND_DATAW data) {
  while (dirent* e = readdir(o->dir)) {
    // "." and ".." are entries like any other, as an independent implementation of the
    // platform lists them.
    std::wstring name = WidePath(e->d_name);
    if (name.size() >= MAX_PATH || !Matches(o->pattern.c_str(), name.c_str())) continue;
    struct stat st, target;
    if (fstatat(dirfd(o->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool leads = !S_ISLNK(st.st_mode) || fstatat(dirfd(o->dir), e->d_name, &target, 0) == 0;
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = AttributesOf(e->d_name, st,
                                          !leads                ? nullptr
                                          : S_ISLNK(st.st_mode) ? &target
                                                                : &st);
    data->ftCreationTime = data->ftLastWriteTime = FileTimeOf(st.st_mtim);
    data->ftLastAccessTime = FileTimeOf(st.st_atim);
    data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    data->nFileSizeLow = DWORD(st.st_size);
    name.copy(data->cFileName, name.size());
    return true;
  }
  return false;
}

}  // namespace
}  // namespace plat::kernel

using namespace plat::kernel;

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES sa,
                          DWORD disposition, DWORD, HANDLE) {
  std::string native = HostPath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool write = (access & GENERIC_WRITE) != 0;
  int flags = (write ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
  int fd = -1;
  if (disposition == CREATE_NEW) {
    // O_EXCL refuses whatever is at the name, a link that leads nowhere included.
    fd = ::open(native.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) {
      int e = errno;
      SetLastError(e == EEXIST   ? ERROR_FILE_EXISTS
                   : e == ENOENT ? ERROR_PATH_NOT_FOUND
                                 : ErrorOf(e));
      return INVALID_HANDLE_VALUE;
    }
    if (const Descriptor* d = DescriptorOf(sa)) {
      struct stat st;
      if (fstat(fd, &st) == 0) {
        // The owner's write permission is the read-only attribute, which a new file takes from
        // its attributes (none asked here), not from a security descriptor.
        if (d->information & DACL_SECURITY_INFORMATION)
          st.st_mode = (st.st_mode & ~07777u) | (d->mode & 07777u) | S_IWUSR;
        if (d->information & GROUP_SECURITY_INFORMATION) st.st_gid = d->gid;
        st.st_uid = uid_t(-1);  // the creator owns what it makes
        KeepOwnerAndMode(fd, st);
      }
    }
  } else if (disposition == OPEN_EXISTING) {
    // Not blocking on a FIFO; only a regular file opens, as a folder does not without backup
    // semantics on the platform.
    fd = ::open(native.c_str(), flags | O_NONBLOCK);
    if (fd < 0) {
      int e = errno;
      SetLastError(e == ENOENT ? MissingError(native) : ErrorOf(e));
      return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto* o = new (std::nothrow) KernelObject{KernelObject::File};
  if (!o) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  o->fd = fd;
  o->writable = write;
  return o;
}

BOOL WINAPI FlushFileBuffers(HANDLE h) {
  KernelObject* o = ObjectOf(h, KernelObject::File);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The platform flushes only through a handle that may write.
  if (!o->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(o->fd) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE h) {
  auto* o = static_cast<KernelObject*>(h);
  // A search is ended by FindClose only.
  if (!o || h == INVALID_HANDLE_VALUE || o->kind == KernelObject::Search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool ok = o->kind != KernelObject::File || ::close(o->fd) == 0;
  delete o;
  return ok ? TRUE : FALSE;
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::wstring text = pattern;
  size_t cut = text.find_last_of(L"\\/");
  std::wstring folder = cut == std::wstring::npos ? L"." : text.substr(0, cut + 1);
  std::wstring name = cut == std::wstring::npos ? text : text.substr(cut + 1);
  std::string native = HostPath(folder.c_str());
  if (name.empty() || native.empty() || folder.find_first_of(L"*?") != std::wstring::npos) {
    SetLastError(name.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(native.c_str());
  if (!dir) {
    // A file where the folder should be is an invalid name to an independent implementation of
    // the platform; a folder missing on the way, a path not found.
    int e = errno;
    std::string bare = native;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st;
    bool file = e == ENOTDIR && stat(bare.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    SetLastError(file                          ? ERROR_INVALID_NAME
                 : e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                               : ErrorOf(e));
    return INVALID_HANDLE_VALUE;
  }
  auto* o = new (std::nothrow) KernelObject{KernelObject::Search};
  if (!o) {
    closedir(dir);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  o->dir = dir;
  o->pattern = name;
  if (!NextMatch(o, data)) {
    closedir(dir);
    delete o;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return o;
}

BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  KernelObject* o = ObjectOf(h, KernelObject::Search);
  if (!o || !data) {
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!NextMatch(o, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE h) {
  KernelObject* o = ObjectOf(h, KernelObject::Search);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  closedir(o->dir);
  delete o;
  return TRUE;
}

BOOL WINAPI GetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION information,
                             PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD needed) {
  if (!needed ||
      (information & ~DWORD(DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string native = HostPath(path);
  struct stat st;
  if (native.empty() || stat(native.c_str(), &st) != 0) {
    SetLastError(native.empty()    ? ERROR_PATH_NOT_FOUND
                 : errno == ENOENT ? MissingError(native)
                                   : ErrorOf(errno));
    return FALSE;
  }
  *needed = sizeof(Descriptor);
  if (!descriptor || length < sizeof(Descriptor)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Descriptor d;
  std::memcpy(d.tag, kTag, sizeof kTag);
  d.information = information;
  d.mode = st.st_mode & 07777u;
  d.gid = st.st_gid;
  std::memcpy(descriptor, &d, sizeof d);
  return TRUE;
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD id) {
  if (id == 0 || id > DWORD(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kill(pid_t(id), 0) != 0) {
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new (std::nothrow) KernelObject{KernelObject::Process};
  if (!o) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  o->pid = pid_t(id);
  return o;
}

// The host keeps no process object alive for a handle, so the process is asked again; an exit
// code of a process that is not this one's child cannot be read, and is 0.
BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
  KernelObject* o = ObjectOf(h, KernelObject::Process);
  if (!o || !code) {
    SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *code = kill(o->pid, 0) == 0 || errno == EPERM ? STILL_ACTIVE : 0;
  return TRUE;
}
