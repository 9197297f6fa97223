// The fake DVR's playback mode, driven with raw packets over 127.0.0.1 and
// judged byte by byte against the packet and frame-record tables, so that
// the playback window's tests stand on a peer that is known to be right.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/bytes.h"
#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"

using namespace linktest;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::array<std::uint32_t, 8>;

constexpr std::uint32_t kLogin = 0x1001, kLoginReply = 0x1002, kLiveRequest = 0x1011, kLiveFrame = 0x1012,
                        kRangeRequest = 0x1061, kRangeReply = 0x1062, kDisconnected = 0x1072, kPlayNext = 0x1111,
                        kPlayFrame = 0x1112, kPlayFrom = 0x1113, kPlayFromReply = 0x1114, kPlayStop = 0x1115,
                        kPlayStopReply = 0x1116, kKeepAlive = 0xFFFF0000;

// A 60-byte packet as the table lays it out: banner, length, class, command, eight words.
Bytes Packet(std::uint32_t command, Words words, std::uint32_t length = 60, std::uint32_t klass = 1) {
  Bytes b(60, 0);
  std::memcpy(b.data(), "KPXM PACKET1.42", 15);
  plat::ByteWriter w(b);
  w.Seek(16);
  w.U32(length);
  w.U32(klass);
  w.U32(command);
  for (auto word : words) w.U32(word);
  return b;
}

Bytes PlayFrom(std::uint32_t date, std::uint32_t time, std::uint32_t mode) {
  return Packet(kPlayFrom, {15, date, time, mode});
}

// A viewer's end of the connection, with bounded waits.
class Client {
 public:
  explicit Client(unsigned port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) {
      int one = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool ok() const { return fd_ >= 0; }
  void Send(const Bytes& b) { ASSERT_EQ(write(fd_, b.data(), b.size()), ssize_t(b.size())); }

  // One whole packet by its length field; none when nothing came in time or the peer closed.
  std::optional<Bytes> Reply(int timeoutMs = 10000) {
    Bytes head;
    if (!Read(head, 28, timeoutMs)) return std::nullopt;
    const std::uint32_t length = plat::ReadLe32At(head, 16);
    if (length < 60 || length > (8u << 20)) return std::nullopt;
    Bytes rest;
    if (!Read(rest, length - 28, timeoutMs)) return std::nullopt;
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }
  // True when the peer closed the connection within the time.
  bool ClosedWithin(int timeoutMs) {
    Bytes sink;
    while (Read(sink, 1, timeoutMs)) sink.clear();
    return closed_;
  }

  Bytes Exchange(const Bytes& request) {
    Send(request);
    auto r = Reply();
    return r ? *r : Bytes{};
  }

 private:
  bool Read(Bytes& out, std::size_t n, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      std::uint8_t buf[65536];
      const ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) {
        closed_ = true;
        return false;
      }
      out.insert(out.end(), buf, buf + got);
    }
    return true;
  }
  int fd_ = -1;
  bool closed_ = false;
};

std::uint32_t Word(const Bytes& b, int i) { return b.size() >= 60 ? plat::ReadLe32At(b, 28 + 4 * i) : 0; }
std::uint32_t At(const Bytes& b, std::size_t off) { return b.size() >= off + 4 ? plat::ReadLe32At(b, off) : 0; }

// The first 60 bytes of a reply must be exactly these.
void ExpectHead(const Bytes& got, std::uint32_t command, Words words, std::uint32_t length = 60) {
  ASSERT_GE(got.size(), 60u);
  const Bytes want = Packet(command, words, length);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 60), want) << std::hex << "reply to command 0x" << command;
  EXPECT_EQ(got.size(), length);
}

