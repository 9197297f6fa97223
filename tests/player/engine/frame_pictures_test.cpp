// The frame-stream pictures: the page rule, the tile plan, the weave and
// the decode-and-file step on codestreams made by opj_compress.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/testing/testing.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"

extern char** environ;

using namespace player;

// Shared with the engine's tests of this program.
namespace player_test {

struct PictureKind {
  // 243 lines are the 240 that are shown plus the three code lines dropped from the top.
  int width = 720, height = 243;
  int channel = 0;  // painted as the 4-cell code, or the 27-group code
  bool code27 = false;
  int seed = 0;  // varies the grey of the rows below the code
  // Key for the cache in PictureCodestream. A field left out here would make two different
  // pictures share one codestream.
  auto Key() const { return std::tuple(width, height, channel, code27, seed); }
};

// The grey of a picture row: dark code rows, then a band pattern by seed.
std::uint8_t RowGrey(const PictureKind& s, int row) {
  // Rows 0 to 3 stay black so that the white code cells stand out. Below them the grey runs from
  // 20 to 119: row 4 with seed 1 gives 20 + (4 + 37) % 100 = 61.
  if (row < 4) return 0;
  return std::uint8_t(20 + (row + s.seed * 37) % 100);
}

bool HaveOpjCompress() { return std::system("command -v opj_compress >/dev/null 2>&1") == 0; }

// A grey picture coded losslessly, with its channel painted in as the DVR
// paints it. Made once per kind.
std::vector<std::uint8_t> PictureCodestream(const PictureKind& s) {
  static std::mutex m;
  static std::map<decltype(s.Key()), std::vector<std::uint8_t>> made;
  static plat::testing::TempFolder dir("corvane_pictures");
  // Held through the run of the tool as well, because each picture uses the same two file names in
  // the one folder.
  std::lock_guard lock(m);
  if (auto it = made.find(s.Key()); it != made.end()) return it->second;
  std::vector<std::uint8_t> px(std::size_t(s.width) * std::size_t(s.height));
  for (int y = 0; y < s.height; ++y) std::memset(&px[std::size_t(y) * s.width], RowGrey(s, y), std::size_t(s.width));
  // Paints n white pixels from x0, cut off at the right and bottom edges so that small pictures
  // are not written past their end.
  const auto paint = [&](int y, int x0, int n) {
    for (int x = x0; x < x0 + n && x < s.width && y < s.height; ++x) px[std::size_t(y) * s.width + x] = 255;
  };
  if (s.code27) {
    // Code byte: channels 0..7 as they are, 8..15 as 16..23 (the 16-channel table).
    const int code = s.channel < 8 ? s.channel : s.channel + 8;
    // The highest bit is leftmost: bit 7 starts at x 8 and bit 0 at x 232, in steps of 32. Channel
    // 13 becomes code 21, binary 10101, and paints row 0 at x 104, 168 and 232.
    for (int b = 0; b < 8; ++b)
      if (code & (1 << b)) paint(0, 16 * (2 * (7 - b)) + 8, 8);
  } else {
    // Cell 0 carries the highest of the four bits. Channel 9, binary 1001, paints cells 0 and 3,
    // at x 268 and 364 in row 1.
    for (int cell = 0; cell < 4; ++cell)
      if ((s.channel >> (3 - cell)) & 1) paint(1, 268 + 32 * cell, 8);
  }
  const auto pgm = dir / "in.pgm", j2k = dir / "out.j2k";
  {
    std::ofstream f(pgm, std::ios::binary);
    f << "P5\n" << s.width << " " << s.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
  }
  // The argument array needs writable characters, so the strings are named variables that outlive
  // the spawn. No shell is involved, and the paths need no quoting.
  std::string a0 = "opj_compress", a1 = "-i", a2 = pgm.string(), a3 = "-o", a4 = j2k.string();
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
  pid_t pid = -1;
  // Stays -1 when the tool cannot be started, so that case takes the same way out as a failed run:
  // an empty codestream.
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  std::vector<std::uint8_t> cs;
  if (status == 0) {
    std::ifstream f(j2k, std::ios::binary);
    cs.assign(std::istreambuf_iterator<char>(f), {});
  }
  // An empty result is cached too, so a kind that failed once is not tried again in this run.
  return made[s.Key()] = cs;
}

// A picture of `channel` (4-cell code) as a codestream, for the engine's tests.
std::vector<std::uint8_t> ChannelCodestream(int channel, int seed) {
  return PictureCodestream({.channel = channel, .seed = seed});
}

// A view that keeps what the engine and the picture step told it.
struct RecordingView : EngineView {
  std::mutex m;
  std::vector<TileDraw> tiles;
  std::vector<std::pair<int, RecordTime>> times;
  std::vector<bool> standards;
  std::vector<std::uint32_t> qualities;
  // Runs once inside the next TileReady, as another thread's call would.
  std::function<void()> duringTile;
  void TileReady(const TileDraw& d) override {
    {
      // The lock ends with this block, before the callback runs. The callback can lead back into
      // TileReady, which would otherwise lock the same mutex twice on one thread.
      std::lock_guard l(m);
      tiles.push_back(d);
    }
    // The exchange empties duringTile before calling it, so a TileReady nested inside the callback
    // does not start it again.
    if (auto f = std::exchange(duringTile, {})) f();
  }
  void TimeText(int ch, const RecordTime& t) override {
    std::lock_guard l(m);
    times.emplace_back(ch, t);
  }
  void SetVideoStandard(bool pal) override { standards.push_back(pal); }
  void QualityText(std::uint32_t f) override { qualities.push_back(f); }
};

}  // namespace player_test

