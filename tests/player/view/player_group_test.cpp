// The view on group backups: the open shows the first group's four channels
// in the 2 x 2 grid and stops with the pause lamp lit; the play buttons run
// the group engine and its lamps; a channel button shows one channel; and an
// audio output without a sound server says so and stays missing.
#include <gtest/gtest.h>

#include "platform/gfx/dc.h"
#include "platform/testing/testing.h"
#include "player/engine/group_backup_engine.h"
#include "player/view/player_rules.h"
#include "player/view/player_view.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/sound_server.h"
#include "tests/player/view/player_view_fixture.h"

using namespace player;
using namespace playertest;

namespace {

// The writer's colours of channels 0 to 3.
constexpr plat::COLORREF kColors[4] = {plat::RGB(200, 40, 40), plat::RGB(40, 180, 40), plat::RGB(40, 60, 200),
                                       plat::RGB(200, 180, 30)};

bool Near(plat::COLORREF a, plat::COLORREF b) {
  const auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(plat::GetRValue(a), plat::GetRValue(b)) < 24 && d(plat::GetGValue(a), plat::GetGValue(b)) < 24 &&
         d(plat::GetBValue(a), plat::GetBValue(b)) < 24;
}

class PlayerGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveGroupWriterTools()) GTEST_SKIP() << "python3 or cjpeg missing";
    WriteFixtureFolder(tmp / "prog");
    backup = WriteBackup(tmp / "bk", R"({"format":"group","groups":[{"repeat":10}]})");
    ASSERT_TRUE(backup.ok);
    ASSERT_TRUE(p.Start(tmp / "prog"));
    p.view->OpenChosenFile(backup.parts[0].path.string());
  }
  plat::COLORREF TileCentre(int tile) {
    CRQZPlayerView& v = *p.view;
    const plat::Rect& r = v.m_rcTile[std::size_t(tile)];
    std::lock_guard lock(v.SurfaceLock());
    return v.Surface().GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  bool TilesShow(std::initializer_list<int> channels, int ms = 15000) {
    return plat::PumpMessagesUntil(
        [&] {
          int t = 0;
          for (int ch : channels)
            if (!Near(TileCentre(t++), kColors[ch])) return false;
          return true;
        },
        ms);
  }
  bool LampLit(int lamp) {
    for (int k = 0; k < kLampCount; ++k)
      if (p.view->Button(IDC_STATE_FIRST + k).IsSkinEnabled() != (k == lamp ? 1 : 0)) return false;
    return true;
  }
  bool WaitForLamp(int lamp) {
    return plat::PumpMessagesUntil([&] { return LampLit(lamp); }, 15000);
  }

  // Pixels of `text`, drawn alone in the tile font at the place of a tile's
  // overlay (the time at the bottom right, the channel number at the bottom
  // left), that the tile does not show white.
  int OverlayMismatch(int tile, const std::string& text, bool timeCorner) {
    CRQZPlayerView& v = *p.view;
    const plat::Rect& r = v.m_rcTile[std::size_t(tile)];
    const int w = r.Width(), h = r.Height(), x = timeCorner ? w - 200 : 5, y = h - 20;
    plat::Bitmap alone(w, h, plat::RGB(0, 0, 0));
    {
      plat::DeviceContext dc(alone);
      dc.SelectFont(v.m_fontTile);
      dc.SetBkMode(plat::TRANSPARENT);
      dc.SetTextColor(plat::RGB(255, 255, 255));
      dc.TextOut(x, y, text);
    }
    const auto white = [](plat::COLORREF c) {
      return plat::GetRValue(c) > 200 && plat::GetGValue(c) > 200 && plat::GetBValue(c) > 200;
    };
    int diff = 0;
    std::lock_guard lock(v.SurfaceLock());
    for (int yy = y - 2; yy < h - 1; ++yy)
      for (int xx = timeCorner ? x - 2 : 0; xx < (timeCorner ? w - 1 : x + 40); ++xx)
        if (white(alone.GetPixel(xx, yy)) && !white(v.Surface().GetPixel(r.left + 1 + xx, r.top + 1 + yy))) ++diff;
    return diff;
  }
  // The tile's overlay reads `text` rather than `other`.
  bool OverlayReads(int tile, const std::string& text, const std::string& other, bool timeCorner) {
    return plat::PumpMessagesUntil(
        [&] { return OverlayMismatch(tile, text, timeCorner) * 4 < OverlayMismatch(tile, other, timeCorner); }, 15000);
  }

  plat::testing::TempFolder tmp{"ardeny_group"};
  plat::testing::MessageBoxRecorder boxes;
  WrittenBackup backup;
  PlayerUnderTest p;
};

