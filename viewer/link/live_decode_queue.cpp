#include "viewer/link/live_decode_queue.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/memory.h"

namespace viewer {

namespace {
// The end-of-codestream marker is looked for in this many bytes before the
// picture's end.
constexpr std::size_t kEocSearchWindow = 64;
constexpr unsigned kMaxLiveWorkers = 3;
// Decoding time, summed over the workers, between two weighings of their
// share of the machine.
constexpr double kWeighSeconds = 0.25;
// A worker is added when decoding falls this far short of its cores' worth.
constexpr double kShortOf = 0.9;
// A worker ends within one decode; this bounds the wait for it all the same.
constexpr int kWorkerJoinMs = 5000;

// One fewer than the machine's cores, at least one.
unsigned SpareCores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? cores - 1 : 1u;
}
}  // namespace

bool DecodeLiveCodestream(plat::J2kDecoder* decoder, std::uint8_t* cs, std::size_t length, std::uint32_t pictureLength,
                          std::uint8_t* out, plat::PictureFormat* format) {
  if (pictureLength < kEocSearchWindow || length < 2) return false;
  const std::size_t first = std::max<std::size_t>(pictureLength - kEocSearchWindow, 1);
  const std::size_t last = std::min<std::size_t>(pictureLength - 1, length - 1);
  for (std::size_t i = first; i <= last; ++i) {
    if (cs[i - 1] == 0xFF && cs[i] == 0xD9) {
      const int ok = decoder ? decoder->Decode(cs, length, out, kPictureBufferSize, nullptr, nullptr, format)
                             : plat::J2K_DecodeBuf(cs, length, out, kPictureBufferSize, nullptr, nullptr, format);
      cs[i - 1] = cs[i] = 0;
      return ok != 0;
    }
  }
  return false;
}

LiveDecodeQueue::LiveDecodeQueue(unsigned workers, unsigned most, std::function<void()> done)
    : workers_(std::clamp(workers, 1u, kMaxLiveWorkers)),
      most_(std::clamp(most, workers_, 2 * kMaxLiveWorkers)),
      working_(workers_),
      done_(std::move(done)) {
  // Pages of a picture nobody has used are not the program's yet.
  for (unsigned i = 0; i < 2 * most_; ++i) {
    auto p = std::make_unique<Picture>();
    p->codestream = plat::ZeroedBuffer(kPictureBufferSize);
    p->decoded = plat::ZeroedBuffer(kPictureBufferSize);
    pictures_.push_back(std::move(p));
  }
  for (unsigned i = 0; i < most_; ++i) {
    threads_.push_back(std::make_unique<plat::WorkerThread>());
    threads_.back()->Start([this, i] { Work(i); });
  }
}

LiveDecodeQueue::~LiveDecodeQueue() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  handed_.notify_all();
  parked_.notify_all();
  for (auto& t : threads_) t->Join(kWorkerJoinMs);
}

unsigned LiveDecodeQueue::WorkersForThisMachine() { return std::min(SpareCores(), kMaxLiveWorkers); }

unsigned LiveDecodeQueue::MostWorkersForThisMachine() { return std::min(SpareCores(), 2 * WorkersForThisMachine()); }

unsigned LiveDecodeQueue::WorkingAfter(unsigned working, unsigned workers, unsigned most, double share) {
  if (working < most && working * share < kShortOf * workers) return working + 1;
  if (working > workers && (working - 1) * share >= workers) return working - 1;
  return working;
}

unsigned LiveDecodeQueue::Working() const {
  std::lock_guard<std::mutex> lock(m_);
  return working_;
}

void LiveDecodeQueue::SetWorking(unsigned working) {
  std::lock_guard<std::mutex> lock(m_);
  SetWorkingLocked(working);
}

void LiveDecodeQueue::SetWorkingLocked(unsigned working) {
  working = std::clamp(working, 1u, most_);
  if (working == working_) return;
  working_ = working;
  // Those now beyond the count park; those now within it wake.
  handed_.notify_all();
  parked_.notify_all();
}

