#include "platform/gfx/dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <array>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_AREA_AVX2 1
#endif

#include "platform/core/window.h"
#include "platform/core/window_qt.h"
#include "platform/gfx/font_qt.h"
#include "platform/gfx/row_blend.h"

namespace plat {

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

inline std::uint32_t ApplyRop(std::uint32_t s, std::uint32_t d, std::uint32_t rop) {
  std::uint32_t r;
  switch (rop) {
    case SRCPAINT: r = s | d; break;
    case SRCAND: r = s & d; break;
    case SRCINVERT: r = s ^ d; break;
    case SRCERASE: r = s & ~d; break;
    case NOTSRCCOPY: r = ~s; break;
    case NOTSRCERASE: r = ~(s | d); break;
    case MERGEPAINT: r = ~s | d; break;
    case DSTINVERT: r = ~d; break;
    case BLACKNESS: r = 0; break;
    case WHITENESS: r = 0xFFFFFF; break;
    default: r = s; break;
  }
  return r | 0xFF000000u;
}

bool NeedsSource(std::uint32_t rop) { return rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS; }

QImage ImageOf(const Bitmap& b) {
  return QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), int(b.Stride()), QImage::Format_RGB32);
}

template <int BPP>
inline std::uint32_t DibPixel(const std::uint8_t* row, int i) {
  const std::uint8_t* p = row + std::size_t(i) * BPP;
  if constexpr (BPP == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFFu;
  } else {
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  }
}

using rows::Mix;
using rows::Tap;
using rows::TapAt;

// Blends two rows of pixels into `out`, f/256 of the second, as Mix does
// pixel by pixel; the result is opaque.
void MixRows(const std::uint32_t* p, const std::uint32_t* q, std::uint32_t f, std::uint32_t* out, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels a step in 16-bit lanes: p * (256 - f) + q * f stays below
  // 65536, so the lanes give Mix's results exactly.
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(int(0xFF000000u));
  const __m128i wp = _mm_set1_epi16(short(256 - f)), wq = _mm_set1_epi16(short(f));
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wp), _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wq)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wp), _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wq)),
        8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  for (; i < n; ++i) out[i] = 0xFF000000u | Mix(p[i], q[i], f);
}

// How each destination column samples its source row, made once for a
// stretch and kept for the next call with the same columns: a picture drawn
// a band at a time asks for the same columns band after band.
struct ColumnPlan {
  std::array<std::int64_t, 7> key{};
  std::vector<Tap> cols;
  std::optional<rows::Stretch24> stretch;  // 24-bit rows eight pixels a step, where the processor can
  bool stepped = false;
#if defined(__SSE2__)
  // Otherwise rows blend along the row two 32-bit source pixels at a time
  // (24-bit rows are widened first): a column at the right edge (a == b)
  // becomes the pair (a - 1, a) at full weight of the second, the same pixel.
  bool pairs = false;
  std::vector<std::array<std::int16_t, 8>> weights;
  int lo = 0, hi = -1;  // the source columns a widened row needs
#endif
};

template <int BPP>
const ColumnPlan& PlanColumns(const Rect& d, const Rect& dest, const Rect& s, std::size_t stride, bool smooth) {
  thread_local ColumnPlan plan;
  // The columns hang on where `d` starts in `dest`, not where `dest` is:
  // tiles side by side share one plan.
  const std::array<std::int64_t, 7> key{d.left - dest.left,   d.Width(), dest.Width(), s.left, s.Width(),
                                        std::int64_t(stride), smooth};
  if (!plan.cols.empty() && plan.key == key) return plan;
  plan = ColumnPlan{};
  plan.key = key;
  const int sW = s.Width();
  std::vector<Tap>& cols = plan.cols;
  cols.resize(std::size_t(d.Width()));
  for (int i = 0; i < d.Width(); ++i) {
    const int at = d.left + i - dest.left;
    Tap t = smooth ? TapAt(at, dest.Width(), sW) : Tap{int((std::int64_t(at) * sW) / dest.Width()), 0, 0};
    cols[std::size_t(i)] = {s.left + t.a, s.left + (smooth ? t.b : t.a), t.f};
  }
  if constexpr (BPP == 3)
    if (smooth) plan.stretch.emplace(cols, stride);
  plan.stepped = plan.stretch && plan.stretch->Usable();
#if defined(__SSE2__)
  plan.pairs = smooth && sW >= 2 && !plan.stepped;
  if (plan.pairs) {
    plan.weights.resize(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
      Tap& c = cols[i];
      if (c.b == c.a) c = {c.a - 1, c.a, 256};
      const auto p = std::int16_t(256 - c.f), q = std::int16_t(c.f);
      plan.weights[i] = {p, p, p, p, q, q, q, q};
    }
    if (BPP == 3 && !cols.empty()) {
      plan.lo = cols[0].a, plan.hi = cols[0].b;
      for (const Tap& c : cols) plan.lo = std::min(plan.lo, c.a), plan.hi = std::max(plan.hi, c.b);
    }
  }
#endif
  return plan;
}

