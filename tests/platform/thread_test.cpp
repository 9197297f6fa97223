#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/clock.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds down, so a result of 50 means that at least 50 ms have passed.
long long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

TEST(Event, ResetModes) {
  Event manual(true, false);
  EXPECT_FALSE(manual.Wait(0));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));  // stays set
  EXPECT_TRUE(manual.IsSet());
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());
  EXPECT_FALSE(manual.Wait(0));

  Event autoReset(false, true);
  EXPECT_TRUE(autoReset.IsSet());
  EXPECT_TRUE(autoReset.Wait(0));
  EXPECT_FALSE(autoReset.IsSet());  // a successful wait clears it
  EXPECT_FALSE(autoReset.Wait(0));
}

TEST(Event, WaitTimesOut) {
  Event e;
  const auto t0 = Clock::now();
  EXPECT_FALSE(e.Wait(50));
  const auto ms = MsSince(t0);
  EXPECT_GE(ms, 50);
  EXPECT_LT(ms, 2000);
}

// Waiters released by one Set: all of them for manual reset, one for auto.
TEST(Event, SetReleasesAllOrOneWaiter) {
  for (const bool manual : {true, false}) {
    SCOPED_TRACE(manual);
    Event e(manual, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&] {
        // The limit lets the two waiters an auto-reset Set does not release give up, so that the
        // joins below end.
        if (e.Wait(500)) ++released;
      });
    }
    // Time for the three threads to start waiting before the event is set.
    Sleep(50);
    e.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released.load(), manual ? 3 : 1);
  }
}

TEST(WorkerThread, RunsJoinsAndRestarts) {
  WorkerThread w;
  EXPECT_TRUE(w.Join(0));  // nothing started
  std::atomic<int> runs{0};
  Event go(true, false);
  ASSERT_TRUE(w.Start([&] {
    go.Wait();
    ++runs;
  }));
  EXPECT_TRUE(w.IsRunning());
  EXPECT_FALSE(w.Start([] {}));  // still running
  EXPECT_FALSE(w.Join(30));      // bounded wait ends while the body blocks
  go.Set();
  EXPECT_TRUE(w.Join(5000));
  EXPECT_FALSE(w.IsRunning());
  EXPECT_EQ(runs.load(), 1);
  ASSERT_TRUE(w.Start([&] { ++runs; }));
  EXPECT_TRUE(w.Join());
  EXPECT_EQ(runs.load(), 2);
}

TEST(WorkerThread, DestroyingARunningWorkerDetachesIt) {
  // Shared ownership, copied into the body, keeps both events alive for a thread that may outlast
  // this test.
  auto go = std::make_shared<Event>(true, false);
  auto finished = std::make_shared<Event>(true, false);
  {
    WorkerThread w;
    ASSERT_TRUE(w.Start([go, finished] {
      go->Wait();
      finished->Set();
    }));
  }  // must neither block nor crash; the body goes on alone
  EXPECT_FALSE(finished->IsSet());
  go->Set();
  EXPECT_TRUE(finished->Wait(5000));
}

TEST(WorkerThread, DestroyingAnEndedWorkerJoinsIt) {
  std::atomic<bool> ran{false};
  {
    WorkerThread w;
    ASSERT_TRUE(w.Start([&] { ran = true; }));
    while (w.IsRunning()) Sleep(1);
  }
  EXPECT_TRUE(ran.load());
}

// Job after job of every size, for crews of every size: each part runs
// once, on a worker of the crew, before Run returns; a helper late for one
// job never runs a part of the next.
TEST(PartCrew, EveryPartOfEveryJobRunsOnceBeforeRunReturns) {
  for (const unsigned helpers : {0u, 1u, 3u}) {
    SCOPED_TRACE(helpers);
    PartCrew crew(helpers, std::chrono::microseconds(500));
    EXPECT_EQ(crew.Helpers(), helpers);
    std::atomic<int> wrong{0};
    for (unsigned job = 0; job < 3000; ++job) {
      const unsigned n = job % 7;
      std::vector<std::atomic<int>> runs(n);
      crew.Run(n, [&](unsigned k, unsigned worker) {
        if (k >= n || worker > helpers) {
          ++wrong;
          return;
        }
        ++runs[k];
      });
      for (unsigned k = 0; k < n; ++k)
        if (runs[k].load() != 1) ++wrong;
    }
    EXPECT_EQ(wrong.load(), 0);
  }
}

// A helper held up in its part holds up nothing else: the job's thread takes
// every part no helper has started.
TEST(PartCrew, TheJobsThreadTakesThePartsNoHelperStarted) {
  PartCrew crew(1, std::chrono::microseconds(500));
  std::atomic<int> byCaller{0};
  std::atomic<bool> timedOut{false};
  for (int job = 0; job < 20; ++job) {
    byCaller = 0;
    crew.Run(4, [&](unsigned /*k*/, unsigned worker) {
      if (worker == 0) {
        ++byCaller;
        return;
      }
      // The helper's part ends only once the caller has done the other three.
      const auto t0 = Clock::now();
      while (byCaller.load() < 3)
        if (MsSince(t0) > 5000) {
          timedOut = true;
          return;
        }
    });
    ASSERT_FALSE(timedOut.load()) << "the caller waited for a helper that had not started";
  }
}

TEST(Clock, SleepAndCountersAdvance) {
  const std::uint32_t tick0 = GetTickCount();
  const std::int64_t qpc0 = QueryPerformanceCounter();
  const auto t0 = Clock::now();
  Sleep(30);
  EXPECT_GE(MsSince(t0), 30);
  const std::uint32_t ticks = GetTickCount() - tick0;  // unsigned difference survives a wrap
  // One millisecond less than the sleep, as this counter need not step together with steady_clock.
  EXPECT_GE(ticks, 29u);
  EXPECT_LT(ticks, 2000u);
  // Counts divided by counts per second.
  const double seconds = double(QueryPerformanceCounter() - qpc0) / double(QueryPerformanceFrequency());
  EXPECT_GE(seconds, 0.029);
  EXPECT_LT(seconds, 2.0);
}

}  // namespace
}  // namespace plat