void LiveDecodeQueue::Weigh(double cpuSeconds, double wallSeconds) {
  if (most_ == workers_ || wallSeconds <= 0) return;
  cpuSum_ += cpuSeconds;
  wallSum_ += wallSeconds;
  if (wallSum_ < kWeighSeconds) return;
  const double share = cpuSum_ / wallSum_;
  cpuSum_ = wallSum_ = 0;
  SetWorkingLocked(WorkingAfter(working_, workers_, most_, share));
}

void LiveDecodeQueue::Work(unsigned index) {
  plat::J2kDecoder decoder(0);
  for (;;) {
    Picture* p = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_);
      // A worker beyond the count waits apart, so that no picture's
      // notice wakes it in place of one that would take the picture.
      parked_.wait(lock, [&] { return quit_ || index < working_; });
      handed_.wait(lock, [&] { return quit_ || index >= working_ || !waiting_.empty(); });
      if (quit_) return;
      if (index >= working_) continue;
      p = waiting_.front();
      waiting_.pop_front();
      p->stage = Picture::Stage::Decoding;
      ++decoding_;
    }
    // The picture is this worker's alone until it is marked done.
    const std::int64_t start = plat::QueryPerformanceCounter();
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = plat::ThreadCpuSeconds();
    p->ok = p->decode && p->decoded &&
            DecodeLiveCodestream(&decoder, p->codestream.get(), p->codestreamLen, p->header.pictureLength,
                                 p->decoded.get(), &p->format);
    const double cpu = plat::ThreadCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    p->decodeCounts = plat::QueryPerformanceCounter() - start;
    {
      std::lock_guard<std::mutex> lock(m_);
      p->stage = Picture::Stage::Done;
      --decoding_;
      if (p->ok) Weigh(cpu, wall);
    }
    finished_.notify_all();
    if (done_) done_();
  }
}

LiveDecodeQueue::Picture* LiveDecodeQueue::Free() {
  std::lock_guard<std::mutex> lock(m_);
  if (order_.size() >= 2 * std::size_t(working_)) return nullptr;
  // The first free one: pictures beyond those a quiet machine uses stay
  // untouched until the machine gets busy.
  for (auto& p : pictures_)
    if (p->stage == Picture::Stage::Free) return p.get();
  return nullptr;
}

void LiveDecodeQueue::Submit(Picture* p) {
  {
    std::lock_guard<std::mutex> lock(m_);
    p->ok = false;
    order_.push_back(p);
    if (p->decode) {
      p->stage = Picture::Stage::Waiting;
      waiting_.push_back(p);
    } else {
      p->stage = Picture::Stage::Done;
    }
  }
  if (p->decode) handed_.notify_one();
}

LiveDecodeQueue::Picture* LiveDecodeQueue::DoneFront(bool wait) {
  std::unique_lock<std::mutex> lock(m_);
  const auto ready = [&] { return !order_.empty() && order_.front()->stage == Picture::Stage::Done; };
  if (wait) finished_.wait(lock, [&] { return order_.empty() || ready(); });
  if (!ready()) return nullptr;
  Picture* p = order_.front();
  order_.pop_front();
  return p;
}

void LiveDecodeQueue::Release(Picture* p) {
  std::lock_guard<std::mutex> lock(m_);
  p->stage = Picture::Stage::Free;
}

bool LiveDecodeQueue::Empty() const {
  std::lock_guard<std::mutex> lock(m_);
  return order_.empty();
}

void LiveDecodeQueue::Drop() {
  std::unique_lock<std::mutex> lock(m_);
  waiting_.clear();
  finished_.wait(lock, [&] { return decoding_ == 0; });
  order_.clear();
  for (auto& p : pictures_) p->stage = Picture::Stage::Free;
}

}  // namespace viewer
