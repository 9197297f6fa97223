// The live window's layout, division, rotation, keys and window moves.
#include <gtest/gtest.h>

#include <string>

#include "tests/viewer/live/live_view_fixture.h"

using namespace kit;
using namespace viewer;
using namespace livetest;

namespace {

TEST_F(LiveView, LaysTheSkinOutAndStartsInFourTiles) {
  Open();
  EXPECT_TRUE(view_->IsWindowVisible());
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay4);
  for (int id = IDC_CHANNEL_FIRST; id <= IDC_CHANNEL_LAST; ++id)
    EXPECT_EQ(view_->Button(id).IsWindowVisible(), id < IDC_CHANNEL_FIRST + 4) << id;
  for (int id = IDC_MODE_FIRST; id <= IDC_MODE_LAST; ++id)
    EXPECT_EQ(view_->Button(id).IsWindowVisible(), id <= IDC_MODE_4) << id;
  // An idle view shows its state by the Disconnect button being down.
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
  EXPECT_EQ(view_->Button(IDC_WHEEL).GetState(), SKIN_STATE_ON_REENABLED);
  EXPECT_FALSE(view_->Button(IDC_FOCUS_IN).IsWindowEnabled());
  EXPECT_FALSE(view_->Button(IDC_FOCUS_OUT).IsWindowEnabled());
  EXPECT_FALSE(view_->Button(IDC_SCALE_PLUS).IsWindowVisible());
  EXPECT_TRUE(view_->Button(IDC_ZOOM_OUT).IsWindowVisible());
  // The tiles of channels 0 to 3 fill the picture area two by two.
  const Rect area = view_->m_rcImageArea;
  // Tile 0 is the upper left quarter of the area, drawn in by one pixel on each side. In an area
  // of 720 x 480 it runs from 1, 1 to 359, 239, relative to the area's corner.
  EXPECT_EQ(view_->m_rcTile[0],
            (Rect{area.left + 1, area.top + 1, area.left + area.Width() / 2 - 1, area.top + area.Height() / 2 - 1}));
  // The tiles are indexed by channel, so a channel that is not on the screen has an empty
  // rectangle.
  EXPECT_TRUE(view_->m_rcTile[4].IsEmpty());
  // Waiting for a connection, the clock and the PTZ camera are written in the overlay colour.
  const plat::Bitmap shot = Shot();
  for (const Rect& r : {view_->m_rcCurStatus, view_->m_rcSysDate, view_->m_rcSysTime, view_->m_rcPtzCamera})
    EXPECT_GT(CountColour(shot, r, kText), 0) << r.left << "," << r.top;
  // Images that do not load are named in a message box, so no box also means that none was
  // reported missing.
  EXPECT_TRUE(boxes_.Calls().empty());
}

// A background that does not load is named, with the skin file, in the one
// message that names the buttons' missing images; the window opens all the same.
TEST_F(LiveView, AMissingBackgroundIsNamedWhenTheWindowOpens) {
  const fs::path ini = prog_ / "ini" / "res.ini";
  std::string text = plat::testing::ReadFileBytes(ini);
  const std::string bg = "LIVE_SKIN=ini\\bmp\\live\\live_skin.bmp";
  const auto at = text.find(bg);
  // The replace below would throw if the entry were not found, so a changed skin file has to stop
  // the test here.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, bg.size(), "LIVE_SKIN=ini\\bmp\\live\\gone_skin.bmp");
  // The edited file must be in place before Open(), which builds the frame and the view that read
  // it.
  ASSERT_TRUE(plat::testing::WriteFileBytes(ini, text));
  Open();
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  const std::string& said = boxes_.Calls()[0].text;
  EXPECT_NE(said.find(ini.string()), std::string::npos) << said;
  EXPECT_NE(said.find("gone_skin.bmp"), std::string::npos) << said;
  EXPECT_TRUE(frame_->IsWindowVisible());
}

