#include "platform/core/clock.h"

#include <time.h>

namespace plat {
namespace {

std::int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(std::uint64_t(MonotonicNs() / 1000000)); }

std::int64_t QueryPerformanceCounter() { return MonotonicNs(); }

std::int64_t QueryPerformanceFrequency() { return 1000000000; }

}  // namespace plat
