/*
 * Checks that three planes of 32-bit samples are packed as blue, green, red and a zero byte, with
 * each sample clamped to 0..255. One test compares random samples with a plain scalar clamp over
 * many lengths; the other uses fixed values at the ends of the int range.
 */
#include "platform/media/pixel_pack.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace plat;

namespace {

// Lengths around the eight-pixel step, and samples well past both ends of
// 0..255, as a lossy decode gives near edges.
TEST(PackRgbPlanes, ClampsEverySampleAtEveryLength) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sample(-70000, 70000), near(-3, 258);
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 352u * 3u}) {
    std::vector<std::int32_t> r(n), g(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Every third pixel takes far-out values; the others stay within -3..258, where an
      // off-by-one clamp would show.
      auto& pick = (i % 3 == 0) ? sample : near;
      r[i] = pick(rng);
      g[i] = pick(rng);
      b[i] = pick(rng);
    }
    // The four extra bytes catch a write past the last pixel, and are all there is to check when n
    // is 0.
    std::vector<std::uint8_t> out(4 * n + 4, 0xAB);
    PackRgbPlanes(r.data(), g.data(), b.data(), n, out.data());
    auto clamp8 = [](std::int32_t v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(out[4 * i + 0], clamp8(b[i])) << "n " << n << " pixel " << i;
      ASSERT_EQ(out[4 * i + 1], clamp8(g[i])) << "n " << n << " pixel " << i;
      ASSERT_EQ(out[4 * i + 2], clamp8(r[i])) << "n " << n << " pixel " << i;
      ASSERT_EQ(out[4 * i + 3], 0) << "n " << n << " pixel " << i;
    }
    for (std::size_t k = 4 * n; k < out.size(); ++k) EXPECT_EQ(out[k], 0xAB) << "wrote past pixel " << n;
  }
}

TEST(PackRgbPlanes, ExtremesOfTheIntRange) {
  const std::vector<std::int32_t> r = {INT32_MIN, INT32_MAX, 255, 256, -1, 0, 128, 1};
  const std::vector<std::int32_t> g = {0, 0, 0, 0, 0, 0, 0, 0}, b = {INT32_MAX, INT32_MIN, 1, 2, 3, 4, 5, 6};
  std::vector<std::uint8_t> out(32);
  PackRgbPlanes(r.data(), g.data(), b.data(), 8, out.data());
  // Expected red and blue for each pixel. Red 256 must give 255, where plain truncation to a byte
  // would give 0.
  const std::uint8_t want[8][2] = {{0, 255}, {255, 0}, {255, 1}, {255, 2}, {0, 3}, {0, 4}, {128, 5}, {1, 6}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[std::size_t(4 * i + 2)], want[i][0]) << i;
    EXPECT_EQ(out[std::size_t(4 * i)], want[i][1]) << i;
  }
}

}  // namespace
