/*
 * Builds the requests sent to the DVR and takes its replies apart. Each builder ends in
 * MakePacket, which writes the banner, length, class and command and then eight 32-bit words;
 * BuildLinkRequest first gets those header values from LookupLinkOp. On the way back CheckReply
 * decides whether a chunk is a usable packet, and the Read functions then pick fields out of the
 * words by position. They don't look at the command, so the caller has to choose the reader that
 * fits the reply. Nothing is kept between calls.
 */
#include "viewer/link/packets.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/bytes.h"
#include "platform/core/text.h"

namespace viewer {

namespace {

std::vector<std::uint8_t> MakePacket(const LinkBanner& banner, std::uint32_t length, std::uint32_t packetClass,
                                     std::uint32_t command, const std::array<std::uint32_t, 8>& words) {
  // The buffer starts with room for the header and all eight words even when length is smaller;
  // the resize below then cuts it to the length the header announces.
  std::vector<std::uint8_t> p(std::max<std::size_t>(length, kLinkPacketSize), 0);
  plat::ByteWriter w(p);
  w.Bytes(banner.data(), kBannerSize);
  w.U32(length);
  w.U32(packetClass);
  w.U32(command);
  for (const std::uint32_t word : words) w.U32(word);
  p.resize(length);
  return p;
}

// Windows-1252 into a fixed field, cut so that the terminating zero fits.
void PutAnsiField(std::uint8_t* field, std::size_t size, std::string_view utf8) {
  const std::string ansi = plat::Utf8ToAnsi(utf8, '#');
  // A field of 10 bytes takes at most 9 of text. The size must be at least 1, or the subtraction
  // wraps.
  const std::size_t n = std::min(ansi.size(), size - 1);
  std::copy_n(ansi.data(), n, field);
  std::fill(field + n, field + size, std::uint8_t(0));
}

bool EqualsBannerNoCase(std::string_view a, std::string_view b) { return plat::EqualsNoCase(a, b); }

}  // namespace

LinkBanner MakeBanner(std::string_view text) {
  // The array starts as zeros and at most kBannerSize - 1 characters are copied, so the last byte
  // stays zero.
  LinkBanner b{};
  std::copy_n(text.data(), std::min(text.size(), kBannerSize - 1), b.begin());
  return b;
}

// The view points into the banner and must not outlive it. A received banner without a zero yields
// the whole field.
std::string_view BannerText(const LinkBanner& banner) {
  const auto end = std::find(banner.begin(), banner.end(), '\0');
  return std::string_view(banner.data(), std::size_t(end - banner.begin()));
}

bool ParseLinkHeader(std::span<const std::uint8_t> bytes, LinkPacketHeader& out) {
  plat::ByteReader r(bytes);
  if (!r.Has(kLinkHeaderSize)) return false;
  r.Bytes(out.banner.data(), kBannerSize);
  out.length = r.U32();
  out.packetClass = r.U32();
  out.command = r.U32();
  return true;
}

// Takes the packet from its first byte, not from its body, since it skips the header itself. On
// short input out is left as it was.
bool ParseLinkBody(std::span<const std::uint8_t> bytes, LinkPacketBody& out) {
  plat::ByteReader r(bytes);
  if (!r.Has(kLinkPacketSize)) return false;
  r.Skip(kLinkHeaderSize);
  for (std::uint32_t& word : out.words) word = r.U32();
  return true;
}

bool StartsLinkPacket(std::span<const std::uint8_t> chunk) {
  return chunk.size() >= kBannerFamilyStart.size() &&
         std::equal(kBannerFamilyStart.begin(), kBannerFamilyStart.end(), chunk.begin());
}

// Ignored means the banner start matched but the chunk is too short or its class is outside 1 to
// 3. Both outputs may be null, and they are written only when the result is Accepted.
ReplyCheck CheckReply(std::span<const std::uint8_t> chunk, LinkPacketHeader* header, LinkPacketBody* body) {
  if (!StartsLinkPacket(chunk)) return ReplyCheck::NotPacket;
  if (chunk.size() < kLinkPacketSize) return ReplyCheck::Ignored;
  LinkPacketHeader h;
  ParseLinkHeader(chunk, h);
  if (h.packetClass < 1 || h.packetClass > 3) return ReplyCheck::Ignored;
  if (header) *header = h;
  if (body) ParseLinkBody(chunk, *body);
  return ReplyCheck::Accepted;
}

std::uint32_t PayloadLength(const LinkPacketHeader& h) {
  // The header's length counts the header and words too. Comparing first keeps the unsigned
  // subtraction from wrapping on a shorter length.
  return h.length > kLinkPacketSize ? h.length - std::uint32_t(kLinkPacketSize) : 0;
}

LinkVersion LinkVersionFromBanner(const LinkBanner& banner) {
  const std::string_view text = BannerText(banner);
  if (EqualsBannerNoCase(text, kBanner141)) return LINK_VERSION_141;
  if (EqualsBannerNoCase(text, kBanner142)) return LINK_VERSION_142;
  if (EqualsBannerNoCase(text, kBanner144) || EqualsBannerNoCase(text, kBanner100)) return LINK_VERSION_144;
  // Later versions: the last two characters as a number, leading digits only.
  if (text.size() >= 2) {
    int value = 0;
    for (char c : text.substr(text.size() - 2)) {
      // The cast matters because a banner byte of 0x80 or more may be a negative char, which
      // isdigit must not be given.
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      value = value * 10 + (c - '0');
    }
    // An ending of 46 gives 46 and passes; 7x stops after the 7 and x7 stays 0, so both end as
    // unknown.
    if (value >= 45) return LINK_VERSION_144;
  }
  return LINK_VERSION_UNKNOWN;
}

// BuildLinkRequest uses the command, class and length; the three flags don't affect the bytes it
// builds. A new op needs a row here, and also a case there if its words are not all zero.
std::optional<LinkOpInfo> LookupLinkOp(std::uint8_t op) {
  constexpr auto R = kPacketClassRequest;
  constexpr std::uint32_t L = kLinkPacketSize;
  switch (op) {
    case LINK_OP_LOGIN: return LinkOpInfo{CMD_LOGIN, kPacketClassLogin, kLoginRequestSize, true, false, false};
    case LINK_OP_LIVE: return LinkOpInfo{CMD_LIVE_REQUEST, R, L, true, false, true};
    case LINK_OP_EVENTLOG: return LinkOpInfo{CMD_EVENTLOG_REQUEST, R, L, true, false, true};
    case LINK_OP_LOGOUT: return LinkOpInfo{CMD_LOGOUT, R, L, false, false, true};
    case LINK_OP_1043: return LinkOpInfo{CMD_REQUEST_1043, R, L, false, false, true};
    case LINK_OP_KEEPALIVE: return LinkOpInfo{CMD_KEEPALIVE, R, L, false, false, false};
    case LINK_OP_RANGE: return LinkOpInfo{CMD_RANGE_REQUEST, R, L, true, false, false};
    case LINK_OP_PLAY_NEXT: return LinkOpInfo{CMD_PLAY_NEXT, R, L, true, true, true};
    case LINK_OP_PLAY_FROM: return LinkOpInfo{CMD_PLAY_FROM, R, L, true, true, true};
    case LINK_OP_PLAY_STOP: return LinkOpInfo{CMD_PLAY_STOP, R, L, true, true, true};
    case LINK_OP_2221: return LinkOpInfo{CMD_REQUEST_2221, R, L, false, false, false};
    default: return std::nullopt;
  }
}

std::array<std::uint8_t, kLoginBodySize> LoginBody::Bytes() const {
  std::array<std::uint8_t, kLoginBodySize> out{};
  std::copy(userId.begin(), userId.end(), out.begin());
  // The password starts at a fixed offset, however short the user ID is.
  std::copy(password.begin(), password.end(), out.begin() + kLoginUserIdSize);
  return out;
}

LoginBody BuildLoginBody(std::string_view userId, std::string_view password) {
  LoginBody body;
  PutAnsiField(body.userId.data(), kLoginUserIdSize, userId);
  PutAnsiField(body.password.data(), kLoginPasswordSize, password);
  return body;
}

std::vector<std::uint8_t> BuildLinkRequest(std::uint8_t op, const LinkBanner& stored, const LinkRequestValues& v) {
  const std::optional<LinkOpInfo> entry = LookupLinkOp(op);
  if (!entry) return {};
  if (op == LINK_OP_LOGIN) {
    // Login goes out under kBanner100 and ignores the stored banner.
    std::vector<std::uint8_t> p =
        MakePacket(MakeBanner(kBanner100), entry->length, entry->packetClass, entry->command, {});
    const auto body = BuildLoginBody(v.userId, v.password).Bytes();
    // The login body overlays the zero words right after the header, so kLoginRequestSize must
    // cover the header plus kLoginBodySize.
    std::copy(body.begin(), body.end(), p.begin() + kLinkHeaderSize);
    return p;
  }
  std::array<std::uint32_t, 8> w{};
  switch (op) {
    // A larger scale sends a smaller number: 3 sends 8. The word is unsigned, so a scale above 11
    // would wrap.
    case LINK_OP_LIVE: w = {1, 1, 15, 11 - v.liveScale}; break;
    case LINK_OP_EVENTLOG: w = {1}; break;
    case LINK_OP_PLAY_NEXT: w = {0, 0, 15, 1}; break;
    case LINK_OP_PLAY_FROM: w = {15, v.playDate, v.playTime, v.playMode}; break;
    // The remaining ops send eight zero words.
    default: break;
  }
  return MakePacket(stored, entry->length, entry->packetClass, entry->command, w);
}

std::vector<std::uint8_t> BuildPtzBytesRequest(const LinkBanner& stored, std::span<const std::uint8_t> bytes,
                                               std::uint32_t baudIndex) {
  // Too many bytes give an empty vector; nothing is cut to fit.
  if (bytes.size() > kPtzSlotSize) return {};
  const auto n = std::uint32_t(bytes.size());
  std::vector<std::uint8_t> p =
      MakePacket(stored, std::uint32_t(kLinkPacketSize) + n, kPacketClassSetup, CMD_PTZ_BYTES, {2, n, baudIndex});
  std::copy(bytes.begin(), bytes.end(), p.begin() + kLinkPacketSize);
  return p;
}

std::vector<std::uint8_t> BuildPtzCommandRequest(std::uint32_t cameraAddress, std::uint32_t action) {
  return MakePacket(MakeBanner(kBanner100), kLinkPacketSize, kPacketClassRequest, CMD_PTZ_COMMAND,
                    {cameraAddress, action, 5, 10});
}

std::vector<std::uint8_t> BuildSetupRequest(const LinkBanner& stored) {
  return MakePacket(stored, kLinkPacketSize, kPacketClassSetup, CMD_SETUP_REQUEST, {1, 0});
}

LoginReply ReadLoginReply(const LinkPacketBody& body) {
  LoginReply r;
  const std::uint32_t w0 = body.words[0];
  // The flags are independent bits: 0x80000001 is accepted with the key lock on.
  r.accepted = (w0 & 1u) != 0;
  r.keyLock = (w0 & 0x80000000u) != 0;
  r.featureFlag = (w0 & 0x40000000u) != 0;
  // Only the low byte counts, so 0x0108 reads as 8. Any unlisted code, 0 included, falls back to 4
  // channels.
  const std::uint32_t code = body.words[1] & 0xFFu;
  // The DVR writes sixteen either plainly or as a model code does (0x16).
  if (code == 1 || code == 8)
    r.channelCount = code;
  else if (code == 16 || code == kLoginChannels16Hex)
    r.channelCount = 16;
  else
    r.channelCount = 4;
  return r;
}

LiveFrameReply ReadLiveFrameReply(const LinkPacketBody& body) {
  LiveFrameReply r;
  r.playPosition = body.words[0];
  // The DVR counts channels from 1, so 1 becomes 0 and 16 becomes 15. Zero also becomes 0; without
  // the test it would wrap to 255.
  r.channel = body.words[3] ? std::uint8_t(body.words[3] - 1) : 0;
  r.recordPosition = body.words[4];
  r.channelMask = body.words[5];
  return r;
}

RangeReply ReadRangeReply(const LinkPacketBody& body) {
  // The values are matched to RangeReply's members by order, so reordering those members changes
  // what each one holds.
  return {body.words[2], body.words[3], body.words[4], body.words[5]};
}

PlayFrameReply ReadPlayFrameReply(const LinkPacketBody& body) {
  PlayFrameReply r;
  // The whole word must be 1 for a frame, while status keeps just its low byte: 0x101 gives no
  // frame but status 1.
  r.hasFrame = body.words[3] == 1;
  r.frameTime0 = body.words[0];
  r.frameTime1 = body.words[1];
  r.playPosition = body.words[4];
  r.status = std::uint8_t(body.words[3] & 0xFFu);
  return r;
}

}  // namespace viewer