// The JPEG 2000 codestream of a frame record, with every 4-byte group put back in order.
Bytes Codestream(const Bytes& payload) {
  const std::size_t n = At(payload, 60);
  if (payload.size() < 528 + n) return {};
  Bytes cs(payload.begin() + 528, payload.begin() + 528 + ((n + 3) & ~std::size_t(3)));
  for (std::size_t i = 0; i + 4 <= cs.size(); i += 4) std::reverse(cs.begin() + i, cs.begin() + i + 4);
  cs.resize(n);
  return cs;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> Pixel(int x, int y) const {
    const std::size_t at = (std::size_t(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

// Decoded by opj_decompress into a binary PPM.
std::optional<Picture> Decode(const Bytes& codestream) {
  plat::testing::TempFolder tmp{"corvane_pbfake"};
  const auto in = tmp.Path() / "p.j2k", out = tmp.Path() / "p.ppm";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(codestream.data()), codestream.size());
  if (!RunToEnd({"opj_decompress", "-quiet", "-i", in.string(), "-o", out.string()})) return std::nullopt;
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  Picture p;
  int maxval = 0;
  // Header fields, skipping the "#" comment lines the tool writes.
  auto field = [&f](auto& v) {
    while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
    f >> v;
  };
  field(magic);
  field(p.width);
  field(p.height);
  field(maxval);
  f.get();
  if (magic != "P6" || maxval != 255) return std::nullopt;
  p.rgb.resize(std::size_t(p.width) * p.height * 3);
  f.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  if (!f) return std::nullopt;
  return p;
}

// The 4-cell channel code, read from RGB pixels at the byte offsets of a 4-byte-a-pixel picture.
int ReadCode4(const Picture& p) {
  int channel = 0;
  for (const int offset : {3952, 4080, 4208, 4336}) {
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
      const int px = offset / 4 + i;
      const auto c = p.Pixel(px % p.width, px / p.width);
      sum += c[0] + c[1] + c[2];
    }
    channel = channel * 2 + (sum / 8 > 3 * 128);
  }
  return channel;
}

// The 27-group channel code of a second-generation picture, with the
// sixteen-channel table: bit 7 - g/2 is bright pixels 8 to 15 of even group g.
int ReadCode27Of16(const Picture& p) {
  int code = 0;
  for (int g = 0; g < 16; g += 2) {
    int sum = 0;
    for (int px = g * 16 + 8; px < g * 16 + 16; ++px) sum += p.Pixel(px % p.width, px / p.width)[2];
    if (sum / 8 > 128) code |= 1 << (7 - g / 2);
  }
  const int c = code & 0x1F;
  if (c < 8) return c;
  if (c >= 16 && c < 24) return 8 + (c - 16);
  return 0;
}

void ExpectColour(const std::array<int, 3>& got, const std::array<int, 3>& want, const char* where) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 8) << where << " component " << i;
}

class FakePlayback : public ::testing::Test {
 protected:
  void Start(const PlaybackScript& script) {
    if (!HaveTool("opj_compress")) GTEST_SKIP() << "opj_compress is not installed";
    peer_ = std::make_unique<FakeDvr>(script.Json());
    ASSERT_NE(peer_->port(), 0u) << "the fake DVR did not start";
    client_ = std::make_unique<Client>(peer_->port());
    ASSERT_TRUE(client_->ok());
  }
  // Waits (bounded) until the peer has logged n packets of a command.
  bool Logged(std::uint32_t command, std::size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (peer_->Count(command) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::unique_ptr<FakeDvr> peer_;
  std::unique_ptr<Client> client_;
};

// A recording over midnight into 29 February 2024: 23:59:58 to 00:00:03.
PlaybackScript LeapNight(std::vector<int> channels = {0, 5}) {
  PlaybackScript s;
  s.start = {2024, 2, 28, 23, 59, 58};
  s.end = {2024, 2, 29, 0, 0, 3};
  s.channels = std::move(channels);
  s.live = false;
  s.width = 64;
  s.height = 48;
  return s;
}
constexpr std::uint32_t kFeb28 = 0x07E8021C, kFeb29 = 0x07E8021D;

TEST_F(FakePlayback, AnswersLoginAndRangeWithTheRecordingsWords) {
  struct Case {
    std::uint32_t model;
    std::string extra;
    std::uint32_t loginWord0, channels;
  } cases[] = {
      {0x10004, "", 1, 4},
      {0x20008, "", 1, 8},
      {0x30016, R"("keylock": true)", 0x80000001, 16},
      {0x10016, R"("dvr_channels": 1, "login_accepted": false)", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto s = LeapNight();
    s.model = c.model;
    s.extra = c.extra;
    Start(s);
    if (IsSkipped()) return;
    ExpectHead(client_->Exchange(Packet(kLogin, {}, 60, 2)), kLoginReply, {c.loginWord0, c.channels});
    ExpectHead(client_->Exchange(Packet(kRangeRequest, {})), kRangeReply,
               {0, 0, kFeb28, 0x173B3A00, kFeb29, 0x00000300});
  }
}

TEST_F(FakePlayback, PlaysFromATimeOnlyInsideTheRecording) {
  struct Case {
    std::uint32_t date, time;
    bool accepted;
  } cases[] = {
      {kFeb28, 0x173B3A00, true},       // the first second
      {kFeb29, 0x00000300, true},       // the last second
      {kFeb29, 0x00000000, true},       // midnight inside
      {kFeb28, 0x173B3900, false},      // one second early
      {kFeb29, 0x00000400, false},      // one second late
      {kFeb28, 0x18000000, false},      // hour 24
      {kFeb28, 0x173C0000, false},      // minute 60
      {kFeb28, 0x173B3C00, false},      // second 60
      {0x07E8021E, 0x00000000, false},  // 30 February
      {0x07E80D01, 0x00000000, false},  // month 13
      {0x00000101, 0x00000000, false},  // year 0, which no calendar has
      {0, 0, false},                    // all zero
  };
  Start(LeapNight());
  if (IsSkipped()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.date << " " << c.time);
    ExpectHead(client_->Exchange(PlayFrom(c.date, c.time, 0x10200)), kPlayFromReply, {c.accepted ? 1u : 0u});
    // A refused request leaves nothing to play.
    const Bytes next = client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1}));
    EXPECT_EQ(Word(next, 3), c.accepted ? 1u : 2u);
  }
  const auto log = peer_->SentPlay();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "play_from");
  EXPECT_EQ(log[0].time, (std::array<int, 6>{2024, 2, 28, 23, 59, 58}));
  EXPECT_TRUE(log[0].accepted);
}

