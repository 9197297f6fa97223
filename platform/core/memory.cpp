#include "platform/core/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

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

std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t bytes) {
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes]);
  const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(buffer.get()), end = start + bytes;
  const std::uintptr_t lo = (start + page - 1) & ~(page - 1), hi = end & ~(page - 1);
  if (hi > lo && ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) == 0) {
    // Private pages given back read as zeros; the part pages at the ends are
    // shared with the heap's own bookkeeping and are cleared instead.
    std::memset(buffer.get(), 0, lo - start);
    std::memset(reinterpret_cast<void*>(hi), 0, end - hi);
  } else {
    std::memset(buffer.get(), 0, bytes);
  }
  return buffer;
}

}  // namespace plat
