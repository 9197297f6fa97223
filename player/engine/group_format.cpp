/*
 * Turns the 512-byte blocks of a group backup into headers, finds the first and last header of a
 * file, and holds the arithmetic and mode tables of play. ParseGroupHeaders walks forwards to the
 * first header, then backwards from a distance that LastHeaderSearchBack derives from the size.
 * ListGroupPictures cuts a loaded group up by the sizes in its header. PaceGroup weighs the time a
 * group took against the time it stands for and answers with a jump or a sleep. No state is kept
 * between calls.
 */
#include "player/engine/group_format.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "platform/core/bytes.h"
#include "player/engine/mapped_file_reader.h"

namespace player {
namespace {

constexpr std::size_t kSizesAt = 40, kTimeAt = 92, kSequenceAt = 100;

// A block of the trailing part that holds the bytes D9 FF at an even offset:
// the end of a picture, so a group lies before it.
bool HoldsPictureEnd(std::span<const std::uint8_t> block) {
  // memchr skips the long runs of zeros a recorder leaves after its last group.
  const std::uint8_t* const begin = block.data();
  const std::uint8_t* const end = begin + block.size();
  for (const std::uint8_t* p = begin; p < end; ++p) {
    // The length shrinks as p moves, so the search stays inside the block. A D9 at an odd offset
    // is passed over and the search resumes at the next byte: D9 FF at 7 does not count, at 8 it
    // does.
    p = static_cast<const std::uint8_t*>(std::memchr(p, 0xD9, std::size_t(end - p)));
    if (!p) return false;
    const std::size_t i = std::size_t(p - begin);
    if (i % 2 == 0 && i + 1 < block.size() && block[i + 1] == 0xFF) return true;
  }
  return false;
}

bool ReadBlockAt(CMappedFileReader& r, std::int64_t offset, std::array<std::uint8_t, kGroupHeaderBytes>& block) {
  if (offset < 0 || !r.Seek(kSeekBegin, offset)) return false;
  return r.Read(block.data(), block.size()) == block.size();
}

}  // namespace

std::uint64_t GroupHeader::PayloadBytes() const {
  std::uint64_t sum = 0;
  for (std::uint32_t s : sizes) sum += std::uint64_t(s) * 512;
  return sum;
}

std::uint32_t GroupHeader::ChannelBits() const {
  std::uint32_t bits = 0;
  for (int k = 0; k < kGroupChannels; ++k)
    if (sizes[std::size_t(k)] != 0) bits |= 1u << k;
  return bits;
}

bool IsGroupHeader(std::span<const std::uint8_t> block) {
  return block.size() >= 4 && std::memcmp(block.data(), kGroupMagic, 4) == 0;
}

std::optional<GroupHeader> ParseGroupHeader(std::span<const std::uint8_t> block) {
  if (block.size() < kGroupHeaderBytes || !IsGroupHeader(block)) return std::nullopt;
  GroupHeader h;
  plat::ByteReader r(block.first(kGroupHeaderBytes));
  r.Seek(kSizesAt);
  for (auto& s : h.sizes) s = r.U32();
  r.Seek(kTimeAt);
  // One byte counts years from 1996, so 8 is 2004. Date fields are taken as stored, without a
  // range check.
  h.time.year = r.U8() + 1996;
  h.time.month = r.U8();
  h.time.day = r.U8();
  r.Skip(1);
  h.time.hour = r.U8();
  h.time.minute = r.U8();
  h.time.second = r.U8();
  r.Seek(kSequenceAt);
  h.sequence = r.U32();
  if (!r.Ok()) return std::nullopt;
  std::copy_n(block.begin(), kGroupHeaderBytes, h.raw.begin());
  return h;
}

std::uint64_t LastHeaderSearchBack(std::uint64_t size) {
  struct Step {
    std::uint64_t over, extra;
  };
  static constexpr Step kSteps[] = {{700000000, 0x1100000}, {600000000, 0xD00000}, {500000000, 0xC00000},
                                    {400000000, 0x900000},  {200000000, 0x500000}, {100000000, 0x200000}};
  std::uint64_t extra = 0;
  // Largest threshold first, so the first match decides: 450,000,000 bytes take the 400,000,000
  // step, 0x900000.
  for (const Step& s : kSteps)
    if (size > s.over) {
      extra = s.extra;
      break;
    }
  return ((size % kReaderWindowSize) + extra + 655872) & ~std::uint64_t(511);
}

std::optional<GroupFileInfo> ParseGroupHeaders(const std::filesystem::path& path) {
  CMappedFileReader r;
  if (!r.Open(path)) return std::nullopt;
  std::array<std::uint8_t, kGroupHeaderBytes> block{};
  GroupFileInfo info;
  std::optional<GroupHeader> first;
  for (std::size_t i = 0; i < kGroupFirstHeaderBlocks && !first; ++i) {
    if (r.Read(block.data(), block.size()) != block.size()) break;
    first = ParseGroupHeader(block);
    if (first) info.firstHeader = i * kGroupHeaderBytes;
  }
  if (!first) return std::nullopt;
  info.startTime = first->time;

  const std::uint64_t size = r.GetSize();
  const std::uint64_t back = LastHeaderSearchBack(size);
  // Headers lie on 512-byte boundaries, so the search does too, whatever the
  // file's size; a file shorter than the search distance is searched from
  // its last block.
  std::int64_t at = back <= size ? std::int64_t(size - back) : std::int64_t(size) - 512;
  // Rounding down moves the start towards the front, so a whole block can still be read: 100,000
  // bytes give 99,488, then 99,328.
  at &= ~std::int64_t(511);
  bool pictureEndSeen = false;
  for (; at >= 0; at -= std::int64_t(kGroupHeaderBytes)) {
    if (!ReadBlockAt(r, at, block)) return std::nullopt;
    // No block is tried as a header until one with a picture end has gone by, which passes over a
    // header at the tail with no such mark after it. The marked block itself is not tried either.
    if (!pictureEndSeen) {
      pictureEndSeen = HoldsPictureEnd(block);
      continue;
    }
    const auto h = ParseGroupHeader(block);
    if (!h || !TimeNotBefore(info.startTime, h->time)) continue;
    info.endTime = h->time;
    info.lastHeader = std::uint64_t(at);
    info.dataExtent = at - 1024;
    return info;
  }
  return std::nullopt;
}

std::vector<GroupPicture> ListGroupPictures(const GroupHeader& header, std::span<const std::uint8_t> slot) {
  std::vector<GroupPicture> out;
  const int count = std::popcount(header.ChannelBits());
  std::size_t offset = kGroupHeaderBytes;
  for (int i = 0; i < count; ++i) {
    // Past this check offset is below slot.size(), which the unsigned subtraction further down
    // relies on.
    if (offset + kGroupPictureChannelByte >= slot.size()) break;
    const int channel = slot[offset + kGroupPictureChannelByte] & 3;
    const std::uint64_t length = std::uint64_t(header.sizes[std::size_t(channel)]) * 512;
    if (length == 0 || length > kMaxGroupPicture) continue;
    // A picture claims no byte that was not loaded.
    if (length > slot.size() - offset) break;
    out.push_back({channel, offset, std::size_t(length)});
    // Pictures lie back to back: sizes {3, 0, 5, 0} with channel 0 stored first give 1,536 bytes
    // at 512 and 2,560 at 2,048.
    offset += std::size_t(length);
  }
  return out;
}

int StepKindFor(int mode) {
  switch (mode) {
    case kModePlay:
    case kModeFastForward:
    case kModeStepForward: return kStepNext;
    case kModeReverse:
    case kModeFastReverse:
    case kModeStepBack: return kStepPrevious;
    case kModeGoToStart: return kStepFirst;
    case kModeGoToEnd: return kStepLast;
    default: return 0;
  }
}

ModeControls ControlsForMode(int mode) {
  switch (mode) {
    case kModeIdle:
    case kModeStop: return {1014, 3};
    case kModePlay: return {1013, 4};
    case kModeReverse: return {1015, 2};
    case kModeFastForward: return {1012, 5};
    case kModeFastReverse: return {1016, 1};
    case kModeGoToStart: return {1017, 0};
    case kModeGoToEnd: return {1011, 6};
    default: return {};
  }
}

// Must agree with the buttons in ControlsForMode. Idle and stop share 1014 there; the button sets
// stop.
int ModeForButton(int id) {
  switch (id) {
    case 1012: return kModeFastForward;
    case 1013: return kModePlay;
    case 1014: return kModeStop;
    case 1015: return kModeReverse;
    case 1016: return kModeFastReverse;
    case 1017: return kModeGoToStart;
    case 1011: return kModeGoToEnd;
    default: return 0;
  }
}

bool IsPalLines(int lines) { return lines == 288; }
int SequenceStepMs(int lines) { return IsPalLines(lines) ? 40 : 33; }

int FrameInterval(int lines, std::uint32_t sequence, std::uint32_t previous) {
  // Larger minus smaller, since an unsigned difference would wrap when the numbers count down.
  // With 288 lines, 105 after 100 gives 5 x 40 = 200 ms; equal numbers count as one step.
  const std::int64_t d = sequence > previous ? std::int64_t(sequence - previous) : std::int64_t(previous - sequence);
  const std::int64_t ms = std::int64_t(SequenceStepMs(lines)) * std::max<std::int64_t>(d, 1);
  return int(std::min<std::int64_t>(ms, INT32_MAX));
}

int TilesOfLayout(int layout) {
  const int n = std::clamp(layout, 1, 4);
  return n * n;
}

namespace {

// Groups the display is behind, plus the extra skip.
std::int64_t LateGroups(const PaceInput& in) {
  // Time per tile, at least 1 ms so that the division below holds. With 200 ms for 4 tiles, an
  // interval of 40 and an extra skip of 1: 160 / 50 = 3, plus 1 is 4 groups.
  const std::int64_t per = std::max<std::int64_t>(in.elapsedMs / std::max(in.tiles, 1), 1);
  return (in.elapsedMs - in.intervalMs) / per + in.extraSkip;
}

std::int64_t JumpTarget(const PaceInput& in, std::int64_t jump, bool backward) {
  if (backward) return in.position - jump;
  if (in.position + jump < in.fileSize) return in.position + jump;
  // Near the end the jump is halved to the bytes left.
  const std::int64_t left = std::max<std::int64_t>(in.fileSize - in.position, 0);
  // With 10,000 bytes left the step is 5,000 cut to 4,608, so an aligned position stays on a
  // 512-byte boundary.
  return in.position + ((left / 2) & ~std::int64_t(511));
}

}  // namespace

PaceStep PaceGroup(const PaceInput& in) {
  PaceStep step;
  const bool late = in.intervalMs < in.elapsedMs;
  const std::size_t speed = std::size_t(std::clamp(in.speedIndex, 0, 6));
  if (in.mode == kModeFastReverse || (in.mode == kModeFastForward && kGroupSpeedFactor[speed] != 1)) {
    const double factor = kGroupSkipFactor[speed];
    std::int64_t skip = late ? LateGroups(in) : in.extraSkip;
    // Exact comparison works because the table holds the same literals. Both slow factors zero the
    // skip, so no seek follows and only the sleep is returned.
    if (factor == 0.5) {
      skip = 0;
      step.sleepMs = 20;
    } else if (factor == 0.15) {
      skip = 0;
      step.sleepMs = 50;
    }
    // On time at speed index 3 with an extra skip of 1, the factor 4 gives 4 x 12,288 = 49,152
    // bytes. The cast cuts to whole groups before scaling.
    const std::int64_t jump = std::int64_t(factor * double(skip)) * in.averageGroup;
    // A jump of nothing leaves the loader's own stepping alone.
    if (jump > 0) {
      step.seek = true;
      step.target = JumpTarget(in, jump, in.mode == kModeFastReverse);
    }
    return step;
  }
  if (late) {
    step.seek = true;
    step.target = JumpTarget(in, LateGroups(in) * in.averageGroup, in.mode == kModeReverse);
  } else {
    // Capped at a second, however large the interval. 15 ms spent of 40 leaves a sleep of 25.
    step.sleepMs = int(std::min<std::int64_t>(in.intervalMs - in.elapsedMs, 1000));
  }
  return step;
}

}  // namespace player
