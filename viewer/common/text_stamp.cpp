#include "viewer/common/text_stamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/dc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace viewer {

namespace {

constexpr std::pair<int, int> kOutline[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

void DrawStamp(TextStamp& s, std::string_view text, int fontHeight) {
  const plat::Font font{"Arial", fontHeight, plat::FW_BOLD};
  plat::Bitmap probe(1, 1);
  plat::Size extent;
  {
    plat::DeviceContext dc(probe);
    dc.SelectFont(font);
    s.firstCharWidth = dc.GetTextExtent(text.substr(0, 1)).cx;
    extent = dc.GetTextExtent(text);
  }
  s.text = std::string(text);
  s.fontHeight = fontHeight;
  s.width = std::max(extent.cx, 1) + 2;
  s.height = std::max(extent.cy, 1) + 2;
  // The text's coverage, white on black, one pixel in from the layer's edge.
  plat::Bitmap mask(s.width, s.height, plat::RGB(0, 0, 0));
  {
    plat::DeviceContext dc(mask);
    dc.SelectFont(font);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::RGB(255, 255, 255));
    dc.TextOut(1, 1, text);
  }
  auto coverage = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0.0;
    return double(mask.Row(y)[x] & 0xFF) / 255.0;
  };
  // The five draws laid over each other, in their order: black four times, then white.
  s.alpha.assign(std::size_t(s.width) * std::size_t(s.height), 0);
  s.grey.assign(s.alpha.size(), 0);
  s.spans.assign(std::size_t(s.height), {});
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      double a = 0, g = 0;
      for (const auto& [dx, dy] : kOutline) {
        const double c = coverage(x - dx, y - dy);
        a = a * (1 - c) + c, g *= 1 - c;
      }
      const double c = coverage(x, y);
      a = a * (1 - c) + c, g = g * (1 - c) + c;
      const std::size_t i = std::size_t(y) * std::size_t(s.width) + std::size_t(x);
      s.alpha[i] = std::uint8_t(std::lround(a * 255));
      s.grey[i] = std::uint8_t(std::lround(g * 255));
      if (s.alpha[i]) {
        TextStamp::Span& span = s.spans[std::size_t(y)];
        if (span.end == 0) span.first = x;
        span.end = x + 1;
      }
    }
}

#if defined(__SSE2__)
// Blends 32-bit pixels x0 on four at a time as the loop in BlendStamp does,
// their fourth bytes kept; where the whole fours end. The layer's row starts
// at picture column `left`.
int BlendFour(std::uint8_t* row, const std::uint8_t* alpha, const std::uint8_t* grey, int left, int x0, int x1) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  const __m128i fourth = _mm_set1_epi32(int(0xFF000000u));
  auto spread = [&](const std::uint8_t* bytes, int x) {  // four bytes, each across its pixel's four 16-bit lanes
    std::int32_t v;
    std::memcpy(&v, bytes + (x - left), 4);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
    const __m128i twice = _mm_unpacklo_epi16(b, b);
    return std::pair{_mm_unpacklo_epi32(twice, twice), _mm_unpackhi_epi32(twice, twice)};
  };
  int x = x0;
  for (; x + 4 <= x1; x += 4) {
    const auto [a01, a23] = spread(alpha, x);
    const auto [g01, g23] = spread(grey, x);
    __m128i* at = reinterpret_cast<__m128i*>(row + std::size_t(x) * 4);
    const __m128i d = _mm_loadu_si128(at);
    // v = d * (255 - a) + grey * 255 + 128 stays below 65536 (grey <= a); v / 255 as (v + v / 256) / 256.
    auto blend = [&](__m128i d16, __m128i a16, __m128i g16) {
      const __m128i v = _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a16)), _mm_mullo_epi16(g16, full)), half);
      return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i out =
        _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero), a01, g01), blend(_mm_unpackhi_epi8(d, zero), a23, g23));
    _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(fourth, out), _mm_and_si128(fourth, d)));
  }
  return x;
}
#endif

}  // namespace

