// Wave output for the backup player's audio: 8-bit µ-law, mono, 8 kHz,
// decoded to 16-bit samples by table and played through the default output
// device in at most three queued chunks. Without a device every write is
// refused at once; every wait is bounded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace plat {

constexpr int kWaveRate = 8000;
constexpr int kWaveChunks = 3;

// The G.711 µ-law sample as a 16-bit linear one.
std::int16_t MuLawToLinear(std::uint8_t mulaw);

class WaveOut {
 public:
  WaveOut();
  ~WaveOut();  // Close
  WaveOut(const WaveOut&) = delete;
  WaveOut& operator=(const WaveOut&) = delete;

  // Opens the default output device; false when there is none or it cannot
  // be started within a bounded time.
  bool Open();
  void Close();  // stops playback and drops what is queued
  bool IsOpen() const;

  // Queues one chunk of µ-law bytes. While all three chunks are still
  // playing it waits for one to finish, at most `timeoutMs`. False, at
  // once, without a device (or after the device failed); false when the
  // wait ran out.
  bool Write(std::span<const std::uint8_t> mulaw, int timeoutMs = 2000);
  // Waits until every queued chunk has gone to the device; false when
  // `timeoutMs` ran out first.
  bool Drain(int timeoutMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace plat
