// The DVR link against the demo's fake DVR (fake_dvr.py --demo) on
// 127.0.0.1, as scripts/run.sh starts it: a recorded range, live pictures,
// the event log, a PTZ command and remote playback, all on one connection.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/window.h"
#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"
#include "viewer/link/dvr_link.h"

using namespace viewer;

namespace {

using linktest::FakeDvr;

// Seconds of a date and time on a plain calendar.
std::int64_t Seconds(int y, int mo, int d, int h, int mi, int s) {
  using namespace std::chrono;
  const sys_days date = year{y} / month{unsigned(mo)} / day{unsigned(d)};
  return std::int64_t(date.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}
FrameDateTime DateTimeOf(std::uint32_t date, std::uint32_t time) {
  return {std::uint16_t(date >> 16), std::uint8_t(date >> 8),  std::uint8_t(date),
          std::uint8_t(time >> 24),  std::uint8_t(time >> 16), std::uint8_t(time >> 8)};
}
// A PackedDate and PlayTimeWord pair.
std::int64_t PackedSeconds(std::uint32_t date, std::uint32_t time) {
  return Seconds(int(date >> 16), int((date >> 8) & 0xFF), int(date & 0xFF), int(time >> 24), int((time >> 16) & 0xFF),
                 int((time >> 8) & 0xFF));
}

struct DemoView : LinkView {
  LinkViewState m_shared;
  LinkViewState& Shared() override { return m_shared; }
  CDvrLink* link = nullptr;
  PictureBuffers m_pFrameBuf;
  std::set<int> drawn;
  int disconnects = 0;

  DemoView() {
    AllocatePictureBuffers(m_pFrameBuf);
    m_shared.options.userId = "admin";
    m_shared.options.password = "admin";
  }
  void ShowStatus(StatusLineCode /*code*/) override {}
  void Disconnect() override {
    ++disconnects;
    m_shared.connState = kConnectionIdle;
    if (link) link->Disconnect();
  }
  void Connect() override {}
  void ShowRecordPlayPosition(std::uint32_t /*recordPos*/, std::uint32_t /*playPos*/) override {}
  int OnImageHeader(const FrameRecordHeader& h, std::uint32_t& len) override {
    m_shared.modelCode = h.modelCode;
    len = h.pictureLength;
    return 0;
  }
  void DrawChannelPicture(ChannelPicture& p) override {
    if (p.KeepIn(m_pFrameBuf[std::size_t(p.channel)])) drawn.insert(p.channel);
  }
  void SendPendingPtz() override { m_shared.ptzPending = 0; }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
  void ReportDvrDisconnected() override { ++disconnects; }
};

// Keeps the range and the frame time as the playback window does, since the
// link reads them to stop at the record's end.
struct DemoPlayback : LinkPlayback {
  LinkPlaybackState m_shared;
  LinkPlaybackState& Shared() override { return m_shared; }
  std::vector<std::array<std::uint32_t, 4>> ranges;
  std::vector<std::int64_t> frameTimes;
  std::set<int> drawn;
  std::vector<int> statuses;
  int eventLogs = 0, eventLogFailures = 0;

  PictureBuffers m_pFrameBuf;
  DemoPlayback() { AllocatePictureBuffers(m_pFrameBuf); }
  void OnRecordRange(std::uint32_t sd, std::uint32_t st, std::uint32_t ed, std::uint32_t et) override {
    ranges.push_back({sd, st, ed, et});
    m_shared.recordStart = DateTimeOf(sd, st);
    m_shared.recordEnd = DateTimeOf(ed, et);
  }
  void SetRecordEnd(const FrameDateTime& /*t*/) override {}
  void OnFrameTime(std::uint32_t w1, std::uint32_t w2) override {
    m_shared.frameTime = {std::uint16_t((w1 >> 8) + 1996), std::uint8_t(w1),      std::uint8_t(w2 >> 24),
                          std::uint8_t(w2 >> 16),          std::uint8_t(w2 >> 8), std::uint8_t(w2)};
    frameTimes.push_back(Seconds(int(w1 >> 8) + 1996, int(w1 & 0xFF), int(w2 >> 24), int((w2 >> 16) & 0xFF),
                                 int((w2 >> 8) & 0xFF), int(w2 & 0xFF)));
  }
  void ShowPlayStatus(PlayStatus status) override { statuses.push_back(status); }
  void ShowPercents(std::uint32_t /*playPos*/) override {}
  void ShowStatusText(std::string_view /*text*/) override {}
  int UpdateFrameInfo(std::uint8_t /*channel*/, const FrameRecordHeader& h, std::uint32_t& len) override {
    len = h.pictureLength;
    return 0;
  }
  bool DrawChannel(ChannelPicture& p) override {
    if (!p.KeepIn(m_pFrameBuf[std::size_t(p.channel)])) return false;
    drawn.insert(p.channel);
    return true;
  }
  bool DrawDecodedImage(ChannelPicture& p) override { return DrawChannel(p); }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
  void OnEventLogReceived() override { ++eventLogs; }
  void OnEventLogFailed() override { ++eventLogFailures; }
  void ReportPlayError() override { statuses.push_back(-1); }
};

class DemoDvr : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linktest::HaveTool("python3") || !linktest::HaveTool("opj_compress"))
      GTEST_SKIP() << "python3 and opj_compress are needed for the peer";
    parent_.Create(nullptr, plat::Rect::XYWH(0, 0, 50, 50), plat::WS_POPUP);
    ASSERT_TRUE(link_.Create(&view_, &parent_));
    view_.link = &link_;
    link_.m_pPlaybackDlg = &pb_;
    link_.m_eventLogPath = tmp_.Path() / "AlarmEvent.am";
    // The arguments scripts/run.sh gives; the script is not read in this mode.
    peer_ = std::make_unique<FakeDvr>("{}", std::vector<std::string>{"--demo", "--size", "720x240"});
    ASSERT_NE(peer_->port(), 0u);
    ASSERT_TRUE(link_.Connect("127.0.0.1", peer_->port()));
  }
  void TearDown() override {
    link_.Disconnect();
    link_.Destroy();
    parent_.Destroy();
    plat::PumpMessages();
    peer_.reset();
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return plat::PumpMessagesUntil(done, ms); }
  bool Connected() const { return link_.m_bConnected == 1 && view_.disconnects == 0; }

  plat::testing::TempFolder tmp_{"corvane_demo_dvr"};
  plat::Window parent_;
  CDvrLink link_;
  DemoView view_;
  DemoPlayback pb_;
  std::unique_ptr<FakeDvr> peer_;
};

