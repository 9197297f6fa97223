#include "platform/gfx/row_blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_HAVE_AVX2_PATH 1
#endif

namespace plat::rows {

namespace {

constexpr int kStep = 8;
constexpr std::uint8_t kZeroByte = 0x80;  // a shuffle index that gives 0

std::uint32_t Pixel24(const std::uint8_t* row, int i) {
  const std::uint8_t* p = row + std::size_t(i) * 3;
  return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

bool HaveAvx2() {
#if defined(CORVANE_HAVE_AVX2_PATH)
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
#else
  return false;
#endif
}

}  // namespace

Stretch24::Stretch24(const std::vector<Tap>& taps, std::size_t rowBytes) {
  const std::size_t whole = taps.size() / kStep * kStep;
  tail_.assign(taps.begin() + std::ptrdiff_t(whole), taps.end());
  if (!HaveAvx2() || rowBytes < 16) return;
  steps_.resize(whole / kStep);
  windows_.resize(steps_.size());
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    Step& s = steps_[k];
    for (int half = 0; half < 2; ++half) {
      const Tap* t = &taps[k * kStep + std::size_t(half) * 4];
      int first = t[0].a;
      for (int j = 0; j < 4; ++j) first = std::min({first, t[j].a, t[j].b});
      // Pulled back where the row ends, so the load stays inside it.
      const std::size_t window = std::min(std::size_t(first) * 3, rowBytes - 16);
      windows_[k].at[half] = std::uint32_t(window);
      for (int j = 0; j < 4; ++j) {
        // Weights of a byte each: a pixel wholly a or b is the pair (a, a) or (b, b) at half each.
        Tap tap = t[j];
        if (tap.f == 0 || tap.f >= 256 || tap.a == tap.b) {
          if (tap.f >= 256) tap.a = tap.b;
          tap = {tap.a, tap.a, 128};
        }
        const std::ptrdiff_t a = std::ptrdiff_t(tap.a) * 3 - std::ptrdiff_t(window);
        const std::ptrdiff_t b = std::ptrdiff_t(tap.b) * 3 - std::ptrdiff_t(window);
        if (a < 0 || b < 0 || a + 2 > 15 || b + 2 > 15) return;
        // Pixel j lands in half j / 2, 16-bit lanes (j % 2) * 4 on of this window's 16-byte lane.
        const int lane = half * 8 + (j % 2) * 4;
        for (int c = 0; c < 4; ++c) {
          std::uint8_t* pair = &s.shuffle[j / 2][2 * (lane + c)];
          std::uint8_t* weight = &s.weights[j / 2][2 * (lane + c)];
          pair[0] = c == 3 ? kZeroByte : std::uint8_t(a + c);
          pair[1] = c == 3 ? kZeroByte : std::uint8_t(b + c);
          weight[0] = std::uint8_t(256 - tap.f);
          weight[1] = std::uint8_t(tap.f);
        }
      }
    }
  }
  usable_ = true;
}

#if defined(CORVANE_HAVE_AVX2_PATH)
namespace {

#define CORVANE_AVX2 __attribute__((target("avx2")))

CORVANE_AVX2 inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

CORVANE_AVX2 void RunSteps(const Stretch24::Step* steps, const Stretch24::Windows* windows, std::size_t count,
                           const std::uint8_t* row, std::uint32_t* out) {
  // Bytes less 128 are signed samples: (256 - f) * (a - 128) + f * (b - 128)
  // is the blend less 32768 and always fits 16 signed bits, so shifted down
  // it packs into a signed byte, which plus 128 is the blend. The fourth
  // byte of each pixel comes out 0, which the same flip makes opaque.
  const __m256i flip = _mm256_set1_epi8(char(0x80)), unflip = _mm256_set1_epi32(int(0xFF808080u));
  for (std::size_t k = 0; k < count; ++k, out += kStep) {
    const Stretch24::Step& s = steps[k];
    const std::uint32_t* at = windows[k].at;
    const __m256i src = _mm256_xor_si256(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at[0]))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at[1])), 1),
        flip);
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i pairs = _mm256_shuffle_epi8(src, Load(s.shuffle[h]));
      half[h] = _mm256_srai_epi16(_mm256_maddubs_epi16(Load(s.weights[h]), pairs), 8);
    }
    const __m256i blended = _mm256_xor_si256(_mm256_packs_epi16(half[0], half[1]), unflip);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), blended);
  }
}

#undef CORVANE_AVX2

}  // namespace
#endif

void Stretch24::Run(const std::uint8_t* row, std::uint32_t* out) const {
  std::size_t done = 0;
#if defined(CORVANE_HAVE_AVX2_PATH)
  RunSteps(steps_.data(), windows_.data(), steps_.size(), row, out);
  done = steps_.size() * kStep;
#endif
  for (const Tap& t : tail_) out[done++] = 0xFF000000u | Mix(Pixel24(row, t.a), Pixel24(row, t.b), t.f);
}

}  // namespace plat::rows
