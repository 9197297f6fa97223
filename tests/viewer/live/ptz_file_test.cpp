// PTZ command files: the line form, the limits of the table, the file names
// per protocol, and small files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/viewer/live/live_view_fixture.h"
#include "viewer/live/ptz_file.h"

using namespace viewer;
using livetest::HexBytes;
namespace fs = std::filesystem;

namespace {

// A filled slot: where it is, and what it holds (bytes past these are 0).
struct Filled {
  // Both count from 0, while file headers count from 1: the block <2> is camera 1 here.
  int camera, slot;
  std::string name;
  // The number written in the file, which may differ from how many bytes follow.
  int length;
  std::string bytes;
};

// Compares every slot of the table, not just the listed ones: a slot without an entry must equal a
// default one, so a command that lands in the wrong place fails twice. An entry's bytes must fit
// the slot, as the copy does not check.
void ExpectTable(const PtzCommandTable& t, const std::vector<Filled>& filled) {
  for (int c = 0; c < kPtzCameras; ++c)
    for (int s = 0; s < kPtzSlotsPerCamera; ++s) {
      const PtzCommandSlot& got = t[std::size_t(c)][std::size_t(s)];
      PtzCommandSlot want;
      for (const Filled& f : filled)
        if (f.camera == c && f.slot == s) {
          want.name = f.name;
          want.length = f.length;
          const auto b = HexBytes(f.bytes);
          std::copy(b.begin(), b.end(), want.bytes.begin());
        }
      EXPECT_EQ(got.name, want.name) << c << "/" << s;
      EXPECT_EQ(got.length, want.length) << c << "/" << s;
      EXPECT_EQ(got.bytes, want.bytes) << c << "/" << s;
    }
}

// n lines "L<i>/1/<i in hex>/".
std::string Lines(int n) {
  // Each line differs in name and byte, so a command in the wrong slot shows up. The last of 33
  // lines is "L32/1/20/".
  std::string s;
  char hex[8];
  for (int i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", i);
    s += "L" + std::to_string(i) + "/1/" + hex + "/\r\n";
  }
  return s;
}

// Each character shifts the value left by four bits and adds its own, with letters counting on
// past F: "0x1" is (0 * 16 + 33) * 16 + 1 = 529. Nine f's lose the top digit in 32 bits, and an
// empty field is 0.
TEST(PtzFile, HexToIntReadsEveryCharacterWithoutChecking) {
  const struct {
    const char* field;
    std::uint32_t value;
  } cases[] = {{"a0", 160},  {"A0", 160}, {"ff", 255},
               {"FF", 255},  {"0", 0},    {"", 0},
               {"0x1", 529},  // 'X' counts 33
               {"100", 256}, {"g", 16},   {"fffffffff", 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.field), c.value) << c.field;
}

// Fields are name, length, then hex bytes cut to their low eight bits: "0x1" is 529, or 0x211, and
// is stored as 11. A length outside 0 to 32 is refused and stored as 0, though its bytes are still
// read; a length that is no number becomes 0 without being refused.
TEST(PtzFile, CommandLines) {
  const struct {
    std::string line;
    std::string name;
    int length;
    const char* bytes;
    bool refused;
    int ignoredFields;
  } cases[] = {
      {"Left/8/a0/00/00/04/40/00/af/4b/", "Left", 8, "A0 00 00 04 40 00 AF 4B", false, 0},
      {"Up/8/A0/00/00/08/00/3F/AF/38", "Up", 8, "A0 00 00 08 00 3F AF 38", false, 0},
      {"Odd/2/0x1/FfF/", "Odd", 2, "11 FF", false, 0},
      // The length is the file's number, not a count of the fields.
      {"Short/5/01/02/", "Short", 5, "01 02", false, 0},
      {"Few/1/01/02/03/", "Few", 1, "01 02 03", false, 0},
      {"NoLength", "NoLength", 0, "", false, 0},
      {"Zero/0/", "Zero", 0, "", false, 0},
      {"Text/x8/01/", "Text", 0, "01", false, 0},
      {"Plus/+3/01/02/03/", "Plus", 3, "01 02 03", false, 0},
      {"Max/32/", "Max", 32, "", false, 0},
      {"Big/33/01/", "Big", 0, "01", true, 0},
      {"Negative/-1/01/", "Negative", 0, "01", true, 0},
      {"Huge/99999999999999999999/01/", "Huge", 0, "01", true, 0},
      {"Empty//fields//01/", "Empty", 0, "01", false, 0},  // "fields" is the length: 0
  };
  for (const auto& c : cases) {
    PtzCommandSlot s;
    // Old contents in all three members show that a parsed line replaces the whole slot, including
    // the bytes it does not mention.
    s.name = "old";
    s.length = 9;
    s.bytes.fill(0x77);
    const PtzLineResult r = ParsePtzLine(c.line, s);
    EXPECT_EQ(s.name, c.name) << c.line;
    EXPECT_EQ(s.length, c.length) << c.line;
    PtzCommandSlot want;
    const auto b = HexBytes(c.bytes);
    std::copy(b.begin(), b.end(), want.bytes.begin());
    EXPECT_EQ(s.bytes, want.bytes) << c.line;
    EXPECT_EQ(r.lengthRefused, c.refused) << c.line;
    EXPECT_EQ(r.ignoredFields, c.ignoredFields) << c.line;
  }
}

TEST(PtzFile, ByteFieldsPastThirtyTwoAndLongNamesStayInTheSlot) {
  std::string line = std::string(100, 'N') + "/32";
  // The fields are the decimal texts "10" to "49", but they are read as hex. The 32nd is "41", so
  // the last byte is 0x41, and the remaining 8 are counted as ignored.
  for (int i = 0; i < 40; ++i) line += "/" + std::to_string(10 + i);
  PtzCommandSlot s;
  const PtzLineResult r = ParsePtzLine(line, s);
  EXPECT_EQ(s.name, std::string(63, 'N'));
  EXPECT_EQ(s.length, 32);
  EXPECT_EQ(r.ignoredFields, 8);
  EXPECT_EQ(s.bytes[0], 0x10);
  EXPECT_EQ(s.bytes[31], 0x41);
}

TEST(PtzFile, FilesFromAFolderIntoTheTable) {
  const std::string stop = "Stop/8/a0/00/00/00/00/00/af/0f/\r\n";
  const std::string left = "Left/8/a0/00/00/04/40/00/af/4b/\r\n";
  const std::string a0 = "A0 00 00 00 00 00 AF 0F", a1 = "A0 00 00 04 40 00 AF 4B";
  const struct {
    const char* what;
    std::string text;
    std::vector<Filled> filled;
    // In order: cameras, skippedHeaders, ignoredLines, refusedLengths, ignoredFields. The first is
    // a bit mask in which header <n> sets bit n-1, so <1> and <3> give 0x5; a valid header sets
    // its bit even when no command follows.
    PtzFileReport report;
  } cases[] = {
      {"a good file",
       "<1>\r\n" + stop + left + "<2>\r\n" + left,
       {{0, 0, "Stop", 8, a0}, {0, 1, "Left", 8, a1}, {1, 0, "Left", 8, a1}},
       {0x3, 0, 0, 0, 0}},
      {"camera 2 with three lines",
       "<2>\r\nA/1/01/\r\nB/1/02/\r\nC/1/03/\r\n",
       {{1, 0, "A", 1, "01"}, {1, 1, "B", 1, "02"}, {1, 2, "C", 1, "03"}},
       {0x2, 0, 0, 0, 0}},
      {"each block from slot 0",
       "<1>\nA/1/01/\nB/1/02/\n<3>\nC/1/03/\n",
       {{0, 0, "A", 1, "01"}, {0, 1, "B", 1, "02"}, {2, 0, "C", 1, "03"}},
       {0x5, 0, 0, 0, 0}},
      {"lines before the first header",
       "Lost/1/01/\r\n<16>\r\nLast/1/ff/",
       {{15, 0, "Last", 1, "FF"}},
       {0x8000, 0, 0, 0, 0}},
      {"headers outside 1 to 16 skip their block",
       "<0>\r\nA/1/01/\r\n<17>\r\nB/1/02/\r\n<99999999999999>\r\nC/1/03/\r\n<4>\r\nD/1/04/\r\n<255>\r\nE/1/05/\r\n",
       {{3, 0, "D", 1, "04"}},
       {0x8, 4, 0, 0, 0}},
      {"a name starting with digits is a command",
       "<1>\r\n12Left/1/0c/\r\n",
       {{0, 0, "12Left", 1, "0C"}},
       {0x1, 0, 0, 0, 0}},
      {"lines past 30 do not spill into the next camera",
       "<1>\r\n" + Lines(33) + "<2>\r\nX/1/0a/\r\n",
       [] {
         // Of the 33 lines the first 30 fill the camera's slots and the last 3 are only counted,
         // so X still starts at slot 0 of the next camera.
         std::vector<Filled> f;
         for (int i = 0; i < 30; ++i) {
           char b[3];
           std::snprintf(b, sizeof b, "%02X", i);
           f.push_back({0, i, "L" + std::to_string(i), 1, b});
         }
         f.push_back({1, 0, "X", 1, "0A"});
         return f;
       }(),
       {0x3, 0, 3, 0, 0}},
      {"a long line is one command",
       "<1>\r\n" + std::string(300, 'x') + "/2/01/02/\r\n" + left,
       {{0, 0, std::string(63, 'x'), 2, "01 02"}, {0, 1, "Left", 8, a1}},
       {0x1, 0, 0, 0, 0}},
      {"refused lengths keep their slot",
       "<1>\r\nBig/40/01/\r\n" + left,
       {{0, 0, "Big", 0, "01"}, {0, 1, "Left", 8, a1}},
       {0x1, 0, 0, 1, 0}},
      {"empty lines take no slot, a CR splits",
       "<1>\r\n\r\n\nA/1/01/\rB/1/02/\r\n",
       {{0, 0, "A", 1, "01"}, {0, 1, "B", 1, "02"}},
       {0x1, 0, 0, 0, 0}},
      {"a header right after a header", "<1>\r\n<2>\r\nA/1/01/\r\n", {{1, 0, "A", 1, "01"}}, {0x3, 0, 0, 0, 0}},
      {"header with spaces and no line end", "< 5 >", {}, {0x10, 0, 0, 0, 0}},
  };
  plat::testing::TempFolder dir("corvane_ptz_cases");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plat::testing::WriteFileBytes(dir / "case.tl", c.text));
    // Loading leaves unreached slots alone, so each case needs an empty table of its own.
    PtzCommandTable t;
    PtzFileReport r;
    ASSERT_EQ(LoadPtzFile(dir / "case.tl", t, &r), PtzFileStatus::kRead);
    ExpectTable(t, c.filled);
    EXPECT_EQ(r.cameras, c.report.cameras);
    EXPECT_EQ(r.skippedHeaders, c.report.skippedHeaders);
    EXPECT_EQ(r.ignoredLines, c.report.ignoredLines);
    EXPECT_EQ(r.refusedLengths, c.report.refusedLengths);
    EXPECT_EQ(r.ignoredFields, c.report.ignoredFields);
  }
}

