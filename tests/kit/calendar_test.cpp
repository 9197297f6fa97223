/*
 * Drives CCalendarCtrl through mouse, spin, list and command input in a small parent window, then
 * reads its cells, boxes, selected date and posted picks, and in places its pixels. The control
 * keeps two things apart: the month on show, which spins and list move, and the selected date,
 * which clicks and SetDate set. The fixture pins the clock before it creates the control and
 * collects the picks. Clicks and steps are followed by pumping the message loop before results are
 * read.
 */
#include "kit/calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/testing/testing.h"
#include "platform/ui/tool_tip.h"

using namespace kit;

void PrintTo(const CalendarDate& d, std::ostream* os) { *os << d.year << "-" << d.month << "-" << d.day; }

namespace {
using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

TEST(CalendarDate, SerialWeekdayAndValidity) {
  // Serial counts days from 1 January 1970. The two round trips cross the end of February: 2024
  // has a 29th, while 1900 has none, being divisible by 100 but not by 400.
  EXPECT_EQ((CalendarDate{1970, 1, 1}).Serial(), 0);
  EXPECT_EQ(CalendarDate::FromSerial((CalendarDate{2024, 2, 29}).Serial() + 1), (CalendarDate{2024, 3, 1}));
  EXPECT_EQ(CalendarDate::FromSerial((CalendarDate{1900, 2, 28}).Serial() + 1), (CalendarDate{1900, 3, 1}));
  EXPECT_EQ((CalendarDate{2024, 9, 1}).DayOfWeek(), 1);   // a Sunday
  EXPECT_EQ((CalendarDate{1900, 12, 1}).DayOfWeek(), 7);  // a Saturday
  EXPECT_EQ((CalendarDate{2200, 1, 1}).DayOfWeek(), 4);   // a Wednesday
  EXPECT_TRUE((CalendarDate{2000, 2, 29}).IsValid());
  EXPECT_FALSE((CalendarDate{2100, 2, 29}).IsValid());
  EXPECT_LT((CalendarDate{1900, 11, 30}), CCalendarCtrl::kMinDate);
}

class Calendar : public ::testing::Test {
 protected:
  // Today late in a month, so that it also shows in the next month's grid.
  static constexpr CalendarDate kToday{2024, 5, 29};
  void SetUp() override {
    // Must come before Create, because a new control starts on today's date.
    plat::SetLocalTimeSource([] {
      LocalTime t;
      t.year = kToday.year;
      t.month = kToday.month;
      t.day = kToday.day;
      t.hour = 23;
      t.minute = 59;
      // Wednesday counted from Sunday as 0, unlike CalendarDate::DayOfWeek, which gives 4 for a
      // Wednesday.
      t.dayOfWeek = 3;
      return t;
    });
    parent.Create(nullptr, Rect::XYWH(30, 30, 300, 220), WS_POPUP | WS_VISIBLE);
    parent.OnMessage(WM_CALENDAR_PICK, [this](WPARAM w, LPARAM l) -> LRESULT {
      picks.push_back({w, l});
      return 0;
    });
    ASSERT_TRUE(cal.Create(&parent, Rect::XYWH(10, 10, 999, 999)));
    cal.ShowWindow(SW_SHOW);
    PumpUntilIdle();
  }
  // The time source is set outside the fixture object and would otherwise carry the fixed date
  // into later tests.
  void TearDown() override { plat::SetLocalTimeSource({}); }
  // The centre of cell i of the grid.
  Point Cell(int i) { return {29 * (i % 7) + 14, 50 + 20 * (i / 7) + 10}; }
  // Takes client coordinates of the control. Cell 8, for example, is the second day of the second
  // row: x = 29 * 1 + 14 = 43, y = 50 + 20 * 1 + 10 = 80.
  void Click(Point p) {
    Mouse(cal, WM_MOUSEMOVE, p);
    Mouse(cal, WM_LBUTTONDOWN, p);
    Mouse(cal, WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  // The 42 cells hold consecutive days, so a date is found at most once. Tests often pass the
  // result straight to Cell or Day, so the date has to be in the grid on show.
  int IndexOf(const CalendarDate& d) {
    for (int i = 0; i < 42; ++i)
      if (cal.Day(i).GetDate() == d) return i;
    return -1;
  }
  UpDown& YearSpin() { return *static_cast<UpDown*>(cal.GetDlgItem(CCalendarCtrl::kYearSpinId)); }
  UpDown& MonthSpin() { return *static_cast<UpDown*>(cal.GetDlgItem(CCalendarCtrl::kMonthSpinId)); }
  ComboBox& MonthList() { return *static_cast<ComboBox*>(cal.GetDlgItem(CCalendarCtrl::kMonthListId)); }
  Window& YearBox() { return *cal.GetDlgItem(CCalendarCtrl::kYearEditId); }
  // Year and month as the two boxes show them.
  std::pair<std::string, int> Shown() { return {YearBox().GetWindowText(), MonthList().GetCurSel() + 1}; }

  Window parent;
  CCalendarCtrl cal;
  std::vector<std::pair<WPARAM, LPARAM>> picks;
};

TEST_F(Calendar, FixedSizeAtTheRequestedCorner) {
  EXPECT_EQ(cal.GetClientRect(), (Rect{0, 0, 223, 174}));
  EXPECT_EQ(parent.ScreenToClient(cal.GetWindowRect()), (Rect::XYWH(10, 10, 223, 174)));
  EXPECT_EQ(cal.GetDate(), kToday);
  EXPECT_EQ(MonthList().GetCount(), 12);
}

TEST_F(Calendar, EveryMonthNameFitsTheListsBox) {
  const Rect box = MonthList().GetItemRect();
  ASSERT_GT(box.Width(), 0);
  ASSERT_NE(MonthList().GetFont(), nullptr);
  const Font font = *MonthList().GetFont();
  EXPECT_GE(std::abs(font.height), 7);  // still a readable size
  Bitmap probe(1, 1);
  DeviceContext dc(probe);
  dc.SelectFont(font);
  for (int i = 0; i < MonthList().GetCount(); ++i) {
    const std::string name = MonthList().GetLBText(i);
    EXPECT_LE(dc.GetTextExtent(name).cx, box.Width()) << name;
  }
}

TEST_F(Calendar, GridsStartOnTheSundayBeforeTheFirst) {
  struct Case {
    const char* name;
    CalendarDate month;
    CalendarDate firstCell;
    int firstOfMonthIndex;
    int days;
  };
  // The first of the month stands at its weekday number less 1: 1 February 2024 is a Thursday, 5,
  // and gets index 4. A Sunday would get 0 but is moved down a row to 7, so that some days of the
  // month before always show.
  const Case cases[] = {
      {"month starting on a Sunday shows the whole week before", {2024, 9, 1}, {2024, 8, 25}, 7, 30},
      {"February of a leap year", {2024, 2, 1}, {2024, 1, 28}, 4, 29},
      {"February of a century year that is not leap", {2100, 2, 1}, {2100, 1, 31}, 1, 28},
      {"the first month that can be picked", {1900, 12, 1}, {1900, 11, 25}, 6, 31},
      {"the last month that can be picked", {2200, 1, 1}, {2199, 12, 29}, 3, 31},
  };
  const CalendarDate today = CalendarDate::Today();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cal.SetDate(c.month);
    EXPECT_EQ(cal.Day(0).GetDate(), c.firstCell);
    EXPECT_EQ(cal.Day(0).GetDate().DayOfWeek(), 1);
    EXPECT_EQ(cal.Day(c.firstOfMonthIndex).GetDate(), c.month);
    for (int i = 0; i < 42; ++i) {
      const CCalendarDay& d = cal.Day(i);
      EXPECT_EQ(d.GetDate(), c.firstCell.AddDays(i)) << i;
      EXPECT_EQ(d.GetText(), std::to_string(d.GetDate().day)) << i;
      const bool inMonth = i >= c.firstOfMonthIndex && i < c.firstOfMonthIndex + c.days;
      // Today is tested first, so it beats both other kinds; 0 stands for the month on show and 1
      // for its neighbours.
      const int kind = d.GetDate() == today ? 2 : inMonth ? 0 : 1;
      EXPECT_EQ(d.GetKind(), kind) << i;
      EXPECT_EQ(d.IsPressed(), i == c.firstOfMonthIndex) << i;  // the date set is drawn pressed
    }
    char year[8];
    std::snprintf(year, sizeof year, "%04d", c.month.year);
    EXPECT_EQ(Shown(), std::make_pair(std::string(year), c.month.month));
  }
}

TEST_F(Calendar, TodayIsMarkedAlsoInAnAdjacentMonth) {
  ASSERT_EQ(CalendarDate::Today(), kToday);
  cal.SetDate(kToday);
  EXPECT_EQ(cal.Day(IndexOf(kToday)).GetKind(), CCalendarDay::kToday);
  // June 2024's grid begins on Sunday 26 May: today is in its first row.
  cal.SetDate({2024, 6, 1});
  const int i = IndexOf(kToday);
  ASSERT_EQ(i, 3);
  EXPECT_EQ(cal.Day(i).GetKind(), CCalendarDay::kToday);
  EXPECT_EQ(cal.Day(i - 1).GetKind(), CCalendarDay::kOtherMonth);
  // Picking it leaves the month on show.
  Click(Cell(i));
  // Today does not switch the grid when picked from a neighbouring month, unlike the click on 2
  // March in the next test: its kind is kToday, not kOtherMonth.
  EXPECT_EQ(cal.GetDate(), kToday);
  EXPECT_EQ(Shown(), std::make_pair(std::string("2024"), 6));
  EXPECT_EQ(cal.Day(i).GetKind(), CCalendarDay::kToday);
}

TEST_F(Calendar, PickingADaySelectsItAndPostsThePick) {
  cal.SetDate({2024, 2, 10});
  Click(Cell(IndexOf({2024, 2, 20})));
  EXPECT_EQ(cal.GetDate(), (CalendarDate{2024, 2, 20}));
  ASSERT_NE(cal.SelectedDay(), nullptr);
  EXPECT_EQ(cal.SelectedDay()->GetDate(), (CalendarDate{2024, 2, 20}));
  EXPECT_FALSE(cal.Day(IndexOf({2024, 2, 10})).IsPressed());
  // The message carries no date, both parameters being 0; a receiver has to ask the control with
  // GetDate.
  EXPECT_EQ(picks, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));

