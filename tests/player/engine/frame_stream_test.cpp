// The frame-stream engine: its pure steps as tables, then whole parts built
// here record by record, played on the test's thread with a manual clock
// (the order of the headers read, the frame times, the tiles), damaged
// parts, and the thread stopped in each of its stages.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/bytes.h"
#include "platform/testing/manual_clock.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"
#include "player/engine/frame_stream_reader.h"
#include "player/engine/mapped_file_reader.h"
#include "tests/player/backup_writer_peer.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"

using namespace player;

namespace player_test {
std::vector<std::uint8_t> ChannelCodestream(int channel, int seed);
bool HaveOpjCompress();
}  // namespace player_test

namespace {

using viewer::kDvrModelGen2Ch8;
using viewer::kDvrModelGen3Ch16;
using viewer::kDvrModelGen3Ch8;

// ---- pure steps ----

TEST(FrameStreamSteps, GroupSizesOfZeroAndOneArePacedAsTwo) {
  // Only the low byte of the word counts: 0x105 gives 5, while 0x100 has a low byte of 0 and is
  // therefore raised to 2 like any other size below two.
  const std::pair<std::uint32_t, int> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {0x105, 5}, {0x100, 2}};
  for (const auto& [byte, s] : cases) EXPECT_EQ(EffectiveGroupSize(byte), s) << byte;
}

TEST(FrameStreamSteps, SeenChannelsFollowThePictureSpanAndSkipChannelBytesOf16OrMore) {
  // The bits run from the picture's first channel over one, two or four channels: channel 3 as a
  // pair sets bits 3 and 4 (0x18), channel 4 as a quad sets bits 4 to 7 (0xF0). With both flags
  // set the pair wins, giving 0x30. Only the first channel is held to the limit of 16, so a quad
  // at 15 still reaches bit 18.
  constexpr std::uint32_t pair = viewer::kPictureFlagPair, quad = viewer::kPictureFlagQuad;
  struct Case {
    std::uint32_t channel, flags, bits;
  };
  // clang-format off
  const Case cases[] = {{3, 0, 0x8},       {3, pair, 0x18},      {4, quad, 0xF0}, {4, pair | quad, 0x30},
                        {15, quad, 0x78000}, {16, 0, 0},         {40, pair, 0},   {0xFFFFFFFF, quad, 0}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SeenChannelBits(c.channel, c.flags), c.bits) << c.channel << " " << c.flags;
}

TEST(FrameStreamSteps, FastForwardIsFourfoldOnlyOnEightAndSixteenChannelGenerationsOneAndThree) {
  for (const std::uint32_t m : viewer::kDvrModelCodes) {
    // The expected value is worked out from the generation and channel count of each code in the
    // table, so a model code added there is checked here without a new case.
    const bool fourfold = viewer::DvrModelGeneration(m) != 2 && viewer::DvrModelChannelCount(m) != 4;
    EXPECT_EQ(FastForwardFourfold(m), fourfold) << std::hex << m;
  }
}

TEST(FrameStreamSteps, SliderPositionsMapToSectorsOfThePartAndBack) {
  // The span after the 65536-byte head is 710 slider steps of exactly 1024 bytes, so the expected
  // positions can be written down directly and already lie on sectors. Values outside 0 to 710 are
  // clamped to the ends. The last case has an uneven end: 12345 bytes past the 5 x 4 GiB mark are
  // rounded down to 12288, which is 24 sectors.
  const std::int64_t last = 65536 + 710 * 1024;
  struct Case {
    std::int32_t seek;
    std::int64_t last, pos;
  };
  // clang-format off
  const Case cases[] = {{0, last, 65536}, {710, last, last}, {355, last, 65536 + 355 * 1024},
                        {1, last, 65536 + 1024}, {-5, last, 65536}, {5000, last, last},
                        {300, 1000, 65536},  // a part shorter than its head area
                        {710, (std::int64_t(5) << 32) + 12345, ((std::int64_t(5) << 32) + 12345) / 512 * 512}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SliderSeekPosition(c.seek, c.last), c.pos) << c.seek << " " << c.last;

  // The result is the share of the part times 710, with the fraction dropped: 6 of 8 gives 532.5
  // and so 532. A position past the end stays at 710. For a part shorter than 100 bytes the result
  // is 0, although 50 of 99 as a plain ratio would be 358.
  struct Back {
    std::int64_t u, last;
    int slider;
  };
  // clang-format off
  const Back backs[] = {{0, 100000, 0},       {50000, 100000, 355},  {100000, 100000, 710}, {200000, 100000, 710},
                        {50, 99, 0},          {-4096, 100000, 0},    // no division by zero, nothing negative
                        {std::int64_t(6) << 32, std::int64_t(8) << 32, 532}};
  // clang-format on
  for (const Back& b : backs) EXPECT_EQ(SliderFromPosition(b.u, b.last), b.slider) << b.u << " " << b.last;
}

