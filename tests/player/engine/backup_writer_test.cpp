// The backup writer peer: the files it writes have the frame-stream layout,
// read back here byte by byte from the byte tables (not by player code).
#include "tests/player/backup_writer_peer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

using namespace playertest;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAt(const std::filesystem::path& file, std::uint64_t offset, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(std::streamoff(offset));
  Bytes out(n);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(n));
  out.resize(std::size_t(in.gcount()));
  return out;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// Undoes the DVR's storage: each 4-byte group reversed.
Bytes Unreverse(Bytes b) {
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4) std::reverse(b.begin() + long(i), b.begin() + long(i) + 4);
  return b;
}

bool IsMarker(const Bytes& b, std::size_t at) {
  return (b[at] == 0xFA || b[at] == 0xFB) && b[at + 1] == 0xFF && b[at + 2] == 0xFF && b[at + 3] == 0xFF;
}

std::uint32_t HeaderWord(const WrittenBackup& b, const WrittenRecord& r, std::size_t at) {
  return Le32(ReadAt(b.parts[std::size_t(r.part)].path, r.offset + at, 4), 0);
}

// The codestream of a picture record as the DVR meant it.
Bytes Codestream(const WrittenBackup& b, const WrittenRecord& r) {
  const Bytes stored = ReadAt(b.parts[std::size_t(r.part)].path, r.offset + 528, (r.codestreamLength + 3) / 4 * 4);
  Bytes cs = Unreverse(stored);
  cs.resize(r.codestreamLength);
  return cs;
}

struct Rgb {
  int width = 0, height = 0;
  Bytes pix;
  std::array<int, 3> At(int x, int y) const {
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return {pix[i], pix[i + 1], pix[i + 2]};
  }
  // Pixel p in reading order, as the channel-code readers count them.
  std::array<int, 3> Pixel(int p) const { return At(p % width, p / width); }
};

// Decodes a codestream with opj_decompress into RGB pixels.
Rgb Decode(const Bytes& cs, const plat::testing::TempFolder& tmp) {
  const auto in = tmp / "pic.j2k";
  const auto out = tmp / "pic.ppm";
  plat::testing::WriteFileBytes(in, std::string(cs.begin(), cs.end()));
  std::filesystem::remove(out);
  Rgb rgb;
  if (!linktest::RunToEnd({"opj_decompress", "-quiet", "-i", in.string(), "-o", out.string()})) return rgb;
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic;
  // Skip comment lines between the fields.
  auto field = [&f]() {
    f >> std::ws;
    while (f.peek() == '#') {
      std::string line;
      std::getline(f, line);
      f >> std::ws;
    }
    int v = 0;
    f >> v;
    return v;
  };
  rgb.width = field();
  rgb.height = field();
  maxval = field();
  f.get();
  if (magic != "P6" || maxval != 255) return Rgb{};
  rgb.pix.resize(std::size_t(rgb.width) * std::size_t(rgb.height) * 3);
  f.read(reinterpret_cast<char*>(rgb.pix.data()), std::streamsize(rgb.pix.size()));
  return rgb;
}

// The 4-cell code: cells of 8 pixels at byte offsets 3952, 4080, 4208, 4336
// of the 4-byte-a-pixel picture; bright cells are ones, most significant first.
int ReadCode4(const Rgb& p) {
  int ch = 0;
  for (int off : {3952, 4080, 4208, 4336}) {
    int sum = 0;
    for (int k = 0; k < 8; ++k) sum += p.Pixel(off / 4 + k)[0];
    ch = ch * 2 + (sum / 8 > 128 ? 1 : 0);
  }
  return ch;
}

// The 27-group code: pixels 8 to 15 of even group g (16 pixels a group) give
// bit 7 - g/2; its low five bits map through the table for the channel count.
int ReadCode27(const Rgb& p, bool sixteen) {
  int code = 0;
  for (int g = 0; g < 16; g += 2) {
    int sum = 0;
    for (int k = 8; k < 16; ++k) sum += p.Pixel(g * 16 + k)[2];
    if (sum / 8 > 128) code |= 1 << (7 - g / 2);
  }
  code &= 0x1F;
  if (code < 4) return code;
  if (code < 8) return sixteen ? code : 0;
  if (code >= 16 && code < 20) return sixteen ? code - 8 : code - 12;
  if (code >= 20 && code < 24) return sixteen ? code - 8 : 0;
  return 0;
}

class BackupWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveWriterTools()) GTEST_SKIP() << "python3 or opj_compress is not installed";
  }
  // A folder name with a space: paths come back whole.
  WrittenBackup Write(const std::string& json) { return WriteBackup(tmp_.Path() / "my backup", json); }
  plat::testing::TempFolder tmp_{"corvane_bwriter"};
};

TEST_F(BackupWriterTest, RecordsFollowTheHeadAreaWithTheirHeaderFields) {
  const auto b = Write(R"({"model": "0x20008", "start": [2025, 3, 4, 5, 6, 7], "interval": 4, "group": 2,
    "mask": 65280, "quality": 2,
    "parts": [{"records": [{"kind": "plain", "channel": 5, "repeat": 3}, {"kind": "plain", "channel": 6}]},
              {"records": [{"kind": "plain", "channel": 7, "repeat": 2}]}]})");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.parts.size(), 2u);
  EXPECT_EQ(b.parts[0].path.filename(), "backup.rqz");
  EXPECT_EQ(b.parts[1].path.filename(), "backup.RQ0");
  ASSERT_EQ(b.records.size(), 6u);

  // Nothing in the head area looks like a record.
  const Bytes head = ReadAt(b.parts[0].path, 0, 0x10000);
  ASSERT_EQ(head.size(), 0x10000u);
  for (std::size_t s = 0; s < head.size(); s += 512) EXPECT_FALSE(IsMarker(head, s)) << s;

  RecordTime expected{2025, 3, 4, 5, 6, 7};
  std::uint64_t nextOffset = 0x10000;
  for (std::size_t i = 0; i < b.records.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& r = b.records[i];
    if (i == 4) nextOffset = 0x10000;  // the second part starts its own records
    EXPECT_EQ(r.offset, nextOffset);
    EXPECT_EQ(r.offset % 512, 0u);
    const Bytes h = ReadAt(b.parts[std::size_t(r.part)].path, r.offset, 528);
    ASSERT_EQ(h.size(), 528u);
    EXPECT_EQ(Le32(h, 0), 0xFFFFFFFAu);
    EXPECT_EQ(Le32(h, 4), 0x20008u);
    EXPECT_EQ(Le32(h, 12), 4u);
    EXPECT_EQ(Le32(h, 60), r.codestreamLength);
    EXPECT_EQ(Le32(h, 64), r.occupied);
    // The record holds its header, sub-header and picture, and is longer
    // than the 6 sectors of records that carry no picture.
    EXPECT_GE(Le32(h, 64) * 512, 528 + r.codestreamLength);
    EXPECT_GE(Le32(h, 64), 7u);
    EXPECT_EQ(Le32(h, 72), 2u);
    EXPECT_EQ(int(Le32(h, 92)), r.channel);
    const RecordTime t{int(Le32(h, 96)) + 1996, int(Le32(h, 100)), int(Le32(h, 104)),
                       int(Le32(h, 108)),       int(Le32(h, 112)), int(Le32(h, 116))};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(t, r.time);
    EXPECT_EQ(Le32(h, 128), 0x02000000u);
    EXPECT_EQ(Le32(h, 132), 0xFF00u);
    EXPECT_EQ(Le32(h, 188), 0xFFFF0000u);
    EXPECT_EQ(Le32(h, 208), 0u);
    // Sector numbers: own minus previous is the distance back in sectors.
    const std::uint64_t prev = std::uint64_t(Le32(h, 44)) << 32 | Le32(h, 48);
    const std::uint64_t own = std::uint64_t(Le32(h, 52)) << 32 | Le32(h, 56);
    EXPECT_EQ(own, r.ownSector);
    if (i == 0 || i == 4) {
      EXPECT_EQ(prev, 0u);
    } else {
      EXPECT_EQ(r.offset - (own - prev) * 512, b.records[i - 1].offset);
    }
    // The sub-header as stored: F0 FF FF FF for a first field or whole frame.
    EXPECT_EQ(Le32(h, 512), 0xFFFFFFF0u);
    const Bytes cs = Codestream(b, r);
    ASSERT_GE(cs.size(), 4u);
    EXPECT_EQ(cs[0], 0xFF);
    EXPECT_EQ(cs[1], 0x4F);
    EXPECT_EQ(cs[cs.size() - 2], 0xFF);
    EXPECT_EQ(cs[cs.size() - 1], 0xD9);
    // The end pair as stored lies at an even offset, where the part scan looks.
    const Bytes eoc = ReadAt(b.parts[std::size_t(r.part)].path, r.eocOffset, 2);
    EXPECT_EQ(eoc, (Bytes{0xD9, 0xFF}));
    EXPECT_EQ(r.eocOffset % 2, 0u);
    nextOffset = r.offset + std::uint64_t(r.occupied) * 512;
    expected[5] += 1;
  }
  EXPECT_EQ(b.parts[0].size, b.records[3].offset + b.records[3].occupied * 512u);
  EXPECT_EQ(b.parts[1].start, (RecordTime{2025, 3, 4, 5, 6, 11}));
  EXPECT_EQ(b.parts[1].end, (RecordTime{2025, 3, 4, 5, 6, 12}));
}

