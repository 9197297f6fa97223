// What the live and the playback window draw alike.
#pragma once
#include "platform/core/types.h"
#include "platform/gfx/dc.h"

namespace viewer {

constexpr plat::COLORREF kOverlayTextColor = 0x00FFB306;

// The white one-pixel frame just outside a picture tile.
void DrawPictureFrame(plat::DeviceContext& dc, const plat::Rect& tile);

}  // namespace viewer