// Scales the source rectangle `s` of a DIB onto `dest`, writing only `d`.
// Smooth scaling blends along each source row first, once per row however
// many destination rows use it, then between the two rows.
template <int BPP>
void ScaleRows(Bitmap& target, const Rect& d, const Rect& dest, const Rect& s, const DibRows& rows, bool smooth) {
  const int sH = s.Height();
  const ColumnPlan& plan = PlanColumns<BPP>(d, dest, s, rows.stride, smooth);
  const std::vector<Tap>& cols = plan.cols;
  const std::size_t n = cols.size();
  const bool stepped = plan.stepped;
  const rows::Stretch24* stretch = stepped ? &*plan.stretch : nullptr;
#if defined(__SSE2__)
  const bool pairs = plan.pairs;
  const auto& weights = plan.weights;
  const int lo = plan.lo, hi = plan.hi;
  thread_local std::vector<std::uint32_t> wide;  // a 24-bit row widened, for source columns lo to hi
  if (BPP == 3 && pairs && wide.size() < std::size_t(hi) + 1) wide.resize(std::size_t(hi) + 1);
#endif
  // Two source rows blended along the row, and which rows they are.
  thread_local std::vector<std::uint32_t> blended[2];
  for (auto& b : blended)
    if (b.size() < n) b.resize(n);
  int held[2] = {-1, -1};
  // The row blended along, made unless held; `keep` is not replaced.
  auto rowAlong = [&](int sourceRow, int keep) -> const std::uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (held[k] == sourceRow) return blended[k].data();
    const int k = held[0] == keep ? 1 : 0;
    const std::uint8_t* r0 = rows.Row(s.top + sourceRow);
    std::uint32_t* out = blended[k].data();
    std::size_t i = 0;
    if (stepped) {
      stretch->Run(r0, out);
      i = n;
    }
#if defined(__SSE2__)
    if (pairs) {
      const std::uint8_t* px = r0;
      if constexpr (BPP == 3) {
        for (int x = lo; x <= hi; ++x) wide[std::size_t(x)] = DibPixel<3>(r0, x);
        px = reinterpret_cast<const std::uint8_t*>(wide.data());
      }
      const __m128i zero = _mm_setzero_si128();
      auto pair = [&](std::size_t j) {  // pixels a and a + 1 of column j, weighted, in 16-bit lanes
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + std::size_t(cols[j].a) * 4));
        return _mm_mullo_epi16(_mm_unpacklo_epi8(two, zero),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights[j].data())));
      };
      auto blend2 = [&](std::size_t j) {  // columns j and j + 1, 16-bit lanes
        const __m128i x = pair(j), y = pair(j + 1);
        return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(x, y), _mm_unpackhi_epi64(x, y)), 8);
      };
      for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(blend2(i), blend2(i + 2)));
    }
#endif
    for (; i < n; ++i) out[i] = Mix(DibPixel<BPP>(r0, cols[i].a), DibPixel<BPP>(r0, cols[i].b), cols[i].f);
    held[k] = sourceRow;
    return out;
  };
  for (int yy = d.top; yy < d.bottom; ++yy) {
    const int at = yy - dest.top;
    const Tap r = smooth ? TapAt(at, dest.Height(), sH) : Tap{int((std::int64_t(at) * sH) / dest.Height()), 0, 0};
    std::uint32_t* out = target.Row(yy) + d.left;
    if (!smooth) {
      const std::uint8_t* r0 = rows.Row(s.top + r.a);
      for (std::size_t i = 0; i < n; ++i) out[i] = 0xFF000000u | DibPixel<BPP>(r0, cols[i].a);
    } else if (r.f == 0 && stepped) {  // a row of its own, blended along straight into place
      stretch->Run(rows.Row(s.top + r.a), out);
    } else if (r.f == 0) {  // a row of its own: only the blend along it
      const std::uint32_t* top = rowAlong(r.a, -1);
      for (std::size_t i = 0; i < n; ++i) out[i] = 0xFF000000u | top[i];
    } else {
      const std::uint32_t* top = rowAlong(r.a, -1);
      const std::uint32_t* bottom = rowAlong(r.b, r.a);
      MixRows(top, bottom, r.f, out, n);
    }
  }
}

// acc[i] += bytes[i] * w for n bytes, w below 1 << 16.
void AccumulateWeighted(const std::uint8_t* bytes, std::uint32_t w, std::uint32_t* acc, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step: the 16 x 16-bit products' low and high halves
  // make the 32-bit sums, which SSE2 cannot multiply directly.
  const __m128i zero = _mm_setzero_si128(), w16 = _mm_set1_epi16(short(w));
  auto add = [&](std::size_t at, __m128i v) {
    __m128i* p = reinterpret_cast<__m128i*>(acc + at);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), v));
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    for (int half = 0; half < 2; ++half) {
      const __m128i v = half ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
      const __m128i lo = _mm_mullo_epi16(v, w16), hi = _mm_mulhi_epu16(v, w16);
      add(i + 8 * std::size_t(half), _mm_unpacklo_epi16(lo, hi));
      add(i + 8 * std::size_t(half) + 4, _mm_unpackhi_epi16(lo, hi));
    }
  }
#endif
  for (; i < n; ++i) acc[i] += bytes[i] * w;
}

// One destination pixel's share of a source line: `count` samples from
// `first`, weights summing to 1 << kWeightBits.
constexpr int kWeightBits = 14;
struct Footprint {
  int first = 0, count = 0, step = 1;
  std::uint32_t weights[64];  // enough for a 64-fold shrink; wider ones are thinned
};

// Area averaging where the line shrinks (each destination pixel the mean of
// the source it covers), the two-tap blend of TapAt where it grows.
std::vector<Footprint> Footprints(int size, int sourceSize, int sourceStart) {
  std::vector<Footprint> out(std::size_t(std::max(size, 0)));
  constexpr std::uint32_t one = 1u << kWeightBits;
  for (int i = 0; i < size; ++i) {
    Footprint& f = out[std::size_t(i)];
    if (sourceSize <= size) {
      const Tap t = TapAt(i, size, sourceSize);
      const std::uint32_t second = t.f << (kWeightBits - 8);
      f.first = sourceStart + t.a;
      f.count = t.b > t.a ? 2 : 1;
      f.weights[0] = one - (f.count == 2 ? second : 0);
      f.weights[1] = second;
      continue;
    }
    // The source span [i * S / size, (i + 1) * S / size) in 1/size units.
    const std::int64_t lo = std::int64_t(i) * sourceSize, hi = lo + sourceSize;
    int j0 = int(lo / size), j1 = int((hi + size - 1) / size);
    const int step = (j1 - j0 + 63) / 64;
    f.first = sourceStart + j0;
    std::uint32_t sum = 0;
    for (int j = j0, k = 0; j < j1; j += step, ++k) {
      const std::int64_t a = std::max<std::int64_t>(lo, std::int64_t(j) * size);
      const std::int64_t b = std::min<std::int64_t>(hi, std::int64_t(std::min(j + step, j1)) * size);
      f.weights[k] = std::uint32_t(((b - a) << kWeightBits) / sourceSize);
      sum += f.weights[k];
      f.count = k + 1;
    }
    f.weights[0] += one - sum;  // what truncation left over
    f.step = step;
  }
  return out;
}

