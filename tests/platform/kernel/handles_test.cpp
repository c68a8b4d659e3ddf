// Kernel objects and the file calls the trim run makes around a crop: CreateFileW (CREATE_NEW and
// OPEN_EXISTING, with a descriptor from GetFileSecurityW), FlushFileBuffers, CloseHandle,
// DeleteFileW, MoveFileExW, FindFirstFileW/FindNextFileW/FindClose, OpenProcess and
// GetExitCodeProcess, and GetFileAttributesW on a link, with the error codes the platform
// documents for each; and the no-replace rename where the file system has no hard links. Where
// the documentation is silent, the answers an independent implementation of the platform gave to
// the same calls (tools/wine/files-probe.sh); where it differs from the documentation, the test
// says so.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/layer/files.h"
#include "platform/kernel/layer/paths.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using support::Exists;
using support::ReadText;
using support::WriteBytes;

class Handles : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) const { return folder_.Path(rel); }
  std::wstring W(const std::string& rel) const { return folder_.WidePath(rel); }
  support::TempFolder folder_;
};

TEST_F(Handles, CreateNewTakesAFreeNameOnlyAndOpenExistingOnlyARegularFile) {
  WriteBytes(P("there"), "x");
  symlink("nowhere", P("dangling").c_str());
  mkdir(P("dir").c_str(), 0755);
  struct Row {
    const char* name;
    DWORD disposition;
    DWORD error;  // 0: opens
  } rows[] = {
      {"new", CREATE_NEW, 0},
      {"there", CREATE_NEW, ERROR_FILE_EXISTS},
      {"dangling", CREATE_NEW, ERROR_FILE_EXISTS},  // a link is something at the name
      {"missing/new", CREATE_NEW, ERROR_PATH_NOT_FOUND},
      {"dir", CREATE_NEW, ERROR_FILE_EXISTS},           // observed
      {"there/new", CREATE_NEW, ERROR_PATH_NOT_FOUND},  // observed
      {"there", OPEN_EXISTING, 0},
      {"absent", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing/absent", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"dir", OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder opens only with backup semantics
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) +
                 (r.disposition == CREATE_NEW ? " CREATE_NEW" : " OPEN_EXISTING"));
    SetLastError(0);
    HANDLE h = CreateFileW(W(r.name).c_str(), GENERIC_WRITE, 0, nullptr, r.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r.error == 0) {
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      EXPECT_TRUE(FlushFileBuffers(h));
      EXPECT_TRUE(CloseHandle(h));
    } else {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), r.error);
    }
  }
  EXPECT_EQ(ReadText(P("there")), "x") << "opening writes nothing";
  EXPECT_EQ(ReadText(P("new")), "");
  // Flushing needs a handle that may write; a closed or wrong handle is refused.
  HANDLE reader = CreateFileW(W("there").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// The descriptor GetFileSecurityW gives carries the file's permissions and group to a new file;
// too small a buffer is told with the size it takes.
TEST_F(Handles, ADescriptorGivesANewFileTheOriginalsPermissionsAndGroup) {
  WriteBytes(P("original"), "x");
  chmod(P("original").c_str(), 0640);
  gid_t group = geteuid() == 0 ? 4 : getegid();
  if (chown(P("original").c_str(), uid_t(-1), group) != 0) group = getegid();
  DWORD needed = 0;
  unsigned char small[4];
  EXPECT_FALSE(GetFileSecurityW(W("original").c_str(),
                                DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, small,
                                sizeof small, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, sizeof small);
  std::vector<unsigned char> descriptor(needed);
  ASSERT_TRUE(GetFileSecurityW(W("original").c_str(),
                               DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                               descriptor.data(), needed, &needed));
  SECURITY_ATTRIBUTES sa = {sizeof sa, descriptor.data(), FALSE};
  mode_t mask = umask(077);  // the descriptor, not the mask, decides
  HANDLE h = CreateFileW(W("crop").c_str(), GENERIC_WRITE, 0, &sa, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  umask(mask);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(P("crop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_FALSE(GetFileSecurityW(W("absent").c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                needed, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Handles, MoveFileExNeverReplacesAndDeleteFileTakesNoFolder) {
  WriteBytes(P("a"), "a");
  WriteBytes(P("b"), "b");
  mkdir(P("dir").c_str(), 0755);
  EXPECT_FALSE(MoveFileExW(W("a").c_str(), W("b").c_str(), MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MoveFileExW(W("a").c_str(), W("c").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER))
      << "replacing is never asked for, so not built";
  EXPECT_TRUE(MoveFileExW(W("a").c_str(), W("c").c_str(), MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadText(P("c")), "a");
  EXPECT_EQ(ReadText(P("b")), "b");
  EXPECT_FALSE(DeleteFileW(W("dir").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(W("a").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(DeleteFileW(W("c").c_str()));
  symlink("b", P("link").c_str());
  EXPECT_TRUE(DeleteFileW(W("link").c_str())) << "a link goes, not what it leads to";
  EXPECT_EQ(ReadText(P("b")), "b");
}

// A link answers for itself, as a reparse point with the type of what it leads to; a path through
// a linked folder is an ordinary path.
TEST_F(Handles, ALinkIsAReparsePoint) {
  WriteBytes(P("file"), "x");
  mkdir(P("dir").c_str(), 0755);
  WriteBytes(P("dir/in"), "y");
  symlink("file", P("to-file").c_str());
  symlink("dir", P("to-dir").c_str());
  symlink("nowhere", P("dangling").c_str());
  EXPECT_EQ(GetFileAttributesW(W("to-file").c_str()),
            DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(W("to-dir").c_str()),
            DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(W("dangling").c_str()),
            DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(W("to-dir/in").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(W("file").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

std::vector<std::string> Found(const std::wstring& pattern, DWORD* error) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return names;
  }
  do names.push_back(plat::base::ToUtf8(data.cFileName));
  while (FindNextFileW(h, &data));
  *error = GetLastError();
  EXPECT_TRUE(FindClose(h));
  std::sort(names.begin(), names.end());
  return names;
}

// '*' and '?' match as the platform matches a name, without case; "." and ".." come like any other
// entry, as observed.
TEST_F(Handles, FindFirstFileMatchesTheLastNamesPattern) {
  for (const char* n : {".tavrin-crop-12-ab.tmp", ".tavrin-save-7-x", ".TAVRIN-move-9-y", "a.jpg",
                        "b.JPG", "ab.jpg"})
    WriteBytes(P(n), "x");
  mkdir(P(".tavrin-dir").c_str(), 0755);
  struct Row {
    std::string pattern;
    std::vector<std::string> names;
    DWORD error;
  } rows[] = {
      {".tavrin-*",
       {".TAVRIN-move-9-y", ".tavrin-crop-12-ab.tmp", ".tavrin-dir", ".tavrin-save-7-x"},
       ERROR_NO_MORE_FILES},
      {".tavrin-crop-*-ab.tmp", {".tavrin-crop-12-ab.tmp"}, ERROR_NO_MORE_FILES},
      {"?.jpg", {"a.jpg", "b.JPG"}, ERROR_NO_MORE_FILES},
      {"*",
       {".", "..", ".TAVRIN-move-9-y", ".tavrin-crop-12-ab.tmp", ".tavrin-dir", ".tavrin-save-7-x",
        "a.jpg", "ab.jpg", "b.JPG"},
       ERROR_NO_MORE_FILES},
      {"none*", {}, ERROR_FILE_NOT_FOUND},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    DWORD error = 0;
    EXPECT_EQ(Found(W(r.pattern), &error), r.names);
    EXPECT_EQ(error, r.error);
  }
  DWORD error = 0;
  EXPECT_TRUE(Found(W("missing/*"), &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_PATH_NOT_FOUND));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(W("a.jpg").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 1u);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(CloseHandle(h)) << "a search ends with FindClose only";
  EXPECT_TRUE(FindClose(h));
}

TEST_F(Handles, OpenProcessTellsARunningProcessFromOneThatIsGone) {
  pid_t running = fork();
  if (running == 0) {
    for (;;) pause();
  }
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(running));
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_TRUE(CloseHandle(h));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(gone)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
}

// Where the file system has no hard links and no RENAME_NOREPLACE (FAT through FUSE), the rename
// still never replaces: its name is reserved by an exclusive create. The test mounts its own FAT
// image and removes the mount.
TEST_F(Handles, RenameNoReplaceHoldsWithoutHardLinks) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here, so no FUSE mount";
  const std::string image = P("fat.img"), mount = P("fat");
  mkdir(mount.c_str(), 0755);
  if (system(("PATH=$PATH:/usr/sbin:/sbin; mkfs.vfat -C '" + image +
              "' 4096 >/dev/null 2>&1 && fusefat -o rw+ '" + image + "' '" + mount +
              "' >/dev/null 2>&1")
                 .c_str()) != 0)
    GTEST_SKIP()
        << "fusefat and mkfs.vfat (./dev test installs them) would not mount a FAT image here";
  struct Unmount {
    std::string at;
    ~Unmount() { (void)!system(("fusermount -u '" + at + "'").c_str()); }
  } unmount{mount};
  WriteBytes(mount + "/a", "a");
  WriteBytes(mount + "/b", "b");
  ASSERT_NE(link((mount + "/a").c_str(), (mount + "/c").c_str()), 0)
      << "this FAT has hard links after all";
  EXPECT_EQ(plat::kernel::RenameNoReplace(mount + "/a", mount + "/b"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadText(mount + "/a"), "a");
  EXPECT_EQ(ReadText(mount + "/b"), "b");
  EXPECT_EQ(plat::kernel::RenameNoReplace(mount + "/a", mount + "/c"), 0);
  EXPECT_EQ(ReadText(mount + "/c"), "a");
  EXPECT_NE(access((mount + "/a").c_str(), F_OK), 0);
  // A copy from another file system lands the same way.
  WriteBytes(P("d"), "d");
  EXPECT_TRUE(MoveFileW(W("d").c_str(), plat::kernel::WidePath(mount + "/d").c_str()));
  EXPECT_EQ(ReadText(mount + "/d"), "d");
  WriteBytes(P("e"), "e");
  EXPECT_FALSE(MoveFileW(W("e").c_str(), plat::kernel::WidePath(mount + "/d").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadText(mount + "/d"), "d");
  EXPECT_EQ(ReadText(P("e")), "e");
}

// What the probe showed beyond the cases above.
class Observed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(Host("sub").c_str(), 0777), 0);
    WriteBytes(Host("a.tmp"), "a");
    ASSERT_EQ(symlink("nowhere", Host("dangling").c_str()), 0);
  }
  std::string Host(const std::string& name) const { return folder_.Path(name); }
  std::wstring Path(const std::string& name) const { return folder_.WidePath(name); }
  HANDLE New(const std::string& name, LPSECURITY_ATTRIBUTES sa = nullptr) const {
    SetLastError(0);
    return CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  HANDLE Open(const std::string& name, DWORD access) const {
    SetLastError(0);
    return CreateFileW(Path(name).c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  // Every name a search finds with its attributes (sorted: no order is promised), and the error
  // that ended it; or "none <error>".
  std::string Listed(const std::string& pattern) const {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(Path(pattern).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return "none " + std::to_string(GetLastError());
    std::vector<std::string> names;
    const DWORD shown = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY |
                        FILE_ATTRIBUTE_REPARSE_POINT;
    do {
      char a[16];
      snprintf(a, sizeof a, "=%x", unsigned(d.dwFileAttributes & shown));
      names.push_back(plat::base::ToUtf8(d.cFileName) + a);
    } while (FindNextFileW(h, &d));
    DWORD end = GetLastError();
    EXPECT_TRUE(FindClose(h));
    std::sort(names.begin(), names.end());
    std::string all;
    for (auto& n : names) all += (all.empty() ? "" : " ") + n;
    return all + "; end " + std::to_string(end);
  }

  support::TempFolder folder_;
};

TEST_F(Observed, AWriteThroughMoveNeverReplacesALinkThatLeadsNowhereEither) {
  WriteBytes(Host("crop.tmp"), "crop");
  // A link at the target is an entry that exists, so the move without MOVEFILE_REPLACE_EXISTING
  // fails, as documented; the independent implementation replaced it (observed), which would let
  // a crop take the place of a link that appeared at a listed path.
  for (const char* target : {"a.tmp", "dangling"}) {
    SetLastError(0);
    EXPECT_FALSE(
        MoveFileExW(Path("crop.tmp").c_str(), Path(target).c_str(), MOVEFILE_WRITE_THROUGH))
        << target;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << target;
  }
  struct stat st;
  EXPECT_TRUE(lstat(Host("dangling").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadText(Host("a.tmp")), "a");
  EXPECT_TRUE(MoveFileExW(Path("crop.tmp").c_str(), Path("b.jpg").c_str(), MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadText(Host("b.jpg")), "crop");
  EXPECT_FALSE(Exists(Host("crop.tmp")));
}

// The platform refuses a read-only file (documented, and observed); the layer deletes it, because
// the temporary a move across file systems was making of a read-only file, stopped, has that
// file's mode, and the next run's sweep must remove it.
TEST_F(Observed, DeleteFileTakesAReadOnlyFileUnlikeThePlatform) {
  WriteBytes(Host(".tavrin-move-5-abc"), "r");
  ASSERT_EQ(chmod(Host(".tavrin-move-5-abc").c_str(), 0444), 0);
  EXPECT_NE(GetFileAttributesW(Path(".tavrin-move-5-abc").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(DeleteFileW(Path(".tavrin-move-5-abc").c_str()));
  EXPECT_FALSE(Exists(Host(".tavrin-move-5-abc")));
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(Path("none/zz.tmp").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(DeleteFileW(Path("dangling").c_str()));
  EXPECT_FALSE(Exists(Host("dangling")));
}

TEST_F(Observed, ASearchMatchesAsObservedAndItsEntriesAnswerAsGetFileAttributesW) {
  WriteBytes(Host("Ab.tmp"), "ab");
  WriteBytes(Host(".tavrin-crop-12-00ff.tmp"), "c");
  WriteBytes(Host(".tavrin-move-5-abc"), "m");
  WriteBytes(Host("sub/inside"), "i");
  ASSERT_EQ(symlink("sub", Host("link-dir").c_str()), 0);
  ASSERT_EQ(symlink("a.tmp", Host("link-file").c_str()), 0);
  // Each answer as the independent implementation gave it, but for the links to a file and the
  // one that leads nowhere: it reports those as plain files; the documentation says a symbolic
  // link has FILE_ATTRIBUTE_REPARSE_POINT, as GetFileAttributesW here says of it.
  struct Row {
    const char* pattern;
    const char* found;
  } rows[] = {
      {"*",
       "..=10 .=10 .tavrin-crop-12-00ff.tmp=2 .tavrin-move-5-abc=2 Ab.tmp=0 a.tmp=0 dangling=400 "
       "link-dir=410 link-file=400 sub=10; end 18"},
      {"A*.TMP", "Ab.tmp=0 a.tmp=0; end 18"},
      {"a?.tmp", "Ab.tmp=0; end 18"},
      {"?.tmp", "a.tmp=0; end 18"},
      {"AB.TMP", "Ab.tmp=0; end 18"},
      {".tavrin-*", ".tavrin-crop-12-00ff.tmp=2 .tavrin-move-5-abc=2; end 18"},
      {".tavrin-crop-*-00FF.tmp", ".tavrin-crop-12-00ff.tmp=2; end 18"},
      {"nomatch*", "none 2"},
      {"none/*", "none 3"},
      {"a.tmp/*", "none 123"},
  };
  for (const Row& r : rows) EXPECT_EQ(Listed(r.pattern), r.found) << r.pattern;
  for (const char* name : {"link-dir", "link-file", "dangling", "a.tmp", "sub"}) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(Path(name).c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(d.dwFileAttributes, GetFileAttributesW(Path(name).c_str())) << name;
    FindClose(h);
  }
}

TEST_F(Observed, ASecurityDescriptorGivesANewFileItsOriginalsPermissionsButNotReadOnly) {
  WriteBytes(Host("private.jpg"), "p");
  ASSERT_EQ(chmod(Host("private.jpg").c_str(), 0640), 0);
  WriteBytes(Host("ro.jpg"), "r");
  ASSERT_EQ(chmod(Host("ro.jpg").c_str(), 0444), 0);
  const SECURITY_INFORMATION asked = DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
  DWORD needed = 0;
  SetLastError(0);
  EXPECT_FALSE(GetFileSecurityW(Path("private.jpg").c_str(), asked, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, 0u);
  std::vector<BYTE> small(needed - 1);
  DWORD again = 0;
  EXPECT_FALSE(GetFileSecurityW(Path("private.jpg").c_str(), asked, small.data(),
                                DWORD(small.size()), &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(again, needed);
  SetLastError(0);
  EXPECT_FALSE(GetFileSecurityW(Path("zz.jpg").c_str(), asked, small.data(), 0, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The owner's write permission is the read-only attribute, which a new file takes from its
  // attributes, not from a descriptor (documented). The independent implementation made the new
  // file of a read-only original read-only (observed), which DeleteFileW then refused; here a
  // crop's temporary made read-only could not be opened again to be flushed, but by root.
  struct Row {
    const char* original;
    const char* made;
    mode_t mode;
  } rows[] = {{"private.jpg", "private.tmp", 0640}, {"ro.jpg", "ro.tmp", 0644}};
  for (const Row& r : rows) {
    std::vector<BYTE> sd(needed * 4);
    ASSERT_TRUE(
        GetFileSecurityW(Path(r.original).c_str(), asked, sd.data(), DWORD(sd.size()), &again))
        << r.original;
    SECURITY_ATTRIBUTES sa = {sizeof sa, sd.data(), FALSE};
    HANDLE h = New(r.made, &sa);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << r.made;
    CloseHandle(h);
    struct stat st;
    ASSERT_EQ(stat(Host(r.made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.mode) << r.made;
    EXPECT_EQ(GetFileAttributesW(Path(r.made).c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << r.made;
    EXPECT_TRUE(DeleteFileW(Path(r.made).c_str())) << r.made;
  }
}

}  // namespace
