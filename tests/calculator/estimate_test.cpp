/*
 * Checks the fixed-point arithmetic and the estimate functions without any window. A Currency
 * holds a count of ten-thousandths in raw, so the tests compare whole numbers and need no
 * tolerance. The Currency tests cover conversion, rounding, overflow and formatting; the Estimate
 * tests then chain the table lookups into ChannelGBFor and check RecordTimeFor apart. Operations
 * that can overflow return a bool and hand their result back through the last argument.
 */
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
      {0.0, 0},           {2.3895263671875, 23895}, {0.03125, 312},  {0.09375, 938}, {-0.03125, -312},
      {21.09375, 210938}, {0.00004999, 0},          {0.00005001, 1}, {1e-300, 0},    {-2.5, -25000},
  };
  for (const Case& c : cases) {
    // Starts from a value that is in none of the rows, so a conversion that reports success
    // without writing is noticed.
    Currency out{777};
    ASSERT_TRUE(CurrencyFromDouble(c.in, out)) << c.in;
    EXPECT_EQ(out.raw, c.raw) << c.in;
  }
}

TEST(Currency, FromDoubleRefusesWhatItCannotHold) {
  // 1e15 would need a raw value of 1e19, beyond the 64-bit limit of about 9.22e18.
  for (double d : {std::numeric_limits<double>::infinity(), std::nan(""), 1e15, -1e15, 1e300}) {
    Currency out{777};
    EXPECT_FALSE(CurrencyFromDouble(d, out)) << d;
    // A refused conversion must leave the caller's value as it was.
    EXPECT_EQ(out.raw, 777);
  }
  Currency out;
  // Just inside the range: 9.2e14 becomes 9.2e18 in raw form.
  EXPECT_TRUE(CurrencyFromDouble(9.2e14, out));
}

TEST(Currency, MultiplyIsExactThenRoundsTiesToEven) {
  struct Case {
    std::int64_t a, b, raw;
  };
  // The product of two raw values is ten thousand times too large and is divided back: 290000 ×
  // 83000 / 10000 = 2407000. The negative row shows that -1.5 goes to -2, the even side, just as
  // 1.5 goes to 2.
  const Case cases[] = {
      {290000, 10000, 290000},   // 29 × 1
      {290000, 83000, 2407000},  // 29 × 8.3 = 240.7
      {1, 5000, 0},              // 0.0001 × 0.5: a tie, to even
      {3, 5000, 2},              // 0.0003 × 0.5 = 0.00015 → 0.0002
      {-3, 5000, -2},
      {1044000000, 600000, 62640000000},
  };
  for (const Case& c : cases) {
    Currency out;
    ASSERT_TRUE(Multiply(Currency::FromRaw(c.a), Currency::FromRaw(c.b), out));
    EXPECT_EQ(out.raw, c.raw) << c.a << " x " << c.b;
  }
  Currency out;
  // Each factor fits, but the product of 1e18 would need a raw value of 1e22.
  EXPECT_FALSE(Multiply(Currency::FromInt(1000000000), Currency::FromInt(1000000000), out));
  EXPECT_FALSE(Add(Currency::FromRaw(std::numeric_limits<std::int64_t>::max()), Currency::FromRaw(1), out));
}

