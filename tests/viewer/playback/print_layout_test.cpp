// The printed page's layout in the printer's units.
#include "viewer/playback/print_layout.h"

#include <gtest/gtest.h>

using namespace viewer;

namespace {

// Checks the page layout as pure arithmetic, with no printer or window: first the scaling of 84ths
// of an inch to device units, then a whole page whose picture box and text positions are built
// from such scaled steps.
TEST(PrintLayout, UnitsAreEightyFourthsOfAnInchDownRounded) {
  // The results round to nearest: 1 * 42 / 84 = 0.5 gives 1, while 41 / 84 gives 0. The negative
  // row, -71.43 to -71, rules out flooring.
  const struct {
    int k, dpi, want;
  } cases[] = {{84, 600, 600}, {1, 600, 7}, {10, 600, 71}, {120, 600, 857},
               {6, 300, 21},   {1, 42, 1},  {1, 41, 0},    {-10, 600, -71}};
  for (const auto& c : cases) EXPECT_EQ(PrintUnits(c.k, c.dpi), c.want) << c.k << " at " << c.dpi;
  EXPECT_EQ(PrintFontHeight(600), -71);
}

// The picture is 3600 wide and 3/4 of that high, 2700. Expected offsets are rounded units too,
// such as 1429 for 200 * 600 / 84 = 1428.57.
TEST(PrintLayout, PictureAndTextsOfALetterPageAt600Dpi) {
  PrintTexts t;
  t.recordStart = {2024, 1, 2, 3, 4, 5};
  t.recordEnd = {2024, 1, 3, 4, 5, 6};
  t.requestTime = {2024, 1, 2, 12, 0, 0};
  t.now = {2024, 6, 7, 8, 9, 10};
  const PrintPage p = LayoutPrintPage({600, 600, 5100, 40, 90}, t);
  EXPECT_EQ(p.pictureX, 600);
  EXPECT_EQ(p.pictureY, 600 + 857);
  EXPECT_EQ(p.pictureW, 5100 - 1200 - 300);
  EXPECT_EQ(p.pictureH, 2700);
  const int x0 = 650, xc = 690;
  const int y1 = 600 + 7 + 90, y2 = y1 + 71 + 90, y3 = y2 + 29 + 90;
  const int y4 = 600 + 857 + 2700, y5 = y4 + 1429 + 90, y6 = y5 + 43 + 90;
  const std::vector<std::tuple<int, int, std::string>> want = {
      {x0, 600, "Corvane"},
      {x0, y1, std::string(89, '_')},
      {xc + 1393, y2, "PLAY DATE/TIME"},
      {xc + 679, y3, "2024-01-02 03-04-05"},
      {xc + 1643, y3, "~"},
      {xc + 2000, y3, "2024-01-03 04-05-06"},
      {x0, y4, "640 * 480 PIXEL"},
      {xc + 2750, y4, "2024-01-02 12-00-00"},
      {x0, y5, std::string(89, '_')},
      {x0, y6, "2024-06-07 08-09-10"},
      {xc + 2929, y6, "640 * 480 PIXEL"},
  };
  // Must stop the test on a mismatch, since the loop indexes both lists by the expected size.
  ASSERT_EQ(p.texts.size(), want.size());
  // Compares by position, so the order of the texts counts too.
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(p.texts[i].x, std::get<0>(want[i])) << i;
    EXPECT_EQ(p.texts[i].y, std::get<1>(want[i])) << i;
    EXPECT_EQ(p.texts[i].text, std::get<2>(want[i])) << i;
  }
}

}  // namespace
