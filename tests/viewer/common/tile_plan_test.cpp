/*
 * Pins down how a 720-wide picture is cut into channel parts and how tiles are laid out on a grid.
 * Picture flags give a split, the split and a channel's place in its group give a crop, and a
 * piece ties a channel to the buffer and crop it is drawn from. The tables run through loops whose
 * SCOPED_TRACE puts the row's name into a failure, and EXPECT lets the remaining rows run.
 */
#include "viewer/common/tile_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "viewer/common/frame_record.h"

using namespace viewer;

using plat::Rect;

namespace {

TEST(TilePlan, CropsOfPairAndQuadPictures) {
  // ChannelCrop gets two heights: pair and quad crops are measured on the first, L, and only a
  // whole picture takes the second, 2 * L.
  constexpr int L = 288;
  const struct {
    const char* name;
    Rect got, want;
  } cases[] = {
      {"whole", WholeCrop(L), Rect::XYWH(0, 0, 720, L)},
      {"pair, even channel on the left", PairCrop(6, L), Rect::XYWH(0, 0, 360, L)},
      {"pair, odd channel on the right", PairCrop(7, L), Rect::XYWH(360, 0, 360, L)},
      // Reading order with rows from the top: the group's first channel top left.
      {"quad 0 top left", QuadCrop(0, L), Rect::XYWH(0, 0, 360, L / 2)},
      {"quad 1 top right", QuadCrop(1, L), Rect::XYWH(360, 0, 360, L / 2)},
      {"quad 2 bottom left", QuadCrop(2, L), Rect::XYWH(0, L / 2, 360, L / 2)},
      {"quad 3 bottom right", QuadCrop(3, L), Rect::XYWH(360, L / 2, 360, L / 2)},
      {"quad of channel 13 is its group's second", QuadCrop(13, L), Rect::XYWH(360, 0, 360, L / 2)},
      {"odd field lines leave the last row out", QuadCrop(2, 241), Rect::XYWH(0, 120, 360, 120)},
      // A channel's own part: by its place in its group, whole at the whole height.
      {"channel 9 of a pair", ChannelCrop(9, PictureSplit::kPair, L, 2 * L), Rect::XYWH(360, 0, 360, L)},
      {"channel 6 of a quad", ChannelCrop(6, PictureSplit::kQuad, L, 2 * L), Rect::XYWH(0, L / 2, 360, L / 2)},
      {"a whole picture", ChannelCrop(6, PictureSplit::kWhole, L, 2 * L), Rect::XYWH(0, 0, 720, 2 * L)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(TilePlan, PairWinsOverQuad) {
  EXPECT_EQ(SplitOf(0), PictureSplit::kWhole);
  EXPECT_EQ(SplitOf(kPictureFlagFull), PictureSplit::kWhole);
  // The further bits in 0x03000000 leave the answer at kPair.
  EXPECT_EQ(SplitOf(kPictureFlagPair | 0x03000000u), PictureSplit::kPair);
  EXPECT_EQ(SplitOf(kPictureFlagQuad), PictureSplit::kQuad);
  EXPECT_EQ(SplitOf(kPictureFlagPair | kPictureFlagQuad), PictureSplit::kPair);
}

TEST(TilePlan, GridCellsAreOnePixelInsideTheirSquares) {
  // The cell size is rounded down before it is multiplied, so spare pixels stay at the right and
  // bottom: with n = 2, 721 / 2 = 360 and the last cell's square ends at 720, not 721.
  const Rect area = Rect::XYWH(10, 20, 721, 483);  // sizes that do not divide evenly
  const struct {
    const char* name;
    // Cells count along rows from the top left: i = 5 with n = 4 is row 1, column 1.
    int n, i;
    // The halved area starts a rounded-down quarter in: 483 / 4 = 120 rows, where (483 - 241) / 2
    // would give 121.
    bool half;
    Rect want;
  } cases[] = {
      {"one", 1, 0, false, Rect{11, 21, 730, 502}},
      {"four, last", 2, 3, false, Rect{10 + 360 + 1, 20 + 241 + 1, 10 + 720 - 1, 20 + 482 - 1}},
      {"nine, middle", 3, 4, false, Rect{10 + 240 + 1, 20 + 161 + 1, 10 + 480 - 1, 20 + 322 - 1}},
      {"sixteen, second row", 4, 5, false, Rect{10 + 180 + 1, 20 + 120 + 1, 10 + 360 - 1, 20 + 240 - 1}},
      {"half of the area, centred", 1, 0, true, Rect{10 + 181, 20 + 121, 10 + 180 + 360 - 1, 20 + 120 + 241 - 1}},
      {"no grid", 0, 0, false, Rect{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GridCell(area, c.n, c.i, c.half), c.want);
  }
}

TEST(TilePlan, AGroupPictureFillsItsChannelsUpToTheLast) {
  constexpr int L = 240;
  const Rect left = Rect::XYWH(0, 0, 360, L), right = Rect::XYWH(360, 0, 360, L);
  auto quarter = [](int k) { return Rect::XYWH(360 * (k % 2), k < 2 ? 0 : L / 2, 360, L / 2); };
  const struct {
    const char* name;
    // Crops go by the distance from `first`, not by the channel's own number: a pair starting at
    // 15 gives channel 15 the left half, though PairCrop puts odd channels on the right.
    int first, buffer;
    PictureSplit split;
    std::vector<TilePiece> want;
  } cases[] = {
      {"pair", 14, 14, PictureSplit::kPair, {{14, 14, left}, {15, 14, right}}},
      {"quad from another buffer",
       12,
       13,
       PictureSplit::kQuad,
       {{12, 13, quarter(0)}, {13, 13, quarter(1)}, {14, 13, quarter(2)}, {15, 13, quarter(3)}}},
      {"whole at its own height", 3, 3, PictureSplit::kWhole, {{3, 3, Rect::XYWH(0, 0, 720, 2 * L)}}},
      {"a pair past the last channel keeps the last", 15, 15, PictureSplit::kPair, {{15, 15, left}}},
      {"a quad past the last channel", 14, 14, PictureSplit::kQuad, {{14, 14, quarter(0)}, {15, 14, quarter(1)}}},
      {"no such buffer", 4, 16, PictureSplit::kQuad, {}},
      {"no such channel", 16, 0, PictureSplit::kWhole, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TilePieces got;
    AddGroupPieces(got, c.first, c.buffer, c.split, L, 2 * L);
    // Copying begin() to end() into a vector checks the number of pieces as well as their content.
    EXPECT_EQ(std::vector<TilePiece>(got.begin(), got.end()), c.want);
  }
}

TEST(TilePlan, PiecesHoldFourAndCompareByContent) {
  TilePieces a, b;
  for (int k = 0; k < 5; ++k) a.Add(k, 0, QuadCrop(k, 240));
  EXPECT_EQ(a.count, 4);  // a fifth piece is dropped, not written past the end
  for (int k = 0; k < 4; ++k) b.Add(k, 0, QuadCrop(k, 240));
  EXPECT_EQ(a, b);
  // Only the buffer differs here, so equality must look at it too.
  b.at[3].buffer = 1;
  EXPECT_NE(a, b);
  // Slot 3 is cleared in c but still filled in b, so with both counts at 3 the two differ only in
  // an unused slot.
  TilePieces c = b;
  c.at[3] = {};
  c.count = 3;
  b.count = 3;
  EXPECT_EQ(b, c);  // slots past the count do not count
}

}  // namespace
