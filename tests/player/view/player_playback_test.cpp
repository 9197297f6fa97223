// The view playing written backups: the command-line open, the tiles drawn
// from the picture store, the controls' effect on the engine, the part
// change, the bounded stop and the close while playing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/app.h"
#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "platform/ui/file_dialog.h"
#include "player/view/player_view.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/view/player_view_fixture.h"

using namespace player;
using namespace playertest;

namespace {

constexpr plat::COLORREF kChannelColors[4] = {plat::RGB(250, 0, 0), plat::RGB(0, 250, 0), plat::RGB(0, 0, 250),
                                              plat::RGB(250, 250, 0)};

std::string FourChannelPart(const std::string& ext, int rounds) {
  std::string r = "{\"ext\": \"" + ext + "\", \"records\": [";
  for (int round = 0; round < rounds; ++round)
    for (int ch = 0; ch < 4; ++ch) {
      const plat::COLORREF c = kChannelColors[ch];
      if (round || ch) r += ",";
      r += "{\"kind\": \"plain\", \"channel\": " + std::to_string(ch) + ", \"color\": [" +
           std::to_string(plat::GetRValue(c)) + "," + std::to_string(plat::GetGValue(c)) + "," +
           std::to_string(plat::GetBValue(c)) + "]}";
    }
  return r + "]}";
}

std::string Backup(const std::vector<std::string>& parts) {
  std::string j = R"({"model": "0x10004", "standard": "ntsc", "name": "CAM", "start": [2024,5,6,7,8,9], "parts": [)";
  for (std::size_t i = 0; i < parts.size(); ++i) j += (i ? "," : "") + parts[i];
  return j + "]}";
}

bool Near(plat::COLORREF a, plat::COLORREF b) {
  const auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(plat::GetRValue(a), plat::GetRValue(b)) < 24 && d(plat::GetGValue(a), plat::GetGValue(b)) < 24 &&
         d(plat::GetBValue(a), plat::GetBValue(b)) < 24;
}

plat::COLORREF TileCentre(CRQZPlayerView& v, int tile) {
  const plat::Rect& r = v.m_rcTile[std::size_t(tile)];
  std::lock_guard lock(v.SurfaceLock());
  return v.Surface().GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class PlayerPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveWriterTools()) GTEST_SKIP() << "python3 or opj_compress is not installed";
    WriteFixtureFolder(tmp / "prog");
  }
  WrittenBackup Write(const std::vector<std::string>& parts) {
    auto b = WriteBackup(tmp / "bk", Backup(parts));
    EXPECT_TRUE(b.ok);
    return b;
  }
  bool StartWith(const std::string& path) { return p.Start(tmp / "prog", {"\"" + path + "\""}); }
  // Pumps until every one of the first `tiles` tiles shows its channel's colour.
  bool TilesShowChannels(int tiles, int ms = 15000) {
    return plat::PumpMessagesUntil(
        [&] {
          for (int t = 0; t < tiles; ++t)
            if (!Near(TileCentre(*p.view, t), kChannelColors[t])) return false;
          return true;
        },
        ms);
  }

  // Plays with `button` to the part's end without pumping messages, so that
  // the engine's question stays unanswered; true once it waits for an
  // answer. The part may have reached its end already while the start-up
  // was pumped, and the engine pauses there after its answer: whenever it
  // stands paused, the button is pressed again.
  bool PlayToTheQuestionUnpumped(int button) {
    CRQZPlayerView& v = *p.view;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    v.SendMessage(plat::WM_COMMAND, plat::WPARAM(button));
    while (!v.IsQuestionPending() && std::chrono::steady_clock::now() < until) {
      if (v.Controls().playState.load() == kPlayPause) v.SendMessage(plat::WM_COMMAND, plat::WPARAM(button));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return v.IsQuestionPending();
  }

  plat::testing::TempFolder tmp{"ardeny_play"};
  plat::testing::MessageBoxRecorder boxes{plat::IDNO};
  PlayerUnderTest p;
};

}  // namespace