  // A day of the next month switches the grid to that month.
  picks.clear();
  Click(Cell(IndexOf({2024, 3, 2})));
  EXPECT_EQ(cal.GetDate(), (CalendarDate{2024, 3, 2}));
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2024, 3, 1}));
  EXPECT_EQ(cal.Day(IndexOf({2024, 3, 1})).GetKind(), CCalendarDay::kShownMonth);
  EXPECT_TRUE(cal.Day(IndexOf({2024, 3, 2})).IsPressed());
  EXPECT_EQ(Shown(), std::make_pair(std::string("2024"), 3));
  EXPECT_EQ(picks.size(), 1u);

  // A click off the grid: nothing drawn pressed, the date stays, nothing posted.
  picks.clear();
  // At y = 30 the point is above the first row of cells, which starts at 50. Selected cell and
  // date are separate: SelectedDay becomes null while GetDate keeps 2 March.
  Click({200, 30});
  EXPECT_EQ(cal.GetDate(), (CalendarDate{2024, 3, 2}));
  EXPECT_EQ(cal.SelectedDay(), nullptr);
  for (int i = 0; i < 42; ++i) EXPECT_FALSE(cal.Day(i).IsPressed());
  EXPECT_TRUE(picks.empty());
}

TEST_F(Calendar, PicksOutsideTheLimitsAreClampedSilently) {
  cal.SetDate({1900, 12, 5});
  Click(Cell(IndexOf({1900, 11, 30})));
  // The day is on show but earlier than the first date allowed, so the date goes to that limit,
  // with no cell pressed and no message to the parent.
  EXPECT_EQ(cal.GetDate(), CCalendarCtrl::kMinDate);
  for (int i = 0; i < 42; ++i) EXPECT_FALSE(cal.Day(i).IsPressed());
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(MonthList().GetCurSel(), 11);

  cal.SetDate({2200, 1, 5});
  Click(Cell(IndexOf({2200, 2, 1})));
  EXPECT_EQ(cal.GetDate(), CCalendarCtrl::kMaxDate);
  EXPECT_TRUE(picks.empty());
}

