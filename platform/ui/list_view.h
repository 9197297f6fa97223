// A list view in report mode: columns with captions and widths, rows of
// texts, one selection mark. A click selects a row; a double click sends the
// parent WM_NOTIFY with NM_DBLCLK and the row under the pointer (-1 for
// none). Changes made by the program notify nothing.
//
// With LVS_OWNERDRAWFIXED the list is drawn by the layer and its owner: the
// list draws its header and asks DrawItem for every row; rows carry item
// data, an indent and state bits; mouse and keys arrive as messages, and
// their default processing selects rows, scrolls and sends the parent the
// list's notices (LVN_ITEMCHANGED, LVN_KEYDOWN, LVN_BEGINDRAG, NM_DBLCLK),
// which a derived list receives back through OnChildNotify.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/image_list.h"

namespace plat {

constexpr std::uint32_t LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8;
constexpr std::uint32_t LVS_SHAREIMAGELISTS = 0x40, LVS_OWNERDRAWFIXED = 0x400;
constexpr std::uint32_t LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_FULLROWSELECT = 0x20;
constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVCFMT_JUSTIFYMASK = 3;
constexpr unsigned NM_CLICK = 0xFFFFFFFEu, NM_DBLCLK = 0xFFFFFFFDu;
constexpr unsigned LVN_ITEMCHANGED = 0xFFFFFF9Bu;    // -101
constexpr unsigned LVN_BEGINDRAG = 0xFFFFFF93u;      // -109
constexpr unsigned LVN_KEYDOWN = 0xFFFFFF65u;        // -155
constexpr unsigned LVN_ENDLABELEDITW = 0xFFFFFF50u;  // -176

// Item states; the state image (check box: 1 off, 2 on) sits in bits 12-15.
constexpr unsigned LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_CUT = 0x4, LVIS_DROPHILITED = 0x8;
constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
constexpr unsigned INDEXTOSTATEIMAGEMASK(unsigned i) { return i << 12; }
// Item fields a LVITEM carries.
constexpr unsigned LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8, LVIF_INDENT = 0x10;
// Parts of a row's rectangle.
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2;
// Image lists of a list.
constexpr int LVSIL_SMALL = 1, LVSIL_STATE = 2;
// Hit-test results.
constexpr unsigned LVHT_NOWHERE = 0x1, LVHT_ONITEMICON = 0x2, LVHT_ONITEMLABEL = 0x4;
constexpr unsigned LVHT_ONITEMSTATEICON = 0x8, LVHT_ONITEM = 0xE;
// Owner-draw states and actions.
constexpr unsigned ODS_SELECTED = 0x1, ODS_FOCUS = 0x10, ODA_DRAWENTIRE = 0x1;

struct NMITEMACTIVATE {
  NotifyHeader hdr;
  int iItem;
  int iSubItem;
  Point ptAction{};  // where the pointer was, in the list's client area
};

struct LVITEM {
  unsigned mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  unsigned state = 0, stateMask = 0;
  const char* pszText = nullptr;  // none: no text (a cancelled edit)
  int cchTextMax = 0;
  int iImage = 0;
  std::intptr_t lParam = 0;
  int iIndent = 0;
};

struct NMLISTVIEW {
  NotifyHeader hdr;
  int iItem;
  int iSubItem;
  unsigned uNewState, uOldState, uChanged;
  Point ptAction;
  std::intptr_t lParam;
};

struct NMLVKEYDOWN {
  NotifyHeader hdr;
  unsigned wVKey;
  unsigned flags;
};

struct NMLVDISPINFO {
  NotifyHeader hdr;
  LVITEM item;
};

struct LVHITTESTINFO {
  Point pt;
  unsigned flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

// What DrawItem is asked to draw: one whole row.
struct DRAWITEMSTRUCT {
  unsigned itemAction = ODA_DRAWENTIRE;
  unsigned itemState = 0;
  int itemID = -1;
  Rect rcItem;
  std::intptr_t itemData = 0;
};

class ListView : public Control {
 public:
  int InsertColumn(int index, std::string_view caption, int width, int format = LVCFMT_LEFT);
  int GetColumnCount() const { return int(columns_.size()); }
  std::string GetColumnText(int column) const;
  int GetColumnWidth(int column) const;
  int GetColumnFormat(int column) const;
  bool SetColumnWidth(int column, int width);

  int GetItemCount() const { return int(rows_.size()); }
  // A new row with `text` in its first column; index past the end appends.
  int InsertItem(int index, std::string_view text);
  bool SetItemText(int row, int column, std::string_view text);
  std::string GetItemText(int row, int column) const;
  bool DeleteItem(int row);
  void DeleteAllItems();

  // The row that carries the selection mark, -1 for none.
  int GetSelectionMark() const { return mark_; }
  void SetSelectionMark(int row);

  // Where a row is drawn, in the list's client area; empty when not shown.
  Rect GetItemRect(int row) const;

