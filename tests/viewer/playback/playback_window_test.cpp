// The playback window headless, without a DVR: its skin layout, the mode and
// channel buttons, hour steps, the slider and the calendar, the cells and
// their crops at centre pixels, the texts in their rectangles.
#include <gtest/gtest.h>

#include "tests/viewer/playback/playback_fixture.h"
#include "viewer/playback/play_texts.h"

using namespace pbtest;

namespace {

// Runs without a DVR. Positions are compared in the playback window's client coordinates and
// visibility is compared separately, so a control that starts hidden must still sit in its skin
// place.
TEST_F(Playback, EveryControlStandsWhereTheSkinSaysAndStartsAsItShould) {
  OpenWindows();
  EXPECT_FALSE(dlg_->IsWindowVisible());  // hidden until Archive
  EXPECT_EQ(dlg_->GetWindowText(), "Corvane");
  ShowFor(kDvrModelGen1Ch4);
  ASSERT_TRUE(dlg_->IsWindowVisible());
  EXPECT_FALSE(frame_->IsWindowVisible());
  EXPECT_EQ(dlg_->GetClientRect(), Rect::XYWH(0, 0, 1000, 700));
  struct Row {
    const char* key;
    int id;
    bool shown;
  };
  // The two mode step buttons are the rows expected to be hidden. They keep a row so that their
  // place, id and visibility are still checked.
  std::vector<Row> rows = {
      {"POS_PB_EXIT", IDC_PB_EXIT, true},
      {"POS_PB_WHEEL", IDC_PB_WHEEL, true},
      {"POS_PB_SAVE", IDC_PB_SAVE, true},
      {"POS_PB_PRINT", IDC_PB_PRINT, true},
      {"POS_PB_EVENT", IDC_PB_EVENT, true},
      {"POS_PB_SAVEAVI", IDC_PB_SAVE_AVI, true},
      {"POS_PB_MODE1", IDC_PB_MODE1, true},
      {"POS_PB_MODE4", IDC_PB_MODE4, true},
      {"POS_PB_MODE_PLUS", IDC_PB_MODE_PLUS, false},
      {"POS_PB_MODE_MINUS", IDC_PB_MODE_MINUS, false},
      {"POS_RWPLAY", IDC_PB_RWPLAY, true},
      {"POS_BPLAY", IDC_PB_BPLAY, true},
      {"POS_PAUSE", IDC_PB_PAUSE, true},
      {"POS_FPLAY", IDC_PB_FPLAY, true},
      {"POS_FFPLAY", IDC_PB_FFPLAY, true},
      {"POS_START", IDC_PB_START, true},
      {"POS_BSTEP_PLAY", IDC_PB_HOUR_BACK, true},
      {"POS_FSTEP_PLAY", IDC_PB_HOUR_FORWARD, true},
      {"POS_END", IDC_PB_END, true},
  };
  // Looks up a rectangle by skin key. Entries without a key are the channel buttons, which get
  // their keys by counting: the first keyless entry is ChannelKey(1), the second ChannelKey(2).
  // Their order in TestSkinPlaces() therefore matters. A key that is not found yields an empty
  // rectangle, which a placed control will not match.
  auto place = [](const std::string& key) {
    int channel = 0;
    for (const SkinPlace& p : TestSkinPlaces())
      if ((p.key ? std::string(p.key) : ChannelKey(++channel)) == key) return p.r;
    return Rect{};
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    kit::CSkinButton& b = dlg_->Button(r.id);
    EXPECT_EQ(b.GetDlgCtrlID(), r.id);
    EXPECT_EQ(dlg_->ScreenToClient(b.GetWindowRect()), place(r.key));
    EXPECT_EQ(b.IsWindowVisible(), r.shown);
  }
  // Channel numbers run from 1 while the control ids are offset from IDC_PB_CH_FIRST by n - 1. All
  // sixteen buttons are placed, but only CH1 to CH4 show for a four-channel DVR.
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    kit::CSkinButton& b = dlg_->Button(IDC_PB_CH_FIRST + n - 1);
    EXPECT_EQ(dlg_->ScreenToClient(b.GetWindowRect()), place(ChannelKey(n)));
    EXPECT_EQ(b.IsWindowVisible(), n <= 4);
  }
  EXPECT_FALSE(dlg_->Button(IDC_PB_WHEEL).IsWindowEnabled());
  EXPECT_EQ(dlg_->Button(IDC_PB_WHEEL).GetState(), kit::SKIN_STATE_ON_REENABLED);
  EXPECT_EQ(dlg_->ScreenToClient(dlg_->Slider().GetWindowRect()), place("POS_SLIDE"));
  // The slider counts the seconds of one day, so its last position is 24 * 3600 - 1 = 86399, which
  // is 23:59:59.
  EXPECT_EQ(dlg_->Slider().GetRangeMax(), 86399);
  ASSERT_NE(dlg_->Calendar(), nullptr);
  // Just the top left corner is compared with the skin; the calendar's width and height are left
  // out of the check.
  const Rect cal = dlg_->ScreenToClient(dlg_->Calendar()->GetWindowRect());
  EXPECT_EQ(cal.left, place("POS_CALENDER").left);
  EXPECT_EQ(cal.top, place("POS_CALENDER").top);
  // A four-channel DVR plays in four cells; PAUSE is the transport's state.
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay4);
  EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
  EXPECT_EQ(dlg_->Button(IDC_PB_MODE4).GetCheck(), 1);
}

