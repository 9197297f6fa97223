/*
 * Runs the player's real frame and view over a small program folder and checks where controls
 * stand, what they show and what is written back to the skin file. Most tests write the folder,
 * call Start, send commands, keys or mouse messages, and then read the view's fields, child
 * windows or surface. The folder has to be complete before Start, since the skin is read there.
 * Closing is only requested, so the message queue has to be pumped before the skin file is read
 * again. Message boxes go to a recorder, which lets a test count them and compare their texts.
 */
#include "player/view/player_view.h"

#include <gtest/gtest.h>

#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "platform/ui/tool_tip.h"
#include "player/view/player_rules.h"
#include "tests/player/view/player_view_fixture.h"

using namespace player;
using namespace playertest;

namespace {

// Window rectangles are in screen coordinates; taken into the parent's client area they can be
// compared with the skin's numbers wherever the frame stands. The window must have a parent.
plat::Rect ChildRect(plat::Window& w) { return w.GetParent()->ScreenToClient(w.GetWindowRect()); }

// Members are destroyed in reverse order: the player closes first, while the recorder still takes
// its message boxes and its folder still exists.
class PlayerViewTest : public ::testing::Test {
 protected:
  plat::testing::TempFolder tmp{"ardeny_view"};
  plat::testing::MessageBoxRecorder boxes;
  PlayerUnderTest p;
};

}  // namespace

TEST_F(PlayerViewTest, NtscLayoutPlacesEveryControlAtItsSkinRectangle) {
  WriteFixtureFolder(tmp.Path(), 0);
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  EXPECT_EQ(p.frame->GetClientRect(), plat::Rect::XYWH(0, 0, kSkinWidth, kSkinHeight));
  EXPECT_EQ(ChildRect(v.Button(IDC_EXIT)), plat::Rect::XYWH(950, 10, 40, 20));
  EXPECT_EQ(ChildRect(v.Button(IDC_NG_PAUSE)), plat::Rect::XYWH(130, 540, 36, 24));
  // Lamp 6 is END, at 10 + 40 * 6 = 250.
  EXPECT_EQ(ChildRect(v.Button(IDC_STATE_FIRST + 6)), plat::Rect::XYWH(250, 570, 36, 8));
  // Offsets count from 0, so + 5 is channel 6: second column, second row.
  EXPECT_EQ(ChildRect(v.Button(IDC_CH_FIRST + 5)), plat::Rect::XYWH(754, 414, 12, 12));
  EXPECT_EQ(ChildRect(v.Button(IDC_MODE_9)), plat::Rect::XYWH(740, 160, 30, 20));
  EXPECT_EQ(ChildRect(v.m_slider), plat::Rect::XYWH(10, 510, 710, 18));
  EXPECT_EQ(ChildRect(v.m_staticSpeed), plat::Rect::XYWH(790, 300, 40, 20));
  // The padding blanks belong to the text and are compared too.
  EXPECT_EQ(v.m_staticSpeed.GetWindowText(), " 1x ");
  EXPECT_EQ(v.m_staticDelay.GetWindowText(), "   1 ");
  EXPECT_EQ(v.m_rcVideo, plat::Rect::XYWH(kVideoX, kVideoY, 720, 480));
  // The fixture's MODE=4 means four tiles a side: 720 / 4 = 180 and 480 / 4 = 120.
  EXPECT_EQ(v.m_rcTile[0], plat::Rect::XYWH(kVideoX, kVideoY, 180, 120));
  // A key missing from the skin reads as <0><0><20><10>.
  EXPECT_EQ(ChildRect(v.m_comboSkip), plat::Rect::XYWH(0, 0, 20, 10));
}