// The footprints of columns (0) or rows (1), kept for the next call with the
// same line: a picture drawn a band at a time asks for them band after band.
const std::vector<Footprint>& KeptFootprints(int which, int size, int sourceSize, int sourceStart) {
  struct Kept {
    std::array<int, 3> key{-1, -1, -1};
    std::vector<Footprint> footprints;
  };
  thread_local std::array<Kept, 2> kept;
  Kept& k = kept[std::size_t(which)];
  const std::array<int, 3> key{size, sourceSize, sourceStart};
  if (k.key != key) {
    k.footprints = Footprints(size, sourceSize, sourceStart);
    k.key = key;
  }
  return k.footprints;
}

#if defined(__SSE2__)
// A shrink whose footprints all take neighbouring samples (no thinning, as
// every shrink up to 64-fold has) in 16-bit lanes. Rows first: each tap
// weighs a byte, placed as byte << 8, by a 15-bit weight and keeps the high
// half, so a row's sum is its channel in 1/128ths (at most 255 << 7). Then
// along the row, two samples a step: one multiply-add of the pair's 14-bit
// weights gives four 32-bit channel sums, rounded once at the end.
struct AreaPlan {
  std::array<int, 6> key{-1, -1, -1, -1, -1, -1};
  bool usable = false;
  struct Line {
    int first = 0, count = 0;
    std::size_t at = 0;  // into lineWeights
  };
  std::vector<Line> lines;
  std::vector<std::uint16_t> lineWeights;  // in 1/32768ths
  // Every column takes `pairs` pairs from its first sample (counted from the
  // source's left), those past its footprint weighed by zero.
  int pairs = 0;
  std::vector<int> columnFirst;
  std::vector<std::array<std::int16_t, 8>> columnWeights;  // a pair's two weights, four times over
};

const AreaPlan& PlanArea(const Rect& dest, const Rect& s) {
  thread_local AreaPlan plan;
  const std::array<int, 6> key{dest.Width(), dest.Height(), s.left, s.top, s.Width(), s.Height()};
  if (plan.key == key) return plan;
  plan = AreaPlan{};
  plan.key = key;
  const std::vector<Footprint> lines = Footprints(dest.Height(), s.Height(), s.top);
  const std::vector<Footprint> cols = Footprints(dest.Width(), s.Width(), s.left);
  for (const auto* set : {&lines, &cols})
    for (const Footprint& f : *set)
      if (f.step != 1) return plan;
  for (const Footprint& f : lines) {
    plan.lines.push_back({f.first, f.count, plan.lineWeights.size()});
    for (int k = 0; k < f.count; ++k) plan.lineWeights.push_back(std::uint16_t(f.weights[k] << (15 - kWeightBits)));
  }
  for (const Footprint& f : cols) plan.pairs = std::max(plan.pairs, (f.count + 1) / 2);
  for (const Footprint& f : cols) {
    plan.columnFirst.push_back(f.first - s.left);
    for (int j = 0; j < plan.pairs; ++j) {
      const auto weight = [&](int k) { return std::int16_t(k < f.count ? f.weights[k] : 0); };
      const std::int16_t a = weight(2 * j), b = weight(2 * j + 1);
      plan.columnWeights.push_back({a, b, a, b, a, b, a, b});
    }
  }
  plan.usable = true;
  return plan;
}

// Destination pixels first .. first + n - 1 of a row along the plan's
// columns, from samples of four 16-bit lanes; PAIRS fixed where it is known,
// so the loop over pairs unrolls.
template <int PAIRS>
void AlongRowPairs(const AreaPlan& plan, const std::uint16_t* lanes, int first, int n, std::uint32_t* out) {
  const int pairs = PAIRS ? PAIRS : plan.pairs;
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(int(0xFF000000u));
  const __m128i half = _mm_set1_epi32(1 << (kWeightBits + 6));
  auto pixel = [&](int x) {  // four 32-bit channels
    const __m128i* cw =
        reinterpret_cast<const __m128i*>(plan.columnWeights[std::size_t(x) * std::size_t(pairs)].data());
    const std::uint16_t* at = lanes + std::size_t(plan.columnFirst[std::size_t(x)]) * 4;
    __m128i sum = half;
    for (int j = 0; j < pairs; ++j) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8 * j));
      const __m128i pair = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 8));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(pair, _mm_loadu_si128(cw + j)));
    }
    return _mm_srli_epi32(sum, kWeightBits + 7);
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p01 = _mm_packs_epi32(pixel(first + i), pixel(first + i + 1));
    const __m128i p23 = _mm_packs_epi32(pixel(first + i + 2), pixel(first + i + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(p01, p23), opaque));
  }
  for (; i < n; ++i)
    out[i] = std::uint32_t(
        _mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(_mm_packs_epi32(pixel(first + i), zero), zero), opaque)));
}

#if defined(CORVANE_AREA_AVX2)
#define CORVANE_AVX2 __attribute__((target("avx2")))

CORVANE_AVX2 inline __m256i Load2(const void* lo, const void* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

// Destination pixels x and x + 1, one in each half: AlongRowPairs' sums.
CORVANE_AVX2 inline __m256i TwoPixels(const AreaPlan& plan, const std::uint16_t* lanes, int pairs, int x) {
  const std::size_t p = std::size_t(pairs);
  const std::int16_t* w0 = plan.columnWeights[std::size_t(x) * p].data();
  const std::int16_t* w1 = plan.columnWeights[std::size_t(x + 1) * p].data();
  const std::uint16_t* a0 = lanes + std::size_t(plan.columnFirst[std::size_t(x)]) * 4;
  const std::uint16_t* a1 = lanes + std::size_t(plan.columnFirst[std::size_t(x + 1)]) * 4;
  __m256i sum = _mm256_set1_epi32(1 << (kWeightBits + 6));
  for (int j = 0; j < pairs; ++j) {
    const __m256i a = Load2(a0 + 8 * j, a1 + 8 * j);
    const __m256i pair = _mm256_unpacklo_epi16(a, _mm256_srli_si256(a, 8));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(pair, Load2(w0 + 8 * j, w1 + 8 * j)));
  }
  return _mm256_srli_epi32(sum, kWeightBits + 7);
}

