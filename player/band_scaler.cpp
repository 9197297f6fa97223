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
    first_ = next_ = first;
    count_ = count;
    failed_ = -1;
    finished_.assign(std::size_t(std::max(count, 0)), false);
    running_ = 0;
  }
  // Without a thread the bands are scaled as the coder asks for them.
  if (!thread_.IsRunning()) thread_.Start([this] { Loop(); });
  cv_.notify_all();
}

bool BandScaler::ScaleNext(std::unique_lock<std::mutex>& lock) {
  if (next_ >= count_ || failed_ >= 0 || stop_) return false;
  const int band = next_++;
  ++running_;
  lock.unlock();
  const bool ok = scale_(band);  // scale_ stays put until Finish has seen the job end
  lock.lock();
  if (!ok && (failed_ < 0 || band < failed_)) failed_ = band;
  finished_[std::size_t(band)] = true;
  --running_;
  cv_.notify_all();
  return true;
}

void BandScaler::Loop() {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || (next_ < count_ && failed_ < 0); });
    if (stop_) return;
    while (ScaleNext(lock)) {
    }
  }
}

bool BandScaler::Ready(int band) {
  std::unique_lock lock(m_);
  if (band < first_ || band >= count_) return false;
  // A band nobody has taken yet is scaled here rather than waited for: a
  // helper that the system keeps waiting never holds the coder up for long.
  while (!finished_[std::size_t(band)] && next_ <= band && ScaleNext(lock)) {
  }
  cv_.wait(lock, [&] { return finished_[std::size_t(band)] || (failed_ >= 0 && running_ == 0) || next_ <= band; });
  return finished_[std::size_t(band)] && (failed_ < 0 || band < failed_);
}

void BandScaler::Finish() {
  std::unique_lock lock(m_);
  // What nobody has taken is left alone; what runs is waited for.
  next_ = count_;
  cv_.wait(lock, [&] { return running_ == 0; });
}

}  // namespace player
