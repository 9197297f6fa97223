// The skin push button without check operations for its owners and without
// a button code: its notices carry code 0 and type 3 is a toggle like every
// type other than 1 and 2. The player's windows, which read no code, use it.
#pragma once
#include "kit/skin_button.h"

namespace kit {

class CPlainSkinButton : public CSkinButton {
 public:
  CPlainSkinButton() : CSkinButton(SkinButtonCodes::kDropped) {}

 private:
  using CSkinButton::EndPress;
  using CSkinButton::GetCheck;
  using CSkinButton::SetCheck;
};

}  // namespace kit