template <int PAIRS>
CORVANE_AVX2 void AlongRowPairsAvx2(const AreaPlan& plan, const std::uint16_t* lanes, int first, int n,
                                    std::uint32_t* out) {
  const int pairs = PAIRS ? PAIRS : plan.pairs;
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // Packed to bytes, the halves hold pixels 0 and 2, 1 and 3.
    const __m256i words =
        _mm256_packs_epi32(TwoPixels(plan, lanes, pairs, first + i), TwoPixels(plan, lanes, pairs, first + i + 2));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm256_castsi256_si128(bytes), opaque));
  }
  // The compiler leaves the upper halves dirty on a tail call, and every
  // SSE instruction after would pay for them.
  _mm256_zeroupper();
  if (i < n) AlongRowPairs<PAIRS>(plan, lanes, first + i, n - i, out + i);
}
#endif

void AlongRow(const AreaPlan& plan, const std::uint16_t* lanes, int first, int n, std::uint32_t* out) {
#if defined(CORVANE_AREA_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    switch (plan.pairs) {
      case 1: return AlongRowPairsAvx2<1>(plan, lanes, first, n, out);
      case 2: return AlongRowPairsAvx2<2>(plan, lanes, first, n, out);
      case 3: return AlongRowPairsAvx2<3>(plan, lanes, first, n, out);
      case 4: return AlongRowPairsAvx2<4>(plan, lanes, first, n, out);
      default: return AlongRowPairsAvx2<0>(plan, lanes, first, n, out);
    }
  }
#endif
  switch (plan.pairs) {
    case 1: return AlongRowPairs<1>(plan, lanes, first, n, out);
    case 2: return AlongRowPairs<2>(plan, lanes, first, n, out);
    case 3: return AlongRowPairs<3>(plan, lanes, first, n, out);
    case 4: return AlongRowPairs<4>(plan, lanes, first, n, out);
    default: return AlongRowPairs<0>(plan, lanes, first, n, out);
  }
}

// The rows pass over bytes [0, n) of `count` rows, into 16-bit lanes:
// lane i the sum of (byte i << 8) * weight >> 16 over the rows. Returns how
// many bytes it did; the caller does the rest one by one, alike.
std::size_t DownRowsSse2(const std::uint8_t* const* src, const std::uint16_t* weights, int count, std::size_t n,
                         std::uint16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i w[64];
  for (int k = 0; k < count; ++k) w[k] = _mm_set1_epi16(short(weights[k]));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i lo = zero, hi = zero;
    for (int k = 0; k < count; ++k) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[k] + i));
      lo = _mm_add_epi16(lo, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, b), w[k]));
      hi = _mm_add_epi16(hi, _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, b), w[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), hi);
  }
  return i;
}

#if defined(CORVANE_AREA_AVX2)
__attribute__((target("avx2"))) std::size_t DownRowsAvx2(const std::uint8_t* const* src, const std::uint16_t* weights,
                                                         int count, std::size_t n, std::uint16_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i w[64];
  for (int k = 0; k < count; ++k) w[k] = _mm256_set1_epi16(short(weights[k]));
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i lo = zero, hi = zero;  // bytes 0-7 and 16-23; 8-15 and 24-31
    for (int k = 0; k < count; ++k) {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k] + i));
      lo = _mm256_add_epi16(lo, _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, b), w[k]));
      hi = _mm256_add_epi16(hi, _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, b), w[k]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return i;
}
#endif

std::size_t DownRows(const std::uint8_t* const* src, const std::uint16_t* weights, int count, std::size_t n,
                     std::uint16_t* out) {
#if defined(CORVANE_AREA_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return DownRowsAvx2(src, weights, count, n, out);
#endif
  return DownRowsSse2(src, weights, count, n, out);
}

// False, having drawn nothing, where the plan cannot take the shrink.
template <int BPP>
bool AreaScaleLanes(Bitmap& target, const Rect& d, const Rect& dest, const Rect& s, const DibRows& rows) {
  const AreaPlan& plan = PlanArea(dest, s);
  if (!plan.usable) return false;
  const std::size_t width = std::size_t(s.Width()), bytes = width * BPP;
  // Room past the row for the pairs a column takes beyond its footprint,
  // weighed by zero.
  const std::size_t room = (width + 2 * std::size_t(plan.pairs)) * 4;
  thread_local std::vector<std::uint16_t> along, wide;
  if (along.size() < room) along.assign(room, 0);
  if (BPP == 3 && wide.size() < room) wide.assign(room, 0);
  const std::uint8_t* src[64];
  for (int yy = d.top; yy < d.bottom; ++yy) {
    const AreaPlan::Line& v = plan.lines[std::size_t(yy - dest.top)];
    const std::uint16_t* vw = &plan.lineWeights[v.at];
    for (int k = 0; k < v.count; ++k) src[k] = rows.Row(v.first + k) + std::size_t(s.left) * BPP;
    std::size_t i = DownRows(src, vw, v.count, bytes, along.data());
    for (; i < bytes; ++i) {
      std::uint32_t sum = 0;
      for (int k = 0; k < v.count; ++k) sum += (std::uint32_t(src[k][i]) << 8) * vw[k] >> 16;
      along[i] = std::uint16_t(sum);
    }
    const std::uint16_t* lanes = along.data();
    if constexpr (BPP == 3) {
      for (std::size_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) wide[x * 4 + std::size_t(c)] = along[x * 3 + std::size_t(c)];
      lanes = wide.data();
    }
    AlongRow(plan, lanes, d.left - dest.left, d.Width(), target.Row(yy) + d.left);
  }
  return true;
}
#endif

