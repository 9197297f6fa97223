// The DVR link against the fake DVR (tests/fakes/fake_dvr.py) on 127.0.0.1,
// and its reply framing fed directly with the peer's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "platform/core/app.h"
#include "platform/core/bytes.h"
#include "platform/core/window.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"
#include "viewer/common/format_text.h"
#include "viewer/link/dvr_link.h"

using namespace viewer;

namespace {

std::atomic<int> g_threadsStarted{0};

using linktest::FakeDvr;

// --- the two windows the link calls ---------------------------------------

struct TestView : LinkView {
  LinkViewState m_shared;
  LinkViewState& Shared() override { return m_shared; }
  CDvrLink* link = nullptr;
  PictureBuffers m_pFrameBuf;  // the pictures kept, as the live view keeps them
  plat::PictureFormat m_bmiFrame;
  std::vector<std::string> calls;
  // Headers checked ("h" and the record's channel), pictures drawn ("d" and
  // the channel) and disconnects, in the order they came.
  std::vector<std::string> order;
  std::vector<int> drawn, statuses;
  int disconnects = 0;
  bool ptzViaBytes = false;
  std::function<void(int)> onDraw;  // runs inside the link's reply handling

  TestView() {
    AllocatePictureBuffers(m_pFrameBuf);
    m_shared.options.userId = "admin";
    m_shared.options.password = "pw";
  }
  void ShowStatus(StatusLineCode code) override { statuses.push_back(code); }
  void Disconnect() override {
    ++disconnects;
    calls.push_back("Disconnect");
    order.push_back("Disconnect");
    m_shared.connState = kConnectionIdle;
    if (link) link->Disconnect();
  }
  void Connect() override { calls.push_back("Connect"); }
  void ShowRecordPlayPosition(std::uint32_t /*recordPos*/, std::uint32_t /*playPos*/) override {}
  int OnImageHeader(const FrameRecordHeader& h, std::uint32_t& len) override {
    order.push_back("h" + std::to_string(h.channel));
    m_shared.modelCode = h.modelCode;
    len = h.pictureLength;
    return 0;
  }
  void DrawChannelPicture(ChannelPicture& p) override {
    const int ch = p.channel;
    if (!p.KeepIn(m_pFrameBuf[std::size_t(ch)])) return;
    m_bmiFrame = p.format;
    drawn.push_back(ch);
    order.push_back("d" + std::to_string(ch));
    if (onDraw) onDraw(ch);
  }
  void SendPendingPtz() override {
    calls.push_back("ptz");
    if (link) link->SendPtzCommand(1, PTZ_ACTION_UP);
    m_shared.ptzPending = 0;
  }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override { calls.push_back("ResetWheel"); }
  void ReportDvrDisconnected() override { calls.push_back("ReportDvrDisconnected"); }

  // B, G, R of a pixel of channel ch's picture (4 bytes a pixel).
  std::array<int, 3> Pixel32(int ch, int width, int x, int y) const {
    const std::uint8_t* p = m_pFrameBuf[ch].get() + (std::size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

struct TestPlayback : LinkPlayback {
  LinkPlaybackState m_shared;
  LinkPlaybackState& Shared() override { return m_shared; }
  std::vector<std::string> calls;
  PictureBuffers m_pFrameBuf;  // the pictures kept, as the playback window keeps them
  plat::PictureFormat m_bmiImage;
  std::array<plat::BitmapInfoHeader, kLinkChannels> m_bmiChannel{};
  int ranges = 0, eventLogs = 0, eventLogFailures = 0;
  TestPlayback() { AllocatePictureBuffers(m_pFrameBuf); }
  void OnRecordRange(std::uint32_t /*startDate*/, std::uint32_t /*startTime*/, std::uint32_t /*endDate*/,
                     std::uint32_t /*endTime*/) override {
    ++ranges;
  }
  void SetRecordEnd(const FrameDateTime& /*t*/) override {}
  void OnFrameTime(std::uint32_t /*w1*/, std::uint32_t /*w2*/) override {}
  void ShowPlayStatus(PlayStatus status) override { calls.push_back("status " + std::to_string(status)); }
  void ShowPercents(std::uint32_t /*playPos*/) override {}
  void ShowStatusText(std::string_view /*text*/) override {}
  int UpdateFrameInfo(std::uint8_t /*channel*/, const FrameRecordHeader& h, std::uint32_t& len) override {
    len = h.pictureLength;
    return 0;
  }
  bool Keep(ChannelPicture& p) {
    if (!p.KeepIn(m_pFrameBuf[std::size_t(p.channel)])) return false;
    m_bmiImage = p.format;
    m_bmiChannel[std::size_t(p.channel)] = p.format.bmiHeader;
    return true;
  }
  bool DrawChannel(ChannelPicture& p) override {
    if (!Keep(p)) return false;
    calls.push_back("draw " + std::to_string(p.channel));
    return true;
  }
  bool DrawDecodedImage(ChannelPicture& p) override {
    if (!Keep(p)) return false;
    calls.push_back("jpeg " + std::to_string(p.channel));
    return true;
  }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
  void OnEventLogReceived() override { ++eventLogs; }
  void OnEventLogFailed() override { ++eventLogFailures; }
  void ReportPlayError() override { calls.push_back("play error"); }
};

// --- requests as the DVR expects them, built from the byte table ----------

std::vector<std::uint8_t> Request(const char* banner, std::uint32_t length, std::uint32_t klass, std::uint32_t cmd,
                                  std::vector<std::uint32_t> words = {}) {
  std::vector<std::uint8_t> b(std::max<std::uint32_t>(length, 60), 0);
  std::memcpy(b.data(), banner, std::strlen(banner));
  plat::ByteWriter w(b);
  w.Seek(16);
  w.U32(length);
  w.U32(klass);
  w.U32(cmd);
  for (const std::uint32_t word : words) w.U32(word);
  return b;
}

std::vector<std::uint8_t> LoginRequest(const std::string& user, const std::string& password) {
  auto b = Request("KPXM PACKET1.00", 300, 2, 0x1001);
  b.resize(300);
  std::memcpy(b.data() + 28, user.data(), user.size());
  std::memcpy(b.data() + 156, password.data(), password.size());
  return b;
}

// --- fixture --------------------------------------------------------------

constexpr const char* kLogin = R"({"kind": "login"})";
constexpr const char* kRange = R"({"kind": "range"})";

std::string Script(const std::string& on, const std::string& banner = "KPXM PACKET1.42") {
  return R"({"banner": ")" + banner + R"(", "on": {)" + on + "}}";
}
// A login answered with `login`, the range request with a range reply, the
// live requests with `live` (a JSON list of steps).
std::string LiveScript(const std::string& live, const std::string& login = kLogin, const std::string& more = "") {
  return Script(std::string(R"("0x1001": [[)") + login + R"(]], "0x1061": [[)" + kRange + R"(]], "0x1011": )" + live +
                more);
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linktest::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    if (!linktest::HaveTool("opj_compress") || !linktest::HaveTool("cjpeg"))
      GTEST_SKIP() << "opj_compress and cjpeg are needed for the peer's pictures";
    parent_.Create(nullptr, plat::Rect::XYWH(0, 0, 50, 50), plat::WS_POPUP);
    ASSERT_TRUE(link_.Create(&view_, &parent_));
    view_.link = &link_;
    link_.m_pPlaybackDlg = &pb_;
  }
  void TearDown() override {
    link_.Disconnect();
    link_.Destroy();
    parent_.Destroy();
    plat::PumpMessages();
    peer_.reset();
  }
  // Starts the peer and connects; false when either fails.
  bool Start(const std::string& script) {
    peer_ = std::make_unique<FakeDvr>(script);
    if (peer_->port() == 0) return false;
    return link_.Connect("127.0.0.1", peer_->port());
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 8000) { return plat::PumpMessagesUntil(done, ms); }
  bool WaitForCount(std::uint32_t cmd, std::size_t n, int ms = 8000) {
    return WaitFor([&] { return peer_->Count(cmd) >= n; }, ms);
  }

  plat::Window parent_;
  CDvrLink link_;
  TestView view_;
  TestPlayback pb_;
  std::unique_ptr<FakeDvr> peer_;
};

TEST_F(LinkTest, LoginRangeAndLiveLoopSendTheExactRequests) {
  ASSERT_TRUE(Start(LiveScript(R"([[{"kind": "live_j2k", "channel": 2, "color": [200, 40, 40]}]])")));
  ASSERT_TRUE(WaitForCount(CMD_LIVE_REQUEST, 3));
  const auto packets = peer_->Packets();
  ASSERT_GE(packets.size(), 4u);
  EXPECT_EQ(packets[0].bytes, LoginRequest("admin", "pw"));
  EXPECT_EQ(packets[1].bytes, Request("KPXM PACKET1.42", 60, 1, 0x1061));
  EXPECT_EQ(packets[2].bytes, Request("KPXM PACKET1.42", 60, 1, 0x1011, {1, 1, 15, 10}));
  EXPECT_EQ(packets[3].bytes, Request("KPXM PACKET1.42", 60, 1, 0x1011, {1, 1, 15, 10}));
  EXPECT_EQ(view_.statuses.front(), 1);
  EXPECT_EQ(view_.Shared().connState, 1);
  EXPECT_EQ(link_.m_bConnected, 1);
  EXPECT_EQ(link_.m_nVersion, 2);
  EXPECT_EQ(pb_.ranges, 1);
  ASSERT_TRUE(WaitFor([&] { return view_.drawn.size() >= 2; }));
  EXPECT_EQ(view_.drawn[0], 2);  // the channel code painted into the picture
  EXPECT_EQ(link_.m_byDecodedChannel, 2);
  EXPECT_EQ(view_.m_bmiFrame.bmiHeader.biWidth, 352);
  EXPECT_EQ(view_.m_bmiFrame.bmiHeader.biHeight, -240);
  EXPECT_EQ(view_.Pixel32(2, 352, 100, 100), (std::array<int, 3>{40, 40, 200}));
  EXPECT_EQ(view_.disconnects, 0);
}

TEST_F(LinkTest, RefusedLoginDisconnectsWithoutAnotherRequest) {
  ASSERT_TRUE(Start(LiveScript("[]", R"({"kind": "login", "accepted": false})")));
  ASSERT_TRUE(WaitFor([&] { return view_.disconnects > 0; }));
  plat::PumpMessagesFor(200);
  EXPECT_EQ(peer_->Count(CMD_RANGE_REQUEST), 0u);
  EXPECT_EQ(link_.m_pSocket, nullptr);
  EXPECT_EQ(link_.m_bConnected, 0);
}

TEST_F(LinkTest, KeyLockIsShownAndSet) {
  ASSERT_TRUE(Start(LiveScript("[]", R"({"kind": "login", "keylock": true})")));
  ASSERT_TRUE(WaitForCount(CMD_RANGE_REQUEST, 1));
  EXPECT_EQ(view_.Shared().keyLock, 1);
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), 8), view_.statuses.end());
}

