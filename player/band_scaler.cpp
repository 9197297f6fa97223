#include "player/band_scaler.h"

namespace player {

namespace {
constexpr int kStopMs = 2000;
}

BandScaler::~BandScaler() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.Join(kStopMs);
}

void BandScaler::Begin(std::function<bool(int)> scale, int first, int count) {
  Finish();
  {
    std::lock_guard lock(m_);
    scale_ = std::move(scale);
    next_ = done_ = first;
    count_ = count;
    failed_ = -1;
    busy_ = next_ < count_;
  }
  if (!thread_.IsRunning() && !thread_.Start([this] { Loop(); })) {
    // No thread to be had: the bands are scaled here, before the coder asks.
    std::lock_guard lock(m_);
    for (; next_ < count_ && failed_ < 0; done_ = ++next_)
      if (!scale_(next_)) failed_ = next_;
    busy_ = false;
    return;
  }
  cv_.notify_all();
}

void BandScaler::Loop() {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || busy_; });
    if (stop_) return;
    while (next_ < count_ && failed_ < 0 && !stop_) {
      const int band = next_++;
      lock.unlock();
      const bool ok = scale_(band);  // scale_ stays put until Finish has seen the job end
      lock.lock();
      if (!ok) failed_ = band;
      done_ = band + 1;
      cv_.notify_all();
    }
    busy_ = false;
    cv_.notify_all();
  }
}

bool BandScaler::Ready(int band) {
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return done_ > band || !busy_; });
  return done_ > band && (failed_ < 0 || band < failed_);
}

void BandScaler::Finish() {
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return !busy_; });
}

}  // namespace player