TEST_F(PlayerViewTest, PalStartMovesTheMovingControlsDownAndKeepsTheOthers) {
  WriteFixtureFolder(tmp.Path(), 1);
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  EXPECT_EQ(p.frame->GetClientRect(), plat::Rect::XYWH(0, 0, kSkinWidth, kSkinHeight + 104));
  // A moving control gains 104 in its top only: 10 + 104 = 114, with left and size unchanged.
  EXPECT_EQ(ChildRect(v.Button(IDC_EXIT)), plat::Rect::XYWH(950, 114, 40, 20));
  EXPECT_EQ(ChildRect(v.Button(IDC_NG_PAUSE)), plat::Rect::XYWH(130, 644, 36, 24));
  EXPECT_EQ(ChildRect(v.Button(IDC_CH_FIRST + 5)), plat::Rect::XYWH(754, 518, 12, 12));
  EXPECT_EQ(ChildRect(v.Button(IDC_NEXT_PAGE)), plat::Rect::XYWH(840, 574, 20, 16));
  EXPECT_EQ(ChildRect(v.m_staticPage), plat::Rect::XYWH(800, 574, 30, 16));
  EXPECT_EQ(ChildRect(v.m_slider), plat::Rect::XYWH(10, 614, 710, 18));
  // Lamps, grid, speed and delay stay where NTSC has them.
  EXPECT_EQ(ChildRect(v.Button(IDC_STATE_FIRST)), plat::Rect::XYWH(10, 570, 36, 8));
  EXPECT_EQ(ChildRect(v.Button(IDC_MODE_1)), plat::Rect::XYWH(740, 100, 30, 20));
  EXPECT_EQ(ChildRect(v.Button(IDC_SPEED_UP)), plat::Rect::XYWH(760, 300, 20, 20));
  // The skin still says 480 here, so the height of 576 comes from the standard; the corner does
  // not move.
  EXPECT_EQ(v.m_rcVideo, plat::Rect::XYWH(kVideoX, kVideoY, 720, 576));
  // The last tile is row 3, column 3: 3 * 180 = 540 across and 3 * 144 = 432 down.
  EXPECT_EQ(v.m_rcTile[15], plat::Rect::XYWH(kVideoX + 540, kVideoY + 432, 180, 144));
}

TEST_F(PlayerViewTest, ToolTipTextsComeFromTheSkinCutAndDefaulted) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  EXPECT_TRUE(v.m_bToolTipOn);
  EXPECT_EQ(v.ToolTipFor(IDC_EXIT), "Leave the player");
  // All channels share TTIP_CH. The skin holds 100 characters, of which 79 are kept.
  EXPECT_EQ(v.ToolTipFor(IDC_CH_FIRST + 3), std::string(79, 'c'));
  // The skin has no text for this button, so the default shows; the dash below is a text the skin
  // does give, under TTIP_NULL.
  EXPECT_EQ(v.ToolTipFor(IDC_OPEN), "EMPTY");
  EXPECT_EQ(v.ToolTipFor(IDC_SLIDER), "-");
  EXPECT_EQ(v.ToolTipFor(IDC_AUDIO_SKIP), "-");
}

TEST_F(PlayerViewTest, WithoutToolTipOnNoTipsAreOn) {
  WriteFixtureFolder(tmp.Path(), 0, false);
  ASSERT_TRUE(p.Start(tmp.Path()));
  EXPECT_FALSE(p.view->m_bToolTipOn);
}

TEST_F(PlayerViewTest, StartWithoutFileLeavesEverythingOff) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  EXPECT_EQ(v.Button(IDC_PREV_PAGE).IsSkinEnabled(), 0);
  EXPECT_EQ(v.Button(IDC_NEXT_PAGE).IsSkinEnabled(), 0);
  for (int k = 0; k < kLampCount; ++k) EXPECT_EQ(v.Button(IDC_STATE_FIRST + k).IsSkinEnabled(), 0);
  EXPECT_EQ(v.Button(IDC_BACKUP).IsSkinEnabled(), 0);
  EXPECT_EQ(v.Button(IDC_EDIT).IsSkinEnabled(), 0);
  for (int id : kPlayButtonIds) EXPECT_EQ(v.Button(id).IsSkinEnabled(), 0) << id;
  EXPECT_FALSE(v.m_slider.IsWindowEnabled());
  EXPECT_FALSE(v.m_checkAudio.IsWindowVisible());
  EXPECT_FALSE(v.m_comboSkip.IsWindowVisible());
  // The list is filled even while it is hidden, and the entry at index 10 reads 10.
  EXPECT_EQ(v.m_comboSkip.GetCount(), 11);
  EXPECT_EQ(v.m_comboSkip.GetLBText(10), "10");
  EXPECT_TRUE(boxes.Calls().empty());
  // The fixture makes neither folder, so both come from the start itself.
  EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() / "Backup"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() / "avi"));
}

