// Scales the bands of an export frame on a thread of its own, ahead of the
// coder that takes them in order: while the coder takes one band, the next
// ones are being scaled, so the scale adds next to nothing to a frame's time.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/core/thread.h"

namespace player {

class BandScaler {
 public:
  BandScaler() = default;
  ~BandScaler();  // ends its thread, waiting a bounded time
  BandScaler(const BandScaler&) = delete;
  BandScaler& operator=(const BandScaler&) = delete;

  // Scales bands first to count - 1, in order, with `scale` (false: that
  // band failed), on the thread and in Ready. Finish must be called before
  // anything `scale` uses goes away.
  void Begin(std::function<bool(int band)> scale, int first, int count);
  // Until `band` is scaled (it is scaled here when nobody has taken it yet):
  // false when it, or one before it, failed.
  bool Ready(int band);
  // Takes no more bands and waits for those being scaled.
  void Finish();

 private:
  void Loop();
  // Takes the next band nobody has taken and scales it, the lock let go
  // meanwhile; false when there is none to take.
  bool ScaleNext(std::unique_lock<std::mutex>& lock);

  std::mutex m_;
  std::condition_variable cv_;
  std::function<bool(int)> scale_;        // set only while no band runs
  int first_ = 0, next_ = 0, count_ = 0;  // the job's bands, and the next to take
  int running_ = 0;                       // bands being scaled now
  int failed_ = -1;                       // the first band that failed
  std::vector<bool> finished_;
  bool stop_ = false;
  plat::WorkerThread thread_;
};

}  // namespace player
