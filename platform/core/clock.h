// Tick count, the high-resolution counter and the local time. Both clocks
// can be replaced, so tests drive watchdogs, pacing and calendars without
// waiting.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

std::uint32_t GetTickCount();  // milliseconds since an arbitrary start, wraps at 2^32
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();  // counts per second
// CPU time the calling thread has used, in seconds (the system's clock
// always: it is set beside real time, not a replaced one).
double ThreadCpuSeconds();

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0, minute = 0, second = 0;
  int dayOfWeek = 4;  // 0 = Sunday
  int milliseconds = 0;
};

// The local wall-clock time now.
LocalTime GetLocalTime();

// Replaces the monotonic clock (nanoseconds) behind GetTickCount and the
// performance counter, or the local time; an empty function restores the
// system's.
void SetMonotonicSource(std::function<std::int64_t()> nanoseconds);
void SetLocalTimeSource(std::function<LocalTime()> now);

}  // namespace plat
