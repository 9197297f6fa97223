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
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    Step& s = steps_[k];
    for (int half = 0; half < 2; ++half) {
      const Tap* t = &taps[k * kStep + std::size_t(half) * 4];
      int first = t[0].a;
      for (int j = 0; j < 4; ++j) first = std::min({first, t[j].a, t[j].b});
      // Pulled back where the row ends, so the load stays inside it.
      const std::size_t window = std::min(std::size_t(first) * 3, rowBytes - 16);
      s.window[half] = std::uint32_t(window);
      for (int j = 0; j < 4; ++j) {
        const std::ptrdiff_t a = std::ptrdiff_t(t[j].a) * 3 - std::ptrdiff_t(window);
        const std::ptrdiff_t b = std::ptrdiff_t(t[j].b) * 3 - std::ptrdiff_t(window);
        if (a < 0 || b < 0 || a + 2 > 15 || b + 2 > 15) return;
        for (int c = 0; c < 4; ++c) {
          const int at = half * 16 + j * 4 + c;
          s.shuffleA[at] = c == 3 ? kZeroByte : std::uint8_t(a + c);
          s.shuffleB[at] = c == 3 ? kZeroByte : std::uint8_t(b + c);
        }
        // Bytes 0-7 of each 16-byte lane unpack into the low half, 8-15 into the high.
        const int unpacked = j / 2, lane = half * 8 + (j % 2) * 4;
        for (int c = 0; c < 4; ++c) {
          s.weightA[unpacked][lane + c] = std::int16_t(256 - t[j].f);
          s.weightB[unpacked][lane + c] = std::int16_t(t[j].f);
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

// (a * wa + b * wb) >> 8 in 16-bit lanes: the sums stay below 65536.
CORVANE_AVX2 inline __m256i Blend(__m256i a, __m256i b, const std::int16_t* wa, const std::int16_t* wb) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, Load(wa)), _mm256_mullo_epi16(b, Load(wb))), 8);
}

CORVANE_AVX2 void RunSteps(const Stretch24::Step* steps, std::size_t count, const std::uint8_t* row,
                           std::uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(int(0xFF000000u));
  for (std::size_t k = 0; k < count; ++k, out += kStep) {
    const Stretch24::Step& s = steps[k];
    const __m256i src = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + s.window[0]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + s.window[1])), 1);
    const __m256i a = _mm256_shuffle_epi8(src, Load(s.shuffleA)), b = _mm256_shuffle_epi8(src, Load(s.shuffleB));
    const __m256i lo = Blend(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), s.weightA[0], s.weightB[0]);
    const __m256i hi = Blend(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), s.weightA[1], s.weightB[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
}

#undef CORVANE_AVX2

}  // namespace
#endif

void Stretch24::Run(const std::uint8_t* row, std::uint32_t* out) const {
  std::size_t done = 0;
#if defined(CORVANE_HAVE_AVX2_PATH)
  RunSteps(steps_.data(), steps_.size(), row, out);
  done = steps_.size() * kStep;
#endif
  for (const Tap& t : tail_) out[done++] = 0xFF000000u | Mix(Pixel24(row, t.a), Pixel24(row, t.b), t.f);
}

}  // namespace plat::rows
