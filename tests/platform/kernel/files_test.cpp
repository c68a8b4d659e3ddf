// Files and folders through the path model: CreateDirectoryW, MoveFileW, GetFullPathNameW and
// GetFileAttributesW with the error codes an independent implementation of the platform gave for
// the same calls (driven from outside: one probe line per behaviour), and the documented rules
// where it was not asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/layer/utf8.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/layer/paths.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using support::ReadText;
using support::WriteBytes;

// Anything at the name, a link that leads nowhere included.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

size_t Entries(const std::string& dir) {
  std::string cmd = "ls -A '" + dir + "' | wc -l";
  FILE* p = popen(cmd.c_str(), "r");
  size_t n = 0;
  if (p) {
    if (fscanf(p, "%zu", &n) != 1) n = 0;
    pclose(p);
  }
  return n;
}

// C: is a fresh temporary folder for each test; the current folder is restored afterwards.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(c_.empty());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
  }
  void TearDown() override { ASSERT_EQ(chdir(cwd_.c_str()), 0); }
  std::string C(const std::string& rel) const { return c_ + "/" + rel; }

  support::TempFolder folder_;
  const std::string& c_ = folder_.path();
  support::DriveC drive_{c_};
  std::string cwd_;
};

TEST_F(Files, CreateDirectoryMakesOneLevelAndNamesWhatStopsIt) {
  ASSERT_EQ(mkdir(C("there").c_str(), 0777), 0);
  WriteBytes(C("file"), "x");
  struct Row {
    const wchar_t* path;
    BOOL ok;
    DWORD error;
  };
  const Row rows[] = {
      {L"C:\\there", FALSE, ERROR_ALREADY_EXISTS},
      {L"C:\\file", FALSE, ERROR_ALREADY_EXISTS},
      {L"C:\\", FALSE, ERROR_ALREADY_EXISTS},
      {L"C:\\new\\", TRUE, 0},
      {L"C:/other", TRUE, 0},
      {L"C:\\m1\\m2", FALSE, ERROR_PATH_NOT_FOUND},
      {L"", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const Row& r : rows) {
    SetLastError(0);
    EXPECT_EQ(CreateDirectoryW(r.path, nullptr), r.ok) << plat::base::ToUtf8(r.path);
    if (!r.ok) {
      EXPECT_EQ(GetLastError(), r.error) << plat::base::ToUtf8(r.path);
    }
  }
  EXPECT_TRUE(IsDir(C("new")));
  EXPECT_TRUE(IsDir(C("other")));
  EXPECT_FALSE(Exists(C("m1")));
  EXPECT_EQ(ReadText(C("file")), "x");
}

TEST_F(Files, MoveNeverReplacesAndTellsAMissingFileFromAMissingFolder) {
  ASSERT_EQ(mkdir(C("d").c_str(), 0777), 0);
  WriteBytes(C("d/a.jpg"), "original");
  WriteBytes(C("d/b.jpg"), "other");
  struct Row {
    const wchar_t* from;
    const wchar_t* to;
    DWORD error;
  };
  const Row rows[] = {
      {L"C:\\d\\a.jpg", L"C:\\d\\b.jpg", ERROR_ALREADY_EXISTS},
      {L"C:\\d\\a.jpg", L"C:\\d", ERROR_ALREADY_EXISTS},
      {L"C:\\d\\a.jpg", L"C:\\missing\\a.jpg", ERROR_PATH_NOT_FOUND},
      {L"C:\\d\\none.jpg", L"C:\\d\\c.jpg", ERROR_FILE_NOT_FOUND},
      {L"C:\\nowhere\\a.jpg", L"C:\\d\\c.jpg", ERROR_PATH_NOT_FOUND},
  };
  for (const Row& r : rows) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileW(r.from, r.to)) << plat::base::ToUtf8(r.to);
    EXPECT_EQ(GetLastError(), r.error) << plat::base::ToUtf8(r.to);
  }
  EXPECT_EQ(ReadText(C("d/a.jpg")), "original");
  EXPECT_EQ(ReadText(C("d/b.jpg")), "other");
  EXPECT_EQ(Entries(C("d")), 2u);
  EXPECT_FALSE(Exists(C("d/c.jpg")));
}

