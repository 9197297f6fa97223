#include "viewer/common/frame_record.h"

#include <algorithm>
#include <cstring>

#include "platform/core/bytes.h"

namespace viewer {

// Each field by its offset; bytes the buffer does not hold read as zero.
FrameRecordHeader ReadFrameRecordHeaderPadded(std::span<const std::uint8_t> b) {
  const auto at = [b](std::size_t offset) { return plat::ReadLe32At(b, offset); };
  FrameRecordHeader h;
  h.marker = at(0);
  h.modelCode = at(4);
  h.frameInterval = at(12);
  h.prevSectorHigh = at(44);
  h.prevSectorLow = at(48);
  h.sectorHigh = at(52);
  h.sectorLow = at(56);
  h.pictureLength = at(60);
  h.recordSectors = at(64);
  h.groupSize = at(72);
  h.channel = at(92);
  h.year = at(96);
  h.month = at(100);
  h.day = at(104);
  h.hour = at(108);
  h.minute = at(112);
  h.second = at(116);
  h.pictureFlags = at(128);
  h.channelMask = at(132);
  h.channelMask2 = at(136);
  h.word140 = at(140);
  h.word144 = at(144);
  h.videoStandard = at(188);
  h.audioDescriptor = at(208);
  h.audioSequence = at(212);
  h.audioLaneMask = at(216);
  h.partAudioFlag = at(220);
  return h;
}

bool ParseFrameRecordHeader(std::span<const std::uint8_t> bytes, FrameRecordHeader& out) {
  if (bytes.size() < kFrameRecordHeaderSize) return false;
  out = ReadFrameRecordHeaderPadded(bytes.first(kFrameRecordHeaderSize));
  return true;
}

bool HasFrameRecordMarker(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && IsFrameRecordMarker(plat::ReadLe32At(bytes, 0));
}

PictureField ReadPictureField(std::span<const std::uint8_t> record) {
  // The field byte sits at offset 512, so a record of exactly 512 bytes has none.
  if (record.size() <= kFrameRecordHeaderSize) return PictureField::Neither;
  switch (record[kFrameRecordHeaderSize]) {
    case 0xF0: return PictureField::First;
    case 0xF1: return PictureField::Second;
    default: return PictureField::Neither;
  }
}

bool ViewerSubHeaderIsFirstField(std::span<const std::uint8_t> record) {
  // All four bytes must match here: F0 00 00 00 is First for ReadPictureField but no first field
  // for this test.
  return plat::ReadLe32At(record, kFrameRecordHeaderSize) == kSubHeaderFirstField;
}

bool LiveDrawsQuadPart(const FrameRecordHeader& h, std::span<const std::uint8_t> record) {
  return !(h.pictureFlags & kPictureFlagQuad) || IsDvrModelGeneration(h.modelCode, 2) ||
         ViewerSubHeaderIsFirstField(record);
}

std::uint32_t PictureLengthWithoutAudio(const FrameRecordHeader& h) {
  if (AudioKind(h.audioDescriptor) == 0) return h.pictureLength;
  // A group is 4 bytes: a count of 128 takes 512 off a length of 5000 and leaves 4488. The
  // comparison below keeps the unsigned subtraction from wrapping.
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
  // Three left-over bytes A B C become 0 C B; A would land in the fourth place, outside the data.
  for (std::size_t k = 0; k < rest; ++k) data[i + k] = group[3 - k];
}

std::size_t SwapWordBytesCopy(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
  std::size_t written = 0;
  // Whole words first, a word at a time: every picture passes here.
  const std::size_t whole = std::min(src.size() / 4, dst.size() / 4) * 4;
  for (; written < whole; written += 4) {
    std::uint32_t w;
    // Copied through memcpy because neither buffer need be aligned for 32-bit access.
    std::memcpy(&w, src.data() + written, 4);
    w = __builtin_bswap32(w);
    std::memcpy(dst.data() + written, &w, 4);
  }
  // Runs only for a short tail of `src` while `dst` has 4 bytes free: 1 2 3 4 5 6 becomes 4 3 2 1
  // 0 0 6 5 and returns 8, but a 7-byte `dst` gets only the first 4.
  for (std::size_t i = written; i < src.size() && written + 4 <= dst.size(); i += 4) {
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
  // The order of the tests ranks the flags: Pair wins over Quad, and Quad over Full. For PAL, Quad
  // gives 360 x 144, Full 720 x 576 and no flag 720 x 288.
  if (flags & kPictureFlagPair) return {360, field};
  if (flags & kPictureFlagQuad) return {360, field / 2};
  if (flags & kPictureFlagFull) return {720, field * 2};
  return {720, field};
}

std::string PictureSizeText(std::uint32_t flags, bool ntsc) {
  const plat::Size size = PictureSize(flags, ntsc);
  return "@" + std::to_string(size.cx) + "*" + std::to_string(size.cy);
}

}  // namespace viewer