TEST_F(DemoDvr, RangeLiveEventLogPtzAndPlaybackOnOneConnection) {
  // The range after the login, then live pictures of all four channels.
  ASSERT_TRUE(WaitFor([&] { return !pb_.ranges.empty(); }));
  const auto [sd, st, ed, et] = pb_.ranges.front();
  const std::int64_t start = PackedSeconds(sd, st), end = PackedSeconds(ed, et);
  EXPECT_GE(int(sd >> 16), 1996);
  EXPECT_GT(end - start, 60);
  ASSERT_TRUE(WaitFor([&] { return view_.drawn.size() == 4; }));
  EXPECT_EQ(view_.drawn, (std::set<int>{0, 1, 2, 3}));

  // The playback window takes over: the live loop stops after the picture
  // in flight.
  pb_.Shared().playbackActive = 1;
  plat::PumpMessagesFor(300);

  // The event log: whole records of alarm, loss and motion events inside the range.
  link_.SendRequest(LINK_OP_EVENTLOG);
  ASSERT_TRUE(WaitFor([&] { return pb_.eventLogs + pb_.eventLogFailures > 0; }));
  ASSERT_EQ(pb_.eventLogs, 1);
  std::ifstream f(link_.m_eventLogPath, std::ios::binary);
  const std::vector<std::uint8_t> log{std::istreambuf_iterator<char>(f), {}};
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.size() % 16, 0u);
  std::set<int> kinds;  // 0 alarm, 1 loss, 2 motion
  for (std::size_t at = 0; at + 16 <= log.size(); at += 16) {
    const std::uint8_t* r = log.data() + at;
    SCOPED_TRACE("event record " + std::to_string(at / 16));
    ASSERT_LE(r[1], 12);
    ASSERT_LE(r[2], 31);
    const std::int64_t t = Seconds(r[0] + 1996, r[1], r[2], r[3], r[4], r[5]);
    EXPECT_GE(t, start);
    EXPECT_LE(t, end);
    EXPECT_LT(r[6], 4);
    EXPECT_GE(r[8], 0x80);
    EXPECT_LE(r[8], 0x85);
    kinds.insert((r[8] - 0x80) / 2);
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));

  // A PTZ command is taken and logged; the connection stays and answers.
  link_.SendPtzCommand(1, PTZ_ACTION_ZOOM_IN);
  ASSERT_TRUE(WaitFor([&] { return peer_->LogHas(R"("ptz": {"address": 1, "action": 12)"); }));
  link_.SendRequest(LINK_OP_RANGE);
  ASSERT_TRUE(WaitFor([&] { return pb_.ranges.size() >= 2; }));
  EXPECT_TRUE(Connected());

  // Forward play from ten minutes into the range: accepted, and frames of
  // every channel arrive, timed inside the range and going forward.
  const std::int64_t from = start + 600;
  const std::chrono::sys_seconds fromTime{std::chrono::seconds(from)};
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(fromTime)};
  const std::chrono::hh_mm_ss hms{fromTime - std::chrono::floor<std::chrono::days>(fromTime)};
  link_.m_nPlayDate = std::uint32_t(int(ymd.year())) << 16 | unsigned(ymd.month()) << 8 | unsigned(ymd.day());
  link_.m_nPlayTime = std::uint32_t(hms.hours().count()) << 24 | std::uint32_t(hms.minutes().count()) << 16 |
                      std::uint32_t(hms.seconds().count()) << 8;
  link_.m_nPlayMode = 0x10200;
  pb_.Shared().playDirection = kDirectionForward;
  pb_.Shared().transportMode = kTransportForward;
  pb_.Shared().searching = 1;
  link_.m_nNextPlayOp = LINK_OP_PLAY_NEXT;
  link_.SendRequest(LINK_OP_PLAY_FROM);
  ASSERT_TRUE(WaitFor([&] { return pb_.drawn.size() == 4 && pb_.frameTimes.size() >= 8; }));
  EXPECT_EQ(pb_.Shared().searchOk, 1);
  EXPECT_EQ(pb_.drawn, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(pb_.frameTimes.front(), from);
  for (std::size_t i = 1; i < pb_.frameTimes.size(); ++i) EXPECT_GE(pb_.frameTimes[i], pb_.frameTimes[i - 1]);
  EXPECT_LE(pb_.frameTimes.back(), end);
  EXPECT_GT(pb_.frameTimes.back(), from);
  EXPECT_TRUE(pb_.statuses.empty());
  EXPECT_TRUE(Connected());
}

}  // namespace
