// The camera protocols of the "Ptz Type" option, one row each: what the
// SAVE page lists, where the commands come from (a built-in encoder or a
// command file in the "PTZ" folder) and how the protocol moves diagonally
// and stops. A new protocol is a new row (and its encoder, when it has one).
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "viewer/live/ptz_encoders.h"
#include "viewer/live/ptz_table.h"

namespace viewer {

// The stored "Ptz Type": the protocol's position in the SAVE page's list.
enum PtzProtocol : int {
  PTZ_PROTOCOL_PELCO_D = 0,
  PTZ_PROTOCOL_PELCO_P = 1,
  PTZ_PROTOCOL_SCC_641 = 2,
  PTZ_PROTOCOL_HMC_250 = 3,
  PTZ_PROTOCOL_HID_2404 = 4,
  PTZ_PROTOCOL_DSC_230S = 5,
  PTZ_PROTOCOL_DRX_502A = 6,
  PTZ_PROTOCOL_ACCUDOME = 7,
  PTZ_PROTOCOL_VIDO_AU_GXX = 8,
  PTZ_PROTOCOL_YOKO = 9,
  PTZ_PROTOCOL_ON_D = 10,
};

// Writes slot [camera][type] of the table.
using PtzSlotEncoder = void (*)(PtzCommandTable& table, int camera, int type);

struct PtzProtocolRow {
  PtzProtocol protocol;
  std::string_view name;  // the SAVE page's list text
  // The command file in the "PTZ" folder; empty when an encoder fills the table.
  std::string_view file;
  PtzSlotEncoder encode;  // null: the commands come from the file
  // Rewrites the stop slot for the axis of the move being stopped; null:
  // the stop slot goes out as it stands.
  PtzSlotEncoder encodeStop;
  // The protocol has no diagonal command: a diagonal goes out as its pan and
  // tilt moves, and is stopped axis by axis, tilt first.
  bool splitsDiagonal;
};

inline constexpr std::array<PtzProtocolRow, 11> kPtzProtocols = {{
    {PTZ_PROTOCOL_PELCO_D, "PELCO-D", "pelcoD.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_PELCO_P, "PELCO-P", "", EncodePelcoP, nullptr, false},
    {PTZ_PROTOCOL_SCC_641, "SCC-641", "scc641.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_HMC_250, "HMC-250", "hmc250.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_HID_2404, "HID-2404", "hid2404.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_DSC_230S, "DSC-230S", "dsc_230s.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_DRX_502A, "DRX-502A", "drx_502a.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_ACCUDOME, "ACCUDOME", "pelcoD.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_VIDO_AU_GXX, "VIDO AU-Gxx", "ljd_dominator.tl", nullptr, nullptr, false},
    {PTZ_PROTOCOL_YOKO, "YOKO", "", EncodeYoko, EncodeYokoStop, true},
    {PTZ_PROTOCOL_ON_D, "ON-D", "", EncodeOnD, nullptr, false},
}};

// A row's position is its protocol: the stored value indexes the table.
constexpr bool PtzProtocolsInOrder() {
  for (std::size_t i = 0; i < kPtzProtocols.size(); ++i)
    if (std::size_t(kPtzProtocols[i].protocol) != i) return false;
  return true;
}
static_assert(PtzProtocolsInOrder() && kPtzProtocols.size() == PTZ_PROTOCOL_ON_D + 1);

// The row of a stored "Ptz Type"; null for a value no row has (it may be
// any byte).
constexpr const PtzProtocolRow* FindPtzProtocol(int protocol) {
  if (protocol < 0 || std::size_t(protocol) >= kPtzProtocols.size()) return nullptr;
  return &kPtzProtocols[std::size_t(protocol)];
}

// Writes all slots of the camera with the protocol's encoder; false (and
// nothing written) when the protocol has none.
bool EncodeBuiltInPtz(PtzCommandTable& table, int protocol, int camera);

}  // namespace viewer
