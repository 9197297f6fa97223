// The DVR's frame record: a 512-byte little-endian header, a 16-byte picture
// sub-header and the word-reversed data (JPEG 2000 codestream, maybe audio).
// Shared by the viewer's link and the backup player.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/types.h"
#include "viewer/common/dvr_model.h"

namespace viewer {

constexpr std::size_t kFrameRecordHeaderSize = 512;
constexpr std::size_t kPictureSubHeaderSize = 16;
constexpr std::size_t kFrameDataOffset = kFrameRecordHeaderSize + kPictureSubHeaderSize;  // 528
constexpr std::size_t kAudioBlockSize = 1024;
constexpr std::size_t kSectorSize = 512;

constexpr std::uint32_t kFrameMarkerA = 0xFFFFFFFAu;  // stored FA FF FF FF
constexpr std::uint32_t kFrameMarkerB = 0xFFFFFFFBu;  // stored FB FF FF FF

constexpr std::uint32_t kVideoStandardNtsc = 0xFFFF0000u;
constexpr std::uint32_t kVideoStandardPal = 0xFFFF0001u;

// The sub-header word as the viewer reads it (stored bytes F0 FF FF FF).
constexpr std::uint32_t kSubHeaderFirstField = 0xFFFFFFF0u;

struct FrameRecordHeader {
  std::uint32_t marker = 0;           // +0
  std::uint32_t modelCode = 0;        // +4, DvrModelCode
  std::uint32_t frameInterval = 0;    // +12, in video fields
  std::uint32_t prevSectorHigh = 0;   // +44
  std::uint32_t prevSectorLow = 0;    // +48
  std::uint32_t sectorHigh = 0;       // +52
  std::uint32_t sectorLow = 0;        // +56
  std::uint32_t pictureLength = 0;    // +60, counted from offset 528
  std::uint32_t recordSectors = 0;    // +64, header sector included
  std::uint32_t groupSize = 0;        // +72
  std::uint32_t channel = 0;          // +92
  std::uint32_t year = 0;             // +96, year - 1996
  std::uint32_t month = 0;            // +100
  std::uint32_t day = 0;              // +104
  std::uint32_t hour = 0;             // +108
  std::uint32_t minute = 0;           // +112
  std::uint32_t second = 0;           // +116
  std::uint32_t pictureFlags = 0;     // +128, PictureFlags
  std::uint32_t channelMask = 0;      // +132, ChannelMask
  std::uint32_t channelMask2 = 0;     // +136
  std::uint32_t word140 = 0;          // +140
  std::uint32_t word144 = 0;          // +144
  std::uint32_t videoStandard = 0;    // +188
  std::uint32_t audioDescriptor = 0;  // +208
  std::uint32_t audioSequence = 0;    // +212
  std::uint32_t audioLaneMask = 0;    // +216
  std::uint32_t partAudioFlag = 0;    // +220

  bool HasMarker() const { return marker == kFrameMarkerA || marker == kFrameMarkerB; }
  std::uint64_t PrevSector() const { return (std::uint64_t(prevSectorHigh) << 32) | prevSectorLow; }
  std::uint64_t Sector() const { return (std::uint64_t(sectorHigh) << 32) | sectorLow; }
};

// Reads the header from the first 512 bytes; false (and nothing read) when
// fewer bytes are there.
bool ParseFrameRecordHeader(std::span<const std::uint8_t> bytes, FrameRecordHeader& out);
// The viewer's reading: a shorter buffer counts as padded with zero bytes.
FrameRecordHeader ReadFrameRecordHeaderPadded(std::span<const std::uint8_t> bytes);

// Both markers mark a frame record alike.
constexpr bool IsFrameRecordMarker(std::uint32_t word) { return word == kFrameMarkerA || word == kFrameMarkerB; }
bool HasFrameRecordMarker(std::span<const std::uint8_t> bytes);

// Video standard. The viewer takes only the exact NTSC word as NTSC; the
// player looks at bit 0 alone.
constexpr bool ViewerIsNtsc(std::uint32_t standard) { return standard == kVideoStandardNtsc; }
constexpr bool PlayerIsPal(std::uint32_t standard) { return (standard & 1u) != 0; }
constexpr int FieldLines(bool pal) { return pal ? 288 : 240; }
constexpr int FieldsPerSecond(bool pal) { return pal ? 50 : 60; }

// Picture sub-header at offset 512, first stored byte.
enum class PictureField { First, Second, Neither };
PictureField ReadPictureField(std::span<const std::uint8_t> record);
bool ViewerSubHeaderIsFirstField(std::span<const std::uint8_t> record);

// Audio descriptor (+208).
constexpr unsigned AudioKind(std::uint32_t descriptor) { return (descriptor >> 12) & 0xFu; }
constexpr bool HasTrailingAudio(std::uint32_t descriptor) { return AudioKind(descriptor) == 0x8; }
constexpr bool IsAudioOnlyRecord(std::uint32_t descriptor) { return AudioKind(descriptor) == 0xC; }
constexpr std::uint32_t AudioGroupCount(std::uint32_t descriptor) { return descriptor & 0xFFu; }
// The picture length without the audio part it includes when the descriptor
// names one; never below 0.
std::uint32_t PictureLengthWithoutAudio(const FrameRecordHeader& h);

// Reverses the four bytes of every 4-byte group in place. A short last group
// is completed with zero bytes and reversed; only its bytes that lie inside
// the data are written.
void SwapWordBytes(std::uint8_t* data, std::size_t length);
// Copying form: writes the groups of `src` reversed into `dst`, the short
// last group completed with zeros, and returns the bytes written (src size
// rounded up to a multiple of 4). Never writes past `dst`: whole groups that
// do not fit are left out.
std::size_t SwapWordBytesCopy(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

// PictureFlags.
constexpr std::uint32_t kPictureFlagPair = 1u << 0;  // two channels side by side
constexpr std::uint32_t kPictureFlagQuad = 1u << 1;  // four channels in quarters
constexpr std::uint32_t kPictureFlagFull = 1u << 2;  // full height
constexpr unsigned PictureQuality(std::uint32_t flags) { return flags >> 24; }
// "BASIC" .. "SUPER FINE"; empty for an unknown quality.
std::string_view PictureQualityName(unsigned quality);
plat::Size PictureSize(std::uint32_t flags, bool ntsc);
// "@720*480": the size as the quality texts show it.
std::string PictureSizeText(std::uint32_t flags, bool ntsc);
// Of a quad picture the live view draws only the first field (or a whole
// frame), except from a second-generation DVR. `record` holds the header and
// the picture sub-header.
bool LiveDrawsQuadPart(const FrameRecordHeader& h, std::span<const std::uint8_t> record);

// ChannelMask: bit n set = channel n blocked; bits 16..31 unused.
constexpr std::uint32_t kLiveChannelMaskInitial = 0xFFFF0000u;
constexpr bool IsChannelBlocked(std::uint32_t mask, unsigned channel) {
  return channel < 16 && (mask & (1u << channel)) != 0;
}

}  // namespace viewer
