/*
 * Turns a click on a mode or channel button into a new division state. Both entry points work on a
 * copy of the caller's state, so nothing changes until the caller applies the result. A mode
 * button starts from channel 0 or, for the single tile, from the first unblocked channel; a
 * channel button picks the single channel or moves the page of four or nine tiles.
 */
#include "viewer/live/division_buttons.h"

#include "viewer/common/dvr_model.h"

namespace viewer {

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
      // With all sixteen blocked the single tile falls back to channel 0, which also keeps the
      // shift below inside the sixteen channel bits.
      if (c == 16) c = 0;
      n.firstChannel = c;
      n.singleChannel = std::uint16_t(c);
      n.shownMask = 1u << c;
      n.mode = kDisplay1;
      break;
    }
    case IDC_MODE_4: n.shownMask = 0xF, n.singleChannel = 0x100, n.mode = kDisplay4; break;
    case IDC_MODE_9: n.shownMask = 0x1FF, n.singleChannel = 0x100, n.mode = kDisplay9; break;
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
  // Nine tiles clicked at 10 would run to 18, so the page starts at 7 and the mask becomes 0xFF80.
  // A page ending exactly at 15 also turns the clicked button off.
  if (c + count >= 16) {
    r.turnOff.push_back(c);
    p = 16 - count;
  }
  bool allBlocked = true;
  for (int k = p; k < p + count; ++k) allBlocked = allBlocked && IsBlocked(s, k);
  // One unblocked channel is enough to move the page; otherwise the state goes back unchanged and
  // apply stays false.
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
        // The click has just cleared the flag of the channel already on screen.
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
    case kDisplay16: r.undo = true; return r;
    default: return r;
  }
}

// A previous mode of one tile also takes the default, so the answer never leads back to the single
// tile.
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

}  // namespace viewer
