// Tick count and the high-resolution counter.
#pragma once
#include <cstdint>

namespace plat {

std::uint32_t GetTickCount();  // milliseconds since an arbitrary start, wraps at 2^32
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();  // counts per second

}  // namespace plat