TEST_F(PlayerPlayback, CommandLineBackupGoesToItsStartAndShowsEachChannelInItsTile) {
  const auto b = Write({FourChannelPart(".RQZ", 3)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  EXPECT_EQ(v.m_nPartCount, 1);
  EXPECT_EQ(v.m_nChannelCount, 4);
  // Four channels choose the 2 x 2 grid.
  EXPECT_EQ(v.Controls().layout.load(), 2);
  EXPECT_TRUE(v.IsThreadRunning());
  // Going to the start shows the first group of pictures (two records) and pauses.
  EXPECT_TRUE(TilesShowChannels(2));
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return v.Controls().playState.load() == kPlayPause; }, 5000));
  EXPECT_EQ(TileCentre(v, 3), kSkinColor);
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  EXPECT_TRUE(TilesShowChannels(4));
  ASSERT_TRUE(v.m_startTime.has_value());
  EXPECT_EQ(v.m_startTime->year, 2024);
  EXPECT_EQ(v.m_strQuality, "FINE@720*240");
  for (int id : kPlayButtonIds) EXPECT_NE(id, 0);
  EXPECT_EQ(v.Button(IDC_BACKUP).IsSkinEnabled(), 1);
}

TEST_F(PlayerPlayback, LowerCaseNameOnTheCommandLineOpensNothing) {
  const auto b = Write({FourChannelPart(".rqz", 1)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  EXPECT_FALSE(p.view->IsThreadRunning());
  EXPECT_EQ(p.view->m_nPartCount, 0);
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PlayerPlayback, PlayButtonsSetThePlayStateAndLightTheirLamp) {
  const auto b = Write({FourChannelPart(".RQZ", 2)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  struct Case {
    int id, state, lamp;
  } cases[] = {{IDC_NG_FPLAY, kPlayForward, 4},       {IDC_NG_PAUSE, kPlayPause, 3},
               {IDC_NG_FFPLAY, kPlayFastForward, 5},  {IDC_NG_BPLAY, kPlayBackward, 2},
               {IDC_NG_RWPLAY, kPlayFastBackward, 1}, {IDC_NG_START, kPlayGoToStart, 0},
               {IDC_NG_END, kPlayGoToEnd, 6}};
  for (const Case& c : cases) {
    v.SendMessage(plat::WM_COMMAND, plat::WPARAM(c.id));
    EXPECT_EQ(v.Controls().playState.load(), c.state) << c.id;
    EXPECT_EQ(v.Controls().change.load() <= 1, true);
    for (int k = 0; k < kLampCount; ++k) EXPECT_EQ(v.Button(IDC_STATE_FIRST + k).IsSkinEnabled(), k == c.lamp ? 1 : 0);
  }
  // The space bar pauses forward play and resumes it.
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  v.PreTranslateMessage(plat::WM_KEYDOWN, plat::VK_SPACE);
  EXPECT_EQ(v.Controls().playState.load(), kPlayPause);
  v.PreTranslateMessage(plat::WM_KEYDOWN, plat::VK_SPACE);
  EXPECT_EQ(v.Controls().playState.load(), kPlayForward);
  v.PreTranslateMessage(plat::WM_KEYDOWN, plat::VK_LEFT);
  EXPECT_EQ(v.Controls().playState.load(), kPlayStepBack);
}

TEST_F(PlayerPlayback, GridAndChannelButtonsReachTheEngineAndTheTiles) {
  const auto b = Write({FourChannelPart(".RQZ", 2)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  ASSERT_TRUE(TilesShowChannels(4));
  EXPECT_EQ(v.Controls().channelsSeen.load() & 0xF, 0xFu);
  // Channel 3 alone: the single tile, on the engine's page too.
  v.SendMessage(plat::WM_COMMAND, IDC_CH_FIRST + 2);
  EXPECT_EQ(v.Controls().layout.load(), 1);
  EXPECT_EQ(v.Controls().pageStart.load(), 2);
  EXPECT_EQ(v.m_staticPage.GetWindowText(), "3");
  EXPECT_EQ(v.Button(IDC_PREV_PAGE).IsSkinEnabled(), 1);
  EXPECT_EQ(v.Button(IDC_NEXT_PAGE).IsSkinEnabled(), 1);
  v.SendMessage(plat::WM_COMMAND, IDC_NG_PAUSE);
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return Near(TileCentre(v, 0), kChannelColors[2]); }, 15000));
  // Next page in the single grid: channel 4.
  v.SendMessage(plat::WM_COMMAND, IDC_NEXT_PAGE);
  EXPECT_EQ(v.Controls().pageStart.load(), 3);
  EXPECT_EQ(v.Button(IDC_NEXT_PAGE).IsSkinEnabled(), 0);
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return Near(TileCentre(v, 0), kChannelColors[3]); }, 15000));
  // A double click on the single tile goes back to the part's grid.
  v.SendMessage(plat::WM_LBUTTONDBLCLK, 0, plat::MAKELPARAM(300, 200));
  EXPECT_EQ(v.Controls().layout.load(), 2);
  EXPECT_TRUE(TilesShowChannels(4));
}

