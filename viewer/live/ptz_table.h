// The PTZ command table of the live view: per camera address, the slots of
// the commands a held button sends, and what a button code or a command
// type means. Plain data and functions, no window.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace viewer {

// The command index, also the slot index of a built-in table.
enum PtzCommandType : int {
  PTZ_STOP = 0,
  PTZ_LEFT = 1,
  PTZ_RIGHT = 2,
  PTZ_UP = 3,
  PTZ_DOWN = 4,
  PTZ_LEFT_UP = 5,
  PTZ_RIGHT_UP = 6,
  PTZ_RIGHT_DOWN = 7,
  PTZ_LEFT_DOWN = 8,
  PTZ_ZOOM_IN = 9,
  PTZ_ZOOM_OUT = 10,
  PTZ_FOCUS_FAR = 11,
  PTZ_FOCUS_NEAR = 12,
  PTZ_STOP_PENDING = 512,  // after a release
};

constexpr int kPtzCameras = 16;
constexpr int kPtzSlotsPerCamera = 30;
constexpr int kPtzCommandBytes = 32;
constexpr int kPtzNameChars = 63;
constexpr int kPtzLastCommand = PTZ_FOCUS_NEAR;

// One command: its name, how many of its bytes are sent (0 to 32) and the bytes.
struct PtzCommandSlot {
  std::string name;
  std::int32_t length = 0;
  std::array<std::uint8_t, kPtzCommandBytes> bytes{};
};

using PtzCameraSlots = std::array<PtzCommandSlot, kPtzSlotsPerCamera>;
using PtzCommandTable = std::array<PtzCameraSlots, kPtzCameras>;

void ClearPtzTable(PtzCommandTable& table);

// The command of a PTZ button's notice code; -1 when it gives none.
int PtzTypeFromCode(int code);

// The DvrPtzAction of a command type 0 to 12 for the oldest DVR; -1 for any other.
int DvrPtzActionFor(int type);

// A diagonal move as its pan and tilt moves; false for any other type.
struct PtzAxes {
  int pan = 0, tilt = 0;
};
bool SplitPtzDiagonal(int type, PtzAxes& axes);

}  // namespace viewer
