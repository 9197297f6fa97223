// Worker threads and events for the engines. A worker reaches a window only
// through PostMessage.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Helpers that take parts of a job beside the thread that hands it in: that
// thread takes parts too, and every part no helper has started once it is
// free, so a helper kept from a core holds nothing up. Then it looks for
// the last parts for up to `spin` before it sleeps: asleep, it would wait
// for a core again once woken on a busy machine. The helpers start with the
// crew and end with it, asleep between jobs.
class PartCrew {
 public:
  PartCrew(unsigned helpers, std::chrono::microseconds spin);
  ~PartCrew();
  PartCrew(const PartCrew&) = delete;
  PartCrew& operator=(const PartCrew&) = delete;

  unsigned Helpers() const { return unsigned(threads_.size()); }
  // Calls part(k, worker) once for every k below n, on this thread (worker
  // 0) and the helpers (1 to Helpers()); returns when every part is done.
  // One job at a time, from one thread.
  void Run(unsigned n, const std::function<void(unsigned part, unsigned worker)>& part);

 private:
  void Serve(unsigned worker);
  // Parts of job `round` not yet taken; true when this thread finished the
  // last one.
  bool TakeParts(std::uint64_t round, unsigned count, unsigned worker);

  const std::chrono::microseconds spin_;
  std::mutex m_;
  std::condition_variable work_, done_;
  bool quit_ = false;
  std::uint64_t round_ = 0;  // of the job, under m_ with count_ and part_
  unsigned count_ = 0;
  // The round (its low 32 bits) in the high half, the next part in the low.
  std::atomic<std::uint64_t> next_{0};
  std::atomic<unsigned> remaining_{0};
  const std::function<void(unsigned, unsigned)>* part_ = nullptr;
  std::vector<std::thread> threads_;
};

void Sleep(int ms);

}  // namespace plat
