// The bitmap push button of the skinned windows: five images, one per state,
// and a behaviour per type. It tells its parent about clicks with a posted
// WM_COMMAND and, when momentary with notices, with WM_SKIN_BUTTON_STATE
// (posted) and WM_SKIN_BUTTON_PRESS (sent). With the focus it takes the keys
// of a push button: Space presses it and its release clicks; Enter (through
// its window's dialog keys) clicks it at once.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/dialog.h"

namespace kit {

constexpr plat::UINT WM_SKIN_BUTTON_STATE = plat::WM_USER + 200;   // 0x4C8
constexpr plat::UINT WM_SKIN_BUTTON_CANCEL = plat::WM_USER + 202;  // 0x4CA
constexpr plat::UINT WM_SKIN_BUTTON_PRESS = plat::WM_USER + 300;   // 0x52C

// Index of the image drawn.
enum SkinButtonState : int {
  SKIN_STATE_NONE = -1,
  SKIN_STATE_NORMAL = 0,
  SKIN_STATE_DOWN = 1,
  SKIN_STATE_ON = 2,
  SKIN_STATE_ON_REENABLED = 3,
  SKIN_STATE_DISABLED = 4,
};

// Every value other than 1, 2 and 3 is a toggle.
enum SkinButtonType : int {
  SKIN_TYPE_TOGGLE = 0,
  SKIN_TYPE_MOMENTARY = 1,
  SKIN_TYPE_LATCH = 2,
  SKIN_TYPE_MOMENTARY_SILENT = 3,
};

// The four behaviours the type values name.
enum class SkinButtonKind {
  kToggle,
  kMomentary,
  kLatch,
  kSilent,
};
SkinButtonKind SkinButtonKindOf(int type);

// What happens to a button, from the mouse, the keys or its owner.
enum class SkinButtonEvent {
  kPress,
  kRelease,
  kEndPress,    // a press ended without a click
  kCheckOff,    // SetCheck (0)
  kCheckOn,     // SetCheck (1)
  kCheckOther,  // SetCheck with any other value
};

// A message to the parent, in the order of a row's list.
enum class SkinButtonNotice {
  kNone,
  kStateDown,  // posted WM_SKIN_BUTTON_STATE (code, 1)
  kStateUp,    // posted WM_SKIN_BUTTON_STATE (code, 0)
  kPressDown,  // sent WM_SKIN_BUTTON_PRESS (code, 1)
  kPressUp,    // sent WM_SKIN_BUTTON_PRESS (code, 0)
  kCancel,     // posted WM_SKIN_BUTTON_CANCEL (0, 0)
  kCommand,    // posted WM_COMMAND (id, BN_CLICKED), lParam the button
};

// A condition of a row on one flag of the button.
enum class SkinIf {
  kAny,
  kNo,
  kYes,
};

enum class SkinCheckTo {
  kKeep,
  kOff,
  kOn,
  kGiven,  // the value SetCheck was given
};

enum class SkinPressedTo {
  kKeep,
  kClear,
  kSet,
};

// One row of the button's behaviour: the first row whose kind, event and
// conditions match applies; no row, no change. The flag goes first, then the
// image, then the notices in order, then the check: a sent notice's handler
// reads the check of before.
struct SkinButtonTransition {
  SkinButtonKind kind;
  SkinButtonEvent event;
  SkinIf enabled, pressed, checked;
  SkinPressedTo pressedTo;
  int image;  // a SkinButtonState; SKIN_STATE_NONE keeps the image
  std::array<SkinButtonNotice, 3> notices;
  SkinCheckTo checkTo;
};

// The rows in the order they are tried.
std::span<const SkinButtonTransition> SkinButtonTransitions();
// The row that applies, or null.
const SkinButtonTransition* FindSkinButtonTransition(SkinButtonKind kind, SkinButtonEvent event, bool enabled,
                                                     bool pressed, bool checked);

// Whether a button keeps the code its notices carry and the silent type.
enum class SkinButtonCodes {
  kKept,
  kDropped,  // code 0, and type 3 is a toggle
};

class CSkinButton : public plat::Window, public plat::KeyPressable {
 public:
  CSkinButton() : CSkinButton(SkinButtonCodes::kKept) {}
  explicit CSkinButton(SkinButtonCodes codes);
  ~CSkinButton() override;

  // Paths of the images for the five states (empty or "EMPTY": no image;
  // a file that does not load leaves its slot empty), the code the notices
  // carry and the type. Shows state 0. Returns the images (bit 0 normal to
  // bit 4 disabled) whose file was named but did not load.
  unsigned SetImages(std::string_view normal, std::string_view down, std::string_view on, std::string_view onReEnabled,
                     std::string_view disabled, int code, int type);
  void SetState(int state);
  int GetState() const { return m_nState; }
  // The skin's own enabled flag; the window's enabled state is not touched.
  void EnableSkin(int enable);
  int IsSkinEnabled() const { return m_bEnabled; }
  int GetCheck() const { return m_nCheck; }
  // A toggle or latch is on for any value other than 0 and keeps it; a
  // momentary one only for 1.
  void SetCheck(int check);
  // Ends a press without a click: the release notices go out as on a
  // release, the command does not.
  void EndPress();
  bool IsPressed() const { return m_bPressed != 0; }
  const plat::Bitmap& Image(int state) const { return m_images[std::size_t(state)]; }
  // A click from the keyboard: the press and the release a click gives.
  void PressFromKey() override;

 private:
  void Press() { Apply(SkinButtonEvent::kPress); }
  void Release() { Apply(SkinButtonEvent::kRelease); }
  void Apply(SkinButtonEvent event, int given = 0);
  void Notify(SkinButtonNotice notice);
  void PostToParent(plat::UINT msg, plat::WPARAM w, plat::LPARAM l) const;
  void SendToParent(plat::UINT msg, plat::WPARAM w, plat::LPARAM l);

  std::array<plat::Bitmap, 5> m_images;
  std::int32_t m_nCheck = 0;
  std::int32_t m_bPressed = 0;
  std::int32_t m_nCode = 0;
  std::int32_t m_nType = 0;
  std::int32_t m_nState = SKIN_STATE_NONE;
  std::int32_t m_bEnabled = 1;
  std::int32_t m_bTracking = 0;
  bool m_bSpaceHeld = false;  // the press came from the space bar
  SkinButtonCodes m_codes;
};

}  // namespace kit