TEST_F(PlayerPlayback, SeveralPartsOpenTheFirstPlayingAndAPartRequestSwitches) {
  const auto b = Write({FourChannelPart(".RQZ", 1), FourChannelPart(".RQ0", 1), FourChannelPart(".RQ1", 1)});
  ASSERT_EQ(b.parts.size(), 3u);
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  EXPECT_EQ(v.m_nPartCount, 3);
  EXPECT_EQ(v.m_nCurPart, 0);
  EXPECT_TRUE(v.IsThreadRunning());
  v.SendMessage(WM_OPEN_PART, 2, kPlayGoToStart);
  EXPECT_EQ(v.m_nCurPart, 2);
  EXPECT_EQ(std::filesystem::path(v.m_strPath), b.parts[2].path);
  EXPECT_TRUE(v.IsThreadRunning());
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return v.m_controls.playState.load() == kPlayPause; }, 15000));
  EXPECT_TRUE(TilesShowChannels(2));
}

// The request for another part can come while the playing part's engine
// waits for its question. The stopped engine must leave the requested state
// and the buttons to the new part: it goes to its start and shows its first
// group.
TEST_F(PlayerPlayback, APartRequestWhileTheEngineAsksGoesToThatPartsStart) {
  const auto b = Write({FourChannelPart(".RQZ", 1), FourChannelPart(".RQ0", 1), FourChannelPart(".RQ1", 1)});
  p.askWaitMs = 60000;
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(PlayToTheQuestionUnpumped(IDC_NG_FPLAY));
  v.SendMessage(WM_OPEN_PART, 2, kPlayGoToStart);
  EXPECT_EQ(v.m_nCurPart, 2);
  ASSERT_TRUE(v.IsThreadRunning());
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return v.m_controls.playState.load() == kPlayPause; }, 15000));
  EXPECT_TRUE(TilesShowChannels(2));
  plat::testing::PumpUntilIdle();
  // The start's buttons, not the old part's end buttons.
  EXPECT_EQ(v.Button(IDC_NG_START).IsSkinEnabled(), 0);
  EXPECT_EQ(v.Button(IDC_NG_FPLAY).IsSkinEnabled(), 1);
  EXPECT_EQ(v.Button(IDC_NG_END).IsSkinEnabled(), 1);
}

// What the playing part's thread posted just before a part change (here
// its end buttons) does not reach the part opened after it.
TEST_F(PlayerPlayback, ThePostsOfAStoppedThreadDoNotReachTheNextPart) {
  const auto b = Write({FourChannelPart(".RQZ", 1), FourChannelPart(".RQ0", 1)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  std::thread engine([&] { v.ShowEndButtons(); });
  engine.join();
  v.SendMessage(WM_OPEN_PART, 1, kPlayGoToStart);
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return v.m_controls.playState.load() == kPlayPause; }, 15000));
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(v.Button(IDC_NG_START).IsSkinEnabled(), 0);
  EXPECT_EQ(v.Button(IDC_NG_FPLAY).IsSkinEnabled(), 1);
}

