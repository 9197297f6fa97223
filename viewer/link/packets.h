// Packets between the viewer and the DVR: a 28-byte header, a 32-byte body of
// eight words (the login request carries a 272-byte login body instead) and
// an optional payload. All integers 32-bit little-endian.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace viewer {

constexpr std::size_t kLinkHeaderSize = 28;
constexpr std::size_t kLinkBodySize = 32;
constexpr std::size_t kLinkPacketSize = kLinkHeaderSize + kLinkBodySize;  // 60
constexpr std::size_t kLoginBodySize = 272;
constexpr std::size_t kLoginUserIdSize = 128;
constexpr std::size_t kLoginPasswordSize = 144;
constexpr std::size_t kLoginRequestSize = kLinkHeaderSize + kLoginBodySize;  // 300
constexpr std::size_t kLinkSendBufferSize = 1024;
constexpr std::size_t kPtzSlotSize = 32;  // one PtzCommandSlot
constexpr std::size_t kBannerSize = 16;

// Packet classes.
constexpr std::uint32_t kPacketClassRequest = 1;
constexpr std::uint32_t kPacketClassLogin = 2;
constexpr std::uint32_t kPacketClassSetup = 3;

// Command codes.
constexpr std::uint32_t CMD_LOGIN = 0x1001;
constexpr std::uint32_t CMD_LOGIN_REPLY = 0x1002;
constexpr std::uint32_t CMD_LIVE_REQUEST = 0x1011;
constexpr std::uint32_t CMD_LIVE_FRAME = 0x1012;
constexpr std::uint32_t CMD_LOGOUT = 0x1013;
constexpr std::uint32_t CMD_LOGOUT_REPLY = 0x1014;
constexpr std::uint32_t CMD_PTZ_BYTES = 0x1037;
constexpr std::uint32_t CMD_EVENTLOG_REQUEST = 0x1041;
constexpr std::uint32_t CMD_EVENTLOG_DATA = 0x1042;
constexpr std::uint32_t CMD_REQUEST_1043 = 0x1043;
constexpr std::uint32_t CMD_REPLY_1052 = 0x1052;
constexpr std::uint32_t CMD_SETUP_REQUEST = 0x1057;
constexpr std::uint32_t CMD_RANGE_REQUEST = 0x1061;
constexpr std::uint32_t CMD_RANGE_REPLY = 0x1062;
constexpr std::uint32_t CMD_DISCONNECTED = 0x1072;
constexpr std::uint32_t CMD_PLAY_NEXT = 0x1111;
constexpr std::uint32_t CMD_PLAY_FRAME = 0x1112;
constexpr std::uint32_t CMD_PLAY_FROM = 0x1113;
constexpr std::uint32_t CMD_PLAY_FROM_REPLY = 0x1114;
constexpr std::uint32_t CMD_PLAY_STOP = 0x1115;
constexpr std::uint32_t CMD_PLAY_STOP_REPLY = 0x1116;
constexpr std::uint32_t CMD_REQUEST_2221 = 0x2221;
constexpr std::uint32_t CMD_PTZ_COMMAND = 0x5001;
constexpr std::uint32_t CMD_KEEPALIVE = 0xFFFF0000u;

// Banners: 16 bytes of ANSI text, NUL-terminated, zero-filled.
using LinkBanner = std::array<char, kBannerSize>;
constexpr std::string_view kBanner100 = "KPXM PACKET1.00";
constexpr std::string_view kBanner141 = "KPXM PACKET1.41";
constexpr std::string_view kBanner142 = "KPXM PACKET1.42";
constexpr std::string_view kBanner144 = "KPXM PACKET1.44";
constexpr std::string_view kBannerFamilyStart = "KPX";
LinkBanner MakeBanner(std::string_view text);           // cut to 15 characters
std::string_view BannerText(const LinkBanner& banner);  // up to the first zero

struct LinkPacketHeader {
  LinkBanner banner{};
  std::uint32_t length = 0;
  std::uint32_t packetClass = 0;
  std::uint32_t command = 0;
};

struct LinkPacketBody {
  std::array<std::uint32_t, 8> words{};
};

// Header and body from the start of a packet; false when the bytes are
// fewer than the part read.
bool ParseLinkHeader(std::span<const std::uint8_t> bytes, LinkPacketHeader& out);
bool ParseLinkBody(std::span<const std::uint8_t> bytes, LinkPacketBody& out);

// Bytes start a packet when the banner's first letters "KPX" are their first bytes.
bool StartsLinkPacket(std::span<const std::uint8_t> chunk);

// How a received packet (the framer's whole packet) is taken.
enum class ReplyCheck { NotPacket, Ignored, Accepted };
// Accepted: it starts a packet, holds at least 60 bytes and its class is 1..3;
// a shorter reply or another class is ignored.
ReplyCheck CheckReply(std::span<const std::uint8_t> chunk, LinkPacketHeader* header = nullptr,
                      LinkPacketBody* body = nullptr);
// Payload bytes announced by a header: length - 60, 0 when below.
std::uint32_t PayloadLength(const LinkPacketHeader& h);

// The DVR's protocol version, named by the banner of its login reply.
enum LinkVersion : std::uint8_t {
  LINK_VERSION_UNKNOWN = 0,
  LINK_VERSION_141 = 1,
  LINK_VERSION_142 = 2,
  LINK_VERSION_144 = 3,  // 1.44, 1.00 and every later one
};

// The DVR's protocol version from the login reply's banner.
LinkVersion LinkVersionFromBanner(const LinkBanner& banner);