TEST(FrameStreamSteps, BackwardStepsFollowTheSectorLinksOrFallBack) {
  // With both sector numbers present, the step is their difference counted from the header: 140 -
  // 100 = 40 sectors back. If either is 0 the step is 128 KiB back from u, rounded down to a
  // sector: 1'020'480 - 131'072 = 889'408, which becomes 889'344. The last case checks that the
  // byte offsets keep their full 64 bits.
  struct Case {
    std::int64_t header, u;
    std::uint64_t prev, own;
    std::int64_t back;
  };
  // clang-format off
  const Case cases[] = {
      {1'000'000, 1'020'480, 100, 140, 1'000'000 - 40 * 512},
      {1'000'000, 1'020'480, 0, 140, (1'020'480 - 131072) / 512 * 512},
      {1'000'000, 1'020'480, 100, 0, (1'020'480 - 131072) / 512 * 512},
      {1'000'000, 1'020'480, 180, 140, 1'000'000 + 40 * 512},  // a link forward: outside, as the caller judges
      {100'000, 100'000, 1, 0xFFFFFFFFFFFFull, -(std::int64_t(1) << 52)},  // saturates, never wraps
      {std::int64_t(5) << 32, (std::int64_t(5) << 32) + 8192, (5ull << 23) - 40, 5ull << 23,
       (std::int64_t(5) << 32) - 40 * 512},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(BackwardStepPosition(c.header, c.u, c.prev, c.own), c.back) << c.header << " " << c.prev << " " << c.own;
}

TEST(FrameStreamSteps, AStepBackNeverLeavesThePartsStart) {
  // The sector difference is used as long as own is not below previous: 120 - 100 = 20 sectors.
  // Otherwise the step is twice the picture length less one, rounded down to 512: 2 x 700 - 1 =
  // 1399 gives 1024. The last link alone would lead to 70'000 - 256'000 = -186'000, so the
  // expected result is the part's start at 65536.
  struct Case {
    std::int64_t header;
    std::uint64_t prev, own;
    std::uint32_t length;
    std::int64_t back;
  };
  // clang-format off
  const Case cases[] = {
      {200'000, 100, 120, 5000, 200'000 - 20 * 512},
      {200'000, 0, 0, 5000, 200'000 - 9728},       // (2 x 5000 - 1) down to 512
      {200'000, 130, 120, 700, 200'000 - 1024},    // own below previous: by the picture length
      {70'000, 0, 0, 0x7FFFFFFF, 65536},           // far before the start: the start
      {70'000, 0, 500, 0, 65536},                  // the first record's link to nothing
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(StepBackPosition(c.header, c.prev, c.own, c.length), c.back) << c.header << " " << c.own;
}

TEST(FrameStreamSteps, LateSkipsCountWholeGroupsWithoutOverflow) {
  // A group lasts s x msPerRecord, and only whole groups of lateness count. For 64 ms at 16 ms a
  // record and two records a group, that is 64 / 32 = 2 groups, so 2 x 2 records x 39 sectors x
  // 512 = 79'872 bytes. 31 ms is below one group and skips nothing. The sign of the lateness does
  // not change the result.
  struct Case {
    double lateMs, msPerRecord;
    int s;
    std::uint32_t lenMinus1;
    std::int64_t bytes;
  };
  // clang-format off
  const Case cases[] = {
      {0, 16, 2, 39, 0},
      {31, 16, 2, 39, 0},                      // less than a group
      {64, 16, 2, 39, 2 * 2 * 39 * 512},       // two groups
      {100, 20, 3, 10, 3 * 1 * 10 * 512},
      {1e30, 16, 2, 100, std::int64_t(1) << 52},  // saturates instead of wrapping
      {std::nan(""), 16, 2, 5, 0},
      {500, 0, 2, 5, 0},                       // no divisor: nothing
      {-64, 16, 2, 39, 2 * 2 * 39 * 512},      // the backward form passes its lateness negated
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(LateSkipBytes(c.lateMs, c.msPerRecord, c.s, c.lenMinus1), c.bytes) << c.lateMs;
}

TEST(FrameStreamSteps, TheCodestreamEndIsSearchedFrom32BytesBeforeThePicturesEndInsideTheBody) {
  // Two end markers, so that the index returned tells where the search began.
  std::vector<std::uint8_t> body(600, 0);
  body[100] = 0xFF, body[101] = 0xD9;
  body[500] = 0xFF, body[501] = 0xD9;
  struct Case {
    std::uint32_t length;
    std::ptrdiff_t at;
  };
  // The search starts at length - 32, or at 0 for shorter lengths. A length of 132 starts at 100
  // and still meets the first marker; 133 starts at 101, on its second byte, and finds the next
  // one at 500. From 568 on there is no marker left, and a start beyond the body must return -1
  // without reading there.
  const Case cases[] = {{120, 100}, {132, 100}, {133, 500}, {10, 100}, {0, 100}, {600, -1}, {0xFFFFFFFF, -1}};
  for (const Case& c : cases) EXPECT_EQ(FindCodestreamEnd(body, c.length), c.at) << c.length;
  body[599] = 0xFF;  // a marker cut at the end of the bytes read is no marker
  // The ten bytes left here end in a lone 0xFF, so a search that looks for the second byte would
  // read past the span.
  EXPECT_EQ(FindCodestreamEnd(std::span(body).subspan(590), 0), -1);
  EXPECT_EQ(FindCodestreamEnd({}, 0), -1);
}

TEST(FrameStreamSteps, TheRecordHeaderCopyCarriesTheWordsAsThePlayerUsesThem) {
  std::vector<std::uint8_t> h(512, 0);
  // clang-format off
  const std::pair<std::size_t, std::uint32_t> words[] = {
      {0, 0xFFFFFFFB}, {4, 0x30016}, {12, 4},    {44, 1},       {48, 7},    {52, 1},   {56, 9},
      {60, 5000},      {64, 20},     {72, 0x303}, {92, 5},      {96, 30},   {100, 12}, {116, 59},
      {128, 0x3000004}, {132, 0x20}, {188, 0xFFFF0000}, {208, 0x8000 | 40}, {212, 77}, {216, 0x10005}};
  // clang-format on
  for (const auto& [at, v] : words) plat::WriteLe32At(h, at, v);
  // Sector numbers are stored as a high word followed by a low word: 1 at +52 and 9 at +56 make
  // 2^32 + 9. The descriptor 0x8000 | 40 at +208 says that 4 x 40 = 160 bytes of the stored
  // picture length belong to audio. The group size keeps only the low byte of 0x303.
  CurrentRecord r;
  ASSERT_TRUE(ParseRecordHeader(h, r));
  EXPECT_EQ(r.prevSector, (1ull << 32) + 7);
  EXPECT_EQ(r.sector, (1ull << 32) + 9);
  EXPECT_EQ(r.pictureLength, 5000u - 160u);  // the audio part taken off
  EXPECT_EQ(r.groupSize, 3u);
  EXPECT_EQ(r.time, (RecordTime{2026, 12, 0, 0, 0, 59}));
  EXPECT_EQ(r.words184[1], 0xFFFF0000u);
  EXPECT_DOUBLE_EQ(r.fieldMs, 16.6666);
  // A header one byte short of 512 is refused rather than read past its end.
  EXPECT_FALSE(ParseRecordHeader(std::span(h).first(511), r));
}

// ---- parts built here ----

struct Rec {
  // The defaults make a plain picture record. Tests override single fields with designated
  // initializers, which must follow the declaration order, so moving a field here stops those
  // tests from compiling.
  std::uint32_t channel = 0, flags = 0, groupSize = 1, interval = 2, model = kDvrModelGen3Ch16;
  std::uint32_t standard = viewer::kVideoStandardNtsc;
  std::uint8_t field = 0xF0;
  std::vector<std::uint8_t> codestream{};  // empty: a stand-in that ends in FF D9 and decodes to nothing
  // With the one-sector header the default record is 40 sectors, or 20'480 bytes. Many expected
  // offsets below, and the read size the thread test blocks on, follow from this number.
  std::uint32_t bodySectors = 39;          // at least, after the header
  // Only the number written in the header changes. Add still stores the real body, so the offsets
  // of the later records stay right even when this one lies.
  std::optional<std::uint32_t> sectors{};  // the header's record length, when it lies
  std::optional<std::uint32_t> pictureLength{};
  // With 0x8000 | n the record holds a picture and, at the end of its body, 1024 bytes of audio; n
  // adds 4 x n bytes to the stored picture length. With 0xC000 the body is the audio block alone.
  std::uint32_t audio = 0, audioSeq = 0, lanes = 0xF;  // descriptor +208; 0xC000 | n: audio-only
  std::uint8_t audioFill = 0;
  // When false, the previous-sector words are written as 0, as they are for the first record.
  bool linked = true;
  std::uint32_t word136 = 0;
};

// A part in memory: the head area, then records one after the other.
struct Part {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536, 0);
  // The header offset of each record in the order added. Tests turn these into indices, and some
  // push or keep an offset that the bytes no longer back up.
  std::vector<std::int64_t> at;
  // The sector number of the record added last, which the next one stores as its link. A test can
  // overwrite it to plant a false link.
  std::uint64_t prevOwn = 0;

  // Appends one record and returns the offset of its header. The body is built first because the
  // header carries its size, then both are appended and the link state is moved on, so the records
  // sit back to back on sector boundaries.
  std::int64_t Add(const Rec& r) {
    const std::int64_t pos = std::int64_t(bytes.size());
    const bool audioOnly = (r.audio & 0xF000) == 0xC000;
    std::vector<std::uint8_t> data;  // as stored, after the header
    if (audioOnly) {
      // An audio-only body is two sectors whatever bodySectors says, which makes the record three
      // sectors long.
      data.assign(1024, r.audioFill);
    } else {
      std::vector<std::uint8_t> cs = r.codestream;
      if (cs.empty()) {
        // 300 filler bytes and the two marker bytes give the 302 that is used as the picture
        // length further down; the two must change together.
        cs.assign(300, 0x11);
        cs.push_back(0xFF), cs.push_back(0xD9);
      }
      // clang-format off
      std::uint8_t sub[16] = {r.field, 0xFF, 0xFF, 0xFF};  // as stored: the field byte first
      data.insert(data.end(), sub, sub + 16);
      // clang-format on
      const std::size_t csAt = data.size();
      data.insert(data.end(), cs.begin(), cs.end());
      // The swap works on whole 32-bit words, so the codestream is padded to a multiple of four
      // first. The 16 bytes before it are left out of the swap because they are stored in their
      // own order.
      data.resize((data.size() + 3) / 4 * 4, 0);
      viewer::SwapWordBytes(data.data() + csAt, data.size() - csAt);
      // The body must hold the picture data and, if there is any, the audio block, but is at least
      // bodySectors long. It is then rounded up to whole sectors, since the header can only state
      // its length in sectors.
      std::size_t size = std::max<std::size_t>(data.size() + ((r.audio & 0xF000) == 0x8000 ? 1024 : 0),
                                               std::size_t(r.bodySectors) * 512);
      size = (size + 511) / 512 * 512;
      data.resize(size, 0);
      // The audio goes into the last 1024 bytes of the finished body, so this has to follow the
      // final resize. The size above reserved that room, and the picture data is not overwritten.
      if ((r.audio & 0xF000) == 0x8000) std::fill(data.end() - 1024, data.end(), r.audioFill);
    }
    const std::uint32_t sectors = std::uint32_t(1 + data.size() / 512);
    std::vector<std::uint8_t> h(512, 0);
    // The stored sector numbers run 7 ahead of the real ones. Only the difference between two of
    // them is meaningful, so an engine that took a link for an absolute position would land in the
    // wrong place and fail the backward tests.
    const std::uint64_t own = std::uint64_t(pos) / 512 + 7;
    const std::uint32_t length = r.codestream.empty() ? 302 : std::uint32_t(r.codestream.size());
    // clang-format off
    const std::pair<std::size_t, std::uint32_t> words[] = {
        {0, 0xFFFFFFFA}, {4, r.model}, {12, r.interval},
        {44, std::uint32_t((r.linked ? prevOwn : 0) >> 32)}, {48, std::uint32_t(r.linked ? prevOwn : 0)},
        {52, std::uint32_t(own >> 32)}, {56, std::uint32_t(own)},
        {60, r.pictureLength.value_or(length + ((r.audio & 0xF000) == 0x8000 ? 4 * (r.audio & 0xFF) : 0))},
        {64, r.sectors.value_or(sectors)}, {72, r.groupSize}, {92, r.channel}, {96, 30}, {100, 12},
        {104, 19}, {108, 6}, {112, 30}, {116, std::uint32_t(at.size() % 60)}, {128, r.flags},
        {136, r.word136}, {188, r.standard}, {208, r.audio}, {212, r.audioSeq}, {216, r.lanes}};
    // clang-format on
    for (const auto& [o, v] : words) plat::WriteLe32At(h, o, v);
    bytes.insert(bytes.end(), h.begin(), h.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    prevOwn = own;
    at.push_back(pos);
    return pos;
  }
  Part& Many(int n, Rec r) {
    for (int i = 0; i < n; ++i) Add(r);
    return *this;
  }
  // Needs at least one record: on an empty list this is undefined.
  std::int64_t Last() const { return at.back(); }
  int IndexAt(std::int64_t pos) const {
    const auto it = std::find(at.begin(), at.end(), pos);
    return it == at.end() ? -1 : int(it - at.begin());
  }
};

// Logs the offsets of the 512-byte reads (the header reads).
class LoggingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  // The position is noted before the base class reads, since the read moves it on. The size alone
  // decides what counts as a header read, so attempts at offsets without a record are logged too.
  std::size_t Read(void* out, std::size_t n) override {
    if (n == 512) {
      std::lock_guard l(m);
      headerReads.push_back(std::int64_t(Position()));
    }
    return MemorySource::Read(out, n);
  }
  // Leaves the bytes in place and only notes the call, so a test can check that the engine let go
  // of its source.
  void Unmap() override { unmapped = true; }
  std::mutex m;
  std::vector<std::int64_t> headerReads;
  bool unmapped = false;
};

// Notes what the engine tells its view, in order, and answers the question for the next part with
// a fixed value. The clock may be null, as in the thread tests, and the tiles are then stamped 0.
struct StreamView : EngineView {
  explicit StreamView(plat::testing::ManualClock* c) : clock(c) {}
  plat::testing::ManualClock* clock;
  std::mutex m;
  std::vector<std::pair<TileDraw, std::int64_t>> tiles;  // with the clock's time
  std::vector<PlayState> states, asks;
  std::vector<std::string> messages;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> audio;  // kind, first byte
  int startButtons = 0, endButtons = 0, fileList = 0;
  bool answer = false;
  std::function<void()> onAsk;
  void TileReady(const TileDraw& d) override {
    std::lock_guard l(m);
    tiles.emplace_back(d, clock ? clock->NowMs() : 0);
  }
  void PlayStateSet(PlayState s) override {
    std::lock_guard l(m);
    states.push_back(s);
  }
  void ShowStartButtons() override { ++startButtons; }
  void ShowEndButtons() override { ++endButtons; }
  void EnableFileList() override { ++fileList; }
  void ShowMessage(std::string_view t) override {
    std::lock_guard l(m);
    messages.emplace_back(t);
  }
  // The first byte is enough to tell blocks apart, because Add fills a whole block with one value.
  // An empty block is noted as 0.
  void AudioBlock(const AudioBlockRef& b) override { audio.emplace_back(b.kind, b.block.empty() ? 0 : b.block[0]); }
  bool AskNextPart(PlayState s) override {
    asks.push_back(s);
    // The callback runs inside the engine's call and before the answer is read, so a test can
    // change the controls, or the answer itself, in the middle of a pass.
    if (onAsk) onAsk();
    return answer;
  }
};

// Stuck means that the allowed number of passes went by without an end or a pause, which is how a
// hang shows up on the test's own thread.
enum class Outcome { Ended, Paused, Stuck };

// One engine on the test's thread over a source: the clock moves only by
// the engine's sleeps. The source is the caller's, read from `from` on.
struct Harness {
  // The parameters point at members of this same object, so a harness has to stay where it was
  // built. The sleep function notes the length and moves the manual clock by it, which makes the
  // tile times exact and lets long waits pass at once.
  Harness(FrameSource& source, PlayState state, std::int64_t last, std::uint64_t from) : source(source), from(from) {
    c.playState = state;
    c.run = 1;
    params = {&c, last, 16, "", &view, &pictures, &source, [this](int ms) {
                sleeps.push_back(ms);
                clock.Advance(ms);
              }};
  }
  // The engine is made on first use, not in the constructor. In the derived players the source is
  // a member that is built after this base, so until then only its address may be kept. It also
  // lets a test set the controls before Begin runs.
  FrameStreamEngine& Engine() {
    if (!engine) {
      source.Seek(from);
      engine.emplace(params);
      engine->Begin();
    }
    return *engine;
  }
  // Passes until the engine ends or pauses; a bounded number of them.
  Outcome Play(int maxPasses = 200000) {
    // End is called here only when a pass reports the end. After a pause or a stuck run the engine
    // is still open, and the caller can look at its position.
    FrameStreamEngine& e = Engine();
    for (int i = 0; i < maxPasses; ++i) {
      if (!e.Pass()) {
        e.End();
        return Outcome::Ended;
      }
      if (c.playState == kPlayPause) return Outcome::Paused;
    }
    return Outcome::Stuck;
  }
  // The headers of the records whose bodies were read, passing until `done`.
  std::vector<std::uint64_t> BodiesRead(const std::function<bool()>& done, int maxPasses = 100000) {
    // While the engine is about to read a body it stands just behind the 512-byte header, so the
    // header's offset is the position less 512. Several passes in that stage for one record count
    // once. This needs no logging source and so works with any of them.
    FrameStreamEngine& e = Engine();
    std::vector<std::uint64_t> headers;
    for (int i = 0; i < maxPasses && !done() && e.Pass(); ++i)
      if (e.CurrentStage() == FrameStreamEngine::kReadBody) {
        const std::uint64_t h = std::uint64_t(e.Position()) - 512;
        if (headers.empty() || headers.back() != h) headers.push_back(h);
      }
    return headers;
  }
  std::vector<std::int64_t> TileTimes() const {
    std::vector<std::int64_t> t;
    for (const auto& [d, ms] : view.tiles) t.push_back(ms - startMs);
    return t;
  }

  FrameSource& source;
  std::uint64_t from;
  plat::testing::ManualClock clock;
  // Taken when the harness is built, so the member order matters: the clock must come before it,
  // and the controls and the view before the pictures that refer to them.
  std::int64_t startMs = clock.NowMs();
  PlaybackControls c;
  StreamView view{&clock};
  FramePictures pictures{c, view};
  PlaybackThreadParams params;
  std::optional<FrameStreamEngine> engine;
  std::vector<int> sleeps;
};

// A part built here, its header reads logged.
struct Player : Harness {
  // A negative `last` stands for the offset of the part's last record. The part is kept by
  // reference and must outlive the player.
  explicit Player(const Part& part, PlayState state, std::int64_t from = 65536, std::int64_t last = -1)
      : Harness(src, state, last >= 0 ? last : part.Last(), std::uint64_t(from)), part(part), src(part.bytes) {}
  // Turns the logged header reads into record indices. Reads at offsets where no record starts, as
  // happen while the engine searches for the next header, are left out; a record read twice
  // appears twice.
  std::vector<int> Records() const {
    std::vector<int> r;
    for (const std::int64_t p : src.headerReads)
      if (const int i = part.IndexAt(p); i >= 0) r.push_back(i);
    return r;
  }
  const Part& part;
  LoggingSource src;
};

TEST(FrameStreamEngine, ForwardPlayReadsTheRecordsInOrderAndPausesBeforeTheEndWithoutAnotherPart) {
  Part part;
  part.Many(6, {});
  Player p(part, kPlayForward);
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // Six records were added, but the header of the last one is not read: its offset is where
  // forward play stops and asks for another part.
  EXPECT_EQ(p.Records(), (std::vector<int>{0, 1, 2, 3, 4}));
  // Asked once in forward play; the end state then asks again, which the
  // view answers no without a question.
  EXPECT_EQ(p.view.asks, (std::vector<PlayState>{kPlayForward, kPlayGoToEnd}));
  EXPECT_EQ(p.view.endButtons, 2);
  EXPECT_EQ(p.view.fileList, 1);
  // The last header is at 65536 + 5 x 20'480 = 167'936, so the engine is left standing at 102'400.
  EXPECT_EQ(p.engine->Position(), std::max<std::int64_t>(part.Last() - 65536, 0));
  EXPECT_TRUE(p.view.messages.empty());
}

TEST(FrameStreamEngine, AnAcceptedNextPartEndsTheThreadAndReleasesTheReader) {
  Part part;
  part.Many(4, {});
  Player p(part, kPlayForward);
  p.view.answer = true;
  ASSERT_EQ(p.Play(), Outcome::Ended);
  EXPECT_EQ(p.view.asks, (std::vector<PlayState>{kPlayForward}));
  EXPECT_TRUE(p.src.unmapped);
}

// The view stops the thread while it asks (it opens another part, say):
// the thread ends there and leaves the play state, which is already the
// view's next one, and the buttons alone.
TEST(FrameStreamEngine, AStopDuringTheQuestionEndsTheThreadAndChangesNothingMore) {
  struct Case {
    const char* where;
    PlayState state;
    int speed;
    bool fromLast;
  };
  // clang-format off
  const Case cases[] = {{"forward play reading the last record", kPlayForward, 2, false},
                        {"a start at the part's end", kPlayForward, 2, true},
                        {"fast forward skipping past the end", kPlayFastForward, 6, false}};
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    Part part;
    part.Many(6, {});
    Player p(part, k.state, k.fromLast ? part.Last() : 65536);
    p.c.speedIndex = k.speed;
    std::size_t states = 0;
    int startButtons = 0, endButtons = 0;
    p.view.onAsk = [&] {
      // Acts as the view would when it stops the thread from inside the question. The counts are
      // taken at this moment, so calls made earlier are accepted and any later one shows as a
      // difference.
      p.c.run = 0;
      p.c.playState = kPlayGoToStart;
      states = p.view.states.size(), startButtons = p.view.startButtons, endButtons = p.view.endButtons;
    };
    ASSERT_EQ(p.Play(), Outcome::Ended);
    EXPECT_EQ(p.view.asks.size(), 1u);
    EXPECT_EQ(p.c.playState.load(), kPlayGoToStart);
    EXPECT_EQ(p.view.states.size(), states);
    EXPECT_EQ(p.view.startButtons, startButtons);
    EXPECT_EQ(p.view.endButtons, endButtons);
  }
}

TEST(FrameStreamEngine, BackwardPlayFollowsTheLinksToTheStartShowsTheFirstGroupAndPauses) {
  Part part;
  part.Many(6, {});
  Player p(part, kPlayBackward, part.at[4]);
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // The backward run ends at record 0. The second 0 and the 1 are the first group shown forward
  // from the start; it has two records because a group size of 1 is paced as two.
  EXPECT_EQ(p.Records(), (std::vector<int>{4, 3, 2, 1, 0, 0, 1}));
  EXPECT_EQ(p.view.startButtons, 1);
  EXPECT_EQ(p.view.states, (std::vector<PlayState>{kPlayGoToStart, kPlayStepForward, kPlayPause}));
  EXPECT_TRUE(p.view.asks.empty());
}

TEST(FrameStreamEngine, StepsShowOneGroupThenPause) {
  // The record at the starting position belongs to the group, so a step back from 5 with a group
  // size of 3 reads 5, 4 and 3. With a group size of 1 two records are read.
  struct Case {
    PlayState state;
    int from;
    std::uint32_t groupSize;
    std::vector<int> records;
  };
  // clang-format off
  const Case cases[] = {
      {kPlayStepForward, 0, 1, {0, 1}},
      {kPlayStepForward, 2, 3, {2, 3, 4}},
      {kPlayStepBack, 3, 1, {3, 2}},
      {kPlayStepBack, 5, 3, {5, 4, 3}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " from " << c.from << " group " << c.groupSize);
    Part part;
    part.Many(8, {.groupSize = c.groupSize});
    Player p(part, c.state, part.at[std::size_t(c.from)]);
    ASSERT_EQ(p.Play(), Outcome::Paused);
    EXPECT_EQ(p.Records(), c.records);
  }
}

TEST(FrameStreamEngine, SliderSeekLandsInThePartThenStepsBack) {
  Part part;
  part.Many(12, {});
  Player p(part, kPlaySeek);
  p.c.seekPosition = 355;
  // Slider 355 is half way: 65536 + 112'640 = 178'176, which is 5.5 records of 20'480 bytes into
  // the part. The engine must search on from inside record 5 to the header of record 6 and then
  // step back to 5.
  const std::int64_t target = SliderSeekPosition(355, part.Last());
  int next = 0;
  while (part.at[std::size_t(next)] < target) ++next;
  ASSERT_EQ(p.Play(), Outcome::Paused);
  EXPECT_EQ(p.Records(), (std::vector<int>{next, next - 1}));
  EXPECT_EQ(p.view.states.front(), kPlayStepBack);
}

TEST(FrameStreamEngine, GoToEndStandsBeforeTheEndAndStepsBack) {
  Part part;
  part.Many(12, {});
  Player p(part, kPlayGoToEnd);
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // The last header is at 290'816, so the target of 225'280 falls inside record 7. The next header
  // is that of record 8, and the step back shows 7. The 0 in front comes from the header at which
  // the source was first placed.
  const std::int64_t target = part.Last() - 65536;
  int next = 0;
  while (part.at[std::size_t(next)] < target) ++next;
  EXPECT_EQ(p.Records(), (std::vector<int>{0, next, next - 1}));
}

TEST(FrameStreamEngine, TheDelayPacesEachGroupOnTheClock) {
  if (!player_test::HaveOpjCompress()) GTEST_SKIP() << "opj_compress is not installed";
  Part part;
  for (int i = 0; i < 8; ++i)
    part.Add({.channel = std::uint32_t(i % 4), .groupSize = 2, .codestream = player_test::ChannelCodestream(i % 4, 0)});
  // The first gap is the delay alone, 133.3 ms seen as 134. Each later gap of 200 ms is that delay
  // plus about 67 ms of sleep.
  Player p(part, kPlayForward);
  p.c.delayIndex = 3;  // 4 extra fields a record: 133 ms a group of two at 60 fields
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // The first group only starts the clock; then each group sleeps the rest
  // of its time (over its two records) and waits the delay.
  EXPECT_EQ(p.TileTimes(), (std::vector<std::int64_t>{0, 0, 134, 134, 334, 334, 534}));
  // Eight records give seven tiles, because play pauses before the last record.
  std::vector<int> channels;
  for (const auto& [d, ms] : p.view.tiles) channels.push_back(d.tile);
  EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
}

TEST(FrameStreamEngine, FastForwardSkipsWholeGroupsFourTimesFurtherOnGenerationsOneAndThree) {
  std::map<std::uint32_t, int> jump;
  for (const std::uint32_t model : {kDvrModelGen3Ch8, kDvrModelGen2Ch8}) {
    Part part;
    // A jump ends at the next whole record, which adds up to one record to it. Records of only
    // seven sectors make the jumps many records long, so that this rounding stays within the
    // tolerance of 0.3 on the ratio.
    part.Many(400, {.model = model, .bodySectors = 6});
    Player p(part, kPlayFastForward);
    p.c.speedIndex = 3;  // 2 s a group, over its two records
    p.c.change = 0;
    p.c.run = 1;
    p.Play(60);  // past the first jump
    // The first two groups are read without a gap; the jump is the distance from the fourth record
    // read to the fifth.
    const auto r = p.Records();
    ASSERT_GE(r.size(), 5u) << testing::PrintToString(r);
    EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 4), (std::vector<int>{0, 1, 2, 3})) << testing::PrintToString(r);
    jump[model] = r[4] - r[3];
  }
  EXPECT_GT(jump[kDvrModelGen2Ch8], 20);
  EXPECT_NEAR(double(jump[kDvrModelGen3Ch8]) / jump[kDvrModelGen2Ch8], 4.0, 0.3);
}

TEST(FrameStreamEngine, WithTheShortestDelayASleepOfMoreThanASecondIsSkipped) {
  for (const int delay : {1, 2}) {
    SCOPED_TRACE(delay);
    Part part;
    part.Many(8, {});
    Player p(part, kPlayFastBackward, part.at[6]);
    p.c.speedIndex = 0;  // -5 s a group: 2.5 s ahead each group of two
    p.c.delayIndex = delay;
    // The run is cut off after 40 passes and its outcome is not looked at; only the sleeps asked
    // for until then matter.
    p.Play(40);
    const bool longSleep = std::any_of(p.sleeps.begin(), p.sleeps.end(), [](int ms) { return ms >= 1000; });
    EXPECT_EQ(longSleep, delay != 1);
  }
}

TEST(FrameStreamEngine, DamagedPartsEndWithAClearMessageOrAtTheEndNeverAHang) {
  // A `make` that cuts the bytes leaves the offsets in `at` alone, so the last-record offset given
  // to the engine can lie past the end of the file. The part without records gets an offset by
  // hand, since Last needs one.
  struct Case {
    const char* name;
    std::function<void(Part&)> make;
    bool cutBeforeEnd;  // the file ends before its last record's header
    std::optional<std::string> message;
  };
  // clang-format off
  const Case cases[] = {
      {"cut inside a header", [](Part& p) { p.Many(5, {}); p.bytes.resize(std::size_t(p.at[3]) + 100); }, true,
       std::string(kCannotReadFile)},
      {"cut inside a body", [](Part& p) { p.Many(5, {}); p.bytes.resize(std::size_t(p.at[3]) + 2000); }, true, {}},
      {"zero length", [](Part& p) { p.Many(2, {}); p.Add({.sectors = 0}); p.Many(3, {}); }, false, {}},
      {"huge length", [](Part& p) { p.Many(2, {}); p.Add({.sectors = 0x00800001}); p.Many(3, {}); }, false, {}},
      {"length over the limit", [](Part& p) { p.Many(2, {}); p.Add({.sectors = 102}); p.Many(3, {}); }, false, {}},
      {"length past the file", [](Part& p) { p.Many(3, {}); p.Add({.sectors = 100}); }, false, {}},
      {"group size 0", [](Part& p) { p.Many(6, {.groupSize = 0}); }, false, {}},
      {"channel byte 200", [](Part& p) { p.Many(6, {.channel = 200}); }, false, {}},
      {"huge picture length", [](Part& p) { p.Many(6, {.pictureLength = 0xFFFFFFF0}); }, false, {}},
      {"picture length 1", [](Part& p) { p.Many(6, {.pictureLength = 1}); }, false, {}},
      {"wild links", [](Part& p) { p.Many(3, {}); p.prevOwn = 0xFFFFFFFFFFFFFFF0ull; p.Many(3, {}); }, false, {}},
      {"no records", [](Part& p) { p.bytes.resize(200000, 0x5A); p.at.push_back(190000); }, false, {}},
  };
  // clang-format on
  for (const PlayState state : {kPlayForward, kPlayBackward, kPlayFastForward, kPlayStepBack})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", state " << int(state));
      Part part;
      c.make(part);
      // The backward states start one sector before the last header, so that they have to search
      // for a header first. The clamp keeps the start out of the head area.
      const std::int64_t from = state == kPlayForward || state == kPlayFastForward ? 65536 : part.Last() - 512;
      Player p(part, state, std::max<std::int64_t>(from, 65536));
      p.c.speedIndex = 6;
      const Outcome o = p.Play();
      ASSERT_NE(o, Outcome::Stuck);
      // The message is expected only when playing forward from the first record, where the engine
      // is sure to run into the cut header. The other cases are only required not to hang.
      if (c.message && (state == kPlayForward || state == kPlayFastForward)) {
        EXPECT_EQ(o, Outcome::Ended);
        EXPECT_EQ(p.view.messages, std::vector<std::string>{*c.message});
      }
    }
}

