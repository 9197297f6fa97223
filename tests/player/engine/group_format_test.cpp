// The group format: headers and the first and trailing header of files the
// backup writer made (good, short, bad magic, no later trailing header), the
// pictures of a loaded group (overlapping pictures, sizes whose sum wraps in
// 32 bits), and the engine's tables and pacing arithmetic.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/bytes.h"
#include "player/engine/group_format.h"
#include "tests/player/backup_writer_peer.h"

using namespace player;

namespace {

// Checks the parsing and arithmetic beneath the engine without running one. Hand-built header
// sectors feed ParseGroupHeader, whose result then tells ListGroupPictures how to walk the bytes
// behind it. Files from the backup writer, and small ones put together here, test how
// ParseGroupHeaders finds the first and the trailing header. The remaining tests are tables of
// inputs and expected results for the mode, interval and pacing functions, with the expected
// numbers worked out by hand.
std::vector<std::uint8_t> HeaderBlock(std::array<std::uint32_t, 4> sizes, std::uint32_t seq = 7) {
  std::vector<std::uint8_t> b(512, 0);
  // The magic takes the first four bytes, and the four channel sizes follow from byte 40 as
  // little-endian 32-bit sector counts.
  std::copy_n("ZQLT", 4, b.begin());
  for (std::size_t k = 0; k < 4; ++k) plat::WriteLe32At(b, 40 + 4 * k, sizes[k]);
  // The year is stored as a distance from 1996, so 2024 becomes 28 and fits in a byte.
  b[92] = 2024 - 1996;
  b[93] = 2;
  b[94] = 29;
  // Byte 95 stays zero: the hour follows at 96, not directly behind the day.
  b[96] = 23;
  b[97] = 59;
  b[98] = 58;
  plat::WriteLe32At(b, 100, seq);
  return b;
}

TEST(GroupHeader, ReadsSizesTimeAndSequenceAndRefusesBadMagicOrShortBlocks) {
  const auto block = HeaderBlock({3, 0, 5, 0x80000000u}, 0xABCDEF01);
  const auto h = ParseGroupHeader(block);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->sizes, (std::array<std::uint32_t, 4>{3, 0, 5, 0x80000000u}));
  EXPECT_EQ(h->time, (RecordTime{2024, 2, 29, 23, 59, 58}));
  EXPECT_EQ(h->sequence, 0xABCDEF01u);
  // One bit for each channel with a size other than zero: channels 0, 2 and 3 give 1101 in binary,
  // which is 0xD.
  EXPECT_EQ(h->ChannelBits(), 0xDu);
  // 64-bit: 0x80000000 sectors are 1 TiB, not 0.
  EXPECT_EQ(h->PayloadBytes(), (8ull + 0x80000000ull) * 512);
  auto bad = block;
  // Only the fourth letter differs, so the whole magic has to be compared.
  bad[3] = 'X';
  EXPECT_FALSE(ParseGroupHeader(bad));
  EXPECT_FALSE(ParseGroupHeader(std::span(block).first(511)));
}

TEST(GroupPictures, PicturesReachNoByteThatWasNotLoaded) {
  // Channel byte, then the picture's sectors.
  auto slot = [](std::array<std::uint32_t, 4> sizes, std::vector<std::pair<int, std::uint32_t>> pics,
                 std::size_t loaded) {
    auto b = HeaderBlock(sizes);
    for (auto [ch, sectors] : pics) {
      const std::size_t at = b.size();
      // At least 11 bytes are added even for a picture of no sectors, because its channel number
      // goes into byte 10.
      b.resize(at + std::max<std::size_t>(sectors * 512, 11), 0);
      b[at + 10] = std::uint8_t(ch);
    }
    // Cuts or pads the bytes to what a load would have brought in, whatever the header claims.
    b.resize(loaded, 0);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<GroupPicture> want;
  };
  // Each picture's length is the size of the channel it names, and the next one starts where it
  // ends: sizes 1, 2, 3 and 4 give offsets 512, 1024, 2048 and 3584. With two pictures claiming
  // channel 0, the second would start at 654,848 and run for another 654,336 bytes, though only
  // 655,360 are loaded. A picture that does not fit is left out, not shortened. Byte 0x56 ends in
  // binary 10, so it names channel 2.
  const Case cases[] = {
      {"four pictures",
       slot({1, 2, 3, 4}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 512 + 10 * 512),
       {{0, 512, 512}, {1, 1024, 1024}, {2, 2048, 1536}, {3, 3584, 2048}}},
      {"channel from the low two bits of byte 10", slot({0, 0, 2, 0}, {{0x56, 2}}, 512 + 1024), {{2, 512, 1024}}},
      {"a picture of a channel of size 0 is skipped", slot({2, 0, 0, 0}, {{1, 0}}, 512 + 1024), {}},
      // Two pictures claiming channel 0 of 1,278 sectors: the second would
      // reach past the loaded bytes (and the slot).
      {"two pictures claiming one channel",
       slot({1278, 1, 0, 0}, {{0, 1278}, {0, 1}}, 512 + 1279 * 512),
       {{0, 512, 1278 * 512}}},
      {"a picture longer than what was loaded", slot({4, 0, 0, 0}, {{0, 2}}, 512 + 1024), {}},
      // (0x7FFFFF + 1) x 512 wraps to 0 in 32 bits: nothing but the header was loaded.
      {"sizes whose sum wraps", slot({0x7FFFFF, 1, 0, 0}, {}, 512), {}},
      {"a picture over 1 MiB is skipped", slot({2049, 0, 0, 1}, {{3, 1}}, 512 + 512), {{3, 512, 512}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto h = ParseGroupHeader(c.bytes);
    ASSERT_TRUE(h);
    const auto got = ListGroupPictures(*h, c.bytes);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].channel, c.want[i].channel) << i;
      EXPECT_EQ(got[i].offset, c.want[i].offset) << i;
      EXPECT_EQ(got[i].length, c.want[i].length) << i;
      // The rule that matters to the decoder, checked for each listed picture apart from the
      // expected values.
      EXPECT_LE(got[i].offset + got[i].length, c.bytes.size());
    }
  }
}

class GroupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!playertest::HaveGroupWriterTools()) GTEST_SKIP() << "python3 or cjpeg missing";
  }
  // Each backup gets a numbered folder of its own, so the cases of one test cannot overwrite each
  // other's files.
  playertest::WrittenBackup Write(const std::string& json) {
    auto b = playertest::WriteBackup(dir_ / std::to_string(n_++), json);
    EXPECT_TRUE(b.ok) << json;
    return b;
  }
  plat::testing::TempFolder dir_{"corvane_group"};
  int n_ = 0;
};

TEST_F(GroupFileTest, FindsTheFirstAndTheTrailingHeaderOrRefusesTheFile) {
  struct Case {
    const char* what;
    std::string json;
    bool ok;
    int firstGroup = 0, lastGroup = -1;  // index into the written groups; -1: the last
  };
  // The first header may sit in any of the first 128 sectors, so 127 empty ones pass and 128 do
  // not. The trailing header is the last one with a later time than the first: where groups of the
  // start time follow, they are passed over and group 1 is chosen. A lone header has no later one,
  // so that file is refused.
  const Case cases[] = {
      {"good", R"({"format":"group","groups":[{"repeat":6}]})", true},
      {"first header after 127 empty sectors", R"({"format":"group","head_blocks":127,"groups":[{"repeat":3}]})", true},
      {"first header beyond the first 128 sectors", R"({"format":"group","head_blocks":128,"groups":[{"repeat":3}]})",
       false},
      {"bad magic everywhere", R"({"format":"group","groups":[{"repeat":3,"magic_hex":"5a514c55"}]})", false},
      {"no group later than the first", R"({"format":"group","seconds_per_group":0,"groups":[{"repeat":4}]})", false},
      {"a later trailing group before groups of the start time",
       R"({"format":"group","groups":[{"repeat":2},{"time":[2024,1,2,3,4,5],"repeat":2}]})", true, 0, 1},
      {"short file", R"({"format":"group","tail":0,"groups":[{"repeat":3}]})", true},
      {"a size that is no multiple of 512", R"({"format":"group","tail":1400001,"groups":[{"repeat":3}]})", true},
      {"only a header", R"({"format":"group","tail":0,"groups":[{"channels":[]}]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto b = Write(c.json);
    ASSERT_FALSE(b.groups.empty());
    const auto info = ParseGroupHeaders(b.parts[0].path);
    ASSERT_EQ(info.has_value(), c.ok);
    // A refused file has no info, and the checks below would dereference an empty optional.
    if (!c.ok) continue;
    const auto& first = b.groups[std::size_t(c.firstGroup)];
    const auto& last = c.lastGroup < 0 ? b.groups.back() : b.groups[std::size_t(c.lastGroup)];
    EXPECT_EQ(info->firstHeader, first.offset);
    EXPECT_EQ(info->lastHeader, last.offset);
    // The extent ends 1024 bytes before the trailing header, not at the header itself.
    EXPECT_EQ(info->dataExtent, std::int64_t(last.offset) - 1024);
    const auto t = [](const playertest::RecordTime& r) { return RecordTime{r[0], r[1], r[2], r[3], r[4], r[5]}; };
    EXPECT_EQ(info->startTime, t(first.time));
    EXPECT_EQ(info->endTime, t(last.time));
  }
  EXPECT_FALSE(ParseGroupHeaders(dir_ / "missing.rqz"));
}

// A first header, a later one, then one block of picture bytes: the later
// header is the trailing one only when that block holds D9 FF at an even
// offset.
TEST(GroupSearch, APictureEndIsD9FFAtAnEvenOffset) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    bool found;
  } cases[] = {
      {"at an even offset", {{100, 0xD9}, {101, 0xFF}}, true},
      {"at the block's last pair", {{510, 0xD9}, {511, 0xFF}}, true},
      {"at an odd offset", {{101, 0xD9}, {102, 0xFF}}, false},
      {"D9 in the last byte", {{511, 0xD9}}, false},
      {"D9 at an even offset without FF", {{100, 0xD9}, {101, 0xD8}}, false},
      {"FF D9 in order", {{100, 0xFF}, {101, 0xD9}}, false},
      {"an odd one before an even one", {{101, 0xD9}, {102, 0xFF}, {300, 0xD9}, {301, 0xFF}}, true},
      {"D9 D9 FF from an odd offset", {{99, 0xD9}, {100, 0xD9}, {101, 0xFF}}, true},
      {"nothing", {}, false},
  };
  plat::testing::TempFolder dir{"corvane_group_end"};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file = HeaderBlock({1, 0, 0, 0});
    std::vector<std::uint8_t> later = HeaderBlock({1, 0, 0, 0});
    // The trailing header must be later than the first, so without this second each case would be
    // refused whatever the picture bytes hold.
    later[98] = 59;  // a second after the first
    file.insert(file.end(), later.begin(), later.end());
    // The filler contains neither D9 nor FF, so only the bytes a case sets can form the pair.
    std::vector<std::uint8_t> picture(512, 0x11);
    for (const auto& [at, v] : c.bytes) picture[at] = v;
    file.insert(file.end(), picture.begin(), picture.end());
    const auto path = dir / "g.rqz";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before it is parsed. Truncating it removes the previous case's bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const auto info = ParseGroupHeaders(path);
    ASSERT_EQ(info.has_value(), c.found) << c.what;
    if (c.found) { EXPECT_EQ(info->lastHeader, 512u) << c.what; }
  }
}

