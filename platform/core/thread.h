// Worker threads and events for the engines. A worker reaches a window only
// through PostMessage.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

// A Windows-style event: manual-reset stays set until Reset, auto-reset
// releases one waiter and clears itself.
class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false);
  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was set within `ms` milliseconds (negative: no limit).
  bool Wait(int ms = -1);

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool manual_, set_;
};

// A joinable worker with a bounded join: nothing is ever killed from outside.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();  // joins a thread that has ended, detaches one that has not
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  bool Start(std::function<void()> body);  // false when one is still running
  bool IsRunning() const { return state_ && state_->running.load(); }
  // Waits up to `ms` (negative: no limit) for the body to return, then joins.
  bool Join(int ms = -1);

 private:
  // Shared with the thread, so a detached body never touches a dead object.
  struct State {
    std::atomic<bool> running{false};
    Event done{true, false};
  };
  std::thread t_;
  std::shared_ptr<State> state_;
};

void Sleep(int ms);

}  // namespace plat
