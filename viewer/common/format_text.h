// printf-style text of one short line (at most 127 characters), as the live
// window's overlays and skin keys are made.
#pragma once
#include <cstdio>
#include <string>

namespace viewer {

template <class... Args>
std::string FormatText(const char* fmt, Args... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace viewer