TEST_F(LinkTest, LaterRequestsCarryTheLoginRepliesBannerButPtzKeepsItsOwn) {
  struct Case {
    const char* banner;
    std::uint8_t version;
  } cases[] = {{"KPXM PACKET1.41", 1}, {"KPXM PACKET1.42", 2}, {"KPXM PACKET1.44", 3},
               {"KPXM PACKET1.47", 3}, {"KPXM PACKET1.43", 0}, {"KPXM PACKET9.99", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.banner);
    link_.Disconnect();
    const std::string login = std::string(R"({"kind": "login", "banner": ")") + c.banner + R"("})";
    ASSERT_TRUE(Start(Script(std::string(R"("0x1001": [[)") + login + "]]")));
    ASSERT_TRUE(WaitForCount(CMD_RANGE_REQUEST, 1));
    EXPECT_EQ(link_.m_nVersion, c.version);
    link_.SendPtzCommand(3, PTZ_ACTION_ZOOM_IN);
    ASSERT_TRUE(WaitForCount(CMD_PTZ_COMMAND, 1));
    const auto packets = peer_->Packets();
    EXPECT_EQ(packets[1].bytes, Request(c.banner, 60, 1, 0x1061));
    EXPECT_EQ(packets[2].bytes, Request("KPXM PACKET1.00", 60, 1, 0x5001, {3, 12, 5, 10}));
  }
}

// The peer writes several replies at once, or in small pieces; each reply is
// handled whole.
TEST_F(LinkTest, RepliesInOneWriteAndInSmallPiecesAreAllHandled) {
  const std::string frame = R"({"kind": "live_j2k", "channel": 1})";
  const std::string jpeg = R"({"kind": "live_jpeg", "channel": 3})";
  // Login, range and a first live frame in one write, split into 7-byte
  // pieces; the next answers: two live frames in one write.
  const std::string script = Script(std::string(R"("0x1001": [{"replies": [)") + kLogin + "," + kRange + "," + frame +
                                    R"(], "split": 7, "gap_ms": 0}], "0x1011": [[)" + jpeg + "," + frame +
                                    R"(], {"replies": [)" + frame + R"(], "split": 1000}])");
  ASSERT_TRUE(Start(script));
  ASSERT_TRUE(WaitFor([&] { return view_.drawn.size() >= 5; }));
  EXPECT_EQ(view_.drawn[0], 1);
  EXPECT_EQ(view_.drawn[1], 3);  // the JPEG picture's own channel code
  EXPECT_EQ(view_.drawn[2], 1);
  EXPECT_EQ(view_.disconnects, 0);
}

TEST_F(LinkTest, ShortRepliesAreSkippedByTheirLengthAndALengthPastTheCapCloses) {
  // Header-only and 40-byte replies in front of a picture, in one write: the
  // picture behind them is drawn and the loop goes on.
  const std::string shortOnes =
      R"({"kind": "packet", "command": "0x1012", "length": 28, "truncate": true},
         {"kind": "packet", "command": "0x1014", "length": 40, "truncate": true},
         {"kind": "packet", "command": "0x1012", "length": 0, "truncate": true})";
  ASSERT_TRUE(Start(LiveScript("[[" + shortOnes + R"(, {"kind": "live_j2k", "channel": 3}]])")));
  ASSERT_TRUE(WaitFor([&] { return view_.drawn.size() >= 2 && peer_->Count(CMD_LIVE_REQUEST) >= 3; }));
  EXPECT_EQ(view_.drawn[0], 3);
  EXPECT_EQ(view_.disconnects, 0);
  // A length past the cap ends the connection through the view.
  link_.Disconnect();
  ASSERT_TRUE(Start(LiveScript(R"([[{"kind": "packet", "command": "0x1012", "length": 2147483632}]])")));
  ASSERT_TRUE(WaitFor([&] { return view_.disconnects > 0; }));
  EXPECT_EQ(link_.m_pSocket, nullptr);
  ASSERT_TRUE(WaitFor([&] { return peer_->LogHas("closed"); }));
}

