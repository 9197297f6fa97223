/*
 * Fills a camera's whole slot row by calling the protocol's encoder once for each command type.
 */
#include "viewer/live/ptz_protocols.h"

namespace viewer {

bool EncodeBuiltInPtz(PtzCommandTable& table, int protocol, int camera) {
  const PtzProtocolRow* row = FindPtzProtocol(protocol);
  if (!row || !row->encode) return false;
  for (int type = 0; type < kPtzSlotsPerCamera; ++type) row->encode(table, camera, type);
  return true;
}

}  // namespace viewer
