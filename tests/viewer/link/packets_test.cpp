/*
 * Pins the link protocol to literal wire bytes in both directions. Request tests build packets for
 * the link ops, the PTZ requests and the setup request, then compare them as hex text. Reply tests
 * start from hex text put through CheckReply, which sorts the bytes and fills the header and body,
 * or set body words by hand and call a reader directly. Expected hex shows 32-bit words least
 * significant byte first, after a 16-byte banner. The tests share constants and small helpers but
 * no changing state, so their order does not matter.
 */
#include "viewer/link/packets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace viewer;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Characters that are not hex digits are skipped, so test data can be spaced into words. They do
// not end a half-read byte either: "4 B" still gives 4B. An odd digit left at the end is dropped,
// so "4B5" gives one byte.
Bytes Hex(std::string_view hex) {
  Bytes out;
  // Holds the first digit of a pair until the second arrives; -1 means no digit is waiting, which
  // 0 could not say because 0 is a digit's own value.
  int hi = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(std::uint8_t(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

// Comparing this text instead of the vectors makes a failed check show bytes in groups of four, so
// a wrong word can be found by counting groups. Five bytes 1 to 5 give "01 02 03 04 | 05".
std::string ToHex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // The separator goes before a byte, never after the last one, and an empty vector gives an
    // empty string.
    if (i) s += (i % 4 == 0) ? " | " : " ";
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// "KPXM PACKET1.00" and "KPXM PACKET1.42" with their NUL padding to 16 bytes.
const char* kB100 = "4B50584D 20504143 4B4554312E303000";
const char* kB142 = "4B50584D 20504143 4B4554312E343200";
const char* kBEmpty = "00000000 00000000 00000000 00000000";

// 60-byte packet: banner hex, then length, class, command, eight words.
std::string Packet(const char* banner, const char* tail) { return std::string(banner) + tail; }

// The size is 28 header bytes plus the 128-byte user id and 144-byte password fields: 300, or
// 0x12C, which reads 2C010000 on the wire. The banner passed in ends in 1.42 while the expected
// one ends in 1.00, so the login must not use the stored banner.
TEST(LinkRequest, LoginIs300Bytes) {
  const Bytes p = BuildLinkRequest(LINK_OP_LOGIN, MakeBanner("KPXM PACKET1.42"), {.userId = "admin", .password = ""});
  ASSERT_EQ(p.size(), 300u);
  Bytes expected = Hex(Packet(kB100, "2C010000 02000000 01100000"));  // 300, 2, 0x1001
  // Must come before the copy below: Hex gave only 28 bytes, so offset 28 would be the end of the
  // vector. The zeros also become the expected fill after the user id.
  expected.resize(300, 0);
  const Bytes admin = Hex("61646D696E");
  std::copy(admin.begin(), admin.end(), expected.begin() + 28);
  EXPECT_EQ(ToHex(p), ToHex(expected));
  // The password field: 144 zero bytes from offset 156.
  for (std::size_t i = 156; i < 300; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(LinkRequest, LoginBodyConvertsToAnsiAndCutsBeforeTheZero) {
  struct Case {
    std::string user, password;
    Bytes userBytes, passwordBytes;  // expected field text, before the zero fill
  };
  // The last two cases give the same bytes from 200 characters and from text that just fits. The
  // limits are one below the field sizes, 127 of 128 and 143 of 144.
  const Case cases[] = {
      {"admin", "1234", Hex("61646D696E"), Hex("31323334")},
      // é is E9 in Windows-1252, the euro sign 80; a character without a form is "#".
      {"caf\xC3\xA9", "\xE2\x82\xAC\xE4\xB8\xAD", Hex("636166E9"), Hex("8023")},
      // Too long: cut so that the terminating zero still fits.
      {std::string(200, 'u'), std::string(200, 'p'), Bytes(127, 'u'), Bytes(143, 'p')},
      {std::string(127, 'u'), std::string(143, 'p'), Bytes(127, 'u'), Bytes(143, 'p')},
  };
  for (const Case& c : cases) {
    const LoginBody body = BuildLoginBody(c.user, c.password);
    const Bytes user(body.userId.begin(), body.userId.end());
    const Bytes pass(body.password.begin(), body.password.end());
    // On the wire the password field follows the user id's directly.
    const auto wire = body.Bytes();
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 128), user);
    // Running to the end of the wire bytes also proves that nothing follows the password field.
    EXPECT_EQ(Bytes(wire.begin() + 128, wire.end()), pass);
    Bytes wantUser = c.userBytes;
    Bytes wantPass = c.passwordBytes;
    // Filling up to the whole field makes the comparison cover the terminating zero and the zeros
    // after it, not just the text.
    wantUser.resize(128, 0);
    wantPass.resize(144, 0);
    EXPECT_EQ(ToHex(user), ToHex(wantUser)) << c.user;
    EXPECT_EQ(ToHex(pass), ToHex(wantPass)) << c.user;
  }
}

TEST(LinkRequest, EveryLinkOpsBytes) {
  const LinkBanner stored = MakeBanner("KPXM PACKET1.42");
  // One set of values goes to each op in the table, so an op that has no use for them must leave
  // its words zero, as the keepalive and logout rows expect.
  LinkRequestValues values;
  values.liveScale = 1;
  values.playDate = 0x07E80C1F;
  values.playTime = 0x173B3A00;
  values.playMode = 0x0201;
  struct Case {
    std::uint8_t op;
    const char* tail;  // length, class, command, words 0..7
  };
  // Each length is 3C, 60 bytes: the 28-byte header and eight words of four. In the command column
  // 11100000 is 0x1011 and 0000FFFF is 0xFFFF0000. The play date 0x07E80C1F comes out as 1F0CE807
  // in the same way.
  const Case cases[] = {
      {LINK_OP_LIVE,
       "3C000000 01000000 11100000 01000000 01000000 0F000000 0A000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_EVENTLOG,
       "3C000000 01000000 41100000 01000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_LOGOUT,
       "3C000000 01000000 13100000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_1043,
       "3C000000 01000000 43100000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_KEEPALIVE,
       "3C000000 01000000 0000FFFF 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_RANGE,
       "3C000000 01000000 61100000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_PLAY_NEXT,
       "3C000000 01000000 11110000 00000000 00000000 0F000000 01000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_PLAY_FROM,
       "3C000000 01000000 13110000 0F000000 1F0CE807 003A3B17 01020000 00000000 00000000 00000000 00000000"},
      {LINK_OP_PLAY_STOP,
       "3C000000 01000000 15110000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {LINK_OP_2221,
       "3C000000 01000000 21220000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(BuildLinkRequest(c.op, stored, values)), ToHex(Hex(Packet(kB142, c.tail)))) << int(c.op);
  }
}

TEST(LinkRequest, BannerRule) {
  // Before the first login reply the stored banner is empty.
  const Bytes before = BuildLinkRequest(LINK_OP_RANGE, LinkBanner{}, {});
  EXPECT_EQ(ToHex(Bytes(before.begin(), before.begin() + 16)), ToHex(Hex(kBEmpty)));

  const LinkBanner stored = MakeBanner("KPXM PACKET1.42");
  for (std::uint8_t op : {LINK_OP_LIVE, LINK_OP_RANGE, LINK_OP_PLAY_FROM, LINK_OP_KEEPALIVE, LINK_OP_LOGOUT}) {
    const Bytes p = BuildLinkRequest(op, stored, {});
    EXPECT_EQ(ToHex(Bytes(p.begin(), p.begin() + 16)), ToHex(Hex(kB142))) << int(op);
  }
  // The stored banner is copied byte for byte, bytes after its zero included.
  LinkBanner odd{};
  const Bytes raw = Hex("6B70786D 20706163 6B6574312E343700 ");
  // The source is 16 bytes, just the size of a banner. Its letters are lower case, so a builder
  // that normalised the banner instead of copying it would fail here.
  std::copy(raw.begin(), raw.end(), reinterpret_cast<std::uint8_t*>(odd.data()));
  odd[15] = 0;
  const Bytes q = BuildLinkRequest(LINK_OP_LIVE, odd, {});
  EXPECT_EQ(ToHex(Bytes(q.begin(), q.begin() + 16)), ToHex(raw));

  // The login and the PTZ command keep "KPXM PACKET1.00".
  const Bytes login = BuildLinkRequest(LINK_OP_LOGIN, stored, {});
  EXPECT_EQ(ToHex(Bytes(login.begin(), login.begin() + 16)), ToHex(Hex(kB100)));
  // This builder takes no stored banner at all. Its first argument, 3, comes back as word 0.
  const Bytes ptz = BuildPtzCommandRequest(3, PTZ_ACTION_ZOOM_IN);
  EXPECT_EQ(ToHex(ptz),
            ToHex(Hex(Packet(kB100,
                             "3C000000 01000000 01500000 03000000 0C000000 05000000 0A000000 00000000 00000000 "
                             "00000000 00000000"))));
}

TEST(LinkRequest, UnknownLinkOpSendsNothing) {
  // Ops are single bytes, so 0 and 255 are the ends of the range. The builder and the lookup have
  // to agree: an op without a table entry gives an empty packet.
  for (int op : {0, 3, 5, 7, 10, 99, 101, 107, 255}) {
    EXPECT_TRUE(BuildLinkRequest(std::uint8_t(op), MakeBanner("KPXM PACKET1.42"), {}).empty()) << op;
    EXPECT_FALSE(LookupLinkOp(std::uint8_t(op)).has_value()) << op;
  }
}

TEST(LinkRequest, StateAndPayloadEffects) {
  struct Case {
    std::uint8_t op;
    bool sets, saves, clears;
  };
  // The three flags are separate. Login and range set the state without clearing the payload,
  // logout and 1043 do the reverse, and the three play ops are the ones that save the state.
  const Case cases[] = {
      {LINK_OP_LOGIN, true, false, false},   {LINK_OP_LIVE, true, false, true},
      {LINK_OP_EVENTLOG, true, false, true}, {LINK_OP_LOGOUT, false, false, true},
      {LINK_OP_1043, false, false, true},    {LINK_OP_KEEPALIVE, false, false, false},
      {LINK_OP_RANGE, true, false, false},   {LINK_OP_PLAY_NEXT, true, true, true},
      {LINK_OP_PLAY_FROM, true, true, true}, {LINK_OP_PLAY_STOP, true, true, true},
      {LINK_OP_2221, false, false, false},
  };
  for (const Case& c : cases) {
    const auto entry = LookupLinkOp(c.op);
    // Has to stop the test here, because reading through an empty optional below is undefined.
    ASSERT_TRUE(entry.has_value()) << int(c.op);
    EXPECT_EQ(entry->setsState, c.sets) << int(c.op);
    EXPECT_EQ(entry->savesState, c.saves) << int(c.op);
    EXPECT_EQ(entry->clearsPayload, c.clears) << int(c.op);
  }
}

// The length counts the payload: 60 + 8 = 68, or 0x44. Word 1 repeats the payload's own size, 8,
// word 2 carries the last argument, 3, and the command bytes follow the eight words unchanged.
TEST(LinkRequest, PtzBytes) {
  const Bytes cmd = Hex("FF 01 00 08 00 20 29 00");
  const Bytes p = BuildPtzBytesRequest(MakeBanner("KPXM PACKET1.42"), cmd, 3);
  EXPECT_EQ(ToHex(p), ToHex(Hex(Packet(kB142,
                                       "44000000 03000000 37100000 02000000 08000000 03000000 00000000 00000000 "
                                       "00000000 00000000 00000000 FF010008 00202900"))));
  // A full slot fits; more than one slot is refused.
  EXPECT_EQ(BuildPtzBytesRequest(LinkBanner{}, Bytes(32, 0xAB), 1).size(), 92u);
  // One byte over the slot gives an empty result, not a shortened command. An empty command is
  // still a valid packet of 60 bytes without payload.
  EXPECT_TRUE(BuildPtzBytesRequest(LinkBanner{}, Bytes(33, 0xAB), 1).empty());
  EXPECT_EQ(BuildPtzBytesRequest(LinkBanner{}, {}, 1).size(), 60u);
}

TEST(LinkRequest, SetupRequest) {
  EXPECT_EQ(ToHex(BuildSetupRequest(MakeBanner("KPXM PACKET1.42"))),
            ToHex(Hex(Packet(kB142,
                             "3C000000 03000000 57100000 01000000 00000000 00000000 00000000 00000000 "
                             "00000000 00000000 00000000"))));
}

// The results follow the last two characters read as a number, whatever stands before them, as
// "XY99" shows. 41 gives 1, 42 gives 2, and 44, 0 or 45 and up give 3; 43, 40 and text too short
// for two digits give 0.
TEST(LinkVersion, FromBanner) {
  struct Case {
    const char* banner;
    int version;
  };
  const Case cases[] = {
      {"KPXM PACKET1.41", 1},
      {"kpxm packet1.41", 1},
      {"KPXM PACKET1.42", 2},
      {"Kpxm Packet1.42", 2},
      {"KPXM PACKET1.44", 3},
      {"KPXM PACKET1.00", 3},
      {"KPXM PACKET1.47", 3},
      {"KPXM PACKET1.45", 3},
      {"KPXM PACKET1.99", 3},
      {"KPXM PACKET1.43", 0},
      {"KPXM PACKET1.40", 0},
      {"KPXM PACKET1.4", 0},
      {"KPXM PACKET1.5x", 0},  // "5" alone is below 45
      {"XY99", 3},
      {"", 0},
      {"9", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkVersionFromBanner(MakeBanner(c.banner)), c.version) << c.banner;
  // A banner without any zero byte reads only its 16 bytes.
  LinkBanner full;
  // With no zero to stop at, the reader has to stop at the array's end; the last two characters
  // then read 77, which is above 45.
  full.fill('7');
  EXPECT_EQ(LinkVersionFromBanner(full), 3);
}

TEST(LinkReply, AcceptanceByClassAndLength) {
  struct Case {
    std::string hex;
    ReplyCheck check;
  };
  const std::string body32(64, '0');
  // Banner and length make 20 bytes. Each case adds class and command for 28, and body32 adds 32
  // zero bytes, which reaches the 60 a full packet needs.
  const std::string hdr = std::string(kB142) + "3C000000";
  // The first three bytes are judged before the size: a lone "KPX" is Ignored, while an empty
  // buffer is NotPacket. After that a packet needs 60 bytes and a class from 1 to 3.
  const Case cases[] = {
      {hdr + "01000000 12100000" + body32, ReplyCheck::Accepted},
      {hdr + "02000000 02100000" + body32, ReplyCheck::Accepted},
      {hdr + "03000000 52100000" + body32, ReplyCheck::Accepted},
      {hdr + "00000000 12100000" + body32, ReplyCheck::Ignored},
      {hdr + "04000000 12100000" + body32, ReplyCheck::Ignored},
      {hdr + "01000000 12100000" + std::string(44, '0'), ReplyCheck::Ignored},  // 50 bytes
      // Only "KPX" at the first byte starts a packet.
      {"4B5058 00" + std::string(110, '0'), ReplyCheck::Ignored},
      {"0102 4B5058 00" + std::string(106, '0'), ReplyCheck::NotPacket},
      {"414141414141 4B5058 11111111111111 3C000000 01000000 12100000" + body32, ReplyCheck::NotPacket},
      {"00 4B5058" + std::string(112, '1') + body32, ReplyCheck::NotPacket},
      {"4B50 00 58" + std::string(112, '1') + body32, ReplyCheck::NotPacket},
      {"4B504D" + std::string(114, '1') + body32, ReplyCheck::NotPacket},
      {"", ReplyCheck::NotPacket},
      {"4B5058", ReplyCheck::Ignored},
  };
  for (const Case& c : cases) {
    const Bytes b = Hex(c.hex);
    EXPECT_EQ(CheckReply(b), c.check) << c.hex;
  }
}

TEST(LinkReply, HeaderBodyAndPayloadLength) {
  // The length field says 40 although 60 bytes are present. The packet is still accepted, so
  // acceptance goes by the bytes received and not by this field.
  const Bytes b = Hex(std::string(kB142) +
                      "28000000 01000000 12100000 "
                      "11000000 22000000 33000000 00000000 44000000 FFFF0000 00000000 00000000");
  LinkPacketHeader h;
  LinkPacketBody body;
  ASSERT_EQ(CheckReply(b, &h, &body), ReplyCheck::Accepted);
  EXPECT_EQ(BannerText(h.banner), "KPXM PACKET1.42");
  EXPECT_EQ(h.length, 40u);
  EXPECT_EQ(h.packetClass, 1u);
  EXPECT_EQ(h.command, CMD_LIVE_FRAME);
  EXPECT_EQ(PayloadLength(h), 0u);  // length 40: no payload
  // The distinct word values show where each field comes from: word 0 is the play position, word 3
  // the channel, word 4 the record position and word 5 the channel mask.
  const LiveFrameReply live = ReadLiveFrameReply(body);
  EXPECT_EQ(live.playPosition, 0x11u);
  EXPECT_EQ(live.channel, 0);  // word 3 = 0 is channel 0 too
  EXPECT_EQ(live.recordPosition, 0x44u);
  EXPECT_EQ(live.channelMask, 0xFFFFu);

  struct Len {
    std::uint32_t length, payload;
  };
  // The payload is the length less 60, held at 0 for shorter lengths; unsigned arithmetic would
  // otherwise turn 59 into 0xFFFFFFFF. There is no upper cap: 0xFFFFFFFF gives 0xFFFFFFC3.
  for (const Len& l : {Len{0, 0}, Len{59, 0}, Len{60, 0}, Len{61, 1}, Len{20060, 20000}, Len{0xFFFFFFFF, 0xFFFFFFC3}}) {
    LinkPacketHeader x;
    x.length = l.length;
    EXPECT_EQ(PayloadLength(x), l.payload) << l.length;
  }
  EXPECT_FALSE(ParseLinkHeader(Bytes(27, 0), h));
  // The body parser takes the whole packet, header included, so it needs 60 bytes and not just the
  // 32 of the words.
  EXPECT_FALSE(ParseLinkBody(Bytes(59, 0), body));
}

TEST(LinkReply, LiveFrameChannel) {
  struct Case {
    std::uint32_t word3;
    int channel;
  };
  // Word 3 counts channels from 1 and the result counts from 0. A 0 also maps to channel 0, where
  // plain subtraction would give -1.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{16, 15}}) {
    LinkPacketBody b;
    b.words[3] = c.word3;
    EXPECT_EQ(ReadLiveFrameReply(b).channel, c.channel) << c.word3;
  }
}

TEST(LinkReply, LoginReply) {
  struct Case {
    std::uint32_t w0, w1;
    bool accepted, keyLock, feature;
    std::uint32_t channels;
  };
  // In word 0, bit 0 is acceptance, bit 31 the key lock and bit 30 the feature flag, each read
  // alone: 0xFFFFFFFE is refused yet has both flags. For the channel count only the low byte of
  // word 1 matters, so 0x110 gives 16 like 0x10. 0x16 also gives 16, 8 and 1 stand for themselves,
  // and other values such as 0, 2, 0x15 or 0x61 fall back to 4.
  const Case cases[] = {
      {0x00000001, 0x10, true, false, false, 16},  {0x80000001, 0x08, true, true, false, 8},
      {0x00000000, 0x01, false, false, false, 1},  {0x40000001, 0x04, true, false, true, 4},
      {0x00000003, 0x00, true, false, false, 4},   {0x00000001, 0x16, true, false, false, 16},
      {0x00000001, 0x110, true, false, false, 16}, {0xFFFFFFFE, 0x02, false, true, true, 4},
      {0x00000001, 0x116, true, false, false, 16}, {0x00000001, 0x61, true, false, false, 4},
      {0x00000001, 0x15, true, false, false, 4},
  };
  for (const Case& c : cases) {
    LinkPacketBody b;
    b.words[0] = c.w0;
    b.words[1] = c.w1;
    const LoginReply r = ReadLoginReply(b);
    EXPECT_EQ(r.accepted, c.accepted) << std::hex << c.w0;
    EXPECT_EQ(r.keyLock, c.keyLock) << std::hex << c.w0;
    EXPECT_EQ(r.featureFlag, c.feature) << std::hex << c.w0;
    EXPECT_EQ(r.channelCount, c.channels) << std::hex << c.w1;
  }
}

TEST(LinkReply, RangePlayFrameAndPlayReplies) {
  const Bytes raw = Hex(std::string(kB142) +
                        "3C000000 01000000 62100000 "
                        "00000000 00000000 01011400 00000C00 1F0C1C00 003B1700 00000000 00000000");
  LinkPacketBody body;
  // A null header pointer is allowed when only the body is wanted.
  ASSERT_EQ(CheckReply(raw, nullptr, &body), ReplyCheck::Accepted);
  const RangeReply r = ReadRangeReply(body);
  // The range sits in words 2 to 5, start before end and date before time; 01011400 on the wire is
  // 0x00140101.
  EXPECT_EQ(r.startDate, 0x00140101u);
  EXPECT_EQ(r.startTime, 0x000C0000u);
  EXPECT_EQ(r.endDate, 0x001C0C1Fu);
  EXPECT_EQ(r.endTime, 0x00173B00u);

  struct Case {
    std::uint32_t w3;
    bool frame;
    int status;
  };
  // The status is the low byte of word 3, so 0x105 reads as 5. Of these values only 1 means that a
  // frame is present; another nonzero status does not.
  for (const Case& c : {Case{1, true, 1}, Case{0, false, 0}, Case{3, false, 3}, Case{0x105, false, 5}}) {
    LinkPacketBody b;
    b.words = {7, 8, 0, c.w3, 9};
    const PlayFrameReply p = ReadPlayFrameReply(b);
    EXPECT_EQ(p.hasFrame, c.frame) << c.w3;
    EXPECT_EQ(p.status, c.status) << c.w3;
    EXPECT_EQ(p.frameTime0, 7u);
    EXPECT_EQ(p.frameTime1, 8u);
    EXPECT_EQ(p.playPosition, 9u);
  }
  LinkPacketBody b;
  // Acceptance needs exactly 1, so 2 is a refusal even though it is not zero. The stop result is
  // word 0 handed back as it is.
  for (std::uint32_t w0 : {0u, 1u, 2u}) {
    b.words[0] = w0;
    EXPECT_EQ(PlayFromAccepted(b), w0 == 1);
    EXPECT_EQ(PlayStopResult(b), w0);
  }
}

}  // namespace
