/*
 * Checks the channel and mode button rules, the tile geometry and the rotation of the single view
 * as plain calls, with no window opened. Two helpers build a DivisionState in single or page view.
 * The tests pass it to the function under test and compare the result, which carries its own copy
 * of the state. Rotate goes one step further and feeds each applied state into the next call.
 * Channels count from 0 and are bits in the masks, so channel 2 is 0x4.
 */
#include "viewer/live/division_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/common/dvr_model.h"

using namespace viewer;

using plat::Rect;

namespace {

// The first channel, the single channel and the mask must name the same channel: Single(1, ...)
// gives 1, 1 and 0x2. prevMode keeps its default, which the click table expects back as kDisplay4.
DivisionState Single(int channel, std::uint32_t model, std::uint32_t blocked = 0) {
  DivisionState s;
  s.mode = kDisplay1;
  s.firstChannel = channel;
  s.singleChannel = std::uint16_t(channel);
  s.shownMask = 1u << channel;
  s.modelCode = model;
  s.blockedMask = blocked;
  return s;
}

// Leaves shownMask, singleChannel and prevMode at their defaults. That is why rows whose click
// changes nothing expect 0xFFFF and kDisplay4 back.
DivisionState Page(DisplayMode mode, int first, std::uint32_t model, std::uint32_t blocked = 0) {
  DivisionState s;
  s.mode = mode;
  s.firstChannel = first;
  s.modelCode = model;
  s.blockedMask = blocked;
  return s;
}

// One click: the state before it, the button, what the caller is told to do with the button
// checks, and the four state fields expected afterwards.
struct ClickCase {
  std::string name;
  DivisionState before;
  int channel;  // 0-based; button id 1026 + channel
  bool undo, checkOn, apply;
  std::vector<int> turnOff;
  DisplayMode mode;
  int first;
  std::uint32_t shown;
  DisplayMode prev;
};

// No row sets more than one of undo, checkOn and apply, and two rows set none. A page starts at
// the clicked channel but no later than 16 minus the tile count: a click on 13 with four tiles
// starts at 12 with mask 0xF << 12 = 0xF000, and a click on 9 with nine tiles starts at 7. The
// clicked button is then not the page's first, so turnOff lists it.
TEST(ScreenDivision, ChannelButtonClicks) {
  // clang-format off
  const std::vector<ClickCase> cases = {
      // Before the first picture the model code is 0: every click is undone.
      {"no picture yet", Page(kDisplay4, 0, 0), 0, true, false, false, {}, kDisplay4, 0, 0xFFFF, kDisplay4},
      {"past the channel count", Page(kDisplay4, 0, kDvrModelGen1Ch8), 8, true, false, false, {}, kDisplay4, 0, 0xFFFF,
       kDisplay4},
      {"sixteen-channel model passes every button", Single(0, kDvrModelGen1Ch16), 15, false, false, true, {}, kDisplay1, 15,
       1u << 15, kDisplay4},
      {"single: another channel", Single(1, kDvrModelGen1Ch4), 2, false, false, true, {}, kDisplay1, 2, 0x4, kDisplay4},
      {"single: the shown channel keeps its check", Single(1, kDvrModelGen1Ch4), 1, false, true, false, {}, kDisplay1, 1,
       0x2, kDisplay4},
      {"single: blocked channel", Single(0, kDvrModelGen1Ch4, 0x4), 2, true, false, false, {}, kDisplay1, 0, 0x1,
       kDisplay4},
      {"four tiles, four-channel model", Page(kDisplay4, 0, kDvrModelGen2Ch4), 2, true, false, false, {}, kDisplay4, 0,
       0xFFFF, kDisplay4},
      {"four tiles, eight channels: page from button 3", Page(kDisplay4, 0, kDvrModelGen1Ch8), 2, false, false, true, {},
       kDisplay4, 2, 0xF << 2, kDisplay4},
      {"four tiles, eight channels: page from button 4", Page(kDisplay4, 0, kDvrModelGen1Ch8), 3, false, false, true, {},
       kDisplay4, 3, 0xF << 3, kDisplay4},
      {"four tiles: a page past 15 starts at 12", Page(kDisplay4, 0, kDvrModelGen1Ch16), 13, false, false, true, {13},
       kDisplay4, 12, 0xF000, kDisplay4},
      {"four tiles: a page of blocked channels", Page(kDisplay4, 0, kDvrModelGen1Ch16, 0xF0), 4, false, false, false, {4},
       kDisplay4, 0, 0xFFFF, kDisplay4},
      {"nine tiles, eight-channel model", Page(kDisplay9, 0, kDvrModelGen3Ch8), 1, true, false, false, {}, kDisplay9, 0,
       0xFFFF, kDisplay4},
      {"nine tiles: a page past 15 starts at 7", Page(kDisplay9, 0, kDvrModelGen1Ch16), 9, false, false, true, {9},
       kDisplay9, 7, 0x1FFu << 7, kDisplay9},
      {"sixteen tiles", Page(kDisplay16, 0, kDvrModelGen1Ch16), 3, true, false, false, {}, kDisplay16, 0, 0xFFFF, kDisplay4},
      {"refused seven-tile mode", Page(kDisplay7, 0, kDvrModelGen1Ch16), 3, false, false, false, {}, kDisplay7, 0, 0xFFFF,
       kDisplay4},
  };
  // clang-format on
  for (const ClickCase& c : cases) {
    // All rows share the expectations below, so a failure needs the row's name to be found.
    SCOPED_TRACE(c.name);
    const ChannelButtonResult r = ChannelButton(c.before, IDC_CHANNEL_FIRST + c.channel);
    EXPECT_EQ(r.undo, c.undo);
    EXPECT_EQ(r.checkOn, c.checkOn);
    EXPECT_EQ(r.apply, c.apply);
    EXPECT_EQ(r.turnOff, c.turnOff);
    EXPECT_EQ(r.state.mode, c.mode);
    EXPECT_EQ(r.state.firstChannel, c.first);
    EXPECT_EQ(r.state.shownMask, c.shown);
    EXPECT_EQ(r.state.prevMode, c.prev);
  }
}

TEST(ScreenDivision, ModeButtons) {
  // Channels 0 and 1 are blocked and the page starts at 5, so the expected answer 2 can come
  // neither from channel 0 nor from the old page start.
  DivisionState s = Page(kDisplay4, 5, kDvrModelGen1Ch16, 0x3);
  for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(ModeButton(s, id).refused);
  }
  // One tile: the first channel that is not blocked.
  ModeButtonResult one = ModeButton(s, IDC_MODE_1);
  ASSERT_FALSE(one.refused);
  EXPECT_EQ(one.state.mode, kDisplay1);
  EXPECT_EQ(one.state.firstChannel, 2);
  EXPECT_EQ(one.state.singleChannel, 2);
  EXPECT_EQ(one.state.shownMask, 0x4u);
  // Everything blocked: channel 0 all the same.
  s.blockedMask = 0xFFFFFFFF;
  EXPECT_EQ(ModeButton(s, IDC_MODE_1).state.firstChannel, 0);
  EXPECT_EQ(ModeButton(s, IDC_MODE_1).state.shownMask, 0x1u);
  // A page always starts at channel 0.
  const ModeButtonResult four = ModeButton(s, IDC_MODE_4);
  EXPECT_EQ(four.state.mode, kDisplay4);
  EXPECT_EQ(four.state.firstChannel, 0);
  // Every channel is still blocked in s, yet the mask has one bit per tile: 0xF for four, 0x1FF
  // for nine. Blocking matters for the choice of a single channel, not for a page's mask.
  EXPECT_EQ(four.state.shownMask, 0xFu);
  // 0x100 is above the channel numbers 0 to 15, so in a page view no channel equals it.
  EXPECT_EQ(four.state.singleChannel, 0x100);
  EXPECT_EQ(ModeButton(s, IDC_MODE_9).state.shownMask, 0x1FFu);
  EXPECT_EQ(ModeButton(s, IDC_MODE_16).state.mode, kDisplay16);
}

