// The group engine on group backups the backup writer made: the loader's
// steps (first, next, previous, last, the ends, oversized and wrapped
// groups), the display's filing of decoded pictures (refused pictures, empty
// groups, the single layout, the export, the order of the slots), and both
// threads playing with a clock that moves only when they sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "player/engine/group_engine.h"
#include "tests/player/backup_writer_peer.h"

using namespace player;

namespace {

// Runs a real GroupEngine on files a writer helper makes from JSON and compares what the engine
// reports with what the writer says it wrote. In most tests Open builds the engine on the
// fixture's controls, view, decoder and clock, and Step then does one load and one display on the
// test's own thread. The thread tests call OpenGroupFile instead and poll until the engine's own
// threads have done the work. The view logs its calls under a mutex, because those threads can
// write a log while a test reads it.
struct RecordingView : GroupView {
  std::mutex m;
  std::vector<std::pair<int, int>> modes;
  std::vector<int> stored;
  std::vector<int> sliders;
  std::vector<bool> standards;
  int exports = 0;
  int exportChannel = -1, exportFont = 0;
  PictureRect exportCrop;
  std::int32_t exportHeight = 0;
  void PlayModeSet(int o, int n) override {
    std::lock_guard l(m);
    modes.emplace_back(o, n);
  }
  void PictureStored(int ch, const RecordTime& /*unused*/) override {
    std::lock_guard l(m);
    stored.push_back(ch);
  }
  void SliderMoved(int x) override {
    std::lock_guard l(m);
    sliders.push_back(x);
  }
  void SetVideoStandard(bool pal) override {
    std::lock_guard l(m);
    standards.push_back(pal);
  }
  void ExportFrame(int ch, const RecordTime& /*unused*/, PictureRect crop, int font,
                   std::span<const std::uint8_t> /*unused*/, const plat::PictureFormat& f) override {
    std::lock_guard l(m);
    ++exports;
    exportChannel = ch;
    exportFont = font;
    exportCrop = crop;
    exportHeight = f.bmiHeader.biHeight;
  }
};

// The writer gives a time as six numbers from year to second; keeping that order lets EXPECT_EQ
// compare it with the engine's own type.
RecordTime ToRecordTime(const playertest::RecordTime& t) { return {t[0], t[1], t[2], t[3], t[4], t[5]}; }

// The clock the engine reads: it moves only when the engine sleeps, or (for
// the threads) stands still, so that no display is ever late.
class SleepClock {
 public:
  SleepClock() {
    plat::SetMonotonicSource([this] { return ns_.load(); });
  }
  // The installed source captures this, so it has to be taken out before the object dies, or the
  // next clock read would call into a dead object.
  ~SleepClock() { plat::SetMonotonicSource(nullptr); }
  // Adds the requested time to the clock exactly, so a sleep of 66 moves it by 66 ms on any
  // machine. The real pause is a fixed 200 microseconds, which gives other threads a turn and
  // keeps a loop of sleeps from spinning.
  void Sleep(int ms) {
    if (advance) ns_ += std::int64_t(ms) * 1'000'000;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::atomic<bool> advance{true};

 private:
  std::atomic<std::int64_t> ns_{1'000'000'000};
};

class GroupEngineTest : public ::testing::Test {
 protected:
  // GTEST_SKIP in SetUp keeps the test body from running, so a machine without the tools reports
  // skipped tests instead of failed ones.
  void SetUp() override {
    if (!playertest::HaveGroupWriterTools()) GTEST_SKIP() << "python3 or cjpeg missing";
  }
  // The engine gets pointers to fixture members and lambdas that capture this, so the fixture's
  // members must outlive it. The onCdrom lambda reads cdrom_ when it is called, so a test sets the
  // flag before Open.
  GroupEngineParams Params() {
    GroupEngineParams p;
    p.controls = &controls_;
    p.view = &view_;
    p.decoder = &decoder_;
    p.sleep = [this](int ms) { clock_.Sleep(ms); };
    p.onCdrom = [this](const std::filesystem::path&) { return cdrom_; };
    return p;
  }
  // Returns false both when the backup could not be written and when the engine refuses it. Layout
  // 2 from page start 0 covers channels 0 to 3; a test that needs another page changes controls_
  // after this call, since the values are set again here.
  bool Open(const std::string& json) {
    backup_ = playertest::WriteBackup(dir_.Path(), json);
    if (!backup_.ok) return false;
    controls_.layout = 2;
    controls_.pageStart = 0;
    engine_ = std::make_unique<GroupEngine>(Params());
    return engine_->OpenForSteps(backup_.parts[0].path);
  }
  // The group the loader read last, by its header's position.
  int CurrentGroup() const {
    // The engine's position lies just behind the 512-byte header sector, so a group written at
    // offset 10752 matches position 11264.
    for (const auto& g : backup_.groups)
      if (std::int64_t(g.offset) + 512 == engine_->CurrentHeaderPosition()) return g.index;
    return -1;
  }
  // Loads and shows the next step's group; its index, or -1 when the step failed.
  int Step(int kind) {
    const int r = engine_->StepGroups(kind);
    // The engine's code is returned with its sign turned, while -100 marks a load that succeeded
    // but left no slot filled.
    if (r != kGroupOk) return -r;
    const int slot = engine_->NextFilledSlot();
    if (slot < 0) return -100;
    engine_->ShowLoadedGroup(slot);
    return CurrentGroup();
  }
  // The channel's picture colour at the middle of its right half, as RGB.
  std::array<int, 3> ColourOf(int ch) {
    auto lock = engine_->Lock();
    const auto& p = engine_->Channel(ch);
    if (!p.valid) return {-1, -1, -1};
    // Rows are padded to a multiple of four bytes: 352 pixels take 1056 bytes and need no padding.
    // The pixel read is eight columns from the right edge in the middle row, and its bytes are
    // stored blue, green, red, hence the reversed order on return.
    const std::size_t row = (std::size_t(p.width) * 3 + 3) & ~std::size_t(3);
    const std::size_t at = std::size_t(p.height / 2) * row + std::size_t(p.width - 8) * 3;
    return {p.pixels[at + 2], p.pixels[at + 1], p.pixels[at]};
  }
  // JPEG coding changes colours slightly, so each component may be off by up to 16.
  static bool Near(std::array<int, 3> a, std::array<int, 3> b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[std::size_t(i)] - b[std::size_t(i)]) > 16) return false;
    return true;
  }
  RecordTime TimeOf(int ch) {
    auto lock = engine_->Lock();
    return engine_->Channel(ch).time;
  }