// Each kind of button takes its images from its section as its kind does:
// a PTZ button its DNCHECK image once re-enabled with its check on, a
// general button never; a general button without DISABLE shows nothing when
// its skin is off or re-enabled with its check on.
TEST_F(LiveView, ButtonImagesComeFromTheirSectionByKind) {
  const fs::path res = prog_ / "ini" / "res.ini";
  std::string ini = plat::testing::ReadFileBytes(res);
  const std::string rotateDisable = "DISABLE=ini\\bmp\\live\\rotate_x.bmp";
  const std::size_t at = ini.find(rotateDisable);
  ASSERT_NE(at, std::string::npos);
  // One edit sets up two checks: the rotate button loses its DISABLE image and gains a DNCHECK
  // image, which a general button has to ignore.
  ini.replace(at, rotateDisable.size(), "DNCHECK=ini\\bmp\\live\\ptz_90_c.bmp");
  ASSERT_TRUE(plat::testing::WriteFileBytes(res, ini));
  Open();
  auto same = [](const plat::Bitmap& shown, const char* file) {
    plat::Bitmap want;
    kit::CSkinIniReader::LoadBitmapFile(want, file);
    // A null image on either side counts as different, so an expected file that failed to load
    // cannot pass as a match. The sizes are compared first because the loops below run over the
    // size of want and read the same points from shown.
    if (want.IsNull() || shown.IsNull() || want.Width() != shown.Width() || want.Height() != shown.Height())
      return false;
    for (int y = 0; y < want.Height(); ++y)
      for (int x = 0; x < want.Width(); ++x)
        if (want.GetPixel(x, y) != shown.GetPixel(x, y)) return false;
    return true;
  };
  const CSkinButton& rotate = view_->Button(IDC_ROTATE);
  EXPECT_TRUE(same(rotate.Image(SKIN_STATE_NORMAL), "ini\\bmp\\live\\rotate_n.bmp"));
  EXPECT_TRUE(same(rotate.Image(SKIN_STATE_DOWN), "ini\\bmp\\live\\rotate_d.bmp"));
  EXPECT_TRUE(same(rotate.Image(SKIN_STATE_ON), "ini\\bmp\\live\\rotate_d.bmp"));
  // The section does have a DNCHECK image now, yet this state stays empty because rotate is a
  // general button.
  EXPECT_TRUE(rotate.Image(SKIN_STATE_ON_REENABLED).IsNull());
  EXPECT_TRUE(rotate.Image(SKIN_STATE_DISABLED).IsNull());
  const CSkinButton& up = view_->Button(IDC_PTZ_UP);
  EXPECT_TRUE(same(up.Image(SKIN_STATE_DOWN), "ini\\bmp\\live\\ptz_90_d.bmp"));
  // The PTZ button has no image for the plain checked state, while the general button above reuses
  // its DOWN image there.
  EXPECT_TRUE(up.Image(SKIN_STATE_ON).IsNull());
  EXPECT_TRUE(same(up.Image(SKIN_STATE_ON_REENABLED), "ini\\bmp\\live\\ptz_90_c.bmp"));
  EXPECT_TRUE(same(up.Image(SKIN_STATE_DISABLED), "ini\\bmp\\live\\ptz_90_x.bmp"));
}

