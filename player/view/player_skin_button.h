// The player's revision of the skin push button: the viewer's button with no
// silent momentary type (type 3 is a toggle like every type other than 1 and
// 2), no button code in its notices (no window of the player reads them) and
// no check operations for its owners.
#pragma once
#include <string_view>

#include "kit/skin_button.h"

namespace player {

using kit::SkinButtonState;
using kit::SkinButtonType;

class CSkinButton : public kit::CSkinButton {
 public:
  // As the viewer's SetImages; the code is taken but not kept.
  void SetImages(std::string_view normal, std::string_view down, std::string_view on,
                 std::string_view onReEnabled, std::string_view disabled, int code, int type);

 private:
  using kit::CSkinButton::EndPress;
  using kit::CSkinButton::GetCheck;
  using kit::CSkinButton::SetCheck;
};

}  // namespace player
