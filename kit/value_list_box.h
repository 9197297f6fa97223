// The name/value list: rows of a name on the left and its value on the right,
// with a divider the user can drag. A click on a row opens the editor its
// kind asks for over the value column: a drop-down list of fixed choices, a
// two-character hexadecimal edit, or a "..." button for the colour, font or
// file dialog. The list does not own its items. Rows that do not fit scroll
// by the wheel, the keys and, with WS_VSCROLL, a bar down the right side; an
// open editor moves with its row and closes when the row scrolls out of sight.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursor.h"

namespace kit {

enum ValueItemKind : std::int32_t {
  VALUE_ITEM_CHOICE = 0,  // drop-down list of the row's choices
  VALUE_ITEM_EDIT = 1,    // hexadecimal edit, at most 2 characters
  VALUE_ITEM_COLOR = 2,   // "..." for the colour dialog: "RGB(r,g,b)"
  VALUE_ITEM_FONT = 3,    // "..." for the font dialog: the face name
  VALUE_ITEM_FILE = 4,    // "..." for the file dialog: the path
};

constexpr int IDC_VALUE_CHOICES = 712, IDC_VALUE_EDIT = 713, IDC_VALUE_BROWSE = 714;

// One row's record: never a window of its own.
class CValueItem {
 public:
  // The last argument is taken and not kept.
  CValueItem(std::string_view name, std::string_view value, ValueItemKind kind, std::string_view choices,
             std::int32_t unused = 0);

  std::string m_strName;
  std::string m_strValue;
  ValueItemKind m_nKind;
  std::string m_strChoices;  // kind 0: entries each followed by "|", as "a|b|c|"
};

// A cell text the hexadecimal edit accepts: empty, or one or two of 0-9,
// A-F, a-f.
bool IsHexCellText(std::string_view text);
// The entries of a choices text: each part that ends with "|", in order.
std::vector<std::string> SplitChoices(std::string_view choices);
// "RGB(%d,%d,%d)" of a colour, and the colour of such a text (nothing when
// it holds no "RGB"); missing or unreadable numbers read as 0.
std::string FormatRgbValue(plat::COLORREF c);
std::optional<plat::COLORREF> ParseRgbValue(std::string_view value);
// The folder part of a path (up to its last separator), "" when none.
std::string FolderOfPath(std::string_view path);

class CValueListBox : public plat::Window {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kDividerGrip = 5;  // a press this near the divider drags it
  static constexpr int kDragMargin = 10;  // the drag stays this far inside the list
  static constexpr int kBrowseWidth = 25;
  static constexpr int kScrollBarWidth = 17;
  static constexpr int kWheelRows = 3;  // rows one notch of the wheel scrolls

  CValueListBox();
  ~CValueListBox() override;

  // Appends a row for the item (not owned; it must outlive its row).
  int AddItem(CValueItem* item);
  int GetCount() const { return int(m_items.size()); }
  // The row's item, null for a row that does not exist.
  CValueItem* GetItem(int row) const;
  // Through the edit field, whatever the row's kind: opens the row's editor.
  // A row that does not exist changes nothing (false, "").
  bool SetItemValue(int row, std::string_view text);
  std::string GetItemValue(int row);

  int GetCurRow() const { return m_nCurRow; }
  int GetDivider() const { return m_nDivider; }
  bool IsDragging() const { return m_bDragging != 0; }
  // Where a row is drawn, in client coordinates (above the top when
  // scrolled past).
  plat::Rect GetItemRect(int row) const;
  int RowFromPoint(plat::Point p) const;  // -1 below the last row

  // The first row in sight, and how many whole rows fit.
  int GetTopIndex() const { return m_nTopRow; }
  int GetCountPerPage() const;
  // Scrolls so `row` is the first row in sight, as far as the rows reach.
  void SetTopIndex(int row);
  // Scrolls the row into sight; false for a row that does not exist.
  bool EnsureVisible(int row);
  bool HasScrollBar() const { return m_bScrollBar; }
  // The width the rows take: the client area less the scroll bar.
  int GetRowWidth() const;

  // The editors, created on first use (null before).
  plat::ComboBox* ChoicesEditor() { return m_comboChoices.IsCreated() ? &m_comboChoices : nullptr; }
  plat::Edit* ValueEditor() { return m_editValue.IsCreated() ? &m_editValue : nullptr; }
  plat::Button* BrowseButton() { return m_buttonBrowse.IsCreated() ? &m_buttonBrowse : nullptr; }
  // The bar of a list with WS_VSCROLL, made with the list (null without).
  plat::ScrollBar* VerticalBar() { return m_scrollBar.IsCreated() ? &m_scrollBar : nullptr; }

  // Opens the editor of the row m_nCurRow.
  void OpenEditor();
  void OnBrowseButton();

  // Up and Down, Page Up and Page Down in the value's edit field go to the
  // row above or below, as in the list itself.
  bool PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) override;

 private:
  int OnCreate();
  void OnPaint();
  void DrawItem(plat::DeviceContext& dc, int row, const plat::Rect& r);
  void OnLButtonDown(plat::WPARAM keys, plat::Point p);
  void OnMouseMove(plat::Point p);
  void OnLButtonUp(plat::Point p);
  void OnEditChange();
  void OnComboSelChange();
  void CloseEditor(plat::Window& editor);
  void InvertLine(int x);
  bool NearDivider(int x) const;
  void UpdateScrollBar();
  void OnVScroll(plat::WPARAM w, plat::LPARAM l);
  void OnMouseWheel(int delta);
  // Up, Down, Page Up, Page Down, Home and End choose another row and open
  // its editor; true when the key was one of them.
  bool OnRowKey(unsigned vk);
  // After a scroll: the open editor goes with its row, or closes.
  void FollowRow();
  plat::Rect ValueRect(int row) const;

  plat::ComboBox m_comboChoices;
  plat::Edit m_editValue;
  plat::Button m_buttonBrowse;
  plat::Font m_font;
  std::int32_t m_nCurRow = 0;
  std::int32_t m_nDivider = 0;
  std::int32_t m_nDragTop = 0, m_nDragBottom = 0;
  std::int32_t m_nDragX = 0;
  std::int32_t m_bDragging = 0;
  plat::CursorHandle m_hSizeCursor = 0;
  std::vector<CValueItem*> m_items;
  plat::ScrollBar m_scrollBar;
  std::int32_t m_nTopRow = 0;
  bool m_bScrollBar = false;  // shown while rows are out of sight, even in a hidden list
  int m_nWheelRest = 0;       // wheel turns short of a notch
};

}  // namespace kit
