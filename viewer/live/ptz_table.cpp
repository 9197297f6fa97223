/*
 * Translates between the numberings of a camera move: button code to command type, command type to
 * DVR action, and diagonal to its two axes. The functions keep no state, and input without a
 * counterpart gives -1 or false.
 */
#include "viewer/live/ptz_table.h"

#include "viewer/link/packets.h"
#include "viewer/live/live_controls.h"

namespace viewer {

void ClearPtzTable(PtzCommandTable& table) {
  // Names and lengths go too, so a cleared slot has no bytes to send.
  for (auto& camera : table) camera.fill(PtzCommandSlot{});
}

int PtzTypeFromCode(int code) {
  switch (code) {
    case TIMER_UP: return PTZ_UP;
    case TIMER_LEFT_UP: return PTZ_LEFT_UP;
    case TIMER_LEFT: return PTZ_LEFT;
    case TIMER_LEFT_DOWN: return PTZ_LEFT_DOWN;
    case TIMER_DOWN: return PTZ_DOWN;
    case TIMER_RIGHT_DOWN: return PTZ_RIGHT_DOWN;
    case TIMER_RIGHT: return PTZ_RIGHT;
    case TIMER_RIGHT_UP: return PTZ_RIGHT_UP;
    case PTZ_CODE_ZOOM_IN: return PTZ_ZOOM_IN;
    case PTZ_CODE_ZOOM_OUT: return PTZ_ZOOM_OUT;
    case PTZ_CODE_FOCUS_IN: return PTZ_FOCUS_NEAR;
    case PTZ_CODE_FOCUS_OUT: return PTZ_FOCUS_FAR;
    default: return -1;
  }
}

int DvrPtzActionFor(int type) {
  // Entries follow the order of PtzCommandType, which is the index: type 7, right and down, gives
  // PTZ_ACTION_DOWN_RIGHT.
  static constexpr DvrPtzAction kActions[kPtzLastCommand + 1] = {
      PTZ_ACTION_STOP,     PTZ_ACTION_LEFT,      PTZ_ACTION_RIGHT,      PTZ_ACTION_UP,        PTZ_ACTION_DOWN,
      PTZ_ACTION_UP_LEFT,  PTZ_ACTION_UP_RIGHT,  PTZ_ACTION_DOWN_RIGHT, PTZ_ACTION_DOWN_LEFT, PTZ_ACTION_ZOOM_IN,
      PTZ_ACTION_ZOOM_OUT, PTZ_ACTION_FOCUS_FAR, PTZ_ACTION_FOCUS_NEAR};
  if (type < 0 || type > kPtzLastCommand) return -1;
  return int(kActions[type]);
}

// When the result is false, axes keeps what the caller had in it.
bool SplitPtzDiagonal(int type, PtzAxes& axes) {
  switch (type) {
    case PTZ_LEFT_UP: axes = {PTZ_LEFT, PTZ_UP}; return true;
    case PTZ_RIGHT_UP: axes = {PTZ_RIGHT, PTZ_UP}; return true;
    case PTZ_RIGHT_DOWN: axes = {PTZ_RIGHT, PTZ_DOWN}; return true;
    case PTZ_LEFT_DOWN: axes = {PTZ_LEFT, PTZ_DOWN}; return true;
    default: return false;
  }
}

}  // namespace viewer
