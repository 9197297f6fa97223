// The built-in camera protocols: PELCO-P, YOKO and ON-D. Each encoder writes
// one slot of a camera address with the bytes of one command type; types 13
// to 29 get the protocol's frame with no command in it.
#pragma once
#include "viewer/live/ptz_table.h"

namespace viewer {

// Camera addresses outside 0 to 15 and types outside 0 to 29 write nothing.
void EncodePelcoP(PtzCommandTable& table, int camera, int type);
void EncodeYoko(PtzCommandTable& table, int camera, int type);
void EncodeOnD(PtzCommandTable& table, int camera, int type);
// Rewrites the camera's stop slot with the YOKO stop of the axis that `type`
// moves (pan, tilt, zoom or focus); for any other type bytes 2 to 4 stay.
void EncodeYokoStop(PtzCommandTable& table, int camera, int type);

}  // namespace viewer