// The division's edge cases, driven by the buttons and the double click of a
// connected view.
TEST_F(LiveView, DivisionEdgeCases) {
  // A row gives the DVR model to pretend (0 while there is no picture), the action, and then the
  // expected mode, first channel and checked channel buttons. Channels count from 0 here but from
  // 1 in the row names: IDC_CHANNEL_FIRST + 2 is button 3 and gives a first channel of 2.
  struct Case {
    const char* name;
    std::uint32_t model;
    std::function<void(LiveView&)> act;
    DisplayMode mode;
    int first;
    // clang-format off
    std::vector<int> checks;
  } cases[] = {
      {"no picture yet: a channel click is undone", 0, [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 2); },
       kDisplay4, 0, {0, 1, 2, 3}},
      {"four-channel DVR in four tiles: clicks change nothing", kDvrModelGen1Ch4,
       [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 2); }, kDisplay4, 0, {0, 1, 2, 3}},
      {"eight-channel DVR: button 3 shows channels 3 to 6", kDvrModelGen1Ch8,
       [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 2); }, kDisplay4, 2, {2, 3, 4, 5}},
      {"eight-channel DVR: button 4 shows channels 4 to 7", kDvrModelGen1Ch8,
       [](LiveView& t) { t.Click(IDC_CHANNEL_FIRST + 3); }, kDisplay4, 3, {3, 4, 5, 6}},
      {"one tile: the first channel that is not blocked", kDvrModelGen1Ch4, [](LiveView& t) { t.Click(IDC_MODE_FIRST); },
       kDisplay1, 0, {0}},
      {"one tile: a channel button moves the single view", kDvrModelGen1Ch4,
       [](LiveView& t) {
         // The switch to one tile lands on channel 0, so the channel 3 expected at the end can
         // only come from the second click.
         t.Click(IDC_MODE_FIRST);
         t.Click(IDC_CHANNEL_FIRST + 3);
       },
       kDisplay1, 3, {3}},
      {"seven, ten and thirteen tiles are refused", kDvrModelGen1Ch16,
       [](LiveView& t) {
         // The command goes straight to the view, so its handler is tested without a press on the
         // buttons.
         for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) t.view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(id));
       },
       kDisplay4, 0, {0, 1, 2, 3}},
      {"double click on a tile: its single view", kDvrModelGen1Ch4,
       [](LiveView& t) { t.DoubleClick(Centre(t.view_->m_rcTile[2])); }, kDisplay1, 2, {2}},
      {"double click on the single tile: four tiles from channel 0", kDvrModelGen1Ch8,
       [](LiveView& t) {
         // This click makes the four tiles show channels 3 to 6, so channel 5 has a tile to double
         // click.
         t.Click(IDC_CHANNEL_FIRST + 3);
         t.DoubleClick(Centre(t.view_->m_rcTile[5]));
         // The rectangle is read again because the first double click has changed the layout: tile
         // 5 is now the single tile. The way back leads to channels 0 to 3, not to the 3 to 6
         // shown before.
         t.DoubleClick(Centre(t.view_->m_rcTile[5]));
       },
       kDisplay4, 0, {0, 1, 2, 3}},
  };
  // clang-format on
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the four tiles each row starts from; otherwise a row would inherit the single view
    // of the one before.
    Click(IDC_MODE_4);
    Pretend(c.model);
    c.act(*this);
    EXPECT_EQ(view_->m_wDisplayMode, c.mode);
    EXPECT_EQ(view_->m_nFirstChannel, c.first);
    EXPECT_EQ(Checks(), c.checks);
    EXPECT_EQ(view_->Button(IDC_MODE_1).GetCheck(), c.mode == kDisplay1 ? 1 : 0);
    EXPECT_EQ(view_->Button(IDC_MODE_4).GetCheck(), c.mode == kDisplay4 ? 1 : 0);
    for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) EXPECT_EQ(view_->Button(id).GetCheck(), 0);
  }
  // A single quad picture: a half-size tile in the middle of the 720 x 480 area.
  Pretend(kDvrModelGen1Ch4);
  Click(IDC_MODE_FIRST);
  view_->m_dwPictureFlags = 2;
  // Writing the flags moves no tile by itself; setting the mode again works the layout out anew.
  view_->SetDisplayMode(kDisplay1);
  const Rect a = view_->m_rcImageArea;
  // Half of 720 x 480 is 360 x 240, which centred starts at 180, 120 and ends at 540, 360. One
  // pixel off each side gives 181, 121 to 539, 359.
  EXPECT_EQ(view_->m_rcTile[0], (Rect{a.left + 181, a.top + 121, a.left + 539, a.top + 359}));
}

TEST_F(LiveView, RotationStepsOverBlockedChannels) {
  Open();
  view_->Shared().options.rotateInterval = 0;  // a step every 10 seconds
  // A set bit blocks its channel, so bits 2 and 5 leave channels 0, 1, 3, 4, 6 and 7 of the eight.
  Pretend(kDvrModelGen1Ch8, 0xFFFF0000u | (1u << 2) | (1u << 5));
  Click(IDC_MODE_FIRST);
  ASSERT_EQ(view_->m_nFirstChannel, 0);
  Click(IDC_ROTATE);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 1);
  // The press itself already makes the first step, from channel 0 to 1, so the list starts with 1
  // before any tick.
  std::vector<int> shown = {view_->m_nFirstChannel};
  for (int step = 0; step < 6; ++step) {
    // Nine ticks must leave the channel alone and the tenth must move it, which pins the period at
    // exactly ten.
    Tick(9);
    EXPECT_EQ(view_->m_nFirstChannel, shown.back()) << "before the period ends";
    Tick();
    shown.push_back(view_->m_nFirstChannel);
  }
  // Six steps follow the first entry: 1 skips 2 to reach 3, 4 skips 5 to reach 6, and 7 wraps
  // round to 0.
  EXPECT_EQ(shown, (std::vector<int>{1, 3, 4, 6, 7, 0, 1}));
  // Four tiles stop the rotation; the button goes off and is disabled.
  Click(IDC_MODE_4);
  EXPECT_EQ(view_->m_bRotating, 0);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 0);
  EXPECT_FALSE(view_->Button(IDC_ROTATE).IsWindowEnabled());

  // One channel available: each step keeps it.
  Pretend(kDvrModelGen1Ch4, 0xFFFF0000u | 0xDu);
  Click(IDC_MODE_FIRST);
  // 0xD has bits 0, 2 and 3 set, so channel 1 is the only one left and the single view opens there
  // instead of on 0.
  ASSERT_EQ(view_->m_nFirstChannel, 1);
  Click(IDC_ROTATE);
  // Thirty ticks are three full periods, so the search for the next channel has come round to the
  // same one three times.
  Tick(30);
  EXPECT_EQ(view_->m_nFirstChannel, 1);
  Click(IDC_ROTATE);
  EXPECT_EQ(view_->m_bRotating, 0);

  // No picture yet: rotation does not move the view.
  Pretend(0);
  Click(IDC_MODE_FIRST);
  Click(IDC_ROTATE);
  Tick(30);
  EXPECT_EQ(view_->m_nFirstChannel, 0);
  Click(IDC_ROTATE);

  // Not connected: the rotation button refuses.
  view_->Shared().connState = kConnectionIdle;
  Click(IDC_ROTATE);
  EXPECT_EQ(view_->m_bRotating, 0);
  // The check must be off as well, or the button would show a rotation that is not running.
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 0);
}