TEST_F(Calendar, YearAndMonthStepsStopAtTheLimits) {
  cal.SetDate({2200, 1, 10});
  YearSpin().Step(1);  // past 2200
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2200, 1, 1}));
  EXPECT_EQ(Shown(), std::make_pair(std::string("2200"), 1));
  MonthSpin().Step(-1);  // the down arrow: a month forward; 2200-01-15 + 30 is past the end
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2200, 1, 1}));
  EXPECT_EQ(Shown(), std::make_pair(std::string("2200"), 1));

  cal.SetDate({1900, 12, 10});
  MonthSpin().Step(1);  // the up arrow: a month back, before the first date
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{1900, 12, 1}));
  EXPECT_EQ(Shown(), std::make_pair(std::string("1900"), 12));
  YearSpin().Step(-1);  // before 1900
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{1900, 12, 1}));
  EXPECT_EQ(Shown(), std::make_pair(std::string("1900"), 12));
}

TEST_F(Calendar, StepsInsideTheLimits) {
  cal.SetDate({2024, 1, 31});
  // Starting from the 31st matters: 30 days added to 31 January 2024 give 1 March and would skip
  // February. The step must not depend on the selected day that way.
  MonthSpin().Step(-1);
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2024, 2, 1}));
  MonthSpin().Step(-1);
  // Two steps before the queue is pumped must both count, taking February to April.
  MonthSpin().Step(-1);
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2024, 4, 1}));
  MonthSpin().Step(1);
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2024, 3, 1}));
  YearSpin().Step(1);
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2025, 3, 1}));
  EXPECT_EQ(Shown(), std::make_pair(std::string("2025"), 3));
  MonthList().Choose(7);  // August
  PumpUntilIdle();
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2025, 8, 1}));
  EXPECT_EQ(cal.Day(0).GetDate(), (CalendarDate{2025, 7, 27}));
  EXPECT_EQ(cal.GetDate(), (CalendarDate{2024, 1, 31}));  // steps only show, they pick nothing
  EXPECT_TRUE(picks.empty());
}

