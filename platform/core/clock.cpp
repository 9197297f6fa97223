/*
 * Reads the tick count, the counter and the local time through replaceable sources, falling back
 * to the system clocks where none is set. GetTickCount and QueryPerformanceCounter take the same
 * nanosecond value, so they advance together under a replaced clock. One mutex guards both sources
 * against a setter on another thread.
 */
#include "platform/core/clock.h"

#include <time.h>
#include <mutex>

namespace plat {
namespace {

std::int64_t SystemMonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

LocalTime SystemLocalTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const time_t now = ts.tv_sec;
  ::localtime_r(&now, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.dayOfWeek = tm.tm_wday;
  t.milliseconds = int(ts.tv_nsec / 1000000);
  return t;
}

struct Sources {
  std::mutex lock;
  std::function<std::int64_t()> monotonic;
  std::function<LocalTime()> local;
};

Sources& TheSources() {
  static Sources s;
  return s;
}

std::int64_t MonotonicNs() {
  Sources& s = TheSources();
  // Copied under the lock but called after it is released: a source that itself reads or replaces
  // a clock would otherwise deadlock on the mutex.
  std::function<std::int64_t()> f;
  {
    std::lock_guard g(s.lock);
    f = s.monotonic;
  }
  return f ? f() : SystemMonotonicNs();
}

}  // namespace

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The cast drops the high bits, so 4294967297 ms reads as 1; elapsed time stays right across the
// wrap when taken by unsigned subtraction.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(std::uint64_t(MonotonicNs() / 1000000)); }

std::int64_t QueryPerformanceCounter() { return MonotonicNs(); }

std::int64_t QueryPerformanceFrequency() { return 1000000000; }

LocalTime GetLocalTime() {
  Sources& s = TheSources();
  std::function<LocalTime()> f;
  {
    std::lock_guard g(s.lock);
    f = s.local;
  }
  return f ? f() : SystemLocalTime();
}

void SetMonotonicSource(std::function<std::int64_t()> nanoseconds) {
  Sources& s = TheSources();
  std::lock_guard g(s.lock);
  s.monotonic = std::move(nanoseconds);
}

void SetLocalTimeSource(std::function<LocalTime()> now) {
  Sources& s = TheSources();
  std::lock_guard g(s.lock);
  s.local = std::move(now);
}

}  // namespace plat
