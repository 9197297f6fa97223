// The channel number that the DVR paints into the top of every JPEG 2000
// picture, read from the decoded picture (4 bytes a pixel, byte offsets from
// the start of the buffer). Bytes the buffer does not hold read as dark.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewer/common/dvr_model.h"

namespace viewer {

// Byte offsets of the four cells of the 4-cell code, most significant first.
constexpr std::size_t kChannelCellOffsets[4] = {3952, 4080, 4208, 4336};
constexpr std::size_t kChannelCellBytes = 32;  // 8 pixels
constexpr std::size_t kChannelCode4End = 4336 + kChannelCellBytes;
constexpr std::size_t kChannelGroupBytes = 64;  // 16 pixels
constexpr std::size_t kChannelGroupCount = 27;
constexpr std::size_t kChannelCode27End = kChannelGroupBytes * kChannelGroupCount;

// 4-cell code: channel 0 to 15.
std::uint8_t ReadChannelCode4(std::span<const std::uint8_t> picture);

// 27-group code: the raw code byte (bit 7 - g/2 set for a bright even group g).
std::uint8_t ReadChannelCode27Byte(std::span<const std::uint8_t> picture);
// The channel of a code byte by its table: the 16-channel table or the one
// for 1, 4 and 8 channels.
std::uint8_t ChannelFromCode27(std::uint8_t code, bool sixteenChannels);
// The table value, unreduced (the backup player's reading).
std::uint8_t ReadChannelCode27(std::span<const std::uint8_t> picture, bool sixteenChannels);
// The viewer's reading: the 16-channel table for a channel count of 16, then
// the result modulo the channel count (1, 4, 8 or 16).
std::uint8_t ReadViewerChannelCode27(std::span<const std::uint8_t> picture, unsigned channelCount);

// Which layout a picture carries, by DvrModelCode generation (bits 16..23).
// The viewer reads the 27-group code for generation 2 only; the player the
// 4-cell code for generations 1 and 3. For the codes in use both agree.
constexpr bool ViewerReadsCode27(std::uint32_t modelCode) { return DvrModelGeneration(modelCode) == 2; }
constexpr bool PlayerReadsCode4(std::uint32_t modelCode) {
  const unsigned g = DvrModelGeneration(modelCode);
  return g == 1 || g == 3;
}

}  // namespace viewer
