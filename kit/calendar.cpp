/*
 * Shows a month as 42 day cells under a month list, a year box and two spins, and lets the user
 * pick a day with the mouse. Each change of month ends in ShowMonth, which refills the same cells
 * from the date, the notes and the selected date. The mouse handlers share pointers to the
 * pressed, focused and hovered cells, which m_days owns. Weekdays come from a count of days since
 * 1970-01-01. OnCreate has to build the cells before a month can be shown.
 */
#include "kit/calendar.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/cursor.h"
#include "platform/ui/tool_tip.h"

namespace kit {

using namespace plat;

namespace {

// The classic 3-D scheme; there are no system colours to ask on Linux.
constexpr COLORREF kBtnText = RGB(0, 0, 0), kScrollBar = RGB(200, 200, 200), kWindowColour = RGB(255, 255, 255);
constexpr COLORREF kHighlight = RGB(0, 120, 215), kBtnShadow = RGB(160, 160, 160), kBtnHilight = RGB(255, 255, 255);
constexpr COLORREF kBackground = RGB(32, 32, 32);
constexpr int kEdge = 2;  // the 3-D edge width
constexpr int kClientHeight = 174;

// Hinnant's civil-from-days and days-from-civil.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at its end. 1970-01-01 becomes year 1969:
  // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted to round down: year -1 gives era -1
  // and yoe 399, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // unsigned(-3) wraps round, so adding it takes 3 away: March becomes month 0 and February month
  // 11.
  const unsigned doy = (153 * (m + (m > 2 ? unsigned(-3) : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table; IsValid tests the month first for this
  // reason.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The sunken outer edge: shadow on the top and left, light on the bottom and right.
void SunkenOuterEdge(DeviceContext& dc, const Rect& r) {
  dc.FillSolidRect({r.left, r.top, r.right, r.top + 1}, kBtnShadow);
  dc.FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, kBtnShadow);
  dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, kBtnHilight);
  dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, kBtnHilight);
}

void FocusRect(DeviceContext& dc, const Rect& r) {
  dc.SetPen(RGB(255, 255, 255), 1, PS_DOT);
  // Without a brush only the outline is drawn, so the day number already painted inside stays
  // visible.
  dc.SetNullBrush();
  dc.Rectangle(r);
}

Rect Shrink(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }

// Month names in the user's language, English when the locale gives none.
std::string MonthName(int month) {
  static const char* kEnglish[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
  std::tm tm{};
  tm.tm_year = 100;  // any year: only the month's name is asked for
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%B", &tm);
  std::string s(buf, n);
  // strftime answers in the locale's own encoding; a name that is empty or not valid UTF-8 gives
  // way to the English one.
  return n > 0 && IsValidUtf8(s) ? s : std::string(kEnglish[month - 1]);
}

// The faces that stand in for the GUI font are wider than it, and a cut month
// name ("Septembe") is no use: the font is stepped down until every text fits.
Font FontThatFits(Font font, const std::vector<std::string>& texts, int room) {
  constexpr int kSmallest = 7;
  // The bitmap is never shown: it only provides a device context to measure text with.
  Bitmap probe(1, 1);
  DeviceContext dc(probe);
  for (;;) {
    dc.SelectFont(font);
    int widest = 0;
    for (const std::string& t : texts) widest = std::max(widest, dc.GetTextExtent(t).cx);
    // At a height of 7 or less the font is returned even if a text is still too wide, which also
    // ends the loop.
    if (widest <= room || std::abs(font.height) <= kSmallest) return font;
    // The height may carry either sign and is stepped toward zero: -9, -8, -7, or 9, 8, 7.
    font.height += font.height < 0 ? 1 : -1;
  }
}

}  // namespace

// ---- CalendarDate

CalendarDate CalendarDate::Today() {
  const plat::LocalTime now = plat::GetLocalTime();
  return {now.year, now.month, now.day};
}

CalendarDate CalendarDate::FromSerial(std::int64_t z) {
  // The inverse of DaysFromCivil. Serial 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp
  // 10, which is day 1 of month 1; a January or February date then adds one to the year 1969.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = std::int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {int(y + (m <= 2)), int(m), int(d)};
}

std::int64_t CalendarDate::Serial() const { return DaysFromCivil(year, unsigned(month), unsigned(day)); }

bool CalendarDate::IsValid() const { return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month); }

int CalendarDate::DayOfWeek() const {
  const std::int64_t z = Serial();               // 1970-01-01 was a Thursday
  // The remainder is negative before 1970, hence the added 7. Serial -1 gives (-1 + 7 + 4) % 7 =
  // 3, a Wednesday, returned as 4.
  const std::int64_t w = ((z % 7) + 7 + 4) % 7;  // 0 Sunday
  return int(w) + 1;
}

// ---- CCalendarDay

CCalendarDay::CCalendarDay(const Rect& rect, Window* owner) : m_pOwner(owner), m_rect(rect) {}

void CCalendarDay::Redraw(bool erase) {
  // Cells may be changed before the owner's window exists; the new state is then kept for the
  // first paint.
  if (!m_pOwner || !m_pOwner->IsCreated()) return;
  m_pOwner->InvalidateRect(m_rect, erase);
  m_pOwner->UpdateWindow();
}

void CCalendarDay::SetDay(int kind, const CalendarDate& date) {
  m_strDay = std::to_string(date.day);
  m_nKind = kind;
  m_date = date;
  Redraw(false);
}

void CCalendarDay::SetPressed(bool pressed) {
  m_bPressed = pressed;
  Redraw(true);
}

void CCalendarDay::SetHover(bool hover) {
  m_bHover = hover;
  Redraw(false);
}

void CCalendarDay::SetFocus() {
  // OnMouseMove calls this on every move of a drag, so a cell that already has the focus is not
  // painted again.
  if (m_bFocus) return;
  m_bFocus = 1;
  Redraw(false);
}

void CCalendarDay::ClearFocus() {
  m_bFocus = 0;
  Redraw(false);
}

void CCalendarDay::Reset() {
  // Nothing is redrawn here: ShowMonth calls this first and then SetDay, which redraws. Hover,
  // note and date are left as they are.
  m_nKind = kOtherMonth;
  m_bPressed = 0;
  m_bFocus = 0;
}

void CCalendarDay::Draw(DeviceContext& dc) const {
  const COLORREF oldText = dc.GetTextColor();
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  dc.SelectFont(Font{});
  Rect r = {m_rect.left + 1, m_rect.top, m_rect.right - 1, m_rect.bottom};
  // Pressed wins over the kind of day, so today's own edge is not drawn while today is selected.
  if (m_bPressed) {
    SunkenOuterEdge(dc, r);
    dc.SetTextColor(kBtnText);
    r = Shrink(r, 1, 1);
    dc.FillSolidRect(r, kScrollBar);
    if (!m_strNote.empty()) dc.FrameRect(Shrink(m_rect, 2, 2), kWindowColour);
  } else {
    dc.FillSolidRect(r, RGB(0, 0, 0));
    switch (m_nKind) {
      case kShownMonth: dc.SetTextColor(RGB(255, 255, 255)); break;
      case kOtherMonth: dc.SetTextColor(m_bHover ? RGB(8, 0, 0) : RGB(128, 128, 128)); break;
      case kToday:
        dc.SetTextColor(RGB(255, 255, 255));
        SunkenOuterEdge(dc, r);
        break;
      default: dc.SetTextColor(RGB(128, 128, 128)); break;
    }
    if (!m_strNote.empty()) dc.FrameRect(Shrink(m_rect, 1, 1), kHighlight);
  }
  dc.DrawText(m_strDay, Rect{r.left + 2, r.top, r.right - 2, r.bottom}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (m_bFocus) FocusRect(dc, r);
  dc.SetTextColor(oldText);
  dc.SetBkMode(oldMode);
}

// ---- CCalendarYearEdit

bool CCalendarYearEdit::Create(Window* parent, const Rect& rect, std::uint32_t style, int id, std::string_view text) {
  // Typed characters never reach the text: only the spin and the calendar set the year.
  if (!Edit::Create(parent, rect, style | ES_READONLY, id, text)) return false;
  SetFont(Font{});
  return true;
}

// ---- CCalendarCtrl

CCalendarCtrl::CCalendarCtrl() : m_nEdge(kEdge) {
  OnMessage(WM_CREATE, &CCalendarCtrl::OnCreate);
  OnMessage(WM_ERASEBKGND, [this](WPARAM, LPARAM) -> LRESULT {
    PaintDC dc(this);  // clipped to the invalid part, as the erase DC is
    dc.FillSolidRect(dc.GetClipBox(), kBackground);
    return 1;
  });
  OnMessage(WM_PAINT, &CCalendarCtrl::OnPaint);
  OnMessage(WM_LBUTTONDOWN, &CCalendarCtrl::OnLButtonDown);
  OnMessage(WM_MOUSEMOVE, &CCalendarCtrl::OnMouseMove);
  // The leave request is used up by this message, so clearing m_bTracking makes the next mouse
  // move ask for it again.
  OnMessage(WM_MOUSELEAVE, [this](WPARAM, LPARAM) -> LRESULT {
    if (m_pHoverDay) m_pHoverDay->SetHover(false);
    m_pHoverDay = nullptr;
    m_bTracking = 0;
    return 0;
  });
  OnMessage(WM_LBUTTONUP, &CCalendarCtrl::OnLButtonUp);
  // The spins tell their change before they move, also at their limits.
  OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
    const auto* hdr = reinterpret_cast<const NotifyHeader*>(l);
    if (hdr && hdr->code == TTN_NEEDTEXT && hdr->from == this) {
      reinterpret_cast<NMTTDISPINFO*>(l)->text = ToolTipTextAt(ToolTipAreaPoint(hdr->id));
      return 0;
    }
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(l);
    // The code is tested before iDelta is read, because other notifications carry a different
    // structure behind the same header.
    if (!nm || nm->hdr.code != UDN_DELTAPOS) return 0;
    if (nm->hdr.from == &m_yearSpin)
      OnYearStep(nm->iDelta);
    else if (nm->hdr.from == &m_monthSpin)
      OnMonthStep(nm->iDelta);
    return 0;
  });
  // Code 0 under the list's id is a command of its own: it puts the selection back to the date
  // last given to SetDate.
  OnCommand(kMonthListId, [this](unsigned code) {
    if (code == CBN_SELCHANGE)
      OnMonthChoice();
    else if (code == 0)
      ShowLimited(m_selectedDate = m_restoreDate);
  });
  // Brings today's month into view and leaves the selected date alone.
  OnCommand(kTodayCommand, [this](unsigned code) {
    if (code == 0) ShowLimited(CalendarDate::Today());
  });
  OnCommand(kSelectedCommand, [this](unsigned code) {
    if (code == 0) ShowLimited(m_selectedDate);
  });
}

