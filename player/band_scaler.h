// Scales the bands of an export frame on a thread of its own, ahead of the
// coder that takes them in order: while the coder takes one band, the next
// ones are being scaled, so the scale adds next to nothing to a frame's time.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/core/thread.h"

namespace player {

class BandScaler {
 public:
  BandScaler() = default;
  ~BandScaler();  // ends its thread, waiting a bounded time
  BandScaler(const BandScaler&) = delete;
  BandScaler& operator=(const BandScaler&) = delete;

  // Scales bands first to count - 1, in order, with `scale` (false: that
  // band failed). Without a thread they are scaled here and now. Finish
  // must be called before anything `scale` uses goes away.
  void Begin(std::function<bool(int band)> scale, int first, int count);
  // Waits until `band` is scaled: false when it, or one before it, failed.
  bool Ready(int band);
  // Waits until the bands begun are all done or given up after a failure.
  void Finish();

 private:
  void Loop();

  std::mutex m_;
  std::condition_variable cv_;
  std::function<bool(int)> scale_;  // set only while no job runs
  int next_ = 0, count_ = 0, done_ = 0;
  int failed_ = -1;  // the first band that failed
  bool busy_ = false, stop_ = false;
  plat::WorkerThread thread_;
};

}  // namespace player
