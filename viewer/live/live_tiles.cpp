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
      int buffer = c;
      if (split == PictureSplit::kPair) {
        buffer = c - c % 2;
      } else if (split == PictureSplit::kQuad) {
        if (a / 4 != c / 4) break;
        buffer = a;
      } else {
        if (memory.switched || c != memory.lastSingle) plan.forget = c;
        plan.memory = {false, c};
      }
      plan.pieces.Add(c, buffer, ChannelCrop(c, split, L, p.wholeLines));
      break;
    }
    case kDisplay4:
    case kDisplay9:
    case kDisplay16:
      // Only the even channel of a pair carries its picture.
      if (split == PictureSplit::kPair && a % 2 != 0) break;
      AddGroupPieces(plan.pieces, a - a % GroupSize(split), a, split, L, p.wholeLines);
      if (split != PictureSplit::kPair) plan.memory.switched = true;
      break;
    default: break;
  }
  return plan;
}

}  // namespace viewer
