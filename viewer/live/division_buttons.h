// The live window's mode and channel buttons, as plain decisions on the
// screen division: the view applies them to its buttons and tiles.
#pragma once
#include <vector>

#include "viewer/common/screen_division.h"
#include "viewer/live/live_controls.h"

namespace viewer {

// Outcome of a mode button (ids 1017 to 1023).
struct ModeButtonResult {
  bool refused = false;  // seven, ten and thirteen tiles: beep, check cleared
  DivisionState state;   // the new state when not refused
};
ModeButtonResult ModeButton(const DivisionState& s, int id);

// Outcome of a channel button click; the click has already flipped the
// button's check flag.
struct ChannelButtonResult {
  bool undo = false;         // flip the clicked button's flag back
  bool checkOn = false;      // set the clicked button's flag on
  std::vector<int> turnOff;  // channels whose buttons are turned off
  bool apply = false;        // apply `state` (SetDisplayMode of its mode)
  DivisionState state;
};
ChannelButtonResult ChannelButton(const DivisionState& s, int id);

// The mode button a double click on the single tile returns to.
int RestoreButtonFor(DisplayMode prevMode);

}  // namespace viewer