TEST_F(LiveView, DisconnectWhileRotatingSelectsFourTiles) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  Click(IDC_MODE_FIRST);
  Click(IDC_ROTATE);
  // The rotation and the single tile must be in force before the disconnect, or the checks below
  // would hold without it doing anything.
  ASSERT_EQ(view_->m_bRotating, 1);
  Click(IDC_DISCONNECT);
  EXPECT_EQ(view_->Shared().connState, 0);
  EXPECT_EQ(view_->m_bRotating, 0);
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay4);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
}

TEST_F(LiveView, KeysAndAltF4DoNothing) {
  Open();
  for (unsigned vk : {plat::VK_ESCAPE, plat::VK_RETURN, plat::VK_SPACE}) {
    plat::testing::Key(*view_, plat::WM_KEYDOWN, vk);
    plat::testing::Key(*view_, plat::WM_KEYUP, vk);
  }
  frame_->SendMessage(plat::WM_SYSCOMMAND, plat::SC_CLOSE);  // Alt+F4
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(frame_->IsWindowVisible());
  // Exit writes this file, so its absence shows that no key took Exit's path.
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(view_->Shared().connState, 0);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
}

TEST_F(LiveView, RefusedModesAndRotationBeep) {
  Open();
  // A recorder of its own, made after Open(), counts only the beeps of the refusals below.
  plat::testing::MessageBoxRecorder boxes;
  for (int id : {IDC_MODE_7, IDC_MODE_10, IDC_MODE_13}) view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(id));
  EXPECT_EQ(boxes.Beeps(), 3);
  view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_ROTATE));  // not connected: refused
  // The count runs on from the three refused modes, so the refused rotation adds exactly one.
  EXPECT_EQ(boxes.Beeps(), 4);
  EXPECT_EQ(view_->Button(IDC_ROTATE).GetCheck(), 0);
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(LiveView, FullScreenAndOneWindowMoveASecond) {
  std::ofstream(prog_ / "ini" / "opt.ini") << "[SETTING]\r\nFULLSCREEN=1\r\n";
  Open();
  EXPECT_TRUE(frame_->IsFullScreen());
  EXPECT_EQ(view_->Shared().options.fullScreen, 1);
  // The recorder is attached once the window is open, so messages from the opening are not in it.
  plat::testing::MessageRecorder moves({frame_.get()});
  const plat::Point inside = Centre(view_->m_rcTile[0]);
  plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, inside);
  plat::testing::PumpUntilIdle();
  plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, inside);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(moves.Only({plat::WM_NCLBUTTONDOWN}).empty()) << "no move in full-screen mode";
  // Exit leaves full-screen mode on (the screen's mode was never changed).
  Click(IDC_EXIT);
  // The default of -1 stands for a missing key, so the 1 must have been read from the file.
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), 1);
}

TEST_F(LiveView, WindowMovesAtMostOnceASecond) {
  Open();
  EXPECT_FALSE(frame_->IsFullScreen());
  plat::testing::MessageRecorder moves({frame_.get()});
  const plat::Point inside = Centre(view_->m_rcTile[0]);
  auto press = [&] {
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, inside);
    plat::testing::PumpUntilIdle();
    plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, inside);
    plat::testing::PumpUntilIdle();
  };
  press();
  // The second press follows at once, within the same second, so it must not start another move.
  press();
  EXPECT_EQ(moves.Only({plat::WM_NCLBUTTONDOWN}).size(), 1u);
  // Sending the timer message by hand ends the wait without a second of real time; the next press
  // may move the window again, which brings the total to 2.
  view_->SendMessage(plat::WM_TIMER, IDT_VIEW_DRAG);
  press();
  EXPECT_EQ(moves.Only({plat::WM_NCLBUTTONDOWN}).size(), 2u);
}

