// The group backup format: 512-byte group headers, each followed by up to
// four JPEG pictures (one per channel); where the first and the last header
// of a file lie; the pictures of one loaded group; and the engine's pacing
// tables and arithmetic, as plain functions tested as tables.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "player/engine/backup_files.h"  // RecordTime, kGroupMagic

namespace player {

constexpr std::size_t kGroupHeaderBytes = 512;
constexpr int kGroupChannels = 4;
constexpr std::size_t kGroupSlotBytes = 655360;
constexpr std::size_t kMaxGroupPayload = kGroupSlotBytes - kGroupHeaderBytes;  // 654,848
constexpr std::uint32_t kMaxGroupPicture = 1u << 20;
constexpr std::size_t kGroupFirstHeaderBlocks = 128;
constexpr std::uint32_t kStartGroupSize = 12288;
// The display's picture buffer and the largest group picture it holds.
constexpr std::size_t kGroupDecodeBytes = 2359296;
constexpr std::size_t kGroupPictureChannelByte = 10;

struct GroupHeader {
  std::array<std::uint32_t, kGroupChannels> sizes{};  // payload of each channel in 512-byte units
  RecordTime time;
  std::uint32_t sequence = 0;
  std::array<std::uint8_t, kGroupHeaderBytes> raw{};

  // Sum of the four sizes in bytes, 64-bit: it never wraps.
  std::uint64_t PayloadBytes() const;
  // The channels with a non-zero size.
  std::uint32_t ChannelBits() const;
};

bool IsGroupHeader(std::span<const std::uint8_t> block);
// The header in a 512-byte block; none without the magic or a whole block.
std::optional<GroupHeader> ParseGroupHeader(std::span<const std::uint8_t> block);

struct GroupFileInfo {
  std::uint64_t firstHeader = 0, lastHeader = 0;
  std::int64_t dataExtent = 0;  // last header - 1,024: scales the slider
  RecordTime startTime, endTime;
};

// Where the backward search for the last header starts, by the file's size.
std::uint64_t LastHeaderSearchBack(std::uint64_t fileSize);
// Finds the first header in the first 128 blocks and the last one (later
// than the first) from the end; none when either is missing or a read fails.
std::optional<GroupFileInfo> ParseGroupHeaders(const std::filesystem::path& path);

// One picture of a loaded group: where it lies in the slot.
struct GroupPicture {
  int channel = 0;
  std::size_t offset = 0, length = 0;
};
// The pictures of a group whose slot holds `loaded` bytes (header first):
// the channel from each picture's byte 10, its length from that channel's
// size. A length of 0 or over 1 MiB is skipped; a picture that would reach
// past the bytes loaded ends the list.
std::vector<GroupPicture> ListGroupPictures(const GroupHeader& header, std::span<const std::uint8_t> slot);

// Play modes of the group engine.
enum PlayMode : int {
  kModeIdle = 0,
  kModeStop = 1,
  kModePlay = 2,
  kModeReverse = 3,
  kModeFastForward = 4,
  kModeFastReverse = 5,
  kModeGoToStart = 6,
  kModeGoToEnd = 7,
  kModeStepForward = 8,
  kModeStepBack = 9,
};

// Step kinds of StepGroups and their results.
enum StepKind : int { kStepNext = 1, kStepPrevious = 2, kStepFirst = 3, kStepLast = 4 };
enum GroupResult : int { kGroupOk = 0, kGroupStopped = 1, kGroupAtStart = 2, kGroupAtEnd = 3, kGroupFailed = 4 };
// The step a play mode takes, 0 for idle and stop.
int StepKindFor(int mode);

// The play button and the lamp of a mode; -1 for none.
struct ModeControls {
  int button = -1, lamp = -1;
};
ModeControls ControlsForMode(int mode);
// The mode a play button sets; 0 for another id.
int ModeForButton(int id);

constexpr std::array<double, 7> kGroupSpeedFactor = {0.15, 0.5, 1, 2, 4, 8, 16};
constexpr std::array<double, 7> kGroupSkipFactor = {0.15, 0.5, 1, 4, 8, 16, 32};
constexpr std::array<int, 6> kGroupDelayMs = {0, 20, 100, 200, 300, 400};

// Milliseconds per sequence step: 40 (PAL) for 288 lines, else 33.
int SequenceStepMs(int lines);
bool IsPalLines(int lines);
// The time one group stands for: a step per sequence counted.
int FrameInterval(int lines, std::uint32_t sequence, std::uint32_t previous);

// What the display does after a group: move the play position by `jump`
// bytes (forward when positive) or sleep.
struct PaceStep {
  bool seek = false;
  std::int64_t target = 0;
  int sleepMs = 0;
};
struct PaceInput {
  int mode = kModePlay;
  int speedIndex = 2;
  std::int64_t elapsedMs = 0, intervalMs = 0;
  int tiles = 4;
  int extraSkip = 1;
  std::int64_t averageGroup = kStartGroupSize;
  std::int64_t position = 0;  // the reader's position
  std::int64_t fileSize = 0;
};
PaceStep PaceGroup(const PaceInput& in);

// The 1..4 grid's tiles.
int TilesOfLayout(int layout);

}  // namespace player
