// Audio of frame-stream backups: an AudioBlock split into its four lanes of
// 8-bit µ-law, and the output that plays the selected lane: bytes are staged
// and handed on in chunks of more than 1,024 bytes to the wave output, whose
// three queued chunks pace the playback thread. Without a device nothing is
// played and nothing waits.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/media/wave_out.h"

namespace player {

constexpr std::size_t kAudioChunkBytes = 1024;
constexpr std::size_t kAudioStagingBytes = 16384;
constexpr int kAudioLanes = 4;
constexpr std::size_t kAudioLaneBytes = 1024;
constexpr std::uint8_t kAudioEndByte = 0x80;

class CAudioOut {
 public:
  CAudioOut() = default;
  virtual ~CAudioOut();
  CAudioOut(const CAudioOut&) = delete;
  CAudioOut& operator=(const CAudioOut&) = delete;

  // Opens the default output device; false when it cannot be opened (the
  // view then says "Audio initialize exception.").
  bool Open();
  bool IsOpen() const { return wave_.IsOpen(); }
  // Stages audio bytes and hands them on once more than 1,024 are staged.
  // Refused at once (the bytes dropped) without an open device.
  void Write(std::span<const std::uint8_t> data);
  void Close();
  // Waits up to `ms` until what was handed on has gone to the device.
  bool Drain(int ms) { return wave_.Drain(ms); }
  std::size_t Staged() const { return staged_; }

 private:
  plat::WaveOut wave_;
  std::vector<std::uint8_t> staging_;
  std::size_t staged_ = 0;
};

// The lanes of the last split block.
struct AudioLanes {
  std::int32_t kind = -1;  // 0x8000 or 0xC000; -1 after a reset
  std::uint32_t mask = 0;
  std::array<std::uint32_t, kAudioLanes> counts{};
  std::array<std::array<std::uint8_t, kAudioLaneBytes>, kAudioLanes> buffers{};
};

// Splits a block (word order restored) of `count` 4-byte groups: lane k is
// byte k of each group, taken when bit k of `laneMask` is set, until two
// groups running hold 0x80 in it.
void SplitAudioBlock(std::span<const std::uint8_t> block, std::uint32_t count, std::uint32_t laneMask,
                     std::int32_t kind, AudioLanes& lanes);

// Writes the selected channel's lane (channel 1..4 is lane 0..3) to its
// output, only in audio mode and normal forward play; the channel written,
// 0 when silent.
int PlayAudioChannel(const AudioLanes& lanes, bool audioMode, int channel, int playState,
                     std::span<CAudioOut* const> outputs);

}  // namespace player