// Scales the source rectangle `s` onto `dest`, writing only `d`: columns and
// rows each through their footprints, rows first.
template <int BPP>
void AreaScaleRows(Bitmap& target, const Rect& d, const Rect& dest, const Rect& s, const DibRows& rows) {
#if defined(__SSE2__)
  if (AreaScaleLanes<BPP>(target, d, dest, s, rows)) return;
#endif
  const std::vector<Footprint>& cols = KeptFootprints(0, dest.Width(), s.Width(), s.left);
  const std::vector<Footprint>& lines = KeptFootprints(1, dest.Height(), s.Height(), s.top);
  const int x0 = s.left, width = s.Width();
  // Laid out as the source bytes are, so the row pass is one plain loop the
  // compiler turns into vector code (a 32-bit pixel's fourth byte rides along).
  const std::size_t bytes = std::size_t(width) * BPP;
  std::vector<std::uint32_t> acc(bytes);
  std::vector<std::uint16_t> acc16(BPP == 4 ? bytes : 0);
  for (int yy = d.top; yy < d.bottom; ++yy) {
    const Footprint& v = lines[std::size_t(yy - dest.top)];
    std::fill(acc.begin(), acc.end(), 0u);
    for (int k = 0; k < v.count; ++k) {
      const std::uint8_t* r = rows.Row(std::min(v.first + k * v.step, s.bottom - 1)) + std::size_t(x0) * BPP;
      const std::uint32_t w = v.weights[k];
      AccumulateWeighted(r, w, acc.data(), bytes);
    }
    // To 8.8 fixed point, so the column pass stays within 32 bits.
    auto fixed88 = [](std::uint32_t a) { return (a + (1u << (kWeightBits - 9))) >> (kWeightBits - 8); };
    std::uint32_t* out = target.Row(yy) + d.left;
#if defined(__SSE2__)
    if constexpr (BPP == 4) {
      // A pixel's four 8.8 channels fit 16-bit lanes: each tap is one
      // multiply of all four, the low and high halves making 32-bit sums
      // (below 1 << 30, as the weights sum to 1 << kWeightBits).
      for (std::size_t i = 0; i < bytes; ++i) acc16[i] = std::uint16_t(fixed88(acc[i]));
      const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(int(0xFF000000u));
      for (int xx = d.left; xx < d.right; ++xx) {
        const Footprint& h = cols[std::size_t(xx - dest.left)];
        __m128i sum = zero;
        for (int k = 0; k < h.count; ++k) {
          const std::size_t at = std::size_t(std::min(h.first + k * h.step, s.right - 1) - x0) * 4;
          const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc16.data() + at));
          const __m128i w = _mm_set1_epi16(short(h.weights[k]));
          sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_mullo_epi16(v, w), _mm_mulhi_epu16(v, w)));
        }
        const __m128i px = _mm_srli_epi32(sum, kWeightBits + 8);
        const __m128i bytes8 = _mm_packus_epi16(_mm_packs_epi32(px, zero), zero);
        out[xx - d.left] = std::uint32_t(_mm_cvtsi128_si32(_mm_or_si128(bytes8, opaque)));
      }
      continue;
    }
#endif
    for (std::uint32_t& a : acc) a = fixed88(a);
    for (int xx = d.left; xx < d.right; ++xx) {
      const Footprint& h = cols[std::size_t(xx - dest.left)];
      std::uint32_t c[3] = {0, 0, 0};
      for (int k = 0; k < h.count; ++k) {
        const std::size_t at = std::size_t(std::min(h.first + k * h.step, s.right - 1) - x0) * BPP;
        c[0] += acc[at] * h.weights[k];
        c[1] += acc[at + 1] * h.weights[k];
        c[2] += acc[at + 2] * h.weights[k];
      }
      constexpr int shift = kWeightBits + 8;
      auto ch = [](std::uint32_t x) { return std::min<std::uint32_t>(x >> shift, 255); };
      out[xx - d.left] = 0xFF000000u | ch(c[2]) << 16 | ch(c[1]) << 8 | ch(c[0]);
    }
  }
}

}  // namespace

QFont ToQFont(const Font& f) {
  QFont q(QString::fromStdString(f.face));
  int h = f.height;
  if (h == 0) h = -12;
  q.setPixelSize(std::max(1, std::abs(h)));
  if (h > 0) {
    // A positive height is the whole cell; find the size whose cell fits it.
    int cell = QFontMetrics(q).height();
    if (cell > 0) q.setPixelSize(std::max(1, (h * h + cell / 2) / cell));
  }
  int w = f.weight <= 0 ? FW_NORMAL : std::clamp(f.weight, 100, 900);
  q.setWeight(QFont::Weight(w));
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  if (f.width > 0) {
    // Narrowed or widened to the asked average width, as Windows does.
    const int natural = QFontMetrics(q).averageCharWidth();
    if (natural > 0) q.setStretch(std::clamp((100 * f.width + natural / 2) / natural, 1, 4000));
  }
  return q;
}

bool DescribeDib(const void* bits, std::size_t bytes, const BitmapInfoHeader& hd, DibRows& rows) {
  if (!bits || hd.biWidth <= 0 || hd.biHeight == 0 || hd.biHeight == INT32_MIN ||
      (hd.biBitCount != 24 && hd.biBitCount != 32))
    return false;
  if (hd.biCompression != BI_RGB && !(hd.biCompression == BI_BITFIELDS && hd.biBitCount == 32)) return false;
  const int H = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  const std::size_t stride = DibStride(hd.biWidth, hd.biBitCount);
  if (stride > bytes / std::size_t(H)) return false;  // no product to overflow
  rows = {static_cast<const std::uint8_t*>(bits), stride, H, hd.biHeight > 0, hd.biBitCount / 8};
  return true;
}