TEST_F(PlayerGroup, OpeningShowsTheFirstGroupInTheGridAndStops) {
  CRQZPlayerView& v = *p.view;
  EXPECT_NE(dynamic_cast<player::GroupBackupEngine*>(v.Engine()), nullptr);
  EXPECT_EQ(v.m_nChannelCount, 4);
  EXPECT_EQ(v.Controls().layout.load(), 2);
  ASSERT_TRUE(v.m_startTime.has_value());
  EXPECT_EQ(*v.m_startTime, (player::RecordTime{2024, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(TilesShow({0, 1, 2, 3}));
  EXPECT_TRUE(WaitForLamp(3));
  EXPECT_EQ(v.Button(IDC_NG_PAUSE).IsSkinEnabled(), 0);
  EXPECT_EQ(v.Button(IDC_NG_START).IsSkinEnabled(), 1);
  // The backup and edit buttons belong to the single layout.
  EXPECT_EQ(v.Button(IDC_BACKUP).IsSkinEnabled(), 0);
}

TEST_F(PlayerGroup, PlayRunsToTheEndAndStopsAndTheButtonsFollowTheMode) {
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(WaitForLamp(3));
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  // Forward play lights its lamp and locks the open button, then stops at the end.
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return LampLit(4) || LampLit(3); }, 15000));
  EXPECT_TRUE(WaitForLamp(3));
  EXPECT_EQ(v.Button(IDC_NG_FPLAY).IsSkinEnabled(), 1);
  EXPECT_EQ(v.Button(IDC_OPEN).IsSkinEnabled(), 1);
  EXPECT_TRUE(TilesShow({0, 1, 2, 3}));
  v.SendMessage(plat::WM_COMMAND, IDC_NG_START);
  EXPECT_TRUE(WaitForLamp(3));
}

TEST_F(PlayerGroup, AChannelButtonShowsThatChannelAloneWithItsPage) {
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(WaitForLamp(3));
  v.SendMessage(plat::WM_COMMAND, IDC_CH_FIRST + 2);
  EXPECT_EQ(v.Controls().layout.load(), 1);
  EXPECT_EQ(v.Controls().pageStart.load(), 2);
  EXPECT_EQ(v.m_staticPage.GetWindowText(), "3");
  EXPECT_EQ(v.m_btnPrevPage.IsSkinEnabled(), 1);
  EXPECT_EQ(v.m_btnNextPage.IsSkinEnabled(), 1);
  EXPECT_EQ(v.Button(IDC_BACKUP).IsSkinEnabled(), 1);
  v.SendMessage(plat::WM_COMMAND, IDC_NG_START);
  EXPECT_TRUE(TilesShow({2}));
  v.SendMessage(plat::WM_COMMAND, IDC_NEXT_PAGE);
  EXPECT_EQ(v.Controls().pageStart.load(), 3);
  EXPECT_EQ(v.m_btnNextPage.IsSkinEnabled(), 0);
}

TEST_F(PlayerGroup, PageButtonsWorkOnlyInTheSingleLayout) {
  CRQZPlayerView& v = *p.view;
  const auto pageButtons = [&] { return std::pair(v.m_btnPrevPage.IsSkinEnabled(), v.m_btnNextPage.IsSkinEnabled()); };
  ASSERT_TRUE(WaitForLamp(3));
  ASSERT_TRUE(TilesShow({0, 1, 2, 3}));
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(pageButtons(), std::pair(0, 0));
  EXPECT_EQ(v.m_staticPage.GetWindowText(), "1");
  // Each layout button, from the single layout on channel 2 where both work.
  for (int id : {IDC_MODE_4, IDC_MODE_9, IDC_MODE_16, IDC_MODE_1}) {
    v.SendMessage(plat::WM_COMMAND, IDC_CH_FIRST + 2);
    ASSERT_EQ(pageButtons(), std::pair(1, 1));
    v.SendMessage(plat::WM_COMMAND, id);
    plat::testing::PumpUntilIdle();
    if (id == IDC_MODE_1) {
      // The first present channel, with nothing before it.
      EXPECT_EQ(v.Controls().pageStart.load(), 0);
      EXPECT_EQ(pageButtons(), std::pair(0, 1));
    } else {
      EXPECT_EQ(pageButtons(), std::pair(0, 0)) << id;
      EXPECT_EQ(v.m_staticPage.GetWindowText(), "1") << id;
    }
  }
}

TEST_F(PlayerGroup, EveryTileShowsItsChannelNumberAndTheGroupsTime) {
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(WaitForLamp(3));
  ASSERT_TRUE(TilesShow({0, 1, 2, 3}));
  const std::string first = TileTimeText(2024, 1, 2, 3, 4, 5), none = TileTimeText(0, 0, 0, 0, 0, 0);
  for (int tile = 0; tile < 4; ++tile) {
    EXPECT_TRUE(OverlayReads(tile, first, none, true)) << tile;
    const std::string number = "0" + std::to_string(tile + 1), wrong = tile ? "01" : "02";
    EXPECT_TRUE(OverlayReads(tile, number, wrong, false)) << tile;
  }
  // One channel alone keeps its own number; a later group brings its time.
  v.SendMessage(plat::WM_COMMAND, IDC_CH_FIRST + 2);
  v.SendMessage(plat::WM_COMMAND, IDC_NG_END);
  ASSERT_TRUE(TilesShow({2}));
  EXPECT_TRUE(OverlayReads(0, "03", "01", false));
  EXPECT_TRUE(OverlayReads(0, TileTimeText(2024, 1, 2, 3, 4, 13), first, true));
}

// The server is pointed nowhere before the player starts, in this process
// of its own.
class PlayerGroupWithoutSound : public PlayerGroup {
 protected:
  plat::testing::ScopedEnv noServer{"PULSE_SERVER", "unix:/nonexistent/corvane/native"};
};

TEST_F(PlayerGroupWithoutSound, AnAudioOutputIsReportedAndStaysMissing) {
  if (!soundtest::FirstSoundCaseInProcess()) GTEST_SKIP() << soundtest::kOwnProcess;
  p.view->OpenAudioChannel(1);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Audio initialize exception.");
  EXPECT_EQ(boxes.Calls()[0].caption, "Error");
  EXPECT_TRUE(p.view->IsAudioMissing(1));
  EXPECT_FALSE(p.view->IsAudioMissing(7));
}

}  // namespace