// The window goes first: its handlers use the members below.
CCalendarCtrl::~CCalendarCtrl() { Destroy(); }

bool CCalendarCtrl::Create(Window* parent, const Rect& rect) {
  // Only the left and top of rect are used; the size is fixed. The window starts hidden, as
  // WS_VISIBLE is not given.
  if (!Window::Create(parent, Rect::XYWH(rect.left, rect.top, 219 + 2 * m_nEdge, kClientHeight), WS_CHILD, 0))
    return false;
  SetWindowCursor(this, LoadCursor(IDC_CROSS));
  return true;
}

int CCalendarCtrl::OnCreate() {
  SetBackgroundColor(kBackground);
  const Rect client = GetClientRect();
  m_header = {m_nEdge, 46, client.right - m_nEdge, 46};

  // UDS_WRAP keeps the arrows working past either end of the range; the month handler uses only
  // the sign of the change, not the position.
  if (!m_monthSpin.Create(this, Rect{client.right - 17, 48, client.right - 1, client.bottom - 1},
                          WS_CHILD | WS_VISIBLE | UDS_WRAP, kMonthSpinId))
    return -1;
  // The range an up-down has when none is set: 100 down to 0, so the up
  // arrow's change is negative and goes back a month.
  m_monthSpin.SetRange(100, 0);

  if (!m_monthList.Create(this, Rect{32 + m_nEdge, 4, 114, 4 + 20},
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, kMonthListId))
    return -1;
  std::vector<std::string> names;
  for (int m = 1; m <= 12; ++m) names.push_back(MonthName(m));
  m_monthList.SetFont(FontThatFits(m_font, names, m_monthList.GetItemRect().Width()));
  for (const std::string& name : names) m_monthList.AddString(name);
  m_monthList.SetCurSel(0);

  if (!m_yearEdit.Create(this, Rect{130, 4, 166, 24}, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kYearEditId)) return -1;
  if (!m_yearSpin.Create(this, Rect{166, 4, 180, 24}, WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, kYearSpinId)) return -1;
  // The same limits are written out in OnYearStep and must change together with these.
  m_yearSpin.SetRange(1900, 2200);
  m_yearSpin.SetBuddy(&m_yearEdit);

  m_days.clear();
  // Six weeks hold the longest case: 7 days of lead-in before a month that starts on a Sunday,
  // plus 31 days, make 38 cells.
  for (int i = 0; i < 42; ++i) {
    const int col = i % 7, row = i / 7;
    m_days.push_back(std::make_unique<CCalendarDay>(
        Rect::XYWH(m_nCellWidth * col, 50 + m_nCellHeight * row, m_nCellWidth, m_nCellHeight), this));
  }
  // Has to follow the loop above, since ShowMonth does nothing while there are no cells.
  SetDate(CalendarDate::Today());
  EnableAreaToolTips(*this, true);
  return 0;
}

