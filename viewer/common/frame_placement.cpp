#include "viewer/common/frame_placement.h"

#include "platform/core/window.h"

namespace viewer {

namespace {
// Twice the sizing border of a framed window.
constexpr int kTrackBorder = 12;
}  // namespace

plat::Size MaxTrackSize() {
  const plat::Size s = plat::GetScreenSize();
  return {s.cx + kTrackBorder, s.cy + kTrackBorder};
}

plat::Rect CentredPlacement(plat::Size maxTrack, int width, int height) {
  return plat::Rect::XYWH((maxTrack.cx - width) / 2, (maxTrack.cy - height) / 2, width, height);
}

}  // namespace viewer
