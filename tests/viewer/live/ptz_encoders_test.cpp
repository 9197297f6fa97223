// The built-in PTZ encoders, byte for byte, against frames worked out from
// the protocols' tables by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/live/live_view_fixture.h"
#include "viewer/live/ptz_encoders.h"
#include "viewer/live/ptz_protocols.h"

using namespace viewer;
using livetest::HexBytes;

namespace {

// Clamping to 0..kPtzCommandBytes keeps the end iterator inside the array whatever length the slot
// holds. Comparing the result checks length and bytes together, but hides anything stored past the
// length.
std::vector<std::uint8_t> Sent(const PtzCommandSlot& s) {
  return {s.bytes.begin(), s.bytes.begin() + std::max(0, std::min(s.length, kPtzCommandBytes))};
}

// The camera is the zero-based table index. PELCO-P sends it as it is, YOKO and ON-D send it plus
// one, so camera 3 gives 03, 04 and 04. The last byte is a checksum: the XOR of the others for
// PELCO-P and YOKO; for ON-D the low byte of their sum, XORed with A5. E5+10+01+BF is 1B5, and B5
// XOR A5 gives 10.
struct Frames {
  int camera, type;
  const char *pelcoP, *yoko, *onD;
};

// Every command of camera address 0, and of address 3 to show where the
// address goes; type 13 stands for the slots past the commands.
const Frames kFrames[] = {
    {0, 0, "A0 00 00 00 00 00 AF 0F", "01 F0 00 00 00 F1", "E5 10 01 00 00 00 53"},
    {0, 1, "A0 00 00 04 40 00 AF 4B", "01 F0 18 01 07 EF", "E5 10 01 00 BF 00 10"},
    {0, 2, "A0 00 00 02 40 00 AF 4D", "01 F0 18 00 07 EE", "E5 10 01 00 3F 00 90"},
    {0, 3, "A0 00 00 08 00 3F AF 38", "01 F0 18 02 07 EC", "E5 10 01 00 00 3F 90"},
    {0, 4, "A0 00 00 10 00 3F AF 20", "01 F0 18 03 07 ED", "E5 10 01 00 00 BF 10"},
    {0, 5, "A0 00 00 0C 40 3F AF 7C", "01 F0 18 01 07 EF", "E5 10 01 00 BF 3F 51"},
    {0, 6, "A0 00 00 0A 40 3F AF 7A", "01 F0 18 00 07 EE", "E5 10 01 00 3F 3F D1"},
    {0, 7, "A0 00 00 12 40 3F AF 62", "01 F0 18 00 07 EE", "E5 10 01 00 3F BF 51"},
    {0, 8, "A0 00 00 14 40 3F AF 64", "01 F0 18 01 07 EF", "E5 10 01 00 BF BF D1"},
    {0, 9, "A0 00 00 20 00 00 AF 2F", "01 F0 24 01 00 D4", "E5 10 01 17 00 00 A8"},
    {0, 10, "A0 00 00 40 00 00 AF 4F", "01 F0 24 00 00 D5", "E5 10 01 1F 00 00 B0"},
    {0, 11, "A0 00 01 00 00 00 AF 0E", "01 F0 25 01 00 D5", "E5 10 01 04 00 00 5F"},
    {0, 12, "A0 00 02 00 00 00 AF 0D", "01 F0 25 00 00 D4", "E5 10 01 08 00 00 5B"},
    {0, 13, "A0 00 00 00 00 00 AF 0F", "01 F0 00 00 00 F1", "E5 10 01 00 00 00 53"},
    {0, 29, "A0 00 00 00 00 00 AF 0F", "01 F0 00 00 00 F1", "E5 10 01 00 00 00 53"},
    {1, 3, "A0 01 00 08 00 3F AF 39", "02 F0 18 02 07 EF", "E5 10 02 00 00 3F 93"},
    {3, 0, "A0 03 00 00 00 00 AF 0C", "04 F0 00 00 00 F4", "E5 10 04 00 00 00 5C"},
    {3, 5, "A0 03 00 0C 40 3F AF 7F", "04 F0 18 01 07 EA", "E5 10 04 00 BF 3F 52"},
    {3, 10, "A0 03 00 40 00 00 AF 4C", "04 F0 24 00 00 D0", "E5 10 04 1F 00 00 BD"},
    {3, 12, "A0 03 02 00 00 00 AF 0E", "04 F0 25 00 00 D1", "E5 10 04 08 00 00 A4"},
};

// All three encoders write the same slot in turn, with 8, 6 and then 7 bytes, so each must also
// set the length or the comparison sees the previous frame's tail. The YOKO frames of the
// diagonals, types 5 to 8, carry only the pan half.
TEST(PtzEncoders, EveryCommandOfEveryProtocol) {
  for (const Frames& f : kFrames) {
    SCOPED_TRACE("camera " + std::to_string(f.camera) + " type " + std::to_string(f.type));
    PtzCommandTable t;
    EncodePelcoP(t, f.camera, f.type);
    EXPECT_EQ(Sent(t[std::size_t(f.camera)][std::size_t(f.type)]), HexBytes(f.pelcoP));
    EncodeYoko(t, f.camera, f.type);
    EXPECT_EQ(Sent(t[std::size_t(f.camera)][std::size_t(f.type)]), HexBytes(f.yoko));
    EncodeOnD(t, f.camera, f.type);
    EXPECT_EQ(Sent(t[std::size_t(f.camera)][std::size_t(f.type)]), HexBytes(f.onD));
  }
}

// The protocol rows reach the same frames: each built-in row names its own
// encoder and fills every slot of the camera with it.
TEST(PtzEncoders, EachBuiltInRowSendsItsProtocolsFrames) {
  for (const Frames& f : kFrames) {
    SCOPED_TRACE("camera " + std::to_string(f.camera) + " type " + std::to_string(f.type));
    for (const auto& [protocol, frame] : {std::pair{PTZ_PROTOCOL_PELCO_P, f.pelcoP},
                                          std::pair{PTZ_PROTOCOL_YOKO, f.yoko}, std::pair{PTZ_PROTOCOL_ON_D, f.onD}}) {
      // A new table for each protocol, so a frame left by the previous one cannot satisfy the
      // check.
      PtzCommandTable t;
      ASSERT_TRUE(EncodeBuiltInPtz(t, protocol, f.camera)) << protocol;
      EXPECT_EQ(Sent(t[std::size_t(f.camera)][std::size_t(f.type)]), HexBytes(frame)) << protocol;
    }
  }
}

TEST(PtzEncoders, OverwriteALongerCommandAndKeepTheName) {
  PtzCommandTable t;
  PtzCommandSlot& s = t[2][4];
  s.name = "Down";
  // A full slot of non-zero bytes makes every byte the encoder fails to clear visible.
  s.length = 32;
  s.bytes.fill(0xEE);
  EncodeYoko(t, 2, 4);
  EXPECT_EQ(s.name, "Down");
  EXPECT_EQ(Sent(s), HexBytes("03 F0 18 03 07 EF"));
  // Nothing of the old command is left behind the new one.
  for (std::size_t i = 6; i < s.bytes.size(); ++i) EXPECT_EQ(s.bytes[i], 0) << i;
}

// The stop is written to slot 0 of the camera; the type only selects which axis it stops. Left and
// right share the pan stop, while the diagonals listed get the tilt stop alone, so halting their
// pan takes a second stop made with PTZ_LEFT or PTZ_RIGHT.
TEST(PtzEncoders, YokoStopOfEachAxis) {
  const struct {
    int type;
    const char* stop;
  } cases[] = {
      {PTZ_LEFT, "01 F0 13 00 00 E2"},       {PTZ_RIGHT, "01 F0 13 00 00 E2"},    {PTZ_UP, "01 F0 14 00 00 E5"},
      {PTZ_DOWN, "01 F0 14 00 00 E5"},       {PTZ_LEFT_UP, "01 F0 14 00 00 E5"},  {PTZ_LEFT_DOWN, "01 F0 14 00 00 E5"},
      {PTZ_ZOOM_IN, "01 F0 24 04 00 D1"},    {PTZ_ZOOM_OUT, "01 F0 24 04 00 D1"}, {PTZ_FOCUS_FAR, "01 F0 25 04 00 D0"},
      {PTZ_FOCUS_NEAR, "01 F0 25 04 00 D0"},
  };
  for (const auto& c : cases) {
    PtzCommandTable t;
    EncodeYokoStop(t, 0, c.type);
    EXPECT_EQ(Sent(t[0][0]), HexBytes(c.stop)) << c.type;
  }
  // Another type keeps the command bytes and only frames them anew.
  PtzCommandTable t;
  EncodeYoko(t, 1, PTZ_UP);
  // Slot 0 needs a frame worth keeping, as that is the one EncodeYokoStop works on.
  t[1][0] = t[1][PTZ_UP];
  EncodeYokoStop(t, 1, PTZ_STOP);
  EXPECT_EQ(Sent(t[1][0]), HexBytes("02 F0 18 02 07 EF"));
  // Framing a second time gives the same bytes, so the old checksum is not counted into the new
  // one.
  EncodeYokoStop(t, 1, PTZ_STOP_PENDING);
  EXPECT_EQ(Sent(t[1][0]), HexBytes("02 F0 18 02 07 EF"));
}

TEST(PtzEncoders, BuiltInTableFillsOnlyItsCamera) {
  for (int protocol : {PTZ_PROTOCOL_PELCO_P, PTZ_PROTOCOL_YOKO, PTZ_PROTOCOL_ON_D}) {
    PtzCommandTable t;
    ASSERT_TRUE(EncodeBuiltInPtz(t, protocol, 2)) << protocol;
    // Slots past the last command must be filled too; they hold the stop frame, so their length is
    // above 0.
    for (int c = 0; c < kPtzCameras; ++c)
      for (int s = 0; s < kPtzSlotsPerCamera; ++s)
        EXPECT_EQ(t[std::size_t(c)][std::size_t(s)].length > 0, c == 2) << protocol << " " << c << " " << s;
  }
  // This one table takes all the refused and out-of-range calls below, and the closing loop proves
  // that none of them set a length. The return value only tells whether the protocol has an
  // encoder: a camera outside the table still gives true.
  PtzCommandTable t;
  for (int protocol : {int(PTZ_PROTOCOL_PELCO_D), int(PTZ_PROTOCOL_ACCUDOME), int(PTZ_PROTOCOL_VIDO_AU_GXX), 11, -1})
    EXPECT_FALSE(EncodeBuiltInPtz(t, protocol, 0)) << protocol;
  // Addresses and types outside the table write nothing.
  for (int camera : {-1, 16, 255}) EXPECT_TRUE(EncodeBuiltInPtz(t, PTZ_PROTOCOL_PELCO_P, camera));
  EncodeYokoStop(t, 16, PTZ_UP);
  // Types run from 0 to 29, so 30 and -1 are the nearest values outside on either side.
  EncodeOnD(t, 0, 30);
  EncodeOnD(t, 0, -1);
  for (const auto& camera : t)
    for (const auto& slot : camera) EXPECT_EQ(slot.length, 0);
}

}  // namespace