void CCalendarCtrl::SetNote(const CalendarDate& date, const std::string& note) {
  if (note.empty())
    m_notes.erase(date);
  else
    m_notes[date] = note;
  // Only a cell now showing the date needs the new text; for other months ShowMonth fetches it
  // from m_notes.
  for (const auto& cell : m_days)
    if (cell->GetDate() == date) cell->SetNote(note);
  Invalidate();
}

int CCalendarCtrl::SetDate(const CalendarDate& date) {
  m_selectedDate = m_restoreDate = date;
  // Zero matches no real year or month, so ShowMonth writes both the year box and the month list
  // again.
  m_nShownYear = m_nShownMonth = 0;
  m_firstOfMonth = date.FirstOfMonth();
  ShowMonth(m_firstOfMonth, 1);
  return 1;
}

void CCalendarCtrl::ShowMonth(const CalendarDate& date, int day) {
  if (m_days.empty()) return;
  const int m = date.month, y = date.year;
  const CalendarDate today = CalendarDate::Today();
  const CalendarDate start{y, m, day};
  const int w = start.DayOfWeek();
  // Goes back to a Sunday, and a whole week when the month itself starts on one. 1 March 2023, a
  // Wednesday, starts the grid at 26 February; 1 October 2023, a Sunday, at 24 September.
  CalendarDate t = start.AddDays(w == 1 ? -7 : -(w - 1));
  for (auto& cell : m_days) {
    cell->Reset();
    int kind = CCalendarDay::kOtherMonth;
    // The year need not be compared: 42 days are too few to reach the same month of another year.
    if (t.month == m) {
      kind = CCalendarDay::kShownMonth;
      if (y != m_nShownYear) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d", y);
        m_yearEdit.SetWindowText(text);
        m_nShownYear = y;
      }
      if (m != m_nShownMonth) {
        m_monthList.SetCurSel(m - 1);
        m_nShownMonth = m;
      }
    }
    // Replaces the month's kind, so today counts as kToday even in a neighbouring month, and a
    // click on it does not switch the month shown.
    if (t == today) kind = CCalendarDay::kToday;
    auto note = m_notes.find(t);
    cell->SetNote(note == m_notes.end() ? std::string() : note->second);
    cell->SetDay(kind, t);
    if (t == m_selectedDate) {
      cell->SetPressed(true);
      m_pSelectedDay = cell.get();
    }
    t = t.AddDays(1);
  }
}

