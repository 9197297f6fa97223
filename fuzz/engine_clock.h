// What the frame-stream targets run the engine on: one core, and a clock that
// moves only when the target moves it. Included by one file of a target.
#pragma once
#include <sys/sysinfo.h>

#include <cstdint>

#include "platform/core/clock.h"

// The picture store's decoder keeps helper threads only where the C++
// library counts more than one core, through this call: here every picture
// decodes on the fuzzing thread, as the target is measured on one core.
extern "C" int get_nprocs(void) __THROW { return 1; }

namespace fuzzing {

constexpr std::int64_t kMs = 1'000'000;
// The engine's time in nanoseconds; nothing moves it but the target.
inline std::int64_t g_nowNs = 0;

inline void UseEngineClock() {
  plat::SetMonotonicSource([] { return g_nowNs; });
}

}  // namespace fuzzing