TEST(ScreenDivision, TilesAndChecks) {
  std::array<Rect, 16> tiles{};
  const Rect area{4, 40, 724, 520};
  // The 720 x 480 area gives cells of 360 x 240, each drawn one pixel in from its edges: the first
  // runs from 4 + 1 = 5 to 4 + 360 - 1 = 363. The array is indexed by channel, not by place on the
  // page.
  LayoutTiles(kDisplay4, 14, area, false, tiles);
  // The page wraps at 16: 14, 15, 0, 1.
  EXPECT_EQ(tiles[14], (Rect{5, 41, 363, 279}));
  EXPECT_EQ(tiles[15], (Rect{365, 41, 723, 279}));
  EXPECT_EQ(tiles[0], (Rect{5, 281, 363, 519}));
  EXPECT_EQ(tiles[1], (Rect{365, 281, 723, 519}));
  EXPECT_EQ(tiles[2], Rect{});
  // A single quad picture in a 720 x 480 area: half size, centred.
  LayoutTiles(kDisplay1, 3, Rect{0, 0, 720, 480}, true, tiles);
  // Half size is 360 x 240, centred at 180, 120, then one pixel in on each side.
  EXPECT_EQ(tiles[3], (Rect{181, 121, 539, 359}));
  // Channel 14 had a tile in the layout above, so this shows that a new layout empties the entries
  // it does not use.
  EXPECT_EQ(tiles[14], Rect{});
  // The refused ten-tile code has a grid of 3 and lays nine tiles out; a
  // code with no tiles leaves them alone.
  const std::array<Rect, 16> before = tiles;
  LayoutTiles(DisplayMode(0x0000), 0, area, false, tiles);
  EXPECT_EQ(tiles, before);
  EXPECT_EQ(GridSide(kDisplay10), 3);
  EXPECT_EQ(GridSide(kDisplay16), 4);

  // Checks of a page stop at 15 rather than wrap.
  const std::array<bool, 16> checks = ChannelChecks(kDisplay4, 14);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(checks[std::size_t(c)], c >= 14) << c;
  const std::array<bool, 16> single = ChannelChecks(kDisplay1, 5);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(single[std::size_t(c)], c == 5) << c;
}