TEST_F(PlayerViewTest, EmptyPanelShowsDashesAndEveryTileTheOverlayInAWhiteFrame) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  // Forces a full repaint and lets it finish, so that the surface read below is up to date.
  v.Invalidate(true);
  v.UpdateWindow();
  plat::testing::PumpUntilIdle();
  const plat::Bitmap& shot = v.Surface();
  for (int i = 0; i < 16; ++i) {
    const plat::Rect& r = v.m_rcTile[std::size_t(i)];
    EXPECT_EQ(shot.GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), kOverlayColor) << i;
    // The left edge at half height is part of the tile's frame, while the centre above lies well
    // inside the picture.
    EXPECT_EQ(shot.GetPixel(r.left, (r.top + r.bottom) / 2), plat::RGB(255, 255, 255)) << i;
  }
  // The logo covers 800 to 900 across and 10 to 60 down, so this point is inside it.
  EXPECT_EQ(shot.GetPixel(850, 30), kLogoColor);
}

TEST_F(PlayerViewTest, FrameWithoutSkinSizeIsNotCreated) {
  // A missing POS_SKIN is told with a message box; a key that is there but has a zero width or
  // only three numbers refuses the window silently.
  struct Case {
    const char* ini;
    std::size_t boxes;
  } cases[] = {
      {"[MAIN POS]\r\nPOS_LOGO=<1><1><1><1>\r\n", 1},
      {"[MAIN POS]\r\nPOS_SKIN=<0><0><0><300>\r\n", 0},
      {"[MAIN POS]\r\nPOS_SKIN=<0><0><300>\r\n", 0},
  };
  for (const Case& c : cases) {
    // A recorder for each case, so the count covers that case alone.
    plat::testing::MessageBoxRecorder rec;
    plat::testing::WriteFileBytes(tmp.Path() / "res.ini", c.ini);
    CMainFrame frame(tmp.Path());
    EXPECT_FALSE(frame.PreCreateAndCreate()) << c.ini;
    EXPECT_FALSE(frame.IsCreated());
    ASSERT_EQ(rec.Calls().size(), c.boxes) << c.ini;
    // Cases without a box have no first call to look at.
    if (c.boxes) {
      EXPECT_EQ(rec.Calls()[0].text, "Can't create window. Needs another resource.");
      EXPECT_EQ(rec.Calls()[0].caption, "RQZ PLAYER");
    }
  }
}

TEST_F(PlayerViewTest, DeepProgramFolderWithADotHoldsItsFilesAndTheWriteBack) {
  // Long, and with dots in the folder names, the last one included, where the end could be taken
  // for a file extension.
  const std::filesystem::path deep =
      tmp.Path() / "a.folder.with.dots" / std::string(80, 'd') / std::string(80, 'e') / "Ardeny 1.4";
  // The path has to be really long here, or the rest of the test would prove little.
  ASSERT_GT(deep.string().size(), 200u);
  WriteFixtureFolder(deep, 1);
  ASSERT_TRUE(p.Start(deep));
  EXPECT_EQ(p.view->m_skinFile, deep / "res.ini");
  EXPECT_TRUE(p.view->m_bPal);
  EXPECT_TRUE(std::filesystem::is_directory(deep / "Backup"));
  EXPECT_TRUE(std::filesystem::is_directory(deep / "avi"));
  // The folder started with MODE=4, so reading 2 back shows that the close wrote it.
  p.view->SetLayout(2);
  plat::testing::RequestClose(*p.frame);
  plat::testing::PumpUntilIdle();
  // The default of -1 tells a missing key from a stored value.
  EXPECT_EQ(plat::GetProfileInt(deep / "res.ini", "INFO", "MODE", -1), 2);
  EXPECT_EQ(plat::GetProfileInt(deep / "res.ini", "INFO", "PAL", -1), 1);
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PlayerViewTest, AFolderThatCannotBeMadeIsToldOnceByItsPathAndWhy) {
  // A file where the folder should be, or both: one message naming each.
  const std::vector<std::vector<std::string>> cases = {{"avi"}, {"Backup"}, {"Backup", "avi"}};
  for (const auto& files : cases) {
    plat::testing::TempFolder dir{"ardeny_folders"};
    WriteFixtureFolder(dir.Path());
    // With both names taken, the two messages share one box, joined by a line break, Backup first.
    std::string want;
    for (const std::string& name : files) {
      // Has to happen before Start, which is when the player makes its folders.
      plat::testing::WriteFileBytes(dir / name, "x");
      want += (want.empty() ? "" : "\n") +
              ("Cannot make the folder " + (dir / name).string() + ": File exists and is not a folder");
    }
    // Made before the player, so it catches what the start says and is still there when the player
    // closes.
    plat::testing::MessageBoxRecorder seen;
    PlayerUnderTest q;
    ASSERT_TRUE(q.Start(dir.Path()));
    ASSERT_EQ(seen.Calls().size(), 1u);
    EXPECT_EQ(seen.Calls()[0].text, want);
  }
}

