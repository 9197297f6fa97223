#include "viewer/common/channel_code.h"

namespace viewer {

namespace {

std::uint8_t ByteAt(std::span<const std::uint8_t> p, std::size_t offset) { return offset < p.size() ? p[offset] : 0; }

bool CellIsBright(std::span<const std::uint8_t> p, std::size_t offset) {
  std::uint64_t sum = 0;
  for (std::size_t px = 0; px < 8; ++px) {
    const std::size_t o = offset + px * 4;
    sum +=
        std::uint32_t(ByteAt(p, o)) | (std::uint32_t(ByteAt(p, o + 1)) << 8) | (std::uint32_t(ByteAt(p, o + 2)) << 16);
  }
  return sum / 8 > 0x800000u;
}

}  // namespace

std::uint8_t ReadChannelCode4(std::span<const std::uint8_t> picture) {
  std::uint8_t channel = 0;
  for (std::size_t offset : kChannelCellOffsets) {
    channel = std::uint8_t((channel << 1) | (CellIsBright(picture, offset) ? 1 : 0));
  }
  return channel;
}

std::uint8_t ReadChannelCode27Byte(std::span<const std::uint8_t> picture) {
  std::uint8_t code = 0;
  // Groups 16 and beyond would name bits below 0: they set none.
  for (std::size_t g = 0; g < 16; g += 2) {
    const std::size_t base = g * kChannelGroupBytes;
    unsigned sum = 0;
    // Only the first byte of the group's last eight pixels counts: group 2 starts at byte 128,
    // reads bytes 160 to 188 and sets bit 6.
    for (std::size_t px = 8; px < 16; ++px) sum += ByteAt(picture, base + px * 4);
    if (sum / 8 > 128) code = std::uint8_t(code | (1u << (7 - g / 2)));
  }
  return code;
}

std::uint8_t ChannelFromCode27(std::uint8_t code, bool sixteenChannels) {
  const unsigned c = code & 0x1Fu;
  if (c <= 3) return std::uint8_t(c);
  if (sixteenChannels) {
    if (c <= 7) return std::uint8_t(c);
    // 16 to 23 become 8 to 15; codes 8 to 15 and 24 to 31 give channel 0.
    if (c >= 16 && c <= 23) return std::uint8_t(c - 8);
    return 0;
  }
  if (c >= 16 && c <= 19) return std::uint8_t(c - 12);
  return 0;
}

std::uint8_t ReadChannelCode27(std::span<const std::uint8_t> picture, bool sixteenChannels) {
  return ChannelFromCode27(ReadChannelCode27Byte(picture), sixteenChannels);
}

std::uint8_t ReadViewerChannelCode27(std::span<const std::uint8_t> picture, unsigned channelCount) {
  const std::uint8_t ch = ReadChannelCode27(picture, channelCount == 16);
  // A count of 0 skips the division; with 4 channels, code 17 reads as 5 and becomes 1.
  return channelCount ? std::uint8_t(ch % channelCount) : ch;
}

}  // namespace viewer
