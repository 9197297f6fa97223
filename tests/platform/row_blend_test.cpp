// The stretch along 24-bit rows against the plain blend: same pixels,
// opaque, at the row's edges and for every tail length.
#include "platform/gfx/row_blend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat::rows;

namespace {

TEST(Stretch24, GivesThePlainBlend) {
  struct Case {
    int sourceWidth, width, sourceLeft;
  };
  // Stretches as exports and tiles make them, edges and tails of every length.
  const Case cases[] = {{717, 720, 3}, {720, 720, 0}, {96, 99, 5}, {16, 21, 0},
                        {100, 103, 0}, {33, 47, 1},   {6, 30, 0},  {5, 44, 2}};
  std::uint32_t seed = 99;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceWidth) + " to " + std::to_string(c.width));
    const int rowWidth = c.sourceLeft + c.sourceWidth;
    const std::size_t rowBytes = (std::size_t(rowWidth) * 3 + 3) & ~std::size_t(3);
    std::vector<std::uint8_t> row(rowBytes);
    for (auto& b : row) b = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    std::vector<Tap> taps;
    for (int i = 0; i < c.width; ++i) {
      const Tap t = TapAt(i, c.width, c.sourceWidth);
      taps.push_back({c.sourceLeft + t.a, c.sourceLeft + t.b, t.f});
    }
    const Stretch24 stretch(taps, rowBytes);
    if (!stretch.Usable()) GTEST_SKIP() << "this processor has no AVX2";
    std::vector<std::uint32_t> out(taps.size(), 0);
    stretch.Run(row.data(), out.data());
    for (std::size_t i = 0; i < taps.size(); ++i) {
      auto px = [&](int x) {
        const std::uint8_t* p = &row[std::size_t(x) * 3];
        return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      };
      ASSERT_EQ(out[i], 0xFF000000u | Mix(px(taps[i].a), px(taps[i].b), taps[i].f)) << i;
    }
  }
}

TEST(Stretch24, IsNotUsedWhereAStepsSourcesOutgrowItsWindows) {
  for (const int sourceWidth : {40, 100}) {  // shrinks to 37: some step window would need more than 16 bytes
    std::vector<Tap> taps;
    for (int i = 0; i < 37; ++i) taps.push_back(TapAt(i, 37, sourceWidth));
    EXPECT_FALSE(Stretch24(taps, std::size_t(sourceWidth) * 3).Usable()) << sourceWidth;
  }
  EXPECT_FALSE(Stretch24({{0, 1, 10}, {1, 2, 10}, {2, 3, 10}, {3, 4, 10}}, 15).Usable());  // a row under 16 bytes
}

}  // namespace
