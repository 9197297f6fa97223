/*
 * Works out the geometry of playback pictures. PlaybackCells gives the target rectangle of each
 * channel, PiecesToDraw the crops of a buffer and the channels they belong to, and
 * PlaybackSourceRect fits a crop to the DVR model. FrameSkip alone keeps state between calls, to
 * hold back pictures after their flags change.
 */
#include "viewer/playback/play_cells.h"

#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"

namespace viewer {

using plat::Rect;

std::array<Rect, 16> PlaybackCells(DisplayMode mode, int n, int first, const Rect& area, bool quadSingle) {
  std::array<Rect, 16> cells{};
  // Any other grid size leaves all cells empty, and a grid of 0 never reaches the division below.
  if (n < 1 || n > 4) return cells;
  int w = area.Width() / n, h = area.Height() / n, ox = 0, oy = 0;
  if (mode == kDisplay1 && quadSingle) {
    // The fixed offset centres the half-size cell when the area is 720 x 480.
    w = area.Width() / 2, h = area.Height() / 2, ox = 180, oy = 120;
  }
  int c = 0;
  for (int i = 0; i < 16; ++i) {
    if (i < first || i >= first + n * n) continue;
    // Positions follow the count of cells placed, not the channel number, so a page starts at the
    // top left whatever `first` is. In a 720 x 480 area with n 2 and first 4, channel 7 gets 361,
    // 241 to 719, 479.
    const int col = c % n, row = c / n;
    cells[std::size_t(i)] = Rect{area.left + ox + w * col + 1, area.top + oy + h * row + 1,
                                 area.left + ox + w * (col + 1) - 1, area.top + oy + h * (row + 1) - 1};
    ++c;
  }
  return cells;
}

std::vector<CellPiece> PiecesToDraw(DisplayMode mode, int s, int ch, std::uint32_t F, int L) {
  std::vector<CellPiece> out;
  auto piece = [&](int channel, int buffer, int x, int y, int w, int h) {
    // Drops channels that have no cell, such as a selection of 255.
    if (channel < 0 || channel > 15 || buffer < 0 || buffer > 15) return;
    out.push_back({channel, buffer, Rect::XYWH(x, y, w, h)});
  };
  // The DVR puts a group's four channels in reading order: the first at the
  // top left, the last at the bottom right (rows counted from the top).
  auto quadX = [](int q) { return 360 * (q % 2); };
  auto quadY = [L](int q) { return q < 2 ? 0 : L / 2; };
  if (mode == kDisplay1) {
    // Single mode goes by the selection and ignores `ch`. The pair flag is tested first and wins
    // over the quad flag. Selection 6 in a quad picture reads buffer 4 at x 0, y L / 2.
    if (F & kPictureFlagPair) piece(s, s - s % 2, s % 2 ? 360 : 0, 0, 360, L);
    else if (F & kPictureFlagQuad) piece(s, s - s % 4, quadX(s % 4), quadY(s % 4), 360, L / 2);
    else piece(s, s, 0, 0, 720, L);
  } else if (mode == kDisplay4 || mode == kDisplay9 || mode == kDisplay16) {
    if (F & kPictureFlagPair) {
      // A pair always starts at an even channel: an odd one names its left neighbour's buffer.
      const int b = ch - ch % 2;
      piece(b, b, 0, 0, 360, L);
      if (b + 1 <= 15) piece(b + 1, b, 360, 0, 360, L);
    } else if (F & kPictureFlagQuad) {
      const int b = ch - ch % 4;
      for (int q = 0; q < 4; ++q) piece(b + q, b, quadX(q), quadY(q), 360, L / 2);
    } else {
      piece(ch, ch, 0, 0, 720, L);
    }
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