struct DeviceContext::Painter {
  QImage image;
  QPainter painter;
};

DeviceContext::DeviceContext(Bitmap& target) : target_(&target) { clip_ = {0, 0, target.Width(), target.Height()}; }

DeviceContext::~DeviceContext() { Flush(); }

void DeviceContext::Retarget(Bitmap& target) {
  Flush();
  target_ = &target;
  clip_ = {0, 0, target.Width(), target.Height()};
}

void DeviceContext::Flush() {
  if (painter_) {
    painter_->painter.end();
    painter_.reset();
  }
}

void DeviceContext::Touch(const Rect& r) {
  const Rect d = r.Intersect(clip_).Intersect({0, 0, target_->Width(), target_->Height()});
  if (d.IsEmpty()) return;
  drawn_ = drawn_.IsEmpty() ? d
                            : Rect{std::min(drawn_.left, d.left), std::min(drawn_.top, d.top),
                                   std::max(drawn_.right, d.right), std::max(drawn_.bottom, d.bottom)};
}

DeviceContext::Painter& DeviceContext::P() {
  if (!painter_) {
    painter_ = std::make_unique<Painter>();
    if (target_->IsNull())
      painter_->image = QImage(1, 1, QImage::Format_RGB32);
    else
      painter_->image = QImage(reinterpret_cast<uchar*>(target_->Bits()), target_->Width(), target_->Height(),
                               int(target_->Stride()), QImage::Format_RGB32);
    painter_->painter.begin(&painter_->image);
    painter_->painter.setClipRect(QRect(clip_.left, clip_.top, clip_.Width(), clip_.Height()));
    painter_->painter.setFont(ToQFont(font_));
  }
  return *painter_;
}

bool DeviceContext::Raster(int x, int y, int w, int h, const Bitmap* src, int sx, int sy, std::uint32_t rop) {
  if (w <= 0 || h <= 0) return true;
  Rect d = Rect::XYWH(x, y, w, h).Intersect(clip_).Intersect({0, 0, target_->Width(), target_->Height()});
  if (src) {
    // Keep only what the source holds.
    Rect s = Rect::XYWH(sx, sy, w, h).Intersect({0, 0, src->Width(), src->Height()});
    d = d.Intersect(s.Offset(x - sx, y - sy));
  }
  if (d.IsEmpty()) return true;
  Touch(d);
  for (int row = d.top; row < d.bottom; ++row) {
    std::uint32_t* dp = target_->Row(row) + d.left;
    if (src) {
      const std::uint32_t* sp = src->Row(row - y + sy) + (d.left - x + sx);
      if (rop == SRCCOPY && src != target_) {
        for (int i = 0; i < d.Width(); ++i) dp[i] = sp[i] | 0xFF000000u;
      } else if (src == target_) {
        std::vector<std::uint32_t> tmp(sp, sp + d.Width());  // overlapping copy inside one bitmap
        for (int i = 0; i < d.Width(); ++i) dp[i] = ApplyRop(tmp[std::size_t(i)], dp[i], rop);
      } else {
        for (int i = 0; i < d.Width(); ++i) dp[i] = ApplyRop(sp[i], dp[i], rop);
      }
    } else {
      for (int i = 0; i < d.Width(); ++i) dp[i] = ApplyRop(0, dp[i], rop);
    }
  }
  return true;
}

bool DeviceContext::BitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, std::uint32_t rop) {
  return BitBlt(x, y, w, h, *src.target_, sx, sy, rop);
}

bool DeviceContext::BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, std::uint32_t rop) {
  return Raster(x, y, w, h, NeedsSource(rop) ? &src : nullptr, sx, sy, rop);
}

bool DeviceContext::PatBlt(int x, int y, int w, int h, std::uint32_t rop) {
  return Raster(x, y, w, h, nullptr, 0, 0, rop);
}

int DeviceContext::SetStretchBltMode(int mode) {
  int old = stretchMode_;
  stretchMode_ = mode;
  return old;
}

bool DeviceContext::StretchBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, int sw, int sh,
                               std::uint32_t rop) {
  return StretchBlt(x, y, w, h, *src.target_, sx, sy, sw, sh, rop);
}

bool DeviceContext::StretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh,
                               std::uint32_t rop) {
  if (w == sw && h == sh) return BitBlt(x, y, w, h, src, sx, sy, rop);
  if (w == 0 || h == 0 || sw == 0 || sh == 0 || src.IsNull()) return true;
  // Negative extents mirror, as they do on Windows.
  bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
  // A negative extent counts back from its origin.
  const auto forward = [](int& origin, int& extent) {
    if (extent < 0) {
      origin += extent;
      extent = -extent;
    }
  };
  forward(x, w);
  forward(y, h);
  forward(sx, sw);
  forward(sy, sh);
  QImage part = ImageOf(src).copy(sx, sy, sw, sh);
  if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
  QImage scaled = part.scaled(w, h, Qt::IgnoreAspectRatio,
                              stretchMode_ == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation)
                      .convertToFormat(QImage::Format_RGB32);
  Bitmap tmp(scaled.width(), scaled.height());
  for (int row = 0; row < tmp.Height(); ++row) std::memcpy(tmp.Row(row), scaled.constScanLine(row), tmp.Stride());
  return BitBlt(x, y, w, h, tmp, 0, 0, rop);
}

