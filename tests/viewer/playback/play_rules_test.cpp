// The playback rules as tables: time words and their checks, the recorded
// range and the request time, hour steps on the real calendar, the words of
// each transport button, the mode and channel buttons.
#include <gtest/gtest.h>

#include <string>

#include "viewer/common/dvr_model.h"
#include "viewer/playback/play_rules.h"

using namespace viewer;

namespace {

// Checks the playback rules by plain calls, with no window or DVR behind them. Most tests walk a
// table: a row's inputs go through one rule, and the results are compared with the row's expected
// values. T builds the times, and Str turns them into text for traces and readable comparisons.
// Words packed by PackDate and PackPlayTime are fed back into the rules that read them, so the
// date checks and the recorded range are tested on the packed form. The tests share no state and
// need no order.
FrameDateTime T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // The casts are needed because braces refuse to narrow an int. They check no range, so an hour
  // of 24 or a minute of 255 reaches the rule under test unchanged.
  return {std::uint16_t(y), std::uint8_t(mo), std::uint8_t(d), std::uint8_t(h), std::uint8_t(mi), std::uint8_t(s)};
}
std::string Str(const FrameDateTime& t) {
  // A time made by T gives at most 25 characters, a five-digit year and five three-digit fields
  // with their separators, so 40 bytes are enough.
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return b;
}

TEST(PlayTimeWords, PackAsTheDvrReadsThem) {
  // The date word is year << 16 | month << 8 | day: 2024 is 0x07E8, February 0x02 and day 29 0x1D.
  EXPECT_EQ(PackDate(T(2024, 2, 29)), 0x07E8021Du);
  // The time word starts with the hour in its top byte and leaves the lowest byte zero: 23, 59 and
  // 58 become 0x17, 0x3B and 0x3A.
  EXPECT_EQ(PackPlayTime(23, 59, 58), 0x173B3A00u);
  const std::uint32_t t = PackPlayTime(T(2024, 1, 1, 12, 34, 56));
  EXPECT_EQ(PlayTimeHour(t), 12);
  EXPECT_EQ(PlayTimeMinute(t), 34);
  EXPECT_EQ(PlayTimeSecond(t), 56);
}

TEST(PlayTimeWords, DateAndTimeFromTheDvrAreChecked) {
  struct Case {
    FrameDateTime t;
    bool valid;
  };
  // Years 1995 to 2095 pass, and the years next to them fail. A day is checked against the real
  // length of its month, so 29 February passes in 2024 and fails in 2023. The last row fills the
  // clock fields with 255, the largest value a byte holds.
  const Case cases[] = {
      {T(2024, 2, 29, 23, 59, 59), true}, {T(2023, 2, 29, 1, 0, 0), false},      {T(2024, 4, 31, 1, 0, 0), false},
      {T(1995, 1, 1, 0, 0, 0), true},     {T(1994, 12, 31, 0, 0, 0), false},     {T(2095, 12, 31, 0, 0, 0), true},
      {T(2096, 1, 1, 0, 0, 0), false},    {T(2024, 0, 1, 0, 0, 0), false},       {T(2024, 13, 1, 0, 0, 0), false},
      {T(2024, 1, 0, 0, 0, 0), false},    {T(2024, 1, 1, 24, 0, 0), false},      {T(2024, 1, 1, 0, 60, 0), false},
      {T(2024, 1, 1, 0, 0, 60), false},   {T(2024, 1, 1, 255, 255, 255), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.t));
    const auto got = DateTimeFromWords(PackDate(c.t), PackPlayTime(c.t));
    EXPECT_EQ(got.has_value(), c.valid);
    // An empty result must not be dereferenced, so the time is compared just for rows that gave
    // one.
    if (got) { EXPECT_EQ(*got, c.t); }
  }
}

