// Which tiles of the live window a picture fills, from which buffer and
// which part of it.
#pragma once
#include <cstdint>

#include "viewer/common/screen_division.h"
#include "viewer/common/tile_plan.h"

namespace viewer {

// The picture that just came into buffer `channel`, and the division it is
// drawn into.
struct LivePicture {
  DisplayMode mode = kDisplay4;
  int firstChannel = 0;
  int channel = 0;
  std::uint32_t flags = 0;  // PictureFlags of the stream
  int fieldLines = 240;
  // Rows of a whole picture: the picture's own for a full-height one, the
  // field lines otherwise.
  int wholeLines = 240;
};

// What the window remembers between pictures: whether a many-tile picture
// came since the single view last drew, and the channel it drew.
struct LiveTileMemory {
  bool switched = false;
  int lastSingle = -1;
  friend bool operator==(const LiveTileMemory&, const LiveTileMemory&) = default;
};

struct LiveTilePlan {
  TilePieces pieces;
  // A buffer whose picture is stale and is not drawn (the single view's
  // first picture after a switch of channel or division); -1 for none.
  int forget = -1;
  LiveTileMemory memory;
};

LiveTilePlan PlanLiveTiles(const LivePicture& p, LiveTileMemory memory);

}  // namespace viewer