  plat::testing::TempFolder dir_{"corvane_group_engine"};
  SleepClock clock_;
  PlaybackControls controls_;
  RecordingView view_;
  CJpegDecoder decoder_;
  bool cdrom_ = false;
  playertest::WrittenBackup backup_;
  // Declared last so that it is destroyed first, while the controls, view, decoder, clock and
  // folder it uses still exist.
  std::unique_ptr<GroupEngine> engine_;
};

constexpr const char* kSixGroups = R"({"format":"group","groups":[{"repeat":6}]})";

TEST_F(GroupEngineTest, StepsRunFromTheFirstGroupToTheOneBeforeTheTrailingHeader) {
  ASSERT_TRUE(Open(kSixGroups));
  EXPECT_EQ(engine_->Mode(), kModeGoToStart);
  EXPECT_EQ(Step(kStepFirst), 0);
  // Six groups are written, 0 to 5, but the last only marks the end, so four steps forward from
  // group 0 reach the last one that can be shown.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Step(kStepNext), i);
  // The trailing header (group 5) ends forward play.
  EXPECT_EQ(engine_->StepGroups(kStepNext), kGroupFailed);
  EXPECT_EQ(engine_->ChannelsPresent(), 0xFu);
  // Every group but the last is 1 header sector and 4 pictures of 5 sectors.
  EXPECT_EQ(engine_->AverageGroupSize(), 21 * 512);
  EXPECT_EQ(Step(kStepLast), 4);
  EXPECT_EQ(Step(kStepPrevious), 3);
  // The steps back leave group 2 as the current one. A result of 3 after the seek below therefore
  // proves that the search began at the seek target and not at the current group.
  EXPECT_EQ(Step(kStepPrevious), 2);
  // Right after a seek the search starts before the seek target.
  engine_->SetPendingSeek(std::int64_t(backup_.groups[4].offset));
  EXPECT_EQ(Step(kStepPrevious), 3);
  EXPECT_EQ(Step(kStepFirst), 0);
  EXPECT_EQ(engine_->StepGroups(kStepPrevious), kGroupFailed);
  // A step kind the engine does not know is refused like a step that finds no group.
  EXPECT_EQ(engine_->StepGroups(99), kGroupFailed);
}

TEST_F(GroupEngineTest, APendingSeekBackwardStopsAtTheFirstHeader) {
  ASSERT_TRUE(Open(kSixGroups));
  engine_->SetPendingSeek(std::int64_t(backup_.groups[1].offset));
  // Searching back from group 1 lands on the first header, which has a result of its own. It
  // differs from the kGroupFailed that a step back gives when group 0 is already the current
  // group.
  EXPECT_EQ(engine_->SeekGroup(true), kGroupAtStart);
  // Again without a seek: from the block before that target, down to the first header.
  EXPECT_EQ(engine_->StepGroups(kStepPrevious), kGroupAtStart);
}

TEST_F(GroupEngineTest, ShownGroupsFileEachChannelsPictureWithTheGroupsTimeAndSequence) {
  ASSERT_TRUE(Open(kSixGroups));
  ASSERT_EQ(Step(kStepFirst), 0);
  ASSERT_EQ(Step(kStepNext), 1);
  const auto& g = backup_.groups[1];
  EXPECT_EQ(engine_->Sequence(), g.seq);
  for (int ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_TRUE(Near(ColourOf(ch), g.colors[std::size_t(ch)]));
    EXPECT_EQ(TimeOf(ch), ToRecordTime(g.time));
    // Taken only after ColourOf and TimeOf, which each take the engine's lock themselves and
    // release it before they return.
    auto lock = engine_->Lock();
    EXPECT_EQ(engine_->Channel(ch).width, 352);
    EXPECT_EQ(engine_->Channel(ch).format.bmiHeader.biHeight, 240);
  }
  // Pictures are filed in channel order, one whole group after the other.
  EXPECT_EQ(view_.stored, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
  // Two groups of 240 lines give a single call, so the standard is reported when it is first known
  // and not again for each group.
  EXPECT_EQ(view_.standards, (std::vector<bool>{false}));
  // Showing a group gives its slot back, so both are empty after two complete steps.
  EXPECT_FALSE(engine_->SlotFilled(0));
  EXPECT_FALSE(engine_->SlotFilled(1));
}

TEST_F(GroupEngineTest, ARefusedPictureLeavesItsChannelsLastPictureAndAGroupOfNothingMovesNothing) {
  ASSERT_TRUE(Open(R"({"format":"group","groups":[
      {},
      {"picture_hex":["00112233445566778899aabbccddeeff","","",""],"channels":[0,1,2,3]},
      {"channels":[], "seq":1000},
      {"picture_hex":["ff00ff00ff00ff00ff00ff00ff00"],"channels":[2], "seq":2000},
      {"repeat":2}]})"));
  ASSERT_EQ(Step(kStepFirst), 0);
  const auto first = backup_.groups[0];
  // The step succeeds although no picture decodes: loading checks the group's header and size, and
  // a refused picture only shows up when the slot is displayed.
  ASSERT_EQ(Step(kStepNext), 1);
  // Channel 0's picture is no JPEG, 1 to 3 are empty: nothing decodes.
  EXPECT_EQ(TimeOf(0), ToRecordTime(first.time));
  EXPECT_TRUE(Near(ColourOf(0), first.colors[0]));
  EXPECT_EQ(engine_->Sequence(), first.seq);
  ASSERT_EQ(Step(kStepNext), 2);
  // The skipped groups carry sequences 1000 and 2000. Had either been taken over, the next
  // interval would be measured from a group that was never seen.
  EXPECT_EQ(engine_->Sequence(), first.seq);
  ASSERT_EQ(Step(kStepNext), 3);
  EXPECT_EQ(engine_->Sequence(), first.seq);
  EXPECT_EQ(TimeOf(2), ToRecordTime(first.time));
  ASSERT_EQ(Step(kStepNext), 4);
  EXPECT_EQ(engine_->Sequence(), backup_.groups[4].seq);
  // Four pictures from group 0 and four from group 4; the three groups between them filed none.
  EXPECT_EQ(view_.stored.size(), 8u);
}

TEST_F(GroupEngineTest, OversizedGroupsAndSizesWhoseSumWrapsIn32BitsStopTheStep) {
  // The first case is plainly too large: 1280 sectors and the header make 655,872 bytes. In the
  // second, 8388608 sectors times 512 is exactly 2 to the 32nd, which 32 bits would hold as 0 and
  // so pass as an empty group. In the third, the sum of the four sizes already wraps.
  for (const char* sizes : {"[1280,0,0,0]", "[8388607,1,0,0]", "[4294967295,4294967295,4294967295,4294967295]"}) {
    SCOPED_TRACE(sizes);
    ASSERT_TRUE(Open(std::string(R"({"format":"group","groups":[{},{"sizes":)") + sizes + R"(},{"repeat":3}]})"));
    ASSERT_EQ(Step(kStepFirst), 0);
    EXPECT_EQ(engine_->StepGroups(kStepNext), kGroupFailed);
    EXPECT_EQ(engine_->NextFilledSlot(), -1);
    // The next round writes its backup into the same folder, so the file is closed first.
    engine_->CloseGroupFile();
  }
}

TEST_F(GroupEngineTest, TheSingleLayoutFilesOnlyThePageStartChannel) {
  ASSERT_TRUE(Open(kSixGroups));
  controls_.layout = 1;
  controls_.pageStart = 2;
  ASSERT_EQ(Step(kStepFirst), 0);
  // All four channels are in the group, yet only the page start channel reaches the view.
  EXPECT_EQ(view_.stored, (std::vector<int>{2}));
  controls_.layout = 2;
  controls_.pageStart = 0;
}

TEST_F(GroupEngineTest, SlotsAreShownInTheOrderTheyWereLoaded) {
  ASSERT_TRUE(Open(R"({"format":"group","groups":[{"repeat":8}]})"));
  ASSERT_EQ(engine_->StepGroups(kStepFirst), kGroupOk);
  ASSERT_EQ(engine_->StepGroups(kStepNext), kGroupOk);
  ASSERT_EQ(engine_->NextFilledSlot(), 0);
  engine_->ShowLoadedGroup(0);
  EXPECT_EQ(engine_->Sequence(), backup_.groups[0].seq);
  // Slot 0 now holds group 2 while slot 1 still holds group 1, so picking the lowest filled slot
  // would show them in the wrong order.
  ASSERT_EQ(engine_->StepGroups(kStepNext), kGroupOk);  // into slot 0 again
  ASSERT_EQ(engine_->NextFilledSlot(), 1);
  engine_->ShowLoadedGroup(1);
  EXPECT_EQ(engine_->Sequence(), backup_.groups[1].seq);
  ASSERT_EQ(engine_->NextFilledSlot(), 0);
  engine_->ShowLoadedGroup(0);
  EXPECT_EQ(engine_->Sequence(), backup_.groups[2].seq);
  // Both slots filled and no loader running: the load gives up at once.
  ASSERT_EQ(engine_->StepGroups(kStepNext), kGroupOk);
  ASSERT_EQ(engine_->StepGroups(kStepNext), kGroupOk);
  EXPECT_EQ(engine_->StepGroups(kStepNext), kGroupStopped);
}

TEST_F(GroupEngineTest, WhileAnExportRunsThePageStartChannelGoesToItAndNothingIsPaced) {
  ASSERT_TRUE(Open(kSixGroups));
  engine_->SetExport(true, 3, 720, 480);
  controls_.pageStart = 1;
  const std::uint32_t before = plat::GetTickCount();
  ASSERT_EQ(Step(kStepFirst), 0);
  // The clock moves only through Sleep, so an unchanged tick count proves that the display did not
  // sleep at all.
  EXPECT_EQ(plat::GetTickCount(), before);
  EXPECT_EQ(view_.exports, 1);
  // The number is the one given to SetExport, not the page start of 1.
  EXPECT_EQ(view_.exportChannel, 3);
  EXPECT_EQ(view_.exportFont, 25);
  EXPECT_EQ(view_.exportCrop, (PictureRect{0, 0, 352, 240}));
  EXPECT_EQ(view_.exportHeight, 240);
  engine_->SetExport(false, 0, 0, 0);
  ASSERT_EQ(Step(kStepNext), 1);
  EXPECT_EQ(view_.exports, 1);
  // Not late: the display slept the rest of the two sequence steps.
  EXPECT_EQ(plat::GetTickCount() - before, 66u);
  controls_.pageStart = 0;
}

TEST_F(GroupEngineTest, TheSliderFollowsTheHeaderAndASliderSeekShowsOneGroup) {
  ASSERT_TRUE(Open(kSixGroups));
  ASSERT_EQ(Step(kStepFirst), 0);
  ASSERT_EQ(Step(kStepNext), 1);
  const double extent = double(engine_->Info().dataExtent);
  // The slider is the position behind the header as a fraction of the data extent, scaled to 710
  // and cut to a whole number.
  EXPECT_EQ(view_.sliders.back(), int(double(backup_.groups[1].offset + 512) / extent * 710));
  engine_->SeekToSliderPos(355, 710);
  EXPECT_EQ(engine_->Mode(), kModeStepForward);
  std::int64_t target = 0;
  ASSERT_TRUE(engine_->PendingSeek(&target));
  EXPECT_EQ(target, std::int64_t(355.0 / 710 * extent));
  const int shown = Step(StepKindFor(engine_->Mode()));
  EXPECT_GE(shown, 1);
  // Headers lie 21 sectors apart here, so the first one at or after the target is at most one
  // group away. The lower bound is the target rounded down to its sector, where the search may
  // begin.
  EXPECT_LE(std::int64_t(backup_.groups[std::size_t(shown)].offset), target + 21 * 512);
  EXPECT_GE(std::int64_t(backup_.groups[std::size_t(shown)].offset), target & ~std::int64_t(511));
}

TEST_F(GroupEngineTest, ACdRomGivesThreeExtraSkips) {
  cdrom_ = true;
  ASSERT_TRUE(Open(kSixGroups));
  EXPECT_EQ(engine_->ExtraSkip(), 3);
  // The real check says no for the temporary folder, so the three skips can only come from the
  // onCdrom lambda.
  EXPECT_FALSE(IsOnCdrom(dir_.Path()));
}

TEST_F(GroupEngineTest, TheThreadsShowTheFirstGroupThenPlayToTheEndAndStop) {
  // With the clock standing still no time passes between displays, so no group is jumped over and
  // the picture counts below are exact.
  clock_.advance = false;
  backup_ = playertest::WriteBackup(dir_.Path(), R"({"format":"group","groups":[{"repeat":8}]})");
  ASSERT_TRUE(backup_.ok);
  controls_.layout = 2;
  engine_ = std::make_unique<GroupEngine>(Params());
  ASSERT_TRUE(engine_->OpenGroupFile(backup_.parts[0].path));
  // Polls on the real steady clock, because the engine's clock does not move and could never end
  // the wait. After 20 seconds the condition is tried once more and its result returned, so a hang
  // becomes a failed assertion.
  auto waitFor = [&](auto done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
  };
  auto storedCount = [&] {
    std::lock_guard l(view_.m);
    return view_.stored.size();
  };
  // Both conditions are needed: loading and displaying run on separate threads, so the mode alone
  // does not prove that the pictures were filed.
  ASSERT_TRUE(waitFor([&] { return engine_->Mode() == kModeStop && storedCount() >= 4; }));
  EXPECT_EQ(engine_->Sequence(), backup_.groups[0].seq);
  engine_->SetPlayMode(kModePlay);
  ASSERT_TRUE(waitFor([&] { return engine_->Mode() == kModeStop; }));
  // Groups 0 to 6: the seventh is the trailing header.
  ASSERT_TRUE(waitFor([&] { return storedCount() == 4 * 7u && engine_->Sequence() == backup_.groups[6].seq; }));
  {
    std::lock_guard l(view_.m);
    EXPECT_EQ(view_.modes, (std::vector<std::pair<int, int>>{
                               {kModeGoToStart, kModeStop}, {kModeStop, kModePlay}, {kModePlay, kModeStop}}));
  }
  engine_->GroupPlayControl(1011);  // go to end: the group before the trailing header
  // The mode may still read stop from before the button, so the count is what proves that group 6
  // was shown a second time: 28 pictures plus 4.
  ASSERT_TRUE(waitFor([&] { return engine_->Mode() == kModeStop && storedCount() == 4 * 8u; }));
  EXPECT_EQ(engine_->Sequence(), backup_.groups[6].seq);
  engine_->CloseGroupFile();
  EXPECT_FALSE(engine_->IsOpen());
}

TEST_F(GroupEngineTest, AFileWithoutATrailingHeaderIsNotOpened) {
  // With zero seconds per group all headers carry the same time, so none is later than the first
  // and none can serve as the trailing header.
  backup_ = playertest::WriteBackup(dir_.Path(), R"({"format":"group","seconds_per_group":0,"groups":[{"repeat":3}]})");
  ASSERT_TRUE(backup_.ok);
  engine_ = std::make_unique<GroupEngine>(Params());
  EXPECT_FALSE(engine_->OpenGroupFile(backup_.parts[0].path));
  EXPECT_FALSE(engine_->IsOpen());
}

}  // namespace

