// The replaceable clocks and the local time.
#include "platform/core/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include "platform/testing/testing.h"

using namespace plat;

namespace {

// A replaced monotonic source drives the tick count (wrapping at 2^32) and
// the performance counter; an empty one gives the system's back.
TEST(ClockTest, MonotonicSourceReplacedAndRestored) {
  struct Case {
    std::int64_t ns;
    std::uint32_t ticks;
  } cases[] = {
      {0, 0},
      {999'999, 0},
      {1'000'000, 1},
      {4'294'967'295'000'000, 4'294'967'295u},
      {4'294'967'296'000'000, 0},  // wraps
      {4'294'967'297'500'000, 1},
  };
  for (const Case& c : cases) {
    SetMonotonicSource([&] { return c.ns; });
    EXPECT_EQ(GetTickCount(), c.ticks) << c.ns;
    EXPECT_EQ(QueryPerformanceCounter(), c.ns);
  }
  EXPECT_EQ(QueryPerformanceFrequency(), 1'000'000'000);
  SetMonotonicSource(nullptr);
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::int64_t system = std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  EXPECT_LT(std::llabs(QueryPerformanceCounter() - system), 1'000'000'000);
}

// The local time is the system's, in the local time zone; a replaced source
// answers instead until it is removed.
TEST(ClockTest, LocalTimeIsTheSystemsAndCanBeReplaced) {
  for (const char* zone : {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
    plat::testing::ScopedEnv tz("TZ", zone);
    ::tzset();
    for (int attempt = 0; attempt < 3; ++attempt) {
      // The clock the program reads, not time()'s coarser one, which can
      // still be in the second before.
      const auto now = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
      };
      const time_t before = now();
      const LocalTime t = GetLocalTime();
      if (now() != before) continue;  // a second turned over: again
      std::tm tm{};
      ::localtime_r(&before, &tm);
      EXPECT_EQ(t.year, tm.tm_year + 1900) << zone;
      EXPECT_EQ(t.month, tm.tm_mon + 1) << zone;
      EXPECT_EQ(t.day, tm.tm_mday) << zone;
      EXPECT_EQ(t.hour, tm.tm_hour) << zone;
      EXPECT_EQ(t.minute, tm.tm_min) << zone;
      EXPECT_EQ(t.second, tm.tm_sec) << zone;
      EXPECT_EQ(t.dayOfWeek, tm.tm_wday) << zone;
      EXPECT_GE(t.milliseconds, 0);
      EXPECT_LT(t.milliseconds, 1000);
      break;
    }
  }
  ::tzset();

  LocalTime fixed;
  fixed.year = 2009, fixed.month = 2, fixed.day = 28, fixed.hour = 23, fixed.minute = 59, fixed.second = 58;
  SetLocalTimeSource([&] { return fixed; });
  EXPECT_EQ(GetLocalTime().year, 2009);
  EXPECT_EQ(GetLocalTime().second, 58);
  SetLocalTimeSource(nullptr);
  EXPECT_GT(GetLocalTime().year, 2020);
}

}  // namespace