// The request selector of CDvrLink::SendRequest.
enum LinkOp : std::uint8_t {
  LINK_OP_LOGIN = 1,
  LINK_OP_LIVE = 2,
  LINK_OP_EVENTLOG = 4,
  LINK_OP_LOGOUT = 8,
  LINK_OP_1043 = 9,
  LINK_OP_KEEPALIVE = 100,
  LINK_OP_RANGE = 102,
  LINK_OP_PLAY_NEXT = 103,
  LINK_OP_PLAY_FROM = 104,
  LINK_OP_PLAY_STOP = 105,
  LINK_OP_2221 = 106,
};

// LinkState the setup request sets (and saves).
constexpr std::uint8_t kLinkStateSetup = 10;

// What a LinkOp sends and what it does to the link's state.
struct LinkOpInfo {
  std::uint32_t command = 0;
  std::uint32_t packetClass = 0;
  std::uint32_t length = 0;
  bool setsState = false;      // LinkState becomes the op itself
  bool savesState = false;     // the state before is saved first
  bool clearsPayload = false;  // the payload being assembled is cleared
};
std::optional<LinkOpInfo> LookupLinkOp(std::uint8_t op);

// Values some requests carry.
struct LinkRequestValues {
  std::string_view userId;    // UTF-8
  std::string_view password;  // UTF-8
  std::uint32_t liveScale = 1;
  std::uint32_t playDate = 0;  // PackedDate
  std::uint32_t playTime = 0;  // PlayTimeWord
  std::uint32_t playMode = 0;  // PlayModeWord
};

// The 272-byte body of the login request: user id and password in
// Windows-1252 ("#" for a character without a form), each NUL-terminated
// and cut to fit its field.
struct LoginBody {
  std::array<std::uint8_t, kLoginUserIdSize> userId{};
  std::array<std::uint8_t, kLoginPasswordSize> password{};
  // The body as it goes on the wire.
  std::array<std::uint8_t, kLoginBodySize> Bytes() const;
};
static_assert(kLoginUserIdSize + kLoginPasswordSize == kLoginBodySize);

LoginBody BuildLoginBody(std::string_view userId, std::string_view password);

// The bytes of a request. `stored` is the banner of the last login reply
// (zero before one). Empty for a LinkOp that is not in the table.
std::vector<std::uint8_t> BuildLinkRequest(std::uint8_t op, const LinkBanner& stored, const LinkRequestValues& values);
// CMD_PTZ_BYTES with up to 32 camera-protocol bytes; empty when more.
std::vector<std::uint8_t> BuildPtzBytesRequest(const LinkBanner& stored, std::span<const std::uint8_t> bytes,
                                               std::uint32_t baudIndex);
// DvrPtzAction, word 1 of CMD_PTZ_COMMAND.
enum DvrPtzAction : std::uint32_t {
  PTZ_ACTION_UP = 0,
  PTZ_ACTION_UP_RIGHT = 1,
  PTZ_ACTION_RIGHT = 2,
  PTZ_ACTION_DOWN_RIGHT = 3,
  PTZ_ACTION_DOWN = 4,
  PTZ_ACTION_DOWN_LEFT = 5,
  PTZ_ACTION_LEFT = 6,
  PTZ_ACTION_UP_LEFT = 7,
  PTZ_ACTION_FOCUS_FAR = 10,
  PTZ_ACTION_FOCUS_NEAR = 11,
  PTZ_ACTION_ZOOM_IN = 12,
  PTZ_ACTION_ZOOM_OUT = 13,
  PTZ_ACTION_STOP = 22,
};
// CMD_PTZ_COMMAND, always with the banner "KPXM PACKET1.00".
std::vector<std::uint8_t> BuildPtzCommandRequest(std::uint32_t cameraAddress, std::uint32_t action);
std::vector<std::uint8_t> BuildSetupRequest(const LinkBanner& stored);

// Readings of reply bodies.
struct LoginReply {
  bool accepted = false;           // word 0 bit 0
  bool keyLock = false;            // word 0 bit 31
  bool featureFlag = false;        // word 0 bit 30, no effect
  std::uint32_t channelCount = 4;  // 1, 8, 16 as they are, 0x16 as 16; anything else 4
};
// Channel count code sixteen as the model codes write it.
constexpr std::uint32_t kLoginChannels16Hex = 0x16;
LoginReply ReadLoginReply(const LinkPacketBody& body);

struct LiveFrameReply {
  std::uint32_t playPosition = 0;    // word 0
  std::uint8_t channel = 0;          // word 3 - 1, 0 for word 3 = 0
  std::uint32_t recordPosition = 0;  // word 4
  std::uint32_t channelMask = 0;     // word 5
};
LiveFrameReply ReadLiveFrameReply(const LinkPacketBody& body);

struct RangeReply {
  std::uint32_t startDate = 0, startTime = 0, endDate = 0, endTime = 0;  // words 2..5
};
RangeReply ReadRangeReply(const LinkPacketBody& body);

struct PlayFrameReply {
  bool hasFrame = false;           // word 3 = 1
  std::uint32_t frameTime0 = 0;    // word 0 (PlayFrameTime)
  std::uint32_t frameTime1 = 0;    // word 1
  std::uint32_t playPosition = 0;  // word 4
  std::uint8_t status = 0;         // low byte of word 3 when no frame
};
PlayFrameReply ReadPlayFrameReply(const LinkPacketBody& body);

constexpr bool PlayFromAccepted(const LinkPacketBody& body) { return body.words[0] == 1; }
// Word 0 of CMD_PLAY_STOP_REPLY: 1 stopped, 2 play error, else nothing.
constexpr std::uint32_t PlayStopResult(const LinkPacketBody& body) { return body.words[0]; }

}  // namespace viewer