// The windows are opened once and shown again for each model, so the cases also cover changes of
// division: 4, 4, 9, 16 and back to 4. Eight channels take the nine-cell page, and model 0, where
// no model is known, takes four cells.
TEST_F(Playback, DivisionFollowsTheDvrsChannelCount) {
  OpenWindows();
  const struct {
    std::uint32_t model;
    DisplayMode mode;
  } cases[] = {{kDvrModelJpeg, kDisplay4},
               {kDvrModelGen2Ch4, kDisplay4},
               {kDvrModelGen1Ch8, kDisplay9},
               {kDvrModelGen3Ch16, kDisplay16},
               {0, kDisplay4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    ShowFor(c.model);
    EXPECT_EQ(dlg_->m_wDisplayMode, c.mode);
    // The grid value is the number of cells along one side, so 2, 3 and 4 must square to 4, 9 and
    // 16. A mode changed without its grid would fail here.
    EXPECT_EQ(dlg_->m_byGrid * dlg_->m_byGrid, TileCount(c.mode));
  }
}

// Each case presses one channel button and checks two results: which buttons end up checked, and
// whether any cell moved. A refused press must do neither, so the toggle that the click flipped
// has to be put back.
TEST_F(Playback, ChannelButtonsRefuseWhatTheDvrCannotShow) {
  OpenWindows();
  struct Case {
    const char* name;
    // Bit n of the mask blocks the channel with index n, so 1u << 2 blocks CH3. The channel field
    // and the checked list use the same zero-based index.
    std::uint32_t model, mask;
    bool oneTile;
    int channel;  // 0 to 3, a visible button
    bool applied;
    // The indexes of the buttons left checked. Pressing CH2 on an eight-channel DVR moves the
    // four-tile page to start there, so 1, 2, 3 and 4 stay checked, while a refused press keeps
    // the earlier set.
    std::vector<int> checked;
  };
  const Case cases[] = {
      {"one tile, CH3", kDvrModelGen1Ch4, 0, true, 2, true, {2}},
      {"one tile, CH3 blocked", kDvrModelGen1Ch4, 1u << 2, true, 2, false, {0}},
      {"one tile, the channel shown", kDvrModelGen1Ch4, 0, true, 0, false, {0}},
      {"four tiles, first generation four channels", kDvrModelGen1Ch4, 0, false, 1, false, {0, 1, 2, 3}},
      {"four tiles, CH2 of eight", kDvrModelGen1Ch8, 0, false, 1, true, {1, 2, 3, 4}},
      {"no picture yet: no model", 0, 0, true, 1, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowFor(c.model, c.mask);
    if (c.oneTile)
      Press(IDC_PB_MODE1);
    else {
      // Showing an eight-channel model gives nine tiles, so four tiles have to be set directly.
      // The first channel is written before LayoutCells so that the cells are laid out for a page
      // that starts at channel 0.
      dlg_->SetDisplayMode(kDisplay4);
      dlg_->m_byFirstChannel = 0;
      dlg_->LayoutCells(kDisplay4);
    }
    // Taken after the mode has been set up and right before the press, so that a cell moved by the
    // setup is not mistaken for an effect of the channel button.
    const std::array<Rect, 16> before = [&] {
      std::array<Rect, 16> r;
      for (int i = 0; i < 16; ++i) r[std::size_t(i)] = dlg_->Cell(i);
      return r;
    }();
    Press(IDC_PB_CH_FIRST + c.channel);
    std::vector<int> on;
    for (int i = 0; i < 16; ++i)
      if (dlg_->Button(IDC_PB_CH_FIRST + i).GetCheck()) on.push_back(i);
    EXPECT_EQ(on, c.checked);
    bool same = true;
    for (int i = 0; i < 16; ++i) same = same && before[std::size_t(i)] == dlg_->Cell(i);
    // A press counts as applied when at least one of the sixteen rectangles differs from the
    // snapshot. Comparing all sixteen also catches cells that became empty or stopped being empty.
    EXPECT_EQ(!same, c.applied);
  }
}

// Walks one window through a chain of presses, each step starting from the state the last one
// left. The order matters: the page has to start at CH2 before the mode buttons can show whether
// they keep or reset it.
TEST_F(Playback, ModeButtons) {
  OpenWindows();
  ShowFor(kDvrModelGen2Ch4);
  dlg_->m_byFirstChannel = 0;
  Press(IDC_PB_CH_FIRST + 1);  // second generation: the page starts at CH2
  EXPECT_EQ(dlg_->m_byFirstChannel, 1);
  // The four-tile button while four tiles are shown changes nothing, not even the page.
  Press(IDC_PB_MODE4);
  EXPECT_EQ(dlg_->m_byFirstChannel, 1);
  EXPECT_EQ(dlg_->Button(IDC_PB_MODE4).GetCheck(), 1);
  Press(IDC_PB_MODE1);
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay1);
  // The page started at CH2, yet the one-tile button goes to channel 0, whose cell takes the whole
  // picture area, 718 by 478 pixels.
  EXPECT_EQ(dlg_->Cell(0), (Rect{11, 11, 729, 489}));
  EXPECT_EQ(dlg_->Button(IDC_PB_MODE1).GetCheck(), 1);
  EXPECT_EQ(dlg_->Button(IDC_PB_MODE4).GetCheck(), 0);
  Press(IDC_PB_MODE4);
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay4);
  // Coming back from one tile resets the page to channel 0, unlike the press above, made while
  // four tiles were already shown, which left it at 1. The selected channel then holds a marker
  // for the four-tile view instead of a channel index.
  EXPECT_EQ(dlg_->m_byFirstChannel, 0);
  EXPECT_EQ(dlg_->m_bySelChannel, kFourTilesShown);
  // With the event list open nothing changes and toggles flip back.
  dlg_->m_bModalBusy = 1;
  Press(IDC_PB_MODE1);
  Press(IDC_PB_CH_FIRST + 2);
  Press(IDC_PB_FPLAY);
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay4);
  // Both directions of the flip back are covered: CH3 was checked before the press, as one of the
  // four shown channels, and stays checked, while the forward button was unchecked and stays
  // unchecked.
  EXPECT_EQ(dlg_->Button(IDC_PB_CH_FIRST + 2).GetCheck(), 1);
  EXPECT_EQ(dlg_->Button(IDC_PB_FPLAY).GetCheck(), 0);
  EXPECT_EQ(dlg_->Shared().transportMode, 0);
}