TEST_F(LinkTest, BadCodestreamIsDroppedAndTheNextPictureDrawn) {
  ASSERT_TRUE(Start(
      LiveScript(R"([[{"kind": "live_j2k", "corrupt": true, "channel": 1}], [{"kind": "live_j2k", "channel": 2}]])")));
  ASSERT_TRUE(WaitFor([&] { return !view_.drawn.empty(); }));
  EXPECT_EQ(view_.drawn[0], 2);
  EXPECT_GE(peer_->Count(CMD_LIVE_REQUEST), 2u);
}

TEST_F(LinkTest, OversizedJpegIsDroppedAndTheLoopGoesOn) {
  ASSERT_TRUE(Start(LiveScript(
      R"([[{"kind": "live_jpeg", "width": 1200, "height": 1000, "channel": 1}], [{"kind": "live_jpeg", "width": 720, "height": 576, "channel": 2}]])")));
  ASSERT_TRUE(WaitFor([&] { return !view_.drawn.empty(); }));
  EXPECT_EQ(view_.drawn[0], 2);
  EXPECT_EQ(view_.Shared().imageWidth, 720);
  EXPECT_EQ(view_.Shared().imageHeight, 576);
  EXPECT_EQ(view_.Shared().modelCode, kDvrModelJpeg);
  // The picture's own format, not the JPEG 2000 decoder's 32-bit one.
  const plat::BitmapInfoHeader& f = view_.m_bmiFrame.bmiHeader;
  EXPECT_EQ(f.biWidth, 720);
  EXPECT_EQ(f.biHeight, -576);
  EXPECT_EQ(f.biBitCount, 24);
  EXPECT_EQ(f.biSizeImage, 720u * 3 * 576);
  // Rows top-down, 3 bytes a pixel: the colour of the picture.
  const std::uint8_t* p = view_.m_pFrameBuf[2].get() + (300 * 720 + 300) * 3;
  EXPECT_NEAR(p[0], 40, 6);
  EXPECT_NEAR(p[1], 180, 6);
  EXPECT_NEAR(p[2], 40, 6);
}

TEST_F(LinkTest, JpegOfChannelNotShownIsNotDrawn) {
  view_.Shared().shownMask = 0x1;
  ASSERT_TRUE(Start(LiveScript(R"([[{"kind": "live_jpeg", "channel": 2}], [{"kind": "live_jpeg", "channel": 0}]])")));
  ASSERT_TRUE(WaitFor([&] { return !view_.drawn.empty(); }));
  EXPECT_EQ(view_.drawn[0], 0);
}

TEST_F(LinkTest, PtzGoesBeforeTheNextRequestAfterAFrameRecordAndAfterItAfterAJpeg) {
  struct Case {
    const char* frame;
    unsigned workers;
    std::vector<std::uint32_t> tail;
  } cases[] = {{R"({"kind": "live_j2k"})", 0, {CMD_PTZ_COMMAND, CMD_LIVE_REQUEST}},
               {R"({"kind": "live_jpeg"})", 0, {CMD_LIVE_REQUEST, CMD_PTZ_COMMAND}},
               {R"({"kind": "live_j2k"})", 1, {CMD_PTZ_COMMAND, CMD_LIVE_REQUEST}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.frame) + (c.workers ? " on a worker" : ""));
    link_.Disconnect();
    link_.m_nLiveWorkers = c.workers;
    link_.m_bLiveAlwaysOnWorkers = c.workers > 0;
    view_.Shared().ptzPending = 1;
    ASSERT_TRUE(Start(LiveScript(std::string("[[") + c.frame + "], []]")));
    ASSERT_TRUE(WaitForCount(CMD_LIVE_REQUEST, 2));
    ASSERT_TRUE(WaitForCount(CMD_PTZ_COMMAND, 1));
    auto cmds = peer_->Commands();
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(cmds.begin() + 3, cmds.end()), c.tail);
  }
}

// The socket can be connected a little before the link takes the connection
// and logs in (its connect notice is still queued): whatever is asked in
// between, a range query of the playback window's, say, must not reach the
// DVR ahead of the login.
TEST_F(LinkTest, NothingGoesOutBeforeTheLinkHasTakenItsConnection) {
  ASSERT_TRUE(Start(LiveScript("[[]]")));
  ASSERT_TRUE(WaitForCount(CMD_LIVE_REQUEST, 1));
  const std::size_t before = peer_->Commands().size();
  link_.m_bConnected = 0;  // as before the connect notice is handled
  link_.SendRequest(LINK_OP_RANGE);
  link_.SendPtzCommand(1, PTZ_ACTION_UP);
  link_.SendPtzBytes(reinterpret_cast<const std::uint8_t*>("\x01"), 1);
  link_.SendSetupRequest();
  link_.m_bConnected = 1;
  link_.SendRequest(LINK_OP_EVENTLOG);  // goes out: the connection is taken
  ASSERT_TRUE(WaitForCount(CMD_EVENTLOG_REQUEST, 1));
  const auto cmds = peer_->Commands();
  EXPECT_EQ(std::vector<std::uint32_t>(cmds.begin() + std::ptrdiff_t(before), cmds.end()),
            (std::vector<std::uint32_t>{CMD_EVENTLOG_REQUEST}));
}

TEST_F(LinkTest, EventLogFileIsThePayloadByteForByte) {
  plat::testing::TempFolder tmp{"corvane_link"};
  const auto& dir = tmp.Path();
  link_.m_eventLogPath = dir / "AlarmEvent.am";
  pb_.Shared().playbackActive = 1;  // no live loop
  std::string hex;
  for (int i = 0; i < 160; ++i) {
    static const char* digits = "0123456789abcdef";
    hex += digits[(i * 7) % 16];
    hex += digits[i % 16];
  }
  const std::string log = R"({"kind": "eventlog", "hex": ")" + hex + R"("})";
  ASSERT_TRUE(Start(Script(std::string(R"("0x1001": [[)") + kLogin + R"(]], "0x1061": [[)" + kRange +
                           R"(]], "0x1041": [{"replies": [)" + log + R"(], "split": 50}])")));
  ASSERT_TRUE(WaitFor([&] { return pb_.ranges > 0; }));
  link_.SendRequest(LINK_OP_EVENTLOG);
  ASSERT_TRUE(WaitFor([&] { return pb_.eventLogs > 0; }));
  std::ifstream f(link_.m_eventLogPath, std::ios::binary);
  const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(f), {}};
  EXPECT_EQ(got, linktest::FromHex(hex));
  EXPECT_EQ(got.size(), 160u);

  // A file that cannot be written is reported as a failure.
  link_.m_eventLogPath = dir / "missing" / "AlarmEvent.am";
  link_.SendRequest(LINK_OP_EVENTLOG);
  ASSERT_TRUE(WaitFor([&] { return pb_.eventLogFailures > 0; }));
  EXPECT_EQ(pb_.eventLogs, 1);
}