TEST_F(Calendar, CommandsWithoutSender) {
  cal.SetDate({2024, 5, 6});
  Click(Cell(IndexOf({2024, 5, 20})));
  // Now three states differ: 6 May was given by SetDate, 20 May was picked, and January is on
  // show.
  MonthList().Choose(0);
  PumpUntilIdle();
  // The last argument, which would name the sending control, is left out. This command brings back
  // the month of the picked date.
  cal.SendMessage(WM_COMMAND, MAKEWPARAM(CCalendarCtrl::kSelectedCommand, 0));
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2024, 5, 1}));
  // Restoring goes back to the date last passed to SetDate; the click on 20 May has not replaced
  // it.
  cal.SendMessage(WM_COMMAND, MAKEWPARAM(CCalendarCtrl::kRestoreCommand, 0));
  EXPECT_EQ(cal.GetDate(), (CalendarDate{2024, 5, 6}));
  cal.SendMessage(WM_COMMAND, MAKEWPARAM(CCalendarCtrl::kTodayCommand, 0));
  EXPECT_EQ(cal.FirstOfMonth(), CalendarDate::Today().FirstOfMonth());
}

TEST_F(Calendar, TypingInTheYearBoxChangesNothing) {
  cal.SetDate({2024, 5, 6});
  YearBox().SetFocus();
  PumpUntilIdle();
  plat::testing::Key(YearBox(), WM_KEYDOWN, '9');
  plat::testing::Key(YearBox(), WM_KEYDOWN, VK_BACK);
  PumpUntilIdle();
  EXPECT_EQ(YearBox().GetWindowText(), "2024");
  EXPECT_EQ(cal.FirstOfMonth(), (CalendarDate{2024, 5, 1}));
}