TEST_F(PlayerViewTest, SkinFileThatCannotBeWrittenIsToldAtClose) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  // The skin file replaced by a folder: the write-back fails.
  std::filesystem::remove(tmp.Path() / "res.ini");
  // Done only after Start, which needs the real file to read the skin from.
  std::filesystem::create_directory(tmp.Path() / "res.ini");
  plat::testing::RequestClose(*p.frame);
  plat::testing::PumpUntilIdle();
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text,
            "Cannot write the skin file " + (tmp.Path() / "res.ini").string() + ": Is a directory");
}

TEST_F(PlayerViewTest, ControlsWithoutFileChangeStepsButNotPlay) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  // The speed starts at index 2 (1x). Eight steps up would give 10, but it stops at the top index,
  // 6, which is 16x.
  for (int i = 0; i < 8; ++i) v.SendMessage(plat::WM_COMMAND, IDC_SPEED_UP);
  EXPECT_EQ(v.Controls().speedIndex.load(), 6);
  EXPECT_EQ(v.m_staticSpeed.GetWindowText(), "16x");
  v.SendMessage(plat::WM_COMMAND, IDC_SPEED_DN);
  EXPECT_EQ(v.m_staticSpeed.GetWindowText(), " 8x");
  // Already at the lowest delay, so a step down changes nothing.
  v.SendMessage(plat::WM_COMMAND, IDC_DELAY_DN);
  EXPECT_EQ(v.Controls().delayIndex.load(), 1);
  EXPECT_EQ(v.m_staticDelay.GetWindowText(), "   1 ");
  // Each step doubles the value shown: 1, 2, 4, 8.
  for (int i = 0; i < 3; ++i) v.SendMessage(plat::WM_COMMAND, IDC_DELAY_UP);
  EXPECT_EQ(v.m_staticDelay.GetWindowText(), "   8  ");
  v.SendMessage(plat::WM_COMMAND, IDC_MODE_9);
  // The layout number is tiles per side, not the tile count: nine tiles are layout 3, each 720 / 3
  // = 240 by 480 / 3 = 160.
  EXPECT_EQ(v.Controls().layout.load(), 3);
  EXPECT_EQ(v.m_rcTile[0], plat::Rect::XYWH(kVideoX, kVideoY, 240, 160));
  // With no file the keys are not the view's.
  v.Controls().playState = kPlayForward;
  // The play state was set by hand just before, so a Space that the view did take would show as a
  // change; false passes the key on.
  EXPECT_FALSE(v.PreTranslateMessage(plat::WM_KEYDOWN, plat::VK_SPACE));
  EXPECT_EQ(v.Controls().playState.load(), kPlayForward);
}

TEST_F(PlayerViewTest, CloseWritesGridAndStandardBack) {
  // MODE keeps the tiles per side, so the 16 button is stored as 4. The first case ends with the
  // value the folder began with; the other two prove a change.
  struct Case {
    int pal, layoutButton;
    int mode;
  } cases[] = {{0, IDC_MODE_16, 4}, {1, IDC_MODE_1, 1}, {0, IDC_MODE_4, 2}};
  for (const Case& c : cases) {
    // Written anew for each case, since the close of the one before changed res.ini.
    WriteFixtureFolder(tmp.Path(), c.pal);
    PlayerUnderTest q;
    ASSERT_TRUE(q.Start(tmp.Path()));
    q.view->SendMessage(plat::WM_COMMAND, plat::WPARAM(c.layoutButton));
    plat::testing::RequestClose(*q.frame);
    plat::testing::PumpUntilIdle();
    // The frame being gone shows that the close was carried through before the file is read.
    EXPECT_FALSE(q.frame->IsCreated());
    EXPECT_EQ(plat::GetProfileInt(tmp.Path() / "res.ini", "INFO", "MODE", -1), c.mode);
    EXPECT_EQ(plat::GetProfileInt(tmp.Path() / "res.ini", "INFO", "PAL", -1), c.pal);
  }
}