TEST(Currency, FormatIsShortestDecimal) {
  struct Case {
    std::int64_t raw;
    const char* text;
  };
  // Trailing zeros go, and so does the point when nothing follows it. The largest value has 19
  // digits, more than a double can carry, so formatting by way of a double would fail the last
  // row.
  const Case cases[] = {{0, "0"},
                        {95580, "9.558"},
                        {2008032, "200.8032"},
                        {10000, "1"},
                        {1, "0.0001"},
                        {-5000, "-0.5"},
                        {3081170, "308.117"},
                        {86022948, "8602.2948"},
                        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"}};
  for (const Case& c : cases) EXPECT_EQ(FormatCurrency(Currency::FromRaw(c.raw)), c.text);
}

// One channel's gigabytes for a choice of system, resolution, quality, rate
// and hours: the worked example, the corners of both systems and the odd
// rates. Expected figures come from exact fractions, rounded half to even.
TEST(Estimate, ChannelGigabytesForTheListsChoices) {
  struct Case {
    const char* name;
    bool ntsc;
    int resolution, quality, rate, hours;
    std::int64_t gb;  // ten-thousandths
  };
  const Case cases[] = {
      {"defaults, one day", true, 0, 0, 0, 24, 23895},
      {"NTSC largest, 30 FPS, 30 days", true, 0, 0, 8, 720, 21505737},
      {"NTSC smallest, 1 FPS, one hour", true, 1, 4, 0, 1, 378},
      {"NTSC NORMAL at 7.5 FPS, 7 days", true, 0, 2, 5, 168, 994949},
      {"PAL largest, 25 FPS, 30 days", false, 0, 0, 8, 720, 19775391},
      {"PAL smallest, 1 FPS, one hour", false, 1, 4, 0, 1, 412},
      {"PAL half width HIGH at 4.1 FPS, 2 days", false, 1, 1, 3, 48, 114862},
      {"PAL LOW at 8.3 FPS, one hour", false, 0, 3, 6, 1, 6269},
      {"PAL halfway between two ten-thousandths", false, 0, 0, 1, 96, 210938},
  };
  for (const Case& c : cases) {
    // The first row by hand: 29 KB × 1 picture × 86400 seconds / 1048576 KB in a GB = 2.38952...,
    // or 23895 in ten-thousandths.
    const int size = PictureSizeKBFor(c.ntsc, c.resolution, c.quality);
    ASSERT_GT(size, 0) << c.name;
    EXPECT_EQ(ChannelGBFor(Currency::FromInt(size), FrameRateFor(c.ntsc, c.rate), Currency::FromInt(c.hours)).raw, c.gb)
        << c.name;
  }
}

TEST(Estimate, PositionsOffTheListsGiveNothing) {
  // The two lookups signal a bad position differently: the picture size is -1, the frame rate is
  // 0. Valid positions are 0 to 1 for resolution, 0 to 4 for quality and 0 to 8 for rate.
  EXPECT_EQ(PictureSizeKBFor(true, -1, 0), -1);
  EXPECT_EQ(PictureSizeKBFor(true, 2, 0), -1);
  EXPECT_EQ(PictureSizeKBFor(false, 0, 5), -1);
  EXPECT_EQ(PictureSizeKBFor(false, 0, -1), -1);
  EXPECT_EQ(FrameRateFor(true, 9).raw, 0);
  EXPECT_EQ(FrameRateFor(false, -1).raw, 0);
}

TEST(Estimate, RecordTime) {
  // Four default channels: 0.0996 GB an hour each.
  EXPECT_EQ(RecordTimeFor(Currency::FromInt(80), Currency::FromRaw(4 * 996)).raw, 2008032);
  // 750 / 0.1512 = 4960.31746..., rounded to 4960.3175 hours.
  EXPECT_EQ(RecordTimeFor(Currency::FromInt(750), Currency::FromRaw(4 * 378)).raw, 49603175);
  EXPECT_EQ(ChannelGBFor(Currency::FromInt(29), Currency::FromInt(1), Currency{}).raw, 0);
  // A disk of zero and a load of zero both give zero hours; the second would otherwise be a
  // division by zero.
  EXPECT_EQ(RecordTimeFor(Currency{}, Currency::FromRaw(3984)).raw, 0);
  EXPECT_EQ(RecordTimeFor(Currency::FromInt(80), Currency{}).raw, 0);
}

TEST(Currency, FormatTakesTheSeparatorGiven) {
  EXPECT_EQ(FormatCurrency(Currency::FromRaw(95580), ","), "9,558");
  EXPECT_EQ(FormatCurrency(Currency::FromRaw(-5000), ","), "-0,5");
  // A whole number shows no separator, whichever one is passed.
  EXPECT_EQ(FormatCurrency(Currency::FromRaw(20000), ","), "2");
  EXPECT_EQ(FormatCurrency(Currency::FromRaw(12345), "\u066b"), "1\u066b2345");  // a separator of two bytes
}

}  // namespace
}  // namespace tallyrec