TEST_F(LinkTest, EveryCloseReachesTheViewsDisconnect) {
  // The DVR closes the socket.
  ASSERT_TRUE(Start(Script(std::string(R"("0x1001": [[)") + kLogin + R"(]], "0x1061": [[{"kind": "close"}]])")));
  ASSERT_TRUE(WaitFor([&] { return view_.disconnects > 0; }));
  EXPECT_EQ(link_.m_pSocket, nullptr);
  EXPECT_EQ(view_.Shared().connState, 0);

  // The DVR says it ends the connection: the view is told after the close,
  // and no box is shown from inside the reply's handling.
  view_.disconnects = 0;
  view_.calls.clear();
  plat::testing::MessageBoxRecorder boxes;
  ASSERT_TRUE(Start(Script(std::string(R"("0x1001": [[)") + kLogin + R"(]], "0x1061": [[{"kind": "disconnected"}]])")));
  ASSERT_TRUE(WaitFor([&] { return view_.disconnects > 0; }));
  plat::PumpMessagesFor(100);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_FALSE(view_.calls.empty());
  EXPECT_EQ(view_.calls.front(), "Disconnect");
  EXPECT_EQ(view_.calls.back(), "ReportDvrDisconnected");
  EXPECT_EQ(std::count(view_.calls.begin(), view_.calls.end(), "ReportDvrDisconnected"), 1);
  EXPECT_EQ(link_.m_pSocket, nullptr);
}

TEST_F(LinkTest, WatchdogClosesASilentConnectionThroughTheView) {
  link_.m_nWatchdogMs = 150;
  ASSERT_TRUE(Start(Script(std::string(R"("0x1001": [[)") + kLogin + "]]")));  // no range reply
  ASSERT_TRUE(WaitForCount(CMD_RANGE_REQUEST, 1));
  ASSERT_TRUE(WaitFor([&] { return view_.disconnects > 0; }, 3000));
  EXPECT_EQ(link_.m_pSocket, nullptr);
  EXPECT_EQ(link_.m_bConnected, 0);
  ASSERT_TRUE(WaitFor([&] { return peer_->Count(CMD_LOGOUT) == 1; }, 3000));
}

TEST_F(LinkTest, ConnectionRefusedReachesTheView) {
  // A port nobody listens on: take a free one from the peer and stop it.
  peer_ = std::make_unique<FakeDvr>("{}");
  const unsigned port = peer_->port();
  ASSERT_NE(port, 0u);
  peer_.reset();
  ASSERT_TRUE(link_.Connect("127.0.0.1", port));
  EXPECT_FALSE(link_.Connect("127.0.0.1", port));  // one connection at a time
  ASSERT_TRUE(WaitFor([&] { return view_.disconnects > 0; }, 5000));
  EXPECT_EQ(link_.m_pSocket, nullptr);
}

// The DVR keeps streaming pictures while the viewer disconnects: the logout
// arrives whole and the DVR sees an orderly end, not a reset.
TEST_F(LinkTest, DisconnectWhileTheDvrStreamsEndsInOrder) {
  const std::string stream =
      R"({"replies": [{"kind": "live_j2k", "width": 128, "height": 40}], "stream": true, "gap_ms": 1})";
  ASSERT_TRUE(Start(Script(std::string(R"("0x1001": [[)") + kLogin + R"(]], "0x1061": [)" + stream + "]")));
  ASSERT_TRUE(WaitFor([&] { return view_.drawn.size() >= 3; }));
  link_.Disconnect();
  EXPECT_EQ(link_.m_pSocket, nullptr);
  ASSERT_TRUE(WaitFor([&] { return peer_->LogHas("closed"); }, 5000));
  EXPECT_TRUE(peer_->LogHas("eof"));
  EXPECT_FALSE(peer_->LogHas("reset"));
  const auto packets = peer_->Packets();
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets.back().bytes, Request("KPXM PACKET1.42", 60, 1, CMD_LOGOUT));
}

// The view runs a nested message loop inside a picture's handling (as a box
// would) while the DVR's next pictures arrive: none is lost or torn.
TEST_F(LinkTest, BytesArrivingInANestedLoopWaitForTheReplyBeingHandled) {
  int depth = 0, deepest = 0;
  view_.onDraw = [&](int) {
    ++depth;
    deepest = std::max(deepest, depth);
    if (view_.drawn.size() == 1) plat::PumpMessagesFor(400);
    --depth;
  };
  // The first answer: three pictures, written in pieces while the view waits.
  const std::string three = R"({"replies": [{"kind": "live_j2k", "width": 128, "height": 40, "channel": 1},
      {"kind": "live_j2k", "width": 128, "height": 40, "channel": 2},
      {"kind": "live_j2k", "width": 128, "height": 40, "channel": 3}], "split": 700, "gap_ms": 5})";
  ASSERT_TRUE(Start(LiveScript("[" + three + "]")));
  ASSERT_TRUE(WaitFor([&] { return view_.drawn.size() >= 3; }));
  EXPECT_EQ(std::vector<int>(view_.drawn.begin(), view_.drawn.begin() + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(deepest, 1);  // no picture was handled inside another
  EXPECT_EQ(view_.disconnects, 0);
}

// --- framing, fed directly ------------------------------------------------

class LinkFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linktest::HaveTool("python3") || !linktest::HaveTool("opj_compress") || !linktest::HaveTool("cjpeg"))
      GTEST_SKIP() << "python3, opj_compress and cjpeg are needed";
  }
  struct Run {
    TestView view;
    TestPlayback pb;
    CDvrLink link;
    Run() {
      link.Create(&view, nullptr);
      link.m_pPlaybackDlg = &pb;
      link.m_nState = LINK_OP_LIVE;
    }
    ~Run() { link.Destroy(); }
  };
};

TEST_F(LinkFramingTest, EveryReplySplitAtEveryByteIsHandledAlike) {
  const auto stream = FakeDvr::Emit(
      R"([{"kind": "login", "banner": "KPXM PACKET1.44"}, {"kind": "range"},
          {"kind": "live_j2k", "width": 128, "height": 40, "channel": 5},
          {"kind": "live_jpeg", "width": 16, "height": 8, "channel": 2},
          {"kind": "packet", "command": "0x1012", "length": 59}])");
  ASSERT_GT(stream.size(), 500u);
  // One link for every split: each pass ends on a packet boundary.
  Run r;
  for (std::size_t k = 0; k <= stream.size(); ++k) {
    r.link.m_nVersion = 0;
    r.pb.ranges = 0;
    r.view.drawn.clear();
    r.link.OnBytes({stream.data(), k});
    r.link.OnBytes({stream.data() + k, stream.size() - k});
    ASSERT_EQ(r.link.m_nVersion, 3) << k;
    ASSERT_EQ(r.pb.ranges, 1) << k;
    ASSERT_EQ(r.view.drawn, (std::vector<int>{5, 2})) << k;
  }
  // And one byte at a time.
  r.view.drawn.clear();
  for (std::size_t i = 0; i < stream.size(); ++i) r.link.OnBytes({stream.data() + i, 1});
  EXPECT_EQ(r.view.drawn, (std::vector<int>{5, 2}));
}

