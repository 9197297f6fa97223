#include "platform/core/memory.h"

#include <malloc.h>

namespace plat {

namespace {

// Well above the decoder's largest buffer for a picture (a 32-bit sample per
// component of up to 720 x 576): such blocks come from the heap, and the
// heap keeps what is freed.
constexpr int kKeepBytes = 64 << 20;

}  // namespace

bool KeepFreedMemory() {
  const bool trim = mallopt(M_TRIM_THRESHOLD, kKeepBytes) == 1;
  const bool mmap = mallopt(M_MMAP_THRESHOLD, kKeepBytes / 2) == 1;
  return trim && mmap;
}

}  // namespace plat
