// The bitmap push button of the skinned windows: five images, one per state,
// and a behaviour per type. It tells its parent about clicks with a posted
// WM_COMMAND and, when momentary with notices, with WM_SKIN_BUTTON_STATE
// (posted) and WM_SKIN_BUTTON_PRESS (sent). With the focus it takes the keys
// of a push button: Space presses it and its release clicks; Enter (through
// its window's dialog keys) clicks it at once.
#pragma once
#include <array>
#include <cstdint>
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

class CSkinButton : public plat::Window, public plat::KeyPressable {
 public:
  CSkinButton();
  ~CSkinButton() override;

  // Paths of the images for the five states (empty or "EMPTY": no image;
  // a file that does not load leaves its slot empty), the code the notices
  // carry and the type. Shows state 0. Returns the images (bit 0 normal to
  // bit 4 disabled) whose file was named but did not load.
  unsigned SetImages(std::string_view normal, std::string_view down, std::string_view on,
                     std::string_view onReEnabled, std::string_view disabled, int code, int type);
  void SetState(int state);
  int GetState() const { return m_nState; }
  // The skin's own enabled flag; the window's enabled state is not touched.
  void EnableSkin(int enable);
  int IsSkinEnabled() const { return m_bEnabled; }
  int GetCheck() const { return m_nCheck; }
  void SetCheck(int check);
  // Ends a press without a click: the release notices go out as on a
  // release, the command does not.
  void EndPress();
  bool IsPressed() const { return m_bPressed != 0; }
  const plat::Bitmap& Image(int state) const { return m_images[std::size_t(state)]; }
  // A click from the keyboard: the press and the release a click gives.
  void PressFromKey() override;

 private:
  void Press();
  void Release();
  void ReleaseMomentary();
  bool Momentary() const { return m_nType == SKIN_TYPE_MOMENTARY || m_nType == SKIN_TYPE_MOMENTARY_SILENT; }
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
};

}  // namespace kit
