// The live window when the DVR answers badly or not at all: the stream goes
// on after answers the link cannot use, a DVR that never answers usably ends
// in a visible disconnect, a connection that cannot be made is told, and
// the window shows the link's real state when the playback window returns.
#include <gtest/gtest.h>

#include "tests/viewer/live/live_view_fixture.h"

using namespace viewer;
using namespace livetest;

namespace {

constexpr std::uint32_t kPlayStop = 0x1115;

// Stands in for the playback window: shown and hidden by the view, it plays
// nothing, and it is the link's playback window as the real one is.
struct StubPlayback : PlaybackWindow, LinkPlayback {
  LinkPlaybackState m_shared;
  LinkPlaybackState& Shared() override { return m_shared; }
  explicit StubPlayback(CDvrLink& link) : link_(&link) { link.m_pPlaybackDlg = this; }
  void StartPlayback(DisplayMode /*mode*/) override {}
  void PlayFrom() override {}
  void PlaceWindow(int /*flag*/) override {}
  void ShowPlaybackWindow(bool /*show*/) override {}
  void SetFps(std::uint8_t /*fps*/) override {}
  void ShowLinkStatus(StatusLineCode /*code*/) override {}
  void DetachView() override {
    if (link_) link_->m_pPlaybackDlg = nullptr;
    link_ = nullptr;
  }
  void OnRecordRange(std::uint32_t /*startDate*/, std::uint32_t /*startTime*/, std::uint32_t /*endDate*/,
                     std::uint32_t /*endTime*/) override {}
  void SetRecordEnd(const FrameDateTime& /*t*/) override {}
  void OnFrameTime(std::uint32_t /*w1*/, std::uint32_t /*w2*/) override {}
  void ShowPlayStatus(PlayStatus /*status*/) override {}
  void ShowPercents(std::uint32_t /*playPos*/) override {}
  void ShowStatusText(std::string_view /*text*/) override {}
  int UpdateFrameInfo(std::uint8_t /*channel*/, const FrameRecordHeader& /*header*/,
                      std::uint32_t& /*pictureLength*/) override {
    return 1;
  }
  bool DrawChannel(ChannelPicture& /*picture*/) override { return false; }
  bool DrawDecodedImage(ChannelPicture& /*picture*/) override { return false; }
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
  void OnEventLogReceived() override {}
  void OnEventLogFailed() override {}
  CDvrLink* link_;
};

class LiveRecovery : public LiveView {
 public:
  // The frame and the view with the stand-in playback window; `waiting` is
  // the window as it first shows itself, "WAITING FOR CONNECTION.".
  void OpenWithPlayback() {
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create(nullptr, Rect::XYWH(0, 0, frame_->m_nSkinWidth, frame_->m_nSkinHeight),
                               plat::WS_POPUP | plat::WS_VISIBLE));
    view_ = std::make_unique<CCorvaneView>();
    view_->m_playbackFactory = [](PlaybackHost&, CDvrLink& link) -> std::unique_ptr<PlaybackWindow> {
      return std::make_unique<StubPlayback>(link);
    };
    ASSERT_TRUE(view_->CreateView(frame_.get()));
    plat::testing::PumpUntilIdle();
    waiting_ = Shot();
  }
  // The status line shows what it showed before any connection.
  bool ShowsWaiting() {
    const plat::Bitmap now = Shot();
    const Rect s = view_->m_rcCurStatus;
    for (int y = s.top; y < s.bottom; ++y)
      for (int x = s.left; x < s.right; ++x)
        if (now.GetPixel(x, y) != waiting_.GetPixel(x, y)) return false;
    return true;
  }
  void ExpectDisconnectedOnScreen() {
    EXPECT_EQ(view_->Shared().connState, 0);
    EXPECT_EQ(view_->Button(IDC_CONNECT).GetCheck(), 0);
    EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
    EXPECT_TRUE(ShowsWaiting()) << "the status line still shows a connection";
  }
  void Close() {
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
  plat::Bitmap waiting_;
};

const std::array<int, 3> kAfter = {40, 60, 200};

// Five pictures of channel 0 in one colour (the first four are skipped), a
// bad answer, then pictures in another colour.
std::string ThenBadThenMore(const std::string& bad) {
  std::vector<std::string> steps(5, J2kStep(0));
  steps.push_back(R"({"replies": [)" + bad + R"(], "delay_ms": 10})");
  steps.push_back(J2kStep(0, "[40, 60, 200]"));
  return Join(steps);
}

struct BadAnswer {
  const char* name;
  const char* replies;
};
const BadAnswer kBadAnswers[] = {
    {"length 0", R"({"kind": "packet", "command": "0x1012", "length": 0})"},
    {"length under the header and body", R"({"kind": "packet", "command": "0x1012", "length": 40})"},
    // A frame record whose length ends inside its own header: the rest of
    // it follows as bytes that start no packet.
    {"length under the picture's header",
     R"({"kind": "packet", "command": "0x1012", "length": 100, "words": [0, 0, 0, 1, 0, 4294901760], )"
     R"("payload_hex": "faffffff04000100000000000000000000000000000000000000000000000000)"
     R"(0000000000000000000000000000000000000000000000000000000000000000)"
     R"(0000000000000000000000000000000000000000000000000000000000000000)"
     R"(0000000000000000000000000000000000000000000000000000000000000000"})"},
    {"class 0", R"({"kind": "packet", "command": "0x1012", "class": 0})"},
    {"bytes that start no packet", R"({"kind": "raw", "hex": "00112233445566778899aabbccddeeff"})"},
};