TEST_F(Files, MovingOntoItselfSucceedsAndMovesNothing) {
  ASSERT_EQ(mkdir(C("d").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(C("e").c_str(), 0777), 0);
  WriteBytes(C("d/a.jpg"), "original");
  ASSERT_EQ(symlink(C("d").c_str(), C("link").c_str()), 0);
  ASSERT_EQ(link(C("d/a.jpg").c_str(), C("e/a.jpg").c_str()), 0);
  for (const wchar_t* to : {L"C:\\d\\a.jpg", L"C:\\d\\\\a.jpg", L"C:/d/./a.jpg",
                            L"C:\\e\\..\\d\\a.jpg", L"C:\\link\\a.jpg"}) {
    EXPECT_TRUE(MoveFileW(L"C:\\d\\a.jpg", to)) << plat::base::ToUtf8(to);
    EXPECT_EQ(ReadText(C("d/a.jpg")), "original") << plat::base::ToUtf8(to);
  }
  // A second name of the same file is another entry: it is there, so nothing is replaced.
  EXPECT_FALSE(MoveFileW(L"C:\\d\\a.jpg", L"C:\\e\\a.jpg"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(Exists(C("d/a.jpg")));
}

TEST_F(Files, MoveTakesFilesAndFoldersWithTheirContent) {
  ASSERT_EQ(mkdir(C("d").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(C("d/sub").c_str(), 0777), 0);
  WriteBytes(C("d/sub/x.jpg"), "x");
  WriteBytes(C("a.jpg"), "a");
  ASSERT_EQ(mkdir(C("backup").c_str(), 0777), 0);
  EXPECT_TRUE(MoveFileW(L"C:\\a.jpg", L"C:\\backup\\\\a.jpg"));
  EXPECT_TRUE(MoveFileW(L"C:\\d", L"C:\\backup\\d"));
  EXPECT_FALSE(Exists(C("a.jpg")));
  EXPECT_FALSE(Exists(C("d")));
  EXPECT_EQ(ReadText(C("backup/a.jpg")), "a");
  EXPECT_EQ(ReadText(C("backup/d/sub/x.jpg")), "x");
}

// /dev/shm is another file system than /tmp wherever both exist.
TEST_F(Files, AcrossFileSystemsAFileIsCopiedWholeAndAFolderStays) {
  struct stat shm, tmp;
  if (stat("/dev/shm", &shm) != 0 || stat(c_.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second file system";
  support::TempFolder shmFolder("/dev/shm");
  ASSERT_FALSE(shmFolder.path().empty());
  const std::string& other = shmFolder.path();
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 4096);
  WriteBytes(other + "/a.jpg", bytes);
  ASSERT_EQ(chmod((other + "/a.jpg").c_str(), 0640), 0);
  ASSERT_EQ(mkdir((other + "/folder").c_str(), 0777), 0);
  WriteBytes(C("taken.jpg"), "taken");
  WriteBytes(other + "/taken.jpg", "mine");
  ASSERT_EQ(mkdir(C("backup").c_str(), 0777), 0);

  std::wstring from = plat::base::FromUtf8(other);
  EXPECT_TRUE(MoveFileW((from + L"/a.jpg").c_str(), L"C:\\backup\\a.jpg"));
  EXPECT_FALSE(Exists(other + "/a.jpg"));
  EXPECT_EQ(ReadText(C("backup/a.jpg")), bytes);
  struct stat st;
  ASSERT_EQ(stat(C("backup/a.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(C("backup")), 1u);  // no temporary left beside it
  // A name of 255 bytes, the file system's limit: the temporary name must not be longer.
  const std::string longName = std::string(251, 'n') + ".jpg";
  WriteBytes(other + "/" + longName, "long");
  EXPECT_TRUE(MoveFileW((from + L"/" + plat::base::FromUtf8(longName)).c_str(),
                        (L"C:\\backup\\" + plat::base::FromUtf8(longName)).c_str()));
  EXPECT_EQ(ReadText(C("backup/" + longName)), "long");
  EXPECT_EQ(Entries(C("backup")), 2u);

  EXPECT_FALSE(MoveFileW((from + L"/folder").c_str(), L"C:\\backup\\folder"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  EXPECT_TRUE(IsDir(other + "/folder"));
  EXPECT_FALSE(MoveFileW((from + L"/taken.jpg").c_str(), L"C:\\taken.jpg"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadText(C("taken.jpg")), "taken");
  EXPECT_EQ(ReadText(other + "/taken.jpg"), "mine");
}

TEST_F(Files, FullPathNamesResolveAsThePlatformDoes) {
  ASSERT_EQ(mkdir(C("sub").c_str(), 0777), 0);
  ASSERT_EQ(chdir(C("sub").c_str()), 0);
  const std::wstring cwd = plat::base::FromUtf8(C("sub"));
  struct Row {
    const wchar_t* in;
    std::wstring full;
    int filePart;  // index into full, -1: none
  };
  const Row rows[] = {
      {L"C:\\a\\..\\b", L"C:\\b", 3},
      {L"C:/a//b/./c.jpg", L"C:\\a\\b\\c.jpg", 7},
      {L"C:\\..\\..\\x", L"C:\\x", 3},
      {L"c:\\a\\", L"C:\\a\\", -1},
      {L"C:\\", L"C:\\", -1},
      {L"C:\\a\\b. ", L"C:\\a\\b", 5},
      {L"C:\\a.\\b", L"C:\\a\\b", 5},
      {L"C:\\a. \\b", L"C:\\a. \\b", 7},  // only the last part loses its blanks
      {L"C:\\a\\...", L"C:\\a\\", -1},    // nothing left of the last part
      {L"C:\\a\\b\\.", L"C:\\a\\b", 5},
      {L"C:b.jpg", L"C:\\sub\\b.jpg", 7},  // C:'s current folder is the process's
      {L"C:", L"C:\\sub", 3},
      {L"b.jpg", cwd + L"/b.jpg", static_cast<int>(cwd.size()) + 1},
      {L"..\\x\\b.jpg", plat::base::FromUtf8(c_) + L"/x/b.jpg", static_cast<int>(c_.size()) + 3},
      {L"/p/./q/../a.jpg", L"/p/a.jpg", 3},
      {L"\\p\\", L"/p/", -1},
      {L"Z:\\tmp\\a.jpg", L"Z:\\tmp\\a.jpg", 7},
      // Off the drives every name stays as written.
      {L"/p/Vol./a.jpg. ", L"/p/Vol./a.jpg. ", 8},
      {L"/p/x\xF05C"
       L"b.jpg",
       L"/p/x\xF05C"
       L"b.jpg",
       3},
      {L"b.jpg.", cwd + L"/b.jpg.", static_cast<int>(cwd.size()) + 1},
  };
  for (const Row& r : rows) {
    wchar_t buf[MAX_PATH];
    wchar_t* part = reinterpret_cast<wchar_t*>(1);
    DWORD n = GetFullPathNameW(r.in, MAX_PATH, buf, &part);
    std::string label = plat::base::ToUtf8(r.in);
    ASSERT_EQ(n, r.full.size()) << label;
    EXPECT_EQ(std::wstring(buf), r.full) << label;
    wchar_t* expected = r.filePart < 0 ? nullptr : buf + r.filePart;
    EXPECT_EQ(part, expected) << label;
  }
  // Another drive's current folder is its root while the process's lies elsewhere.
  ASSERT_EQ(chdir("/"), 0);
  wchar_t buf[MAX_PATH];
  EXPECT_EQ(GetFullPathNameW(L"C:b.jpg", MAX_PATH, buf, nullptr), 8u);
  EXPECT_EQ(std::wstring(buf), L"C:\\b.jpg");
  EXPECT_EQ(GetFullPathNameW(L"", MAX_PATH, buf, nullptr), 0u);
  // The current folder is the host's, so a backslash in its names comes back as U+F05C.
  ASSERT_EQ(mkdir(C("x\\y").c_str(), 0777), 0);
  ASSERT_EQ(chdir(C("x\\y").c_str()), 0);
  const std::wstring odd = plat::base::FromUtf8(c_) +
                           L"/x\xF05C"
                           L"y/a.jpg";
  EXPECT_EQ(GetFullPathNameW(L"a.jpg", MAX_PATH, buf, nullptr), odd.size());
  EXPECT_EQ(std::wstring(buf), odd);
  EXPECT_EQ(GetFullPathNameW(L"C:a.jpg", MAX_PATH, buf, nullptr), 12u);
  EXPECT_EQ(std::wstring(buf),
            L"C:\\x\xF05C"
            L"y\\a.jpg");
  // With the current folder gone a relative path names nothing (not a file at the root).
  ASSERT_EQ(rmdir(C("x\\y").c_str()), 0);
  EXPECT_EQ(GetFullPathNameW(L"a.jpg", MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(plat::kernel::HostPath(L"a.jpg"), "");
  EXPECT_EQ(plat::kernel::HostPath(L"C:a.jpg"), "");
  EXPECT_EQ(plat::kernel::HostPath(L"C:\\a.jpg"), c_ + "/a.jpg");
}

// As the platform refuses: a drive's root never moves, however it is spelt (today's would take
// the whole home folder into the backup folder).
TEST_F(Files, ADriveRootNeverMoves) {
  ASSERT_EQ(mkdir(C("backup").c_str(), 0777), 0);
  WriteBytes(C("a.jpg"), "a");
  support::TempFolder d;
  setenv("TAVRIN_DRIVE_D", d.path().c_str(), 1);
  const std::wstring host = plat::base::FromUtf8(c_);
  for (const std::wstring& root :
       {std::wstring(L"C:\\"), std::wstring(L"C:"), std::wstring(L"c:/."),
        std::wstring(L"C:\\x\\.."), host, host + L"/", host + L"/backup/..", std::wstring(L"D:\\"),
        plat::base::FromUtf8(d.path()), std::wstring(L"Z:\\"), std::wstring(L"/"),
        std::wstring(L"/..")}) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileW(root.c_str(), L"C:\\backup\\root")) << plat::base::ToUtf8(root);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << plat::base::ToUtf8(root);
  }
  unsetenv("TAVRIN_DRIVE_D");
  EXPECT_EQ(ReadText(C("a.jpg")), "a");
  EXPECT_EQ(Entries(C("backup")), 0u);
  EXPECT_TRUE(IsDir(d.path()));
  // A folder below a root moves as ever.
  ASSERT_EQ(mkdir(C("trip").c_str(), 0777), 0);
  EXPECT_TRUE(MoveFileW(L"C:\\trip", L"C:\\backup\\trip"));
}

TEST_F(Files, AFullPathThatDoesNotFitLeavesTheBufferAndAsksForItsSize) {
  const std::wstring fits = L"C:\\" + std::wstring(256, L'f');  // 259 characters
  const std::wstring over = L"C:\\" + std::wstring(257, L'o');  // 260
  wchar_t buf[MAX_PATH];
  EXPECT_EQ(GetFullPathNameW(fits.c_str(), MAX_PATH, buf, nullptr), 259u);
  EXPECT_EQ(std::wstring(buf), fits);
  std::fill(std::begin(buf), std::end(buf), L'#');
  EXPECT_EQ(GetFullPathNameW(over.c_str(), MAX_PATH, buf, nullptr), 261u);
  EXPECT_EQ(std::wstring(buf, MAX_PATH), std::wstring(MAX_PATH, L'#'));
  EXPECT_EQ(GetFullPathNameW(over.c_str(), 0, nullptr, nullptr), 261u);
}

TEST_F(Files, AttributesTellFoldersFromFilesAndMissingNames) {
  ASSERT_EQ(mkdir(C("d").c_str(), 0777), 0);
  WriteBytes(C("d/a.jpg"), "a");
  WriteBytes(C("d/ro.jpg"), "r");
  ASSERT_EQ(chmod(C("d/ro.jpg").c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributesW(L"C:\\d"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(L"C:\\d\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  DWORD file = GetFileAttributesW(L"C:/d/a.jpg");
  ASSERT_NE(file, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(file & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(file & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_NE(GetFileAttributesW(L"C:\\d\\ro.jpg") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(GetFileAttributesW(L"C:\\d\\none.jpg"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(L"C:\\none\\a.jpg"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