using namespace player_test;

namespace {

TEST(IsChannelOnPage, FollowsTheLayoutAndThePictureKind) {
  // In this table the page start is first rounded down to the picture's group, to an even channel
  // for a pair and to a multiple of four for a quad. Layouts 1 to 4 then span 1, 4, 9 and 16
  // channels. A pair with page 3 in layout 3 covers 2 to 10, so 10 is on and 11 is off. Layouts 0
  // and 5 show nothing.
  constexpr std::uint32_t pair = viewer::kPictureFlagPair, quad = viewer::kPictureFlagQuad;
  struct Case {
    int channel;
    std::uint32_t flags;
    int page, layout;
    bool on;
  };
  const Case cases[] = {
      {5, 0, 5, 1, true},      {4, 0, 5, 1, false},           {5, 0, 4, 2, true},
      {8, 0, 4, 2, false},     {3, 0, 4, 2, false},           {12, 0, 4, 3, true},
      {13, 0, 4, 3, false},    {15, 0, 0, 4, true},           {4, pair, 5, 1, true},
      {6, pair, 5, 1, false},  {4, pair, 3, 2, true},         {6, pair, 3, 2, false},
      {10, pair, 3, 3, true},  {11, pair, 3, 3, false},       {4, quad, 6, 1, true},
      {8, quad, 6, 2, false},  {3, quad, 6, 2, false},        {12, quad, 6, 3, true},
      {13, quad, 6, 3, false}, {9, pair | quad, 9, 1, false},  // both bits: a pair, base 8
      {0, 0, 0, 0, false},     {0, 0, 0, 5, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsChannelOnPage(c.channel, c.flags, c.page, c.layout), c.on)
        << c.channel << " flags " << c.flags << " page " << c.page << " layout " << c.layout;
}

TEST(PlanChannelTiles, DrawsOnlyThePageChannelsAtTheirKind) {
  constexpr std::uint32_t pair = viewer::kPictureFlagPair, quad = viewer::kPictureFlagQuad,
                          full = viewer::kPictureFlagFull;
  struct Case {
    int channel, layout, page;
    std::uint32_t lastFlags;
    bool woven;
    std::vector<TileDraw> draws;
  };
  // A draw names the tile, the channel whose stored picture fills it, and the part taken as x, y,
  // width and height. A pair gives left and right halves. A quad gives quarters in the order top
  // left, top right, bottom left, bottom right, so tile 6 of the group at 4 starts at (0, 120).
  // Tiles off the page are left out: the quad at 8 with page 9 gives three draws, not four. A
  // full-frame picture draws nothing until it is woven.
  const Case cases[] = {
      {5, 1, 5, 0, false, {{5, 5, {0, 0, 720, 240}}}},
      {4, 1, 5, 0, false, {}},
      {4, 1, 5, pair, false, {{5, 4, {360, 0, 360, 240}}}},
      {4, 1, 4, pair, false, {{4, 4, {0, 0, 360, 240}}}},
      {4, 1, 6, quad, false, {{6, 4, {0, 120, 360, 120}}}},
      {4, 1, 5, quad, false, {{5, 4, {360, 0, 360, 120}}}},
      {5, 1, 5, full, true, {{5, 5, {0, 0, 720, 480}}}},  // a woven frame fills its tile
      {4, 2, 4, pair, false, {{4, 4, {0, 0, 360, 240}}, {5, 4, {360, 0, 360, 240}}}},
      {5, 2, 4, pair, false, {}},  // odd channels are drawn with their even partner
      {8, 3, 9, pair, false, {{9, 8, {360, 0, 360, 240}}}},
      {0, 3, 9, pair, false, {}},  // channel 0 is not on the page of 9
      {4,
       2,
       4,
       quad,
       false,
       {{4, 4, {0, 0, 360, 120}},
        {5, 4, {360, 0, 360, 120}},
        {6, 4, {0, 120, 360, 120}},
        {7, 4, {360, 120, 360, 120}}}},
      {8, 3, 9, quad, false, {{9, 8, {360, 0, 360, 120}}, {10, 8, {0, 120, 360, 120}}, {11, 8, {360, 120, 360, 120}}}},
      {0, 3, 9, quad, false, {}},
      {3, 2, 0, full, false, {}},
      {3, 2, 0, full, true, {{3, 3, {0, 0, 720, 480}}}},
      {5, 2, 0, full, true, {}},  // off the page: never into another channel's tile
      {7, 3, 0, 0, false, {{7, 7, {0, 0, 720, 240}}}},
      {16, 4, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " layout " << c.layout << " page " << c.page
                                    << " flags " << c.lastFlags);
    // The settings are layout, page, the part's channel count, field lines and the channel's last
    // flags. The table lists layout before page in the same way, but the channel comes first
    // there.
    const TilePlan plan = PlanChannelTiles(c.channel, {c.layout, c.page, 16, 240, c.lastFlags}, c.woven);
    // Just the first plan.count entries belong to the plan, so the rest of draws is not compared.
    EXPECT_EQ(std::vector<TileDraw>(plan.draws.begin(), plan.draws.begin() + plan.count), c.draws);
  }
}

TEST(PlanChannelTiles, ChannelsBeyondThePartsCountDrawNothing) {
  // Layout 4 has room for channel 5, but a part of 4 channels does not have it. The line below
  // shows that the source height follows the field lines, 288 here instead of 240.
  EXPECT_EQ(PlanChannelTiles(5, {4, 0, 4, 240, 0}, false).count, 0);
  EXPECT_EQ(PlanChannelTiles(3, {4, 0, 4, 288, 0}, false).draws[0].source, (PictureRect{0, 0, 720, 288}));
}

// Fills each line with base plus its line number, so one byte of the output tells which field and
// line it came from.
std::vector<std::uint8_t> FieldOf(int lines, std::uint8_t base) {
  std::vector<std::uint8_t> f(std::size_t(lines) * kPictureLineBytes);
  for (int i = 0; i < lines; ++i) std::memset(&f[std::size_t(i) * kPictureLineBytes], base + i, kPictureLineBytes);
  return f;
}

TEST(WeaveFields, InterleavesTheFieldsFromTheFirstCodeLine) {
  for (const int codeLine : {3, 4}) {
    SCOPED_TRACE(codeLine);
    const auto first = FieldOf(20, 0), second = FieldOf(20, 100);
    std::vector<std::uint8_t> out(2 * 16 * kPictureLineBytes, 0xEE);
    WeaveFields(out, first, 20, second, 20, codeLine, 16);
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(out[std::size_t(2 * k) * kPictureLineBytes], codeLine + k) << k;
      // Looks at the last byte of the row, while the check above takes the first, so a row copied
      // short would show.
      EXPECT_EQ(out[std::size_t(2 * k + 1) * kPictureLineBytes + kPictureLineBytes - 1], 100 + codeLine + k) << k;
    }
  }
}

TEST(WeaveFields, LinesAFieldLacksAreBlackAndNothingIsWrittenPastTheOutput) {
  const auto first = FieldOf(10, 1), second = FieldOf(6, 101);
  std::vector<std::uint8_t> out(9 * kPictureLineBytes + 7, 0xEE);
  WeaveFields(out, first, 10, second, 6, 3, 8);
  EXPECT_EQ(out[0], 4);                         // first-field line 3
  EXPECT_EQ(out[5 * kPictureLineBytes], 106);   // second-field line 5, its last
  EXPECT_EQ(out[7 * kPictureLineBytes], 0);     // second-field line 6: black
  EXPECT_EQ(out[8 * kPictureLineBytes], 8);     // first-field line 7
  EXPECT_EQ(out[9 * kPictureLineBytes], 0xEE);  // no whole line fits: untouched
}

// The picture step with a recording view and the controls of a 16-channel part.
class DecodeAndShow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveOpjCompress()) GTEST_SKIP() << "opj_compress is not installed";
    // Layout 4 shows sixteen channels, so a test meets the page rule only when it narrows the
    // layout itself.
    controls.layout = 4;
    controls.fieldLines = 240;
  }
  CurrentRecord Record(std::uint32_t channel, std::uint32_t flags, std::uint32_t model = viewer::kDvrModelGen3Ch16) {
    CurrentRecord r;
    r.channel = channel;
    r.pictureFlags = flags;
    r.modelCode = model;
    r.videoStandard = viewer::kVideoStandardNtsc;
    // The channel number doubles as the seconds, which lets a test tell whose record a stored time
    // came from.
    r.time = {2026, 12, 19, 6, 30, std::uint8_t(channel)};
    return r;
  }
  int Show(const CurrentRecord& r, const PictureKind& s, FieldKind kind = kFirstField) {
    const auto cs = PictureCodestream(s);
    EXPECT_FALSE(cs.empty());
    return pictures.DecodeAndShowPicture(r, false, kind, cs);
  }
  // Takes the picture lock itself, so it is called while the test holds none. The offset of 4
  // bytes is the second pixel of the line.
  std::uint8_t StoredGrey(int ch, int line) {
    auto lock = pictures.Lock();
    return pictures.Channel(ch).pixels[std::size_t(line) * kPictureLineBytes + 4];
  }

  PlaybackControls controls;
  RecordingView view;
  FramePictures pictures{controls, view};
};

