#include "viewer/common/channel_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace viewer;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A decoded picture 720 pixels wide, 4 bytes a pixel, a few rows, all dark.
Bytes DarkPicture() { return Bytes(720 * 4 * 4, 0x00); }

// Paints eight pixels of the second row from pixel x on with a BGRA colour.
void PaintCell(Bytes& pic, int x, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  for (int i = 0; i < 8; ++i) {
    const std::size_t o = (720 + x + i) * 4;
    pic[o] = b;
    pic[o + 1] = g;
    pic[o + 2] = r;
    pic[o + 3] = 0x00;
  }
}

TEST(ChannelCode4, CellsMakeTheChannel) {
  // Cells at pixels 268, 300, 332, 364 of the second row = bytes 3952 ...
  struct Case {
    bool cells[4];
    int channel;
  };
  const Case cases[] = {
      {{false, false, false, false}, 0}, {{true, false, false, true}, 9}, {{false, false, false, true}, 1},
      {{true, true, true, true}, 15},    {{false, true, true, false}, 6}, {{true, false, false, false}, 8},
  };
  const int xs[4] = {268, 300, 332, 364};
  for (const Case& c : cases) {
    Bytes pic = DarkPicture();
    for (int k = 0; k < 4; ++k)
      if (c.cells[k]) PaintCell(pic, xs[k], 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(ReadChannelCode4(pic), c.channel) << c.channel;
  }
}

TEST(ChannelCode4, BrightnessThresholdIsOnTheLow24Bits) {
  struct Case {
    std::uint8_t b, g, r;
    bool bright;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x80, false},  // exactly 0x800000: not above
      {0x01, 0x00, 0x80, true},   // 0x800001
      {0xFF, 0xFF, 0x7F, false},  // 0x7FFFFF
      {0x00, 0x00, 0xFF, true},
  };
  for (const Case& c : cases) {
    Bytes pic = DarkPicture();
    PaintCell(pic, 364, c.b, c.g, c.r);
    // The fourth byte (alpha) never counts.
    for (int i = 0; i < 8; ++i) pic[(720 + 364 + i) * 4 + 3] = 0xFF;
    EXPECT_EQ(ReadChannelCode4(pic), c.bright ? 1 : 0) << int(c.r) << " " << int(c.b);
  }
  // Average over the cell: half the pixels at 0xFFFFFF, half dark = 0x7FFFFF.
  Bytes pic = DarkPicture();
  PaintCell(pic, 364, 0xFF, 0xFF, 0xFF);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) pic[(720 + 364 + i) * 4 + k] = 0;
  EXPECT_EQ(ReadChannelCode4(pic), 0);
}

TEST(ChannelCode4, ShortPictureReadsDarkNotPastTheEnd) {
  Bytes pic(4340, 0xFF);  // the last cell only partly there
  EXPECT_EQ(ReadChannelCode4(pic), 14);
  EXPECT_EQ(ReadChannelCode4({}), 0);
}

// Brightens byte 0 of pixels 8..15 of the given 64-byte groups.
Bytes GroupPicture(std::initializer_list<int> groups, std::uint8_t value = 0xFF) {
  Bytes pic = DarkPicture();
  for (int g : groups)
    for (int px = 8; px < 16; ++px) pic[g * 64 + px * 4] = value;
  return pic;
}

TEST(ChannelCode27, CodeByteFromEvenGroups) {
  struct Case {
    std::initializer_list<int> groups;
    std::uint8_t code;
  };
  const Case cases[] = {
      {{}, 0x00},   {{0}, 0x80},       {{6}, 0x10},          {{8, 14}, 0x09},
      {{14}, 0x01}, {{1, 3, 5}, 0x00}, {{16, 20, 26}, 0x00}, {{0, 2, 4, 6, 8, 10, 12, 14}, 0xFF},
  };
  for (const Case& c : cases) { EXPECT_EQ(ReadChannelCode27Byte(GroupPicture(c.groups)), c.code) << int(c.code); }
  // Average above 128 only; pixels 0..7 and bytes 1..3 do not count.
  EXPECT_EQ(ReadChannelCode27Byte(GroupPicture({14}, 128)), 0x00);
  EXPECT_EQ(ReadChannelCode27Byte(GroupPicture({14}, 129)), 0x01);
  Bytes pic = DarkPicture();
  for (int px = 0; px < 8; ++px) pic[14 * 64 + px * 4] = 0xFF;
  for (int px = 8; px < 16; ++px)
    for (int k = 1; k < 4; ++k) pic[14 * 64 + px * 4 + k] = 0xFF;
  EXPECT_EQ(ReadChannelCode27Byte(pic), 0x00);
}

TEST(ChannelCode27, Tables) {
  struct Case {
    unsigned code;
    int sixteen, other;
  };
  const Case cases[] = {
      {0, 0, 0},   {3, 3, 3},   {4, 4, 0},   {7, 7, 0},  {8, 0, 0},  {9, 0, 0},    {15, 0, 0},   {16, 8, 4},
      {19, 11, 7}, {20, 12, 0}, {23, 15, 0}, {24, 0, 0}, {31, 0, 0}, {0x21, 1, 1}, {0xF0, 8, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChannelFromCode27(std::uint8_t(c.code), true), c.sixteen) << c.code;
    EXPECT_EQ(ChannelFromCode27(std::uint8_t(c.code), false), c.other) << c.code;
  }
}

TEST(ChannelCode27, ViewerAndPlayerReadings) {
  struct Case {
    std::initializer_list<int> groups;
    unsigned channelCount;
    int viewer, player;
  };
  const Case cases[] = {
      {{6}, 16, 8, 8},     {{6}, 8, 4, 4},        {{6}, 4, 0, 4},  // 4 modulo 4
      {{6}, 1, 0, 4},      {{8, 14}, 16, 0, 0},   {{8, 14}, 8, 0, 0},
      {{6, 14}, 16, 9, 9}, {{6, 10}, 16, 12, 12}, {{6, 10, 12, 14}, 16, 15, 15},
  };
  for (const Case& c : cases) {
    const Bytes pic = GroupPicture(c.groups);
    EXPECT_EQ(ReadViewerChannelCode27(pic, c.channelCount), c.viewer) << c.channelCount;
    EXPECT_EQ(ReadChannelCode27(pic, c.channelCount == 16), c.player) << c.channelCount;
  }
}

TEST(ChannelCode27, ShortPictureReadsDark) {
  Bytes pic = GroupPicture({0, 6});
  pic.resize(6 * 64 + 40);  // group 6 only half there: its average falls
  EXPECT_EQ(ReadChannelCode27Byte(pic), 0x80);
  EXPECT_EQ(ReadChannelCode27Byte({}), 0x00);
}

}  // namespace

namespace {

TEST(ChannelCodeLayout, ByGeneration) {
  struct Case {
    std::uint32_t model;
    bool viewer27, player4;
  };
  const Case cases[] = {
      {kDvrModelGen1Ch4, false, true},
      {kDvrModelGen1Ch16, false, true},
      {kDvrModelGen2Ch4, true, false},
      {kDvrModelGen2Ch16, true, false},
      {kDvrModelGen3Ch8, false, true},
      {kDvrModelGen3Ch16, false, true},
      // Outside the codes in use the two rules part: the JPEG model, generation 0 or 4.
      {kDvrModelJpeg, false, false},
      {0x40016, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerReadsCode27(c.model), c.viewer27) << std::hex << c.model;
    EXPECT_EQ(PlayerReadsCode4(c.model), c.player4) << std::hex << c.model;
  }
}

}  // namespace