TEST(ScreenDivision, VisibleChannelsAndDoubleClick) {
  DivisionState s = Page(kDisplay4, 14, kDvrModelGen1Ch16, 1u << 15);
  s.shownMask = 0xFFFF;
  EXPECT_TRUE(IsChannelVisible(s, 14));
  EXPECT_FALSE(IsChannelVisible(s, 15));  // blocked
  EXPECT_TRUE(IsChannelVisible(s, 1));    // wrapped onto the page
  // In the mask and not blocked, but the page holds only 14, 15, 0 and 1.
  EXPECT_FALSE(IsChannelVisible(s, 2));
  s.shownMask = 0x1;
  EXPECT_FALSE(IsChannelVisible(s, 14));  // not in the mask

  std::array<Rect, 16> tiles{};
  LayoutTiles(kDisplay4, 14, Rect{0, 0, 720, 480}, false, tiles);
  // shownMask is still 0x1 here, so finding channel 14 shows that the lookup does not depend on
  // the mask.
  EXPECT_EQ(PageChannelAt(s, tiles, {10, 10}), 14);
  EXPECT_EQ(PageChannelAt(s, tiles, {700, 470}), 1);
  EXPECT_EQ(PageChannelAt(s, tiles, {360, 10}), std::nullopt);  // the gap between tiles

  EXPECT_EQ(RestoreButtonFor(kDisplay4), IDC_MODE_4);
  EXPECT_EQ(RestoreButtonFor(kDisplay9), IDC_MODE_9);
  EXPECT_EQ(RestoreButtonFor(kDisplay16), IDC_MODE_16);
  EXPECT_EQ(RestoreButtonFor(kDisplay7), IDC_MODE_7);
  // A code that matches no mode falls back to the sixteen-tile button.
  EXPECT_EQ(RestoreButtonFor(0x1234), IDC_MODE_16);
}

// Rotation as the view runs it: the next channel, then that channel's button.
std::vector<int> Rotate(DivisionState s, int steps) {
  // Holds the first channel after every step, moved or not, so a rotation that stays put shows up
  // as a repeated number.
  std::vector<int> shown;
  for (int i = 0; i < steps; ++i) {
    const std::optional<int> next = NextRotationChannel(s);
    if (next) {
      const ChannelButtonResult r = ChannelButton(s, IDC_CHANNEL_FIRST + *next);
      // Without apply the old state stays, and the next step starts from the same channel.
      if (r.apply) s = r.state;
    }
    shown.push_back(s.firstChannel);
  }
  return shown;
}

TEST(ScreenDivision, RotationSkipsBlockedChannels) {
  // 0x24 blocks channels 2 and 5. Eight steps are enough to pass 7, wrap to 0 and skip 2 a second
  // time.
  EXPECT_EQ(Rotate(Single(0, kDvrModelGen1Ch8, 0x24), 8), (std::vector<int>{1, 3, 4, 6, 7, 0, 1, 3}));
  // Only one channel available: it stays.
  EXPECT_EQ(Rotate(Single(6, kDvrModelGen2Ch8, 0xFF & ~0x40u), 3), (std::vector<int>{6, 6, 6}));
  // Before the first picture the candidate is channel 0 and its button is undone.
  EXPECT_EQ(Rotate(Single(2, 0), 2), (std::vector<int>{2, 2}));
  // The wrap follows the model's channel count: on four channels, 3 is followed by 0.
  EXPECT_EQ(Rotate(Single(3, kDvrModelGen3Ch4), 4), (std::vector<int>{0, 1, 2, 3}));
  // Not in single view: nothing.
  EXPECT_EQ(NextRotationChannel(Page(kDisplay4, 0, kDvrModelGen1Ch8)), std::nullopt);
  // Every try blocked.
  EXPECT_EQ(NextRotationChannel(Single(0, kDvrModelGen1Ch4, 0xF)), std::nullopt);
  // The period is the stored value plus 10, kept in 8 bits: 250 + 10 = 260, and 260 - 256 = 4.
  EXPECT_EQ(RotatePeriod(0), 10);
  EXPECT_EQ(RotatePeriod(9), 19);
  EXPECT_EQ(RotatePeriod(250), 4);  // 8-bit, as stored
}

}  // namespace
