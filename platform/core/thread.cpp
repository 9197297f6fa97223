/*
 * Provides an event that threads can wait on, a worker thread that can be joined with a time
 * limit, and a sleep. The worker's state is shared between the object and the running thread, and
 * its `done` event tells Join that the body has returned.
 */
#include "platform/core/thread.h"

#include <chrono>
#include <system_error>

namespace plat {

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard lock(m_);
    set_ = true;
  }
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

bool Event::Wait(int ms) {
  std::unique_lock lock(m_);
  const auto ready = [this] { return set_; };
  if (ms < 0) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  // Cleared under the lock that saw it set, so one Set releases one waiter.
  if (!manual_) set_ = false;
  return true;
}

WorkerThread::~WorkerThread() {
  if (!t_.joinable()) return;
  if (state_->running.load() || t_.get_id() == std::this_thread::get_id()) {
    // The thread holds its own reference to the state, so it can outlive this object.
    t_.detach();
  } else {
    t_.join();
  }
}

bool WorkerThread::Start(std::function<void()> body) {
  if (IsRunning() || !body) return false;
  if (t_.joinable()) {
    if (t_.get_id() == std::this_thread::get_id()) return false;
    // Assigning to a std::thread that is still joinable would end the process.
    t_.join();
  }
  auto state = std::make_shared<State>();
  state->running = true;
  state_ = state;  // set before the body runs, which may ask IsRunning()
  try {
    t_ = std::thread([state, body = std::move(body)] {
      body();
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
  // std::thread::join has no time limit, so the wait happens here.
  if (!state_->done.Wait(ms)) return false;
  t_.join();
  return true;
}

void Sleep(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

}  // namespace plat
