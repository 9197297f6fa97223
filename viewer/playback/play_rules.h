// Remote playback as plain decisions: the time words the DVR and the window
// exchange, the recorded range and the request time, hour steps, the words
// each transport button writes, and the mode and channel buttons. The
// playback window only applies what these return.
#pragma once
#include <cstdint>
#include <optional>

#include "viewer/common/screen_division.h"
#include "viewer/link/link_states.h"
#include "viewer/link/play_time.h"

namespace viewer {

// --- time words -------------------------------------------------------------

// PackedDate: year << 16 | month << 8 | day.
constexpr std::uint32_t PackDate(const FrameDateTime& t) {
  return std::uint32_t(t.year) << 16 | std::uint32_t(t.month) << 8 | t.day;
}
// PlayTimeWord: hour << 24 | minute << 16 | second << 8.
constexpr std::uint32_t PackPlayTime(int hour, int minute, int second) {
  return std::uint32_t(hour & 0xFF) << 24 | std::uint32_t(minute & 0xFF) << 16 | std::uint32_t(second & 0xFF) << 8;
}
constexpr std::uint32_t PackPlayTime(const FrameDateTime& t) { return PackPlayTime(t.hour, t.minute, t.second); }
constexpr int PlayTimeHour(std::uint32_t t) { return int(t >> 24); }
constexpr int PlayTimeMinute(std::uint32_t t) { return int((t >> 16) & 0xFF); }
constexpr int PlayTimeSecond(std::uint32_t t) { return int((t >> 8) & 0xFF); }

// Days of a month on the real calendar; 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);
// A time of day the DVR can play: hour 0-23, minute and second 0-59.
constexpr bool IsValidTimeOfDay(int hour, int minute, int second) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}
// Years 1995 to 2095, a real day of the month, a valid time of day.
bool IsValidPlayDateTime(const FrameDateTime& t);

// A date and time from a PackedDate and a PlayTimeWord; none when invalid.
std::optional<FrameDateTime> DateTimeFromWords(std::uint32_t date, std::uint32_t time);
// A played frame's PlayFrameTime words; none when invalid.
std::optional<FrameDateTime> FrameTimeFromWords(std::uint32_t w1, std::uint32_t w2);
// An event's EventTimeStamp (year - 1996 in the top six bits); none when invalid.
std::optional<FrameDateTime> EventStampTime(std::uint32_t stamp);

// The record end with five minutes taken off when its minute is above 5.
// After a range reply the seconds become 0 whatever the minute; when the
// window is shown (keepSeconds) a minute of 5 or less keeps the end as it is.
FrameDateTime RequestTimeBeforeEnd(const FrameDateTime& end, bool keepSeconds);

// What a range reply leaves.
struct RecordRange {
  FrameDateTime start, end, request;
  bool endKnown = false;    // the end came from the DVR (else the flag keeps its value)
  bool rangeValid = false;  // both years 1996 or later
};
RecordRange ReadRecordRange(std::uint32_t startDate, std::uint32_t startTime, std::uint32_t endDate,
                            std::uint32_t endTime, const FrameDateTime& now, bool endKnownBefore);

// One hour back or forward from `hour` o'clock of `date`, on whole hours,
// across days, month ends, leap days and years.
FrameDateTime HourBack(const FrameDateTime& date, int hour);
FrameDateTime HourForward(const FrameDateTime& date, int hour);

// Whether two request times lie more than a minute apart (or there was none).
bool IsJump(const std::optional<FrameDateTime>& last, const FrameDateTime& now);

// A frame at the record's end (forward) or start (backward): month, day and
// time equal, the year not compared.
bool AtRecordBoundary(const FrameDateTime& frame, const FrameDateTime& boundary);

// --- transport ----------------------------------------------------------------

enum TransportButton : int { kRwPlay = 0, kBPlay = 1, kPause = 2, kFPlay = 3, kFfPlay = 4 };

constexpr std::uint32_t kPlayModePause = 0x200;
constexpr std::uint32_t kPlayModeLiveRequest = 0x10100;

// The fast speed: the request-speed setting plus one; 3 without a view.
constexpr int FastSpeed(bool hasView, int requestSpeed) { return hasView ? requestSpeed + 1 : 3; }

struct TransportWords {
  std::uint32_t playMode = 0;  // PlayModeWord
  PlayDirection direction = kDirectionStopped;
  TransportMode transport = kTransportNone;
  bool jumpCheck = false;  // the next request is tested for a jump
};
TransportWords TransportFor(int button, int fastSpeed);

// What a play button sends once the words are written.
struct PlayRequestPlan {
  bool send = false;       // LinkOp 104 now, next op 103
  bool redirect = false;   // only the next op becomes 104
  bool searching = false;  // shows SEARCHING, sets the flag, disables slider and calendar
};
PlayRequestPlan PlanPlayRequest(int button, bool rangeValid, bool searching);

// --- modes and channels -------------------------------------------------------

constexpr std::uint8_t kFourTilesShown = 255;  // m_bySelChannel while four tiles are shown

DisplayMode NextPlaybackMode(DisplayMode m);
DisplayMode PrevPlaybackMode(DisplayMode m);

// What a channel button click does; a refused click flips its check back.
struct PlaybackChannelChoice {
  bool refused = false;
  bool checkOnly = false;  // sixteen tiles: the button is only set checked
  std::uint8_t first = 0;  // first and selected channel
  DisplayMode mode = kDisplay1;
};
PlaybackChannelChoice PlaybackChannelButton(DisplayMode mode, std::uint8_t selChannel, std::uint32_t modelCode,
                                            std::uint32_t blockedMask, int channel);

}  // namespace viewer
