/*
 * Works out which tiles a picture fills and which part of it each one shows. SplitOf turns the
 * picture's flags into a split; AddGroupPieces walks that split's channels and appends a crop for
 * each to the caller's TilePieces. Results depend on the arguments alone, with no shared state.
 * GridCell places tiles separately from the crops.
 */
#include "viewer/common/tile_plan.h"

#include "viewer/common/frame_record.h"

namespace viewer {

using plat::Rect;

Rect WholeCrop(int lines) { return Rect::XYWH(0, 0, kFullPictureWidth, lines); }

Rect PairCrop(int k, int lines) { return Rect::XYWH((k & 1) * kFullPictureWidth / 2, 0, kFullPictureWidth / 2, lines); }

Rect QuadCrop(int k, int lines) {
  const int half = lines / 2;
  // With 480 lines, k = 2 gives 360 x 240 at 0, 240; an odd last row falls in neither half.
  return Rect::XYWH((k & 1) * kFullPictureWidth / 2, (k & 2) ? half : 0, kFullPictureWidth / 2, half);
}

PictureSplit SplitOf(std::uint32_t flags) {
  if (flags & kPictureFlagPair) return PictureSplit::kPair;
  if (flags & kPictureFlagQuad) return PictureSplit::kQuad;
  return PictureSplit::kWhole;
}

int GroupSize(PictureSplit split) {
  switch (split) {
    case PictureSplit::kPair: return 2;
    case PictureSplit::kQuad: return 4;
    default: return 1;
  }
}

Rect ChannelCrop(int channel, PictureSplit split, int fieldLines, int wholeLines) {
  switch (split) {
    case PictureSplit::kPair: return PairCrop(channel, fieldLines);
    case PictureSplit::kQuad: return QuadCrop(channel, fieldLines);
    default: return WholeCrop(wholeLines);
  }
}

void AddGroupPieces(TilePieces& pieces, int first, int buffer, PictureSplit split, int fieldLines, int wholeLines) {
  if (buffer < 0 || buffer > 15) return;
  for (int k = 0; k < GroupSize(split); ++k) {
    const int channel = first + k;
    // The crop follows k, so a channel left out does not shift the others' parts.
    if (channel >= 0 && channel <= 15) pieces.Add(channel, buffer, ChannelCrop(k, split, fieldLines, wholeLines));
  }
}

Rect GridCell(const Rect& area, int n, int i, bool halfArea) {
  if (n < 1) return {};
  int w = area.Width() / n, h = area.Height() / n, ox = 0, oy = 0;
  // Over 720 x 480, cell 0 becomes 181, 121 to 539, 359.
  if (halfArea) w = area.Width() / 2, h = area.Height() / 2, ox = 180, oy = 120;
  const int col = i % n, row = i / n;
  return Rect{area.left + ox + w * col + 1, area.top + oy + h * row + 1, area.left + ox + w * (col + 1) - 1,
              area.top + oy + h * (row + 1) - 1};
}

}  // namespace viewer
