// Where the playback window's pictures go: the cells of a division mode and,
// for each picture that arrives, which channels it fills from which buffer
// and which part of it each one shows.
#pragma once
#include <array>
#include <cstdint>

#include "platform/core/types.h"
#include "viewer/common/screen_division.h"
#include "viewer/common/tile_plan.h"

namespace viewer {

// Cells of the page first .. first + grid * grid - 1 inside `area`, one pixel
// inside each grid square; every other channel gets an empty cell. With quad
// pictures the single cell is half the area, offset by 180, 120.
std::array<plat::Rect, 16> PlaybackCells(DisplayMode mode, int grid, int firstChannel, const plat::Rect& area,
                                         bool quadSingle);

// One piece of a picture: the channel whose cell shows it, the buffer it is
// taken from and its crop (x, y, x + width, y + height in the picture).
using CellPiece = TilePiece;

// The pieces drawn when buffer `ch` changed (or is repainted), by mode,
// selected channel, picture flags and field lines.
TilePieces PiecesToDraw(DisplayMode mode, int selChannel, int ch, std::uint32_t flags, int fieldLines);

// The source rectangle of a crop as the model's pictures need it; false when
// the model's pictures are not drawn. The JPEG model takes the picture's size.
bool PlaybackSourceRect(std::uint32_t modelCode, const plat::Rect& crop, int jpegWidth, int jpegHeight,
                        plat::Rect& src);

// The skip rule of frame-record pictures: the first with new flags and the
// three after it are not drawn.
struct FrameSkip {
  std::uint32_t lastFlags = 0;
  std::uint8_t count = 0;
  // True when the picture with these flags is skipped.
  bool Skip(std::uint32_t flags);
};

}  // namespace viewer
