#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/rtl/BlockPool.h"

using namespace vemora;

namespace {

TEST(BlockPool, AFreedBlockServesTheNextObjectOfItsSizeClass) {
  void* a = PooledAllocate(2080);
  std::memset(a, 0xAB, 2080);
  PooledRelease(a, 2080);
  // 2,050 bytes round to the same 64-byte class as 2,080.
  void* b = PooledAllocate(2050);
  if (kBlockPooling) EXPECT_EQ(b, a);
  std::memset(b, 0xCD, 2050);
  // A block of another class is never that one.
  void* c = PooledAllocate(1440);
  EXPECT_NE(c, b);
  PooledRelease(b, 2050);
  PooledRelease(c, 1440);
}

TEST(BlockPool, SmallAndLargeBlocksAndNullPassThrough) {
  for (size_t size : {size_t{1}, size_t{64}, size_t{1024}, size_t{4097}, size_t{1} << 20}) {
    void* p = PooledAllocate(size);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, size);
    PooledRelease(p, size);
  }
  PooledRelease(nullptr, 2048);
}

TEST(BlockPool, BlocksFreedOnAnotherThreadAreKeptThereAndGivenBackAtItsEnd) {
  std::vector<void*> blocks;
  for (int i = 0; i < 3000; ++i) blocks.push_back(PooledAllocate(1500));
  // More than a thread keeps: the rest go straight back; the kept ones go back when it ends
  // (the leak checker of the sanitizer build watches the general allocator's side of this).
  std::thread([&] {
    for (void* p : blocks) PooledRelease(p, 1500);
    void* again = PooledAllocate(1500);
    if (kBlockPooling) EXPECT_NE(std::find(blocks.begin(), blocks.end(), again), blocks.end());
    PooledRelease(again, 1500);
  }).join();
}

}  // namespace