  // ---- Owner-drawn lists (LVS_OWNERDRAWFIXED) only.
  bool IsOwnerDrawn() const { return (GetStyle() & LVS_OWNERDRAWFIXED) != 0; }
  bool SetItemData(int row, std::intptr_t data);
  std::intptr_t GetItemData(int row) const;  // 0 for a row that does not exist
  bool SetItemIndent(int row, int indent);
  int GetItemIndent(int row) const;
  bool SetItemImage(int row, int image);
  int GetItemImage(int row) const;
  // State bits in `mask` set to those of `state`. LVIS_SELECTED moves the
  // selection mark (one selected row).
  bool SetItemState(int row, unsigned state, unsigned mask);
  unsigned GetItemState(int row, unsigned mask) const;
  bool GetCheck(int row) const;
  bool SetCheck(int row, bool on);
  // Grid lines and full-row select apply to every list; check boxes to
  // owner-drawn ones. Without full-row select only the first column of the
  // selected row is highlighted.
  void SetExtendedStyle(std::uint32_t ex);
  std::uint32_t GetExtendedStyle() const { return exStyle_; }
  // Image lists the list holds (not owns); the state list of a list with check
  // boxes is its own two boxes unless set.
  void SetImageList(const ImageList* list, int which);
  const ImageList* GetImageList(int which) const;

  // Part of a row (LVIR_*), of a cell (sub-item 1 and up: the column's part
  // of the row), in the client area. False for a row that does not exist.
  bool GetItemRect(int row, Rect& r, int part) const;
  bool GetSubItemRect(int row, int subItem, Rect& r) const;
  int HitTest(Point p, unsigned* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO& info) const;
  int GetTopIndex() const { return top_; }
  // Whole rows that fit between the header and the bottom (or the
  // horizontal scroll bar).
  int GetCountPerPage() const;
  // The client area less the scroll bars that show: where rows are seen.
  Rect GetViewRect() const;
  // Which scroll bars show: the vertical one while rows are out of sight,
  // the horizontal one while the columns are wider than the rows' room.
  bool HasVScrollBar() const { return vBar_; }
  bool HasHScrollBar() const { return hBar_; }
  int GetRowHeight() const { return rowHeight_; }
  int GetHeaderHeight() const;
  // Scrolls the rows into view; false for a row that does not exist.
  bool EnsureVisible(int row);
  // Scrolls by pixels: dx across, dy down (in whole rows).
  bool Scroll(int dx, int dy);
  // The whole width of the columns.
  int GetContentWidth() const;
  int GetScrollX() const { return scrollX_; }
  // While off, changes paint nothing; turning it on repaints the list.
  void SetRedraw(bool on);
  bool IsRedrawOn() const { return redraw_; }
  bool RedrawItems(int first, int last);
  // How many times DrawItem has run (tests see what was repainted).
  int DrawCount() const { return drawCount_; }

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override { Rebuild(); }  // rows given before Create show then
  LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // Owner-drawn rows: the row height (asked once, at creation) and the row.
  virtual int MeasureItem();
  virtual void DrawItem(DeviceContext& dc, const DRAWITEMSTRUCT& item);
  // Sends the parent a list notice; the result of its handling.
  LRESULT SendListNotify(NotifyHeader& hdr);

 private:
  friend struct ListViewAccess;
  void Rebuild();
  void ApplyFormats();
  void ShowMark();
  void SendNotify(unsigned code, int row, Point at = {});
  // Owner-drawn lists: list_view_owner.cpp.
  LRESULT OwnerDefault(UINT msg, WPARAM w, LPARAM l, bool& handled);
  void PaintOwner();
  void UserSelect(int row);
  void NotifyChanged(int row, unsigned oldState, unsigned newState);
  // Which bars show, the scroll positions kept within reach, the bars set
  // to them.
  void UpdateScrolling();
  void AddScrollBars();
  int ThumbPosition(bool vertical, WPARAM w) const;
  void InvalidateRow(int row);
  struct Column {
    std::string caption;
    int width;
    int format = LVCFMT_LEFT;
  };
  struct RowInfo {
    std::intptr_t data = 0;
    int indent = 0;
    int image = 0;
    unsigned state = 0;  // all bits but LVIS_SELECTED, which is the mark
  };
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<RowInfo> info_;
  int mark_ = -1;
  std::uint32_t exStyle_ = 0;
  const ImageList* small_ = nullptr;
  const ImageList* state_ = nullptr;
  int rowHeight_ = 17;
  int top_ = 0, scrollX_ = 0;
  bool vBar_ = false, hBar_ = false;
  int wheelRest_ = 0;  // wheel turns short of a notch
  bool redraw_ = true;
  int drawCount_ = 0;
  int pressRow_ = -1;
  Point pressAt_;
  bool dragArmed_ = false;
};

}  // namespace plat
