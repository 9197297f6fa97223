#include "platform/core/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

long ResidentBytes() {
  long size = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Zeros throughout, whatever the heap held there before: sizes below a page,
// not a whole number of pages, and a picture buffer's.
TEST(ZeroedBuffer, ReadsAsZerosEvenWhereTheHeapHeldDataAndTakesWrites) {
  for (std::size_t bytes :
       {std::size_t(1), std::size_t(100), std::size_t(4096), std::size_t(3 * 4096 + 17), std::size_t(2u << 20)}) {
    SCOPED_TRACE(bytes);
    {
      // Likely the same place the next buffer of this size is given.
      std::unique_ptr<std::uint8_t[]> dirty(new std::uint8_t[bytes]);
      std::memset(dirty.get(), 0xAB, bytes);
    }
    std::unique_ptr<std::uint8_t[]> b = plat::ZeroedBuffer(bytes);
    ASSERT_TRUE(b);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += b[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    std::memset(b.get(), 0x5A, bytes);
    EXPECT_EQ(b[0], 0x5A);
    EXPECT_EQ(b[bytes - 1], 0x5A);
  }
}

TEST(ZeroedBuffer, TakesMemoryOnlyWhereWritten) {
  constexpr std::size_t kBytes = 64u << 20;
  const long before = ResidentBytes();
  std::unique_ptr<std::uint8_t[]> b = plat::ZeroedBuffer(kBytes);
  EXPECT_LT(ResidentBytes() - before, long(16u << 20));
  std::memset(b.get(), 1, 1u << 20);  // the first megabyte, as a small picture fills it
  EXPECT_LT(ResidentBytes() - before, long(17u << 20));
  EXPECT_EQ(b[kBytes - 1], 0);
}

}  // namespace