// Each kind of picture decodes to 720 pixels a line with its channel code and
// its channels' colours where the layout puts them.
struct PictureCase {
  const char* name;
  const char* model;
  const char* standard;
  const char* kind;
  int channel;
  int height;
  bool sixteen;
  const char* extra = "";  // more keys of the record
  bool exactColours = true;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class BackupWriterPictureTest : public BackupWriterTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(BackupWriterPictureTest, DecodesWithItsChannelCodeAndLayout) {
  if (!plat::testing::HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress is not installed";
  const PictureCase& c = GetParam();
  const auto b = Write(std::string(R"({"model": ")") + c.model + R"(", "standard": ")" + c.standard +
                       R"(", "parts": [{"records": [{"kind": ")" + c.kind + R"(", "channel": )" +
                       std::to_string(c.channel) + c.extra + "}]}]}");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.records.size(), 1u);
  const auto& r = b.records[0];
  const Rgb p = Decode(Codestream(b, r), tmp_);
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, c.height);
  EXPECT_LE(r.occupied, 101u);  // what the player reads as one picture record
  const std::string model = c.model;
  const bool cells = model[2] == '1' || model[2] == '3';  // generation digit of "0xG00CC"
  EXPECT_EQ(cells ? ReadCode4(p) : ReadCode27(p, c.sixteen), c.channel);

  const std::string kind = c.kind;
  const std::uint32_t layout = kind == "pair" ? 1 : kind == "quad" ? 2 : kind == "field" ? 4 : 0;
  EXPECT_EQ(HeaderWord(b, r, 128) & 7, layout);
  EXPECT_EQ(HeaderWord(b, r, 188), std::string(c.standard) == "pal" ? 0xFFFF0001u : 0xFFFF0000u);
  if (!c.exactColours) return;
  // Each channel's colour where the layout puts it, away from the code rows:
  // a pair side by side, a quad's quarters in reading order.
  const int top = c.height / 4, bottom = c.height * 3 / 4;
  std::vector<std::array<int, 2>> spots = {{100, top}, {600, bottom}};
  if (kind == "pair") spots = {{100, bottom}, {600, top}};
  if (kind == "quad") spots = {{100, top}, {600, top}, {100, bottom}, {600, bottom}};
  const std::size_t channels = kind == "pair" ? 2 : kind == "quad" ? 4 : 1;
  ASSERT_EQ(r.colors.size(), channels);
  ASSERT_EQ(r.areas.size(), channels);
  for (std::size_t k = 0; k < spots.size(); ++k) {
    const std::size_t ch = std::min(k, channels - 1);
    EXPECT_EQ(p.At(spots[k][0], spots[k][1]), r.colors[ch]) << k;
    const auto& a = r.areas[ch];
    EXPECT_TRUE(spots[k][0] >= a[0] && spots[k][0] < a[0] + a[2] && spots[k][1] >= a[1] && spots[k][1] < a[1] + a[3])
        << k;
    for (std::size_t other = 0; other < ch; ++other) EXPECT_NE(r.colors[other], r.colors[ch]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BackupWriterPictureTest,
    ::testing::Values(PictureCase{"Plain4Cell", "0x10004", "ntsc", "plain", 3, 240, false},
                      PictureCase{"PlainPal", "0x30016", "pal", "plain", 13, 288, true},
                      PictureCase{"Plain27Group16", "0x20016", "ntsc", "plain", 13, 240, true},
                      PictureCase{"Plain27Group8", "0x20008", "pal", "plain", 6, 288, false},
                      PictureCase{"Pair", "0x10016", "ntsc", "pair", 10, 240, true},
                      PictureCase{"Quad", "0x30016", "ntsc", "quad", 8, 240, true},
                      PictureCase{"Quad27Group", "0x20016", "pal", "quad", 4, 288, true},
                      PictureCase{"Field", "0x10008", "ntsc", "field", 2, 240, false},
                      PictureCase{"FullFrameNtsc", "0x10004", "ntsc", "plain", 1, 480, false, R"(, "height": "frame")"},
                      PictureCase{"FullFramePal", "0x30008", "pal", "plain", 7, 576, false, R"(, "height": "frame")"},
                      // Striped and lossy, as large as a camera's picture: the code still reads.
                      PictureCase{"TexturedLossy", "0x30016", "ntsc", "plain", 11, 480, true,
                                  R"(, "height": "frame", "texture": true, "rate": 30)", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every channel number paints a code that reads back as that channel, in
// each layout and table.
TEST_F(BackupWriterTest, EveryChannelCodeReadsBack) {
  if (!plat::testing::HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress is not installed";
  struct Layout {
    const char* model;
    int channels;
    bool cells;
  };
  for (const Layout& l : {Layout{"0x30016", 16, true}, Layout{"0x20016", 16, false}, Layout{"0x20008", 8, false}}) {
    SCOPED_TRACE(l.model);
    std::string records;
    for (int ch = 0; ch < 16; ++ch)
      records += (ch ? ", " : "") + std::string(R"({"channel": )") + std::to_string(ch) + "}";
    const auto b = Write(std::string(R"({"model": ")") + l.model + R"(", "parts": [{"records": [)" + records + "]}]}");
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.records.size(), 16u);
    for (int ch = 0; ch < l.channels; ++ch) {
      const Rgb p = Decode(Codestream(b, b.records[std::size_t(ch)]), tmp_);
      ASSERT_EQ(p.width, 720);
      EXPECT_EQ(l.cells ? ReadCode4(p) : ReadCode27(p, l.channels == 16), ch);
    }
  }
}

// Lane k of a word-restored audio block is byte k of each 4-byte group; it
// ends at a group whose lane byte is 0x80 when the next group's is too.
Bytes AudioLane(const Bytes& block, int k, std::uint32_t count) {
  Bytes lane;
  for (std::uint32_t g = 0; g < count && g + 1 < block.size() / 4; ++g) {
    const std::uint8_t v = block[g * 4 + std::size_t(k)];
    if (v == 0x80 && block[(g + 1) * 4 + std::size_t(k)] == 0x80) break;
    lane.push_back(v);
  }
  return lane;
}

TEST_F(BackupWriterTest, AudioBlocksFollowTheHeaderOrEndThePictureRecord) {
  const auto b = Write(R"({"model": "0x30004", "parts": [{"records": [
      {"kind": "audio", "audio": {"lanes": ["01027f81", 5, null, 0]}},
      {"kind": "plain", "channel": 1, "audio": {"lanes": [null, "1122", null, 300]}},
      {"kind": "plain", "channel": 2}]}]})");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.records.size(), 3u);
  const auto& path = b.parts[0].path;

  const auto& only = b.records[0];
  const Bytes h0 = ReadAt(path, only.offset, 512);
  EXPECT_EQ(Le32(h0, 64), 3u);
  EXPECT_EQ(b.records[1].offset, only.offset + 3 * 512);
  EXPECT_EQ(Le32(h0, 208), 0xC000u | only.audioCount);
  EXPECT_EQ(Le32(h0, 212), only.audioSeq);
  EXPECT_EQ(Le32(h0, 216) & 0xFFFF, 0x0Bu);  // lanes 0, 1 and 3
  EXPECT_NE(Le32(h0, 220), 0u);              // a generation-3 part with audio
  const Bytes block0 = Unreverse(ReadAt(path, only.offset + 512, 1024));
  EXPECT_EQ(AudioLane(block0, 0, only.audioCount), (Bytes{0x01, 0x02, 0x7F, 0x81}));
  EXPECT_EQ(AudioLane(block0, 1, only.audioCount).size(), 5u);
  EXPECT_EQ(AudioLane(block0, 3, only.audioCount).size(), 0u);
  for (int k : {0, 1, 3}) EXPECT_EQ(AudioLane(block0, k, only.audioCount), only.lanes[std::size_t(k)]) << k;

  const auto& mixed = b.records[1];
  const Bytes h1 = ReadAt(path, mixed.offset, 512);
  EXPECT_EQ(Le32(h1, 208), 0x8000u | mixed.audioCount);
  EXPECT_GT(Le32(h1, 212), Le32(h0, 212));
  EXPECT_EQ(Le32(h1, 220), 0u);
  // The picture length counts the audio groups too.
  EXPECT_EQ(Le32(h1, 60), mixed.codestreamLength + 4 * mixed.audioCount);
  const Bytes block1 = Unreverse(ReadAt(path, mixed.offset + std::uint64_t(mixed.occupied) * 512 - 1024, 1024));
  EXPECT_EQ(AudioLane(block1, 1, mixed.audioCount), (Bytes{0x11, 0x22}));
  EXPECT_EQ(AudioLane(block1, 3, mixed.audioCount), mixed.lanes[3]);
  EXPECT_EQ(mixed.lanes[3].size(), 254u);  // a block holds 256 groups, two end the lane
  EXPECT_LE(mixed.audioCount, 255u);
  // The picture still ends before the block.
  EXPECT_LT(mixed.eocOffset, mixed.offset + std::uint64_t(mixed.occupied) * 512 - 1024);

  EXPECT_EQ(Le32(ReadAt(path, b.records[2].offset, 512), 208), 0u);
  EXPECT_FALSE(b.records[2].audio);
}

TEST_F(BackupWriterTest, AFrameIsTwoFieldRecordsTellingFirstFromSecond) {
  if (!plat::testing::HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress is not installed";
  const auto b = Write(R"({"model": "0x10016", "parts": [{"records": [{"kind": "frame", "channel": 9},
      {"kind": "field", "channel": 9, "field": "other"}]}]})");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.records.size(), 3u);
  const std::uint32_t stored[] = {0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFF00u};
  const char* fields[] = {"first", "second", "other"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.records[i].field, fields[i]);
    EXPECT_EQ(HeaderWord(b, b.records[i], 512), stored[i]);
    EXPECT_EQ(HeaderWord(b, b.records[i], 128) & 7, 4u);  // full height, one field a record
  }
  // The two fields differ, so that a weave can be seen; both carry the code.
  const Rgb first = Decode(Codestream(b, b.records[0]), tmp_);
  const Rgb second = Decode(Codestream(b, b.records[1]), tmp_);
  ASSERT_EQ(first.height, 240);
  ASSERT_EQ(second.height, 240);
  EXPECT_NE(first.At(100, 100), second.At(100, 100));
  EXPECT_EQ(ReadCode4(first), 9);
  EXPECT_EQ(ReadCode4(second), 9);
}

// A description the writer does not understand writes nothing and fails,
// rather than passing as some other file.
TEST_F(BackupWriterTest, RefusesDescriptionsItDoesNotKnow) {
  const char* const bad[] = {
      R"({"parts": [{"records": [{"kind": "plian"}]}]})",
      R"({"parts": [{"records": [{"kind": "quad", "chanel": 3}]}]})",
      R"({"partz": []})",
      R"({"standard": "secam"})",
      R"({"parts": [{"records": [{"kind": "field", "field": "third"}]}]})",
      R"({"parts": [{"records": [{"kind": "plain", "at": -4096}]}]})",
      R"({"write_order": [0, 0], "parts": [{}, {}]})",
      R"({"parts": [{"records": [{"audio": {"lane": [1]}}]}]})",
      R"(not json)",
  };
  for (const char* json : bad) {
    SCOPED_TRACE(json);
    const auto b = Write(json);
    EXPECT_FALSE(b.ok);
    EXPECT_FALSE(std::filesystem::exists(b.folder / "backup.rqz"));
  }
}

// Damaged and unusual files: each description and what must be in the files.
struct FileCase {
  const char* name;
  const char* json;
  void (*check)(const WrittenBackup&);
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const FileCase kFileCases[] = {
    {"CutShort", R"({"parts": [{"cut": 67000, "records": [{"kind": "plain", "repeat": 3}]}]})",
     [](const WrittenBackup& b) {
       EXPECT_EQ(std::filesystem::file_size(b.parts[0].path), 67000u);
       EXPECT_EQ(b.parts[0].size, 67000u);
       ASSERT_EQ(b.records.size(), 3u);
       EXPECT_EQ(b.records[0].complete, b.records[0].offset + b.records[0].occupied * 512u <= 67000u);
       EXPECT_FALSE(b.records[2].complete);
     }},
    {"LengthsAndGroupFromTheDescription", R"({"parts": [{"records": [
        {"kind": "plain", "length_sectors": 0}, {"kind": "plain", "length_sectors": 4294967295},
        {"kind": "plain", "group": 0}, {"kind": "plain", "picture_length": 0}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.records.size(), 4u);
       EXPECT_EQ(HeaderWord(b, b.records[0], 64), 0u);
       EXPECT_EQ(HeaderWord(b, b.records[1], 64), 0xFFFFFFFFu);
       EXPECT_EQ(HeaderWord(b, b.records[2], 72), 0u);
       EXPECT_EQ(HeaderWord(b, b.records[3], 60), 0u);
       // The records still lie one after the other by their real size.
       for (std::size_t i = 1; i < b.records.size(); ++i)
         EXPECT_EQ(b.records[i].offset, b.records[i - 1].offset + b.records[i - 1].occupied * 512u);
     }},
    {"RecordSizes",
     R"({"model": "0x30004", "parts": [{"records": [{"kind": "plain"}, {"kind": "plain", "min_sectors": 0},
        {"kind": "plain", "min_sectors": 20}, {"kind": "empty"}, {"kind": "empty", "extra_sectors": 5}, {"kind": "audio"}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.records.size(), 6u);
       const std::uint32_t needed = (528 + b.records[1].codestreamLength + 511) / 512;
       const std::uint32_t expected[] = {7, needed, 20, 1, 6, 3};
       for (std::size_t i = 0; i < 6; ++i) {
         SCOPED_TRACE(i);
         EXPECT_EQ(HeaderWord(b, b.records[i], 64), expected[i]);
         if (i > 0) { EXPECT_EQ(b.records[i].offset, b.records[i - 1].offset + expected[i - 1] * 512u); }
       }
       EXPECT_LT(needed, 7u);
       EXPECT_EQ(HeaderWord(b, b.records[3], 60), 0u);
       EXPECT_EQ(HeaderWord(b, b.records[4], 512), 0u);  // zero sectors after an empty header
     }},
    {"OutOfRangeHeaderWords", R"({"parts": [{"records": [
        {"kind": "plain", "channel": 20, "code": 4, "interval": 0, "time_high": 43981, "time": [2024, 12, 31, 23, 59, 58]},
        {"kind": "plain", "channel": 3, "standard_word": 7, "descriptor": "0x3000"}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.records.size(), 2u);
       const auto& r = b.records[0];
       EXPECT_EQ(HeaderWord(b, r, 92), 20u);
       EXPECT_EQ(r.code, 4);
       EXPECT_EQ(HeaderWord(b, r, 12), 0u);
       const std::uint32_t words[] = {2024 - 1996, 12, 31, 23, 59, 58};
       for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(HeaderWord(b, r, 96 + 4 * k), 0xABCD0000u | words[k]) << k;
       EXPECT_EQ(HeaderWord(b, b.records[1], 188), 7u);
       EXPECT_EQ(HeaderWord(b, b.records[1], 208), 0x3000u);
       EXPECT_EQ(HeaderWord(b, b.records[1], 104), 31u);  // the time goes on from the given one
       EXPECT_EQ(HeaderWord(b, b.records[1], 116), 59u);
     }},
    {"MissingAndLowerCaseParts", R"({"parts": [{"records": [{"kind": "plain"}]}, {"missing": true},
        {"records": [{"kind": "plain"}]}, {"ext": ".rq2", "records": [{"kind": "plain"}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.parts.size(), 4u);
       EXPECT_FALSE(std::filesystem::exists(b.folder / "backup.RQ0"));
       EXPECT_FALSE(b.parts[1].written);
       EXPECT_EQ(b.parts[2].path, b.folder / "backup.RQ1");
       EXPECT_TRUE(std::filesystem::exists(b.folder / "backup.RQ1"));
       EXPECT_TRUE(std::filesystem::exists(b.folder / "backup.rq2"));
       EXPECT_FALSE(std::filesystem::exists(b.folder / "backup.RQ2"));
     }},
    {"NamedPartsWrittenOutOfOrder", R"({"name": "zeta", "write_order": [2, 0, 1], "parts": [
        {"records": [{"kind": "plain", "channel": 0}]}, {"name": "alpha", "records": [{"kind": "plain", "channel": 1}]},
        {"ext": ".RQ0", "records": [{"kind": "plain", "channel": 2}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.parts.size(), 3u);
       EXPECT_EQ(b.parts[0].path, b.folder / "zeta.rqz");
       EXPECT_EQ(b.parts[1].path, b.folder / "alpha.RQ0");
       EXPECT_EQ(b.parts[2].path, b.folder / "zeta.RQ0");
       // Records are listed by part, each part's own channel in its file.
       ASSERT_EQ(b.records.size(), 3u);
       for (int i = 0; i < 3; ++i) {
         EXPECT_EQ(b.records[std::size_t(i)].part, i);
         EXPECT_EQ(int(HeaderWord(b, b.records[std::size_t(i)], 92)), i);
         // Times run on in part order, not in the order the files were made.
         EXPECT_EQ(int(HeaderWord(b, b.records[std::size_t(i)], 116)), 5 + i);
       }
       // Written last, the first part is the newest file.
       EXPECT_GE(std::filesystem::last_write_time(b.parts[0].path), std::filesystem::last_write_time(b.parts[2].path));
     }},
    {"GapsAndSecondMarker", R"({"sector_base": 4294967296, "parts": [{"records": [
        {"kind": "plain"}, {"kind": "plain", "gap_sectors": 3, "marker": "0xFFFFFFFB"}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.records.size(), 2u);
       const auto& r = b.records[1];
       EXPECT_EQ(r.offset, b.records[0].offset + (b.records[0].occupied + 3) * 512u);
       const Bytes gap = ReadAt(b.parts[0].path, r.offset - 3 * 512, 3 * 512);
       EXPECT_TRUE(std::all_of(gap.begin(), gap.end(), [](std::uint8_t v) { return v == 0; }));
       EXPECT_EQ(HeaderWord(b, r, 0), 0xFFFFFFFBu);
       // High words of the sector numbers are set; the difference still holds.
       EXPECT_EQ(HeaderWord(b, r, 52), 1u);
       EXPECT_EQ(HeaderWord(b, r, 44), 1u);
       EXPECT_EQ(HeaderWord(b, r, 56) - HeaderWord(b, r, 48), (r.offset - b.records[0].offset) / 512);
     }},
    {"HeadBytesAndPatches", R"({"parts": [{"head_hex": "5a514c54", "patches": [{"at": 65628, "hex": "1f000000"}],
        "records": [{"kind": "plain", "channel": 2}]}]})",
     [](const WrittenBackup& b) {
       const Bytes head = ReadAt(b.parts[0].path, 0, 8);
       EXPECT_EQ(head, (Bytes{'Z', 'Q', 'L', 'T', 0, 0, 0, 0}));
       ASSERT_EQ(b.records.size(), 1u);
       EXPECT_EQ(b.records[0].offset, 0x10000u);
       EXPECT_EQ(HeaderWord(b, b.records[0], 92), 31u);
     }},
    {"DamagedPictures", R"({"parts": [{"records": [{"kind": "plain", "channel": 4},
        {"kind": "plain", "channel": 4, "corrupt": true}, {"kind": "plain", "channel": 4, "no_eoc": true},
        {"kind": "plain", "codestream_hex": "ff4f0102ffd9"}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.records.size(), 4u);
       const Bytes good = Codestream(b, b.records[0]);
       const Bytes spoilt = Codestream(b, b.records[1]);
       const Bytes open = Codestream(b, b.records[2]);
       ASSERT_EQ(spoilt.size(), good.size());
       ASSERT_EQ(open.size(), good.size());
       EXPECT_EQ(Bytes(spoilt.begin(), spoilt.begin() + 2), Bytes(good.begin(), good.begin() + 2));
       EXPECT_EQ(Bytes(spoilt.end() - 2, spoilt.end()), (Bytes{0xFF, 0xD9}));
       EXPECT_NE(spoilt, good);
       EXPECT_EQ(Bytes(open.end() - 2, open.end()), (Bytes{0, 0}));
       EXPECT_EQ(Bytes(open.begin(), open.end() - 2), Bytes(good.begin(), good.end() - 2));
       EXPECT_EQ(b.records[2].eocOffset, 0u);  // no end pair to point at
       EXPECT_EQ(Codestream(b, b.records[3]), (Bytes{0xFF, 0x4F, 0x01, 0x02, 0xFF, 0xD9}));
       EXPECT_EQ(HeaderWord(b, b.records[3], 60), 6u);
       EXPECT_EQ(HeaderWord(b, b.records[3], 64), 7u);
     }},
    {"CodestreamLengthModulo4", R"({"parts": [{"records": [{"channel": 1, "cs_mod4": 0}, {"channel": 1, "cs_mod4": 1},
        {"channel": 1, "cs_mod4": 2}, {"channel": 1, "cs_mod4": 3}]}]})",
     [](const WrittenBackup& b) {
       ASSERT_EQ(b.records.size(), 4u);
       for (std::uint32_t k = 0; k < 4; ++k) {
         SCOPED_TRACE(k);
         const auto& r = b.records[k];
         EXPECT_EQ(r.codestreamLength % 4, k);
         const Bytes cs = Codestream(b, r);
         EXPECT_EQ(Bytes(cs.begin(), cs.begin() + 4), (Bytes{0xFF, 0x4F, 0xFF, 0x51}));
         EXPECT_EQ(Bytes(cs.end() - 2, cs.end()), (Bytes{0xFF, 0xD9}));
         // Stored, the end pair reads D9 FF unless it straddles two groups
         // (length 1 modulo 4); at an even offset only for even lengths.
         const std::uint64_t d9 = r.offset + 528 + (r.codestreamLength - 1) / 4 * 4 + 3 - (r.codestreamLength - 1) % 4;
         EXPECT_EQ(ReadAt(b.parts[0].path, d9, 1), Bytes{0xD9});
         EXPECT_EQ(d9 % 2 == 0, k % 2 == 0);
         if (k != 1) {
           EXPECT_EQ(r.eocOffset, d9);
           EXPECT_EQ(ReadAt(b.parts[0].path, d9, 2), (Bytes{0xD9, 0xFF}));
         }
       }
     }},
    {"SparseLargerThan4GiB", R"({"parts": [{"size": 5368709120, "records": [
        {"kind": "plain", "channel": 1}, {"kind": "plain", "channel": 2, "at": -1310720},
        {"kind": "plain", "channel": 3}]}]})",
     [](const WrittenBackup& b) {
       EXPECT_EQ(std::filesystem::file_size(b.parts[0].path), 5368709120u);
       ASSERT_EQ(b.records.size(), 3u);
       EXPECT_EQ(b.records[1].offset, 5368709120u - 1310720u);
       for (const auto& r : b.records) {
         EXPECT_EQ(HeaderWord(b, r, 0), 0xFFFFFFFAu);
         EXPECT_EQ(int(HeaderWord(b, r, 92)), r.channel);
         EXPECT_TRUE(r.complete);
       }
       EXPECT_EQ(b.records[2].offset, b.records[1].offset + b.records[1].occupied * 512u);
       // Holes, not data: a few blocks are allocated.
       struct stat st {};
       ASSERT_EQ(stat(b.parts[0].path.c_str(), &st), 0);
       EXPECT_LT(std::uint64_t(st.st_blocks) * 512, 16u << 20);
     }},
};

class BackupWriterFileTest : public BackupWriterTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BackupWriterFileTest, WritesWhatTheDescriptionAsks) {
  const auto b = Write(GetParam().json);
  ASSERT_TRUE(b.ok);
  GetParam().check(b);
}

INSTANTIATE_TEST_SUITE_P(Files, BackupWriterFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