TEST_F(Playback, DoubleClickZoomsIntoACellAndBack) {
  OpenWindows();
  ShowFor(kDvrModelGen2Ch4, 1u << 3);  // channel 3 is blocked
  // Sends the four messages of a double click in the order Windows uses: down, up, double click,
  // up. The centre is read from the cell on each call, so the click that zooms out lands in the
  // enlarged cell.
  auto doubleClick = [&](int ch) {
    const plat::Point at = Centre(dlg_->Cell(ch));
    plat::testing::Mouse(*dlg_, plat::WM_LBUTTONDOWN, at);
    plat::testing::PumpUntilIdle();
    plat::testing::Mouse(*dlg_, plat::WM_LBUTTONUP, at);
    plat::testing::Mouse(*dlg_, plat::WM_LBUTTONDBLCLK, at);
    plat::testing::Mouse(*dlg_, plat::WM_LBUTTONUP, at);
    plat::testing::PumpUntilIdle();
  };
  doubleClick(2);  // nothing plays: nothing happens
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay4);
  // Sets the flag of a running play request directly, since there is no DVR to play from. Without
  // it the double clicks below would be ignored like the first one.
  dlg_->Shared().searching = 1;
  doubleClick(3);  // blocked
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay4);
  doubleClick(2);
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay1);
  EXPECT_EQ(dlg_->m_byFirstChannel, 2);
  // The cell keeps its channel index when enlarged: channel 2 is still Cell(2), now with the
  // rectangle of the whole picture area.
  EXPECT_EQ(dlg_->Cell(2), (Rect{11, 11, 729, 489}));
  doubleClick(2);
  EXPECT_EQ(dlg_->m_wDisplayMode, kDisplay4);
  EXPECT_EQ(dlg_->m_byFirstChannel, 0);
}

TEST_F(Playback, PlayFromAnEventSetsItsTimeAndPlaysForward) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  dlg_->m_bRangeValid = 0;  // no DVR: the words only
  // An event time packed in one word: years since 1996 from bit 26, month from bit 22, day from
  // bit 17, hour from bit 12, minute from bit 6, seconds below. Here 28 gives 2024, and the rest
  // reads 9 March, 14:30:15.
  const std::uint32_t stamp = 28u << 26 | 3u << 22 | 9u << 17 | 14u << 12 | 30u << 6 | 15u;
  dlg_->PlayFromEvent(stamp);
  const FrameDateTime want{2024, 3, 9, 14, 30, 15};
  EXPECT_EQ(dlg_->m_requestTime, want);
  EXPECT_EQ(dlg_->Calendar()->GetDate(), (kit::CalendarDate{2024, 3, 9}));
  EXPECT_EQ(view_->Link()->m_nPlayDate, PackDate(want));
  EXPECT_EQ(view_->Link()->m_nPlayTime, PackPlayTime(want));
  EXPECT_EQ(view_->Link()->m_nPlayMode, 0x10200u);
  // Relies on the transport buttons having consecutive ids from RWPLAY to FFPLAY. Exactly one of
  // them may be checked, so the loop also proves that PAUSE was released.
  for (int id = IDC_PB_RWPLAY; id <= IDC_PB_FFPLAY; ++id)
    EXPECT_EQ(dlg_->Button(id).GetCheck(), id == IDC_PB_FPLAY ? 1 : 0) << id;
  // An event time that cannot be played stops at the pause.
  dlg_->PlayFromEvent(28u << 26 | 3u << 22 | 9u << 17 | 25u << 12);
  // The hour field is five bits wide, so 25 fits without spilling into the day and is refused as
  // an hour. The request time keeps the value of the event before it.
  EXPECT_EQ(dlg_->m_requestTime, want);
  EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
}

// Hour steps through the buttons, from the calendar's day and the play time.
TEST_F(Playback, HourStepsCrossDaysMonthsAndLeapDays) {
  // Each case sets the calendar's day and the play time, then presses one step button. A step
  // lands on the full hour: 05:20 back gives 04:00, and 23:10 forward gives 00:00 of the next day.
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  ASSERT_NE(dlg_->Calendar(), nullptr);
  struct Case {
    const char* name;
    int id;
    kit::CalendarDate day;
    int hour, minute;
    kit::CalendarDate wantDay;
    int wantHour;
  };
  const Case cases[] = {
      {"back within the day", IDC_PB_HOUR_BACK, {2024, 5, 6}, 5, 20, {2024, 5, 6}, 4},
      {"back over midnight", IDC_PB_HOUR_BACK, {2024, 5, 6}, 0, 20, {2024, 5, 5}, 23},
      {"back from 1 March, leap year", IDC_PB_HOUR_BACK, {2008, 3, 1}, 0, 20, {2008, 2, 29}, 23},
      {"back from 1 March", IDC_PB_HOUR_BACK, {2007, 3, 1}, 0, 20, {2007, 2, 28}, 23},
      {"back from New Year", IDC_PB_HOUR_BACK, {2008, 1, 1}, 0, 20, {2007, 12, 31}, 23},
      {"forward to 29 February", IDC_PB_HOUR_FORWARD, {2008, 2, 28}, 23, 10, {2008, 2, 29}, 0},
      {"forward to 1 March", IDC_PB_HOUR_FORWARD, {2007, 2, 28}, 23, 10, {2007, 3, 1}, 0},
      {"forward to New Year", IDC_PB_HOUR_FORWARD, {2007, 12, 31}, 23, 10, {2008, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlg_->Calendar()->SetDate(c.day);
    dlg_->SetPlayTime(PackPlayTime(c.hour, c.minute, 0), 1);
    Press(c.id);
    EXPECT_EQ(dlg_->Calendar()->GetDate(), c.wantDay);
    // The same step has to reach four places: the calendar's date, the stored play time, the
    // slider, where 23:00 is position 82800, and the time drawn on the screen.
    EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(c.wantHour, 0, 0));
    EXPECT_EQ(dlg_->Slider().GetPos(), c.wantHour * 3600);
    EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectPlayTime), PlayTimeText(PackPlayTime(c.wantHour, 0, 0)),
                          plat::DT_SINGLELINE | plat::DT_VCENTER, nullptr));
  }
}

