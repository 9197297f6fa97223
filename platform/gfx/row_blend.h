// Blends along pixel rows for the device context's smooth stretches: where a
// destination pixel samples its source, and a stretch of 24-bit rows that
// takes eight destination pixels a step on processors with AVX2.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::rows {

struct Tap {
  int a, b;         // the two source pixels
  std::uint32_t f;  // the weight of b, in 256ths
};

// Where destination pixel i of `size` samples a source of `sourceSize`: the
// two neighbours and the weight of the second, centres mapped onto centres.
inline Tap TapAt(int i, int size, int sourceSize) {
  double u = (double(i) + 0.5) * sourceSize / size - 0.5;
  u = std::clamp(u, 0.0, double(sourceSize - 1));
  const int a = int(u);
  return {a, std::min(a + 1, sourceSize - 1), std::uint32_t((u - a) * 256.0 + 0.5)};
}

// Blends two 0x00RRGGBB pixels, f/256 of the second.
inline std::uint32_t Mix(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
  const std::uint32_t rb = (((p & 0xFF00FFu) * (256 - f) + (q & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((p & 0x00FF00u) * (256 - f) + (q & 0x00FF00u) * f) >> 8) & 0x00FF00u;
  return rb | g;
}

// A smooth stretch along 24-bit rows (blue, green, red) into opaque 32-bit
// pixels, made once for a set of taps and run on every row. Each step of
// eight destination pixels reads two 16-byte windows of the row; a shuffle
// pairs each channel's a and b bytes, and one multiply-add weighs the pair:
// the results are Mix's.
class Stretch24 {
 public:
  // `rowBytes`: how many bytes of each row may be read.
  Stretch24(const std::vector<Tap>& taps, std::size_t rowBytes);
  // False without AVX2, or when a step's sources do not fit its windows,
  // which only a shrink can make happen.
  bool Usable() const { return usable_; }
  // out[i] = opaque Mix of the row's pixels taps[i].a and taps[i].b; only
  // when Usable().
  void Run(const std::uint8_t* row, std::uint32_t* out) const;

  // Pixels 0-3 come from the first window, 4-7 from the second. Half 0
  // holds pixels 0, 1 and 4, 5, half 1 pixels 2, 3 and 6, 7: per channel a
  // pair of bytes (a, b) and their weights (256 - f, f), which always sum
  // to 256 and each fit a byte.
  struct alignas(64) Step {  // two cache lines: no load splits one
    std::uint8_t shuffle[2][32], weights[2][32];
  };
  struct Windows {
    std::uint32_t at[2];  // byte offsets into the row
  };

 private:
  std::vector<Step> steps_;
  std::vector<Windows> windows_;
  std::vector<Tap> tail_;  // the last pixels, fewer than a step
  bool usable_ = false;
};

}  // namespace plat::rows
