#include "viewer/link/live_decode_queue.h"

#include <algorithm>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/memory.h"

namespace viewer {

namespace {
// The end-of-codestream marker is looked for in this many bytes before the
// picture's end.
constexpr std::size_t kEocSearchWindow = 64;
constexpr unsigned kMaxLiveWorkers = 3;
// A worker ends within one decode; this bounds the wait for it all the same.
constexpr int kWorkerJoinMs = 5000;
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

LiveDecodeQueue::LiveDecodeQueue(unsigned workers, std::function<void()> done) : done_(std::move(done)) {
  workers = std::clamp(workers, 1u, kMaxLiveWorkers);
  for (unsigned i = 0; i < 2 * workers; ++i) {
    auto p = std::make_unique<Picture>();
    p->codestream = plat::ZeroedBuffer(kPictureBufferSize);
    p->decoded = plat::ZeroedBuffer(kPictureBufferSize);
    pictures_.push_back(std::move(p));
  }
  for (unsigned i = 0; i < workers; ++i) {
    workers_.push_back(std::make_unique<plat::WorkerThread>());
    workers_.back()->Start([this] { Work(); });
  }
}

LiveDecodeQueue::~LiveDecodeQueue() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  handed_.notify_all();
  for (auto& w : workers_) w->Join(kWorkerJoinMs);
}

unsigned LiveDecodeQueue::WorkersForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxLiveWorkers);
}

void LiveDecodeQueue::Work() {
  plat::J2kDecoder decoder(0);
  for (;;) {
    Picture* p = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_);
      handed_.wait(lock, [&] { return quit_ || !waiting_.empty(); });
      if (quit_) return;
      p = waiting_.front();
      waiting_.pop_front();
      p->stage = Picture::Stage::Decoding;
      ++decoding_;
    }
    // The picture is this worker's alone until it is marked done.
    const std::int64_t start = plat::QueryPerformanceCounter();
    p->ok = p->decode && p->decoded &&
            DecodeLiveCodestream(&decoder, p->codestream.get(), p->codestreamLen, p->header.pictureLength,
                                 p->decoded.get(), &p->format);
    p->decodeCounts = plat::QueryPerformanceCounter() - start;
    {
      std::lock_guard<std::mutex> lock(m_);
      p->stage = Picture::Stage::Done;
      --decoding_;
    }
    finished_.notify_all();
    if (done_) done_();
  }
}

LiveDecodeQueue::Picture* LiveDecodeQueue::Free() {
  std::lock_guard<std::mutex> lock(m_);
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