TEST(LiveTexts, ClockPositionsQualityAndSource) {
  // Hour 12 still counts as AM, 13 is the first PM hour and is written 01, and hour 0 stays 00.
  EXPECT_EQ(ClockTimeText(12, 30, 0), "AM 12 : 30 : 00");
  EXPECT_EQ(ClockTimeText(0, 5, 0), "AM 00 : 05 : 00");
  EXPECT_EQ(ClockTimeText(13, 0, 0), "PM 01 : 00 : 00");
  // The scale depends on the model: here 250000 reads as 25 percent, while the JPEG model's value
  // is already a percentage and is capped at 100. The number is padded to three digits.
  EXPECT_EQ(PositionText("R-POS", 250000, kDvrModelGen2Ch4), "R-POS : 025%");
  EXPECT_EQ(PositionText("R-POS", 150, kDvrModelJpeg), "R-POS : 100%");
  EXPECT_EQ(PositionText("P-POS", 42, kDvrModelJpeg), "P-POS : 042%");
  EXPECT_EQ(QualityText(0x04000002, 0xFFFF0000), "SUPER FINE        \n@360*120");
  EXPECT_EQ(QualityText(0x00000005, 0), "BASIC             \n@360*288");
  EXPECT_EQ(QualityText(0x03000004, 0), "FINE              \n@720*576");
  // A code without a text gives an empty line. The two codes below also accept a null second
  // argument and then show their numbers as 0.
  EXPECT_EQ(StatusLineText(StatusLineCode(9), nullptr), "");
  EXPECT_EQ(StatusLineText(kStatusRequestingImage, nullptr), "TRY REQUEST IMAGE       0");
  EXPECT_EQ(StatusLineText(kStatusChannelState, nullptr), "[CH 0] [Alarm:0 Loss:0 Motion:0]");
  struct Case {
    std::uint32_t model;
    bool drawn;
    // clang-format off
    Rect src;  // x, y, width, height as XYWH
  } cases[] = {{kDvrModelJpeg, true, Rect::XYWH(4, 3, 348, 237)},          {kDvrModelGen1Ch8, true, Rect::XYWH(4, 3, 700, 234)},
               {kDvrModelGen2Ch16, true, Rect::XYWH(5, 3, 690, 230)},    {kDvrModelGen3Ch4, true, Rect::XYWH(4, 3, 352, 240)},
               {0x40004, false, {}},                            {0, false, {}}};
  // clang-format on
  for (const Case& c : cases) {
    Rect src{};
    EXPECT_EQ(ModelSourceRect(c.model, 0, 0, 352, 240, 720, 240, src), c.drawn) << std::hex << c.model;
    // The rectangle counts only when the function reports the model as drawn; for the two refused
    // models its content is not looked at. For the JPEG model the corner 4, 3 comes off the 352 x
    // 240 picture, which leaves 348 x 237.
    if (c.drawn) { EXPECT_EQ(src, c.src) << std::hex << c.model; }
  }
}

}  // namespace

// A skin button with the focus takes no keys in the live window: Esc, Enter
// and Space do nothing, and Tab finds no stop among its pictures.
TEST_F(LiveView, AFocusedSkinButtonIsPressedByNoKey) {
  Open();
  struct Case {
    unsigned vk, mods;
  };
  // clang-format off
  const Case cases[] = {{plat::VK_RETURN, 0}, {plat::VK_SPACE, 0}, {plat::VK_ESCAPE, 0},
                        {plat::VK_TAB, 0},    {plat::VK_TAB, plat::testing::kShift}};
  // clang-format on
  for (int id : {IDC_EXIT, IDC_CONNECT, IDC_SETUP}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(id) + " key " + std::to_string(c.vk));
      // The focus is set anew for each key, so a key that moved it would fail only its own round.
      view_->Button(id).SetFocus();
      // A pressed button would reach the view as WM_COMMAND, so the view is the window to listen
      // on.
      plat::testing::MessageRecorder rec({view_.get()});
      plat::testing::Key(*view_, plat::WM_KEYDOWN, c.vk, c.mods);
      plat::testing::Key(*view_, plat::WM_KEYUP, c.vk, c.mods);
      plat::testing::PumpUntilIdle();
      EXPECT_TRUE(rec.Only({plat::WM_COMMAND}).empty());
      EXPECT_EQ(plat::Window::GetFocus(), &view_->Button(id));
      EXPECT_EQ(view_->Button(id).GetState(), kit::SKIN_STATE_NORMAL);
    }
  }
  // The chosen buttons would leave traces: Exit saves the settings and closes the frame, and
  // Connect changes the connection state.
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(view_->Shared().connState, 0);
}
