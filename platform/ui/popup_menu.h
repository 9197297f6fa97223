// A menu that pops up at a point of the screen, as a context menu does:
// items with command ids, separators, greyed and checked items.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/core/window.h"
#include "platform/ui/controls.h"

namespace plat {

class PopupMenu {
 public:
  // `text` may mark a mnemonic with "&" and carry a shortcut's name after a
  // tab ("&New\tCtrl+N"); the shortcut is shown, not bound.
  bool AppendItem(int id, std::string_view text, unsigned flags = MF_ENABLED);
  void AppendSeparator();
  int ItemCount() const { return int(entries_.size()); }

  // Opens the menu with its top-left corner at `screen` (moved in where it
  // would leave the screen) and returns at once. The item the user chooses,
  // by mouse or keys, posts WM_COMMAND with its id to `owner`; Escape or a
  // click outside closes the menu with no command. Opening another menu
  // closes the one that is open. False when the owner has no window.
  bool Track(Window& owner, Point screen) const;

 private:
  struct Entry {
    int id;  // -1: a separator
    std::string text;
    unsigned flags;
  };
  std::vector<Entry> entries_;
};

// Whether a pop-up menu is open now.
bool IsPopupMenuOpen();

}  // namespace plat