TEST_F(Playback, SliderDragAndCalendarPickMakeTheRequest) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  // Without a range nothing is sent, but the words are written all the same.
  dlg_->m_bRangeValid = 0;
  // A picture is shown in channel 0's cell.
  dlg_->m_bmiChannel[0] = plat::BitmapInfoHeader{40, 720, -240, 1, 24, 0, 720 * 240 * 3};
  // Mid grey, so that the drawn cell differs from the black of an empty one. A row takes 720 * 3 =
  // 2160 bytes, already a multiple of four, so there is no row padding and the product covers the
  // whole picture.
  std::memset(dlg_->m_pFrameBuf[0].get(), 0x80, 720 * 240 * 3);
  dlg_->m_strQuality = PlaybackQualityText(0x03000000u, kVideoStandardNtsc);
  HandPlayed(0);
  // Confirms that the picture was on the screen first; otherwise the check for a black cell after
  // the drag would pass without proving anything.
  ASSERT_NE(Screen().GetPixel(Centre(dlg_->Cell(0)).x, Centre(dlg_->Cell(0)).y), plat::RGB(0, 0, 0));
  // Drag the thumb to the middle of the day.
  kit::CTimeSlider& s = dlg_->Slider();
  const Rect sr = s.GetWindowRect();
  // The press point is kThumbGrip to the right of the slider's left edge, and the release below
  // adds the same grip to 289, so the thumb itself travels to 289 instead of jumping by the grip.
  const plat::Point from = s.ScreenToClient(plat::Point{sr.left + kit::CTimeSlider::kThumbGrip, sr.top + 10});
  plat::testing::Mouse(s, plat::WM_MOUSEMOVE, from);
  plat::testing::Mouse(s, plat::WM_LBUTTONDOWN, from);
  plat::testing::PumpUntilIdle();
  plat::testing::Mouse(s, plat::WM_MOUSEMOVE, {289 + kit::CTimeSlider::kThumbGrip, 10});
  plat::testing::Mouse(s, plat::WM_LBUTTONUP, {289 + kit::CTimeSlider::kThumbGrip, 10});
  plat::testing::PumpUntilIdle();
  const int pos = s.GetPos();
  // Noon is second 43200. One pixel of travel is worth about 43200 / 289, or 149 seconds, so the
  // position is checked to within 150. The checks that follow use the position actually reached.
  EXPECT_NEAR(pos, 43200, 150);
  // Splits seconds of the day into a time: 43250, for example, gives hour 12, minute 720 % 60 = 0
  // and second 50.
  EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(pos / 3600, pos / 60 % 60, pos % 60));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectPlayTime), PlayTimeText(dlg_->m_nPlayTime),
                        plat::DT_SINGLELINE | plat::DT_VCENTER, nullptr));
  // The shown pictures count as gone: a repaint leaves the cell empty.
  EXPECT_FALSE(dlg_->m_bHasPicture[0]);
  dlg_->Invalidate(true);
  EXPECT_EQ(Screen().GetPixel(Centre(dlg_->Cell(0)).x, Centre(dlg_->Cell(0)).y), plat::RGB(0, 0, 0));
  // Pick the 10th of the shown month on the calendar, then play.
  kit::CCalendarCtrl& cal = *dlg_->Calendar();
  cal.SetDate({2024, 2, 1});
  plat::testing::PumpUntilIdle();
  // The calendar shows 42 day cells, six weeks of seven days. The cell is searched for by its date
  // because the place of the 10th depends on the weekday the month starts on.
  int tenth = -1;
  for (int i = 0; i < 42; ++i)
    if (cal.Day(i).GetDate() == kit::CalendarDate{2024, 2, 10}) tenth = i;
  // Stops the test when the day was not found, since tenth would still be -1 and no valid index
  // for Day().
  ASSERT_GE(tenth, 0);
  const plat::Point day = Centre(cal.Day(tenth).GetRect());
  plat::testing::Mouse(cal, plat::WM_LBUTTONDOWN, day);
  plat::testing::Mouse(cal, plat::WM_LBUTTONUP, day);
  plat::testing::PumpUntilIdle();
  ASSERT_EQ(cal.GetDate(), (kit::CalendarDate{2024, 2, 10}));
  Press(IDC_PB_FPLAY);
  EXPECT_EQ(dlg_->Shared().transportMode, kTransportForward);
  EXPECT_EQ(dlg_->Button(IDC_PB_FPLAY).GetCheck(), 1);
  // The request must combine both inputs: the day picked on the calendar and the time left by the
  // slider drag.
  const FrameDateTime want{2024, 2, 10, std::uint8_t(pos / 3600), std::uint8_t(pos / 60 % 60), std::uint8_t(pos % 60)};
  EXPECT_EQ(dlg_->m_requestTime, want);
  EXPECT_EQ(view_->Link()->m_nPlayDate, PackDate(want));
  EXPECT_EQ(view_->Link()->m_nPlayTime, PackPlayTime(want));
  EXPECT_EQ(view_->Link()->m_nPlayMode, 0x10200u);
}

TEST_F(Playback, TimesOutsideTheirRangesAreRefused) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  // A known good time to fall back on. Each refused value below has to leave exactly 10:00:00, not
  // a clamped or partly applied time.
  dlg_->SetPlayTime(PackPlayTime(10, 0, 0), 1);
  for (std::uint32_t t : {PackPlayTime(24, 0, 0), PackPlayTime(1, 60, 0), PackPlayTime(1, 0, 60)}) {
    dlg_->SetPlayTime(t, 1);
    EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(10, 0, 0));
  }
  // A frame time the DVR should not send moves nothing.
  dlg_->OnFrameTime(28u << 8 | 2, 30u << 24 | 1u << 16);  // 30 February
  dlg_->OnFrameTime(28u << 8 | 2, 3u << 24 | 24u << 16);  // hour 24
  EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(10, 0, 0));
  // A valid time in the same two words: the first holds years since 1996 and the month, the second
  // day, hour, minute and second, one byte each. It shows that the refusals above came from the
  // values, and that 29 February is accepted in a leap year.
  dlg_->OnFrameTime(28u << 8 | 2, 29u << 24 | 23u << 16 | 1u << 8 | 2u);
  EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(23, 1, 2));
  EXPECT_EQ(dlg_->Calendar()->GetDate(), (kit::CalendarDate{2024, 2, 29}));
  // A range reply with hour 24 is no range.
  dlg_->OnRecordRange(2024u << 16 | 1u << 8 | 2, PackPlayTime(3, 4, 5), 2024u << 16 | 1u << 8 | 3,
                      PackPlayTime(24, 0, 0));
  // The start of that reply is a proper time, so hour 24 in the end alone is enough to reject the
  // whole range.
  EXPECT_EQ(dlg_->m_bRangeValid, 0);
}

