#include "platform/core/memory.h"

#include <malloc.h>

namespace plat {

namespace {

// Above the largest buffer a picture needs (a 1 MB picture in 32-bit
// components of each colour): such blocks come from the heap and stay there.
constexpr int kKeepBytes = 64 << 20;

}  // namespace

bool KeepFreedMemory() {
  const bool trim = mallopt(M_TRIM_THRESHOLD, kKeepBytes) == 1;
  const bool mmap = mallopt(M_MMAP_THRESHOLD, kKeepBytes / 2) == 1;
  return trim && mmap;
}

}  // namespace plat
