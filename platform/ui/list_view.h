// A list view in report mode: columns with captions and widths, rows of
// texts, one selection mark. A click selects a row; a double click sends the
// parent WM_NOTIFY with NM_DBLCLK and the row under the pointer (-1 for
// none). Changes made by the program notify nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"

namespace plat {

constexpr std::uint32_t LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8;
constexpr int LVCFMT_LEFT = 0;
constexpr unsigned NM_CLICK = 0xFFFFFFFEu, NM_DBLCLK = 0xFFFFFFFDu;

struct NMITEMACTIVATE {
  NotifyHeader hdr;
  int iItem;
  int iSubItem;
};

class ListView : public Control {
 public:
  int InsertColumn(int index, std::string_view caption, int width, int format = LVCFMT_LEFT);
  int GetColumnCount() const { return int(columns_.size()); }
  std::string GetColumnText(int column) const;
  int GetColumnWidth(int column) const;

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

 protected:
  void* CreateNativeWidget(void* parentWidget) override;
  void ApplyText() override { Rebuild(); }  // rows given before Create show then

 private:
  friend struct ListViewAccess;
  void Rebuild();
  void ShowMark();
  void SendNotify(unsigned code, int row);
  struct Column {
    std::string caption;
    int width;
  };
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
  int mark_ = -1;
};

}  // namespace plat
