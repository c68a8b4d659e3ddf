// The GDI+ tests' fixture: GDI+ started for each test with the real encoder list, and a fresh
// scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/base/layer/utf8.h"
#include "platform/gdiplus/testing.h"
#include "platform/win32.h"
#include "tests/support/bytes.h"
#include "tests/support/image_files.h"
#include "tests/support/near.h"
#include "tests/support/temp_folder.h"

namespace gdiplus_test {

using namespace support;

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput in;
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &in, nullptr));
    plat::gdiplus::testing::ResetEncoders();
    ASSERT_FALSE(folder.path().empty());
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token); }
  std::string Path(const std::string& name) const { return folder.Path(name); }
  std::wstring WPath(const std::string& name) const { return folder.WidePath(name); }

  ULONG_PTR token = 0;
  TempFolder folder;
  const std::string& dir = folder.path();
};

}  // namespace gdiplus_test