TEST_F(LinkFramingTest, BytesBetweenPacketsAreSkippedToTheNextBanner) {
  auto stream = FakeDvr::Emit(R"([{"kind": "live_j2k", "width": 128, "height": 40, "channel": 6}])");
  std::vector<std::uint8_t> junk(100, 0x00);
  junk[50] = 'K';
  junk[51] = 'P';
  stream.insert(stream.begin(), junk.begin(), junk.end());
  Run r;
  r.link.OnBytes(stream);
  EXPECT_EQ(r.view.drawn, (std::vector<int>{6}));
}

// Stray bytes are one unusable answer however the reads cut them: they end
// a stop that waits, and the rest of them does not count against the live
// request that the stop's end sends. Stray bytes after a request the link is
// asked for from outside answer that request.
TEST_F(LinkFramingTest, StrayBytesAreOneAnswerHoweverTheReadsCutThem) {
  plat::testing::ManualClock clock;
  const std::vector<std::uint8_t> junk(40, 'x');
  for (std::size_t k = 0; k <= junk.size(); ++k) {
    Run r;
    // A socket that never connects: requests go nowhere, but are made.
    r.link.m_pSocket = std::make_unique<CDvrSocket>(&r.link);
    ASSERT_TRUE(r.link.m_pSocket->Create(&r.link));
    r.link.SendRequest(LINK_OP_PLAY_STOP);
    ASSERT_TRUE(r.link.m_bStopPending);
    r.link.OnBytes({junk.data(), k});
    r.link.OnBytes({junk.data() + k, junk.size() - k});
    EXPECT_FALSE(r.link.m_bStopPending) << k;
    EXPECT_EQ(r.link.m_nState, kLinkStateLive) << k;
    EXPECT_TRUE(r.link.m_bLiveAsked) << k;
    EXPECT_EQ(clock.RunningTimers(), 0u) << k << ": no live retry";
    r.link.SendRequest(LINK_OP_LIVE);
    r.link.OnBytes({junk.data(), k});
    r.link.OnBytes({junk.data() + k, junk.size() - k});
    EXPECT_EQ(clock.RunningTimers(), 1u) << k << ": the live retry";
  }
}

TEST_F(LinkFramingTest, AfterTheSetupRequestTheNextPacketIsDroppedWhateverItsClass) {
  const auto stream = FakeDvr::Emit(
      R"([{"kind": "packet", "command": "0x1012", "class": 4},
          {"kind": "live_j2k", "width": 128, "height": 40, "channel": 3}])");
  Run r;
  r.link.m_nState = kLinkStateSetup;
  r.link.OnBytes(stream);
  EXPECT_EQ(r.view.drawn, (std::vector<int>{3}));
}

TEST_F(LinkFramingTest, PictureLengthWithoutSearchWindowIsNotDecoded) {
  const auto stream = FakeDvr::Emit(R"([{"kind": "live_j2k", "width": 128, "height": 40, "picture_length": 60}])");
  Run r;
  r.link.OnBytes(stream);
  EXPECT_TRUE(r.view.drawn.empty());
}

TEST_F(LinkFramingTest, FrameRecordWithEitherMarkerIsDecodedOnce) {
  for (const char* marker : {"4294967290", "4294967291"}) {
    SCOPED_TRACE(marker);
    const auto stream =
        FakeDvr::Emit(std::string(R"([{"kind": "live_j2k", "width": 128, "height": 40, "marker": )") + marker + "}]");
    Run r;
    r.link.OnBytes(stream);
    EXPECT_EQ(r.view.drawn.size(), 1u);
    const auto cs = r.link.Codestream();
    // The end-of-codestream marker was found and cleared.
    bool eoc = false;
    for (std::size_t i = 1; i < cs.size(); ++i) eoc = eoc || (cs[i - 1] == 0xFF && cs[i] == 0xD9);
    EXPECT_FALSE(eoc);
  }
}

// Pictures one straight after another, of the sizes a DVR sends: each is
// drawn in its channel's tile, and none starts a thread (the link's decoder
// keeps its own from the start; threads are counted as they start, below).
TEST_F(LinkFramingTest, PictureAfterPictureStartsNoThread) {
  std::string frames;
  std::vector<int> channels;
  for (int k = 0; k < 12; ++k) {
    const int w = k % 3 == 2 ? 720 : 352, h = k % 3 == 1 ? 480 : 240;
    frames += std::string(frames.empty() ? "" : ", ") + R"({"kind": "live_j2k", "width": )" + std::to_string(w) +
              R"(, "height": )" + std::to_string(h) + R"(, "channel": )" + std::to_string(k % 4) + "}";
    channels.push_back(k % 4);
  }
  const auto stream = FakeDvr::Emit("[" + frames + "]");
  ASSERT_FALSE(stream.empty());
  Run r;
  const int before = g_threadsStarted.load();
  for (int pass = 0; pass < 2; ++pass) {
    r.view.drawn.clear();
    r.link.OnBytes(stream);
    EXPECT_EQ(r.view.drawn, channels);
    EXPECT_EQ(g_threadsStarted.load(), before);
  }
}

TEST_F(LinkFramingTest, PlaybackPictureGoesToItsCellAndTheNextOpIsSent) {
  const auto stream =
      FakeDvr::Emit(R"([{"kind": "play_frame", "frame": {"width": 128, "height": 40, "channel": 7, "flags": 2}}])");
  Run r;
  r.link.m_nState = LINK_OP_PLAY_NEXT;
  r.pb.Shared().playbackActive = 1;
  r.link.OnBytes(stream);
  EXPECT_EQ(r.pb.calls, (std::vector<std::string>{"draw 4"}));  // quad picture: channel 7 in cell 4
  EXPECT_EQ(r.link.m_byDecodedChannel, 7);
  EXPECT_EQ(r.pb.m_bmiChannel[4].biWidth, 128);
}

// Stray bytes in front of a picture: it is still drawn.
TEST_F(LinkFramingTest, StrayBytesBeforeAPictureDoNotLoseIt) {
  const auto frame = FakeDvr::Emit(R"([{"kind": "live_j2k", "width": 128, "height": 40, "channel": 6}])");
  ASSERT_FALSE(frame.empty());
  for (const std::size_t n : {1, 2, 3, 27, 59, 60, 61}) {
    SCOPED_TRACE(n);
    std::vector<std::uint8_t> stream(n, 0x5A);
    stream.insert(stream.end(), frame.begin(), frame.end());
    stream.insert(stream.end(), frame.begin(), frame.end());
    Run r;
    r.link.OnBytes(stream);
    EXPECT_EQ(r.view.drawn, (std::vector<int>{6, 6}));
  }
}

// Replies shorter than header and body take only their own bytes.
TEST_F(LinkFramingTest, ShortRepliesDoNotEatTheNextPacket) {
  const auto stream = FakeDvr::Emit(
      R"([{"kind": "packet", "command": "0x1014", "length": 28, "truncate": true},
          {"kind": "live_j2k", "width": 128, "height": 40, "channel": 4},
          {"kind": "packet", "command": "0x1052", "length": 40, "truncate": true},
          {"kind": "live_j2k", "width": 128, "height": 40, "channel": 5}])");
  Run r;
  r.link.OnBytes(stream);
  EXPECT_EQ(r.view.drawn, (std::vector<int>{4, 5}));
}