TEST(GroupSearch, TheBackwardSearchStartsFurtherBackForLargerFiles) {
  // The distance is the size modulo 655,360, plus a step that grows with the size, plus 655,872,
  // rounded down to a sector. For 1,000,000 bytes that is 344,640 + 655,872 = 1,000,512, cut to
  // 1,000,448. The last two rows show that a step starts above its limit: exactly 700,000,000
  // still gets 0xD00000, one byte more gets 0x1100000.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {1000000, (1000000 % 655360 + 655872) & ~511ull},
      {100000001, (100000001 % 655360 + 0x200000 + 655872) & ~511ull},
      {200000001, (200000001 % 655360 + 0x500000 + 655872) & ~511ull},
      {400000001, (400000001 % 655360 + 0x900000 + 655872) & ~511ull},
      {500000001, (500000001 % 655360 + 0xC00000 + 655872) & ~511ull},
      {600000001, (600000001 % 655360 + 0xD00000 + 655872) & ~511ull},
      {700000001, (700000001 % 655360 + 0x1100000 + 655872) & ~511ull},
      {700000000, (700000000 % 655360 + 0xD00000 + 655872) & ~511ull},
  };
  for (const auto& [size, back] : cases) EXPECT_EQ(LastHeaderSearchBack(size), back) << size;
}

