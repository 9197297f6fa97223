/*
 * Calls the view's rules as plain functions, with no window or running engine, and compares what
 * they give with fixed values. The tests share no state, so they can run in any order. Larger
 * input sets sit in a local table walked by EXPECT checks, so one failing row does not hide the
 * rows after it. Some tests chain two rules: the command line text goes on to the file name test,
 * and a stepped index goes on to the text that shows it.
 */
#include "player/view/player_rules.h"

#include <gtest/gtest.h>

#include "player/engine/engine_view.h"
#include "player/view/player_ids.h"

using namespace player;

// Arguments are joined with a blank and the surrounding quotes dropped, so a path split at its
// blank comes out whole again. The name test is case-sensitive and looks at the end of the text,
// which is why ".rqz" and ".RQZ.txt" both fail.
TEST(PlayerCommandLine, QuotesGoAndOnlyUpperCaseRqzOpens) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
    bool opens;
  } cases[] = {
      {{}, "", false},
      {{"\"/data/backups/CAM A.RQZ\""}, "/data/backups/CAM A.RQZ", true},
      {{"/data/a", "b.RQZ"}, "/data/a b.RQZ", true},
      {{"/data/backup.rqz"}, "/data/backup.rqz", false},
      {{"/data/backup.RQZ.txt"}, "/data/backup.RQZ.txt", false},
      {{"\"\""}, "", false},
  };
  for (const Case& c : cases) {
    const std::string t = CommandLineText(c.args);
    EXPECT_EQ(t, c.text);
    EXPECT_EQ(IsBackupFileName(t), c.opens) << t;
  }
}

// The name has 1 + 200 + 4 = 205 characters. Cutting it to the first 127 removes the extension, so
// the name test no longer finds it.
TEST(PlayerCommandLine, LongTextIsCutTo127AndThenFailsTheNameTest) {
  const std::string longName = "/" + std::string(200, 'x') + ".RQZ";
  const std::string t = CommandLineText({longName});
  EXPECT_EQ(t.size(), 127u);
  EXPECT_FALSE(IsBackupFileName(t));
}

