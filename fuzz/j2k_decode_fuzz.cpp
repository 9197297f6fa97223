// The JPEG 2000 decode entry on any bytes, with an output buffer of a size the
// input chooses and exactly that large: a picture that does not fit is
// refused, one that decodes says its size, and nothing is written past the
// buffer. A kept decoder that splits what it can over its threads gives the
// same answer and the same pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/media/j2k.h"

using fuzzing::Check;

// Input: a byte choosing the capacity, then the codestream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // From a few pixels up to the link's 2 MiB picture buffer.
  static constexpr std::size_t kCapacities[] = {0, 4, 64, 1024, 4096, 65536, 720 * 288 * 4, 2u << 20};
  const std::size_t which = data[0] % std::size(kCapacities);
  const std::size_t capacity = kCapacities[which];
  // One buffer of each capacity for the run, exactly that large, so a write
  // past it lands in the sanitizer's red zone (and runs skip the page faults
  // of a fresh 2 MiB buffer each).
  static std::unique_ptr<std::uint8_t[]> buffers[std::size(kCapacities)];
  if (!buffers[which]) buffers[which].reset(new std::uint8_t[std::max<std::size_t>(capacity, 1)]);
  std::uint8_t* dest = buffers[which].get();
  int w = -1, h = -1;
  plat::PictureFormat format;
  const int ok = plat::J2K_DecodeBuf(data + 1, size - 1, dest, capacity, &w, &h, &format);
  if (ok) {
    Check(w > 0 && h > 0);
    Check(std::size_t(w) * std::size_t(h) * 4 <= capacity);
    Check(format.bmiHeader.biWidth == w && format.bmiHeader.biHeight == -h);
    Check(format.bmiHeader.biBitCount == 32 && format.bmiHeader.biSizeImage == std::uint32_t(w * h * 4));
  }
  static plat::J2kDecoder kept;
  kept.SetSplit(plat::J2kDecoder::Split::Always);
  static std::vector<std::uint8_t> first;
  first.assign(dest, dest + (ok ? std::size_t(w) * std::size_t(h) * 4 : 0));
  int w2 = -1, h2 = -1;
  const int ok2 = kept.Decode(data + 1, size - 1, dest, capacity, &w2, &h2, nullptr);
  Check(ok2 == ok);
  if (ok && ok2) Check(w2 == w && h2 == h && std::memcmp(first.data(), dest, first.size()) == 0);
  return 0;
}
