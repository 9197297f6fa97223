#include "platform/media/pixel_pack.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

void PackRgbPlanes(const std::int32_t* r, const std::int32_t* g, const std::int32_t* b, std::size_t n,
                   std::uint8_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight pixels a step: the two saturating packs clamp to 0..255 exactly as
  // the plain loop below does. This runs for every live picture.
  auto load = [](const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i b16 = _mm_packs_epi32(load(b + i), load(b + i + 4));
    const __m128i g16 = _mm_packs_epi32(load(g + i), load(g + i + 4));
    const __m128i r16 = _mm_packs_epi32(load(r + i), load(r + i + 4));
    const __m128i bg = _mm_packus_epi16(b16, g16);                         // b0..b7 g0..g7
    const __m128i r8 = _mm_packus_epi16(r16, zero);                        // r0..r7 0..0
    const __m128i bgPairs = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));  // b0 g0 b1 g1 ...
    const __m128i r0Pairs = _mm_unpacklo_epi8(r8, zero);                   // r0 0 r1 0 ...
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi16(bgPairs, r0Pairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), _mm_unpackhi_epi16(bgPairs, r0Pairs));
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t px = std::uint32_t(std::clamp(b[i], 0, 255)) | std::uint32_t(std::clamp(g[i], 0, 255)) << 8 |
                             std::uint32_t(std::clamp(r[i], 0, 255)) << 16;
    std::memcpy(out + 4 * i, &px, 4);
  }
}

}  // namespace plat