TEST_F(LiveRecovery, ALiveAnswerTheLinkRefusesIsAskedAgain) {
  for (const BadAnswer& c : kBadAnswers) {
    SCOPED_TRACE(c.name);
    if (!StartDvr(Script(ThenBadThenMore(c.replies))))
      GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
    OpenWithPlayback();
    Click(IDC_CONNECT);
    // The watchdog is far off: only asking again lets the stream go on.
    EXPECT_TRUE(WaitFor([&] { return TileShows(0, kAfter); }, 10000)) << "the pictures stood still";
    // The request after that picture is in the peer's log once it has read it.
    EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 8u; }, 5000)) << dvr_->Count(kLiveRequest);
    EXPECT_EQ(view_->Shared().connState, 1);
    Close();
  }
}

TEST_F(LiveRecovery, ADvrThatAnswersNothingUsableIsDisconnectedVisibly) {
  std::vector<std::string> steps(5, J2kStep(0));
  steps.push_back(R"({"replies": [{"kind": "raw", "hex": "5a5a5a5a5a5a5a5a"}], "delay_ms": 10})");
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  OpenWithPlayback();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 6; }, 10000));
  ASSERT_TRUE(WaitFor([&] { return view_->Shared().connState == kConnectionIdle; }, 15000))
      << "still shown as connected";
  plat::testing::PumpUntilIdle();
  ExpectDisconnectedOnScreen();
  EXPECT_FALSE(view_->Link()->m_bConnected);
  ASSERT_TRUE(WaitFor([&] { return dvr_->LogHas("closed"); }));
  // One request again for each bad answer, never a flood of them.
  EXPECT_LE(dvr_->Count(kLiveRequest), 6u + kMaxRefusedLiveReplies);
}

// Leaving the playback window sends the stop; whatever answers it, live
// pictures are asked for again.
TEST_F(LiveRecovery, TheStopOfPlaybackGivesLiveBackWhateverAnswersIt) {
  struct Case {
    const char* name;
    const char* stopSteps;  // the fake's answers to the stop
    unsigned stopWaitMs;
  } cases[] = {
      // Only the answer can give live back: the stop's own wait is far off.
      {"the stop reply", R"([[{"kind": "play_stop", "result": 1}]])", 600000},
      {"bytes that start no packet", R"([[{"kind": "raw", "hex": "00112233445566778899"}]])", 600000},
      {"a packet of class 0", R"([[{"kind": "packet", "command": "0x1116", "class": 0}]])", 600000},
      {"nothing", "[[]]", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = Script(J2kStep(0));
    script.insert(std::string(R"({"on": {)").size(), std::string(R"("0x1115": )") + c.stopSteps + ", ");
    if (!StartDvr(script)) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
    OpenWithPlayback();
    view_->Link()->m_nStopWaitMs = c.stopWaitMs;
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return TileShows(0, kColours[0]); }, 10000));
    // Into the playback window: the live loop stands.
    view_->ShowPlayback(1);
    ASSERT_FALSE(frame_->IsWindowVisible());
    plat::testing::RunFor(300);
    const std::size_t before = dvr_->Count(kLiveRequest);
    plat::testing::RunFor(200);
    ASSERT_EQ(dvr_->Count(kLiveRequest), before);
    // And out again, as its Exit does it.
    view_->ShowPlayback(0);
    view_->Link()->SendRequest(LINK_OP_PLAY_STOP);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kPlayStop) == 1; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= before + 3; }, 10000))
        << "no live request after the stop";
    EXPECT_EQ(view_->Shared().connState, 1);
    EXPECT_TRUE(frame_->IsWindowVisible());
    Close();
  }
}

TEST_F(LiveRecovery, AConnectionThatCannotBeMadeIsTold) {
  // A port on which nothing listens any more.
  if (!StartDvr(Script(J2kStep(0)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  const unsigned port = dvr_->port();
  dvr_.reset();
  struct Case {
    const char* name;
    std::string host;
    std::string message;
  } cases[] = {
      {"refused", "127.0.0.1",
       "Could not connect to 127.0.0.1:" + std::to_string(port) + ": the connection was refused."},
      {"no address", "", "Could not connect: no DVR address is set."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithPlayback();
    view_->Shared().options.hostAddress = c.host;
    view_->Shared().options.port = port;
    const std::size_t boxes = boxes_.Calls().size();
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return boxes_.Calls().size() > boxes; }, 10000)) << "nothing told the user";
    EXPECT_EQ(boxes_.Calls().back().text, c.message);
    plat::testing::PumpUntilIdle();
    ExpectDisconnectedOnScreen();
    Close();
  }
}

// The playback window's idle watchdog drops the connection; back in the
// live window the user sees that it is gone.
TEST_F(LiveRecovery, BackFromPlaybackAfterTheLinkDroppedShowsItDisconnected) {
  if (!StartDvr(Script(J2kStep(0)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  OpenWithPlayback();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return TileShows(0, kColours[0]); }, 10000));
  view_->ShowPlayback(1);
  // As the playback window's watchdog does it.
  view_->Link()->SendRequest(LINK_OP_PLAY_STOP);
  view_->Link()->Disconnect();
  view_->ShowPlayback(0);
  plat::testing::PumpUntilIdle();
  ExpectDisconnectedOnScreen();
  EXPECT_TRUE(Near(Shot().GetPixel(Centre(view_->m_rcTile[0]).x, Centre(view_->m_rcTile[0]).y), kBlack, 8))
      << "the last picture still stands";
  // A new press connects again.
  Click(IDC_CONNECT);
  EXPECT_TRUE(
      WaitFor([&] { return dvr_->Count(kLogin) >= 2 && view_->Shared().connState == kConnectionConnected; }, 10000));
}

}  // namespace
