/*
 * Builds the command bytes of three camera protocols straight into the table. The full encoders
 * share one path: find the slot, look up the type's row, write the frame with a zero in its last
 * byte, then replace that zero with a checksum over the bytes before it. The YOKO stop encoder
 * instead patches the stop slot in place, because its bytes depend on the move being stopped.
 */
#include "viewer/live/ptz_encoders.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace viewer {

namespace {

// The one range check for the encoders: a null result makes them return before any table is
// indexed.
PtzCommandSlot* SlotOf(PtzCommandTable& table, int camera, int type) {
  if (camera < 0 || camera >= kPtzCameras || type < 0 || type >= kPtzSlotsPerCamera) return nullptr;
  return &table[std::size_t(camera)][std::size_t(type)];
}

// The slot's bytes become `bytes` (the rest zero); the name stays.
void Fill(PtzCommandSlot& slot, std::initializer_list<std::uint8_t> bytes) {
  // Clearing first keeps bytes of an earlier, longer command out of the slot. The list must not
  // exceed kPtzCommandBytes, as the loop does not check.
  slot.bytes.fill(0);
  std::size_t i = 0;
  for (std::uint8_t b : bytes) slot.bytes[i++] = b;
  slot.length = std::int32_t(bytes.size());
}

std::uint8_t Xor(const PtzCommandSlot& slot, std::size_t n) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < n; ++i) x ^= slot.bytes[i];
  return x;
}

struct Three {
  std::uint8_t a, b, c;
};

// PELCO-P data 1 to 4 per type (types 13 to 29 carry none).
constexpr std::uint8_t kPelcoP[kPtzLastCommand + 1][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0x00, 0x04, 0x40, 0x00}, {0x00, 0x02, 0x40, 0x00}, {0x00, 0x08, 0x00, 0x3F},
    {0x00, 0x10, 0x00, 0x3F}, {0x00, 0x0C, 0x40, 0x3F}, {0x00, 0x0A, 0x40, 0x3F}, {0x00, 0x12, 0x40, 0x3F},
    {0x00, 0x14, 0x40, 0x3F}, {0x00, 0x20, 0x00, 0x00}, {0x00, 0x40, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00},
    {0x02, 0x00, 0x00, 0x00}};

// YOKO command and its two parameters; a diagonal carries its pan command.
constexpr Three kYoko[kPtzLastCommand + 1] = {
    {0x00, 0x00, 0x00}, {0x18, 0x01, 0x07}, {0x18, 0x00, 0x07}, {0x18, 0x02, 0x07}, {0x18, 0x03, 0x07},
    {0x18, 0x01, 0x07}, {0x18, 0x00, 0x07}, {0x18, 0x00, 0x07}, {0x18, 0x01, 0x07}, {0x24, 0x01, 0x00},
    {0x24, 0x00, 0x00}, {0x25, 0x01, 0x00}, {0x25, 0x00, 0x00}};

// ON-D zoom and focus, pan, tilt: bit 7 the direction (left, down), 3F the speed.
constexpr Three kOnD[kPtzLastCommand + 1] = {
    {0x00, 0x00, 0x00}, {0x00, 0xBF, 0x00}, {0x00, 0x3F, 0x00}, {0x00, 0x00, 0x3F}, {0x00, 0x00, 0xBF},
    {0x00, 0xBF, 0x3F}, {0x00, 0x3F, 0x3F}, {0x00, 0x3F, 0xBF}, {0x00, 0xBF, 0xBF}, {0x17, 0x00, 0x00},
    {0x1F, 0x00, 0x00}, {0x04, 0x00, 0x00}, {0x08, 0x00, 0x00}};

template <typename Row>
Row RowOf(const Row (&rows)[kPtzLastCommand + 1], int type) {
  // Slots run to 29 but rows only to 12; later types get an all-zero row.
  return type <= kPtzLastCommand ? rows[type] : Row{};
}

}  // namespace

void EncodePelcoP(PtzCommandTable& table, int camera, int type) {
  PtzCommandSlot* slot = SlotOf(table, camera, type);
  if (!slot) return;
  static constexpr std::uint8_t kNone[4] = {};
  const std::uint8_t* d = type <= kPtzLastCommand ? kPelcoP[type] : kNone;
  Fill(*slot, {0xA0, std::uint8_t(camera), d[0], d[1], d[2], d[3], 0xAF, 0x00});
  // The checksum must come after Fill, which sets the other seven bytes. Camera 0 moving left
  // gives A0 00 00 04 40 00 AF and checksum 4B. The address goes out zero-based here, unlike in
  // the other two protocols.
  slot->bytes[7] = Xor(*slot, 7);
}

void EncodeYoko(PtzCommandTable& table, int camera, int type) {
  PtzCommandSlot* slot = SlotOf(table, camera, type);
  if (!slot) return;
  const Three r = RowOf(kYoko, type);
  Fill(*slot, {std::uint8_t(camera + 1), 0xF0, r.a, r.b, r.c, 0x00});
  // Camera 0 moving left gives 01 F0 18 01 07, whose XOR is EF.
  slot->bytes[5] = Xor(*slot, 5);
}

void EncodeOnD(PtzCommandTable& table, int camera, int type) {
  PtzCommandSlot* slot = SlotOf(table, camera, type);
  if (!slot) return;
  const Three r = RowOf(kOnD, type);
  Fill(*slot, {0xE5, 0x10, std::uint8_t(camera + 1), r.a, r.b, r.c, 0x00});
  unsigned sum = 0;
  for (std::size_t i = 0; i < 6; ++i) sum += slot->bytes[i];
  // Only the low byte of the sum counts: camera 0 moving left adds up to 1B5, and B5 ^ A5 gives
  // 10.
  slot->bytes[6] = std::uint8_t((sum & 0xFFu) ^ 0xA5u);
}

// The slot written is the stop slot whatever the type; type only selects the axis. A diagonal
// falls in the tilt range, so stopping its pan as well takes a separate call with the pan type.
void EncodeYokoStop(PtzCommandTable& table, int camera, int type) {
  PtzCommandSlot* slot = SlotOf(table, camera, PTZ_STOP);
  if (!slot) return;
  slot->length = 6;
  slot->bytes[0] = std::uint8_t(camera + 1);
  slot->bytes[1] = 0xF0;
  // Starting from the present bytes lets a type without an axis keep them, while address, length
  // and checksum are still renewed.
  Three axis{slot->bytes[2], slot->bytes[3], slot->bytes[4]};
  if (type == PTZ_LEFT || type == PTZ_RIGHT)
    axis = {0x13, 0x00, 0x00};
  else if (type >= PTZ_UP && type <= PTZ_LEFT_DOWN)
    axis = {0x14, 0x00, 0x00};
  else if (type == PTZ_ZOOM_IN || type == PTZ_ZOOM_OUT)
    axis = {0x24, 0x04, 0x00};
  else if (type == PTZ_FOCUS_FAR || type == PTZ_FOCUS_NEAR)
    axis = {0x25, 0x04, 0x00};
  slot->bytes[2] = axis.a;
  slot->bytes[3] = axis.b;
  slot->bytes[4] = axis.c;
  slot->bytes[5] = Xor(*slot, 5);
}

}  // namespace viewer
