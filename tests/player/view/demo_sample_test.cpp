// The sample backup of the player's demo, written from the very description
// scripts/run.sh uses (tests/fakes/demo_backup.py): records the player
// takes, parts long enough to watch, a tone on one audio channel, and the
// player showing its pictures instead of asking for the next part at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/app.h"
#include "platform/testing/testing.h"
#include "player/view/player_ids.h"
#include "player/view/player_view.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/sound_server.h"
#include "tests/player/view/player_view_fixture.h"

using namespace player;
using namespace playertest;

namespace {

// The engine skips a record longer than this, and shows no picture from one
// of 6 sectors or fewer.
constexpr std::uint32_t kMaxRecordSectors = 101, kMinPictureSectors = 7;
constexpr std::int64_t kMinPartSeconds = 30;
constexpr std::int64_t kAudioBytesPerSecond = 8000;

std::int64_t Seconds(const playertest::RecordTime& t) {
  using namespace std::chrono;
  const sys_days d = year{t[0]} / month{unsigned(t[1])} / day{unsigned(t[2])};
  return std::int64_t(d.time_since_epoch().count()) * 86400 + t[3] * 3600 + t[4] * 60 + t[5];
}

bool Near(plat::COLORREF a, const std::array<int, 3>& b) {
  const auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(plat::GetRValue(a), b[0]) < 24 && d(plat::GetGValue(a), b[1]) < 24 && d(plat::GetBValue(a), b[2]) < 24;
}

class DemoSample : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveWriterTools()) GTEST_SKIP() << "python3 or opj_compress is not installed";
    const auto desc = tmp / "sample.json";
    ASSERT_TRUE(linktest::RunToEnd({"python3", (linktest::FakesDir() / "demo_backup.py").string(), desc.string()}));
    std::ifstream in(desc);
    std::stringstream text;
    text << in.rdbuf();
    backup = WriteBackup(tmp / "backup", text.str(), 180000);
    ASSERT_TRUE(backup.ok);
  }

  plat::testing::TempFolder tmp{"ardeny_demo"};
  WrittenBackup backup;
};

TEST_F(DemoSample, EveryRecordIsOneThePlayerShows) {
  ASSERT_GE(backup.parts.size(), 2u);  // so that the file list shows
  ASSERT_FALSE(backup.records.empty());
  for (const WrittenRecord& r : backup.records) {
    SCOPED_TRACE("part " + std::to_string(r.part) + " offset " + std::to_string(r.offset));
    EXPECT_LE(r.sectors, kMaxRecordSectors);
    EXPECT_GE(r.sectors, kMinPictureSectors);
    EXPECT_TRUE(r.complete);
    EXPECT_NE(r.eocOffset, 0u);
    if (::testing::Test::HasFailure()) return;  // one record's report is enough
  }
}

TEST_F(DemoSample, EachPartSpansHalfAMinuteWithAToneOnOneAudioChannel) {
  for (const WrittenPart& part : backup.parts) {
    SCOPED_TRACE("part " + part.ext);
    const auto records = backup.RecordsOf(part.index);
    ASSERT_FALSE(records.empty());
    const std::int64_t span = Seconds(records.back().time) - Seconds(records.front().time);
    EXPECT_GE(span, kMinPartSeconds);
    // A generation-3 recorder marks the part as one with audio.
    EXPECT_EQ((records.front().raw.Number("model") >> 16) & 0xFF, 3u);
    EXPECT_EQ(records.front().raw.Number("part_audio"), 1u);
    std::int64_t audioBytes = 0;
    std::set<std::uint8_t> values;
    for (const WrittenRecord& r : records) {
      ASSERT_TRUE(r.audio) << r.offset;
      ASSERT_EQ(r.audioMask, 1u) << r.offset;
      ASSERT_FALSE(r.lanes[0].empty()) << r.offset;
      for (std::size_t k = 1; k < 4; ++k) ASSERT_TRUE(r.lanes[k].empty()) << r.offset;
      audioBytes += std::int64_t(r.lanes[0].size());
      values.insert(r.lanes[0].begin(), r.lanes[0].end());
    }
    // Enough samples to sound through the whole recorded time, and a
    // waveform rather than a constant.
    EXPECT_GE(audioBytes, kAudioBytesPerSecond * span);
    EXPECT_GT(values.size(), 16u);
  }
}

// Without a sound server the audio outputs are reported missing; the
// pictures play all the same.
TEST_F(DemoSample, ThePlayerShowsEachChannelAndStaysInTheFirstPart) {
  if (!soundtest::FirstSoundCaseInProcess()) GTEST_SKIP() << soundtest::kOwnProcess;
  plat::testing::ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/corvane/native");
  plat::testing::MessageBoxRecorder boxes{plat::IDNO};
  WriteFixtureFolder(tmp / "prog");
  PlayerUnderTest p;
  ASSERT_TRUE(p.Start(tmp / "prog", {"\"" + backup.parts[0].path.string() + "\""}));
  CRQZPlayerView& v = *p.view;
  EXPECT_EQ(v.m_nPartCount, int(backup.parts.size()));
  EXPECT_TRUE(v.m_bAudioControlsShown);
  std::array<std::array<int, 3>, 4> colours{};
  for (const WrittenRecord& r : backup.RecordsOf(0))
    if (r.channel < 4 && !r.colors.empty()) colours[std::size_t(r.channel)] = r.colors[0];
  const auto tilesShowChannels = [&] {
    for (int t = 0; t < 4; ++t) {
      const plat::Rect& rc = v.m_rcTile[std::size_t(t)];
      std::lock_guard lock(v.SurfaceLock());
      if (!Near(v.Surface().GetPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), colours[std::size_t(t)]))
        return false;
    }
    return true;
  };
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  EXPECT_TRUE(plat::PumpMessagesUntil(tilesShowChannels, 20000));
  EXPECT_EQ(v.Controls().channelsSeen.load() & 0xF, 0xFu);
  // Still playing the first part a while later: no record was skipped on
  // the way to its end.
  plat::PumpMessagesFor(2000);
  EXPECT_EQ(v.Controls().playState.load(), kPlayForward);
  EXPECT_EQ(v.m_nCurPart, 0);
  EXPECT_FALSE(v.IsQuestionPending());
  for (const auto& call : boxes.Calls()) EXPECT_EQ(call.text, kAudioInitFailed);
}

}  // namespace
