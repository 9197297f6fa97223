// Screen division and channel rotation, as plain decisions: the live and
// playback windows apply them to their buttons and tiles.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/types.h"

namespace viewer {

// Tile count in the high byte, layout index in the low byte.
using DisplayMode = std::uint16_t;
constexpr DisplayMode kDisplay1 = 0x100, kDisplay4 = 0x401, kDisplay7 = 0x702, kDisplay9 = 0x903;
constexpr DisplayMode kDisplay10 = 0xA04, kDisplay13 = 0xD05, kDisplay16 = 0x1006;

constexpr int TileCount(DisplayMode m) { return m >> 8; }
// Integer square root of the tile count.
int GridSide(DisplayMode m);

// The channel count the channel buttons are limited by: the model code's low
// byte (0x16 = 22 for the sixteen-channel models).
int ButtonChannelLimit(std::uint32_t modelCode);
// The channel count rotation steps through: 4, 8 or 16; 0 for other codes.
int RotationChannelCount(std::uint32_t modelCode);
bool IsFourChannelModel(std::uint32_t modelCode);
bool IsEightChannelModel(std::uint32_t modelCode);

// What the live view keeps about the division.
struct DivisionState {
  DisplayMode mode = kDisplay4;
  DisplayMode prevMode = kDisplay4;
  std::int32_t firstChannel = 0;
  std::uint16_t singleChannel = 0x100;
  std::uint32_t shownMask = 0xFFFF;
  std::uint32_t blockedMask = 0xFFFF0000;
  std::uint32_t modelCode = 0;
};

constexpr bool IsBlocked(const DivisionState& s, int channel) {
  return channel >= 0 && channel < 32 && ((s.blockedMask >> channel) & 1u) != 0;
}

// Channels the tiles are drawn for: on the page, in the mask and not blocked.
bool IsChannelVisible(const DivisionState& s, int channel);

// Tiles of the page inside `area`, one pixel inside each cell; channels not
// on the page get the all-zero rectangle. A grid side outside 1 to 4 leaves
// `tiles` as they are. `quadSingle`: the single tile shows a quadrant of a
// four-channel picture, half size, centred in a 720 x 480 area.
void LayoutTiles(DisplayMode mode, int firstChannel, const plat::Rect& area, bool quadSingle,
                 std::array<plat::Rect, 16>& tiles);

// Check flags of the channel buttons for a mode: in single view only the
// first channel, otherwise the page from it up to the last tile, not past 15.
std::array<bool, 16> ChannelChecks(DisplayMode mode, int firstChannel);

// The channel of the page whose tile holds `p`, tried from the first channel
// on (wrapping at 16); none when no tile holds it.
std::optional<int> PageChannelAt(const DivisionState& s, const std::array<plat::Rect, 16>& tiles, plat::Point p);

// Seconds between rotation steps for the stored interval.
constexpr std::uint8_t RotatePeriod(std::uint8_t interval) { return std::uint8_t(interval + 10); }

// The channel the next rotation step shows; none outside single view or when
// every try finds a blocked channel.
std::optional<int> NextRotationChannel(const DivisionState& s);

}  // namespace viewer