// Each next-frame request gets one frame: every channel at one time, then
// the time moved by the speed; the last frame carries the end's (or start's)
// exact time and the request after it a play status.
TEST_F(FakePlayback, PlaysForwardAndBackwardAtTheRequestedSpeedToTheEnds) {
  struct Case {
    const char* name;
    std::uint32_t date, time, mode;
    std::vector<int> seconds;  // expected frame times, as seconds after the start
    int status;                // after the last frame; -1: none expected
  } cases[] = {
      {"forward", kFeb28, 0x173B3A00, 0x10200, {0, 1, 2, 3, 4, 5}, 3},
      {"fast forward x4", kFeb28, 0x173B3A00, 0x40200, {0, 4, 5}, 3},
      {"forward from the end", kFeb29, 0x00000300, 0x10200, {5}, 3},
      {"backward", kFeb29, 0x00000100, 0x1010200, {3, 2, 1, 0}, 5},
      {"fast backward x3", kFeb29, 0x00000300, 0x1030200, {5, 2, 0}, 5},
      {"paused", kFeb29, 0x00000000, 0x200, {2, 2, 2}, -1},
  };
  Start(LeapNight({0, 5}));
  if (IsSkipped()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectHead(client_->Exchange(PlayFrom(c.date, c.time, c.mode)), kPlayFromReply, {1});
    for (const int sec : c.seconds) {
      // The frame times and play positions of the table, written out.
      static const std::uint32_t kTimeWords[6][2] = {{0x1C02, 0x1C173B3A}, {0x1C02, 0x1C173B3B}, {0x1C02, 0x1D000000},
                                                     {0x1C02, 0x1D000001}, {0x1C02, 0x1D000002}, {0x1C02, 0x1D000003}};
      const std::uint32_t position = std::uint32_t(sec) * 1000000 / 5;
      for (const int channel : {0, 5}) {
        const Bytes r = client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1}));
        ASSERT_GE(r.size(), 60u + 528u);
        ExpectHead(r, kPlayFrame, {kTimeWords[sec][0], kTimeWords[sec][1], 0, 1, position}, std::uint32_t(r.size()));
        const Bytes payload(r.begin() + 60, r.end());
        EXPECT_EQ(At(payload, 0), 0xFFFFFFFAu);
        EXPECT_EQ(At(payload, 4), 0x10004u);
        EXPECT_EQ(At(payload, 92), std::uint32_t(channel));
        EXPECT_EQ(At(payload, 188), 0xFFFF0000u);
        // The record's own date fields: year - 1996, month, day, hour, minute, second.
        const bool first = kTimeWords[sec][1] >> 24 == 0x1C;
        EXPECT_EQ(At(payload, 96), 28u);
        EXPECT_EQ(At(payload, 104), first ? 28u : 29u);
        EXPECT_EQ(At(payload, 116), kTimeWords[sec][1] & 0xFF);
        EXPECT_EQ((Bytes{payload[512], payload[513], payload[514], payload[515]}), (Bytes{0xF0, 0xFF, 0xFF, 0xFF}));
        const std::uint32_t length = At(payload, 60);
        EXPECT_GE(payload.size(), 528 + length);
        EXPECT_LT(payload.size(), 528 + length + 4);
        const Bytes cs = Codestream(payload);
        ASSERT_GE(cs.size(), 4u);
        EXPECT_EQ((Bytes{cs[0], cs[1], cs[2], cs[3]}), (Bytes{0xFF, 0x4F, 0xFF, 0x51}));
        EXPECT_EQ((Bytes{cs[cs.size() - 2], cs[cs.size() - 1]}), (Bytes{0xFF, 0xD9}));
      }
    }
    if (c.status >= 0) {
      for (int again = 0; again < 2; ++again)
        ExpectHead(client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1})), kPlayFrame, {0, 0, 0, std::uint32_t(c.status)});
    }
  }
  // The log names every frame sent, for tests that compare what a window shows.
  const auto frames = peer_->SentFrames();
  ASSERT_EQ(frames.size(), 2u * (6 + 3 + 1 + 4 + 3 + 3));
  EXPECT_EQ(frames[0].time, (std::array<int, 6>{2024, 2, 28, 23, 59, 58}));
  EXPECT_EQ(frames[0].channel, 0);
  EXPECT_EQ(frames[11].time, (std::array<int, 6>{2024, 2, 29, 0, 0, 3}));
  EXPECT_EQ(frames[11].channel, 5);
  EXPECT_EQ(frames[11].position, 1000000u);
}