TEST_F(DecodeAndShow, PlainPictureIsFiledUnderItsPaintedChannelWithoutItsCodeLines) {
  // The record says channel 2; the pixels say 9: the pixels decide.
  ASSERT_EQ(Show(Record(2, 0), {.channel = 9, .seed = 1}), 1);
  EXPECT_EQ(view.tiles, (std::vector<TileDraw>{{9, 9, {0, 0, 720, 240}}}));
  ASSERT_EQ(view.times.size(), 1u);
  EXPECT_EQ(view.times[0].first, 9);
  // The seconds are 2, from the record, although the picture was filed under 9: the pixels decide
  // the channel, and the time stays the record's.
  EXPECT_EQ(view.times[0].second, (RecordTime{2026, 12, 19, 6, 30, 2}));
  EXPECT_EQ(pictures.DrawnMask(), 1u << 9);
  const PictureKind picture{.channel = 9, .seed = 1};
  EXPECT_EQ(StoredGrey(9, 0), RowGrey(picture, 3));
  EXPECT_EQ(StoredGrey(9, 100), RowGrey(picture, 103));
}

TEST_F(DecodeAndShow, Generation2PicturesCarryThe27GroupCodeAndDropFourLines) {
  const PictureKind picture{.channel = 13, .code27 = true, .seed = 2};
  ASSERT_EQ(Show(Record(0, 0, viewer::kDvrModelGen2Ch16), picture), 1);
  EXPECT_EQ(pictures.LastDecodedChannel(), 13);
  // Row 4 is the first with a grey, 20 + (4 + 74) % 100 = 98. Dropping three lines instead of four
  // would leave 0 here.
  EXPECT_EQ(StoredGrey(13, 0), RowGrey(picture, 4));
}

