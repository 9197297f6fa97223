#include "viewer/live/live_tiles.h"

namespace viewer {

LiveTilePlan PlanLiveTiles(const LivePicture& p, LiveTileMemory memory) {
  LiveTilePlan plan;
  plan.memory = memory;
  const int a = p.channel, L = p.fieldLines;
  if (a < 0 || a >= 16) return plan;
  const PictureSplit split = SplitOf(p.flags);
  switch (p.mode) {
    case kDisplay1: {
      // The single tile redraws whichever picture arrived; a quad picture
      // only when it holds the channel shown.
      const int c = p.firstChannel;
      if (c < 0 || c >= 16) break;
      if (split == PictureSplit::kPair) {
        plan.pieces.Add(c, c - c % 2, PairCrop(c, L));
      } else if (split == PictureSplit::kQuad) {
        if (a / 4 == c / 4) plan.pieces.Add(c, a, QuadCrop(c, L));
      } else {
        if (memory.switched || c != memory.lastSingle) plan.forget = c;
        plan.pieces.Add(c, c, WholeCrop(p.wholeLines));
        plan.memory = {false, c};
      }
      break;
    }
    case kDisplay4:
    case kDisplay9:
    case kDisplay16:
      if (split == PictureSplit::kPair) {
        // Only the even channel of a pair carries its picture.
        if (a % 2 == 0) {
          plan.pieces.Add(a, a, PairCrop(0, L));
          if (a + 1 < 16) plan.pieces.Add(a + 1, a, PairCrop(1, L));
        }
      } else if (split == PictureSplit::kQuad) {
        const int b = a - a % 4;
        for (int k = 0; k < 4; ++k) plan.pieces.Add(b + k, a, QuadCrop(k, L));
        plan.memory.switched = true;
      } else {
        plan.pieces.Add(a, a, WholeCrop(p.wholeLines));
        plan.memory.switched = true;
      }
      break;
    default:
      break;
  }
  return plan;
}

}  // namespace viewer
