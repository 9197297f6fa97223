#include "viewer/common/window_look.h"

namespace viewer {

namespace {

// Tile frames are painted with the DC's current brush, white unless chosen.
constexpr plat::COLORREF kTileFrameColor = plat::RGB(255, 255, 255);

}  // namespace

void DrawPictureFrame(plat::DeviceContext& dc, const plat::Rect& r) {
  dc.FrameRect({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kTileFrameColor);
}

}  // namespace viewer
