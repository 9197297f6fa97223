// System cursors shown over a window.
#pragma once
#include <cstdint>

namespace plat {

class Window;

// The system cursors by their usual ids.
constexpr std::uintptr_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515;
constexpr std::uintptr_t IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_HAND = 32649;

using CursorHandle = std::uintptr_t;  // 0: none

// The cursor of that id, or 0 when the id is not one of the above.
CursorHandle LoadCursor(std::uintptr_t id);
// Shows `cursor` while the pointer is over `w` (0: the parent's cursor).
void SetWindowCursor(Window* w, CursorHandle cursor);

}  // namespace plat