// A played frame keeps day and clock in one word with the seconds in the lowest byte, unlike
// PackPlayTime: day 29 at 23:59:58 is 0x1D173B3A. Its year counts from 1996, so 28 means 2024.
TEST(PlayTimeWords, PlayedFrameAndEventTimes) {
  // (year - 1996) << 8 | month; day << 24 | hour << 16 | minute << 8 | second.
  EXPECT_EQ(FrameTimeFromWords(28u << 8 | 2, 29u << 24 | 23u << 16 | 59u << 8 | 58u), T(2024, 2, 29, 23, 59, 58));
  EXPECT_FALSE(FrameTimeFromWords(27u << 8 | 2, 29u << 24));                       // no 29 February in 2023
  EXPECT_FALSE(FrameTimeFromWords(28u << 8 | 1, 2u << 24 | 24u << 16));            // hour 24
  EXPECT_FALSE(FrameTimeFromWords(28u << 8 | 1, 2u << 24 | 1u << 16 | 60u << 8));  // minute 60
  EXPECT_FALSE(FrameTimeFromWords(100u << 8 | 1, 2u << 24));                       // year 2096
  EXPECT_FALSE(FrameTimeFromWords(0x1C0105, 0x06070809));                          // year 8165
  // Event stamps: year bits 26-31, month 22-25, day 17-21, hour 12-16, minute 6-11, second 0-5.
  const std::uint32_t stamp = 28u << 26 | 3u << 22 | 9u << 17 | 14u << 12 | 30u << 6 | 15u;
  EXPECT_EQ(EventStampTime(stamp), T(2024, 3, 9, 14, 30, 15));
  // Five bits hold hours up to 31 and six bits minutes up to 63, so a stamp can carry a time no
  // clock shows. It then gives no time at all instead of a corrected one.
  EXPECT_FALSE(EventStampTime(28u << 26 | 3u << 22 | 9u << 17 | 25u << 12));  // hour 25
  EXPECT_FALSE(EventStampTime(28u << 26 | 3u << 22 | 9u << 17 | 60u << 6));   // minute 60
}

TEST(RecordRange, RequestTimeFiveMinutesBeforeTheEnd) {
  struct Case {
    FrameDateTime end;
    bool keepSeconds;
    FrameDateTime request;
  };
  // The minute decides: above 5 it drops by five and the seconds become 0, so 12:06:59 gives
  // 12:01:00. Up to 5 it stays, so the request does not slip into the hour before, and keepSeconds
  // settles whether 12:03:20 keeps its seconds or becomes 12:03:00.
  const Case cases[] = {
      {T(2024, 5, 6, 12, 3, 20), false, T(2024, 5, 6, 12, 3, 0)},
      {T(2024, 5, 6, 12, 7, 20), false, T(2024, 5, 6, 12, 2, 0)},
      {T(2024, 5, 6, 12, 3, 20), true, T(2024, 5, 6, 12, 3, 20)},
      {T(2024, 5, 6, 12, 7, 20), true, T(2024, 5, 6, 12, 2, 0)},
      {T(2024, 5, 6, 12, 5, 59), false, T(2024, 5, 6, 12, 5, 0)},
      {T(2024, 5, 6, 12, 6, 59), true, T(2024, 5, 6, 12, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.end) + (c.keepSeconds ? " shown" : " reply"));
    EXPECT_EQ(RequestTimeBeforeEnd(c.end, c.keepSeconds), c.request);
  }
}

