#include "viewer/setup/setup_bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace viewer;

namespace {

TEST(SetupBridge, ShownAddressAndLabelDefaults) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  for (const Case& c :
       {Case{"0.0.0.0", "192.168.1.160"}, Case{"0.0.0.0 ", "0.0.0.0 "}, Case{"10.1.2.3", "10.1.2.3"}, Case{"", ""}}) {
    ViewerOptions o;
    o.hostAddress = c.stored;
    EXPECT_EQ(ShownHostAddress(o), c.shown) << c.stored;
  }
  ViewerOptions o;
  EXPECT_EQ(ShownIpLabel(o), "UNTITLE");
  o.ipLabel = "DVR1";
  EXPECT_EQ(ShownIpLabel(o), "DVR1");
}

// The two directions are not exact inverses. Code 4 shows at position 3, which is stored as 3.
// From 5 on, a code is one above its position, as 5 to 4 and 9 to 8.
TEST(SetupBridge, SpeedCodesAndListPositions) {
  struct Case {
    std::uint8_t code;
    int position;
  };
  // Stored code -> shown position; 4 (the default) shares 16X with 3.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{5, 4}, Case{9, 8}})
    EXPECT_EQ(SpeedPositionForCode(c.code), c.position) << int(c.code);
  // Chosen position -> stored code: no position gives 4.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{5, 4}, Case{0, -1}})
    EXPECT_EQ(SpeedCodeForPosition(c.position), c.code) << c.position;
}

TEST(SetupBridge, TextsAreCutToTheirFieldLessOne) {
  ViewerOptions o;
  const std::string seventy(70, 'n');
  StoreIpLabel(o, seventy);
  EXPECT_EQ(o.ipLabel, std::string(63, 'n'));
  StoreConnection(o, std::string(40, '1'), 70000, std::string(80, 'u'), std::string(40, 'p'));
  EXPECT_EQ(o.hostAddress, std::string(31, '1'));
  EXPECT_EQ(o.userId, std::string(63, 'u'));
  EXPECT_EQ(o.password, std::string(31, 'p'));
  // The port is stored as given, without a range check; ParsePort is what limits it.
  EXPECT_EQ(o.port, 70000u);
  // Counted in UTF-16 units: a character outside the BMP takes two and is
  // never split.
  EXPECT_EQ(CutToField("ab\xF0\x9F\x93\xB7", 4), "ab");
  // A field of 5 leaves four units, enough for a, b and the pair. A field of 4 leaves three, so
  // the whole character is dropped.
  EXPECT_EQ(CutToField("ab\xF0\x9F\x93\xB7", 5), "ab\xF0\x9F\x93\xB7");
  StoreSaveOptions(o, 9, 3, 5, 1, std::string(300, 'f'));
  EXPECT_EQ(o.ptzType, 9);
  EXPECT_EQ(o.rotateInterval, 3);
  EXPECT_EQ(o.requestSpeed, 5);
  EXPECT_EQ(o.fullScreen, 1);
  EXPECT_EQ(o.recordPath, std::string(259, 'f'));
}

TEST(SetupBridge, EntryChecks) {
  struct AddressCase {
    std::string address;
    bool usable;
  };
  for (const AddressCase& c : {AddressCase{"", false}, AddressCase{"0.0.0.0", false}, AddressCase{"dvr.example", true},
                               AddressCase{std::string(31, 'a'), true}, AddressCase{std::string(32, 'a'), false}})
    EXPECT_EQ(IsUsableAddress(c.address), c.usable) << c.address;

  struct PortCase {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  for (const PortCase& c :
       {PortCase{"1", 1}, PortCase{"50000", 50000}, PortCase{"65535", 65535}, PortCase{"065535", std::nullopt},
        PortCase{"0", std::nullopt}, PortCase{"65536", std::nullopt}, PortCase{"70000", std::nullopt},
        PortCase{"", std::nullopt}, PortCase{"-1", std::nullopt}, PortCase{"80a", std::nullopt},
        PortCase{"4294967297", std::nullopt}})
    EXPECT_EQ(ParsePort(c.text), c.port) << c.text;
}

}  // namespace
