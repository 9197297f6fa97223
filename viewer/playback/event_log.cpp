#include "viewer/playback/event_log.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/core/bytes.h"
#include "viewer/common/format_text.h"
#include "viewer/playback/play_rules.h"

namespace viewer {

namespace {

constexpr int kLastChannel = 15;
// The packed time keeps six bits of the year: a later one would wrap.
constexpr int kLastYearOffset = 0x3F;

}  // namespace

// Nine bytes are looked at: 0 to 6 hold time and channel, 7 is skipped, 8 is the code. Bytes 9 to
// 15 are not read.
std::optional<EventLogRecord> ReadEventLogRecord(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kEventLogRecordSize) return std::nullopt;
  plat::ByteReader in(bytes.first(kEventLogRecordSize));
  EventLogRecord r;
  r.year = in.U8();
  r.month = in.U8();
  r.day = in.U8();
  r.hour = in.U8();
  r.minute = in.U8();
  r.second = in.U8();
  r.channel = in.U8();
  in.Skip(1);
  r.code = in.U8();
  if (!in.Ok()) return std::nullopt;
  return r;
}

const std::array<std::string_view, kEventNameCount>& EventNames() {
  static constexpr std::array<std::string_view, kEventNameCount> names = {
      " ALARM EVENT ON",  " ALARM EVENT OFF",  " LOSS EVENT ON", " LOSS EVENT OFF",
      " MOTION EVENT ON", " MOTION EVENT OFF", " NO EVENT",      " NO EVENT"};
  return names;
}

std::string_view EventName(std::uint8_t code) {
  // Codes map to names by their distance from 0x80, so 0x85 takes index 5; the range check keeps
  // the index inside the table.
  if (code >= kEventAlarmOn && code <= kEventMotionOff) return EventNames()[std::size_t(code - kEventAlarmOn)];
  return EventNames()[6];
}

// Fields are shifted in from the year down, each masked to its width so that it cannot spill into
// its neighbour. 2024-03-05 14:30:09 has year 28 and packs to 0x70CAE789.
std::uint32_t PackEventTime(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t y = std::uint32_t(year >= kEventYearBase ? year - kEventYearBase : year) & 0x3F;
  std::uint32_t s = y;
  s = s << 4 | (std::uint32_t(month) & 0xF);
  s = s << 5 | (std::uint32_t(day) & 0x1F);
  s = s << 5 | (std::uint32_t(hour) & 0x1F);
  s = s << 6 | (std::uint32_t(minute) & 0x3F);
  s = s << 6 | (std::uint32_t(second) & 0x3F);
  return s;
}

std::optional<EventRow> EventRowOf(const EventLogRecord& r) {
  if (r.channel > kLastChannel || r.year > kLastYearOffset) return std::nullopt;
  const FrameDateTime t{std::uint16_t(r.year + kEventYearBase), r.month, r.day, r.hour, r.minute, r.second};
  if (!IsValidPlayDateTime(t)) return std::nullopt;
  EventRow row;
  row.channel = r.channel + 1;
  row.channelText = FormatText("CH%d", row.channel);
  row.name = std::string(EventName(r.code));
  row.timeText = FormatText("[ %04d/%02d/%02d ] %02d:%02d:%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                            int(t.minute), int(t.second));
  row.stamp = PackEventTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
  return row;
}

std::vector<EventRow> ParseEventLog(std::span<const std::uint8_t> bytes) {
  std::vector<EventRow> rows;
  // The subtraction cannot wrap, as `at` moves on by 16 only after 16 bytes were left. From 40
  // bytes, records at 0 and 16 are read and the last 8 ignored.
  for (std::size_t at = 0; bytes.size() - at >= kEventLogRecordSize; at += kEventLogRecordSize) {
    const std::optional<EventLogRecord> r = ReadEventLogRecord(bytes.subspan(at));
    if (!r) break;
    // A rejected record is passed over and the walk goes on, so row numbers need not match record
    // numbers.
    if (std::optional<EventRow> row = EventRowOf(*r)) rows.push_back(std::move(*row));
  }
  return rows;
}

// An empty file gives an empty vector, which differs from the none of a failed open or read.
std::optional<std::vector<std::uint8_t>> ReadEventLogFile(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  if (f.bad()) return std::nullopt;
  return bytes;
}

// Parsing stops at the first character that is no digit, so "CH7 x" gives 7, while "CH", "CH0" and
// "CH17" give none.
std::optional<int> EventRowChannel(std::string_view text) {
  text = text.substr(0, 32);
  if (text.size() < 2 || text.substr(0, 2) != "CH") return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), n);
  if (ec != std::errc{} || end == text.data() + 2) return std::nullopt;
  if (n < 1 || n > 16) return std::nullopt;
  return n;
}

}  // namespace viewer