// The engine's question at the end of a part waits for the user-interface
// thread; a stop meanwhile ends the thread at once instead of waiting for
// an answer that cannot come.
TEST_F(PlayerPlayback, StopWhileTheEngineAsksIsBoundedAndAsksNothingLater) {
  const auto b = Write({FourChannelPart(".RQZ", 2), FourChannelPart(".RQ0", 2)});
  p.askWaitMs = 60000;
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  v.SendMessage(plat::WM_COMMAND, IDC_SPEED_UP);
  ASSERT_TRUE(PlayToTheQuestionUnpumped(IDC_NG_FFPLAY));
  // The first part may have reached its end and been answered while the
  // start-up was pumped; only what comes after the stop counts.
  const std::size_t shown = boxes.Calls().size();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(v.StopPlayback());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_FALSE(v.IsThreadRunning());
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(boxes.Calls().size(), shown);
  for (const auto& c : boxes.Calls()) EXPECT_EQ(c.text, "Open Next File ?");
  EXPECT_EQ(v.m_nCurPart, 0);
}

TEST_F(PlayerPlayback, AnsweredQuestionOpensTheNextPart) {
  const auto b = Write({FourChannelPart(".RQZ", 1), FourChannelPart(".RQ0", 1)});
  boxes.SetAnswer(plat::IDYES);
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return v.m_nCurPart == 1; }, 20000));
  ASSERT_FALSE(boxes.Calls().empty());
  EXPECT_EQ(boxes.Calls()[0].text, "Open Next File ?");
}

