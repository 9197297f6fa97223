/*
 * Replaces the monotonic time source and the timer driver for as long as the object lives, so time
 * passes only inside Advance. Windows' timers land in a list through Start and Stop, and Advance
 * steps from one due time to the next.
 */
#include "platform/testing/manual_clock.h"

#include <algorithm>

#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/window.h"

namespace plat::testing {

ManualClock::ManualClock(std::int64_t startMs) : nowNs_(startMs * 1'000'000) {
  SetMonotonicSource([this] { return nowNs_.load(); });
  SetTimerDriver(this);
}

ManualClock::~ManualClock() {
  SetTimerDriver(nullptr);
  SetMonotonicSource(nullptr);
}

void ManualClock::Start(Window* w, std::uintptr_t id, unsigned ms) {
  Stop(w, id);
  timers_.push_back({w, id, std::int64_t(ms), NowMs() + std::int64_t(ms), nextOrder_++});
}

void ManualClock::Stop(Window* w, std::uintptr_t id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == w && t.id == id; });
}

void ManualClock::Advance(std::int64_t ms) {
  const std::int64_t end = NowMs() + std::max<std::int64_t>(ms, 0);
  for (;;) {
    // The handler may set or kill timers: look again after each.
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
      return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    });
    if (next == timers_.end() || next->dueMs > end) break;
    nowNs_ = next->dueMs * 1'000'000;
    // Rearmed, and its fields copied out, before the message is sent: the handler may change the
    // list and invalidate this iterator. A 40 ms timer set at 0 fires at 40 and 80 during
    // Advance(100) and is left due at 120.
    next->dueMs += next->periodMs;
    Window* w = next->window;
    const std::uintptr_t id = next->id;
    w->SendMessage(WM_TIMER, id, 0);
    PumpMessages();
  }
  nowNs_ = end * 1'000'000;
}

}  // namespace plat::testing
