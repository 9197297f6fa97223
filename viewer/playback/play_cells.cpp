#include "viewer/playback/play_cells.h"

#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"

namespace viewer {

using plat::Rect;

std::array<Rect, 16> PlaybackCells(DisplayMode mode, int n, int first, const Rect& area, bool quadSingle) {
  std::array<Rect, 16> cells{};
  if (n < 1 || n > 4) return cells;
  const bool half = mode == kDisplay1 && quadSingle;
  int c = 0;
  for (int i = 0; i < 16; ++i) {
    if (i < first || i >= first + n * n) continue;
    cells[std::size_t(i)] = GridCell(area, n, c++, half);
  }
  return cells;
}

TilePieces PiecesToDraw(DisplayMode mode, int s, int ch, std::uint32_t F, int L) {
  TilePieces out;
  auto piece = [&](int channel, int buffer, const Rect& crop) {
    if (channel < 0 || channel > 15 || buffer < 0 || buffer > 15) return;
    out.Add(channel, buffer, crop);
  };
  const PictureSplit split = SplitOf(F);
  const int size = GroupSize(split);
  if (mode == kDisplay1) {
    // The selected channel's part, whichever picture came.
    piece(s, s - s % size, ChannelCrop(s, split, L, L));
  } else if (mode == kDisplay4 || mode == kDisplay9 || mode == kDisplay16) {
    // A group's picture is in its first channel's buffer: an odd channel of
    // a pair names its left neighbour's.
    const int b = ch - ch % size;
    AddGroupPieces(out, b, b, split, L, L);
  }
  return out;
}

// On false `src` is left as it was. A 360 x 240 crop at 0, 0 becomes 340 x 230 at 4, 3 for
// generation 2, and 340 x 234 in the default case.
bool PlaybackSourceRect(std::uint32_t model, const Rect& crop, int jpegWidth, int jpegHeight, Rect& src) {
  const DvrModelInfo m = DescribeDvrModel(model);
  if (!m.known) return false;
  const int x = crop.left, y = crop.top, w = crop.Width(), h = crop.Height();
  switch (m.generation) {
    case 0: src = Rect::XYWH(x, y, jpegWidth, jpegHeight); return true;
    case 2: src = Rect::XYWH(x + 4, y + 3, w - 20, h - 10); return true;
    default: src = Rect::XYWH(x + 4, y + 3, w - 20, h - 6); return true;
  }
}

// Five pictures with the same new flags give true four times, then false. In a fresh struct flags
// of 0 count as unchanged, so three are skipped.
bool FrameSkip::Skip(std::uint32_t flags) {
  if (flags != lastFlags) {
    lastFlags = flags;
    count = 0;
    return true;
  }
  if (count < 3) {
    ++count;
    return true;
  }
  return false;
}

}  // namespace viewer
