/*
 * Sorts an interleaved block into lanes, picks one lane by channel and stages its bytes for the
 * wave output. Open has to come before Write, since it allocates the staging buffer that Write
 * fills and Close frees.
 */
#include "player/engine/audio_out.h"

#include <algorithm>
#include <cstring>

#include "player/engine/engine_view.h"

namespace player {

CAudioOut::~CAudioOut() { Close(); }

bool CAudioOut::Open() {
  staging_.assign(kAudioStagingBytes, 0);
  staged_ = 0;
  return wave_.Open();
}

void CAudioOut::Write(std::span<const std::uint8_t> data) {
  if (!wave_.IsOpen() || staging_.empty()) return;
  // A staging buffer never takes more than it holds.
  const std::size_t n = std::min(data.size(), staging_.size() - staged_);
  std::memcpy(staging_.data() + staged_, data.data(), n);
  staged_ += n;
  // With two writes of 600 bytes the first stays staged, the second makes 1200 and all go out
  // together. At most 1024 bytes wait between calls.
  if (staged_ <= kAudioChunkBytes) return;
  wave_.Write({staging_.data(), staged_});
  staged_ = 0;
}

void CAudioOut::Close() {
  wave_.Close();
  std::vector<std::uint8_t>().swap(staging_);
  staged_ = 0;
}

void SplitAudioBlock(std::span<const std::uint8_t> block, std::uint32_t count, std::uint32_t laneMask,
                     std::int32_t kind, AudioLanes& lanes) {
  // At most 255 groups keep each lane within its 1024-byte buffer; a trailing partial group is
  // ignored.
  const std::size_t groups = std::min<std::size_t>(std::min<std::uint32_t>(count, 255), block.size() / 4);
  std::array<bool, kAudioLanes> ended{};
  lanes.counts = {};
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t k = 0; k < kAudioLanes; ++k) {
      if (!(laneMask & (1u << k)) || ended[k]) continue;
      const std::uint8_t b = block[4 * g + k];
      const std::size_t next = 4 * (g + 1) + k;
      if (b == kAudioEndByte && next < block.size() && block[next] == kAudioEndByte) {
        ended[k] = true;
        // Lane bytes 10, 20, 0x80, 0x80 leave only 10: the byte before the pair goes too, while a
        // lone 0x80 is kept.
        if (lanes.counts[k] > 0) --lanes.counts[k];
        continue;
      }
      lanes.buffers[k][lanes.counts[k]++] = b;
    }
  }
  lanes.kind = kind;
  lanes.mask = laneMask;
}

int PlayAudioChannel(const AudioLanes& lanes, bool audioMode, int channel, int playState,
                     std::span<CAudioOut* const> outputs) {
  if (!audioMode || channel < 1 || channel > kAudioLanes || playState != kPlayForward) return 0;
  const std::size_t k = std::size_t(channel - 1);
  // The list may be shorter than four or hold null entries; such a channel gives 0.
  if (k >= outputs.size() || !outputs[k]) return 0;
  outputs[k]->Write({lanes.buffers[k].data(), lanes.counts[k]});
  return channel;
}

}  // namespace player