TEST(FrameStreamEngine, ARecordOfHugeLengthIsPassedBySectorAndTheNextRecordPlays) {
  // header + length x 512 wraps in 32 bits to the header itself.
  Part part;
  part.Many(2, {});
  // The body stored is still 39 sectors long, so the next header is where `at` says, and it can
  // only be reached by ignoring the length in this one.
  part.Add({.sectors = 0x00800000});
  part.Many(3, {});
  Player p(part, kPlayForward);
  ASSERT_EQ(p.Play(), Outcome::Paused);
  EXPECT_EQ(p.Records(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A part of more than 4 GiB, zeros but for records near its end.
class SparseSource : public FrameSource {
 public:
  // `base` is the file offset at which the given bytes are laid; only these are kept in memory.
  SparseSource(std::uint64_t base, std::vector<std::uint8_t> records, std::uint64_t size)
      : base_(base), records_(std::move(records)), size_(size) {}
  std::size_t Read(void* out, std::size_t n) override {
    auto* o = static_cast<std::uint8_t*>(out);
    std::size_t k = 0;
    // Bytes outside the stored range read as zero, and the loop stops at the stated size, so a
    // read across the end is short.
    for (; k < n && pos_ < size_; ++k, ++pos_)
      o[k] = pos_ >= base_ && pos_ - base_ < records_.size() ? records_[std::size_t(pos_ - base_)] : 0;
    return k;
  }
  bool Seek(std::uint64_t offset) override {
    // A seek past the end fails and leaves the position as it was; a seek to the end itself is
    // allowed, and reads there return 0.
    if (offset > size_) return false;
    pos_ = offset;
    return true;
  }
  std::uint64_t Position() const override { return pos_; }
  std::uint64_t Size() const override { return size_; }

 private:
  std::uint64_t base_;
  std::vector<std::uint8_t> records_;
  std::uint64_t size_, pos_ = 0;
};

TEST(FrameStreamEngine, PartsOfMoreThan4GiBPlayAtTheirTrueOffsets) {
  Part part;
  part.Many(6, {});
  const std::uint64_t base = (std::uint64_t(5) << 32) - 65536;  // the records start at 20 GiB
  SparseSource src(base, part.bytes, base + part.bytes.size() + 4096);
  // Both offsets are shifted by `base`, because the part's own numbers start at its head area.
  Harness h(src, kPlayBackward, std::int64_t(base) + part.Last(), base + std::uint64_t(part.at[4]));
  const auto seen = h.BodiesRead([&] { return h.c.playState == kPlayGoToStart; });
  // Backward from record 4 through its links, each at its place past 4 GiB.
  ASSERT_GE(seen.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(seen[i], base + std::uint64_t(part.at[4 - i])) << i;
  // The slider ends at 710, and these records lie at the far end of the part. A position cut to 32
  // bits would put it near the start.
  EXPECT_GT(h.c.sliderPos.load(), 700);
}

TEST(FrameStreamEngine, AudioOnlyRecordsHandTheirBlocksOverOnceEachAndShowNoPicture) {
  Part part;
  part.Add({});
  part.Add({.audio = 0xC000 | 200, .audioSeq = 1, .audioFill = 0x21});
  part.Add({.audio = 0xC000 | 200, .audioSeq = 1, .audioFill = 0x22});  // the same sequence: not again
  part.Add({.audio = 0xC000 | 200, .audioSeq = 2, .audioFill = 0x23});
  part.Add({.audio = 0x8000 | 100, .audioSeq = 3, .audioFill = 0x24});
  part.Many(2, {});
  Player p(part, kPlayForward);
  p.c.audioMode = true;
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // The block filled with 0x22 is missing because it repeats sequence 1. The last block came with
  // a picture record and is handed over under its own kind.
  EXPECT_EQ(p.view.audio,
            (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0xC000, 0x21}, {0xC000, 0x23}, {0x8000, 0x24}}));
  EXPECT_EQ(p.Records(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // In audio mode the audio paces the thread: no sleeps of the engine's own.
  EXPECT_TRUE(p.sleeps.empty());
}

TEST(FrameStreamEngine, InAudioModeOnlyPicturesOfThePageStartChannelAreShownAtTheSkipRate) {
  if (!player_test::HaveOpjCompress()) GTEST_SKIP() << "opj_compress is not installed";
  Part part;
  for (int i = 0; i < 12; ++i)
    part.Add({.channel = std::uint32_t(i % 2),
              .codestream = player_test::ChannelCodestream(i % 2, 0),
              .audio = 0x8000 | 10,
              .audioSeq = std::uint32_t(i + 1)});
  Player p(part, kPlayForward);
  p.c.audioMode = true;
  p.c.layout = 1;
  p.c.pageStart = 1;
  p.c.audioSkipIndex = 2;  // show one in three
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // Channel 1 records are 1, 3, 5, 7, 9 (11 is the last): the countdown
  // loads 2 and shows the third.
  ASSERT_EQ(p.view.tiles.size(), 1u);
  // The tile comes from record 5, the third of channel 1. Records 7 and 9 only use up the next
  // countdown, so no second tile follows.
  EXPECT_EQ(p.view.tiles[0].first.pictureChannel, 1);
  // The skipping concerns pictures only. The eleven records before the last each have a new
  // sequence number, and their audio is handed over whichever channel they belong to.
  EXPECT_EQ(p.view.audio.size(), 11u);
}

// ---- parts made by the backup writer ----

// A part file read with pread, as the player's reader reads it.
class FileSource : public FrameSource {
 public:
  // If the file cannot be opened the descriptor is negative, and reads and the size both give 0,
  // as for an empty file.
  explicit FileSource(const std::filesystem::path& p) : fd_(::open(p.c_str(), O_RDONLY)) {}
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t Read(void* out, std::size_t n) override {
    const ssize_t k = fd_ >= 0 ? ::pread(fd_, out, n, off_t(pos_)) : -1;
    // The end of the file and a read error look the same to the caller: no bytes, and the position
    // unchanged.
    if (k <= 0) return 0;
    pos_ += std::uint64_t(k);
    return std::size_t(k);
  }
  bool Seek(std::uint64_t offset) override {
    if (offset > Size()) return false;
    pos_ = offset;
    return true;
  }
  std::uint64_t Position() const override { return pos_; }
  std::uint64_t Size() const override {
    // This moves the descriptor's own offset to the end, which does no harm only because reads use
    // pread with pos_. A plain read here would depend on the order of the calls.
    const off_t end = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_END) : 0;
    return end > 0 ? std::uint64_t(end) : 0;
  }

 private:
  int fd_;
  std::uint64_t pos_ = 0;
};

// A written part, read with pread.
struct WrittenPlayer : Harness {
  // The base class gets the source before it is opened, as it only keeps the reference; the file
  // is first used when the engine is made.
  WrittenPlayer(const playertest::WrittenPart& part, PlayState state)
      : Harness(src, state, std::int64_t(part.lastOffset), part.firstOffset), src(part.path) {}
  FileSource src;
};

class EngineOnWrittenParts : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below need no check of
    // their own.
    if (!playertest::HaveWriterTools()) GTEST_SKIP() << "python3 or opj_compress is not installed";
  }
  // A failed write is noted without stopping the test, so callers check the number of parts before
  // using one. The folder name is fixed, so a second backup in the same test would go to the same
  // place; tests that write several use a folder for each.
  playertest::WrittenBackup Write(const std::string& json) {
    auto b = playertest::WriteBackup(dir_ / "bk", json);
    EXPECT_TRUE(b.ok);
    return b;
  }
  plat::testing::TempFolder dir_{"corvane_engine"};
};

TEST_F(EngineOnWrittenParts, EachKindOfPictureReachesItsTilesAtTheGroupsTimes) {
  const auto b = Write(R"({"model": "0x30016", "standard": "ntsc", "group": 2, "interval": 2,
    "parts": [{"records": [{"kind": "plain", "channel": 0, "extra_sectors": 8},
                           {"kind": "plain", "channel": 1, "extra_sectors": 8},
                           {"kind": "pair", "channel": 2, "extra_sectors": 8},
                           {"kind": "quad", "channel": 4, "extra_sectors": 8},
                           {"kind": "frame", "channel": 8, "extra_sectors": 8},
                           {"kind": "plain", "channel": 9, "extra_sectors": 8},
                           {"kind": "plain", "channel": 10, "extra_sectors": 8},
                           {"kind": "plain", "channel": 11, "extra_sectors": 8}]}]})");
  ASSERT_EQ(b.parts.size(), 1u);
  WrittenPlayer p(b.parts[0], kPlayForward);
  p.c.delayIndex = 2;  // 2 extra fields a record: 67 ms a group of two
  ASSERT_EQ(p.Play(), Outcome::Paused);
  // Each entry is the tile, the channel of the picture, its rectangle and the time. Tiles 2 and 3
  // are the halves of one pair picture and tiles 4 to 7 the quarters of one quad, hence the shared
  // picture channel. The frame takes both records of its group, which is why 9 and 10 come one
  // group later. Channel 11 is the last record and is not shown.
  const std::vector<std::pair<TileDraw, std::int64_t>> want = {
      {{0, 0, {0, 0, 720, 240}}, 0},    {{1, 1, {0, 0, 720, 240}}, 0},
      {{2, 2, {0, 0, 360, 240}}, 67},   {{3, 2, {360, 0, 360, 240}}, 67},
      {{4, 4, {0, 0, 360, 120}}, 67},   {{5, 4, {360, 0, 360, 120}}, 67},
      {{6, 4, {0, 120, 360, 120}}, 67}, {{7, 4, {360, 120, 360, 120}}, 67},
      {{8, 8, {0, 0, 720, 480}}, 167},  // the second field completes the frame
      {{9, 9, {0, 0, 720, 240}}, 267},  {{10, 10, {0, 0, 720, 240}}, 267}};
  std::vector<std::pair<TileDraw, std::int64_t>> got;
  for (const auto& [d, ms] : p.view.tiles) got.emplace_back(d, ms - p.startMs);
  EXPECT_EQ(got, want);
  // Bits 0 to 10: the pair adds channel 3 and the quad 5, 6 and 7, although no record names those
  // channels itself.
  EXPECT_EQ(p.c.channelsSeen.load(), 0x7FFu);
  // Filed under the channels painted in: a pair and a quad under their first channel.
  EXPECT_EQ(p.pictures.DrawnMask(), (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8) | (1u << 9) | (1u << 10));
}