bool DeviceContext::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                                  std::size_t bytes, const BitmapInfoHeader& hd, std::uint32_t rop) {
  DibRows rows;
  if (!DescribeDib(bits, bytes, hd, rows)) return false;
  const int W = hd.biWidth, H = rows.height;
  const bool bottomUp = rows.bottomUp;
  if (sw < 0 || sh < 0) return false;
  // The source rectangle inside the picture; on a bottom-up picture its y
  // counts from the bottom row, as Windows has it.
  Rect s = Rect::XYWH(sx, bottomUp ? H - sy - sh : sy, sw, sh).Intersect({0, 0, W, H});
  if (s.IsEmpty() || w == 0 || h == 0) return true;
  const int bpp = rows.bpp;
  // Map a clipped source back onto the destination.
  Rect want = Rect::XYWH(sx, bottomUp ? H - sy - sh : sy, sw, sh);
  // In whole numbers: a product in floating point can fall a hair short and
  // lose the last column or row.
  const auto map = [](int v, int to, int from) { return int(std::int64_t(v) * to / from); };
  const int dx = x + map(s.left - want.left, w, sw), dy = y + map(s.top - want.top, h, sh);
  const int dw = map(s.Width(), w, sw), dh = map(s.Height(), h, sh);
  // Copies that do not shrink by more than half are scaled straight from the
  // caller's rows: live pictures take this road every frame.
  if (rop == SRCCOPY && dw > 0 && dh > 0 && 2 * dw >= s.Width() && 2 * dh >= s.Height())
    return ScaleDib(dx, dy, dw, dh, s, rows);
  // Stronger smooth shrinks average the area each pixel covers, in this
  // thread: small tiles of a large picture come this way every frame.
  if (rop == SRCCOPY && dw > 0 && dh > 0 && stretchMode_ == HALFTONE) {
    const Rect d = Rect::XYWH(dx, dy, dw, dh).Intersect(clip_).Intersect({0, 0, target_->Width(), target_->Height()});
    if (d.IsEmpty()) return true;
    Touch(d);
    if (bpp == 4)
      AreaScaleRows<4>(*target_, d, Rect::XYWH(dx, dy, dw, dh), s, rows);
    else
      AreaScaleRows<3>(*target_, d, Rect::XYWH(dx, dy, dw, dh), s, rows);
    return true;
  }
  Bitmap part(s.Width(), s.Height());
  for (int r = 0; r < s.Height(); ++r) {
    const std::uint8_t* sp = rows.Row(s.top + r) + std::size_t(s.left) * std::size_t(bpp);
    std::uint32_t* dp = part.Row(r);
    for (int i = 0; i < s.Width(); ++i, sp += bpp)
      dp[i] = 0xFF000000u | (std::uint32_t(sp[2]) << 16) | (std::uint32_t(sp[1]) << 8) | sp[0];
  }
  return StretchBlt(dx, dy, dw, dh, part, 0, 0, part.Width(), part.Height(), rop);
}

bool DeviceContext::ScaleDib(int dx, int dy, int dw, int dh, const Rect& s, const DibRows& rows) {
  const Rect d = Rect::XYWH(dx, dy, dw, dh).Intersect(clip_).Intersect({0, 0, target_->Width(), target_->Height()});
  if (d.IsEmpty()) return true;
  Touch(d);
  const bool smooth = stretchMode_ == HALFTONE && (s.Width() != dw || s.Height() != dh);
  if (rows.bpp == 4)
    ScaleRows<4>(*target_, d, Rect::XYWH(dx, dy, dw, dh), s, rows, smooth);
  else
    ScaleRows<3>(*target_, d, Rect::XYWH(dx, dy, dw, dh), s, rows, smooth);
  return true;
}

bool DeviceContext::SetDIBitsToDevice(int x, int y, int w, int h, int sx, int sy, const void* bits, std::size_t bytes,
                                      const BitmapInfoHeader& header) {
  return StretchDIBits(x, y, w, h, sx, sy, w, h, bits, bytes, header);
}

void DeviceContext::FillSolidRect(const Rect& r, COLORREF c) {
  Rect d = r.Intersect(clip_).Intersect({0, 0, target_->Width(), target_->Height()});
  Touch(d);
  std::uint32_t px = Bitmap::ToPixel(c);
  for (int row = d.top; row < d.bottom; ++row) std::fill_n(target_->Row(row) + d.left, d.Width(), px);
}

void DeviceContext::FrameRect(const Rect& r, COLORREF c) {
  if (r.IsEmpty()) return;
  FillSolidRect({r.left, r.top, r.right, r.top + 1}, c);
  FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, c);
  FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, c);
}

void DeviceContext::InvertRect(const Rect& r) { PatBlt(r.left, r.top, r.Width(), r.Height(), DSTINVERT); }

void DeviceContext::SetPen(COLORREF c, int width, int style) {
  penColor_ = c;
  penWidth_ = std::max(width, 1);
  penStyle_ = style;
}

void DeviceContext::SetBrush(COLORREF c) {
  brushColor_ = c;
  brushNull_ = false;
}

void DeviceContext::SetNullBrush() { brushNull_ = true; }

void DeviceContext::MoveTo(int x, int y) { cur_ = {x, y}; }