TEST(GroupTables, ModesStepsButtonsAndLamps) {
  struct Case {
    int mode, step, button, lamp;
  };
  // Modes 0 and 1 share a button and a lamp and have no step kind. Modes 8 and 9 step like 2 and 3
  // but have no control to show, which -1 stands for.
  const Case cases[] = {{0, 0, 1014, 3},          {1, 0, 1014, 3},
                        {2, kStepNext, 1013, 4},  {3, kStepPrevious, 1015, 2},
                        {4, kStepNext, 1012, 5},  {5, kStepPrevious, 1016, 1},
                        {6, kStepFirst, 1017, 0}, {7, kStepLast, 1011, 6},
                        {8, kStepNext, -1, -1},   {9, kStepPrevious, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(StepKindFor(c.mode), c.step) << c.mode;
    EXPECT_EQ(ControlsForMode(c.mode).button, c.button) << c.mode;
    EXPECT_EQ(ControlsForMode(c.mode).lamp, c.lamp) << c.mode;
    // Button 1014 leads back to mode 1, so mode 0 is left out of the round trip, as are the modes
    // without a button.
    if (c.button > 0 && c.mode != 0) { EXPECT_EQ(ModeForButton(c.button), c.mode); }
  }
  // A number that belongs to no button gives mode 0.
  EXPECT_EQ(ModeForButton(1018), 0);
}

TEST(GroupTables, FrameIntervalCountsSequenceStepsOfTheStandard) {
  struct Case {
    int lines;
    std::uint32_t seq, prev;
    int ms;
  };
  // A step lasts 40 ms at 288 lines and about 33 ms at any other count here, 576 included. The
  // distance between the sequences counts in both directions, so 8 after 10 gives 80 ms like 10
  // after 8, and equal numbers count as one step. From 0xFFFFFFFF to 0 is taken as a huge
  // distance, not as a wrap by one, and the result is held at INT32_MAX.
  const Case cases[] = {{288, 10, 8, 80},
                        {240, 10, 8, 66},
                        {576, 10, 8, 66},
                        {288, 8, 10, 80},
                        {288, 5, 5, 40},
                        {240, 5, 5, 33},
                        {240, 0, 0xFFFFFFFF, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(FrameInterval(c.lines, c.seq, c.prev), c.ms) << c.lines << " " << c.seq;
  EXPECT_TRUE(IsPalLines(288));
  EXPECT_FALSE(IsPalLines(240));
}

TEST(GroupPacing, LateDisplaysJumpEarlyOnesSleep) {
  const std::int64_t g = 10240, pos = 1 << 20, size = 50 << 20;
  struct Case {
    const char* what;
    PaceInput in;
    PaceStep want;
  };
  // A position below zero stands for the default of 1 MiB, far enough from both ends of the 50 MiB
  // file that no jump is cut short.
  auto in = [&](int mode, int speed, std::int64_t elapsed, std::int64_t interval, int tiles = 4, int extra = 1,
                std::int64_t at = -1) {
    return PaceInput{mode, speed, elapsed, interval, tiles, extra, g, at < 0 ? pos : at, size};
  };
  // Speed 2 is normal, and each step up doubles it. The 1 in the worked sum is the extra skip, so
  // a CD-ROM's 3 makes it 2 + 3 = 5 groups. Fast modes above 1x multiply the jump by twice the
  // speed, 4 at 2x and 32 at 16x, and jump even when early. Below 1x they sleep a fixed time, late
  // or not. Near the end 96 groups would be 983,040 bytes, so half of the 500,100 left is used,
  // cut to 249,856.
  const Case cases[] = {
      {"play, early: sleep the rest", in(kModePlay, 2, 10, 66), {false, 0, 56}},
      {"play, early by more than a second", in(kModePlay, 2, 10, 5000), {false, 0, 1000}},
      // (200 - 66) / (200 / 4) + 1 = 3 groups.
      {"play, late: jump forward", in(kModePlay, 2, 200, 66), {true, pos + 3 * g, 0}},
      {"reverse, late: jump back", in(kModeReverse, 2, 200, 66), {true, pos - 3 * g, 0}},
      {"late on a CD-ROM: three more", in(kModePlay, 2, 200, 66, 4, 3), {true, pos + 5 * g, 0}},
      {"fast forward at 1x is paced like play", in(kModeFastForward, 2, 10, 66), {false, 0, 56}},
      {"fast forward at 2x, early: extra skip x 4", in(kModeFastForward, 3, 10, 66), {true, pos + 4 * g, 0}},
      {"fast forward at 16x, late", in(kModeFastForward, 6, 200, 66), {true, pos + 32 * 3 * g, 0}},
      {"fast reverse at 1x, late", in(kModeFastReverse, 2, 200, 66), {true, pos - 3 * g, 0}},
      {"fast forward at 1/2x sleeps 20 ms", in(kModeFastForward, 1, 200, 66), {false, 0, 20}},
      {"fast forward at 1/4x sleeps 50 ms", in(kModeFastForward, 0, 10, 66), {false, 0, 50}},
      {"fast reverse at 1/4x sleeps 50 ms", in(kModeFastReverse, 0, 10, 66), {false, 0, 50}},
      // 500,100 bytes left, the jump of 32 x 3 groups would reach the end: half of what is left.
      {"near the end the jump is halved",
       in(kModeFastForward, 6, 200, 66, 4, 1, size - 500100),
       {true, size - 500100 + ((500100 / 2) & ~511ll), 0}},
      {"one tile: late by whole groups", in(kModePlay, 2, 100, 40, 1), {true, pos + 1 * g, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A step either jumps or sleeps: the expected target is 0 without a seek, and the expected
    // sleep is 0 with one.
    const PaceStep s = PaceGroup(c.in);
    EXPECT_EQ(s.seek, c.want.seek);
    EXPECT_EQ(s.target, c.want.target);
    EXPECT_EQ(s.sleepMs, c.want.sleepMs);
  }
}

}  // namespace