// Parsing does not clear the table first, neither the later slots of a camera it fills nor cameras
// without a block. A caller that changes protocol must therefore start from an empty table.
TEST(PtzFile, SlotsTheFileDoesNotReachKeepTheirContents) {
  PtzCommandTable t;
  t[0][1].name = "kept";
  t[0][1].length = 3;
  t[5][0].length = 7;
  ParsePtzFile("<1>\r\nA/1/01/\r\n", t);
  EXPECT_EQ(t[0][0].name, "A");
  EXPECT_EQ(t[0][1].name, "kept");
  EXPECT_EQ(t[0][1].length, 3);
  EXPECT_EQ(t[5][0].length, 7);
}

TEST(PtzFile, LoadFromAFolder) {
  plat::testing::TempFolder dir("corvane_ptz_file");
  PtzCommandTable t;
  // A mark in camera 0 that has to survive the failed loads and also the good one, whose only
  // block is <2>.
  t[0][0].length = 4;
  PtzFileReport report;
  // A missing file changes nothing and creates nothing.
  EXPECT_EQ(LoadPtzFile(dir / "pelcoD.tl", t, &report), PtzFileStatus::kMissing);
  EXPECT_FALSE(fs::exists(dir / "pelcoD.tl"));
  // A folder counts as a missing file, while an empty path has a status of its own. The report may
  // be left out.
  EXPECT_EQ(LoadPtzFile(dir.Path(), t), PtzFileStatus::kMissing);
  EXPECT_EQ(LoadPtzFile({}, t), PtzFileStatus::kNoPath);
  EXPECT_EQ(t[0][0].length, 4);

  // The refused length of the second line does not fail the load: the status is still kRead, and
  // the report alone tells of it.
  ASSERT_TRUE(plat::testing::WriteFileBytes(dir / "pelcoD.tl", "<2>\r\nStop/2/FF/0a/\r\nBig/33/01/\r\n"));
  EXPECT_EQ(LoadPtzFile(dir / "pelcoD.tl", t, &report), PtzFileStatus::kRead);
  EXPECT_EQ(report.cameras, 0x2u);
  EXPECT_EQ(report.refusedLengths, 1);
  EXPECT_EQ(t[1][0].length, 2);
  EXPECT_EQ(t[1][0].bytes[0], 0xFF);
  EXPECT_EQ(t[1][0].bytes[1], 0x0A);
  EXPECT_EQ(t[0][0].length, 4);
}

