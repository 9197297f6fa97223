/*
 * Makes the decisions of remote playback from plain values and keeps nothing between calls: the
 * caller passes in the last time, the mode or the searching flag and applies the result. Packed
 * words are decoded into date and time fields, and the decoders return a value only if
 * IsValidPlayDateTime accepts it. ReadRecordRange combines two such decodings with
 * RequestTimeBeforeEnd. The rest steps by hours and maps buttons to transport words, requests,
 * modes and channels.
 */
#include "viewer/playback/play_rules.h"

#include <cstdlib>

#include "viewer/common/dvr_model.h"

namespace viewer {

namespace {

constexpr int kFirstYear = 1995, kLastYear = 2095;
// Frame words and event stamps count years from here, while a PackedDate carries the full year.
constexpr int kFrameYearBase = 1996;
constexpr std::time_t kJumpSeconds = 60;

constexpr bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

FrameDateTime At(const FrameDateTime& date, int hour) {
  FrameDateTime t = date;
  t.hour = std::uint8_t(hour);
  t.minute = t.second = 0;
  return t;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Also guards the table index below. February has 29 days in 2000 but 28 in 2100, which divides
  // by 100 and not by 400.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidPlayDateTime(const FrameDateTime& t) {
  return t.year >= kFirstYear && t.year <= kLastYear && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && IsValidTimeOfDay(t.hour, t.minute, t.second);
}

// The narrowing casts keep the low byte of each shift. 0x07E80305 with 0x0E1E0900 is 2024-03-05
// 14:30:09; the lowest byte of the time word is ignored.
std::optional<FrameDateTime> DateTimeFromWords(std::uint32_t date, std::uint32_t time) {
  FrameDateTime t;
  t.year = std::uint16_t(date >> 16);
  t.month = std::uint8_t(date >> 8);
  t.day = std::uint8_t(date);
  t.hour = std::uint8_t(time >> 24);
  t.minute = std::uint8_t(time >> 16);
  t.second = std::uint8_t(time >> 8);
  if (!IsValidPlayDateTime(t)) return std::nullopt;
  return t;
}

std::optional<FrameDateTime> FrameTimeFromWords(std::uint32_t w1, std::uint32_t w2) {
  const std::uint32_t year = (w1 >> 8) + kFrameYearBase;
  // Must come before the cast to 16 bits: a year field of 65536 would otherwise wrap round to 1996
  // and pass as valid.
  if (year > std::uint32_t(kLastYear)) return std::nullopt;
  FrameDateTime t;
  t.year = std::uint16_t(year);
  t.month = std::uint8_t(w1);
  t.day = std::uint8_t(w2 >> 24);
  t.hour = std::uint8_t(w2 >> 16);
  t.minute = std::uint8_t(w2 >> 8);
  t.second = std::uint8_t(w2);
  if (!IsValidPlayDateTime(t)) return std::nullopt;
  return t;
}

// Undoes PackEventTime for the years 1996 to 2059. The bit fields can still hold a month of 15 or
// a minute of 63, hence the check at the end.
std::optional<FrameDateTime> EventStampTime(std::uint32_t s) {
  FrameDateTime t;
  t.year = std::uint16_t((s >> 26) + kFrameYearBase);
  t.month = std::uint8_t((s >> 22) & 0xF);
  t.day = std::uint8_t((s >> 17) & 0x1F);
  t.hour = std::uint8_t((s >> 12) & 0x1F);
  t.minute = std::uint8_t((s >> 6) & 0x3F);
  t.second = std::uint8_t(s & 0x3F);
  if (!IsValidPlayDateTime(t)) return std::nullopt;
  return t;
}

FrameDateTime RequestTimeBeforeEnd(const FrameDateTime& end, bool keepSeconds) {
  FrameDateTime r = end;
  // The hour is never crossed: 14:30:09 becomes 14:25:00, but 14:05:09 stays at 14:05, with its
  // seconds kept or cleared as `keepSeconds` says.
  if (end.minute > 5) {
    r.minute = std::uint8_t(end.minute - 5);
    r.second = 0;
  } else if (!keepSeconds) {
    r.second = 0;
  }
  return r;
}

RecordRange ReadRecordRange(std::uint32_t sd, std::uint32_t st, std::uint32_t ed, std::uint32_t et,
                            const FrameDateTime& now, bool endKnownBefore) {
  RecordRange r;
  const auto start = DateTimeFromWords(sd, st);
  const auto end = DateTimeFromWords(ed, et);
  // A time that cannot be decoded is replaced by `now`, so the fields are filled in any case;
  // rangeValid still stays false then. The request is derived from the end after this replacement.
  r.start = start.value_or(now);
  r.end = end.value_or(now);
  r.endKnown = end.has_value() || endKnownBefore;
  // The year test is needed on top of the decoding, which also accepts 1995.
  r.rangeValid = (sd >> 16) >= 1996 && (ed >> 16) >= 1996 && start && end;
  r.request = RequestTimeBeforeEnd(r.end, false);
  return r;
}

// The step starts from the `hour` argument; the hour inside `date` is not used. Hour 0 of
// 2024-03-01 gives 2024-02-29 23:00.
FrameDateTime HourBack(const FrameDateTime& date, int hour) {
  if (hour > 0) return At(date, hour - 1);
  FrameDateTime d = date;
  if (d.day > 1) {
    --d.day;
  } else if (d.month > 1) {
    --d.month;
    // The month is already lowered here, so this is the last day of the month before.
    d.day = std::uint8_t(DaysInMonth(d.year, d.month));
  } else {
    --d.year;
    d.month = 12;
    d.day = 31;
  }
  return At(d, 23);
}

// Hour 23 of 31 December gives 0:00 on 1 January of the next year.
FrameDateTime HourForward(const FrameDateTime& date, int hour) {
  if (hour + 1 < 24) return At(date, hour + 1);
  FrameDateTime d = date;
  if (d.day < DaysInMonth(d.year, d.month)) {
    ++d.day;
  } else if (d.month < 12) {
    ++d.month;
    d.day = 1;
  } else {
    ++d.year;
    d.month = 1;
    d.day = 1;
  }
  return At(d, 0);
}

bool IsJump(const std::optional<FrameDateTime>& last, const FrameDateTime& now) {
  if (!last) return true;
  // The distance counts in both directions; exactly 60 seconds is no jump, 61 is.
  return std::llabs(static_cast<long long>(MakeTime(now) - MakeTime(*last))) > kJumpSeconds;
}

bool AtRecordBoundary(const FrameDateTime& f, const FrameDateTime& b) {
  return f.month == b.month && f.day == b.day && f.hour == b.hour && f.minute == b.minute && f.second == b.second;
}

TransportWords TransportFor(int button, int s) {
  // The speed fills bits 16 to 23, and the mask keeps it out of bit 24, which is set in both
  // backward words. Speed 3 gives 0x30200 for fast forward and 0x1030200 for fast back.
  const std::uint32_t fast = std::uint32_t(s & 0xFF) << 16;
  switch (button) {
    case kRwPlay: return {0x1000200u | fast, kDirectionBackward, kTransportFastBack, false};
    case kBPlay: return {0x1010200u, kDirectionBackward, kTransportBack, true};
    case kPause: return {kPlayModePause, kDirectionPausedOrFast, kTransportPause, true};
    case kFPlay: return {0x10200u, kDirectionForward, kTransportForward, false};
    case kFfPlay: return {0x200u | fast, kDirectionPausedOrFast, kTransportFastForward, true};
    default: return {};
  }
}

// Pause, unknown buttons and an invalid range return the empty plan: nothing is sent or
// redirected. If a search is already running, the request is redirected instead of sent again.
PlayRequestPlan PlanPlayRequest(int button, bool rangeValid, bool searching) {
  PlayRequestPlan p;
  if (button == kPause || button < kRwPlay || button > kFfPlay || !rangeValid) return p;
  if (searching) {
    p.redirect = true;
    // A second forward press only redirects the running play.
    p.searching = button != kFPlay;
  } else {
    p.send = true;
    p.searching = true;
  }
  return p;
}

DisplayMode NextPlaybackMode(DisplayMode m) {
  switch (m) {
    case kDisplay1: return kDisplay4;
    case kDisplay4: return kDisplay9;
    // Sixteen tiles is the upper end, so a further step stays there; PrevPlaybackMode stays at the
    // single picture in the same way.
    default: return kDisplay16;
  }
}

DisplayMode PrevPlaybackMode(DisplayMode m) {
  switch (m) {
    case kDisplay9: return kDisplay4;
    case kDisplay16: return kDisplay9;
    default: return kDisplay1;
  }
}

// `first` may be filled in even when the click is refused, so the caller has to look at `refused`
// before using it. The blocked mask matters in single mode only.
PlaybackChannelChoice PlaybackChannelButton(DisplayMode mode, std::uint8_t sel, std::uint32_t model,
                                            std::uint32_t blocked, int k) {
  PlaybackChannelChoice c;
  c.mode = mode;
  // The channel buttons are limited by the model code's low byte (0x16 reads 22).
  if (k < 0 || k >= 16 || k >= int(model & 0xFF)) {
    c.refused = true;
    return c;
  }
  const bool isBlocked = ((blocked >> k) & 1u) != 0;
  switch (mode) {
    case kDisplay1:
      // Choosing the channel already shown is refused as well as a blocked one.
      c.refused = k == sel || isBlocked;
      c.first = std::uint8_t(k);
      break;
    case kDisplay4:
      c.refused = model == kDvrModelJpeg || model == kDvrModelGen1Ch4 || model == kDvrModelGen3Ch4;
      // The first channel is held at 12 so that four tiles end at channel 15: button 14 shows 12
      // to 15. Nine tiles are held at 7 for the same reason.
      c.first = std::uint8_t(k >= 12 ? 12 : k);
      break;
    case kDisplay9:
      c.refused = model == kDvrModelGen1Ch8 || model == kDvrModelGen3Ch8;
      c.first = std::uint8_t(k >= 7 ? 7 : k);
      break;
    // All sixteen channels are on screen, so `first` stays 0 and no page changes.
    case kDisplay16: c.checkOnly = true; break;
    default: c.refused = true; break;
  }
  return c;
}

}  // namespace viewer
