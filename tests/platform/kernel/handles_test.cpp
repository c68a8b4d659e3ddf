// The functions that put a crop in place and sweep what a stopped run left: CreateFileW,
// FlushFileBuffers, MoveFileExW, DeleteFileW, FindFirstFileW, GetFileSecurityW, OpenProcess and
// GetExitCodeProcess, with the answers an independent implementation of the platform gave to the
// same calls (tools/wine/files-probe.sh, one line per behaviour), and the documentation where
// the two differ.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/kernel.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using support::Exists;
using support::ReadText;
using support::WriteBytes;

class Handles : public ::testing::Test {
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
  std::string Find(const std::string& pattern) const {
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

TEST_F(Handles, CreateNewTakesOnlyAFreeNameAndTellsWhatStopsIt) {
  WriteBytes(Host("file"), "f");
  struct Row {
    const char* name;
    DWORD error;
  } rows[] = {
      {"a.tmp", ERROR_FILE_EXISTS},
      {"sub", ERROR_FILE_EXISTS},
      // Not followed: the link is at the name (and nothing is made where it leads).
      {"dangling", ERROR_FILE_EXISTS},
      {"none/x.tmp", ERROR_PATH_NOT_FOUND},
      {"file/x.tmp", ERROR_PATH_NOT_FOUND},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(New(r.name), INVALID_HANDLE_VALUE) << r.name;
    EXPECT_EQ(GetLastError(), r.error) << r.name;
  }
  EXPECT_FALSE(Exists(Host("nowhere")));
  EXPECT_EQ(ReadText(Host("a.tmp")), "a");
  HANDLE h = New("new.tmp");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadText(Host("new.tmp")), "");
}

TEST_F(Handles, OpenExistingOpensARegularFileAndOnlyAWritableHandleFlushes) {
  struct Row {
    const char* name;
    DWORD error;
  } rows[] = {
      // A folder opens only with backup semantics, which the program does not ask for.
      {"sub", ERROR_ACCESS_DENIED},
      {"zz.tmp", ERROR_FILE_NOT_FOUND},
      {"none/zz.tmp", ERROR_PATH_NOT_FOUND},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Open(r.name, GENERIC_WRITE), INVALID_HANDLE_VALUE) << r.name;
    EXPECT_EQ(GetLastError(), r.error) << r.name;
  }
  // FlushFileBuffers needs a handle with GENERIC_WRITE, as documented and observed.
  HANDLE r = Open("a.tmp", GENERIC_READ);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(r);
  HANDLE w = Open("a.tmp", GENERIC_WRITE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FlushFileBuffers(w));
  CloseHandle(w);
  EXPECT_EQ(ReadText(Host("a.tmp")), "a");
}

TEST_F(Handles, AWriteThroughMoveNeverReplacesALinkThatLeadsNowhereEither) {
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

TEST_F(Handles, DeleteFileTakesFilesAndLinksButNoFolderNorReadOnlyFile) {
  WriteBytes(Host("ro.tmp"), "r");
  ASSERT_EQ(chmod(Host("ro.tmp").c_str(), 0444), 0);
  ASSERT_EQ(symlink("a.tmp", Host("link").c_str()), 0);
  struct Row {
    const char* name;
    DWORD error;
  } rows[] = {
      {"sub", ERROR_ACCESS_DENIED},
      // Documented, and observed: the read-only attribute must go first.
      {"ro.tmp", ERROR_ACCESS_DENIED},
      {"zz.tmp", ERROR_FILE_NOT_FOUND},
      {"none/zz.tmp", ERROR_PATH_NOT_FOUND},
  };
  for (const Row& r : rows) {
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(Path(r.name).c_str())) << r.name;
    EXPECT_EQ(GetLastError(), r.error) << r.name;
  }
  EXPECT_EQ(ReadText(Host("ro.tmp")), "r");
  EXPECT_TRUE(DeleteFileW(Path("link").c_str()));
  EXPECT_TRUE(DeleteFileW(Path("dangling").c_str()));
  EXPECT_FALSE(Exists(Host("link")));
  EXPECT_EQ(ReadText(Host("a.tmp")), "a");
  EXPECT_TRUE(DeleteFileW(Path("a.tmp").c_str()));
  EXPECT_FALSE(Exists(Host("a.tmp")));
}

TEST_F(Handles, ASearchMatchesAsObservedAndItsEntriesAnswerAsGetFileAttributesW) {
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
  for (const Row& r : rows) EXPECT_EQ(Find(r.pattern), r.found) << r.pattern;
  for (const char* name : {"link-dir", "link-file", "dangling", "a.tmp", "sub"}) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(Path(name).c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(d.dwFileAttributes, GetFileAttributesW(Path(name).c_str())) << name;
    FindClose(h);
  }
}

TEST_F(Handles, ASecurityDescriptorGivesANewFileItsOriginalsPermissionsButNotReadOnly) {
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
  // attributes, not from a descriptor (documented; the independent implementation made the crop
  // of a read-only file read-only, so that DeleteFileW then refused it).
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

TEST(Processes, OnlyARunningProcessOpensAndItIsStillActive) {
  // No process has the id (beyond this system's pid range), and 0 (the idle process) is refused
  // alike: ERROR_INVALID_PARAMETER, observed.
  for (DWORD id : {DWORD(0x3FFFFC), DWORD(0)}) {
    SetLastError(0);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id), nullptr) << id;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << id;
  }
  HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(CloseHandle(self));
}

}  // namespace
