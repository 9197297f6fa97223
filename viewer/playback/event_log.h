// The DVR's event log as the link stores it in "AlarmEvent.am": 16-byte
// records without a header, each turned into one row of the event list with
// its packed time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

constexpr std::size_t kEventLogRecordSize = 16;
constexpr int kEventYearBase = 1996;

// EventLogRecord: the bytes the list reads of each record.
struct EventLogRecord {
  std::uint8_t year = 0;  // year - 1996
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint8_t channel = 0;  // 0-15
  std::uint8_t code = 0;
};
// The record at the start of `bytes`; none when fewer than 16 bytes are left.
std::optional<EventLogRecord> ReadEventLogRecord(std::span<const std::uint8_t> bytes);

enum EventCode : std::uint8_t {
  kEventAlarmOn = 0x80,
  kEventAlarmOff = 0x81,
  kEventLossOn = 0x82,
  kEventLossOff = 0x83,
  kEventMotionOn = 0x84,
  kEventMotionOff = 0x85,
};
constexpr int kEventNameCount = 8;
// The names in code order, then " NO EVENT" twice.
const std::array<std::string_view, kEventNameCount>& EventNames();
// The name shown for an event code (" NO EVENT" for any unknown code).
std::string_view EventName(std::uint8_t code);

// EventTimeStamp: bits 31-26 year - 1996 (a year below 1996 as its own low
// six bits), 25-22 month, 21-17 day, 16-12 hour, 11-6 minute, 5-0 second.
std::uint32_t PackEventTime(int year, int month, int day, int hour, int minute, int second);

// One row of the list.
struct EventRow {
  int channel = 0;          // 1-16
  std::string channelText;  // "CH%d"
  std::string name;         // the event's name
  std::string timeText;     // "[ %04d/%02d/%02d ] %02d:%02d:%02d"
  std::uint32_t stamp = 0;  // EventTimeStamp
};
// The row of a record; none for a record whose channel is past 15 or whose
// date or time is not a real one that the packed time can hold (it would be
// listed and played at another time).
std::optional<EventRow> EventRowOf(const EventLogRecord& r);
// The rows of every whole record in file order; a trailing part shorter than
// a record is ignored.
std::vector<EventRow> ParseEventLog(std::span<const std::uint8_t> bytes);
// The whole file; none when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadEventLogFile(const std::filesystem::path& file);

// The channel number a row's first column names ("CH7" gives 7); none
// unless it is 1 to 16.
std::optional<int> EventRowChannel(std::string_view channelText);

}  // namespace viewer
