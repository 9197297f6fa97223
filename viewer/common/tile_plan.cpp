#include "viewer/common/tile_plan.h"

#include "viewer/common/frame_record.h"

namespace viewer {

using plat::Rect;

Rect WholeCrop(int lines) { return Rect::XYWH(0, 0, kFullPictureWidth, lines); }

Rect PairCrop(int k, int lines) { return Rect::XYWH((k & 1) * kFullPictureWidth / 2, 0, kFullPictureWidth / 2, lines); }

Rect QuadCrop(int k, int lines) {
  const int half = lines / 2;
  return Rect::XYWH((k & 1) * kFullPictureWidth / 2, (k & 2) ? half : 0, kFullPictureWidth / 2, half);
}

PictureSplit SplitOf(std::uint32_t flags) {
  if (flags & kPictureFlagPair) return PictureSplit::kPair;
  if (flags & kPictureFlagQuad) return PictureSplit::kQuad;
  return PictureSplit::kWhole;
}

Rect GridCell(const Rect& area, int n, int i, bool halfArea) {
  if (n < 1) return {};
  int w = area.Width() / n, h = area.Height() / n, ox = 0, oy = 0;
  if (halfArea) w = area.Width() / 2, h = area.Height() / 2, ox = 180, oy = 120;
  const int col = i % n, row = i / n;
  return Rect{area.left + ox + w * col + 1, area.top + oy + h * row + 1, area.left + ox + w * (col + 1) - 1,
              area.top + oy + h * (row + 1) - 1};
}

}  // namespace viewer