TEST_F(PlayerViewTest, AudioModeTakesTheSingleHalfTileNormalSpeedAndShortestDelay) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  // Moves speed to index 5 and delay to 2 first, so that their return to 2 and 1 can be seen.
  for (int i = 0; i < 3; ++i) v.SendMessage(plat::WM_COMMAND, IDC_SPEED_UP);
  v.SendMessage(plat::WM_COMMAND, IDC_DELAY_UP);
  // Without a file these controls are hidden, so the test shows them itself.
  v.ShowAudioControls(true);
  EXPECT_TRUE(v.m_checkAudio.IsWindowVisible());
  // Sets the box first and sends the command after it, the state a click would leave behind.
  v.m_checkAudio.SetCheck(plat::BST_CHECKED);
  v.SendMessage(plat::WM_COMMAND, IDC_AUDIO_FLAG);
  EXPECT_TRUE(v.Controls().audioMode.load());
  EXPECT_EQ(v.Controls().layout.load(), 1);
  EXPECT_EQ(v.Controls().speedIndex.load(), 2);
  EXPECT_EQ(v.Controls().delayIndex.load(), 1);
  EXPECT_EQ(v.m_staticSpeed.GetWindowText(), " 1x ");
  EXPECT_EQ(v.m_nAudioChannel, 1);
  EXPECT_EQ(v.m_radioAudio[0].GetCheck(), plat::BST_CHECKED);
  // Half the picture each way, centred: 360 by 240, with margins of (720 - 360) / 2 = 180 and (480
  // - 240) / 2 = 120.
  EXPECT_EQ(v.m_rcTile[0], plat::Rect::XYWH(kVideoX + 180, kVideoY + 120, 360, 240));
  for (int id : {IDC_MODE_1, IDC_MODE_16, IDC_SPEED_UP, IDC_DELAY_DN, IDC_NG_FFPLAY, IDC_BACKUP, IDC_OPEN})
    EXPECT_EQ(v.Button(id).IsSkinEnabled(), 0) << id;
  // A double click on the tile does nothing in audio mode.
  v.SendMessage(plat::WM_LBUTTONDBLCLK, 0, plat::MAKELPARAM(kVideoX + 300, kVideoY + 200));
  // The click at (310, 220) was inside the half tile, which spans 190 to 550 and 140 to 380, so it
  // is the mode that ignores it, not a miss.
  EXPECT_EQ(v.Controls().layout.load(), 1);
  v.m_comboSkip.Choose(4);
  EXPECT_EQ(v.Controls().audioSkipIndex.load(), 4);
  // Channels count from 1 and the radio buttons from 0, so channel 3 is m_radioAudio[2].
  v.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_AUDIO_CH3));
  EXPECT_EQ(v.m_nAudioChannel, 3);
  EXPECT_EQ(v.m_radioAudio[0].GetCheck(), plat::BST_UNCHECKED);
  EXPECT_EQ(v.m_radioAudio[2].GetCheck(), plat::BST_CHECKED);
  // Off again: the controls come back, speed and delay stay, the tile is whole.
  v.m_checkAudio.SetCheck(plat::BST_UNCHECKED);
  v.SendMessage(plat::WM_COMMAND, IDC_AUDIO_FLAG);
  EXPECT_FALSE(v.Controls().audioMode.load());
  EXPECT_EQ(v.Button(IDC_MODE_16).IsSkinEnabled(), 1);
  // The layout stays single after audio mode, so the one tile takes the whole picture instead of
  // the sixteen from the start.
  EXPECT_EQ(v.m_rcTile[0], plat::Rect::XYWH(kVideoX, kVideoY, 720, 480));
  EXPECT_EQ(v.Controls().speedIndex.load(), 2);
}

