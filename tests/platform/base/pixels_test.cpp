// Pixel memory: the last big mapping freed is kept for the next one of about its size, zeroed
// when asked and otherwise handed on as it was left (saying so); it never adds to a new mapping
// of another size, and goes when asked (as the message loop asks before it waits).
#include <gtest/gtest.h>

#include "platform/base/layer/pixels.h"
#include "platform/base/testing.h"

namespace {

using plat::base::AllocPixelMemory;
using plat::base::FreePixelMemory;
using plat::base::PixelMemory;
using plat::base::testing::KeptPixelBytes;

class PixelMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::base::ReleaseKeptPixelMemory(); }
  void TearDown() override { plat::base::ReleaseKeptPixelMemory(); }
};

TEST_F(PixelMemoryTest, TheLastMappingFreedServesTheNextOfItsSize) {
  PixelMemory a = AllocPixelMemory(1024, 1024, false);  // 4 MiB: mapped
  ASSERT_TRUE(a.bits);
  EXPECT_GT(a.mapped, 0u);
  EXPECT_TRUE(a.zeroed);  // fresh memory
  a.bits[5] = 0x12345678;
  FreePixelMemory(a);
  EXPECT_EQ(KeptPixelBytes(), a.mapped);

  PixelMemory b = AllocPixelMemory(1000, 1040, false);  // a little smaller: the same mapping
  EXPECT_EQ(b.bits, a.bits);
  EXPECT_FALSE(b.zeroed);
  EXPECT_EQ(b.bits[5], 0x12345678u);  // as it was left
  EXPECT_EQ(KeptPixelBytes(), 0u);
  FreePixelMemory(b);

  PixelMemory c = AllocPixelMemory(1024, 1024, true);  // asked zeroed: zeroed
  EXPECT_EQ(c.bits, a.bits);
  EXPECT_TRUE(c.zeroed);
  EXPECT_EQ(c.bits[5], 0u);
  FreePixelMemory(c);
}

TEST_F(PixelMemoryTest, AMappingOfAnotherSizeIsNeverAddedToTheKeptOne) {
  PixelMemory a = AllocPixelMemory(1024, 1024, false);
  FreePixelMemory(a);
  ASSERT_GT(KeptPixelBytes(), 0u);
  // Twice the size, and a quarter of it: the kept mapping goes first and the new one is fresh.
  for (int height : {2048, 512}) {
    PixelMemory b = AllocPixelMemory(1024, height, false);
    ASSERT_TRUE(b.bits);
    EXPECT_EQ(KeptPixelBytes(), 0u) << height;
    EXPECT_TRUE(b.zeroed) << height;
    FreePixelMemory(b);
  }
  // Small stores come from the heap and are never kept.
  plat::base::ReleaseKeptPixelMemory();
  PixelMemory small = AllocPixelMemory(16, 16, true);
  EXPECT_EQ(small.mapped, 0u);
  FreePixelMemory(small);
  EXPECT_EQ(KeptPixelBytes(), 0u);

  PixelMemory d = AllocPixelMemory(1024, 1024, false);
  FreePixelMemory(d);
  plat::base::ReleaseKeptPixelMemory();
  EXPECT_EQ(KeptPixelBytes(), 0u);
}

}  // namespace