TEST_F(EngineOnWrittenParts, DamagedPartsEndClearlyInEveryDirection) {
  // clang-format off
  const char* cases[] = {
      R"({"parts": [{"cut": 70000, "records": [{"kind": "plain", "channel": 0, "repeat": 6}]}]})",
      R"({"parts": [{"records": [{"kind": "plain", "repeat": 2}, {"kind": "plain", "length_sectors": 0},
                                 {"kind": "plain", "repeat": 3}]}]})",
      R"({"parts": [{"records": [{"kind": "plain", "repeat": 2}, {"kind": "plain", "length_sectors": 4294967295},
                                 {"kind": "plain", "repeat": 3}]}]})",
      R"({"group": 0, "parts": [{"records": [{"kind": "plain", "channel": 1, "repeat": 6}]}]})",
      R"({"parts": [{"records": [{"kind": "plain", "repeat": 3}, {"kind": "plain", "picture_length": 4294967295},
                                 {"kind": "plain", "prev_sector": 1, "own_sector": 18446744073709551615},
                                 {"kind": "plain", "repeat": 2}]}]})",
  };
  // clang-format on
  for (const char* json : cases)
    for (const PlayState state : {kPlayForward, kPlayBackward, kPlayFastForward, kPlayStepBack, kPlayGoToEnd}) {
      SCOPED_TRACE(testing::Message() << json << " state " << int(state));
      plat::testing::TempFolder dir("corvane_damaged");
      const auto b = playertest::WriteBackup(dir / "bk", json);
      ASSERT_TRUE(b.ok);
      ASSERT_FALSE(b.parts.empty());
      WrittenPlayer p(b.parts[0], state);
      p.c.speedIndex = 6;
      // Ending and pausing are both accepted; only a run that uses up its passes fails.
      EXPECT_NE(p.Play(), Outcome::Stuck);
    }
}

