// The playback window's month calendar: month list, year box with a spin,
// weekday names, a 6 x 7 grid of days and a spin that steps the month. A
// click on a day inside the limits selects it and posts WM_CALENDAR_PICK.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/ui/controls.h"

namespace kit {

constexpr plat::UINT WM_CALENDAR_PICK = plat::WM_APP + 1;  // 0x8001

// A date without a time of day.
struct CalendarDate {
  int year = 0, month = 0, day = 0;

  static CalendarDate Today();
  // Days since 1970-01-01 and back.
  static CalendarDate FromSerial(std::int64_t days);
  std::int64_t Serial() const;
  bool IsValid() const;
  int DayOfWeek() const;  // 1 Sunday .. 7 Saturday
  CalendarDate AddDays(int n) const { return FromSerial(Serial() + n); }
  CalendarDate FirstOfMonth() const { return {year, month, 1}; }
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

class CCalendarDay {
 public:
  enum Kind { kShownMonth = 0, kOtherMonth = 1, kToday = 2 };

  CCalendarDay(const plat::Rect& rect, plat::Window* owner);
  virtual ~CCalendarDay() = default;

  void SetDay(int kind, const CalendarDate& date);
  void SetPressed(bool pressed);
  void SetHover(bool hover);
  void SetFocus();
  void ClearFocus();
  void Reset();
  bool HitTest(plat::Point p) const { return m_rect.Contains(p); }
  const std::string& GetNote() const { return m_strNote; }
  void SetNote(const std::string& note) { m_strNote = note; }
  void Draw(plat::DeviceContext& dc) const;

  const std::string& GetText() const { return m_strDay; }
  int GetKind() const { return m_nKind; }
  bool IsPressed() const { return m_bPressed != 0; }
  bool HasFocus() const { return m_bFocus != 0; }
  bool IsHovered() const { return m_bHover != 0; }
  const CalendarDate& GetDate() const { return m_date; }
  const plat::Rect& GetRect() const { return m_rect; }

 private:
  void Redraw(bool erase);

  plat::Window* m_pOwner;
  std::string m_strDay;
  std::string m_strNote;
  std::int32_t m_bPressed = 0;
  std::int32_t m_nKind = kOtherMonth;
  std::int32_t m_bFocus = 0;
  CalendarDate m_date;
  plat::Rect m_rect;
  std::int32_t m_bHover = 0;
};

// The year box: shows the year; typing changes nothing, only the spin does.
class CCalendarYearEdit : public plat::Edit {
 public:
  bool Create(plat::Window* parent, const plat::Rect& rect, std::uint32_t style, int id,
              std::string_view text = {}) override;
};

class CCalendarCtrl : public plat::Window {
 public:
  static constexpr int kMonthSpinId = 4096, kTodayCommand = 4097, kMonthListId = 4098;
  static constexpr int kYearEditId = 4099, kYearSpinId = 4100;
  static constexpr int kSelectedCommand = 4096, kRestoreCommand = 4098;
  static constexpr int kCellWidth = 29, kCellHeight = 20;

  CCalendarCtrl();
  ~CCalendarCtrl() override;

  // A hidden child of `parent` with the calendar's fixed size at the
  // rectangle's top-left corner.
  bool Create(plat::Window* parent, const plat::Rect& rect);
  int SetDate(const CalendarDate& date);
  CalendarDate GetDate() const { return m_selectedDate; }
  void ShowMonth(const CalendarDate& date, int day);

  const CCalendarDay& Day(int index) const { return *m_days[std::size_t(index)]; }
  const CCalendarDay* SelectedDay() const { return m_pSelectedDay; }
  CalendarDate FirstOfMonth() const { return m_firstOfMonth; }
  // A day's note, shown as its tool tip; an empty one removes it.
  void SetNote(const CalendarDate& date, const std::string& note);
  // The note of the day under a point (at most 79 characters); empty when none.
  std::string ToolTipTextAt(plat::Point p) const;

  static constexpr CalendarDate kMinDate{1900, 12, 1};
  static constexpr CalendarDate kMaxDate{2200, 1, 31};

 private:
  int OnCreate();
  void OnPaint();
  void OnLButtonDown(plat::Point p);
  void OnMouseMove(plat::Point p);
  void OnLButtonUp(plat::Point p);
  void OnYearStep(int delta);
  void OnMonthStep(int delta);
  void OnMonthChoice();
  bool ApplyLimits(CalendarDate& date);
  void ShowLimited(CalendarDate date);
  CCalendarDay* DayAt(plat::Point p) const;

  std::map<CalendarDate, std::string> m_notes;
  std::vector<std::unique_ptr<CCalendarDay>> m_days;
  plat::Rect m_header;
  std::int32_t m_bMouseDown = 0;
  std::int32_t m_bTracking = 0;
  std::int32_t m_nCellWidth = kCellWidth, m_nCellHeight = kCellHeight;
  std::int32_t m_nEdge;
  std::int32_t m_nShownYear = 0, m_nShownMonth = 0;
  CalendarDate m_selectedDate, m_firstOfMonth, m_restoreDate;
  CalendarDate m_maxDate = kMaxDate, m_minDate = kMinDate;
  plat::UpDown m_monthSpin;
  plat::UpDown m_yearSpin;
  CCalendarYearEdit m_yearEdit;
  plat::ComboBox m_monthList;
  plat::Font m_font;
  CCalendarDay* m_pFocusDay = nullptr;
  CCalendarDay* m_pSelectedDay = nullptr;
  CCalendarDay* m_pHoverDay = nullptr;
};

}  // namespace kit