TEST_F(Calendar, HoverComesBackAfterLeaving) {
  cal.SetDate({2024, 5, 6});
  const int other = IndexOf({2024, 4, 30});
  // The cell before it serves as the unhovered sample further down, so index 0 would not do; 30
  // April has index 2.
  ASSERT_GE(other, 1);
  Mouse(cal, WM_MOUSEMOVE, Cell(other));
  PumpUntilIdle();
  EXPECT_TRUE(cal.Day(other).IsHovered());
  // The point lies beyond the control, which ends at 233 by 184 in the parent, so the control has
  // to notice that the pointer has left.
  Mouse(parent, WM_MOUSEMOVE, {290, 210});
  PumpUntilIdle();
  EXPECT_FALSE(cal.Day(other).IsHovered());
  Mouse(cal, WM_MOUSEMOVE, Cell(other));
  PumpUntilIdle();
  EXPECT_TRUE(cal.Day(other).IsHovered());
  // Drawn in the hover colour, near black, against the grey of the others.
  Bitmap shot = plat::testing::Grab(cal);
  bool grey = false, nearBlack = false;
  const Rect r = cal.Day(other).GetRect();
  const Rect plain = cal.Day(other - 1).GetRect();
  for (int y = plain.top; y < plain.bottom; ++y)
    for (int x = plain.left; x < plain.right; ++x) grey = grey || shot.GetPixel(x, y) == RGB(128, 128, 128);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = shot.GetPixel(x, y);
      // Pure black is the cell's background, so it is left out; the hover colour must differ from
      // it, if only slightly.
      nearBlack = nearBlack || (c != RGB(0, 0, 0) && GetRValue(c) <= 8 && GetGValue(c) == 0);
      EXPECT_NE(c, RGB(128, 128, 128));
    }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(nearBlack);
}

TEST_F(Calendar, PressedDayAndWeekdayRowAreDrawn) {
  cal.SetDate({2024, 5, 6});
  Bitmap shot = plat::testing::Grab(cal);
  const Rect r = cal.Day(IndexOf({2024, 5, 6})).GetRect();
  // Sampled near the cell's corner to meet the face rather than the digits; the same spot on an
  // unpressed day must be black.
  EXPECT_EQ(shot.GetPixel(r.left + 4, r.top + 3), RGB(200, 200, 200));  // pressed face
  const Rect plain = cal.Day(IndexOf({2024, 5, 7})).GetRect();
  EXPECT_EQ(shot.GetPixel(plain.left + 4, plain.top + 3), RGB(0, 0, 0));
  EXPECT_EQ(shot.GetPixel(2, 30), RGB(32, 32, 32));  // background of the weekday row
  // The scan covers the first column of the weekday row. The background's red is 32, so a value
  // above 150 has to come from the text.
  bool red = false;
  for (int y = 26; y < 46; ++y)
    for (int x = 0; x < 29; ++x) red = red || GetRValue(shot.GetPixel(x, y)) > 150;
  EXPECT_TRUE(red);  // "Sun"
}

}  // namespace

TEST_F(Calendar, ADayWithANoteShowsItAsATipWhereThePointerRests) {
  const std::string longNote(100, 'n');
  cal.SetDate({2024, 5, 6});
  cal.SetNote({2024, 5, 10}, "Backup tape");
  cal.SetNote({2024, 5, 11}, longNote);
  // Moves the pointer, waits 250 ms past the tip delay and returns the text on show, or "(none)".
  // A tip that is up must belong to the calendar itself.
  const auto restOn = [&](Point p) {
    Mouse(cal, WM_MOUSEMOVE, p);
    plat::testing::RunFor(kToolTipDelayMs + 250);
    const auto tip = CurrentToolTip();
    EXPECT_TRUE(!tip || tip->control == &cal);
    return tip ? tip->text : std::string("(none)");
  };
  const Point noted = Cell(IndexOf({2024, 5, 10}));
  EXPECT_EQ(restOn(noted), "Backup tape");
  // Each point is a tool of its own: another point of the same day asks again.
  EXPECT_EQ(restOn({noted.x + 3, noted.y + 2}), "Backup tape");
  // The note of 100 characters is shown cut to its first 79.
  EXPECT_EQ(restOn(Cell(IndexOf({2024, 5, 11}))), longNote.substr(0, 79));
  EXPECT_EQ(restOn(Cell(IndexOf({2024, 5, 12}))), "(none)");
  EXPECT_EQ(restOn({100, 30}), "(none)");  // the weekday row, no day there
  // A note taken away shows no more.
  cal.SetNote({2024, 5, 10}, "");
  // An empty text removes the note. The pointer returns to the very point that showed it before,
  // so a text still kept for that point would be caught.
  EXPECT_EQ(restOn(noted), "(none)");
}