TEST_F(EngineOnWrittenParts, ThroughTheWindowedReaderAPartOfMoreThan4GiBPlaysBothWays) {
  const auto b = Write(R"({"model": "0x30016", "parts": [{"size": 5368709120, "records": [
      {"kind": "plain", "channel": 0, "at": -1500160, "extra_sectors": 40},
      {"kind": "plain", "channel": 1, "extra_sectors": 40, "repeat": 9}]}]})");
  ASSERT_EQ(b.parts.size(), 1u);
  const auto records = b.RecordsOf(0);
  ASSERT_EQ(records.size(), 10u);
  // Makes sure that the offsets really need more than 32 bits; otherwise the test would pass
  // without checking that.
  ASSERT_GT(records[0].offset, std::uint64_t(4) << 30);
  for (const PlayState state : {kPlayForward, kPlayBackward}) {
    SCOPED_TRACE(int(state));
    // A new reader for each direction, because ending the engine releases the mapping.
    CMappedFileReader reader;
    ASSERT_TRUE(reader.OpenMapped(b.parts[0].path));
    ASSERT_TRUE(reader.IsMapped());
    ReaderSource src(reader);
    const bool forward = state == kPlayForward;
    Harness h(src, state, std::int64_t(b.parts[0].lastOffset), records[forward ? 0 : 8].offset);
    // Forward play is done at the pause before the last record, backward play when it turns to the
    // start.
    const auto headers = h.BodiesRead([&] { return h.c.playState == kPlayPause || h.c.playState == kPlayGoToStart; });
    std::vector<std::uint64_t> want;
    // Forward covers records 0 to 8, as the tenth is the last one and is not read. Backward begins
    // at 8 and covers the same nine in reverse.
    for (int i = 0; i <= 8; ++i) want.push_back(records[std::size_t(forward ? i : 8 - i)].offset);
    EXPECT_EQ(headers, want);
    EXPECT_FALSE(h.view.tiles.empty());
    // BodiesRead stops without ending the engine, so End is called by hand before checking that
    // the mapping is gone.
    h.Engine().End();
    EXPECT_FALSE(reader.IsMapped());
  }
}

