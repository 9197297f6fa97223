// printf-style text of the player's labels, names and stamps.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>

#include "player/engine/backup_files.h"  // RecordTime

namespace player {

// The formatted text, cut at 159 characters.
template <class... Args>
std::string FormatText(const char* format, Args... args) {
  char buf[160];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, std::size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

// A record time in `format`, given year, month, day, hour, minute, second.
inline std::string FormatTime(const char* format, const RecordTime& t) {
  return FormatText(format, t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace player