// White comes last because the shifted black draws also cover the inside of the letters. The
// context is left with white as its text colour.
void OutlinedText(plat::DeviceContext& dc, int x, int y, std::string_view text) {
  dc.SetTextColor(plat::RGB(0, 0, 0));
  for (const auto& [dx, dy] : kOutline) dc.TextOut(x + dx, y + dy, text);
  dc.SetTextColor(plat::RGB(255, 255, 255));
  dc.TextOut(x, y, text);
}

StampTarget BottomUp24(std::uint8_t* picture, int width, int height) {
  // The top row lies last in memory: 5 x 3 pixels have a stride of 16, so the target starts at
  // byte 32 and steps by -16.
  const auto stride = std::ptrdiff_t(plat::DibStride(width, 24));
  return {picture + stride * (height - 1), -stride, 3, width, height};
}

StampTarget TargetOf(plat::Bitmap& b) {
  return {reinterpret_cast<std::uint8_t*>(b.Bits()), std::ptrdiff_t(b.Stride()), 4, b.Width(), b.Height()};
}

const TextStamp& StampOf(std::string_view text, int fontHeight) {
  struct Slot {
    TextStamp stamp;
    std::uint64_t used = 0;
  };
  thread_local std::array<Slot, 4> slots;
  thread_local std::uint64_t clock = 0;
  ++clock;
  for (Slot& s : slots)
    if (s.used && s.stamp.fontHeight == fontHeight && s.stamp.text == text) {
      s.used = clock;
      return s.stamp;
    }
  // The least recently used makes way, never the one just handed out.
  Slot& s = *std::min_element(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.used < b.used; });
  // The slot is redrawn in place, so a reference to its former stamp now shows the new text.
  DrawStamp(s.stamp, text, fontHeight);
  s.used = clock;
  return s.stamp;
}

void BlendStamp(const StampTarget& t, const TextStamp& s, int x, int y) {
  if (!t.top || (t.bytesPerPixel != 3 && t.bytesPerPixel != 4)) return;
  const int left = x - 1, top = y - 1;  // the layer's corner
  // Rows count from the picture's top. An 18-row layer at top 95 on a band of 50 rows from row 100
  // covers rows 100 to 112 and skips its own first five.
  const int y0 = std::max(top, t.firstRow), y1 = std::min(top + s.height, t.firstRow + t.height);
  for (int py = y0; py < y1; ++py) {
    const TextStamp::Span& span = s.spans[std::size_t(py - top)];
    // An empty span has first and end 0, which makes x1 no greater than x0, so the row is passed
    // over.
    const int x0 = std::max(left + span.first, 0), x1 = std::min(left + span.end, t.width);
    const std::ptrdiff_t at = std::ptrdiff_t(py - top) * s.width - left;
    std::uint8_t* row = t.top + t.step * (py - t.firstRow);
    int px = x0;
#if defined(__SSE2__)
    const std::size_t layerRow = std::size_t(py - top) * std::size_t(s.width);
    if (t.bytesPerPixel == 4) px = BlendFour(row, &s.alpha[layerRow], &s.grey[layerRow], left, x0, x1);
#endif
    for (; px < x1; ++px) {
      const auto i = std::size_t(at + px);
      const unsigned a = s.alpha[i];
      if (a == 0) continue;
      // The grey already carries its alpha, so it is not multiplied by it again. With d = 200, a =
      // 128 and grey = 100, v is 25400 + 25500 + 128 = 51028, and the shifts give 200.
      const unsigned over = s.grey[i] * 255u + 128, keep = 255 - a;
      std::uint8_t* d = row + std::size_t(px) * std::size_t(t.bytesPerPixel);
      for (int k = 0; k < 3; ++k) {
        const unsigned v = d[k] * keep + over;  // v / 255, rounded, without a division
        d[k] = std::uint8_t((v + (v >> 8)) >> 8);
      }
    }
  }
}

}  // namespace viewer