TEST(PtzFile, FileNamePerProtocol) {
  plat::testing::TempFolder dir("corvane_ptz_prog");
  // PtzFilePath builds on the program folder, so the test points that at the temporary one.
  plat::testing::ScopedProgramFolder folder(dir.Path());
  // Types 0 and 7 share one file. An empty name marks a protocol with a built-in encoder (1, 9 and
  // 10) or a type with no row at all.
  const struct {
    int protocol;
    const char* file;
  } cases[] = {{0, "pelcoD.tl"},
               {1, ""},
               {2, "scc641.tl"},
               {3, "hmc250.tl"},
               {4, "hid2404.tl"},
               {5, "dsc_230s.tl"},
               {6, "drx_502a.tl"},
               {7, "pelcoD.tl"},
               {8, "ljd_dominator.tl"},
               {9, ""},
               {10, ""},
               {11, ""},
               {255, ""},
               {-1, ""}};
  for (const auto& c : cases) {
    // Without a file name the result must be an empty path, not the bare PTZ folder, since
    // LoadPtzFile tells the two apart. No file is created here: the path is returned whether or
    // not it exists.
    const fs::path want = *c.file ? dir / "PTZ" / c.file : fs::path();
    EXPECT_EQ(PtzFilePath(c.protocol), want) << c.protocol;
  }
}

}  // namespace
