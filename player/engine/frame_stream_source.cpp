/*
 * Serves reads from a byte vector, cut short at its end: 10 bytes asked for with 4 left gives 4.
 * Seeking to exactly the size is allowed.
 */
#include "player/engine/frame_stream_source.h"

#include <algorithm>
#include <cstring>

namespace player {

std::size_t MemorySource::Read(void* out, std::size_t n) {
  const std::uint64_t left = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
  const std::size_t k = std::size_t(std::min<std::uint64_t>(n, left));
  if (k) std::memcpy(out, bytes_.data() + pos_, k);
  pos_ += k;
  return k;
}

bool MemorySource::Seek(std::uint64_t offset) {
  if (offset > bytes_.size()) return false;
  pos_ = offset;
  return true;
}

}  // namespace player
