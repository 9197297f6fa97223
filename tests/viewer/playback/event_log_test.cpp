// The event-log file as rows: the record filter, names, texts and packed
// times as a table, whole records only, file order kept.
#include "viewer/playback/event_log.h"

#include <gtest/gtest.h>

#include "viewer/playback/play_rules.h"

using namespace viewer;

namespace {

// One 16-byte log record: the year less 1996 in byte 0, then month, day, hour, minute, second and
// zero-based channel up to byte 6, and the code in byte 8. Bytes 7 and 9 to 15 keep the filler, so
// code that read them would give visibly wrong rows.
std::vector<std::uint8_t> Record(int year, int month, int day, int hour, int minute, int second, int channel,
                                 int code) {
  std::vector<std::uint8_t> r(16, 0xEE);  // unused bytes are not read
  const int v[] = {year - 1996, month, day, hour, minute, second, channel};
  for (int i = 0; i < 7; ++i) r[std::size_t(i)] = std::uint8_t(v[i]);
  r[8] = std::uint8_t(code);
  return r;
}

// From the top the stamp holds 6 bits of year, 4 of month, 5 of day, 5 of hour, 6 of minute and 6
// of second, 32 in all. The start of 1996 is 1 << 22 | 1 << 17 = 0x00420000, and 2059 fills the
// year field with 63. For masking, month 0x15 keeps 5 and hour 0x25 also keeps 5.
TEST(EventLog, PackEventTime) {
  const struct {
    int y, mo, d, h, mi, s;
    std::uint32_t stamp;
  } cases[] = {
      {2008, 5, 28, 12, 34, 56, 0x3178C8B8u},
      {1996, 1, 1, 0, 0, 0, 0x00420000u},
      {2059, 12, 31, 23, 59, 59, 0xFF3F7EFBu},
      // Below 1996 the year goes in as its own low six bits.
      {1990, 1, 1, 0, 0, 0, (1990u & 0x3F) << 26 | 0x00420000u},
      // Every field is masked to its width.
      {2008, 0x15, 0x3C, 0x25, 0x7F, 0x7F, 12u << 26 | 5u << 22 | 0x1Cu << 17 | 5u << 12 | 0x3Fu << 6 | 0x3Fu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PackEventTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.stamp) << c.y << "-" << c.mo << "-" << c.d;
}

TEST(EventLog, RowOfEachRecord) {
  const struct {
    std::vector<std::uint8_t> record;
    // When false, the record must give no row and the three texts after it are not compared.
    bool listed;
    const char* channel;
    const char* name;
    const char* time;
  } cases[] = {
      {Record(2008, 5, 28, 12, 34, 56, 0, 0x80), true, "CH1", " ALARM EVENT ON", "[ 2008/05/28 ] 12:34:56"},
      {Record(2024, 1, 2, 3, 4, 5, 15, 0x81), true, "CH16", " ALARM EVENT OFF", "[ 2024/01/02 ] 03:04:05"},
      {Record(2024, 2, 29, 0, 0, 0, 3, 0x82), true, "CH4", " LOSS EVENT ON", "[ 2024/02/29 ] 00:00:00"},
      {Record(2024, 12, 31, 23, 59, 59, 7, 0x83), true, "CH8", " LOSS EVENT OFF", "[ 2024/12/31 ] 23:59:59"},
      {Record(1996, 1, 1, 0, 0, 0, 1, 0x84), true, "CH2", " MOTION EVENT ON", "[ 1996/01/01 ] 00:00:00"},
      {Record(2059, 6, 1, 1, 1, 1, 2, 0x85), true, "CH3", " MOTION EVENT OFF", "[ 2059/06/01 ] 01:01:01"},
      {Record(2024, 6, 1, 1, 1, 1, 2, 0x86), true, "CH3", " NO EVENT", "[ 2024/06/01 ] 01:01:01"},
      {Record(2024, 6, 1, 1, 1, 1, 2, 0x00), true, "CH3", " NO EVENT", "[ 2024/06/01 ] 01:01:01"},
      // Left out: a channel past 16, and a date or time that is not one.
      {Record(2024, 6, 1, 1, 1, 1, 16, 0x80), false, "", "", ""},
      {Record(2024, 13, 1, 1, 1, 1, 0, 0x80), false, "", "", ""},
      {Record(2024, 0, 1, 1, 1, 1, 0, 0x80), false, "", "", ""},
      {Record(2024, 6, 0, 1, 1, 1, 0, 0x80), false, "", "", ""},
      {Record(2024, 6, 31, 1, 1, 1, 0, 0x80), false, "", "", ""},
      {Record(2023, 2, 29, 1, 1, 1, 0, 0x80), false, "", "", ""},
      {Record(2024, 6, 1, 24, 0, 0, 0, 0x80), false, "", "", ""},
      {Record(2024, 6, 1, 1, 60, 1, 0, 0x80), false, "", "", ""},
      {Record(2024, 6, 1, 1, 1, 60, 0, 0x80), false, "", "", ""},
      // A year the packed time cannot hold would play 64 years earlier.
      {Record(2060, 6, 1, 1, 1, 1, 0, 0x80), false, "", "", ""},
      {Record(2096, 6, 1, 1, 1, 1, 0, 0x80), false, "", "", ""},
  };
  for (const auto& c : cases) {
    const auto r = ReadEventLogRecord(c.record);
    // Reading and filtering are separate steps: a record with an impossible date is still read,
    // and only EventRowOf turns it down.
    ASSERT_TRUE(r);
    const auto row = EventRowOf(*r);
    SCOPED_TRACE(c.time);
    ASSERT_EQ(row.has_value(), c.listed) << int(r->year) << "/" << int(r->month) << "/" << int(r->day) << " "
                                         << int(r->hour) << ":" << int(r->minute) << ":" << int(r->second) << " ch "
                                         << int(r->channel);
    if (!row) continue;
    EXPECT_EQ(row->channelText, c.channel);
    EXPECT_EQ(row->name, c.name);
    EXPECT_EQ(row->timeText, c.time);
    // The list's first column has to lead back to the row's channel, which counts from 1.
    EXPECT_EQ(EventRowChannel(row->channelText), row->channel);
    // The packed time plays at the time the row shows.
    const auto t = EventStampTime(row->stamp);
    ASSERT_TRUE(t);
    // Unpacking and packing again must return the same stamp. The next check packs the raw
    // record's own fields, so an error shared by both directions would still be caught.
    EXPECT_EQ(PackEventTime(t->year, t->month, t->day, t->hour, t->minute, t->second), row->stamp);
    EXPECT_EQ(row->stamp, PackEventTime(r->year + 1996, r->month, r->day, r->hour, r->minute, r->second));
  }
}

TEST(EventLog, WholeRecordsInFileOrder) {
  auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const auto a = Record(2024, 1, 1, 1, 1, 1, 0, 0x80), b = Record(2024, 1, 1, 1, 1, 2, 1, 0x81);
  const auto bad = Record(2024, 13, 1, 1, 1, 1, 0, 0x80);
  // 40 bytes: two records, the last 8 bytes ignored.
  auto forty = join({a, b});
  // Adds 8 bytes to the 32 of two records. 40 / 16 leaves half a record, which must neither make a
  // row nor spoil the two before it.
  forty.resize(40, 0x80);
  auto rows = ParseEventLog(forty);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].timeText, "[ 2024/01/01 ] 01:01:01");
  EXPECT_EQ(rows[1].timeText, "[ 2024/01/01 ] 01:01:02");
  // A record left out keeps the rest in order.
  rows = ParseEventLog(join({b, bad, a}));
  // b is one second later than a yet comes first, so the rows follow the file and are not sorted
  // by time.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].channelText, "CH2");
  EXPECT_EQ(rows[1].channelText, "CH1");
  EXPECT_TRUE(ParseEventLog({}).empty());
  // Fifteen bytes are one short of a record, so neither the parser nor the single-record reader
  // may return anything.
  EXPECT_TRUE(ParseEventLog(std::vector<std::uint8_t>(15, 1)).empty());
  EXPECT_FALSE(ReadEventLogRecord(std::vector<std::uint8_t>(15, 1)));
}

// Only capital CH followed by a number from 1 to 16 counts; anything else gives no channel rather
// than a default one.
TEST(EventLog, ChannelOfAFirstColumn) {
  const struct {
    const char* text;
    std::optional<int> channel;
  } cases[] = {{"CH1", 1},           {"CH16", 16},          {"CH0", std::nullopt}, {"CH17", std::nullopt},
               {"CH", std::nullopt}, {"ch3", std::nullopt}, {"", std::nullopt},    {"CHx", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(EventRowChannel(c.text), c.channel) << c.text;
}

// The index is the event code less 0x80, so code 0x85 takes names[5]. The last two slots share the
// text that the row test also expects for codes outside the table, such as 0x00.
TEST(EventLog, EightNamesInCodeOrder) {
  const auto& names = EventNames();
  EXPECT_EQ(names[0], " ALARM EVENT ON");
  EXPECT_EQ(names[5], " MOTION EVENT OFF");
  EXPECT_EQ(names[6], " NO EVENT");
  EXPECT_EQ(names[7], " NO EVENT");
}

}  // namespace