// A frame's time is plain, and may be taken after the next frame is asked
// for, exactly when taking it leaves the next request as it is.
TEST_F(Playback, APlainFrameTimeIsOneWhoseFrameLeavesTheNextRequestAlone) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  const FrameDateTime start{2024, 1, 2, 3, 4, 5}, end{2024, 1, 3, 4, 5, 6};
  // Packs a time the way OnFrameTime takes it. For 2024/01/02 20:00:00 the first word is 28 << 8 |
  // 1 and the second is 2 << 24 | 20 << 16.
  const auto words = [](const FrameDateTime& t) {
    return std::pair{std::uint32_t(t.year - 1996) << 8 | t.month, std::uint32_t(t.day) << 24 |
                                                                      std::uint32_t(t.hour) << 16 |
                                                                      std::uint32_t(t.minute) << 8 | t.second};
  };
  // Whether a time is plain depends on the direction in the mode word as well as on the time: the
  // record's end is not plain while playing forward, but is plain while playing back.
  struct Case {
    const char* name;
    std::pair<std::uint32_t, std::uint32_t> words;
    std::uint32_t mode;
    bool plain;
  } cases[] = {
      {"inside the record", words({2024, 1, 2, 20, 0, 0}), 0x10200u, true},
      {"the end going forward", words(end), 0x10200u, false},
      {"the start going back", words(start), 0x1010200u, false},
      {"the end going back", words(end), 0x1010200u, true},
      {"the end's moment of another year", words({2023, 1, 3, 4, 5, 6}), 0x10200u, false},
      {"a day the calendar does not have", {28u << 8 | 2, 30u << 24 | 1u << 16}, 0x10200u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record's ends, the link's mode and its next operation are written anew for each case,
    // because a frame at a boundary queues a pause and would otherwise change what the next case
    // starts from.
    dlg_->Shared().recordStart = start;
    dlg_->Shared().recordEnd = end;
    CDvrLink& link = *view_->Link();
    link.m_nPlayMode = c.mode;
    link.m_nNextPlayOp = LINK_OP_PLAY_NEXT;
    // Asked before OnFrameTime, because taking the frame can change the very state the answer
    // depends on. For a plain time the two must agree: the same time is stored, and the link's
    // operation and mode stay as set.
    const std::optional<FrameDateTime> t = dlg_->PlainFrameTime(c.words.first, c.words.second);
    EXPECT_EQ(t.has_value(), c.plain);
    dlg_->OnFrameTime(c.words.first, c.words.second);
    if (t) {
      EXPECT_EQ(dlg_->Shared().frameTime, *t);
      EXPECT_EQ(link.m_nNextPlayOp, LINK_OP_PLAY_NEXT);
      EXPECT_EQ(link.m_nPlayMode, c.mode);
    }
  }
}

// --- cells and crops ---------------------------------------------------------

// Colour of quadrant q (0 top left, 1 top right, 2 bottom left, 3 bottom right) of buffer b.
plat::COLORREF QuadColour(int b, int q) { return plat::RGB(15 * b, 20 + 60 * q, 255 - 15 * b); }
// Magenta has no green, while QuadColour has at least 20, so a stale buffer cannot pass for an
// expected piece within the tolerance of Close.
constexpr plat::COLORREF kStale = plat::RGB(255, 0, 255);

// Allows a difference of 4 per colour part. Neighbouring buffers differ by 15 in red and blue and
// the quadrants by 60 in green, so the tolerance cannot confuse two channels.
bool Close(plat::COLORREF a, plat::COLORREF b) {
  return std::abs(plat::GetRValue(a) - plat::GetRValue(b)) <= 4 &&
         std::abs(plat::GetGValue(a) - plat::GetGValue(b)) <= 4 &&
         std::abs(plat::GetBValue(a) - plat::GetBValue(b)) <= 4;
}

struct CellCase {
  const char* kind;
  std::uint32_t flags;
  std::uint32_t model;
  DisplayMode mode;
};

class PlaybackCellsAt : public Playback, public ::testing::WithParamInterface<CellCase> {
 public:
  // Fills buffer b with four coloured quadrants and writes the matching header. The negative
  // height in the header means that the top row comes first, so quadrant 0 is really at the top
  // left.
  void Put(int b, const std::array<plat::COLORREF, 4>& q) {
    std::uint8_t* p = dlg_->m_pFrameBuf[std::size_t(b)].get();
    const std::size_t stride = plat::DibStride(720, 24);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 720; ++x) {
        // The lower half adds 2 and the right half adds 1: the pixel at x 400, y 130 takes q[3].
        const plat::COLORREF c = q[std::size_t((y >= 120 ? 2 : 0) + (x >= 360 ? 1 : 0))];
        std::uint8_t* px = p + std::size_t(y) * stride + std::size_t(x) * 3;
        // Pixels of a 24-bit DIB are stored as blue, green, red.
        px[0] = plat::GetBValue(c), px[1] = plat::GetGValue(c), px[2] = plat::GetRValue(c);
      }
    dlg_->m_bmiChannel[std::size_t(b)] = plat::BitmapInfoHeader{40, 720, -240, 1, 24, 0, std::uint32_t(stride * 240)};
  }
};

