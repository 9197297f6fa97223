/*
 * Turns separate calendar fields into seconds through mktime, which also carries over out-of-range
 * values such as minute 75.
 */
#include "viewer/link/play_time.h"

namespace viewer {

std::time_t MakeTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year > 1900 ? year - 1900 : year;
  tm.tm_mon = month > 0 ? month - 1 : month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace viewer
