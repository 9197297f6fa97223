/*
 * Provides waitable events, a restartable worker thread and a crew of helper threads that share
 * out numbered parts of a job. A worker's state is held jointly by the object and its running
 * thread, so either may end first. For a crew, Run() publishes a job under the mutex, but parts
 * are then claimed without it through one atomic holding both round and part number. The calling
 * thread takes parts as well and returns once all are finished. Calls to Run() on one crew must
 * not overlap, as they share the job fields.
 */
#include "platform/core/thread.h"

#include <chrono>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard lock(m_);
    set_ = true;
  }
  // A manual event lets every waiter through; otherwise the first to wake clears the flag, so
  // waking more would be pointless.
  if (manual_) {
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(m_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(m_);
  return set_;
}

// A negative ms waits without limit, and 0 just tests the flag.
bool Event::Wait(int ms) {
  std::unique_lock lock(m_);
  const auto ready = [this] { return set_; };
  if (ms < 0) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  // Cleared under the same lock that saw it set, so one Set() releases a single waiter.
  if (!manual_) set_ = false;
  return true;
}

WorkerThread::~WorkerThread() {
  if (!t_.joinable()) return;
  // A body still running is left to finish by itself instead of blocking here, and a thread can't
  // join itself.
  if (state_->running.load() || t_.get_id() == std::this_thread::get_id()) {
    t_.detach();
  } else {
    t_.join();
  }
}

bool WorkerThread::Start(std::function<void()> body) {
  if (IsRunning() || !body) return false;
  if (t_.joinable()) {
    if (t_.get_id() == std::this_thread::get_id()) return false;
    // A finished thread stays joinable, and assigning over a joinable std::thread would end the
    // process.
    t_.join();
  }
  auto state = std::make_shared<State>();
  state->running = true;
  state_ = state;  // set before the body runs, which may ask IsRunning()
  try {
    t_ = std::thread([state, body = std::move(body)] {
      body();
      // Cleared before the signal, so whoever wakes from done already sees the worker as not
      // running.
      state->running = false;
      state->done.Set();
    });
  } catch (const std::system_error&) {
    state_.reset();
    return false;
  }
  return true;
}

bool WorkerThread::Join(int ms) {
  if (!t_.joinable()) return true;
  if (t_.get_id() == std::this_thread::get_id()) return false;  // joining itself would never end
  if (!state_->done.Wait(ms)) return false;
  t_.join();
  return true;
}

PartCrew::PartCrew(unsigned helpers, std::chrono::microseconds spin) : spin_(spin) {
  // Helpers are numbered from 1, because worker 0 is the thread that calls Run().
  for (unsigned i = 1; i <= helpers; ++i) threads_.emplace_back([this, i] { Serve(i); });
}

PartCrew::~PartCrew() {
  {
    std::lock_guard lock(m_);
    quit_ = true;
  }
  work_.notify_all();
  for (auto& t : threads_) t.join();
}

void PartCrew::Run(unsigned n, const std::function<void(unsigned, unsigned)>& part) {
  if (threads_.empty() || n < 2) {
    for (unsigned k = 0; k < n; ++k) part(k, 0);
    return;
  }
  std::uint64_t round = 0;
  {
    std::lock_guard lock(m_);
    part_ = &part;
    count_ = n;
    round = ++round_;
    remaining_.store(n, std::memory_order_relaxed);
    // A helper reads the job only after it took a part of it.
    next_.store(round << 32, std::memory_order_release);
  }
  work_.notify_all();
  if (TakeParts(round, n, 0)) return;
  // Helpers may still be busy with their last parts. Spinning briefly avoids a costly sleep when
  // they are nearly done; the clock is read only on every 64th turn.
  const auto spinEnd = std::chrono::steady_clock::now() + spin_;
  for (int k = 0; remaining_.load(std::memory_order_acquire) != 0; ++k) {
    if ((k & 63) == 63 && std::chrono::steady_clock::now() >= spinEnd) break;
#if defined(__SSE2__)
    _mm_pause();
#endif
  }
  std::unique_lock lock(m_);
  done_.wait(lock, [&] { return remaining_.load(std::memory_order_acquire) == 0; });
}

bool PartCrew::TakeParts(std::uint64_t round, unsigned count, unsigned worker) {
  bool last = false;
  std::uint64_t v = next_.load(std::memory_order_acquire);
  // A helper late for its job finds another round there and takes nothing.
  while ((v >> 32) == (round & 0xFFFFFFFFu) && std::uint32_t(v) < count) {
    // A failed exchange reloads v, so the round and the count are checked again before another
    // try. In round 3 with 2 parts, next_ goes from 3:0 to 3:2 and then nothing is left.
    if (!next_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    (*part_)(unsigned(std::uint32_t(v)), worker);
    // The part is counted off only after it ran, so Run() can't return while its function is in
    // use.
    last = remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1;
    v = next_.load(std::memory_order_acquire);
  }
  return last;
}

void PartCrew::Serve(unsigned worker) {
  std::uint64_t seen = 0;
  for (;;) {
    unsigned count = 0;
    {
      std::unique_lock lock(m_);
      work_.wait(lock, [&] { return quit_ || round_ != seen; });
      if (quit_) return;
      // A helper that slept through several rounds goes straight to the latest one.
      seen = round_;
      count = count_;
    }
    if (TakeParts(seen, count, worker)) {
      // remaining_ changes outside the mutex. Taking it here keeps the notification from falling
      // between the check in Run() and its sleep, where it would be lost.
      std::lock_guard lock(m_);
      done_.notify_one();
    }
  }
}

void Sleep(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

}  // namespace plat
