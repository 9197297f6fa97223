// The parts of a channel's picture the tiles show. The live window, the
// playback window and the player each decide by their own rules whether a
// picture draws and from which buffer; the tiles a group picture fills, the
// part each one shows and the grid of tiles are the same for all three.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/core/types.h"

namespace viewer {

// The DVR's pictures are 720 wide; every crop is of that width.
constexpr int kFullPictureWidth = 720;

// Crops of a picture of `lines` rows, rows counted from the top as the
// buffers hold them.
plat::Rect WholeCrop(int lines);
// Half k of a pair picture (two channels side by side): even k the left.
plat::Rect PairCrop(int k, int lines);
// Quarter k of a quad picture, in reading order: the group's first channel
// at the top left, its last at the bottom right.
plat::Rect QuadCrop(int k, int lines);

// How one picture holds its channels, by its PictureFlags: two side by
// side, four in quarters (a pair when both flags are set), or one whole.
enum class PictureSplit { kWhole, kPair, kQuad };
PictureSplit SplitOf(std::uint32_t pictureFlags);
// Channels of one such picture: 1, 2 or 4. A group starts at a multiple of it.
int GroupSize(PictureSplit split);
// The first channel of the group `channel` is in.
constexpr int GroupStart(int channel, int groupSize) { return channel & ~(groupSize - 1); }

// The part of its group's picture a channel shows: its half, its quarter, or
// the whole picture of `wholeLines` rows.
plat::Rect ChannelCrop(int channel, PictureSplit split, int fieldLines, int wholeLines);

// The tile of `channel` shows `crop` of the picture in buffer `buffer`.
struct TilePiece {
  int channel = 0;
  int buffer = 0;
  plat::Rect crop;
  friend bool operator==(const TilePiece&, const TilePiece&) = default;
};

// The pieces one picture draws: at most four, held in place, so planning a
// picture allocates nothing.
struct TilePieces {
  std::array<TilePiece, 4> at{};
  int count = 0;
  void Add(int channel, int buffer, const plat::Rect& crop) {
    if (count < int(at.size())) at[std::size_t(count++)] = {channel, buffer, crop};
  }
  const TilePiece* begin() const { return at.data(); }
  const TilePiece* end() const { return at.data() + count; }
  friend bool operator==(const TilePieces& a, const TilePieces& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

// Every tile a picture of the group from `first` on fills, each with its
// channel's crop, all from `buffer`; channels and buffers outside 0 to 15
// are left out.
void AddGroupPieces(TilePieces& pieces, int first, int buffer, PictureSplit split, int fieldLines, int wholeLines);

// Cell i (reading order) of an n x n grid over `area`, one pixel inside its
// square. `halfArea`: the grid covers half the area, offset by 180, 120 (one
// quarter of a quad picture shown alone, centred in a 720 x 480 area).
plat::Rect GridCell(const plat::Rect& area, int n, int i, bool halfArea);

}  // namespace viewer
