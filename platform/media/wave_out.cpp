/*
 * Plays µ-law chunks through a ring of decoded buffers shared by two threads. Write, on the
 * caller's thread, decodes into the slot at fill and marks it queued; a timer on the device thread
 * runs Feed, which pushes the slot at play into the audio sink and frees it when its last byte is
 * taken. The mutex m guards the ring and the failed flag, and cv wakes Write and Drain when a slot
 * is freed or playback ends. Open comes first; Close queues the teardown to the device thread,
 * where the sink lives.
 */
#include "platform/media/wave_out.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
namespace {

constexpr int kFeedMs = 5;
constexpr int kStartMs = 3000;
constexpr int kStopMs = 2000;
// About a quarter of a second buffered by the device: the chunks behind it
// pace the writer.
constexpr qsizetype kDeviceBufferBytes = kWaveRate / 4 * 2;

// The byte is stored inverted: after the flip, bit 7 is the sign, bits 4 to 6 the shift and bits 0
// to 3 the step. The bias 0x84 is added before the shift and taken off after it. For 0x00 the flip
// gives 0xFF, so t is 252, shifted by 7 to 32256, and the result is 132 - 32256 = -32124; 0xFF
// gives 0.
std::int16_t Decode(std::uint8_t u) {
  u = std::uint8_t(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return std::int16_t((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

const std::array<std::int16_t, 256>& Table() {
  static const std::array<std::int16_t, 256> table = [] {
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = Decode(std::uint8_t(i));
    return t;
  }();
  return table;
}

}  // namespace

std::int16_t MuLawToLinear(std::uint8_t mulaw) { return Table()[mulaw]; }

struct WaveOut::Impl {
  struct Chunk {
    std::vector<std::int16_t> pcm;
    std::size_t sentBytes = 0;
    bool queued = false;
  };

  std::mutex m;
  std::condition_variable cv;
  std::array<Chunk, kWaveChunks> chunks;
  // fill is the slot Write takes next, play the one Feed sends next; both wrap at kWaveChunks and
  // are guarded by m.
  int fill = 0, play = 0;
  std::atomic<bool> open{false};
  bool failed = false;

  QThread thread;
  QObject* context = nullptr;  // lives on `thread`; owns the sink and the timer
  QAudioSink* sink = nullptr;
  QIODevice* io = nullptr;

  // On the device thread: hands queued bytes to the device while it takes them.
  void Feed() {
    std::lock_guard lock(m);
    // Only these two errors count as failure. Clearing the flags lets a waiting Write or Drain
    // return before its timeout.
    if (sink->error() == QAudio::OpenError || sink->error() == QAudio::FatalError) {
      failed = true;
      for (Chunk& c : chunks) c.queued = false;
      cv.notify_all();
      return;
    }
    while (chunks[std::size_t(play)].queued) {
      Chunk& c = chunks[std::size_t(play)];
      const qint64 room = sink->bytesFree();
      const std::size_t left = c.pcm.size() * 2 - c.sentBytes;
      if (room <= 0) break;
      const qint64 n =
          io->write(reinterpret_cast<const char*>(c.pcm.data()) + c.sentBytes, std::min<qint64>(room, qint64(left)));
      if (n <= 0) break;
      c.sentBytes += std::size_t(n);
      // The device took only part: a 2000-byte chunk that meets 1200 bytes of room stops with
      // sentBytes at 1200, and a later tick goes on from there.
      if (c.sentBytes < c.pcm.size() * 2) break;
      c.queued = false;
      play = (play + 1) % kWaveChunks;
      cv.notify_all();
    }
  }
};

WaveOut::WaveOut() : d_(std::make_unique<Impl>()) {}

WaveOut::~WaveOut() {
  Close();
  // The device thread still uses this object until it has ended.
  if (d_->thread.isRunning()) d_->thread.wait();
}

bool WaveOut::IsOpen() const { return d_->open.load(); }

bool WaveOut::Open() {
  Close();
  if (!QCoreApplication::instance()) return false;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return false;
  QAudioFormat format;
  format.setSampleRate(kWaveRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);

  Impl& d = *d_;
  {
    std::lock_guard lock(d.m);
    d.failed = false;
    d.fill = d.play = 0;
    for (auto& c : d.chunks) c = {};
  }
  d.thread.start();
  d.context = new QObject;
  d.context->moveToThread(&d.thread);
  // Shared with the device thread, which may answer after a start that
  // ran out of time.
  struct Start {
    std::mutex m;
    std::condition_variable cv;
    int result = 0;  // 0 waiting, 1 ok, -1 failed
  };
  auto start = std::make_shared<Start>();
  QMetaObject::invokeMethod(d.context, [&d, device, format, start] {
    d.sink = new QAudioSink(device, format, d.context);
    d.sink->setBufferSize(kDeviceBufferBytes);
    d.io = d.sink->start();
    const bool ok = d.io && d.sink->error() == QAudio::NoError;
    if (ok) {
      auto* timer = new QTimer(d.context);
      QObject::connect(timer, &QTimer::timeout, d.context, [&d] { d.Feed(); });
      timer->start(kFeedMs);
    }
    std::lock_guard lock(start->m);
    start->result = ok ? 1 : -1;
    start->cv.notify_all();
  });
  bool ok = false;
  {
    std::unique_lock lock(start->m);
    start->cv.wait_for(lock, std::chrono::milliseconds(kStartMs), [&] { return start->result != 0; });
    ok = start->result == 1;
  }
  if (!ok) {
    // Close returns at once unless open is set, so it is raised here to get the thread and context
    // torn down after a failed start.
    d.open = true;
    Close();
    return false;
  }
  d.open = true;
  return true;
}

void WaveOut::Close() {
  Impl& d = *d_;
  if (!d.open.exchange(false)) return;
  {
    std::lock_guard lock(d.m);
    d.failed = true;
    for (auto& c : d.chunks) c.queued = false;
    d.cv.notify_all();
  }
  if (d.context) {
    // The lambda needs its own copy, because d.context is cleared below, perhaps before the device
    // thread runs it.
    QObject* context = d.context;
    QMetaObject::invokeMethod(context, [&d, context] {
      if (d.sink) d.sink->stop();
      d.sink = nullptr;
      d.io = nullptr;
      delete context;  // with the sink and the timer
    });
    d.context = nullptr;
  }
  d.thread.quit();
  d.thread.wait(QDeadlineTimer(kStopMs));
}

bool WaveOut::Write(std::span<const std::uint8_t> mulaw, int timeoutMs) {
  Impl& d = *d_;
  if (!d.open.load()) return false;
  std::unique_lock lock(d.m);
  Impl::Chunk* c = &d.chunks[std::size_t(d.fill)];
  if (!d.cv.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return d.failed || !c->queued; }))
    return false;
  if (d.failed) return false;
  c->pcm.resize(mulaw.size());
  const auto& table = Table();
  for (std::size_t i = 0; i < mulaw.size(); ++i) c->pcm[i] = table[mulaw[i]];
  c->sentBytes = 0;
  c->queued = !mulaw.empty();
  d.fill = (d.fill + 1) % kWaveChunks;
  return true;
}

// True means handed over, not heard: about a quarter of a second may still be waiting in the
// device.
bool WaveOut::Drain(int timeoutMs) {
  Impl& d = *d_;
  if (!d.open.load()) return true;
  std::unique_lock lock(d.m);
  return d.cv.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
    for (const auto& c : d.chunks)
      if (c.queued) return false;
    return true;
  });
}

}  // namespace plat
