// Skinned controls set up from a table: one row per control of a window,
// giving its kind, where its images and its rectangle come from in the skin
// file, its control id, and for a button its type, notice code and the state
// it starts in.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kit/skin_button.h"
#include "kit/skin_ini_reader.h"
#include "platform/core/window.h"

namespace kit {

// What a row makes. A button is a CSkinButton; the others are the platform's
// own controls, made with their kind's style.
enum class SkinControlKind {
  kButton,
  kStatic,
  kCheck,  // an automatic check box
  kRadio,
  kList,  // a drop-down list
};

// Which images a button row reads from its section (each with the default "EMPTY").
enum class SkinImageSet {
  // NORMAL, DOWN (also while on), DISABLE (also when disabled or re-enabled on).
  kPlain,
  // NORMAL, DOWN, no image while on, DNCHECK when re-enabled on, DISABLE.
  kWithCheck,
};

// The state a control is left in after its setup; kSkinStartShown alone is a
// plain visible control, 0 a hidden one.
enum SkinStart : unsigned {
  kSkinStartShown = 1u << 0,
  kSkinStartCheckOn = 1u << 1,
  kSkinStartSkinDisabled = 1u << 2,    // CSkinButton::EnableSkin (0)
  kSkinStartWindowDisabled = 1u << 3,  // the window takes no input
  kSkinStartTabStop = 1u << 4,         // Tab stops on it
  kSkinStartGroup = 1u << 5,           // the first of a group of radio buttons
  kSkinStartCentred = 1u << 6,         // a static's text is centred
};

// Whether a control takes its PAL place when the skin is laid out for PAL.
enum class SkinPalMove {
  kStays,
  kMoves,
};

struct SkinControlRow {
  SkinControlKind kind = SkinControlKind::kButton;
  plat::Window* control = nullptr;  // a CSkinButton for kButton
  std::string section = {};         // image section of a button
  std::string rectSection = {};     // section of the rectangle key
  std::string rectKey = {};
  int id = 0;
  SkinButtonType type = SKIN_TYPE_TOGGLE;  // buttons only, as the three below
  int code = 0;                            // the code of the notices; 0: the control id
  SkinImageSet images = SkinImageSet::kPlain;
  unsigned start = kSkinStartShown;
  SkinPalMove pal = SkinPalMove::kStays;
};

// Where a window's skin file gives image paths and rectangles.
class SkinSource {
 public:
  virtual ~SkinSource() = default;
  // The path handed to CSkinButton::SetImages for `key` of `section`.
  virtual std::string ImagePath(std::string_view section, std::string_view key) const = 0;
  virtual plat::Rect ReadRect(std::string_view section, std::string_view key, bool pal) const = 0;
  // A button's image that was named but did not load.
  virtual void NoteMissingBitmap(std::string_view /*path*/) const {}
};

// The viewer's windows: paths as the file has them, rectangles with no PAL
// place, missing images noted on the reader.
class SkinReaderSource : public SkinSource {
 public:
  explicit SkinReaderSource(const CSkinIniReader& skin) : m_skin(skin) {}
  std::string ImagePath(std::string_view section, std::string_view key) const override;
  plat::Rect ReadRect(std::string_view section, std::string_view key, bool pal) const override;
  void NoteMissingBitmap(std::string_view path) const override;

 private:
  const CSkinIniReader& m_skin;
};

// Creates (once) each row's control as a child of `parent`, gives a button
// its images, moves the control to its rectangle (a button on top of its
// siblings) and applies its start state, in the order of the rows.
void SetupSkinControls(plat::Window& parent, const SkinSource& skin, std::span<const SkinControlRow> rows);
// As above from a reader; then one message names the bitmaps of the skin
// that did not load (those of the buttons and any the window loaded through
// the reader before).
void SetupSkinControls(plat::Window& parent, const CSkinIniReader& skin, std::span<const SkinControlRow> rows);

// The PAL move: every row that moves takes its place for `pal` again (a
// button also comes on top and is shown as it started).
void PlaceMovingSkinControls(const SkinSource& skin, std::span<const SkinControlRow> rows, bool pal);

// The row's button of control `id`; null when no button row has it.
CSkinButton* FindSkinButton(std::span<const SkinControlRow> rows, int id);

}  // namespace kit