TEST_P(PlaybackCellsAt, EachCellShowsItsPieceOfItsBuffer) {
  const CellCase& c = GetParam();
  OpenWindows();
  // Just bit 9 is set, so the tenth channel is the blocked one.
  ShowFor(c.model, 1u << 9);  // channel 9 is blocked
  view_->Shared().imageWidth = 720;
  view_->Shared().imageHeight = 240;
  dlg_->m_dwQualityFlags = c.flags;
  dlg_->m_wFieldLines = 240;
  // Bit 0 of the flags marks pair pictures, with two channels side by side in each even buffer.
  // Bit 1 marks quads, with four channels in every fourth buffer. With neither bit set, each
  // channel has a buffer of its own.
  const bool cif = c.flags & 1, quad = c.flags & 2;
  // Every buffer holds a picture; those no cell should take from are stale.
  for (int b = 0; b < 16; ++b) {
    const plat::COLORREF q0 = QuadColour(b, 0), q1 = QuadColour(b, 1);
    if (cif)
      Put(b, b % 2 ? std::array{kStale, kStale, kStale, kStale} : std::array{q0, q1, q0, q1});
    else if (quad)
      Put(b,
          b % 4 ? std::array{kStale, kStale, kStale, kStale} : std::array{q0, q1, QuadColour(b, 2), QuadColour(b, 3)});
    else
      Put(b, {q0, q0, q0, q0});
  }
  // Channel 6 makes the single tile use a crop: in pairs it is the left half of buffer 6, in quads
  // the bottom left quadrant of buffer 4.
  const int sel = 6;
  if (c.mode == kDisplay1) {
    dlg_->SetDisplayMode(kDisplay1);
    dlg_->m_byFirstChannel = dlg_->m_bySelChannel = sel;
    dlg_->LayoutCells(kDisplay1);
  } else {
    dlg_->SetDisplayMode(c.mode);
  }
  // The link hands each buffer over as it fills it.
  for (int b = 0; b < 16; ++b) {
    if (c.model == kDvrModelJpeg)
      HandPlayed(b, true);
    else
      HandPlayed(b);
  }
  // The expected piece of each channel, worked out from the picture kinds.
  auto expected = [&](int ch) {
    // For channel 7 the pair rule gives buffer 6, right half, and the quad rule gives buffer 4,
    // quadrant 3. The rule is written out here independently of the window's own crop code.
    if (cif) return QuadColour(ch - ch % 2, ch % 2);
    if (quad) return QuadColour(ch - ch % 4, ch % 4);  // in reading order
    return QuadColour(ch, 0);
  };
  // Taken once all sixteen buffers have been handed over. Stale buffers follow the good ones they
  // sit next to, so one that wrongly drew into a cell would have covered the right picture by now.
  const plat::Bitmap shot = Screen();
  const int cells = TileCount(c.mode);
  for (int ch = 0; ch < 16; ++ch) {
    const Rect& cell = dlg_->Cell(ch);
    const bool onPage = c.mode == kDisplay1 ? ch == sel : ch < cells;
    SCOPED_TRACE(ch);
    // A cell outside the page must have an empty rectangle. The nine-tile page, for example, stops
    // at channel 8.
    ASSERT_EQ(!cell.IsEmpty(), onPage);
    if (!onPage) continue;
    const plat::Point at = Centre(cell);
    const plat::COLORREF got = shot.GetPixel(at.x, at.y);
    // Channel 9 is on the page only with sixteen tiles. Its black is compared exactly, and in pair
    // and quad pictures the channels sharing its buffer must still be drawn.
    if (ch == 9)
      EXPECT_EQ(got, plat::RGB(0, 0, 0)) << "a blocked channel is never drawn";
    else
      EXPECT_TRUE(Close(got, expected(ch))) << std::hex << got << " want " << expected(ch);
  }
}

// Four models, three picture kinds and four modes make 48 cases. The JPEG model adds two with
// plain pictures, for 50 in all.
std::vector<CellCase> AllCellCases() {
  std::vector<CellCase> out;
  const struct {
    const char* kind;
    std::uint32_t flags;
  } kinds[] = {{"plain", 0x01000000}, {"CIF", 0x01000001}, {"quad", 0x01000002}};
  for (std::uint32_t model : {kDvrModelGen1Ch4, kDvrModelGen2Ch8, kDvrModelGen3Ch16, kDvrModelGen1Ch16})
    for (const auto& k : kinds)
      for (DisplayMode mode : {kDisplay1, kDisplay4, kDisplay9, kDisplay16})
        out.push_back({k.kind, k.flags, model, mode});
  for (DisplayMode mode : {kDisplay1, kDisplay4}) out.push_back({"plain", 0, kDvrModelJpeg, mode});
  return out;
}

INSTANTIATE_TEST_SUITE_P(ModelsModesAndPictures, PlaybackCellsAt, ::testing::ValuesIn(AllCellCases()),
                         [](const ::testing::TestParamInfo<CellCase>& i) {
                           // Test names must be unique within a suite; picture kind, model and
                           // tile count together identify each case.
                           return std::string(i.param.kind) + "_model" + std::to_string(i.param.model) + "_tiles" +
                                  std::to_string(TileCount(i.param.mode));
                         });

TEST_F(Playback, CifPairOfTheLastChannelsComesFromBufferFourteen) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch16);
  dlg_->m_dwQualityFlags = 0x01000001;
  dlg_->SetDisplayMode(kDisplay16);
  // Buffer 15 is stale; a repaint must still take channel 15 from buffer 14.
  std::uint8_t* stale = dlg_->m_pFrameBuf[15].get();
  // White, so that it differs from both the green and the red expected below.
  std::memset(stale, 0xFF, 720 * 240 * 3);
  dlg_->m_bmiChannel[15] = plat::BitmapInfoHeader{40, 720, -240, 1, 24, 0, 720 * 240 * 3};
  HandPlayed(15);
  std::uint8_t* p = dlg_->m_pFrameBuf[14].get();
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 720; ++x) {
      std::uint8_t* px = p + std::size_t(y) * 2160 + std::size_t(x) * 3;
      // In blue, green, red order: the left half becomes green for channel 14 and the right half
      // red for channel 15.
      px[0] = 0, px[1] = x < 360 ? 200 : 0, px[2] = x < 360 ? 0 : 200;
    }
  dlg_->m_bmiChannel[14] = dlg_->m_bmiChannel[15];
  HandPlayed(14);
  // Repaints everything from the stored buffers, which is when a wrong choice of buffer 15 for the
  // last cell would show.
  dlg_->Invalidate(true);
  const plat::Bitmap shot = Screen();
  EXPECT_TRUE(Close(shot.GetPixel(Centre(dlg_->Cell(14)).x, Centre(dlg_->Cell(14)).y), plat::RGB(0, 200, 0)));
  EXPECT_TRUE(Close(shot.GetPixel(Centre(dlg_->Cell(15)).x, Centre(dlg_->Cell(15)).y), plat::RGB(200, 0, 0)));
}

// --- texts ---------------------------------------------------------------------

