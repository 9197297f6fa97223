// Where the programs' caption-less main windows go: centred by the largest
// size a framed window can be tracked to, as the system reports it, rather
// than by the work area.
#pragma once
#include "platform/core/types.h"

namespace viewer {

// The screen and its sizing borders.
plat::Size MaxTrackSize();
// A window of the given size centred by `maxTrack`.
plat::Rect CentredPlacement(plat::Size maxTrack, int width, int height);

}  // namespace viewer