TEST_F(PlayerViewTest, HoveringAControlShowsItsTipAndTheSliderTheNullTip) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  EXPECT_TRUE(plat::AreToolTipsEnabled(v));
  // Moves the mouse in the view's coordinates, waits a little longer than the tip delay and
  // returns the text shown. A missing tip gives a word of its own, so it cannot pass for EMPTY or
  // the dash.
  const auto hover = [&](plat::Point at) {
    plat::testing::Mouse(v, plat::WM_MOUSEMOVE, at);
    plat::testing::RunFor(plat::kToolTipDelayMs + 300);
    const auto tip = plat::CurrentToolTip();
    return tip ? tip->text : std::string("(none)");
  };
  EXPECT_EQ(hover({960, 20}), "Leave the player");     // exit
  EXPECT_EQ(hover({745, 405}), std::string(79, 'c'));  // channel 1
  EXPECT_EQ(hover({300, 518}), "-");                   // slider
  EXPECT_EQ(hover({910, 50}), "EMPTY");                // open: no text in the skin
}

TEST_F(PlayerViewTest, WithTipsOffNothingShows) {
  WriteFixtureFolder(tmp.Path(), 0, false);
  ASSERT_TRUE(p.Start(tmp.Path()));
  EXPECT_FALSE(plat::AreToolTipsEnabled(*p.view));
  plat::testing::Mouse(*p.view, plat::WM_MOUSEMOVE, {960, 20});
  // The same wait as in the hover test; with a shorter one, a missing tip would prove nothing.
  plat::testing::RunFor(plat::kToolTipDelayMs + 300);
  EXPECT_FALSE(plat::CurrentToolTip().has_value());
}

// The clock ticks wherever the skin puts its cells: here, as in the shipped
// skin, the AM/PM cell stands left of the hour.
TEST_F(PlayerViewTest, TheClockTicksWithItsAmPmCellLeftOfTheHour) {
  WriteFixtureFolder(tmp.Path());
  const auto ini = tmp.Path() / "res.ini";
  // Moves the cell from 830 to 730, left of the hour at 760; written before Start so that the view
  // reads it.
  ASSERT_TRUE(plat::WriteProfileString(ini, "STSTEM TIME POS", "POS_SYS_AMPM", "<730><600><20><16>"));
  // Each glyph of the strip in a colour of its own: ten digits of 10, the colon, AM and PM.
  plat::Bitmap strip(144, 16);
  // Red grows by 17 every ten pixels, so each digit has its own colour; the highest step gives 10
  // + 17 * 14 = 248, which still fits a byte. Blue is 200 throughout.
  for (int x = 0; x < strip.Width(); ++x)
    for (int y = 0; y < 16; ++y) strip.SetPixel(x, y, plat::RGB(10 + 17 * (x / 10), 100, 200));
  ASSERT_TRUE(strip.SaveBmp(tmp.Path() / "time.bmp"));
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  // The units digit of the seconds, right of the seconds cell's first digit.
  const auto units = [&] {
    // Holds the surface lock for the read, so that drawing done under the same lock cannot change
    // the pixel meanwhile.
    std::lock_guard lock(v.SurfaceLock());
    // The seconds cell starts at 808 and a digit is 10 wide, so the units digit covers 818 to 828,
    // and 822 is inside it.
    return v.Surface().GetPixel(822, 608);
  };
  const plat::COLORREF first = units();
  // Any glyph has this blue, while the bare skin has 40, so this tells a drawn clock from an empty
  // place.
  EXPECT_EQ(plat::GetBValue(first), 200) << "the clock is not drawn";
  // The units digit changes every second, so three seconds leave room for a slow tick.
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return units() != first; }, 3000)) << "the clock stands still";
}

