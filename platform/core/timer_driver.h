// Who runs the windows' timers: the toolkit's clock, or a driver that tests
// install to fire WM_TIMER when they advance time themselves.
#pragma once
#include <cstdint>

namespace plat {

class Window;

class TimerDriver {
 public:
  virtual ~TimerDriver() = default;
  // (Re)starts timer `id` of `w` with period `ms`; the driver sends WM_TIMER.
  virtual void Start(Window* w, std::uintptr_t id, unsigned ms) = 0;
  virtual void Stop(Window* w, std::uintptr_t id) = 0;
};

// Timers set from now on run on `driver`; null returns them to the toolkit.
// Timers set under a driver do not move over when it changes. UI thread only.
void SetTimerDriver(TimerDriver* driver);

}  // namespace plat