namespace {

TEST_F(GroupEngineTest, ClosingWhilePlayingEndsBothThreads) {
  clock_.advance = false;
  backup_ = playertest::WriteBackup(dir_.Path(), R"({"format":"group","groups":[{"repeat":40}]})");
  ASSERT_TRUE(backup_.ok);
  engine_ = std::make_unique<GroupEngine>(Params());
  ASSERT_TRUE(engine_->OpenGroupFile(backup_.parts[0].path));
  engine_->SetPlayMode(kModePlay);
  // Gives the threads time to get going, so that the close comes while they are at work.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine_->CloseGroupFile();
  EXPECT_FALSE(engine_->IsOpen());
  EXPECT_EQ(engine_->Mode(), kModeIdle);
  // Groups that were loaded but not yet shown are dropped on closing; a slot left filled would put
  // an old picture at the start of the next file.
  EXPECT_EQ(engine_->NextFilledSlot(), -1);
  // Opened again, it starts over at the first group.
  ASSERT_TRUE(engine_->OpenGroupFile(backup_.parts[0].path));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Mode goes from go-to-start to stop once the first group is loaded; the deadline keeps a stuck
  // thread from hanging the test.
  while (engine_->Mode() != kModeStop && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(engine_->Mode(), kModeStop);
  engine_->CloseGroupFile();
}

}  // namespace
