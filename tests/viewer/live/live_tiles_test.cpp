#include "viewer/live/live_tiles.h"

#include <gtest/gtest.h>

#include <vector>

#include "viewer/common/frame_record.h"

using namespace viewer;

using plat::Rect;

namespace {

constexpr std::uint32_t kPair = kPictureFlagPair, kQuad = kPictureFlagQuad, kFull = kPictureFlagFull, kPlain = 0;
constexpr int L = 240;

struct LiveTileCase {
  const char* name;
  LivePicture picture;
  LiveTileMemory before;
  std::vector<TilePiece> pieces;
  int forget;
  LiveTileMemory after;
};

TEST(LiveTiles, EachPictureFillsItsTilesFromItsBuffer) {
  const Rect left = Rect::XYWH(0, 0, 360, L), right = Rect::XYWH(360, 0, 360, L);
  const Rect whole = Rect::XYWH(0, 0, 720, L);
  auto quarter = [](int k) { return Rect::XYWH(360 * (k % 2), k < 2 ? 0 : L / 2, 360, L / 2); };
  const LiveTileMemory fresh{false, 3}, switched{true, 3};
  // clang-format off
  const LiveTileCase cases[] = {
      // One tile: the pair's buffer is the even channel's, whichever picture came.
      {"one tile, pair, odd channel", {kDisplay1, 5, 9, kPair, L, L}, fresh, {{5, 4, right}}, -1, fresh},
      {"one tile, pair, even channel", {kDisplay1, 4, 4, kPair, L, L}, fresh, {{4, 4, left}}, -1, fresh},
      // A quad picture draws the shown channel's quarter of the buffer it came in.
      {"one tile, quad of the shown group", {kDisplay1, 6, 5, kQuad, L, L}, switched, {{6, 5, quarter(2)}}, -1,
       switched},
      {"one tile, quad of another group", {kDisplay1, 6, 9, kQuad, L, L}, fresh, {}, -1, fresh},
      {"one tile, plain, same channel", {kDisplay1, 3, 9, kPlain, L, L}, fresh, {{3, 3, whole}}, -1, fresh},
      {"one tile, plain, after a many-tile picture", {kDisplay1, 3, 3, kPlain, L, L}, switched, {{3, 3, whole}},
       3, fresh},
      {"one tile, plain, another channel than last", {kDisplay1, 7, 7, kPlain, L, L}, fresh, {{7, 7, whole}}, 7,
       {false, 7}},
      {"one tile, full height", {kDisplay1, 3, 3, kFull, L, 480}, fresh, {{3, 3, Rect::XYWH(0, 0, 720, 480)}}, -1,
       fresh},
      {"one tile, no channel shown", {kDisplay1, 16, 3, kPlain, L, L}, switched, {}, -1, switched},
      // Many tiles: only an even channel's pair picture draws, and pairs leave
      // the switch alone.
      {"four tiles, pair, even", {kDisplay4, 0, 2, kPair, L, L}, fresh, {{2, 2, left}, {3, 2, right}}, -1, fresh},
      {"four tiles, pair, odd", {kDisplay4, 0, 3, kPair, L, L}, fresh, {}, -1, fresh},
      {"sixteen tiles, pair, last pair", {kDisplay16, 0, 14, kPair, L, L}, fresh, {{14, 14, left}, {15, 14, right}},
       -1, fresh},
      {"four tiles, quad",
       {kDisplay4, 0, 5, kQuad, L, L},
       fresh,
       {{4, 5, quarter(0)}, {5, 5, quarter(1)}, {6, 5, quarter(2)}, {7, 5, quarter(3)}},
       -1,
       switched},
      {"nine tiles, plain", {kDisplay9, 0, 8, kPlain, L, L}, fresh, {{8, 8, whole}}, -1, switched},
      {"sixteen tiles, full height", {kDisplay16, 0, 1, kFull, L, 480}, fresh, {{1, 1, Rect::XYWH(0, 0, 720, 480)}},
       -1, switched},
      {"pair flag wins over quad", {kDisplay4, 0, 2, kPair | kQuad, L, L}, fresh, {{2, 2, left}, {3, 2, right}}, -1,
       fresh},
      // Refused divisions and channels outside the buffers draw nothing.
      {"seven tiles", {kDisplay7, 0, 2, kPlain, L, L}, fresh, {}, -1, fresh},
      {"thirteen tiles", {kDisplay13, 0, 2, kQuad, L, L}, fresh, {}, -1, fresh},
      {"no such channel", {kDisplay4, 0, 16, kPlain, L, L}, fresh, {}, -1, fresh},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LiveTilePlan plan = PlanLiveTiles(c.picture, c.before);
    EXPECT_EQ(std::vector<TilePiece>(plan.pieces.begin(), plan.pieces.end()), c.pieces);
    EXPECT_EQ(plan.forget, c.forget);
    EXPECT_EQ(plan.memory, c.after);
  }
}

}  // namespace