void DeviceContext::LineTo(int x, int y) {
  if (penStyle_ != PS_NULL) {
    auto& p = P().painter;
    QPen pen(ToQColor(penColor_), penWidth_);
    pen.setStyle(penStyle_ == PS_DASH ? Qt::DashLine : penStyle_ == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Windows draws every point of a line but its last one. A one-pixel solid
    // pen is stepped here point by point: the toolkit's flat-capped line of
    // one point draws nothing, and its rounding of the last step differs.
    const int dx = x - cur_.x, dy = y - cur_.y;
    if (penWidth_ == 1 && penStyle_ == PS_SOLID) {
      const int steps = std::max(std::abs(dx), std::abs(dy));
      if (steps) {
        QPolygon points(steps);
        for (int i = 0; i < steps; ++i) {
          // Nearest point on the line, halves rounded towards the start.
          const auto along = [&](int d) {
            const int num = 2 * d * i + (d >= 0 ? steps - 1 : 1 - steps);
            return num >= 0 ? num / (2 * steps) : -((-num) / (2 * steps));
          };
          points[i] = QPoint(cur_.x + along(dx), cur_.y + along(dy));
        }
        p.drawPoints(points);
        Touch({std::min(cur_.x, x) - 1, std::min(cur_.y, y) - 1, std::max(cur_.x, x) + 2, std::max(cur_.y, y) + 2});
      }
      cur_ = {x, y};
      return;
    }
    int ex = x, ey = y;
    if (penWidth_ == 1 && (dx || dy)) {
      if (std::abs(dx) >= std::abs(dy))
        ex -= dx > 0 ? 1 : -1;
      else
        ey -= dy > 0 ? 1 : -1;
      if (std::abs(dx) < std::abs(dy) && dx) ex = cur_.x + int(double(dx) * (std::abs(dy) - 1) / std::abs(dy));
      if (std::abs(dx) >= std::abs(dy) && dy) ey = cur_.y + int(double(dy) * (std::abs(dx) - 1) / std::abs(dx));
    }
    if (ex == cur_.x && ey == cur_.y && (dx || dy)) {
      p.drawPoint(ex, ey);
      Touch({ex - 1, ey - 1, ex + 2, ey + 2});
      cur_ = {x, y};
      return;
    }
    p.drawLine(cur_.x, cur_.y, ex, ey);
    Touch({std::min(cur_.x, ex) - penWidth_, std::min(cur_.y, ey) - penWidth_, std::max(cur_.x, ex) + penWidth_ + 1,
           std::max(cur_.y, ey) + penWidth_ + 1});
  }
  cur_ = {x, y};
}

void DeviceContext::Rectangle(const Rect& r) {
  if (r.IsEmpty()) return;
  if (!brushNull_) FillSolidRect(r, brushColor_);
  if (penStyle_ == PS_NULL) return;
  for (int i = 0; i < penWidth_ && i * 2 < std::min(r.Width(), r.Height()); ++i)
    FrameRect({r.left + i, r.top + i, r.right - i, r.bottom - i}, penColor_);
}

void DeviceContext::Ellipse(const Rect& r) {
  auto& p = P().painter;
  p.setRenderHint(QPainter::Antialiasing, false);
  if (penStyle_ == PS_NULL)
    p.setPen(Qt::NoPen);
  else
    p.setPen(QPen(ToQColor(penColor_), penWidth_));
  if (brushNull_)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(ToQColor(brushColor_));
  p.drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  Touch({r.left - penWidth_, r.top - penWidth_, r.right + penWidth_, r.bottom + penWidth_});
}

void DeviceContext::SelectFont(const Font& f) {
  font_ = f;
  if (painter_) painter_->painter.setFont(ToQFont(font_));
}

COLORREF DeviceContext::SetTextColor(COLORREF c) { return std::exchange(textColor_, c); }
COLORREF DeviceContext::SetBkColor(COLORREF c) { return std::exchange(bkColor_, c); }
int DeviceContext::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }

void DeviceContext::TextOut(int x, int y, std::string_view text) {
  if (text.empty()) return;
  QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
  auto& p = P().painter;
  QFontMetrics fm(p.font());
  QRect box(x, y, fm.horizontalAdvance(s), fm.height());
  if (bkMode_ == OPAQUE) p.fillRect(box, ToQColor(bkColor_));
  p.setPen(ToQColor(textColor_));
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
  Touch({box.left() - 1, box.top() - 1, box.right() + 2, box.bottom() + 2});
}

int DeviceContext::DrawText(std::string_view text, const Rect& r, unsigned format) {
  Rect copy = r;
  return DrawText(text, copy, format & ~DT_CALCRECT);
}

int DeviceContext::DrawText(std::string_view text, Rect& r, unsigned format) {
  QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  auto& p = P().painter;
  QRect box(r.left, r.top, r.Width(), r.Height());
  if (format & DT_CALCRECT) {
    QRect need = QFontMetrics(p.font()).boundingRect(
        QRect(r.left, r.top, (format & DT_WORDBREAK) ? r.Width() : 100000, 100000),
        flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), s);
    r.right = r.left + need.width();
    r.bottom = r.top + need.height();
    return need.height();
  }
  if (format & DT_END_ELLIPSIS) s = QFontMetrics(p.font()).elidedText(s, Qt::ElideRight, box.width());
  QRect used = QFontMetrics(p.font()).boundingRect(box, flags, s);
  if (!(format & DT_NOCLIP)) {
    p.save();
    p.setClipRect(box.intersected(QRect(clip_.left, clip_.top, clip_.Width(), clip_.Height())));
  }
  if (bkMode_ == OPAQUE) p.fillRect(used, ToQColor(bkColor_));
  p.setPen(ToQColor(textColor_));
  p.drawText(box, flags, s);
  if (!(format & DT_NOCLIP)) {
    p.restore();
    Touch(r);
  } else {
    Touch(clip_);  // the text may reach anywhere
  }
  return used.height();
}

Size DeviceContext::GetTextExtent(std::string_view text) {
  QFontMetrics fm(ToQFont(font_));
  QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
  return {fm.horizontalAdvance(s), fm.height()};
}

void DeviceContext::IntersectClipRect(const Rect& r) { SetClipRect(clip_.Intersect(r)); }

void DeviceContext::SetClipRect(const Rect& r) {
  clip_ = r.Intersect({0, 0, target_->Width(), target_->Height()});
  if (painter_) painter_->painter.setClipRect(QRect(clip_.left, clip_.top, clip_.Width(), clip_.Height()));
}

void DeviceContext::ResetClip() { SetClipRect({0, 0, target_->Width(), target_->Height()}); }

COLORREF DeviceContext::GetPixel(int x, int y) const { return target_->GetPixel(x, y); }

void DeviceContext::SetPixel(int x, int y, COLORREF c) {
  if (!clip_.Contains({x, y})) return;
  target_->SetPixel(x, y, c);
  Touch({x, y, x + 1, y + 1});
}

ClientDC::ClientDC(Window* w) : DeviceContext(w->Surface()), window_(w), lock_(w->SurfaceLock()) {
  // The surface may have been resized between the base's set-up and the lock.
  Retarget(w->Surface());
}

PaintDC::PaintDC(Window* w) : ClientDC(w) { SetClipRect(w->GetPaintRect()); }

ClientDC::~ClientDC() {
  Flush();
  RequestPresent(window_, DrawnRect());
}

}  // namespace plat
