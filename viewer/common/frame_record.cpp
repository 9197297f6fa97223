#include "viewer/common/frame_record.h"

#include <algorithm>

namespace viewer {

std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (offset + i < bytes.size()) v |= std::uint32_t(bytes[offset + i]) << (8 * i);
  }
  return v;
}

FrameRecordHeader ReadFrameRecordHeaderPadded(std::span<const std::uint8_t> b) {
  FrameRecordHeader h;
  h.marker = ReadLe32(b, 0);
  h.modelCode = ReadLe32(b, 4);
  h.frameInterval = ReadLe32(b, 12);
  h.prevSectorHigh = ReadLe32(b, 44);
  h.prevSectorLow = ReadLe32(b, 48);
  h.sectorHigh = ReadLe32(b, 52);
  h.sectorLow = ReadLe32(b, 56);
  h.pictureLength = ReadLe32(b, 60);
  h.recordSectors = ReadLe32(b, 64);
  h.groupSize = ReadLe32(b, 72);
  h.channel = ReadLe32(b, 92);
  h.year = ReadLe32(b, 96);
  h.month = ReadLe32(b, 100);
  h.day = ReadLe32(b, 104);
  h.hour = ReadLe32(b, 108);
  h.minute = ReadLe32(b, 112);
  h.second = ReadLe32(b, 116);
  h.pictureFlags = ReadLe32(b, 128);
  h.channelMask = ReadLe32(b, 132);
  h.channelMask2 = ReadLe32(b, 136);
  h.word140 = ReadLe32(b, 140);
  h.word144 = ReadLe32(b, 144);
  h.videoStandard = ReadLe32(b, 188);
  h.audioDescriptor = ReadLe32(b, 208);
  h.audioSequence = ReadLe32(b, 212);
  h.audioLaneMask = ReadLe32(b, 216);
  h.partAudioFlag = ReadLe32(b, 220);
  return h;
}

bool ParseFrameRecordHeader(std::span<const std::uint8_t> bytes, FrameRecordHeader& out) {
  if (bytes.size() < kFrameRecordHeaderSize) return false;
  out = ReadFrameRecordHeaderPadded(bytes.first(kFrameRecordHeaderSize));
  return true;
}

bool HasFrameRecordMarker(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && IsFrameRecordMarker(ReadLe32(bytes, 0));
}

PictureField ReadPictureField(std::span<const std::uint8_t> record) {
  if (record.size() <= kFrameRecordHeaderSize) return PictureField::Neither;
  switch (record[kFrameRecordHeaderSize]) {
    case 0xF0: return PictureField::First;
    case 0xF1: return PictureField::Second;
    default: return PictureField::Neither;
  }
}

bool ViewerSubHeaderIsFirstField(std::span<const std::uint8_t> record) {
  return ReadLe32(record, kFrameRecordHeaderSize) == kSubHeaderFirstField;
}

std::uint32_t PictureLengthWithoutAudio(const FrameRecordHeader& h) {
  if (AudioKind(h.audioDescriptor) == 0) return h.pictureLength;
  const std::uint32_t audio = AudioGroupCount(h.audioDescriptor) * 4;
  return h.pictureLength > audio ? h.pictureLength - audio : 0;
}

void SwapWordBytes(std::uint8_t* data, std::size_t length) {
  if (!data) return;
  std::size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    std::swap(data[i], data[i + 3]);
    std::swap(data[i + 1], data[i + 2]);
  }
  const std::size_t rest = length - i;
  if (rest == 0) return;
  std::uint8_t group[4] = {0, 0, 0, 0};
  std::copy_n(data + i, rest, group);
  for (std::size_t k = 0; k < rest; ++k) data[i + k] = group[3 - k];
}

std::size_t SwapWordBytesCopy(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < src.size() && written + 4 <= dst.size(); i += 4) {
    std::uint8_t group[4] = {0, 0, 0, 0};
    std::copy_n(src.data() + i, std::min<std::size_t>(4, src.size() - i), group);
    for (std::size_t k = 0; k < 4; ++k) dst[written + k] = group[3 - k];
    written += 4;
  }
  return written;
}

std::string_view PictureQualityName(unsigned quality) {
  static constexpr std::string_view kNames[] = {"BASIC", "NORMAL", "ENHANCED", "FINE", "SUPER FINE"};
  return quality < std::size(kNames) ? kNames[quality] : std::string_view{};
}

plat::Size PictureSize(std::uint32_t flags, bool ntsc) {
  const int field = ntsc ? 240 : 288;
  if (flags & kPictureFlagPair) return {360, field};
  if (flags & kPictureFlagQuad) return {360, field / 2};
  if (flags & kPictureFlagFull) return {720, field * 2};
  return {720, field};
}

}  // namespace viewer
