#include "viewer/common/screen_division.h"

#include "viewer/common/dvr_model.h"
#include "viewer/common/tile_plan.h"

namespace viewer {

using plat::Rect;

int GridSide(DisplayMode m) {
  const int tiles = TileCount(m);
  int n = 0;
  while ((n + 1) * (n + 1) <= tiles) ++n;
  return n;
}

int ButtonChannelLimit(std::uint32_t modelCode) { return int(modelCode & 0xFF); }

bool IsFourChannelModel(std::uint32_t m) { return DescribeDvrModel(m).channels == 4; }
bool IsEightChannelModel(std::uint32_t m) { return DescribeDvrModel(m).channels == 8; }

int RotationChannelCount(std::uint32_t m) { return int(DescribeDvrModel(m).channels); }

bool IsChannelVisible(const DivisionState& s, int channel) {
  if (channel < 0 || channel >= 16) return false;
  if (((s.shownMask >> channel) & 1u) == 0 || IsBlocked(s, channel)) return false;
  const int offset = ((channel - s.firstChannel) % 16 + 16) % 16;
  return offset < TileCount(s.mode);
}

void LayoutTiles(DisplayMode mode, int firstChannel, const Rect& area, bool quadSingle, std::array<Rect, 16>& tiles) {
  const int n = GridSide(mode);
  if (n < 1 || n > 4) return;
  std::array<Rect, 16> laid{};
  for (int i = 0; i < n * n; ++i) {
    const int c = ((firstChannel + i) % 16 + 16) % 16;
    laid[std::size_t(c)] = GridCell(area, n, i, n == 1 && quadSingle);
  }
  tiles = laid;
}

std::array<bool, 16> ChannelChecks(DisplayMode mode, int firstChannel) {
  std::array<bool, 16> on{};
  if (mode == kDisplay1) {
    if (firstChannel >= 0 && firstChannel < 16) on[std::size_t(firstChannel)] = true;
    return on;
  }
  for (int c = firstChannel; c < firstChannel + TileCount(mode) && c < 16; ++c)
    if (c >= 0) on[std::size_t(c)] = true;
  return on;
}

std::optional<int> PageChannelAt(const DivisionState& s, const std::array<Rect, 16>& tiles, plat::Point p) {
  const int count = TileCount(s.mode);
  for (int i = 0; i < count && i < 16; ++i) {
    const int c = ((s.firstChannel + i) % 16 + 16) % 16;
    if (tiles[std::size_t(c)].Contains(p)) return c;
  }
  return std::nullopt;
}

std::optional<int> NextRotationChannel(const DivisionState& s) {
  if (s.mode != kDisplay1) return std::nullopt;
  const int start = (s.singleChannel & 0xFF) + 1;
  const int n = RotationChannelCount(s.modelCode);
  for (int k = 0; k < 16; ++k) {
    const int candidate = n ? (start + k) % n : 0;
    if (!IsBlocked(s, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace viewer
