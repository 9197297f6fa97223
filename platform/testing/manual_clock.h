// A clock that moves only when the test says so: it stands in for the
// monotonic clock (GetTickCount, the performance counter) and runs the
// windows' timers, so watchdogs and pacing are tested without waiting.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/timer_driver.h"

namespace plat::testing {

class ManualClock : public TimerDriver {
 public:
  // Starts at `startMs` milliseconds; GetTickCount reads it from now on.
  explicit ManualClock(std::int64_t startMs = 1'000'000);
  // Gives the system's clock and the toolkit's timers back; timers set
  // meanwhile stay silent.
  ~ManualClock() override;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Moves time on by `ms`. Each timer falling due on the way fires at its
  // own due time (the clock reads that time in its handler), in order of
  // due time, then of setting; a timer due several times fires each time.
  // Posted messages are handled after each one.
  void Advance(std::int64_t ms);
  std::int64_t NowMs() const { return nowNs_.load() / 1'000'000; }
  std::size_t RunningTimers() const { return timers_.size(); }

  void Start(Window* w, std::uintptr_t id, unsigned ms) override;
  void Stop(Window* w, std::uintptr_t id) override;

 private:
  struct Timer {
    Window* window;
    std::uintptr_t id;
    std::int64_t periodMs, dueMs;
    std::uint64_t order;
  };
  std::atomic<std::int64_t> nowNs_;
  std::vector<Timer> timers_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace plat::testing