// The pictures are real JPEG 2000 in the colours a test can look for: one
// channel, a CIF pair side by side or a quad group in reading order, the
// channel code of the record's channel painted on top.
TEST_F(FakePlayback, SendsPicturesOfTheChannelColoursWithTheirCode) {
  if (!HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress is not installed";
  struct Case {
    std::uint32_t model, flags;
    int columns, rows;
  } cases[] = {{0x10004, 0, 1, 1}, {0x10004, 1, 2, 1}, {0x10004, 2, 2, 2}, {0x20016, 0, 1, 1}, {0x30016, 2, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.model << " flags " << c.flags);
    auto s = LeapNight({4, 9});
    s.model = c.model;
    s.flags = c.flags;
    s.width = 352;
    s.height = 240;
    Start(s);
    if (IsSkipped()) return;
    ExpectHead(client_->Exchange(PlayFrom(kFeb28, 0x173B3A00, 0x10200)), kPlayFromReply, {1});
    for (const int channel : {4, 9}) {
      const Bytes r = client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1}));
      ASSERT_GT(r.size(), 60u + 528u);
      const Bytes payload(r.begin() + 60, r.end());
      EXPECT_EQ(At(payload, 128), c.flags);
      const auto pic = Decode(Codestream(payload));
      ASSERT_TRUE(pic) << "opj_decompress refused the codestream";
      EXPECT_EQ(pic->width, 352);
      EXPECT_EQ(pic->height, 240);
      EXPECT_EQ(At(payload, 4), c.model);
      // The code layout follows the model's generation.
      EXPECT_EQ(((c.model >> 16) & 0xFF) == 2 ? ReadCode27Of16(*pic) : ReadCode4(*pic), channel);
      for (int cell = 0; cell < c.columns * c.rows; ++cell) {
        const int x = (cell % c.columns) * 352 / c.columns + 352 / c.columns / 2;
        const int y = (cell / c.columns) * 240 / c.rows + 240 / c.rows / 2;
        ExpectColour(pic->Pixel(x, y), kChannelColours[std::size_t(channel + cell)], "cell centre");
      }
    }
  }
}

TEST_F(FakePlayback, StopsAndTakesKeepAlivesWithoutAnswer) {
  struct Case {
    int stopResult;
  } cases[] = {{1}, {2}};
  for (const auto& c : cases) {
    auto s = LeapNight();
    s.extra = "\"stop_result\": " + std::to_string(c.stopResult);
    Start(s);
    if (IsSkipped()) return;
    ExpectHead(client_->Exchange(PlayFrom(kFeb28, 0x173B3A00, 0x10200)), kPlayFromReply, {1});
    EXPECT_EQ(Word(client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1})), 3), 1u);
    client_->Send(Packet(kKeepAlive, {}));
    ASSERT_TRUE(Logged(kKeepAlive, 1));
    // The next reply answers the stop: the keep-alive had none.
    ExpectHead(client_->Exchange(Packet(kPlayStop, {})), kPlayStopReply, {std::uint32_t(c.stopResult)});
    ExpectHead(client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1})), kPlayFrame, {0, 0, 0, 2});
  }
}

