// Tool tips for a window's child controls. While they are on for a window,
// the pointer resting over one of its child controls (shown, enabled or not)
// for kToolTipDelayMs asks the window for the text: it is sent WM_NOTIFY,
// wParam the control's id, lParam an NMTTDISPINFO naming the control, which
// the window fills. The text shows for kToolTipShowMs, cut to its first
// kToolTipMaxChars characters; an empty text shows nothing. A press or a key
// hides it until the pointer goes to another control.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/window.h"
#include "platform/ui/controls.h"

namespace plat {

constexpr unsigned TTN_NEEDTEXT = 0xFFFFFDF8u;  // -520
constexpr int kToolTipDelayMs = 500;
constexpr int kToolTipShowMs = 5000;
constexpr std::size_t kToolTipMaxChars = 79;

struct NMTTDISPINFO {
  NotifyHeader hdr;  // from: the control, id: its id, code: TTN_NEEDTEXT
  std::string text;  // the window's answer
};

// Turns the tips of `owner`'s child controls on or off; false when the
// window does not exist yet.
bool EnableToolTips(Window& owner, bool enable);
bool AreToolTipsEnabled(const Window& owner);

// Tips for a window's own client area, apart from its child controls: the
// tool is the point under the pointer, so every new point is a new tool and
// asks again. The window itself is sent the WM_NOTIFY, from: the window,
// id: the point, x in the low 16 bits and y in the high 16 bits.
bool EnableAreaToolTips(Window& window, bool enable);
bool AreAreaToolTipsEnabled(const Window& window);
constexpr Point ToolTipAreaPoint(int id) {
  return {int(std::int16_t(unsigned(id) & 0xFFFF)), int(std::int16_t(unsigned(id) >> 16))};
}

// The tip on show now, as it is shown, and the control it is for.
struct ShownToolTip {
  Window* control = nullptr;
  std::string text;
};
std::optional<ShownToolTip> CurrentToolTip();

}  // namespace plat
