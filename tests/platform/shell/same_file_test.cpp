// One path names one file: for any path text, the steps of one trim entry through the layer
// (CreateDirectoryW, MoveFileW, GetFileAttributesW, GdipCreateBitmapFromFile, GdipSaveImageToFile,
// the backup path formed with PathFindFileNameW) reach one and the same entry of a tree built to
// catch every translation that would tell them apart. The fuzz target "paths" runs the same check.
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/layer/utf8.h"
#include "tests/support/same_file.h"
#include "tests/support/temp_folder.h"

namespace {

class SameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput in;
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token_, &in, nullptr));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(chdir(tree_.c().c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    Gdiplus::GdiplusShutdown(token_);
  }

  support::TempFolder folder_;
  support::SameFileTree tree_{folder_.path()};
  support::DriveC drive_{tree_.c()};
  ULONG_PTR token_ = 0;
  std::string cwd_;
};

TEST_F(SameFile, TheCasesThatOnceReachedTwoFiles) {
  const std::wstring host = plat::kernel::WidePath(tree_.c());
  const std::wstring cases[] = {
      host + L"/sub/../a.jpg",
      L"C:\\sub\\..\\a.jpg",
      host + L"/Vol./a.jpg",
      host + L"/b.jpg.",
      host + L"/b.jpg ",
      host +
          L"/x\xF05C"
          L"b.jpg",
      host + L"/\xDCFF.jpg",
      L"C:\\Vol.\\a.jpg",
      L"C:\\b.jpg.",
      L"C:\\x\xF05C"
      L"b.jpg",
      L"b.jpg.",
      L"./sub/../Vol./a.jpg",
      host + L"/./lnk/../a.jpg",
      host + L"/a.jpg/",
      L"C:\\",
      L"C:",
      host,
      host + L"/..",
      L"C:\\\xDCEF\xDC81\xDC9C.jpg",
      L"C:\\\xF05C.jpg",
      host +
          L"/x\xF03A"
          L"b.jpg",
      L"C:\\x\xF03A"
      L"b.jpg",
      L"C:\\\xDCEF\xDC80\xDCBA.jpg",
  };
  for (const std::wstring& folder : support::SameFileFolders(folder_.path()))
    for (const std::wstring& path : cases) {
      std::string fault = tree_.Check(path, folder);
      EXPECT_EQ(fault, "") << plat::base::ToUtf8(path) << " into " << plat::base::ToUtf8(folder);
    }
}

TEST_F(SameFile, AnyPathTextMadeOfTheTreesNames) {
  std::mt19937 random(1618);
  const auto starts = support::SameFileStarts(folder_.path());
  const auto& names = support::SameFileNames();
  const auto& seps = support::SameFileSeparators();
  const auto folders = support::SameFileFolders(folder_.path());
  int faults = 0;
  for (int i = 0; i < 1500 && faults < 5; ++i) {
    std::wstring path = starts[random() % starts.size()];
    for (int k = 0, n = 1 + int(random() % 4); k < n; ++k) {
      if (k) path += seps[random() % seps.size()];
      path += names[random() % names.size()];
    }
    if (random() % 8 == 0) path += seps[random() % seps.size()];
    const std::wstring& folder = folders[random() % folders.size()];
    std::string fault = tree_.Check(path, folder);
    EXPECT_EQ(fault, "") << plat::base::ToUtf8(path) << " into " << plat::base::ToUtf8(folder);
    faults += !fault.empty();
  }
}

}  // namespace
