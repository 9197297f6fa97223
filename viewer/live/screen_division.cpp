/*
 * Decides which channels the live window shows and where, without touching a window. ModeButton
 * and ChannelButton take the current DivisionState and return a changed copy with instructions for
 * the buttons, so nothing takes effect until the caller applies it. LayoutTiles and
 * IsChannelVisible both count channels from firstChannel and wrap at 16, and PageChannelAt relies
 * on that same order to turn a point back into a channel.
 */
#include "viewer/live/screen_division.h"

#include "viewer/common/dvr_model.h"

namespace viewer {

using plat::Rect;

// The root is rounded down: 4 and 7 tiles give 2, 9, 10 and 13 give 3, and 16 gives 4.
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
  // The second % 16 is needed because C++ keeps the sign: with first channel 14, channel 1 gives
  // -13, then 3, the fourth tile.
  const int offset = ((channel - s.firstChannel) % 16 + 16) % 16;
  return offset < TileCount(s.mode);
}

void LayoutTiles(DisplayMode mode, int firstChannel, const Rect& area, bool quadSingle,
                 std::array<Rect, 16>& tiles) {
  const int n = GridSide(mode);
  if (n < 1 || n > 4) return;
  // Built apart and copied at the end, so channels that left the page lose their old rectangle.
  std::array<Rect, 16> laid{};
  const int cw = area.Width() / n, ch = area.Height() / n;
  for (int i = 0; i < n * n; ++i) {
    const int c = ((firstChannel + i) % 16 + 16) % 16;
    const int col = i % n, row = i / n;
    // In a 720 x 480 area with four tiles a cell is 360 x 240, and the second tile runs from 361,
    // 1 to 719, 239. Pixels left over by the division stay unused at the right and bottom.
    laid[std::size_t(c)] = Rect{area.left + col * cw + 1, area.top + row * ch + 1, area.left + (col + 1) * cw - 1,
                                area.top + (row + 1) * ch - 1};
    if (n == 1 && quadSingle) {
      const int w2 = area.Width() / 2, h2 = area.Height() / 2;
      // For 720 x 480 this gives 181, 121 to 539, 359. The offsets are fixed, so another area size
      // is not centred.
      laid[std::size_t(c)] = Rect{area.left + 181, area.top + 121, area.left + w2 + 179, area.top + h2 + 119};
    }
  }
  tiles = laid;
}

std::array<bool, 16> ChannelChecks(DisplayMode mode, int firstChannel) {
  std::array<bool, 16> on{};
  if (mode == kDisplay1) {
    if (firstChannel >= 0 && firstChannel < 16) on[std::size_t(firstChannel)] = true;
    return on;
  }
  // Unlike the tiles, the checks do not wrap: nine tiles from channel 12 check 12 to 15 only.
  for (int c = firstChannel; c < firstChannel + TileCount(mode) && c < 16; ++c)
    if (c >= 0) on[std::size_t(c)] = true;
  return on;
}

ModeButtonResult ModeButton(const DivisionState& s, int id) {
  ModeButtonResult r;
  if (id < IDC_MODE_FIRST || id > IDC_MODE_LAST || id == IDC_MODE_7 || id == IDC_MODE_10 || id == IDC_MODE_13) {
    r.refused = true;
    r.state = s;
    return r;
  }
  DivisionState n = s;
  n.shownMask = 0;
  n.firstChannel = 0;
  switch (id) {
    case IDC_MODE_1: {
      int c = 0;
      while (c < 16 && IsBlocked(s, c)) ++c;
      // With every channel blocked, channel 0 is chosen all the same.
      if (c == 16) c = 0;
      n.firstChannel = c;
      n.singleChannel = std::uint16_t(c);
      n.shownMask = 1u << c;
      n.mode = kDisplay1;
      break;
    }
    case IDC_MODE_4:
      // 0x100 lies outside the channel numbers 0 to 15, so it marks that no single channel is
      // selected. prevMode is carried over unchanged.
      n.shownMask = 0xF, n.singleChannel = 0x100, n.mode = kDisplay4;
      break;
    case IDC_MODE_9:
      n.shownMask = 0x1FF, n.singleChannel = 0x100, n.mode = kDisplay9;
      break;
    default:  // IDC_MODE_16
      n.shownMask = 0xFFFF, n.singleChannel = 0x100, n.mode = kDisplay16;
      break;
  }
  r.state = n;
  return r;
}