TEST_F(DecodeAndShow, PicturesOffThePageOrOfNoChannelAreLeftOut) {
  controls.layout = 1;
  controls.pageStart = 0;
  EXPECT_EQ(Show(Record(3, 0), {.channel = 3}), 0);
  controls.layout = 4;
  // Record channels 16 and 255 are refused even though the pixels carry a valid channel 3. The
  // painted code does not rescue such a record.
  EXPECT_EQ(Show(Record(16, 0), {.channel = 3}), 0);
  EXPECT_EQ(Show(Record(255, 0), {.channel = 3}), 0);
  EXPECT_TRUE(view.tiles.empty());
  EXPECT_EQ(pictures.DrawnMask(), 0u);
}

TEST_F(DecodeAndShow, PicturesOfAnotherWidthOrTooTallAreRefused) {
  // The first two fail on width, which has to be 720, and the last on its 400 lines.
  for (const auto& [w, h] : {std::pair{640, 243}, {704, 240}, {720, 400}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    EXPECT_EQ(Show(Record(1, 0), {.width = w, .height = h, .channel = 1}), 0);
  }
  const std::vector<std::uint8_t> junk(4000, 0x5A);
  EXPECT_EQ(pictures.DecodeAndShowPicture(Record(1, 0), false, kFirstField, junk), 0);
  EXPECT_EQ(pictures.DrawnMask(), 0u);
}

TEST_F(DecodeAndShow, AChannelWhoseTileIsBeingDrawnIsNotOverwritten) {
  // While the flag is set, the new picture is turned away and not kept for later; it has to be
  // shown again once the flag is cleared.
  pictures.SetDrawingBusy(6, true);
  EXPECT_EQ(Show(Record(6, 0), {.channel = 6}), 0);
  pictures.SetDrawingBusy(6, false);
  EXPECT_EQ(Show(Record(6, 0), {.channel = 6}), 1);
}

TEST_F(DecodeAndShow, APaintRedrawsItsTilesWhileTheEngineHandsItsOwnOver) {
  ASSERT_EQ(Show(Record(2, 0), {.channel = 2}), 1);
  ASSERT_EQ(Show(Record(5, 0), {.channel = 5}), 1);
  view.tiles.clear();
  // The paint's redraw of channel 5 comes while the engine hands over channel 2.
  view.duringTile = [&] { pictures.RedrawChannelTile(5); };
  // Channel 2 is noted before its callback asks for channel 5, hence the order below.
  // RedrawChannelTile gets through during a hand-over, while DrawChannelTile, tried next, does
  // not.
  pictures.DrawChannelTile(2);
  EXPECT_EQ(view.tiles, (std::vector<TileDraw>{{2, 2, {0, 0, 720, 240}}, {5, 5, {0, 0, 720, 240}}}));
  // Two of the engine's own hand-overs do not overlap: the inner one is skipped.
  view.tiles.clear();
  view.duringTile = [&] { pictures.DrawChannelTile(5); };
  pictures.DrawChannelTile(2);
  EXPECT_EQ(view.tiles, (std::vector<TileDraw>{{2, 2, {0, 0, 720, 240}}}));
}

TEST_F(DecodeAndShow, PairGivesItsPartnerTheFlagsAndTimeAndDrawsBothHalves) {
  controls.layout = 2;
  controls.pageStart = 4;
  ASSERT_EQ(Show(Record(5, viewer::kPictureFlagPair), {.channel = 5}), 1);  // code 5 rounds down to 4
  EXPECT_EQ(view.tiles, (std::vector<TileDraw>{{4, 4, {0, 0, 360, 240}}, {5, 4, {360, 0, 360, 240}}}));
  // Channel data is read under the lock, which is held to the end of the test so that the
  // references stay guarded.
  auto lock = pictures.Lock();
  EXPECT_EQ(pictures.Channel(5).pictureFlags, viewer::kPictureFlagPair);
  EXPECT_EQ(pictures.Channel(5).time, pictures.Channel(4).time);
}

TEST_F(DecodeAndShow, QuadIsStoredFromFirstFieldsOnlyExceptOnTheSixteenChannelGeneration2Model) {
  struct Case {
    std::uint32_t model;
    FieldKind kind;
    bool stored;
  };
  const Case cases[] = {{viewer::kDvrModelGen3Ch16, kFirstField, true},
                        {viewer::kDvrModelGen3Ch16, kSecondField, false},
                        {viewer::kDvrModelGen3Ch16, kOtherField, false},
                        {viewer::kDvrModelGen2Ch16, kSecondField, true},
                        {viewer::kDvrModelGen2Ch8, kSecondField, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.model << " kind " << int(c.kind));
    // A fresh picture store for each case, so a stored mark from one cannot show up in the next.
    PlaybackControls ctl;
    RecordingView v;
    FramePictures p(ctl, v);
    const bool gen2 = viewer::DvrModelGeneration(c.model) == 2;
    // The painted code has to match the model: the 27-group code for generation 2, the 4-cell code
    // otherwise.
    const auto cs = PictureCodestream({.channel = 9, .code27 = gen2, .seed = 3});
    CurrentRecord r = Record(9, viewer::kPictureFlagQuad, c.model);
    // The result is 1 even when the quad is not stored, so the frame state below is what tells the
    // cases apart. Channel 9 belongs to the group 8 to 11, and its state is kept at 8.
    ASSERT_EQ(p.DecodeAndShowPicture(r, false, c.kind, cs), 1);
    auto lock = p.Lock();
    EXPECT_EQ((p.Channel(8).frameState & kFrameQuadStored) != 0, c.stored);
    EXPECT_EQ(p.Channel(11).time, r.time);  // the whole group of four has the time
  }
}

TEST_F(DecodeAndShow, FieldsAreWovenOnlyFromAFirstAndASecondOfTheSameChannel) {
  const PictureKind first{.channel = 2, .seed = 4}, second{.channel = 2, .seed = 5}, other{.channel = 3, .seed = 6};
  const CurrentRecord r2 = Record(2, viewer::kPictureFlagFull), r3 = Record(3, viewer::kPictureFlagFull);
  // A second field alone is dropped.
  ASSERT_EQ(Show(r2, second, kSecondField), 1);
  EXPECT_TRUE(view.tiles.empty());
  // First, then a second of another channel: nothing woven.
  Show(r2, first, kFirstField);
  // The mismatch also uses up the waiting first field: the second field of channel 2 that follows
  // finds no partner, and nothing is drawn.
  Show(r3, other, kSecondField);
  Show(r2, second, kSecondField);
  EXPECT_TRUE(view.tiles.empty());
  // First and second of channel 2: one full frame, lines interleaved from line 3.
  Show(r2, first, kFirstField);
  Show(r2, second, kSecondField);
  ASSERT_EQ(view.tiles, (std::vector<TileDraw>{{2, 2, {0, 0, 720, 480}}}));
  auto lock = pictures.Lock();
  const ChannelPicture& c = pictures.Channel(2);
  // A negative height marks a bitmap stored from the top row down, the order in which the lines
  // are woven.
  EXPECT_EQ(c.format.bmiHeader.biHeight, -480);
  // 5760 bytes are two lines of 720 pixels at 4 bytes, one from each field, and there are 240 such
  // pairs.
  EXPECT_EQ(c.format.bmiHeader.biSizeImage, 240u * 5760u);
  // The last index, 239, reads row 242, the final one of the 243 decoded. At k = 1 the two fields
  // differ clearly: row 4 has grey 72 with seed 4 and 109 with seed 5.
  for (const int k : {0, 1, 100, 239}) {
    EXPECT_EQ(c.pixels[std::size_t(2 * k) * kPictureLineBytes], RowGrey(first, 3 + k)) << k;
    EXPECT_EQ(c.pixels[std::size_t(2 * k + 1) * kPictureLineBytes], RowGrey(second, 3 + k)) << k;
  }
  // Field lines past the 243 decoded ones come out black.
  EXPECT_EQ(c.pixels[std::size_t(2 * 240) * kPictureLineBytes], 0);
}

TEST_F(DecodeAndShow, TheVideoStandardSwitchesOncePerChange) {
  const std::uint32_t ntsc = viewer::kVideoStandardNtsc, pal = viewer::kVideoStandardPal;
  // Seven records lead to three calls. The first NTSC record changes nothing, and neither does a
  // repeated standard.
  for (const std::uint32_t standard : {ntsc, pal, pal, 0x12345678u, ntsc, ntsc, pal}) {
    CurrentRecord r = Record(1, 0);
    r.videoStandard = standard;
    // 291 lines are the 288 of a PAL field plus three code lines.
    Show(r, {.height = 291, .channel = 1});
  }
  EXPECT_EQ(view.standards, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(controls.fieldLines.load(), 288);
}

TEST_F(DecodeAndShow, TheExportChannelIsHandedOverWithItsCrop) {
  struct Export : RecordingView {
    // Channel, crop, font value and pixel byte count of each picture handed over.
    std::vector<std::tuple<int, PictureRect, int, std::size_t>> frames;
    void ExportFrame(int ch, const RecordTime& /*unused*/, PictureRect crop, int font, std::span<const std::uint8_t> px,
                     int /*unused*/, int /*unused*/) override {
      frames.emplace_back(ch, crop, font, px.size());
    }
  } v;
  FramePictures p(controls, v);
  p.SetExport(true, 5, 720, 480);
  ASSERT_EQ(p.DecodeAndShowPicture(Record(4, viewer::kPictureFlagPair), false, kFirstField,
                                   PictureCodestream({.channel = 4})),
            1);
  // Channel 6 is the third of the quad group 4 to 7, so its crop is the bottom left quarter. The
  // smaller export size brings the font value down from 25 to 20.
  p.SetExport(true, 6, 352, 240);
  p.DecodeAndShowPicture(Record(4, viewer::kPictureFlagQuad), false, kFirstField, PictureCodestream({.channel = 4}));
  p.DecodeAndShowPicture(Record(4, 0), false, kFirstField, PictureCodestream({.channel = 4}));  // not channel 6
  ASSERT_EQ(v.frames.size(), 2u);
  // The frame is reported as channel 5 with the right half as its crop, though the picture was
  // filed under 4. The byte count is three quarters of the channel buffer: three bytes per pixel
  // instead of four.
  EXPECT_EQ(v.frames[0], std::tuple(5, PictureRect{360, 0, 360, 240}, 25, kChannelPictureBytes / 4 * 3));
  EXPECT_EQ(std::get<1>(v.frames[1]), (PictureRect{0, 120, 360, 120}));
  EXPECT_EQ(std::get<2>(v.frames[1]), 20);
}

}  // namespace