// An end or start that fails its check is replaced as a whole by now, date included, even when
// just its hour or second is wrong. The other end of the range keeps its own value.
TEST(RecordRange, ReplyFieldsOutsideTheirRangesFallBackToNow) {
  const FrameDateTime now = T(2026, 12, 19, 6, 30, 0);
  const FrameDateTime start = T(2024, 1, 2, 3, 4, 5), end = T(2024, 1, 3, 4, 7, 6);
  struct Case {
    const char* name;
    FrameDateTime s, e;
    // Once an end has been known, a later bad reply does not take that back: endKnown stays true
    // although the end itself falls back to now.
    bool endKnownBefore;
    FrameDateTime wantStart, wantEnd;
    bool endKnown, rangeValid;
  };
  // A valid range needs more than two readable times: a start in 1995 passes the date check and is
  // kept, yet rangeValid is false.
  const Case cases[] = {
      {"valid", start, end, false, start, end, true, true},
      {"start of 1995", T(1995, 6, 1, 1, 1, 1), end, false, T(1995, 6, 1, 1, 1, 1), end, true, false},
      {"end hour 24", start, T(2024, 1, 3, 24, 0, 0), false, start, now, false, false},
      {"end hour 24, known before", start, T(2024, 1, 3, 24, 0, 0), true, start, now, true, false},
      {"start minute 60", T(2024, 1, 2, 3, 60, 0), end, false, now, end, true, false},
      {"end second 60", start, T(2024, 1, 3, 4, 7, 60), false, start, now, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordRange r =
        ReadRecordRange(PackDate(c.s), PackPlayTime(c.s), PackDate(c.e), PackPlayTime(c.e), now, c.endKnownBefore);
    EXPECT_EQ(r.start, c.wantStart);
    EXPECT_EQ(r.end, c.wantEnd);
    EXPECT_EQ(r.endKnown, c.endKnown);
    EXPECT_EQ(r.rangeValid, c.rangeValid);
    // The request time is taken from the end after the fallback: 04:07:06 gives 04:02:00, and a
    // bad end replaced by 06:30:00 gives 06:25:00.
    EXPECT_EQ(r.request, RequestTimeBeforeEnd(c.wantEnd, false));
  }
}

TEST(HourSteps, FollowTheRealCalendar) {
  struct Case {
    const char* name;
    bool forward;
    // The rows leave the hour of this date at 0 and pass the starting hour separately.
    FrameDateTime date;
    int hour;
    FrameDateTime want;
  };
  const Case cases[] = {
      {"same day back", false, T(2024, 5, 6), 5, T(2024, 5, 6, 4)},
      {"midnight back", false, T(2024, 5, 6), 0, T(2024, 5, 5, 23)},
      {"1 March back, common year", false, T(2007, 3, 1), 0, T(2007, 2, 28, 23)},
      {"1 March back, leap year", false, T(2008, 3, 1), 0, T(2008, 2, 29, 23)},
      {"1 March back, 2000 is leap", false, T(2000, 3, 1), 0, T(2000, 2, 29, 23)},
      {"1 May back", false, T(2024, 5, 1), 0, T(2024, 4, 30, 23)},
      {"New Year back", false, T(2008, 1, 1), 0, T(2007, 12, 31, 23)},
      {"same day forward", true, T(2024, 5, 6), 22, T(2024, 5, 6, 23)},
      {"midnight forward", true, T(2024, 5, 6), 23, T(2024, 5, 7, 0)},
      {"28 February forward, common year", true, T(2007, 2, 28), 23, T(2007, 3, 1, 0)},
      {"28 February forward, leap year", true, T(2008, 2, 28), 23, T(2008, 2, 29, 0)},
      {"29 February forward", true, T(2008, 2, 29), 23, T(2008, 3, 1, 0)},
      {"30 April forward", true, T(2024, 4, 30), 23, T(2024, 5, 1, 0)},
      {"New Year's Eve forward", true, T(2007, 12, 31), 23, T(2008, 1, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameDateTime got = c.forward ? HourForward(c.date, c.hour) : HourBack(c.date, c.hour);
    EXPECT_EQ(Str(got), Str(c.want));
    // Whole hours, exactly one apart.
    FrameDateTime from = c.date;
    // The starting hour must be put into the date first, or the difference below would be measured
    // from midnight. This second check does not depend on the expected dates of the table.
    from.hour = std::uint8_t(c.hour);
    EXPECT_EQ(MakeTime(got) - MakeTime(from), c.forward ? 3600 : -3600);
  }
}

// The mode word holds the speed from bit 16 up, 0x1000000 for backward and 0x200 in every row:
// fast back at speed 4 is 0x1040200. Plain play uses speed 1 and pause 0, whatever speed is
// passed. At speed 1 fast back has the same word as plain back, so only the transport value tells
// them apart.
TEST(Transport, WordsOfEachButton) {
  struct Case {
    int button;
    int speed;
    std::uint32_t mode;
    PlayDirection direction;
    TransportMode transport;
    bool jumpCheck;
  };
  // The request-speed setting 3 gives the fast speed 4.
  const Case cases[] = {
      {kRwPlay, 4, 0x1040200, kDirectionBackward, kTransportFastBack, false},
      {kBPlay, 4, 0x1010200, kDirectionBackward, kTransportBack, true},
      {kPause, 4, 0x200, kDirectionPausedOrFast, kTransportPause, true},
      {kFPlay, 4, 0x10200, kDirectionForward, kTransportForward, false},
      {kFfPlay, 4, 0x40200, kDirectionPausedOrFast, kTransportFastForward, true},
      {kFfPlay, FastSpeed(false, 7), 0x30200, kDirectionPausedOrFast, kTransportFastForward, true},
      {kRwPlay, FastSpeed(true, 0), 0x1010200, kDirectionBackward, kTransportFastBack, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const TransportWords w = TransportFor(c.button, c.speed);
    EXPECT_EQ(w.playMode, c.mode);
    EXPECT_EQ(w.direction, c.direction);
    EXPECT_EQ(w.transport, c.transport);
    EXPECT_EQ(w.jumpCheck, c.jumpCheck);
  }
}

TEST(Transport, WhatAPlayButtonSends) {
  struct Case {
    int button;
    bool rangeValid, searching;
    // In these rows a press either sends a request or, while a search runs, redirects it, never
    // both. The shows column is the searching flag of the plan: forward play clears it when
    // redirected, while fast forward and back keep it set. Pause, or a range that is not valid,
    // does nothing here.
    bool send, redirect, shows;
  };
  const Case cases[] = {
      {kFPlay, true, false, true, false, true},  {kFPlay, true, true, false, true, false},
      {kFfPlay, true, true, false, true, true},  {kRwPlay, true, false, true, false, true},
      {kBPlay, true, true, false, true, true},   {kFPlay, false, false, false, false, false},
      {kPause, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + (c.searching ? " while searching" : ""));
    const PlayRequestPlan p = PlanPlayRequest(c.button, c.rangeValid, c.searching);
    EXPECT_EQ(p.send, c.send);
    EXPECT_EQ(p.redirect, c.redirect);
    EXPECT_EQ(p.searching, c.shows);
  }
}

TEST(Transport, JumpsAndRecordBoundaries) {
  const FrameDateTime a = T(2024, 5, 6, 12, 0, 0);
  // With no earlier time to compare, the first picture counts as a jump.
  EXPECT_TRUE(IsJump(std::nullopt, a));
  // A gap of 60 seconds is still normal play and 61 seconds is a jump, in either direction.
  EXPECT_FALSE(IsJump(a, T(2024, 5, 6, 12, 1, 0)));
  EXPECT_TRUE(IsJump(a, T(2024, 5, 6, 12, 1, 1)));
  EXPECT_TRUE(IsJump(T(2024, 5, 6, 12, 1, 1), a));
  // The year is not compared.
  EXPECT_TRUE(AtRecordBoundary(T(2023, 5, 6, 12, 0, 0), a));
  // Apart from the year the match is exact, so one second off is no boundary.
  EXPECT_FALSE(AtRecordBoundary(T(2024, 5, 6, 12, 0, 1), a));
}

TEST(Modes, NextAndPrevious) {
  // The steps stop at both ends, one tile and sixteen. A mode outside the 1, 4, 9, 16 row goes
  // straight to an end: next gives sixteen tiles and previous gives one.
  const struct {
    DisplayMode from, next, prev;
  } cases[] = {{kDisplay1, kDisplay4, kDisplay1},  {kDisplay4, kDisplay9, kDisplay1},
               {kDisplay9, kDisplay16, kDisplay4}, {kDisplay16, kDisplay16, kDisplay9},
               {0, kDisplay16, kDisplay1},         {kDisplay7, kDisplay16, kDisplay1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(NextPlaybackMode(c.from), c.next);
    EXPECT_EQ(PrevPlaybackMode(c.from), c.prev);
  }
}

TEST(Modes, ChannelButtonRefusals) {
  struct Case {
    const char* name;
    DisplayMode mode;
    std::uint8_t sel;
    // Bit n of blocked stands for channel n, counted from 0 like the button's channel: 1u << 2
    // blocks channel 2, and channel 4 is already past a four-channel DVR.
    std::uint32_t model, blocked;
    int channel;
    bool refused, checkOnly;
    std::uint8_t first;
  };
  // The first channel is pulled back so that a full page still fits in sixteen: channel 13 with
  // four tiles gives 16 - 4 = 12, and channel 9 with nine tiles gives 16 - 9 = 7. The model
  // generation matters too, as equal channel counts are accepted for one and refused for another.
  const Case cases[] = {
      {"no DVR model yet", kDisplay1, 0, 0, 0, 1, true, false, 0},
      {"past a four-channel DVR", kDisplay1, 0, kDvrModelGen1Ch4, 0, 4, true, false, 0},
      {"past an eight-channel DVR", kDisplay1, 0, kDvrModelGen2Ch8, 0, 8, true, false, 0},
      {"one tile, another channel", kDisplay1, 0, kDvrModelGen1Ch4, 0, 2, false, false, 2},
      {"one tile, the channel shown", kDisplay1, 2, kDvrModelGen1Ch4, 0, 2, true, false, 0},
      {"one tile, a blocked channel", kDisplay1, 0, kDvrModelGen1Ch4, 1u << 2, 2, true, false, 0},
      {"four tiles, JPEG model", kDisplay4, 255, kDvrModelJpeg, 0, 1, true, false, 0},
      {"four tiles, first generation four channels", kDisplay4, 255, kDvrModelGen1Ch4, 0, 1, true, false, 0},
      {"four tiles, second generation four channels", kDisplay4, 255, kDvrModelGen2Ch4, 0, 1, false, false, 1},
      {"four tiles, third generation four channels", kDisplay4, 255, kDvrModelGen3Ch4, 0, 1, true, false, 0},
      {"four tiles, CH2 of eight", kDisplay4, 255, kDvrModelGen1Ch8, 0, 1, false, false, 1},
      {"four tiles, CH14 of sixteen", kDisplay4, 255, kDvrModelGen1Ch16, 0, 13, false, false, 12},
      {"nine tiles, first generation eight", kDisplay9, 0, kDvrModelGen1Ch8, 0, 3, true, false, 0},
      {"nine tiles, second generation eight", kDisplay9, 0, kDvrModelGen2Ch8, 0, 3, false, false, 3},
      {"nine tiles, CH10 of sixteen", kDisplay9, 0, kDvrModelGen1Ch16, 0, 9, false, false, 7},
      {"sixteen tiles", kDisplay16, 0, kDvrModelGen1Ch16, 0, 9, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaybackChannelChoice r = PlaybackChannelButton(c.mode, c.sel, c.model, c.blocked, c.channel);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(r.checkOnly, c.checkOnly);
    // A refused or check-only answer carries no page to compare, so the 0 in the first column of
    // those rows is not tested.
    if (!c.refused && !c.checkOnly) {
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.mode, c.mode);
    }
  }
}

}  // namespace
