// Backup files: which of the two record formats a file holds, the part files
// that continue a frame-stream recording, each part's first and last record
// and times, the selected part, and the rule for moving to the next part.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "viewer/common/frame_record.h"

namespace player {

enum class BackupFileKind : int {
  Unknown = 0,      // not recognised, unreadable or empty
  FrameStream = 1,  // the first marked block starts with a frame record marker
  Group = 2,        // the first marked block starts with the group magic
};

// Opens part wParam of the current backup with play state lParam.
constexpr plat::UINT WM_OPEN_PART = plat::WM_USER + 100;

constexpr std::uint64_t kRecordAreaStart = 0x10000;  // the head area before it is not read
constexpr std::size_t kProbeBlockLimit = 655360;     // 512-byte blocks the probe looks at
constexpr std::size_t kFirstRecordBlocks = 128;      // blocks searched for the first record
constexpr std::size_t kMaxParts = 10;                // the chosen file and nine parts
constexpr std::uint32_t kPartTypeGroup = 13;
constexpr char kGroupMagic[4] = {'Z', 'Q', 'L', 'T'};

// Layout buttons the selected part's channel count chooses.
enum LayoutButton : int { kLayoutButton2x2 = 1004, kLayoutButton3x3 = 1005, kLayoutButton4x4 = 1006 };

// A record's date and time (the year with 1996 added).
struct RecordTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const RecordTime&) const = default;
};

struct PartEntry {
  std::filesystem::path path;
  std::uint64_t firstRecordOffset = 0;
  std::uint64_t lastRecordOffset = 0;  // last record later than the start time
  std::uint32_t audioFlag = 0;         // header word +220 of the first record
  std::uint32_t partType = 0;          // PartTypeOf the first record's model code
  RecordTime startTime, endTime;
};

// What the playback of the selected part needs.
struct PartSelection {
  int index = -1;
  std::uint64_t firstRecordOffset = 0;
  std::uint64_t lastRecordOffset = 0;
  std::uint32_t partType = 0;
  int channelCount = 0;  // 4, 8 or 16; kept as it was for other part types
  int layoutButton = 0;
};

BackupFileKind ProbeFileType(const std::filesystem::path& path);

// Entry 0 is the chosen file; then the files of its folder whose extension
// is exactly ".RQ0", ".RQ1", ... in that order, at most kMaxParts in all.
// False (and an empty list) when the chosen file itself has no records.
bool ListParts(const std::filesystem::path& path, std::vector<PartEntry>& parts);
// Why a chosen file opened nothing, for the user: "cannot be read: <reason>"
// when it cannot be read, else "not a backup file".
std::string OpenProblem(const std::filesystem::path& path);

// Finds the part's first and last record; false, entry untouched, when
// either is missing.
bool ScanPart(const std::filesystem::path& path, PartEntry& entry);

RecordTime ReadRecordTime(const viewer::FrameRecordHeader& header);
// Seconds on a calendar of 31-day months and 372-day years, for ordering.
std::int64_t CoarseSeconds(const RecordTime& t);
// True when b is strictly later than a.
bool TimeNotBefore(const RecordTime& a, const RecordTime& b);

// The recorder kind from a model code's channel byte (4, 8, 16 channels as
// 0x04, 0x08, 0x16) and generation byte; 0 for another generation or an
// unknown channel byte (see IsKnownChannelByte).
std::uint32_t PartTypeOf(std::uint32_t modelCode);
bool IsKnownChannelByte(std::uint32_t modelCode);

// Makes parts[index] the selected part; false (selection untouched) for an
// index outside the list.
bool SelectPart(const std::vector<PartEntry>& parts, int index, PartSelection& selection);

// Audio comes only with generation-3 recorders and parts that say so.
bool PartHasAudio(const PartEntry& part);

// The question asked when play runs past the last record (forward) or before
// the first (backward), and the part it would open; no text when there is
// nothing to ask.
struct NextPartQuestion {
  std::string_view text;
  int index = -1;
};
NextPartQuestion NextPartQuestionFor(int playState, int selectedIndex, int count);

// Asks through `askYesNo` (answered on the user-interface thread) and says
// which part to open; the caller posts WM_OPEN_PART with that index and its
// play state, and ends its playback.
struct NextPartChoice {
  bool open = false;
  int index = -1;
};
NextPartChoice AskNextPart(int playState, int selectedIndex, int count,
                           const std::function<bool(std::string_view question)>& askYesNo);

}  // namespace player