// The four numbers are left, top, width and height, while the Rect holds edges: <10><20><30><40>
// ends at 10 + 30 = 40 and 20 + 40 = 60. PAL moves the top down by 104 and keeps the height. A
// missing or unreadable number counts as 0, so three numbers give a rectangle of no height.
TEST(PlayerSkinRect, ValuesReadAsTheSkinWritesThem) {
  struct Case {
    const char* value;
    bool pal;
    plat::Rect rect;
  } cases[] = {
      {"<10><20><30><40>", false, {10, 20, 40, 60}}, {"<10><20><30><40>", true, {10, 124, 40, 164}},
      {"<10><20><30>", false, {10, 20, 40, 20}},     {"<0><0><20><10>", false, {0, 0, 20, 10}},
      {"<5><x><7><8>", false, {5, 0, 12, 8}},        {"", false, {0, 0, 0, 0}},
      {"<-3><4><10><10>", false, {-3, 4, 7, 14}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePlayerRect(c.value, c.pal), c.rect) << c.value;
}

// Sixteen slots are filled whatever the grid, and slot k repeats slot k % (n * n). In 3 x 3 a tile
// is 240 by 160, so slot 8 starts at 10 + 480, 20 + 320, and slot 15 equals slot 6.
TEST(PlayerTiles, GridsRepeatSlotsAndTheSingleTileHalvesForAudioOrQuad) {
  const plat::Point o{10, 20};
  auto r4 = TileRects(4, o, 720, 480, false);
  EXPECT_EQ(r4[0], (plat::Rect{10, 20, 190, 140}));
  EXPECT_EQ(r4[15], (plat::Rect{550, 380, 730, 500}));
  auto r3 = TileRects(3, o, 720, 480, false);
  EXPECT_EQ(r3[8], (plat::Rect{490, 340, 730, 500}));
  EXPECT_EQ(r3[9], r3[0]);
  EXPECT_EQ(r3[15], r3[6]);
  auto r2 = TileRects(2, o, 720, 576, false);
  EXPECT_EQ(r2[3], (plat::Rect{370, 308, 730, 596}));
  for (int k = 4; k < 16; ++k) EXPECT_EQ(r2[std::size_t(k)], r2[std::size_t(k % 4)]);
  auto r1 = TileRects(1, o, 720, 480, false);
  for (const auto& r : r1) EXPECT_EQ(r, (plat::Rect{10, 20, 730, 500}));
  auto half = TileRects(1, o, 720, 480, true);
  // The halved tile is 360 by 240 and stays centred: its left edge is 10 + 180 and its top 20 +
  // 120.
  EXPECT_EQ(half[7], (plat::Rect{190, 140, 550, 380}));
  EXPECT_EQ(TileRects(0, o, 720, 480, false)[0], plat::Rect{});
}

// The result is a zero-based page index, with a partly filled page counted: 16 channels in 3 x 3
// need two pages, so the last is 1.
TEST(PlayerPages, LastPagesAndButtonsByGridAndChannelCount) {
  struct Case {
    int n, channels, lastPage;
  } cases[] = {{1, 16, 15},
               {2, 16, 3},
               {3, 16, 1},
               {4, 16, 0},
               {2, 8, 1},
               {3, 8, 0},
               {2, 4, 0},
               // No grid, no pages (a grid of 0 used to divide by zero).
               {0, 16, 0},
               {5, 16, 0},
               {-1, 16, 0}};
  for (const Case& c : cases) EXPECT_EQ(LastPage(c.n, c.channels), c.lastPage) << c.n << "x" << c.channels;

  // Eight channels in 2 x 2: next on page 0, not on page 1.
  PageDisplay d = ComputePageDisplay(2, 0, 8);
  EXPECT_FALSE(d.prevEnabled);
  EXPECT_TRUE(d.nextEnabled);
  d = ComputePageDisplay(2, 5, 8);
  // The channel passed in is rounded down to the start of its page: 5 / 4 gives page 1, which
  // starts at channel 4.
  EXPECT_EQ(d.pageStart, 4);
  EXPECT_EQ(d.pageIndex, 1);
  EXPECT_TRUE(d.prevEnabled);
  EXPECT_FALSE(d.nextEnabled);
  // 3 x 3 with 16 channels: page 1 starts at channel 9, the last page.
  d = ComputePageDisplay(3, 10, 16);
  EXPECT_EQ(d.pageStart, 9);
  EXPECT_FALSE(d.nextEnabled);
  // The single tile keeps its channel.
  EXPECT_EQ(ComputePageDisplay(1, 7, 16).pageIndex, 7);
}

// Channel 12 lies on page 12 / 4 = 3 of the 2 x 2 grid, so a step from page 0 passes over pages 1
// and 2. When no page with a seen channel lies in that direction the result is -1, not the current
// page.
TEST(PlayerPages, StepsSkipPagesWithoutSeenChannels) {
  const std::uint32_t seen = (1u << 0) | (1u << 12);
  EXPECT_EQ(FindSeenPage(true, 0, 2, seen, 16), 3);
  EXPECT_EQ(FindSeenPage(false, 3, 2, seen, 16), 0);
  EXPECT_EQ(FindSeenPage(true, 3, 2, seen, 16), -1);
  EXPECT_EQ(FindSeenPage(false, 0, 2, seen, 16), -1);
  EXPECT_EQ(FindSeenPage(true, 0, 2, 1u, 16), -1);
  EXPECT_EQ(FirstSeenChannel(1u << 5, 16), 5);
  // Bit 5 is set but lies outside the four channels, so it does not count.
  EXPECT_EQ(FirstSeenChannel(1u << 5, 4), -1);
}

TEST(PlayerChannelButtons, PageButtonsByChannelPosition) {
  EXPECT_EQ(ChannelButtonPages(0, 4).nextEnabled, true);
  EXPECT_EQ(ChannelButtonPages(0, 4).prevEnabled, false);
  EXPECT_TRUE(ChannelButtonPages(2, 4).prevEnabled && ChannelButtonPages(2, 4).nextEnabled);
  EXPECT_TRUE(ChannelButtonPages(3, 4).prevEnabled);
  EXPECT_FALSE(ChannelButtonPages(3, 4).nextEnabled);
  // Position 5 is past the last of four channels; change is then false.
  EXPECT_FALSE(ChannelButtonPages(5, 4).change);
}

// StepIndex holds the index between the two bounds it is given, so stepping up from 6 stays at 6.
// The second argument of DelayText is the index of the shortest delay: 6 with base 1 and 5 with
// base 0 both mean 2 to the 5th, 32. The padding blanks are part of the text.
TEST(PlayerSteps, SpeedAndDelayStopAtTheirEnds) {
  EXPECT_EQ(SpeedText(StepIndex(6, true, 0, 6)), "16x");
  EXPECT_EQ(SpeedText(StepIndex(0, false, 0, 6)), "1/4x");
  EXPECT_EQ(SpeedText(2), " 1x ");
  EXPECT_EQ(DelayText(StepIndex(1, false, 1, 6), 1), "   1 ");
  EXPECT_EQ(DelayText(6, 1), "  32 ");
  EXPECT_EQ(DelayText(0, 0), "   1 ");
  EXPECT_EQ(DelayText(5, 0), "  32 ");
}

// Pausing stores the direction but not the speed, so fast forward resumes as normal forward play.
// With nothing stored, a paused player goes forward. Seeking and going to the start press no
// button and leave the stored value alone, as the 7 shows.
TEST(PlayerKeys, SpaceBarPausesAndResumesTheWayItCame) {
  struct Case {
    int state, resume, button, newResume;
  } cases[] = {
      {kPlayPause, 0, IDC_NG_FPLAY, 0},
      {kPlayPause, IDC_NG_BPLAY, IDC_NG_BPLAY, IDC_NG_BPLAY},
      {kPlayForward, 0, IDC_NG_PAUSE, IDC_NG_FPLAY},
      {kPlayFastForward, 0, IDC_NG_PAUSE, IDC_NG_FPLAY},
      {kPlayBackward, 0, IDC_NG_PAUSE, IDC_NG_BPLAY},
      {kPlayFastBackward, 0, IDC_NG_PAUSE, IDC_NG_BPLAY},
      {kPlayGoToStart, 7, 0, 7},
      {kPlaySeek, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const SpaceAction a = SpaceBarAction(c.state, c.resume);
    EXPECT_EQ(a.button, c.button) << c.state;
    EXPECT_EQ(a.resume, c.newResume) << c.state;
  }
}

TEST(PlayerToolTips, ControlsMapToTheirTexts) {
  struct Case {
    int id;
    std::string_view key;
  } cases[] = {
      {IDC_EXIT, "TTIP_EXIT"},
      {IDC_SPEED_VAL, "TTIP_SPEED"},
      {IDC_SPEED_UP, "TTIP_SPEEDUP"},
      {IDC_SPEED_DN, "TTIP_SPEEDDN"},
      {IDC_DELAY_VAL, "TTIP_DELAY"},
      {IDC_DELAY_UP, "TTIP_DELAYUP"},
      {IDC_DELAY_DN, "TTIP_DELAYDN"},
      {IDC_OPEN, "TTIP_OPEN"},
      {IDC_BACKUP, "TTIP_BACKUP"},
      {IDC_EDIT, "TTIP_EDIT"},
      {IDC_SETTING, "TTIP_SETTING"},
      {IDC_MODE_1, "TTIP_MODE"},
      {IDC_MODE_16, "TTIP_MODE"},
      {IDC_PREV_PAGE, "TTIP_PREV"},
      {IDC_NEXT_PAGE, "TTIP_NEXT"},
      {IDC_NG_END, "TTIP_NG_END"},
      {IDC_NG_FFPLAY, "TTIP_NG_FFPLAY"},
      {IDC_NG_FPLAY, "TTIP_NG_FPLAY"},
      {IDC_NG_PAUSE, "TTIP_NG_PAUSE"},
      {IDC_NG_BPLAY, "TTIP_NG_BPLAY"},
      {IDC_NG_RWPLAY, "TTIP_NG_RWPLAY"},
      {IDC_NG_START, "TTIP_NG_START"},
      {IDC_CH_FIRST, "TTIP_CH"},
      {IDC_CH_LAST, "TTIP_CH"},
      {IDC_STATE_FIRST, "TTIP_NAVIGATION_STATE"},
      {IDC_STATE_LAST, "TTIP_NAVIGATION_STATE"},
      {IDC_SLIDER, "TTIP_NULL"},
      {IDC_PAGE_VAL, "TTIP_NULL"},
      {IDC_AUDIO_FLAG, "TTIP_NULL"},
      {IDC_AUDIO_CH1, "TTIP_NULL"},
      {IDC_TEMPLATE_1070, "TTIP_NULL"},
  };
  // ToolTipIndex yields a position in kToolTipKeys, so the rows compare keys and stay valid if the
  // table is reordered together with its indexes. Ranges such as the mode and channel buttons are
  // checked at both ends.
  for (const Case& c : cases) EXPECT_EQ(kToolTipKeys[std::size_t(ToolTipIndex(c.id))], c.key) << c.id;
  EXPECT_EQ(ToolTipText(std::string(100, 'a')), std::string(79, 'a'));
}

// The top byte picks the quality name and the low bits the size: 0x03000004 in PAL is FINE at full
// height. A top byte with no name, such as 9, leaves the part before the @ empty but keeps the
// size.
TEST(PlayerQuality, CaptionByQualityByteAndResolutionBits) {
  struct Case {
    std::uint32_t flags;
    bool pal;
    const char* text;
  } cases[] = {
      {0x03000004, true, "FINE@720*576"},        {0x01000000, true, "NORMAL@720*288"},
      {0x04000004, false, "SUPER FINE@720*480"}, {0x00000001, false, "BASIC@360*240"},
      {0x02000002, false, "ENHANCED@360*120"},   {0x02000003, true, "ENHANCED@360*288"},
      {0x02000006, true, "ENHANCED@360*144"},    {0x09000000, false, "@720*240"},
  };
  for (const Case& c : cases) EXPECT_EQ(QualityCaption(c.flags, c.pal), c.text);
}

// The face shows hour % 12, so midnight and noon both give 0 and only pm tells them apart. When
// the first argument of a panel text is false, dashes replace the numbers.
TEST(PlayerClock, TwelveHourFaceAndPanelTexts) {
  EXPECT_EQ(ClockFaceOf(13).hour12, 1);
  EXPECT_TRUE(ClockFaceOf(13).pm);
  EXPECT_EQ(ClockFaceOf(0).hour12, 0);
  EXPECT_FALSE(ClockFaceOf(0).pm);
  EXPECT_EQ(ClockFaceOf(12).hour12, 0);
  EXPECT_TRUE(ClockFaceOf(12).pm);
  EXPECT_EQ(PanelDateText(false, 0, 0, 0), "DATE : --- / --- / ---");
  EXPECT_EQ(PanelTimeText(false, 0, 0, 0), "TIME : --- : --- : ---");
  EXPECT_EQ(PanelDateText(true, 2024, 1, 2), "DATE : 2024 / 01 / 02");
  EXPECT_EQ(PanelTimeText(true, 3, 4, 5), "TIME : 03 : 04 : 05");
  EXPECT_EQ(TileTimeText(2024, 1, 2, 3, 4, 5), "2024/01/02  03:04:05        ");
}

// For 0x10004 the source loses 4 on the left, 16 on the right and 6 at the bottom: 720 by 240
// becomes 700 by 234. For 0x20016 the trim is added to the given origin, so 360 becomes 364. A
// kind without a rule returns false.
TEST(PlayerTileStretch, RecorderKindTrimsTheSource) {
  TileStretch s;
  ASSERT_TRUE(TileStretchFor(0x10004, 0, 0, 720, 240, s));
  EXPECT_EQ(s.source, plat::Rect::XYWH(4, 0, 700, 234));
  EXPECT_EQ(s.destTop, 0);
  ASSERT_TRUE(TileStretchFor(0x20016, 360, 0, 360, 240, s));
  EXPECT_EQ(s.source, plat::Rect::XYWH(364, 4, 352, 230));
  EXPECT_EQ(s.destTop, 2);
  EXPECT_FALSE(TileStretchFor(0x40004, 0, 0, 720, 240, s));
}
