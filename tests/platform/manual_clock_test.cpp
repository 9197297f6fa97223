// Window timers and the tick count under a clock the test moves.
#include "platform/testing/manual_clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/window.h"
#include "platform/testing/testing.h"

using namespace plat;
using plat::testing::ManualClock;

namespace {

// Notes each WM_TIMER with the tick count its handler reads.
struct TimerWindow : Window {
  std::vector<std::pair<std::uintptr_t, std::uint32_t>> fired;
  TimerWindow() {
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
      fired.emplace_back(id, GetTickCount());
      return 0;
    });
  }
  bool Open() { return Create(nullptr, Rect::XYWH(0, 0, 20, 20), WS_POPUP); }
};

using Fired = std::vector<std::pair<std::uintptr_t, std::uint32_t>>;

// Timers of seconds fire in due order when the test advances time, each at
// its own due time, and never by themselves.
TEST(ManualClockTimers, FireInDueOrderOnlyWhenTimeIsAdvanced) {
  ManualClock clock(10'000);
  TimerWindow w;
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.SetTimer(1, 5000));
  ASSERT_TRUE(w.SetTimer(2, 2000));
  EXPECT_EQ(clock.RunningTimers(), 2u);
  plat::testing::RunFor(30);  // real time does not move them
  EXPECT_TRUE(w.fired.empty());
  EXPECT_EQ(GetTickCount(), 10'000u);

  clock.Advance(1999);
  EXPECT_TRUE(w.fired.empty());
  clock.Advance(8001);
  EXPECT_EQ(w.fired,
            (Fired{{2, 12'000}, {2, 14'000}, {1, 15'000}, {2, 16'000}, {2, 18'000}, {1, 20'000}, {2, 20'000}}));
  EXPECT_EQ(GetTickCount(), 20'000u);
  EXPECT_EQ(QueryPerformanceCounter(), 20'000'000'000);
}

// Setting a timer again starts its period anew; a killed timer, or one of a
// destroyed window, fires no more; a handler may kill its own timer.
TEST(ManualClockTimers, ResetKillAndDestroyStopTheirTimers) {
  ManualClock clock(0);
  TimerWindow a, b;
  ASSERT_TRUE(a.Open());
  ASSERT_TRUE(b.Open());
  a.SetTimer(1, 1000);
  a.SetTimer(2, 1000);
  b.SetTimer(1, 1000);
  clock.Advance(600);
  a.SetTimer(1, 1000);  // now due at 1600
  a.OnMessage(WM_TIMER, [&](WPARAM id, LPARAM) -> LRESULT {
    a.fired.emplace_back(id, GetTickCount());
    if (id == 2) a.KillTimer(2);
    return 0;
  });
  clock.Advance(1400);  // to 2000
  EXPECT_EQ(a.fired, (Fired{{2, 1000}, {1, 1600}}));
  EXPECT_EQ(b.fired, (Fired{{1, 1000}, {1, 2000}}));
  b.Destroy();
  EXPECT_TRUE(a.KillTimer(1));
  EXPECT_FALSE(a.KillTimer(1));
  EXPECT_EQ(clock.RunningTimers(), 0u);
  clock.Advance(5000);
  EXPECT_EQ(a.fired.size(), 2u);
  EXPECT_EQ(b.fired.size(), 2u);
}

// Gone, the clock gives the system's time and the toolkit's timers back.
TEST(ManualClockTimers, GoneItGivesTheSystemClockAndTimersBack) {
  {
    ManualClock clock(5);
    EXPECT_EQ(GetTickCount(), 5u);
  }
  const std::uint32_t a = GetTickCount();
  plat::testing::RunFor(20);
  EXPECT_GT(GetTickCount() - a, 0u);  // the system clock moves again
  TimerWindow w;
  ASSERT_TRUE(w.Open());
  w.SetTimer(7, 5);
  for (int i = 0; i < 200 && w.fired.empty(); ++i) plat::testing::RunFor(10);
  ASSERT_FALSE(w.fired.empty());
  EXPECT_EQ(w.fired[0].first, 7u);
}

}  // namespace
