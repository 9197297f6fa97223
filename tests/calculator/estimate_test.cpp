#include "calculator/estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyrec {
namespace {

TEST(Currency, FromDoubleRoundsToFourPlacesTiesToEven) {
  struct Case {
    double in;
    std::int64_t raw;
  };
  // 1/32 and 3/32 are exact doubles halfway between two ten-thousandths.
  const Case cases[] = {
      {0.0, 0},          {2.3895263671875, 23895}, {0.03125, 312},  {0.09375, 938},  {-0.03125, -312},
      {21.09375, 210938}, {0.00004999, 0},         {0.00005001, 1}, {1e-300, 0},    
      {-2.5, -25000},
  };
  for (const Case& c : cases) {
    Currency out{777};
    ASSERT_TRUE(CurrencyFromDouble(c.in, out)) << c.in;
    EXPECT_EQ(out.raw, c.raw) << c.in;
  }
}

TEST(Currency, FromDoubleRefusesWhatItCannotHold) {
  for (double d : {std::numeric_limits<double>::infinity(), std::nan(""), 1e15, -1e15, 1e300}) {
    Currency out{777};
    EXPECT_FALSE(CurrencyFromDouble(d, out)) << d;
    EXPECT_EQ(out.raw, 777);
  }
  Currency out;
  EXPECT_TRUE(CurrencyFromDouble(9.2e14, out));
}

TEST(Currency, MultiplyIsExactThenRoundsTiesToEven) {
  struct Case {
    std::int64_t a, b, raw;
  };
  const Case cases[] = {
      {290000, 10000, 290000},       // 29 × 1
      {290000, 83000, 2407000},      // 29 × 8.3 = 240.7
      {1, 5000, 0},                  // 0.0001 × 0.5: a tie, to even
      {3, 5000, 2},                  // 0.0003 × 0.5 = 0.00015 → 0.0002
      {-3, 5000, -2},
      {1044000000, 600000, 62640000000},
  };
  for (const Case& c : cases) {
    Currency out;
    ASSERT_TRUE(Multiply(Currency::FromRaw(c.a), Currency::FromRaw(c.b), out));
    EXPECT_EQ(out.raw, c.raw) << c.a << " x " << c.b;
  }
  Currency out;
  EXPECT_FALSE(Multiply(Currency::FromInt(1000000000), Currency::FromInt(1000000000), out));
  EXPECT_FALSE(Add(Currency::FromRaw(std::numeric_limits<std::int64_t>::max()), Currency::FromRaw(1), out));
}

TEST(Currency, FormatIsShortestDecimal) {
  struct Case {
    std::int64_t raw;
    const char* text;
  };
  const Case cases[] = {{0, "0"},           {95580, "9.558"},  {2008032, "200.8032"}, {10000, "1"},
                        {1, "0.0001"},      {-5000, "-0.5"},   {3081170, "308.117"},  {86022948, "8602.2948"},
                        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"}};
  for (const Case& c : cases) EXPECT_EQ(FormatCurrency(Currency::FromRaw(c.raw)), c.text);
}

TEST(Tables, PictureSizes) {
  const int ntsc[2][5] = {{29, 26, 23, 22, 20}, {18, 16, 13, 12, 11}};
  const int pal[2][5] = {{32, 28, 23, 22, 21}, {19, 17, 14, 13, 12}};
  for (int r = 0; r < 2; ++r)
    for (int q = 0; q < 5; ++q) {
      EXPECT_EQ(PictureSizeKBFor(true, r, q), ntsc[r][q]) << r << "," << q;
      EXPECT_EQ(PictureSizeKBFor(false, r, q), pal[r][q]) << r << "," << q;
    }
  EXPECT_EQ(PictureSizeKBFor(true, -1, 0), -1);
  EXPECT_EQ(PictureSizeKBFor(true, 2, 0), -1);
  EXPECT_EQ(PictureSizeKBFor(false, 0, 5), -1);
  EXPECT_EQ(PictureSizeKBFor(false, 0, -1), -1);
}

TEST(Tables, FrameRates) {
  const std::int64_t ntsc[9] = {10000, 20000, 30000, 50000, 60000, 75000, 100000, 150000, 300000};
  const std::int64_t pal[9] = {10000, 20000, 35000, 41000, 50000, 62000, 83000, 125000, 250000};
  for (int p = 0; p < 9; ++p) {
    EXPECT_EQ(FrameRateFor(true, p).raw, ntsc[p]);
    EXPECT_EQ(FrameRateFor(false, p).raw, pal[p]);
  }
  EXPECT_EQ(FrameRateFor(true, 9).raw, 0);
  EXPECT_EQ(FrameRateFor(false, -1).raw, 0);
}

TEST(Estimate, ChannelAndTime) {
  // One day at 29 KB and 1 FPS: 104400 KB an hour.
  EXPECT_EQ(ChannelGBFor(Currency::FromInt(29), Currency::FromInt(1), Currency::FromInt(24)).raw, 23895);
  EXPECT_EQ(ChannelGBFor(Currency::FromInt(29), Currency::FromInt(1), Currency::FromInt(1)).raw, 996);
  EXPECT_EQ(ChannelGBFor(Currency::FromInt(29), Currency::FromInt(1), Currency{}).raw, 0);
  EXPECT_EQ(RecordTimeFor(Currency::FromInt(80), Currency::FromRaw(3984)).raw, 2008032);
  EXPECT_EQ(RecordTimeFor(Currency{}, Currency::FromRaw(3984)).raw, 0);
  EXPECT_EQ(RecordTimeFor(Currency::FromInt(80), Currency{}).raw, 0);
}

}  // namespace
}  // namespace tallyrec