TEST_F(PlayerPlayback, QualityChangeIsAppliedOnTheUserInterfaceThread) {
  const auto b = Write({FourChannelPart(".RQZ", 1)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(TilesShowChannels(2, 3000)) << std::hex << TileCentre(v, 0) << " " << TileCentre(v, 1);
  ASSERT_TRUE(v.StopPlayback());
  plat::testing::PumpUntilIdle();
  const std::uint32_t before = v.m_dwLastFlags;
  ASSERT_NE(before, 0u);
  const auto storedPixel = [&] {
    auto lock = v.Pictures().Lock();
    // The red byte of a pixel inside channel 1's picture.
    return v.Pictures().Channel(0).pixels[2880 * 100 + 402];
  };
  ASSERT_NE(storedPixel(), 0);
  std::thread engine([&] { v.QualityText(0x01000001); });
  engine.join();
  // Nothing changed on the engine's thread: the pictures stand, the caption too.
  EXPECT_EQ(v.m_dwLastFlags, before);
  EXPECT_NE(storedPixel(), 0);
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(v.m_dwLastFlags, 0x01000001u);
  EXPECT_EQ(v.m_strQuality, "NORMAL@360*240");
  EXPECT_EQ(storedPixel(), 0);
}

TEST_F(PlayerPlayback, CloseWhilePlayingOrPausedStopsTheThreadAndWritesInfo) {
  const auto b = Write({FourChannelPart(".RQZ", 2)});
  for (int id : {IDC_NG_FPLAY, IDC_NG_PAUSE, IDC_NG_END}) {
    WriteFixtureFolder(tmp / "prog", 1);
    PlayerUnderTest q;
    ASSERT_TRUE(q.Start(tmp / "prog", {b.parts[0].path.string()}));
    q.view->SendMessage(plat::WM_COMMAND, plat::WPARAM(id));
    // Until the first NTSC picture has switched the PAL start back, however
    // long a busy machine makes the engine take to it.
    ASSERT_TRUE(plat::PumpMessagesUntil([&] { return q.view->m_nVideoHeight == kNtscVideoHeight; }, 20000)) << id;
    plat::testing::RequestClose(*q.frame);
    plat::testing::PumpUntilIdle();
    EXPECT_FALSE(q.view->IsThreadRunning()) << id;
    EXPECT_EQ(plat::GetProfileInt(tmp / "prog" / "res.ini", "INFO", "MODE", -1), 2) << id;
    // The NTSC pictures switched the PAL start back to NTSC.
    EXPECT_EQ(plat::GetProfileInt(tmp / "prog" / "res.ini", "INFO", "PAL", -1), 0) << id;
  }
}

TEST_F(PlayerPlayback, ExitButtonStopsAndClosesTheFrame) {
  const auto b = Write({FourChannelPart(".RQZ", 2)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  p.view->SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  p.view->SendMessage(plat::WM_COMMAND, IDC_EXIT);
  EXPECT_FALSE(p.view->IsThreadRunning());
  plat::testing::PumpUntilIdle();
  EXPECT_FALSE(p.frame->IsCreated());
  EXPECT_EQ(plat::GetProfileInt(tmp / "prog" / "res.ini", "INFO", "MODE", -1), 2);
}

TEST_F(PlayerPlayback, OpenButtonIgnoresTheSameFileAndAFailedProbeLeavesAllTiles) {
  const auto b = Write({FourChannelPart(".RQZ", 2)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  std::optional<std::string> choice = v.m_strPath;
  plat::FileDialogRequest asked;
  plat::SetFileDialogHandler([&](plat::Window*, const plat::FileDialogRequest& r) {
    asked = r;
    return choice;
  });
  v.SendMessage(plat::WM_COMMAND, IDC_OPEN);
  EXPECT_EQ(asked.filter, "RQZ Files (*.rqz)|*.rqz||");
  EXPECT_FALSE(asked.save);
  EXPECT_TRUE(v.IsThreadRunning());
  EXPECT_EQ(v.Controls().layout.load(), 2);
  // A file that is no backup: the old one is stopped and the grid is 4 x 4.
  plat::testing::WriteFileBytes(tmp / "junk.rqz", std::string(4096, 'j'));
  choice = (tmp / "junk.rqz").string();
  v.SendMessage(plat::WM_COMMAND, IDC_OPEN);
  EXPECT_FALSE(v.IsThreadRunning());
  EXPECT_EQ(v.Controls().layout.load(), 4);
  // Nothing is open after it, and the user is told.
  EXPECT_EQ(v.m_strPath, "");
  EXPECT_EQ(boxes.Calls().size(), 1u);
  // Cancel changes nothing.
  choice.reset();
  v.SendMessage(plat::WM_COMMAND, IDC_OPEN);
  EXPECT_EQ(v.m_strPath, "");
  EXPECT_EQ(boxes.Calls().size(), 1u);
  plat::SetFileDialogHandler({});
}

// Files that open nothing: the play controls go off and stay off, and a
// message names the file and says why.
TEST_F(PlayerPlayback, AFileThatIsNoBackupOpensNothingAndSaysWhy) {
  std::string oneRecordThenNothing(512, '\0');
  oneRecordThenNothing.replace(0, 4, "\xFA\xFF\xFF\xFF");
  oneRecordThenNothing.resize(70000, '\0');
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: a folder of that name
    const char* why;
  } cases[] = {
      {"junk.RQZ", std::string(4096, 'j'), "not a backup file"},
      {"empty.RQZ", std::string(), "not a backup file"},
      {"short.RQZ", std::string("\xFA\xFF\xFF", 3), "not a backup file"},
      {"norecords.RQZ", oneRecordThenNothing, "not a backup file"},
      {"folder.RQZ", std::nullopt, "cannot be read: Is a directory"},
  };
  const auto good = Write({FourChannelPart(".RQZ", 2)});
  std::optional<std::string> choice;
  plat::SetFileDialogHandler([&](plat::Window*, const plat::FileDialogRequest&) { return choice; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = tmp / c.name;
    if (c.bytes)
      plat::testing::WriteFileBytes(file, *c.bytes);
    else
      std::filesystem::create_directories(file);
    for (const bool fromCommandLine : {false, true}) {
      SCOPED_TRACE(fromCommandLine ? "command line" : "open button");
      PlayerUnderTest q;
      plat::testing::MessageBoxRecorder seen;
      if (fromCommandLine) {
        ASSERT_TRUE(q.Start(tmp / "prog", {file.string()}));
      } else {
        // A backup plays first, so that the controls are on before.
        ASSERT_TRUE(q.Start(tmp / "prog", {good.parts[0].path.string()}));
        ASSERT_EQ(q.view->Button(IDC_NG_FPLAY).IsSkinEnabled(), 1);
        choice = file.string();
        q.view->SendMessage(plat::WM_COMMAND, IDC_OPEN);
      }
      CRQZPlayerView& v = *q.view;
      ASSERT_EQ(seen.Calls().size(), 1u);
      EXPECT_EQ(seen.Calls()[0].text, file.string() + ": " + c.why);
      EXPECT_FALSE(v.IsThreadRunning());
      for (int id : kPlayButtonIds) EXPECT_EQ(v.Button(id).IsSkinEnabled(), 0) << id;
      EXPECT_FALSE(v.m_slider.IsWindowEnabled());
      // A click on forward play lights nothing.
      kit::CPlainSkinButton& play = v.Button(IDC_NG_FPLAY);
      plat::testing::Mouse(play, plat::WM_LBUTTONDOWN, {4, 4});
      plat::testing::Mouse(play, plat::WM_LBUTTONUP, {4, 4});
      plat::testing::PumpUntilIdle();
      for (int k = 0; k < kLampCount; ++k) EXPECT_EQ(v.Button(IDC_STATE_FIRST + k).IsSkinEnabled(), 0) << k;
      EXPECT_EQ(v.Button(IDC_NG_FPLAY).IsSkinEnabled(), 0);
      // Keys do nothing either.
      plat::testing::Key(*q.frame, plat::WM_KEYDOWN, plat::VK_SPACE);
      plat::testing::PumpUntilIdle();
      EXPECT_FALSE(v.IsThreadRunning());
    }
  }
  plat::SetFileDialogHandler({});
}

TEST_F(PlayerPlayback, PalPicturesSwitchTheWindowAndTheCaption) {
  auto b = WriteBackup(tmp / "bk",
                       R"({"model": "0x10004", "standard": "pal", "parts": [)" + FourChannelPart(".RQZ", 2) + "]}");
  ASSERT_TRUE(b.ok);
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return v.m_bPal && !v.m_strQuality.empty(); }, 15000));
  EXPECT_EQ(p.frame->GetClientRect().Height(), kSkinHeight + 104);
  EXPECT_EQ(v.m_rcVideo.Height(), 576);
  EXPECT_EQ(v.m_strQuality, "FINE@720*288");
  const plat::Rect exit = v.ScreenToClient(v.Button(IDC_EXIT).GetWindowRect());
  EXPECT_EQ(exit.top, 114);
}

TEST_F(PlayerPlayback, FileListShowsThePartsAndADoubleClickPlaysThatPart) {
  const auto b = Write({FourChannelPart(".RQZ", 1), FourChannelPart(".RQ0", 1), FourChannelPart(".RQ1", 1)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  CFileListDlg& list = *v.FileList();
  EXPECT_TRUE(list.IsWindowVisible());
  plat::ListView& names = *list.List();
  ASSERT_EQ(names.GetItemCount(), 3);
  EXPECT_EQ(names.GetItemText(0, 0), "CAM.RQZ");
  EXPECT_EQ(names.GetItemText(2, 0), "CAM.RQ1");
  EXPECT_EQ(names.GetSelectionMark(), 0);
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return names.IsWindowEnabled(); }, 5000));
  // The list's double-click notice on the second name (the dialog's own
  // tests drive it with the mouse).
  plat::NMITEMACTIVATE notice{{&names, IDC_FILE_LIST, plat::NM_DBLCLK}, 1, 0};
  list.SendMessage(plat::WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<plat::LPARAM>(&notice));
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(v.m_nCurPart, 1);
  EXPECT_EQ(std::filesystem::path(v.m_strPath), b.parts[1].path);
  EXPECT_EQ(names.GetSelectionMark(), 1);
  EXPECT_TRUE(v.IsThreadRunning());
  // The started thread enables the list again.
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return names.IsWindowEnabled(); }, 5000));
  // A single part afterwards hides the list.
  const auto single = WriteBackup(tmp / "one", Backup({FourChannelPart(".RQZ", 1)}));
  ASSERT_TRUE(single.ok);
  plat::SetFileDialogHandler([&](plat::Window*, const plat::FileDialogRequest&) {
    return std::optional<std::string>(single.parts[0].path.string());
  });
  v.SendMessage(plat::WM_COMMAND, IDC_OPEN);
  plat::SetFileDialogHandler({});
  EXPECT_FALSE(list.IsWindowVisible());
  EXPECT_EQ(v.m_nPartCount, 1);
}