namespace {

// A page of `count` channels from the clicked one, moved back so it ends at
// channel 15.
ChannelButtonResult MovePage(const DivisionState& s, int c, int count, std::uint32_t bits, DisplayMode mode) {
  ChannelButtonResult r;
  r.state = s;
  int p = c;
  // Channel 14 with four tiles moves back to page 12 to 15, and the mask becomes 0xF000. The
  // clicked button is listed for turning off because it need not be the first of the page.
  if (c + count >= 16) {
    r.turnOff.push_back(c);
    p = 16 - count;
  }
  bool allBlocked = true;
  // One unblocked channel is enough to show the page; blocked ones on it stay hidden through
  // IsChannelVisible.
  for (int k = p; k < p + count; ++k) allBlocked = allBlocked && IsBlocked(s, k);
  if (allBlocked) {
    r.turnOff.push_back(p);
    return r;
  }
  r.state.shownMask = bits << p;
  r.state.firstChannel = p;
  r.state.prevMode = mode;
  r.state.mode = mode;
  r.apply = true;
  return r;
}

}  // namespace

ChannelButtonResult ChannelButton(const DivisionState& s, int id) {
  ChannelButtonResult r;
  r.state = s;
  const int c = id - IDC_CHANNEL_FIRST;
  if (c < 0 || c >= 16 || c >= ButtonChannelLimit(s.modelCode)) {
    r.undo = true;
    return r;
  }
  switch (s.mode) {
    case kDisplay1:
      if (IsBlocked(s, c)) {
        r.undo = true;
      } else if (c == s.firstChannel) {
        // The click has just cleared the flag of the channel on show, so it is set again.
        r.checkOn = true;
      } else if (c != (s.singleChannel & 0xFF)) {
        r.state.firstChannel = c;
        r.state.singleChannel = std::uint16_t(c);
        r.state.shownMask = 1u << c;
        r.state.mode = kDisplay1;
        r.apply = true;
      }
      return r;
    case kDisplay4:
      // One page already holds all channels of this model, so there is nothing to move to.
      if (IsFourChannelModel(s.modelCode)) {
        r.undo = true;
        return r;
      }
      return MovePage(s, c, 4, 0xF, kDisplay4);
    case kDisplay9:
      if (IsEightChannelModel(s.modelCode)) {
        r.undo = true;
        return r;
      }
      return MovePage(s, c, 9, 0x1FF, kDisplay9);
    case kDisplay16:
      r.undo = true;
      return r;
    default:
      return r;
  }
}

int RestoreButtonFor(DisplayMode prevMode) {
  switch (prevMode) {
    case kDisplay4: return IDC_MODE_4;
    case kDisplay7: return IDC_MODE_7;
    case kDisplay9: return IDC_MODE_9;
    case kDisplay10: return IDC_MODE_10;
    case kDisplay13: return IDC_MODE_13;
    default: return IDC_MODE_16;
  }
}

std::optional<int> PageChannelAt(const DivisionState& s, const std::array<Rect, 16>& tiles, plat::Point p) {
  // Needs the tiles laid out for the same mode and first channel. Blocked channels are not skipped
  // here.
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
    // From channel 15 of 16 the first try is 16 % 16 = 0. The current channel comes up again after
    // the others, so it is returned when it alone is unblocked. A count of 0 tries channel 0 and
    // avoids dividing by zero.
    const int candidate = n ? (start + k) % n : 0;
    if (!IsBlocked(s, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace viewer