// With a backup open, the form's keys move through the audio controls (the
// skin buttons are pictures, not stops) and the up and down arrows choose
// the audio channel; Left, Right and Space stay the view's own; Enter and
// Escape have nothing to press or cancel. With no backup open the keys are
// left to the control that has the focus.
TEST_F(PlayerViewTest, KeysMoveThroughTheAudioControlsOnlyWithABackupOpen) {
  WriteFixtureFolder(tmp.Path());
  ASSERT_TRUE(p.Start(tmp.Path()));
  CRQZPlayerView& v = *p.view;
  v.ShowAudioControls(true);
  v.m_checkAudio.SetCheck(plat::BST_CHECKED);
  v.SendMessage(plat::WM_COMMAND, IDC_AUDIO_FLAG);
  ASSERT_EQ(v.m_nAudioChannel, 1);
  // Sends press and release to the frame, not straight to a control, so the key takes the route on
  // which the view can claim it; pumping lets the focus settle before it is read.
  const auto key = [&](unsigned vk, unsigned mods = 0) {
    plat::testing::Key(*p.frame, plat::WM_KEYDOWN, vk, mods);
    plat::testing::Key(*p.frame, plat::WM_KEYUP, vk, mods);
    plat::testing::PumpUntilIdle();
  };
  // Gives -1 when no window has the focus.
  const auto focus = [] { return plat::Window::GetFocus() ? plat::Window::GetFocus()->GetDlgCtrlID() : -1; };

  v.m_checkAudio.SetFocus();
  key(plat::VK_TAB);
  EXPECT_EQ(focus(), IDC_AUDIO_FLAG) << "no backup open: Tab moves nothing";
  EXPECT_EQ(v.m_checkAudio.GetCheck(), plat::BST_CHECKED);

  // A non-empty path is enough to count as an open backup here; the file itself is not made.
  v.m_strPath = (tmp.Path() / "CAM.RQZ").string();  // as when a backup is open
  v.Controls().playState = kPlayPause;
  // The four channel buttons are one stop, entered at the checked one, so three Tabs go round:
  // channel, skip list, check box.
  for (int want : {IDC_AUDIO_CH1, IDC_AUDIO_SKIP, IDC_AUDIO_FLAG, IDC_AUDIO_CH1}) {
    key(plat::VK_TAB);
    EXPECT_EQ(focus(), want);
  }
  // Shift goes back one stop; the Tab after it returns to channel 1, where the arrow steps have to
  // begin.
  key(plat::VK_TAB, plat::testing::kShift);
  EXPECT_EQ(focus(), IDC_AUDIO_FLAG);
  key(plat::VK_TAB);
  // What must hold after each key. The steps build on one another, so their order matters: Up from
  // channel 1 wraps to 4, and the last two keep that channel while only the play state changes.
  struct Step {
    unsigned vk;
    int focus, channel, playState;
  };
  const Step steps[] = {
      {plat::VK_DOWN, IDC_AUDIO_CH2, 2, kPlayPause},
      {plat::VK_DOWN, IDC_AUDIO_CH3, 3, kPlayPause},
      {plat::VK_UP, IDC_AUDIO_CH2, 2, kPlayPause},
      {plat::VK_UP, IDC_AUDIO_CH1, 1, kPlayPause},
      {plat::VK_UP, IDC_AUDIO_CH4, 4, kPlayPause},
      // The view's step keys come first.
      {plat::VK_RIGHT, IDC_AUDIO_CH4, 4, kPlayStepForward},
      {plat::VK_LEFT, IDC_AUDIO_CH4, 4, kPlayStepBack},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.vk);
    key(s.vk);
    EXPECT_EQ(focus(), s.focus);
    EXPECT_EQ(v.m_nAudioChannel, s.channel);
    EXPECT_EQ(v.m_radioAudio[std::size_t(s.channel - 1)].GetCheck(), plat::BST_CHECKED);
    EXPECT_EQ(v.Controls().playState.load(), s.playState);
  }
  // Enter and Escape on the check box: nothing pressed, nothing left.
  v.m_checkAudio.SetFocus();
  // The check box has the focus, so a key that pressed it would clear the check and end audio
  // mode.
  for (unsigned vk : {plat::VK_RETURN, plat::VK_ESCAPE}) key(vk);
  EXPECT_EQ(v.m_checkAudio.GetCheck(), plat::BST_CHECKED);
  EXPECT_TRUE(v.Controls().audioMode.load());
  // Escape has not closed the player either.
  EXPECT_TRUE(p.frame->IsCreated());
  // Takes the made-up path back, so the player closes as it does with no backup open.
  v.m_strPath.clear();
}