TEST_F(PlayerPlayback, APartOfOneGroupFromTheCommandLineStandsAtItsStart) {
  // Going to the start steps over the whole group and so past the last record.
  const auto b = Write({R"({"ext": ".RQZ", "size": 131072,
                             "records": [{"kind": "plain", "channel": 0, "color": [250, 0, 0]},
                                         {"kind": "plain", "channel": 1, "color": [0, 250, 0]}]})"});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  EXPECT_TRUE(TilesShowChannels(2));
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return v.Controls().playState.load() == kPlayPause; }, 5000));
  plat::testing::RunFor(300);
  EXPECT_EQ(v.Controls().playState.load(), kPlayPause);
  for (int id : {IDC_NG_START, IDC_NG_RWPLAY, IDC_NG_BPLAY, IDC_NG_PAUSE})
    EXPECT_EQ(v.Button(id).IsSkinEnabled(), 0) << id;
  for (int id : {IDC_NG_FPLAY, IDC_NG_FFPLAY, IDC_NG_END}) EXPECT_EQ(v.Button(id).IsSkinEnabled(), 1) << id;
  // Playing on from there meets the end and shows it.
  v.SendMessage(plat::WM_COMMAND, IDC_NG_FPLAY);
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return v.Button(IDC_NG_END).IsSkinEnabled() == 0; }, 5000));
  EXPECT_EQ(v.Button(IDC_NG_START).IsSkinEnabled(), 1);
  EXPECT_TRUE(boxes.Calls().empty());
}