TEST_F(FakePlayback, FaultsFireAfterTheirFrameCount) {
  struct Case {
    const char* name;
    std::string extra;
    std::uint32_t lastCommand;  // what comes after two frames; 0: nothing
    bool closes;
  } cases[] = {
      {"silent", R"("silent_after": 2)", 0, false},
      {"close", R"("close_after": 2)", 0, true},
      {"close with notice", R"("close_after": 2, "close_with_notice": true)", kDisconnected, true},
      {"status", R"("status_after": {"2": 4})", kPlayFrame, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = LeapNight();
    s.extra = c.extra;
    Start(s);
    if (IsSkipped()) return;
    ExpectHead(client_->Exchange(PlayFrom(kFeb28, 0x173B3A00, 0x10200)), kPlayFromReply, {1});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Word(client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1})), 3), 1u);
    if (c.lastCommand == kDisconnected) {
      ExpectHead(client_->Reply().value_or(Bytes{}), kDisconnected, {});
    } else if (c.lastCommand == kPlayFrame) {
      ExpectHead(client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1})), kPlayFrame, {0, 0, 0, 4});
    } else if (!c.closes) {
      // Silent: every request is still read and logged, none answered.
      client_->Send(Packet(kPlayNext, {0, 0, 15, 1}));
      client_->Send(Packet(kRangeRequest, {}));
      ASSERT_TRUE(Logged(kRangeRequest, 1));
      EXPECT_FALSE(client_->Reply(300));
    }
    EXPECT_EQ(client_->ClosedWithin(c.closes ? 5000 : 200), c.closes);
  }
}

TEST_F(FakePlayback, ClosesAnIdleConnectionThatKeepAlivesKeepOpen) {
  auto s = LeapNight();
  s.extra = R"("idle_close_ms": 1000)";
  Start(s);
  if (IsSkipped()) return;
  for (int i = 0; i < 20; ++i) {
    client_->Send(Packet(kKeepAlive, {}));
    EXPECT_FALSE(client_->ClosedWithin(100));
  }
  EXPECT_TRUE(client_->ClosedWithin(10000));
  EXPECT_TRUE(peer_->LogHas("\"idle\""));
}

// Live requests get live pictures; an "on" table answer wins over the
// playback mode; every request is logged as it came.
TEST_F(FakePlayback, AnswersLiveRequestsAndKeepsTheScriptsOwnAnswers) {
  auto s = LeapNight({2, 3});
  s.live = true;
  s.on = R"({"0x1113": [[{"kind": "play_from", "accepted": false}]]})";
  s.extra = R"("live_gap_ms": 0)";
  Start(s);
  if (IsSkipped()) return;
  for (const std::uint32_t word3 : {3u, 4u, 3u}) {
    const Bytes r = client_->Exchange(Packet(kLiveRequest, {1, 1, 15, 10}));
    ExpectHead(r, kLiveFrame, {0, 0, 0, word3, 0, 0xFFFF0000}, std::uint32_t(r.size()));
  }
  const Bytes from = PlayFrom(kFeb28, 0x173B3A00, 0x10200);
  ExpectHead(client_->Exchange(from), kPlayFromReply, {0});
  ASSERT_TRUE(Logged(kPlayFrom, 1));
  const auto logged = peer_->Packets(kPlayFrom);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].bytes, from);
  EXPECT_EQ(WordOf(logged[0], 3), 0x10200u);
}

// The JPEG model plays plain JPEG pictures and counts positions in percent.
TEST_F(FakePlayback, PlaysJpegPicturesForTheJpegModel) {
  auto s = LeapNight({1});
  s.model = 4;
  Start(s);
  if (IsSkipped()) return;
  ExpectHead(client_->Exchange(PlayFrom(kFeb29, 0x00000000, 0x10200)), kPlayFromReply, {1});
  const Bytes r = client_->Exchange(Packet(kPlayNext, {0, 0, 15, 1}));
  ExpectHead(r, kPlayFrame, {0x1C02, 0x1D000000, 0, 1, 40}, std::uint32_t(r.size()));
  ASSERT_GT(r.size(), 64u);
  EXPECT_EQ((Bytes{r[60], r[61]}), (Bytes{0xFF, 0xD8}));
  EXPECT_EQ(r[60 + 10] & 3, 1);
}

}  // namespace