// Bytes handed to the link from inside a reply's handling are walked only
// after it, in order.
TEST_F(LinkFramingTest, BytesFedInsideAHandlerWaitForIt) {
  const auto first = FakeDvr::Emit(R"([{"kind": "live_j2k", "width": 128, "height": 40, "channel": 1}])");
  const auto more = FakeDvr::Emit(R"([{"kind": "live_j2k", "width": 128, "height": 40, "channel": 2},
                                      {"kind": "live_j2k", "width": 128, "height": 40, "channel": 3}])");
  Run r;
  std::size_t drawnWhenNestedReturned = 0;
  r.view.onDraw = [&](int ch) {
    if (ch != 1) return;
    // Half of the next picture, then the rest: as two nested reads would.
    r.link.OnBytes({more.data(), 1000});
    r.link.OnBytes({more.data() + 1000, more.size() - 1000});
    drawnWhenNestedReturned = r.view.drawn.size();
  };
  r.link.OnBytes(first);
  EXPECT_EQ(drawnWhenNestedReturned, 1u);
  EXPECT_EQ(r.view.drawn, (std::vector<int>{1, 2, 3}));
}

// --- live pictures decoded on workers ---------------------------------------

// A link whose live pictures all go to its workers, fed directly; what it
// calls on the view comes as the workers' notices are pumped.
class LiveWorkersTest : public LinkFramingTest {
 protected:
  struct Run {
    TestView view;
    CDvrLink link;
    explicit Run(unsigned workers = 2) {
      link.m_nLiveWorkers = workers;
      link.m_bLiveAlwaysOnWorkers = true;
      link.Create(&view, nullptr);
      link.m_nState = LINK_OP_LIVE;
    }
    ~Run() { link.Destroy(); }
    bool WaitForDrawn(std::size_t n) {
      return plat::PumpMessagesUntil([&] { return view.drawn.size() >= n; }, 20000);
    }
  };
  // A live frame record of channel `c`, `size` ("720, 576").
  static std::string Frame(int c, const char* size, const char* more = "") {
    std::string w = size, h = size;
    w = w.substr(0, w.find(','));
    h = h.substr(h.find(',') + 1);
    return R"({"kind": "live_j2k", "width": )" + w + R"(, "height": )" + h + R"(, "channel": )" + std::to_string(c) +
           more + "}";
  }
};