TEST_F(Playback, StatusLineTextsInTheirRectangle) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  const Rect status = dlg_->TextRect(kRectStatus);
  constexpr unsigned kNone = plat::DT_TOP | plat::DT_LEFT | plat::DT_NOPREFIX;
  dlg_->ShowLinkStatus(kStatusConnectFailed);
  EXPECT_TRUE(ShowsText(status, "CONNECTION FAIL:       ", kNone));
  dlg_->ShowLinkStatus(kStatusConnected);  // draws nothing
  EXPECT_TRUE(ShowsText(status, "CONNECTION FAIL:       ", kNone));
  // The bytes from the top are alarm, loss, motion and channel number, so 04 03 01 02 reads as
  // alarm 4, loss 3, motion 1 on CH2.
  view_->Link()->m_nChannelStatus = 0x04030102u;
  dlg_->ShowLinkStatus(kStatusChannelState);
  EXPECT_TRUE(ShowsText(status, "[CH2][Alarm:4 Loss:3 Motion:1]", kNone));
  dlg_->ShowLinkStatus(kStatusCheckId);  // blanks
  EXPECT_EQ(TextPixels(status), 0);
  // A play status is drawn over what is there, and the transport returns to pause.
  dlg_->Shared().searching = 1;
  dlg_->ShowPlayStatus(kPlayStatusEnd);
  EXPECT_TRUE(ShowsText(status, "END OF PLAY", kNone));
  EXPECT_EQ(dlg_->Shared().searching, 0);
  EXPECT_EQ(dlg_->Shared().playDirection, 0);
  EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
  dlg_->ShowPlayStatus(kPlayStatusStart);  // no text for this model: the line stays
  EXPECT_TRUE(ShowsText(status, "END OF PLAY", kNone));
  dlg_->ShowStatusText("SOMETHING");
  EXPECT_TRUE(ShowsText(status, "SOMETHING", kNone));
}

// The link reports its state to the live view; while the playback window is
// in use it shows the same state, and a hidden window shows nothing.
TEST_F(Playback, TheLinksStatusReachesThePlaybackWindowWhileItPlays) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  const Rect status = dlg_->TextRect(kRectStatus);
  constexpr unsigned kNone = plat::DT_TOP | plat::DT_LEFT | plat::DT_NOPREFIX;
  ASSERT_EQ(dlg_->Shared().playbackActive, 1);
  view_->ShowStatus(kStatusConnectFailed);
  EXPECT_TRUE(ShowsText(status, "CONNECTION FAIL:       ", kNone));
  // Clears the line first, so that the text of the earlier report cannot be mistaken for a new
  // one. The window itself stays shown, and just the flag is switched off.
  dlg_->ShowLinkStatus(kStatusCheckId);  // blanks
  dlg_->Shared().playbackActive = 0;
  view_->ShowStatus(kStatusConnectFailed);
  EXPECT_EQ(TextPixels(status), 0);
}

// The window on a background of its own colour, as the shipped skin has one:
// a paint covers every text the window does not draw again.
class PlaybackOnBackground : public Playback {
 public:
  static constexpr plat::COLORREF kBackground = plat::RGB(30, 60, 90);
  // The background and the skin entry must be written before OpenWindows, which loads the skin. A
  // skip or a fatal failure in a called function ends just that function, so both are tested here
  // before going on.
  void SetUp() override {
    Playback::SetUp();
    if (IsSkipped()) return;
    plat::Bitmap(1000, 700, kBackground).SaveBmp(prog_ / "back.bmp");
    const fs::path ini = prog_ / "ini" / "res.ini";
    std::string text = plat::testing::ReadFileBytes(ini);
    const auto main = text.find("[MAIN]\r\n");
    ASSERT_NE(main, std::string::npos);
    // Eight is the length of "[MAIN]" and its line end, so the entry becomes the first of that
    // section.
    text.insert(main + 8, "PLAYBACK_SKIN=" + (prog_ / "back.bmp").string() + "\r\n");
    ASSERT_TRUE(plat::testing::WriteFileBytes(ini, text));
    OpenWindows();
    if (HasFatalFailure()) return;
    ShowFor(kDvrModelGen1Ch4);
  }
  // A played frame as the link reports it: its time moves the play time,
  // and the window is painted again.
  void FrameAt(int hour, int minute, int second) {
    // The date is fixed at 3 January 2024; callers vary just the time of day.
    dlg_->OnFrameTime(std::uint32_t(2024 - 1996) << 8 | 1,
                      3u << 24 | std::uint32_t(hour) << 16 | std::uint32_t(minute) << 8 | std::uint32_t(second));
    plat::testing::PumpUntilIdle();
  }
  plat::Bitmap Region(const Rect& r) {
    const plat::Bitmap shot = Screen();
    plat::Bitmap out(r.Width(), r.Height(), plat::RGB(0, 0, 0));
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) out.SetPixel(x, y, shot.GetPixel(r.left + x, r.top + y));
    return out;
  }
  // Walks the size of the first bitmap, so both must be equally large. The callers compare regions
  // cut from the same rectangle.
  static bool Same(const plat::Bitmap& a, const plat::Bitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
  }
};

// A skin whose bitmaps are not there says which, and where it named them.
TEST_F(Playback, MissingSkinBitmapsAreNamedWhenTheWindowOpens) {
  const fs::path ini = prog_ / "ini" / "res.ini";
  std::string text = plat::testing::ReadFileBytes(ini);
  const auto main = text.find("[MAIN]\r\n");
  ASSERT_NE(main, std::string::npos);
  text.insert(main + 8, "PLAYBACK_SKIN=ini\\bmp\\playback\\gone_skin.bmp\r\n");
  // The section name is part of the searched text so that the NORMAL entry of the Exit button is
  // the one replaced.
  const std::string exit = "[BTN_PB_EXIT]\r\nNORMAL=ini\\bmp\\playback\\pb_exit_n.bmp";
  const auto at = text.find(exit);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, exit.size(), "[BTN_PB_EXIT]\r\nNORMAL=ini\\bmp\\playback\\gone_exit.bmp");
  ASSERT_TRUE(plat::testing::WriteFileBytes(ini, text));
  OpenWindows();
  std::vector<std::string> texts;
  for (const auto& c : boxes_.Calls()) texts.push_back(c.text);
  // Both missing bitmaps are reported in a single box, the window's skin before the button, with
  // the relative names from the skin file resolved against the program folder.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Can't load the skin bitmaps named in " + ini.string() + " (missing, or not a BMP file):\n" +
                          (prog_ / "ini/bmp/playback/gone_skin.bmp").string() + "\n" +
                          (prog_ / "ini/bmp/playback/gone_exit.bmp").string());
  // The window goes on without them.
  ShowFor(kDvrModelGen1Ch4);
  EXPECT_TRUE(dlg_->IsWindowVisible());
  EXPECT_TRUE(dlg_->Button(IDC_PB_EXIT).Image(0).IsNull());
  EXPECT_EQ(boxes_.Calls().size(), 1u);
}

