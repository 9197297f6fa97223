// The framer alone: packets built from the byte table, fed in every split,
// after stray bytes, with short and hostile lengths.
#include "viewer/link/link_framer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/bytes.h"

using namespace viewer;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Header (banner, length, class, command), eight body words, then `payload`
// bytes counting up from `seed`. `length` 0 writes the true length.
Bytes Packet(std::uint32_t command, std::size_t payload = 0, std::uint8_t seed = 0, std::uint32_t length = 0,
             const char* banner = "KPXM PACKET1.42") {
  Bytes p(kLinkPacketSize + payload, 0);
  plat::ByteWriter w(p);
  w.Bytes(banner, std::strlen(banner));
  w.Seek(kBannerSize);
  w.U32(length ? length : std::uint32_t(p.size()));
  w.U32(1);
  w.U32(command);
  for (std::uint32_t i = 0; i < 8; ++i) w.U32(command + i);
  for (std::size_t i = 0; i < payload; ++i) p[kLinkPacketSize + i] = std::uint8_t(seed + i);
  return p;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Everything a framer makes of `stream` fed in pieces cut at `cuts`.
struct Outcome {
  std::vector<Bytes> packets;
  std::size_t tooLong = 0, dropped = 0;
};
Outcome FeedAll(LinkFramer& f, const Bytes& stream, const std::vector<std::size_t>& cuts = {}) {
  Outcome o;
  std::size_t from = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(stream.size());
  for (const std::size_t end : ends) {
    std::span<const std::uint8_t> in(stream.data() + from, end - from);
    from = end;
    for (int guard = 0; !in.empty(); ++guard) {
      const FrameResult r = f.Feed(in);
      EXPECT_LE(r.frameSize, in.size());
      if (guard > 100000) {
        ADD_FAILURE() << "the framer makes no progress";
        return o;
      }
      in = in.subspan(r.frameSize);
      switch (r.status) {
        case FrameStatus::Packet: o.packets.emplace_back(r.packet.begin(), r.packet.end()); break;
        case FrameStatus::Junk: break;
        case FrameStatus::TooLong: ++o.tooLong; break;
        case FrameStatus::Dropped: ++o.dropped; break;
        case FrameStatus::NeedMore: EXPECT_TRUE(in.empty()); break;
      }
    }
  }
  return o;
}

const Bytes kLive = Packet(0x1012, 300, 7);
const Bytes kRange = Packet(0x1062);
const Bytes kStop = Packet(0x1116, 0, 0);

TEST(LinkFramer, EverySplitGivesTheSamePackets) {
  const Bytes stream = Join({kLive, kRange, Packet(0x1042, 5000, 3), kStop});
  const std::vector<Bytes> want = {kLive, kRange, Packet(0x1042, 5000, 3), kStop};
  LinkFramer f;
  for (std::size_t k = 0; k <= stream.size(); ++k) {
    const Outcome o = FeedAll(f, stream, {k});
    ASSERT_EQ(o.packets, want) << "cut at " << k;
    ASSERT_FALSE(f.InPacket()) << k;
  }
  std::vector<std::size_t> bytewise;
  for (std::size_t k = 1; k < stream.size(); ++k) bytewise.push_back(k);
  EXPECT_EQ(FeedAll(f, stream, bytewise).packets, want);
}

// Stray bytes before a packet are dropped up to the next banner; the packet
// behind them comes out whole, however the bytes are cut.
TEST(LinkFramer, StrayBytesBeforeAPacketAreSkippedToTheNextBanner) {
  struct Case {
    const char* name;
    Bytes junk;
  };
  const auto filled = [](std::size_t n, std::uint8_t v) { return Bytes(n, v); };
  // "KPX" inside the first 28 bytes of the junk, not at its start.
  Bytes kpxInside = filled(20, 0x11);
  std::memcpy(kpxInside.data() + 6, "KPX", 3);
  kpxInside.push_back(0);
  const Case cases[] = {
      {"1 byte", filled(1, 0x00)},         {"2 bytes", filled(2, 0xFF)},
      {"3 bytes", filled(3, 0x41)},        {"27 bytes", filled(27, 0x20)},
      {"59 bytes", filled(59, 0x00)},      {"60 bytes", filled(60, 0x00)},
      {"61 bytes", filled(61, 0x01)},      {"a lone K", {'K'}},
      {"K P then junk", {'K', 'P', 0x00}}, {"K K", {'K', 'K'}},
      {"K P K", {'K', 'P', 'K'}},          {"KPX inside", kpxInside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = Join({kRange, c.junk, kLive, kStop});
    const std::vector<Bytes> want = {kRange, kLive, kStop};
    LinkFramer f;
    for (std::size_t k = 0; k <= stream.size(); k += 1) {
      const Outcome o = FeedAll(f, stream, {k});
      ASSERT_EQ(o.packets, want) << "cut at " << k;
      // A false banner is refused by its length, then skipped as junk.
      ASSERT_EQ(o.tooLong, c.junk == kpxInside ? 1u : 0u) << k;
    }
  }
}

// A reply shorter than header and body takes what its length says, at least
// its header, and the next packet is intact.
TEST(LinkFramer, ShortRepliesTakeTheirLengthAndNoMore) {
  struct Case {
    std::uint32_t length;
    std::size_t taken;
  };
  for (const Case c : {Case{28, 28}, Case{40, 40}, Case{59, 59}, Case{0, 28}, Case{10, 28}}) {
    SCOPED_TRACE(c.length);
    Bytes shortReply = Packet(0x1014, 0, 0, c.length ? c.length : 1);
    plat::WriteLe32At(shortReply, kBannerSize, c.length);
    shortReply.resize(c.taken);
    const Bytes stream = Join({shortReply, kLive});
    LinkFramer f;
    for (std::size_t k = 0; k <= stream.size(); ++k) {
      const Outcome o = FeedAll(f, stream, {k});
      ASSERT_EQ(o.packets, (std::vector<Bytes>{shortReply, kLive})) << k;
    }
  }
}

TEST(LinkFramer, LengthsAboveTheLimitAreRefused) {
  for (const std::uint32_t length : {std::uint32_t(kMaxReplyLength + 1), 0x7FFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    const Bytes hostile = Packet(0x1012, 0, 0, length);
    LinkFramer f;
    // Whole, and header cut in two: refused once the length is in, and the
    // next packet is found behind it.
    for (const std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(27)}) {
      const Outcome o = FeedAll(f, Join({hostile, kRange}), {cut});
      EXPECT_EQ(o.tooLong, 1u) << cut;
      EXPECT_EQ(o.packets.back(), kRange) << cut;
    }
  }
  // The limit itself is a length like any other: it waits for its bytes.
  LinkFramer f;
  const FrameResult r = f.Feed(Packet(0x1012, 0, 0, std::uint32_t(kMaxReplyLength)));
  EXPECT_EQ(r.status, FrameStatus::NeedMore);
  EXPECT_TRUE(f.InPacket());
}

TEST(LinkFramer, DropCurrentDropsOnlyAPayloadBeingGathered) {
  LinkFramer f;
  // Half a picture in: dropped whole, the next packet is kept.
  EXPECT_EQ(FeedAll(f, Bytes(kLive.begin(), kLive.begin() + 100)).packets.size(), 0u);
  f.DropCurrent();
  Outcome o = FeedAll(f, Join({Bytes(kLive.begin() + 100, kLive.end()), kRange}));
  EXPECT_EQ(o.dropped, 1u);
  EXPECT_EQ(o.packets, (std::vector<Bytes>{kRange}));
  // A packet without a payload, or one not begun, is not touched.
  FeedAll(f, Bytes(kRange.begin(), kRange.begin() + 40));
  f.DropCurrent();
  o = FeedAll(f, Join({Bytes(kRange.begin() + 40, kRange.end()), kStop}));
  EXPECT_EQ(o.packets, (std::vector<Bytes>{kRange, kStop}));
  f.DropCurrent();
  EXPECT_EQ(FeedAll(f, kLive).packets, (std::vector<Bytes>{kLive}));
}

}  // namespace