void CCalendarCtrl::OnPaint() {
  PaintDC dc(this);
  dc.SelectFont(m_font);
  dc.SetBkMode(TRANSPARENT);
  static const char* kNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"};
  for (int i = 0; i < 7; ++i) {
    dc.SetTextColor(i == 0 ? RGB(255, 64, 64) : i == 6 ? RGB(64, 64, 255) : RGB(192, 192, 192));
    dc.DrawText(kNames[i], Rect{i * m_nCellWidth, 26, (i + 1) * m_nCellWidth, 46},
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  for (const auto& cell : m_days) cell->Draw(dc);
}

CCalendarDay* CCalendarCtrl::DayAt(Point p) const {
  for (const auto& cell : m_days)
    if (cell->HitTest(p)) return cell.get();
  return nullptr;
}

void CCalendarCtrl::OnLButtonDown(Point p) {
  m_bMouseDown = 1;
  // With the capture the button's release arrives here even when the mouse has left the window.
  SetCapture();
  if (m_pFocusDay) m_pFocusDay->ClearFocus();
  m_pFocusDay = DayAt(p);
}

void CCalendarCtrl::OnMouseMove(Point p) {
  if (!m_bTracking) {
    TrackMouseLeave();
    m_bTracking = 1;
  }
  CCalendarDay* day = DayAt(p);
  // During a drag the focus mark follows the mouse; off the cells it stays on the last one.
  if (m_bMouseDown && day) {
    if (m_pFocusDay && m_pFocusDay != day) m_pFocusDay->ClearFocus();
    m_pFocusDay = day;
    day->SetFocus();
  }
  if (day != m_pHoverDay) {
    if (m_pHoverDay) m_pHoverDay->SetHover(false);
    m_pHoverDay = day;
    if (day) day->SetHover(true);
  }
}

void CCalendarCtrl::OnLButtonUp(Point p) {
  m_bMouseDown = 0;
  if (GetCapture() == this) ReleaseCapture();
  if (m_pFocusDay) m_pFocusDay->ClearFocus();
  m_pFocusDay = nullptr;
  if (m_pSelectedDay) m_pSelectedDay->SetPressed(false);
  m_pSelectedDay = nullptr;

  // The day under the release is the one picked, wherever the button went down.
  CCalendarDay* day = DayAt(p);
  m_pFocusDay = day;
  if (!day) return;
  m_selectedDate = day->GetDate();
  // A date outside the limits has been replaced by the nearer limit, and the parent is not told of
  // a pick.
  if (!ApplyLimits(m_selectedDate)) return;
  m_firstOfMonth = m_selectedDate.FirstOfMonth();
  day->SetPressed(true);
  m_pSelectedDay = day;
  // Refilling the cells moves the picked date to another cell; ShowMonth finds it through
  // m_selectedDate and sets m_pSelectedDay anew.
  if (day->GetKind() == CCalendarDay::kOtherMonth) ShowMonth(m_selectedDate, 1);
  if (Window* parent = GetParent()) parent->PostMessage(WM_CALENDAR_PICK, WPARAM(GetDlgCtrlID()), 0);
}

bool CCalendarCtrl::ApplyLimits(CalendarDate& date) {
  // Both limits are themselves allowed. The caller's date is changed in place, and true means it
  // was left as it was.
  if (date < m_minDate) {
    date = m_minDate;
    m_monthList.SetCurSel(date.month - 1);
    return false;
  }
  if (date > m_maxDate) {
    date = m_maxDate;
    m_monthList.SetCurSel(date.month - 1);
    return false;
  }
  return true;
}

void CCalendarCtrl::ShowLimited(CalendarDate date) {
  // Works on a copy, so limiting the month shown does not alter a selected date passed in.
  ApplyLimits(date);
  m_firstOfMonth = date.FirstOfMonth();
  ShowMonth(m_firstOfMonth, 1);
}

void CCalendarCtrl::OnYearStep(int delta) {
  int year = m_firstOfMonth.year + delta;
  if (year < 1900) {
    m_firstOfMonth = m_minDate;
    year = 1900;
  } else if (year > 2200) {
    m_firstOfMonth = m_maxDate;
    year = 2200;
  }
  ApplyLimits(m_firstOfMonth);
  // Makes ShowMonth write the year box even when the year stays the same, as with a step up at
  // 2200.
  m_nShownYear = 0;
  m_firstOfMonth = CalendarDate{year, m_firstOfMonth.month, m_firstOfMonth.day}.FirstOfMonth();
  ShowMonth(m_firstOfMonth, 1);
}

void CCalendarCtrl::OnMonthStep(int delta) {
  // From the month on show, which after picking today in a neighbouring
  // month is not the first-of-month's.
  const CalendarDate mid{m_nShownYear ? m_nShownYear : m_firstOfMonth.year,
                         m_nShownMonth ? m_nShownMonth : m_firstOfMonth.month, 15};
  // From the 15th, 30 days always land in the next or previous month: 15 January gives 14
  // February, 15 March back gives 13 February, 15 December gives 14 January.
  ShowLimited(mid.AddDays(delta > 0 ? 30 : -30));
}

void CCalendarCtrl::OnMonthChoice() {
  const int sel = m_monthList.GetCurSel();
  if (sel < 0) return;
  // A shown year of 0 means none has been written yet, so the stored first of the month supplies
  // it.
  const int year = m_nShownYear ? m_nShownYear : m_firstOfMonth.year;
  ShowLimited(CalendarDate{year, sel + 1, 1});
}

std::string CCalendarCtrl::ToolTipTextAt(Point p) const {
  const CCalendarDay* day = DayAt(p);
  // Points outside the cells, such as the weekday names, get an empty text.
  if (!day) return {};
  return day->GetNote().substr(0, 79);
}

}  // namespace kit
