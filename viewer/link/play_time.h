// Date and time of a played frame, and the seconds the link compares.
#pragma once
#include <cstdint>
#include <ctime>

namespace viewer {

// 16-bit year, then month, day, hour, minute, second.
struct FrameDateTime {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const FrameDateTime&, const FrameDateTime&) = default;
};

// Seconds since 1970 by the local-time conversion; the year is taken as
// year - 1900 when above 1900, the month as month - 1 when above 0.
std::time_t MakeTime(int year, int month, int day, int hour, int minute, int second);
inline std::time_t MakeTime(const FrameDateTime& t) {
  return MakeTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace viewer
