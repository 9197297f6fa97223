// Skinned buttons set up from a table: one row per button of a window,
// giving where its images and its rectangle come from in the skin file, its
// control id, type, notice code and the state it starts in.
#pragma once
#include <span>
#include <string>

#include "kit/skin_button.h"
#include "kit/skin_ini_reader.h"
#include "platform/core/window.h"

namespace kit {

// Which images a row reads from its section (each with the default "EMPTY").
enum class SkinImageSet {
  // NORMAL, DOWN (also while on), DISABLE (also when disabled or re-enabled on).
  kPlain,
  // NORMAL, DOWN, no image while on, DNCHECK when re-enabled on, DISABLE.
  kWithCheck,
};

// The state a button is left in after its setup; kSkinStartShown alone is a
// plain visible button, 0 a hidden one.
enum SkinStart : unsigned {
  kSkinStartShown = 1u << 0,
  kSkinStartCheckOn = 1u << 1,
  kSkinStartSkinDisabled = 1u << 2,   // CSkinButton::EnableSkin (0)
  kSkinStartWindowDisabled = 1u << 3,  // the window takes no input
  kSkinStartTabStop = 1u << 4,         // a push button of its window: Tab stops on it
};

struct SkinButtonRow {
  CSkinButton* button;
  std::string section;      // image section
  std::string rectSection;  // section of the rectangle key
  std::string rectKey;
  int id;
  SkinButtonType type;
  int code = 0;  // the code of the notices; 0: the control id
  SkinImageSet images = SkinImageSet::kPlain;
  unsigned start = kSkinStartShown;
};

// Creates (once) each row's button as a child of `parent`, gives it its
// images, moves it to its rectangle on top of its siblings and applies its
// start state, in the order of the rows. Then one message names the bitmaps
// of the skin that did not load (those of the buttons and any the window
// loaded through the reader before).
void SetupSkinButtons(plat::Window& parent, const CSkinIniReader& skin, std::span<const SkinButtonRow> rows);

// The row's button of control `id`; null when no row has it.
CSkinButton* FindSkinButton(std::span<const SkinButtonRow> rows, int id);

}  // namespace kit
