// Outlined stamps blended from their layer: white text ringed in black,
// clipped at the picture's edges, the same in every row layout and however
// the picture is cut into bands.
#include "viewer/common/text_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/dc.h"

using namespace viewer;

namespace {

constexpr int kW = 240, kH = 40, kFont = 25;

std::vector<std::uint8_t> Grey24(int w, int h) {
  return std::vector<std::uint8_t>(plat::DibStride(w, 24) * std::size_t(h), 100);
}

// The picture's pixel (x, y from the top) of a bottom-up 24-bit picture.
std::uint8_t Blue(const std::vector<std::uint8_t>& px, int w, int h, int x, int y) {
  return px[plat::DibStride(w, 24) * std::size_t(h - 1 - y) + std::size_t(x) * 3];
}

TEST(TextStamp, IsWhiteInsideRingedInBlackAndLeavesTheRestAlone) {
  std::vector<std::uint8_t> px = Grey24(kW, kH);
  const TextStamp& s = StampOf("2006/08/29 17:05:12", kFont);
  ASSERT_GT(s.firstCharWidth, 0);
  BlendStamp(BottomUp24(px.data(), kW, kH), s, 10, 5);
  int white = 0, black = 0, changedOutside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint8_t v = Blue(px, kW, kH, x, y);
      white += v == 255;
      black += v == 0;
      const bool inLayer = x >= 9 && x < 9 + s.width && y >= 4 && y < 4 + s.height;
      changedOutside += !inLayer && v != 100;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(black, 100);
  EXPECT_EQ(changedOutside, 0);
}

TEST(TextStamp, IsTheSameInBandsInBothLayoutsAndClipsAtTheEdges) {
  const TextStamp& s = StampOf("CAM01 12:34", kFont);
  for (const auto& [x, y] : {std::pair{5, 8}, {-30, -6}, {kW - 40, kH - 10}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    std::vector<std::uint8_t> whole = Grey24(kW, kH);
    BlendStamp(BottomUp24(whole.data(), kW, kH), s, x, y);
    // A top-down 32-bit bitmap stamped seven rows at a time.
    plat::Bitmap bands(kW, kH, plat::RGB(100, 100, 100));
    for (int top = 0; top < kH; top += 7) {
      StampTarget band = TargetOf(bands);
      band.top += std::ptrdiff_t(bands.Stride()) * top;
      band.firstRow = top;
      band.height = std::min(7, kH - top);
      BlendStamp(band, s, x, y);
    }
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px)
        ASSERT_EQ(plat::GetBValue(bands.GetPixel(px, py)), Blue(whole, kW, kH, px, py)) << px << "," << py;
  }
}

TEST(TextStamp, KeepsTheLastFewStampsSoAnEarlierOneStaysGood) {
  const TextStamp& first = StampOf("01", 20);
  const std::vector<std::uint8_t> alpha = first.alpha;
  for (const char* other : {"02", "03", "04"}) StampOf(other, 20);
  EXPECT_EQ(&StampOf("01", 20), &first);
  // A fifth text makes way in the least recently used place, never the one just handed out.
  const TextStamp& fifth = StampOf("05", 20);
  EXPECT_NE(&fifth, &first);
  EXPECT_EQ(first.text, "01");
  EXPECT_EQ(first.alpha, alpha);
  EXPECT_NE(&StampOf("01", 25), &first);  // another height is another stamp
}

}  // namespace
