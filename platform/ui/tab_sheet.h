// A tab sheet: a row of tabs over a page area. Each page is a Dialog built
// from its template; a page gets its window only when its tab is first
// selected (the first page when the sheet is created), so a page never
// shown has no window. Clicking a tab shows its page; SetActivePage does the
// same for the program.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace plat {

class TabSheet : public Control {
 public:
  // Before Create: the pages in tab order; a tab's first text is its page's
  // caption.
  void AddPage(Dialog* page);
  int GetPageCount() const { return int(pages_.size()); }
  Dialog* GetPage(int index) const;

  // Creates the sheet at `at` (its size from PreferredSize when empty) and
  // the window of the first page.
  bool CreateSheet(Window* parent, Point at, std::uint32_t style = WS_CHILD | WS_VISIBLE, int id = 0);
  // The size that holds the largest page under the tabs.
  Size PreferredSize() const;

  bool SetActivePage(int index);
  int GetActiveIndex() const { return active_; }

  bool SetTabText(int index, std::string_view text);
  std::string GetTabText(int index) const;
  // A tab's rectangle in the sheet's client area (empty before Create).
  Rect GetTabRect(int index) const;

 protected:
  void* CreateNativeWidget(void* parentWidget) override;

 private:
  friend struct TabSheetAccess;
  void ShowPage(int index);
  int TabBarHeight() const;
  std::vector<Dialog*> pages_;
  std::vector<std::string> texts_;
  int active_ = -1;
};

}  // namespace plat