TEST_F(PlaybackOnBackground, StatusAndPositionsStayWhileFramesArrive) {
  const Rect status = dlg_->TextRect(kRectStatus), rec = dlg_->TextRect(kRectRecPercent),
             play = dlg_->TextRect(kRectPlayPercent);
  ASSERT_EQ(Screen().GetPixel(status.left + 1, status.bottom - 2), kBackground);
  view_->Link()->m_nRecordPos = 250000;
  dlg_->ShowPercents(456789);
  const plat::Bitmap recShown = Region(rec), playShown = Region(play);
  // Without text in the region, the comparison after the frame would succeed on two empty
  // pictures.
  ASSERT_GT(TextPixels(rec), 0);
  FrameAt(12, 4, 37);
  EXPECT_TRUE(Same(Region(rec), recShown));
  EXPECT_TRUE(Same(Region(play), playShown));
  struct Step {
    const char* name;
    std::function<void()> show;
    bool text;
  };
  const Step steps[] = {
      // The end of a play, then its last frame; drawn over the background.
      {"play status", [&] { dlg_->ShowPlayStatus(kPlayStatusEnd); }, true},
      // A play status over a longer text, without blanking.
      {"over a longer text",
       [&] {
         dlg_->ShowStatusText("[CH2][Alarm:4 Loss:3 Motion:1]");
         dlg_->ShowPlayStatus(kPlayStatusEnd);
       },
       true},
      {"a blank", [&] { dlg_->ShowLinkStatus(kStatusCheckId); }, false},
      {"a link status", [&] { dlg_->ShowLinkStatus(kStatusConnectFailed); }, true},
  };
  // Counts on from the 37 of the first frame, so each step brings a new time, 38 to 41, and with
  // it a repaint that the status line has to survive.
  int second = 38;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.show();
    const plat::Bitmap shown = Region(status);
    EXPECT_EQ(TextPixels(status) > 0, s.text);
    FrameAt(12, 4, second++);
    EXPECT_TRUE(Same(Region(status), shown));
    EXPECT_TRUE(Same(Region(play), playShown));
  }
  // A new showing starts from the skin's background. Leaving finds no link
  // behind the test's connection and shows the view disconnected, so the
  // next showing is for a connection made again.
  view_->ShowPlayback(0);
  ShowFor(view_->Shared().modelCode);
  EXPECT_EQ(Screen().GetPixel(status.left + 1, status.bottom - 2), kBackground);
  EXPECT_EQ(TextPixels(status), 0);
  EXPECT_EQ(TextPixels(play), 0);
}

TEST_F(PlaybackOnBackground, ThePlayTimeLeavesNothingOfAnOlderText) {
  constexpr unsigned kLine = plat::DT_SINGLELINE | plat::DT_VCENTER;
  // The paint draws the time in its context's own font, a drawn picture in
  // the window's: the second must cover the first whole.
  FrameAt(12, 4, 37);
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectPlayTime), "12:04:37", kLine, nullptr));
  dlg_->m_bmiChannel[0] = plat::BitmapInfoHeader{40, 720, -240, 1, 24, 0, 720 * 240 * 3};
  std::memset(dlg_->m_pFrameBuf[0].get(), 0x80, 720 * 240 * 3);
  dlg_->m_strQuality = PlaybackQualityText(0x03000000u, kVideoStandardNtsc);
  HandPlayed(0);
  // Makes sure the picture was drawn, since drawing it is what puts the time in the window's font
  // over the one left by the paint. The text is the same; the font tells the two apart.
  ASSERT_NE(Screen().GetPixel(Centre(dlg_->Cell(0)).x, Centre(dlg_->Cell(0)).y), plat::RGB(0, 0, 0));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectPlayTime), "12:04:37", kLine, &kWindowFont));
}

TEST_F(Playback, TimePanelAndPositions) {
  OpenWindows();
  ShowFor(kDvrModelGen1Ch4);
  constexpr unsigned kLine = plat::DT_SINGLELINE | plat::DT_VCENTER;
  // Without a valid range the start and end times show dashes, while the request time is drawn all
  // the same.
  dlg_->m_bRangeValid = 0;
  dlg_->m_requestTime = {2024, 3, 9, 14, 30, 15};
  dlg_->Invalidate(true);
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStartText), "START TIME  ", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStartTime), "----/--/--  --:--:--", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectEndText), "END TIME  ", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectEndTime), "----/--/--  --:--:--", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectRequestText), "REQUEST TIME  ", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectRequestTime), "2024/03/09  14:30:15", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectRecText), "R-POSITION : ", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectPlayText), "P-POSITION : ", kLine));
  dlg_->OnRecordRange(2024u << 16 | 1u << 8 | 2, PackPlayTime(3, 4, 5), 2024u << 16 | 1u << 8 | 3,
                      PackPlayTime(12, 7, 20));
  dlg_->SetRecordEnd(dlg_->Shared().recordEnd);
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStartTime), "2024/01/02  03:04:05", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectEndTime), "2024/01/03  12:07:20", kLine));
  // The request is set to five minutes before the record's end with the seconds dropped: 12:07:20
  // becomes 12:02:20, then 12:02:00.
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectRequestTime), "2024/01/03  12:02:00", kLine));
  view_->Link()->m_nRecordPos = 250000;
  dlg_->ShowPercents(456789);
  // Positions are parts of a million, cut down to whole percent and padded to three digits: 250000
  // shows 025%, and 456789, which is 45.7 percent, shows 045%.
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectRecPercent), "025%", kLine));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectPlayPercent), "045%", kLine));
  // Frames per second with the option on (the fixture's opt.ini).
  dlg_->SetFps(7);
  dlg_->Invalidate(true);
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectFrame), "07 FPS", kLine));
}

}  // namespace