// ---- the thread ----

// Holds the engine inside a read of `size` bytes until released.
class GateSource : public MemorySource {
 public:
  // A gate size of 0 is used by the tests that want no blocking.
  GateSource(std::vector<std::uint8_t> b, std::size_t gateSize) : MemorySource(std::move(b)), gate_(gateSize) {}
  std::size_t Read(void* out, std::size_t n) override {
    if (n == gate_) {
      std::unique_lock l(m_);
      // Set under the lock before waiting, so that WaitEntered sees it even if it is called later.
      // Once released the gate stays open, and later reads of the same size pass through.
      entered_ = true;
      cv_.notify_all();
      cv_.wait(l, [this] { return released_; });
    }
    return MemorySource::Read(out, n);
  }
  bool WaitEntered() {
    std::unique_lock l(m_);
    // The limit turns a thread that never reaches the gate into a failed test instead of a hang.
    return cv_.wait_for(l, std::chrono::seconds(20), [this] { return entered_; });
  }
  void Release() {
    std::lock_guard l(m_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::size_t gate_;
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false, released_ = false;
};

TEST(FrameStreamThread, StopEndsTheThreadInEachStage) {
  // `gate` is the size of the read to block in, with 0 for none. The body case uses 39 x 512 - 16
  // = 19'952 bytes, the default body without its first 16 bytes, so it depends on the default of
  // bodySectors.
  struct Case {
    const char* name;
    PlayState state;
    std::size_t gate;
    int delay;
    std::uint32_t interval;
  };
  // clang-format off
  const Case cases[] = {
      {"reading a header", kPlayForward, 512, 1, 2},
      {"reading a body", kPlayForward, 39 * 512 - 16, 1, 2},
      {"paused", kPlayPause, 0, 1, 2},
      {"sleeping out a group", kPlayBackward, 0, 2, 2},  // a negative step: a long sleep
      {"in the delay wait", kPlayForward, 0, 6, 2},
      {"paced far ahead", kPlayForward, 0, 6, 600000},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Part part;
    part.Many(400, {.interval = c.interval});
    GateSource src(part.bytes, c.gate);
    PlaybackControls ctl;
    StreamView view(nullptr);
    FramePictures pictures(ctl, view);
    ctl.playState = c.state;
    ctl.delayIndex = c.delay;
    ctl.speedIndex = 0;
    src.Seek(std::uint64_t(c.state == kPlayBackward ? part.at[300] : 65536));
    // Declared after the source, the view and the pictures it works on, so that it is destroyed
    // before them.
    FrameStreamThread thread;
    ASSERT_TRUE(thread.StartPlayback({&ctl, part.Last(), 16, "", &view, &pictures, &src, {}}));
    if (c.gate) {
      ASSERT_TRUE(src.WaitEntered());
    } else {
      // Without a gate nothing signals that the stage was reached, so the thread is given some
      // real time to get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(thread.IsRunning());
    const auto t0 = std::chrono::steady_clock::now();
    // The stop is asked for while the read is still blocked, and the read returns about 50 ms
    // later. The release needs a thread of its own because StopPlayback occupies this one. Without
    // a gate it has no effect.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      src.Release();
    });
    EXPECT_TRUE(thread.StopPlayback(3000));
    release.join();
    // Less than the 3000 ms allowed to StopPlayback, so a stop that only ran into its time limit
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FALSE(thread.IsRunning());
  }
}

TEST(FrameStreamThread, ARunningThreadIsNotStartedTwiceAndStartsAgainAfterAStop) {
  Part part;
  part.Many(20, {});
  MemorySource src(part.bytes);
  PlaybackControls ctl;
  StreamView view(nullptr);
  FramePictures pictures(ctl, view);
  const PlaybackThreadParams params{&ctl, part.Last(), 16, "", &view, &pictures, &src, {}};
  FrameStreamThread thread;
  ASSERT_TRUE(thread.StartPlayback(params));
  // The refused start must also leave the running thread alone, which the successful stop after it
  // confirms.
  EXPECT_FALSE(thread.StartPlayback(params));
  EXPECT_TRUE(thread.StopPlayback());
  EXPECT_TRUE(thread.StartPlayback(params));
  EXPECT_TRUE(thread.StopPlayback());
  // The stop leaves the run flag cleared, the same flag the view clears to end the thread from
  // inside its question.
  EXPECT_EQ(ctl.run.load(), 0);
}

}  // namespace