// Space, Left and Right typed on the player's window (the frame has the
// keyboard, or the view has) reach the view's pre-translation once each.
TEST_F(PlayerPlayback, KeysOnTheWindowPlayPauseAndStep) {
  const auto b = Write({FourChannelPart(".RQZ", 3)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return v.Controls().playState.load() == kPlayPause; }, 5000));
  // The engine stands still, so that the states the keys set stay to be seen.
  ASSERT_TRUE(v.StopPlayback());
  for (plat::Window* focus : {static_cast<plat::Window*>(p.frame.get()), static_cast<plat::Window*>(&v)}) {
    SCOPED_TRACE(focus == &v ? "view focused" : "frame focused");
    focus->SetFocus();
    const auto key = [&](unsigned vk) {
      plat::testing::Key(*p.frame, plat::WM_KEYDOWN, vk);
      plat::testing::Key(*p.frame, plat::WM_KEYUP, vk);
    };
    v.SendMessage(plat::WM_COMMAND, IDC_NG_PAUSE);
    key(plat::VK_SPACE);
    EXPECT_EQ(v.Controls().playState.load(), kPlayForward);
    EXPECT_EQ(v.Button(IDC_STATE_FIRST + 4).IsSkinEnabled(), 1);
    key(plat::VK_SPACE);
    EXPECT_EQ(v.Controls().playState.load(), kPlayPause);
    EXPECT_EQ(v.Button(IDC_STATE_FIRST + 3).IsSkinEnabled(), 1);
    key(plat::VK_RIGHT);
    EXPECT_EQ(v.Controls().playState.load(), kPlayStepForward);
    v.SendMessage(plat::WM_COMMAND, IDC_NG_PAUSE);
    key(plat::VK_LEFT);
    EXPECT_EQ(v.Controls().playState.load(), kPlayStepBack);
  }
}

// A click on the slider seeks where the thumb then stands: on the shipped
// skin's 728-pixel slider, thumb 18 wide, the engine's 0..710 is the thumb's
// left edge, and only the pixels past the thumb's last centre seek to the end.
TEST_F(PlayerPlayback, ASliderClickSeeksInProportionAlongTheWholeTrack) {
  ASSERT_TRUE(plat::WriteProfileString(tmp / "prog" / "res.ini", "MAIN POS", "POS_SLIDE", "<10><510><728><18>"));
  const auto b = Write({FourChannelPart(".RQZ", 3)});
  ASSERT_TRUE(StartWith(b.parts[0].path.string()));
  CRQZPlayerView& v = *p.view;
  ASSERT_EQ(v.m_slider.Width(), 728);
  struct Case {
    int x, seek;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {364, 355}, {709, 700}, {711, 702}, {718, 709}, {719, 710}, {727, 710}};
  for (const Case& c : cases) {
    plat::testing::Mouse(v.m_slider, plat::WM_LBUTTONDOWN, {c.x, 9});
    plat::testing::Mouse(v.m_slider, plat::WM_LBUTTONUP, {c.x, 9});
    plat::testing::PumpUntilIdle();
    EXPECT_EQ(v.Controls().seekPosition.load(), c.seek) << c.x;
  }
}