// Each picture is checked and drawn with its own header, in the order the
// DVR sent them, however long each takes to decode; a reply of another kind
// waits for the pictures before it.
TEST_F(LiveWorkersTest, PicturesAreDrawnInTheOrderTheyCameEachWithItsHeader) {
  const std::string big = Frame(1, "720, 576");
  struct Case {
    const char* name;
    std::string replies;
    std::vector<std::string> order;
  } cases[] = {
      {"a big picture before small ones",
       big + ", " + Frame(2, "128, 40") + ", " + Frame(3, "352, 240") + ", " + Frame(4, "128, 40"),
       {"h1", "d1", "h2", "d2", "h3", "d3", "h4", "d4"}},
      {"more pictures than the link holds at once",
       big + ", " + Frame(2, "720, 576") + ", " + Frame(3, "128, 40") + ", " + Frame(4, "720, 576") + ", " +
           Frame(5, "128, 40") + ", " + Frame(6, "128, 40") + ", " + Frame(7, "352, 240"),
       {"h1", "d1", "h2", "d2", "h3", "d3", "h4", "d4", "h5", "d5", "h6", "d6", "h7", "d7"}},
      {"a JPEG picture after a frame record",
       big + R"(, {"kind": "live_jpeg", "width": 16, "height": 8, "channel": 2})",
       {"h1", "d1", "d2"}},
      {"the DVR's disconnect after a frame record",
       big + R"(, {"kind": "packet", "command": "0x1072"})",
       {"h1", "d1", "Disconnect"}},
      {"a picture that does not decode",
       Frame(1, "720, 576", R"(, "corrupt": true)") + ", " + Frame(2, "128, 40"),
       {"h1", "h2", "d2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = FakeDvr::Emit("[" + c.replies + "]");
    ASSERT_FALSE(stream.empty());
    Run r;
    r.link.OnBytes(stream);
    const std::size_t draws =
        std::size_t(std::count_if(c.order.begin(), c.order.end(), [](const std::string& e) { return e[0] == 'd'; }));
    ASSERT_TRUE(r.WaitForDrawn(draws));
    plat::testing::PumpUntilIdle();
    EXPECT_EQ(r.view.order, c.order);
  }
}

// A stream ended while its pictures are decoded draws none of them, and the
// next stream's pictures come as before; a link closed meanwhile waits for
// its workers.
TEST_F(LiveWorkersTest, PicturesStillDecodingAreDroppedWithTheStream) {
  const auto three =
      FakeDvr::Emit("[" + Frame(1, "720, 576") + ", " + Frame(2, "720, 576") + ", " + Frame(3, "720, 576") + "]");
  const auto next = FakeDvr::Emit("[" + Frame(4, "128, 40") + "]");
  Run r;
  r.link.OnBytes(three);
  r.link.ResetState();
  r.link.m_pView = &r.view;
  r.link.m_nState = LINK_OP_LIVE;
  plat::PumpMessagesUntil([] { return false; }, 300);
  EXPECT_TRUE(r.view.order.empty());
  r.link.OnBytes(next);
  ASSERT_TRUE(r.WaitForDrawn(1));
  EXPECT_EQ(r.view.order, (std::vector<std::string>{"h4", "d4"}));
  {
    Run closing;
    closing.link.OnBytes(three);
  }
  plat::testing::PumpUntilIdle();
}

// A playback window that notes each call the link makes, in order, each
// picture drawn with a sum of its pixels, and reads a frame's time from its
// words: (year - 1996) << 8 | month; day, hour, minute, second.
struct OrderedPlayback : TestPlayback {
  std::vector<std::string> order;
  std::optional<FrameDateTime> boundary;  // a time the window says changes the play
  static FrameDateTime TimeOf(std::uint32_t w1, std::uint32_t w2) {
    return {std::uint16_t((w1 >> 8) + 1996), std::uint8_t(w1),      std::uint8_t(w2 >> 24),
            std::uint8_t(w2 >> 16),          std::uint8_t(w2 >> 8), std::uint8_t(w2)};
  }
  void OnFrameTime(std::uint32_t w1, std::uint32_t w2) override {
    m_shared.frameTime = TimeOf(w1, w2);
    order.push_back("time " + std::to_string(m_shared.frameTime.second));
  }
  std::optional<FrameDateTime> PlainFrameTime(std::uint32_t w1, std::uint32_t w2) const override {
    const FrameDateTime t = TimeOf(w1, w2);
    if (boundary && *boundary == t) return std::nullopt;
    return t;
  }
  void ShowPercents(std::uint32_t p) override { order.push_back("percent " + std::to_string(p)); }
  void SetRecordEnd(const FrameDateTime& t) override {
    m_shared.recordEnd = t;
    order.push_back("end");
  }
  void ShowPlayStatus(PlayStatus status) override {
    m_shared.searching = 0;
    order.push_back("status " + std::to_string(status));
  }
  int UpdateFrameInfo(std::uint8_t channel, const FrameRecordHeader& h, std::uint32_t& len) override {
    order.push_back("info " + std::to_string(h.channel));
    return TestPlayback::UpdateFrameInfo(channel, h, len);
  }
  bool DrawChannel(ChannelPicture& p) override {
    std::uint32_t sum = 2166136261u;
    const std::size_t n = p.format.bmiHeader.biSizeImage;
    for (std::size_t i = 0; i < n; ++i) sum = (sum ^ p.Pixels()[i]) * 16777619u;
    if (!TestPlayback::DrawChannel(p)) return false;
    order.push_back("draw " + std::to_string(p.channel) + " " + std::to_string(sum));
    return true;
  }
};

// Played pictures handed to the workers make the calls the window gets from
// pictures decoded one by one, in that order, with the same pixels: each
// reply's time and percents just before its own picture's check and
// drawing, never before the pictures ahead of it. A frame that ends the
// play or that the window says changes it waits for those ahead and goes in
// place, as before.
TEST_F(LiveWorkersTest, PlayedPicturesMakeTheCallsOfPicturesDecodedOneByOne) {
  // A played frame at 2024-06-01 12:00:`second` of channel `c`.
  const auto played = [](int second, int c, const char* size, const char* more = "") {
    const std::uint32_t w1 = (28u << 8) | 6u, w2 = (1u << 24) | (12u << 16) | std::uint32_t(second);
    return R"({"kind": "play_frame", "words": [)" + std::to_string(w1) + ", " + std::to_string(w2) + ", 0, 1, " +
           std::to_string(100 + second) + R"(], "frame": {)" + Frame(c, size, more).substr(21) + "}";
  };
  const std::string noPicture = R"({"kind": "play_frame", "words": [0, 0, 0, 4, 0]})";
  const FrameDateTime end{2024, 6, 1, 12, 0, 10};
  struct Case {
    const char* name;
    std::string replies;
    std::optional<FrameDateTime> boundary;
  } cases[] = {
      {"a big picture before small ones",
       played(1, 1, "720, 576") + ", " + played(2, 2, "128, 40") + ", " + played(3, 3, "352, 240") + ", " +
           played(4, 4, "128, 40"),
       {}},
      {"the record's end after two",
       played(1, 1, "720, 576") + ", " + played(2, 2, "128, 40") + ", " + played(10, 3, "128, 40") + ", " +
           played(11, 4, "128, 40"),
       {}},
      {"a time the window says changes the play",
       played(1, 1, "720, 576") + ", " + played(2, 2, "128, 40") + ", " + played(3, 3, "128, 40"),
       FrameDateTime{2024, 6, 1, 12, 0, 2}},
      {"a picture that does not decode, and none at all",
       played(1, 1, "720, 576") + ", " + played(2, 2, "128, 40", R"(, "corrupt": true)") + ", " + noPicture + ", " +
           played(3, 3, "128, 40"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = FakeDvr::Emit("[" + c.replies + "]");
    ASSERT_FALSE(stream.empty());
    std::vector<std::string> orders[2];
    for (const unsigned workers : {0u, 2u}) {
      TestView view;
      OrderedPlayback pb;
      CDvrLink link;
      link.m_nLiveWorkers = workers;
      link.Create(&view, nullptr);
      link.m_pPlaybackDlg = &pb;
      link.m_nState = LINK_OP_PLAY_NEXT;
      pb.boundary = c.boundary;
      pb.Shared().playbackActive = 1;
      pb.Shared().searching = 1;
      pb.Shared().transportMode = kTransportForward;
      pb.Shared().recordStart = {2024, 6, 1, 0, 0, 0};
      pb.Shared().recordEnd = end;
      link.OnBytes(stream);
      if (workers) {
        EXPECT_GT(link.LiveWorkersWorking(), 0u) << "no picture went to the workers";
        plat::PumpMessagesUntil([&] { return pb.order.size() >= orders[0].size(); }, 20000);
      }
      plat::testing::PumpUntilIdle();
      orders[workers ? 1 : 0] = pb.order;
      link.Destroy();
    }
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(std::count_if(orders[0].begin(), orders[0].end(), [](const std::string& e) { return e[0] == 'd'; }),
              std::string(c.name).find("does not") != std::string::npos ? 2 : 3 + (c.boundary ? 0 : 1));
  }
}

TEST_F(LinkFramingTest, PlayErrorIsReportedToTheWindowWithoutABox) {
  plat::testing::MessageBoxRecorder boxes;
  for (const int result : {1, 2, 0}) {
    SCOPED_TRACE(result);
    const auto stream = FakeDvr::Emit(R"([{"kind": "play_stop", "result": )" + std::to_string(result) + "}]");
    Run r;
    r.link.OnBytes(stream);
    EXPECT_EQ(r.link.m_nState, LINK_OP_PLAY_STOP);
    std::vector<std::string> want;
    if (result == 1) want = {"status 1"};
    if (result == 2) want = {"status 2", "play error"};
    EXPECT_EQ(r.pb.calls, want);
  }
  EXPECT_TRUE(boxes.Calls().empty());
}

// The event-log file replaces whatever was planted at its path, and the
// playback window gets it by a timer, not inside the reply's handling.
TEST_F(LinkFramingTest, EventLogReplacesALinkAtItsPathAndIsHandedOverLater) {
  plat::testing::TempFolder tmp{"corvane_eventlog"};
  const auto victim = tmp / "victim";
  std::ofstream(victim) << "keep";
  const auto file = tmp / "AlarmEvent.am";
  std::filesystem::create_symlink(victim, file);
  const auto stream = FakeDvr::Emit(R"([{"kind": "eventlog", "records": 3}])");
  ASSERT_FALSE(stream.empty());
  Run r;
  r.link.m_eventLogPath = file;
  r.link.m_nState = LINK_OP_EVENTLOG;
  r.link.OnBytes(stream);
  EXPECT_EQ(r.pb.eventLogs, 0) << "handed over inside the reply's handling";
  EXPECT_TRUE(plat::PumpMessagesUntil([&] { return r.pb.eventLogs == 1; }, 5000));
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(std::filesystem::file_size(file), 48u);
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  // Nothing but the file is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 2);
}

// A 16-channel DVR may write its channel count as 0x16: still sixteen, so
// the 27-group code is read with the 16-channel table.
TEST_F(LinkFramingTest, SixteenChannelsWrittenAsHexDigitsAreSixteen) {
  for (const int channels : {16, 0x16}) {
    SCOPED_TRACE(channels);
    const auto stream = FakeDvr::Emit(R"([{"kind": "login", "channels": )" + std::to_string(channels) +
                                      R"(}, {"kind": "live_j2k", "width": 128, "height": 40, "channel": 9, "model": )" +
                                      std::to_string(kDvrModelGen2Ch16) + "}]");
    Run r;
    r.link.OnBytes(stream);
    EXPECT_EQ(r.link.m_nChannelCount, 16u);
    EXPECT_EQ(r.view.drawn, (std::vector<int>{9}));
  }
}

// The end-of-codestream marker is looked for only in the 64 bytes before
// the picture length; where found, the picture is decoded and the marker's
// two bytes are cleared; without it nothing is decoded or cleared.
TEST_F(LinkFramingTest, EndOfCodestreamSearchWindow) {
  const char* kFrame = R"({"kind": "live_j2k", "width": 128, "height": 40, "channel": 1)";
  const auto plain = FakeDvr::Emit(std::string("[") + kFrame + "}]");
  ASSERT_GT(plain.size(), 120u);
  const std::uint32_t length = plat::ReadLe32At(plain, 60 + 60);  // picture length of the record
  ASSERT_GT(length, 64u);
  struct Case {
    std::int64_t pictureLength;
    bool decoded;
  };
  const Case cases[] = {
      {length, true},        // marker at the last two bytes of the window
      {length + 63, true},   // window starts at the marker's second byte
      {length + 64, false},  // window starts behind the marker
      {length - 1, false},   // marker's second byte past the window
      {63, false},           // no window at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pictureLength);
    const auto stream =
        FakeDvr::Emit(std::string("[") + kFrame + R"(, "picture_length": )" + std::to_string(c.pictureLength) + "}]");
    Run r;
    r.link.OnBytes(stream);
    EXPECT_EQ(r.view.drawn.size(), c.decoded ? 1u : 0u);
    const auto cs = r.link.Codestream();
    ASSERT_GE(cs.size(), length);
    const std::uint8_t wantA = c.decoded ? 0 : 0xFF, wantB = c.decoded ? 0 : 0xD9;
    EXPECT_EQ(cs[length - 2], wantA);
    EXPECT_EQ(cs[length - 1], wantB);
  }
}

// A JPEG picture played back gets its own 24-bit top-down format too.
TEST_F(LinkFramingTest, PlaybackJpegGetsItsOwnFormat) {
  const auto live = FakeDvr::Emit(R"([{"kind": "live_jpeg", "width": 64, "height": 32, "channel": 2}])");
  ASSERT_GT(live.size(), 60u);
  // The same picture as the payload of a played frame (word 3 = 1).
  std::vector<std::uint8_t> stream(live.begin(), live.end());
  plat::ByteWriter w(stream);
  w.Seek(24);
  w.U32(CMD_PLAY_FRAME);
  w.Seek(28 + 12);
  w.U32(1);
  Run r;
  r.link.m_nState = LINK_OP_PLAY_NEXT;
  r.pb.Shared().playbackActive = 1;
  r.link.OnBytes(stream);
  EXPECT_EQ(r.pb.calls, (std::vector<std::string>{"jpeg 2"}));
  const plat::BitmapInfoHeader& f = r.pb.m_bmiChannel[2];
  EXPECT_EQ(f.biWidth, 64);
  EXPECT_EQ(f.biHeight, -32);
  EXPECT_EQ(f.biBitCount, 24);
  EXPECT_EQ(r.pb.m_bmiImage.bmiHeader.biBitCount, 24);
}

// --- what each reply does, fed directly ------------------------------------

// One reply of each command the link takes, and some it does not, on a link
// without a socket: what reaches the two windows and the state it leaves.
TEST(LinkReplies, EachCommandReachesItsOwnHandling) {
  struct Case {
    const char* name;
    std::uint32_t command;
    std::vector<std::uint32_t> words;
    std::uint8_t state;                  // LinkState afterwards (it starts at 0)
    std::vector<std::string> viewCalls;  // with the status lines as "status N"
    std::vector<std::string> playCalls;
    TransportMode playing = kTransportNone;  // the window plays back in this mode
  };
  const std::string keyLock = "status " + std::to_string(kStatusKeyLock);
  const std::string stopped = "status " + std::to_string(kPlayStatusStopped);
  const std::string noImage = "status " + std::to_string(kPlayStatusNoImage);
  const std::string end = "status " + std::to_string(kPlayStatusEnd);
  const std::string start = "status " + std::to_string(kPlayStatusStart);
  const Case cases[] = {
      {"login with key lock", CMD_LOGIN_REPLY, {0x80000001u}, 0, {keyLock}, {}},
      {"refused login", CMD_LOGIN_REPLY, {0}, 0, {"Disconnect"}, {}},
      {"live frame", CMD_LIVE_FRAME, {0, 0, 0, 3, 0, 0x30}, kLinkStateLive, {"mask 30"}, {}},
      {"event log", CMD_EVENTLOG_DATA, {}, kLinkStateEventLog, {}, {}},
      {"logout", CMD_LOGOUT_REPLY, {1}, 0, {}, {}},
      {"1052", CMD_REPLY_1052, {1}, 0, {}, {}},
      {"not a reply", CMD_LIVE_REQUEST, {1}, 0, {}, {}},
      {"unknown", 0x1099, {1}, 0, {}, {}},
      {"range", CMD_RANGE_REPLY, {}, 0, {}, {"range"}},
      {"disconnected", CMD_DISCONNECTED, {}, 0, {"Disconnect", "ReportDvrDisconnected"}, {}},
      // Frame, record end and start all at the same time: the end or the
      // start of the record, by the way it plays.
      {"frame at the end", CMD_PLAY_FRAME, {0, 0, 0, 1}, kLinkStatePlayNext, {}, {end}, kTransportFastForward},
      {"frame at the start", CMD_PLAY_FRAME, {0, 0, 0, 1}, kLinkStatePlayNext, {}, {start}, kTransportBack},
      {"frame while paused", CMD_PLAY_FRAME, {0, 0, 0, 1}, kLinkStatePlayNext, {}, {}, kTransportPause},
      {"play status from the DVR", CMD_PLAY_FRAME, {0, 0, 0, 0x104}, kLinkStatePlayNext, {}, {"status 4"}},
      {"play from refused", CMD_PLAY_FROM_REPLY, {0}, kLinkStatePlayFrom, {}, {"search 0"}},
      {"play from accepted", CMD_PLAY_FROM_REPLY, {1}, kLinkStatePlayFrom, {}, {"search 1"}},
      {"stopped", CMD_PLAY_STOP_REPLY, {1}, kLinkStatePlayStop, {}, {stopped}},
      {"play error", CMD_PLAY_STOP_REPLY, {2}, kLinkStatePlayStop, {}, {noImage, "play error"}},
      {"stop with another word", CMD_PLAY_STOP_REPLY, {3}, kLinkStatePlayStop, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestView view;
    TestPlayback pb;
    CDvrLink link;
    ASSERT_TRUE(link.Create(&view, nullptr));
    view.link = &link;
    link.m_pPlaybackDlg = &pb;
    pb.Shared().searchOk = 2;  // neither answer yet
    pb.Shared().transportMode = c.playing;
    pb.Shared().playbackActive = c.playing != kTransportNone;
    const std::uint32_t mask = view.Shared().blockedMask;
    link.OnBytes(Request("KPXM PACKET1.42", 60, 1, c.command, c.words));
    std::vector<std::string> viewCalls = view.calls;
    for (const int code : view.statuses) viewCalls.push_back("status " + std::to_string(code));
    if (view.Shared().blockedMask != mask) viewCalls.push_back(FormatText("mask %x", view.Shared().blockedMask));
    std::vector<std::string> playCalls = pb.calls;
    if (pb.ranges) playCalls.insert(playCalls.begin(), "range");
    if (pb.Shared().searchOk != 2) playCalls.push_back("search " + std::to_string(pb.Shared().searchOk));
    EXPECT_EQ(link.m_nState, c.state);
    EXPECT_EQ(viewCalls, c.viewCalls);
    EXPECT_EQ(playCalls, c.playCalls);
    view.link = nullptr;
    link.Destroy();
  }
}

}  // namespace

// Every thread the program starts is counted on its way to the system's
// pthread_create (through whatever stands in front of it).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*body)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  g_threadsStarted.fetch_add(1);
  return next(thread, attr, body, arg);
}
