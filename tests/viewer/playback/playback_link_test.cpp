// The playback window against the fake DVR on 127.0.0.1: the request words
// of every transport button, forward and backward plays to the record's
// ends, a play status, keep-alive and idle watchdog, reconnecting.
#include <gtest/gtest.h>

#include "tests/viewer/playback/playback_fixture.h"
#include "viewer/playback/play_texts.h"

using namespace pbtest;

namespace {

constexpr FrameDateTime kStart{2024, 1, 2, 3, 4, 5}, kEnd{2024, 1, 3, 4, 5, 6};
constexpr unsigned kStatusFormat = plat::DT_TOP | plat::DT_LEFT | plat::DT_NOPREFIX;

std::string PlayScript(const std::string& playNext = "", const std::string& extra = "", int replyDelayMs = 0) {
  std::string s = R"({"on": {"0x1001": [[{"kind": "login"}]], "0x1061": [[)" + RangeReplyStep(kStart, kEnd) +
                  R"(]], "0x1113": [{"replies": [{"kind": "play_from"}], "delay_ms": )" + std::to_string(replyDelayMs) +
                  "}]";
  if (!playNext.empty()) s += R"(, "0x1111": [)" + playNext + "]";
  if (!extra.empty()) s += ", " + extra;
  return s + "}}";
}

class PlaybackLink : public Playback {
 public:
  // Connected, with the window shown at a request time of the calendar's day.
  bool Open(const std::string& script) {
    OpenWindows();
    if (HasFatalFailure()) return false;
    if (!ConnectTo(script)) return false;
    view_->ShowPlayback(1);
    // The window asks for the range again once it is shown; a forward play
    // the link would repeat after that answer, so the tests play after it.
    if (!WaitFor([&] { return dvr_->Count(kRange) == 2; }, 5000)) return false;
    plat::testing::RunFor(300);  // for its answer
    return dlg_->IsWindowVisible();
  }
  void At(const FrameDateTime& t) {
    dlg_->Calendar()->SetDate({t.year, t.month, t.day});
    dlg_->SetPlayTime(PackPlayTime(t), 1);
  }
};

#define OPEN_OR_SKIP(script)                                                \
  do {                                                                      \
    if (!Open(script)) {                                                    \
      if (!HasFatalFailure()) GTEST_SKIP() << "the fake DVR did not start"; \
      return;                                                               \
    }                                                                       \
  } while (0)

TEST_F(PlaybackLink, RequestWordsOfEveryTransportButton) {
  // The answer comes late enough to see what the press itself shows.
  OPEN_OR_SKIP(PlayScript("", "", 300));
  view_->Shared().options.requestSpeed = 3;  // fast speed 4
  const FrameDateTime t{2024, 1, 3, 1, 2, 3};
  At(t);
  const struct {
    int id;
    std::uint32_t mode;
  } presses[] = {
      {IDC_PB_FPLAY, 0x10200}, {IDC_PB_FFPLAY, 0x40200}, {IDC_PB_RWPLAY, 0x1040200}, {IDC_PB_BPLAY, 0x1010200}};
  std::vector<std::array<std::uint32_t, 4>> want;
  for (const auto& p : presses) {
    Press(p.id);
    EXPECT_EQ(dlg_->Shared().searching, 1);
    EXPECT_FALSE(dlg_->Slider().IsWindowEnabled());
    EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStatus), SearchingText(), kStatusFormat));
    want.push_back({15, PackDate(t), PackPlayTime(t), p.mode});
    ASSERT_TRUE(WaitFor([&] { return RequestWords(*dvr_, kPlayFrom).size() == want.size(); }, 5000));
    // PAUSE sends nothing; it lets the next button send again.
    Press(IDC_PB_PAUSE);
    EXPECT_EQ(dlg_->Shared().searching, 0);
    EXPECT_TRUE(dlg_->Slider().IsWindowEnabled());
    EXPECT_EQ(view_->Link()->m_nPlayMode, 0x200u);
  }
  plat::testing::RunFor(200);
  EXPECT_EQ(RequestWords(*dvr_, kPlayFrom), want);
  // While a forward play runs, a second forward press only redirects it.
  Press(IDC_PB_FPLAY);
  ASSERT_TRUE(WaitFor([&] { return RequestWords(*dvr_, kPlayFrom).size() == want.size() + 1; }, 5000));
  view_->Link()->m_nNextPlayOp = LINK_OP_PLAY_NEXT;
  Press(IDC_PB_FPLAY);
  plat::testing::RunFor(200);
  EXPECT_EQ(RequestWords(*dvr_, kPlayFrom).size(), want.size() + 1);
  EXPECT_EQ(view_->Link()->m_nNextPlayOp, LINK_OP_PLAY_FROM);
}

TEST_F(PlaybackLink, PlaysReachTheRecordsEnds) {
  struct Case {
    const char* name;
    int id;
    FrameDateTime from;
    std::vector<FrameDateTime> frames;  // the last one is the record's end or start
    std::string status;
  };
  const Case cases[] = {
      {"forward",
       IDC_PB_FPLAY,
       {2024, 1, 3, 4, 5, 3},
       {{2024, 1, 3, 4, 5, 4}, {2024, 1, 3, 4, 5, 5}, kEnd},
       "END OF PLAY"},
      {"backward", IDC_PB_BPLAY, {2024, 1, 2, 3, 4, 8}, {{2024, 1, 2, 3, 4, 7}, {2024, 1, 2, 3, 4, 6}, kStart}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string steps;
    for (const FrameDateTime& f : c.frames) steps += (steps.empty() ? "[" : ", [") + PlayFrame(f) + "]";
    OPEN_OR_SKIP(PlayScript(steps));
    dlg_->ShowStatusText("");
    At(c.from);
    Press(c.id);
    ASSERT_TRUE(WaitFor([&] { return dlg_->Shared().frameTime == c.frames.back(); }, 15000));
    plat::testing::RunFor(300);
    EXPECT_EQ(dlg_->Shared().searching, 0);
    EXPECT_EQ(dlg_->Shared().playDirection, 0);
    EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
    EXPECT_EQ(dlg_->Button(c.id).GetCheck(), 0);
    EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStatus), c.status, kStatusFormat));
    // One next-frame request per frame, none after the last.
    EXPECT_EQ(dvr_->Count(kPlayNext), c.frames.size());
    EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(c.frames.back()));
    EXPECT_EQ(dlg_->Calendar()->GetDate(),
              (kit::CalendarDate{c.frames.back().year, c.frames.back().month, c.frames.back().day}));
    // At the boundary a pause was queued.
    EXPECT_EQ(view_->Link()->m_nPlayMode, 0x200u);
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

TEST_F(PlaybackLink, AfterAPlayStatusTheButtonsSendAgain) {
  // The DVR answers the first next-frame request with "end of play" and no frame.
  OPEN_OR_SKIP(PlayScript(R"([{"kind": "play_frame", "words": [0, 0, 0, 3, 0]}])"));
  At({2024, 1, 3, 1, 0, 0});
  Press(IDC_PB_FPLAY);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kPlayNext) == 1 && dlg_->Shared().searching == 0; }, 5000));
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStatus), "END OF PLAY", kStatusFormat));
  EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
  Press(IDC_PB_FFPLAY);
  EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kPlayFrom) == 2; }, 5000));
}

TEST_F(PlaybackLink, ExitWhilePlayingPausesFirstThenLeaves) {
  OPEN_OR_SKIP(PlayScript());
  At({2024, 1, 3, 1, 0, 0});
  Press(IDC_PB_FPLAY);
  ASSERT_EQ(dlg_->Shared().searching, 1);
  Press(IDC_PB_EXIT);
  EXPECT_TRUE(dlg_->IsWindowVisible());
  EXPECT_EQ(dlg_->Shared().searching, 0);
  EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
  EXPECT_EQ(view_->Link()->m_nNextPlayOp, LINK_OP_PLAY_STOP);
  Press(IDC_PB_EXIT);
  EXPECT_FALSE(dlg_->IsWindowVisible());
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kPlayStop) == 1; }, 3000));
  // The desktop's close of the window takes the same way out.
  view_->ShowPlayback(1);
  plat::testing::RequestClose(*dlg_);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(dlg_->IsCreated());
  EXPECT_FALSE(dlg_->IsWindowVisible());
  EXPECT_TRUE(frame_->IsWindowVisible());
}

TEST_F(PlaybackLink, KeepAliveWhileUsedAndDisconnectWhenIdle) {
  OpenWindows();
  dlg_->m_nKeepAliveMs = 300;
  if (!ConnectTo(PlayScript())) GTEST_SKIP() << "the fake DVR did not start";
  view_->ShowPlayback(1);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kKeepAlive) == 1; }, 3000));
  EXPECT_EQ(dlg_->Shared().idle, 1);
  // The mouse over the window keeps it in use.
  plat::testing::Mouse(*dlg_, plat::WM_MOUSEMOVE, {500, 600});
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(dlg_->Shared().idle, 0);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kKeepAlive) == 2; }, 3000));
  ASSERT_TRUE(boxes_.Calls().empty());
  // A whole period without input or data: the link is closed, once.
  ASSERT_TRUE(WaitFor([&] { return !boxes_.Calls().empty(); }, 3000));
  EXPECT_TRUE(WaitFor([&] { return dvr_->LogHas("closed"); }, 3000));
  plat::testing::RunFor(800);
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "Disconnected a socket. ");
  EXPECT_EQ(boxes_.Calls()[0].caption, "Message");
  EXPECT_EQ(dvr_->Count(kKeepAlive), 2u);
  EXPECT_EQ(dvr_->Count(kPlayStop), 1u);
  EXPECT_EQ(view_->Link()->m_bConnected, 0);
  EXPECT_TRUE(dlg_->IsWindowVisible());  // the window stays open
  EXPECT_TRUE(ShowsText(dlg_->TextRect(kRectStatus), "DISCONNECT             ", kStatusFormat));
}

TEST_F(PlaybackLink, APlayPressedWhileTheLoginIsUnansweredWaitsForTheRange) {
  // Every login is answered late: the press on the second connection falls
  // between the connect and the range, when the link is connected but
  // knows nothing of the recording yet.
  OpenWindows();
  dlg_->m_nKeepAliveMs = 300;
  const std::string script = R"({"on": {"0x1001": [{"replies": [{"kind": "login"}], "delay_ms": 2500}], "0x1061": [[)" +
                             RangeReplyStep(kStart, kEnd) +
                             R"(]], "0x1113": [[{"kind": "play_from"}]], "0xFFFF0000": [[{"kind": "close"}]]}})";
  if (!ConnectTo(script)) GTEST_SKIP() << "no fake DVR";
  view_->ShowPlayback(1);
  ASSERT_TRUE(WaitFor([&] { return view_->Link()->m_pSocket == nullptr; }, 5000));
  dlg_->KillTimer(IDT_PB_KEEPALIVE);
  const auto secondConnection = [&] {
    std::vector<std::uint32_t> second;
    int logins = 0;
    for (std::uint32_t c : dvr_->Commands()) {
      if (c == kLogin) ++logins;
      if (logins == 2) second.push_back(c);
    }
    return second;
  };
  view_->Connect();
  ASSERT_TRUE(WaitFor([&] { return view_->Link()->m_bConnected == 1 && !secondConnection().empty(); }, 5000));
  At({2024, 1, 3, 1, 0, 0});
  Press(IDC_PB_FPLAY);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kPlayFrom) >= 1; }, 8000));
  plat::testing::RunFor(300);
  const std::vector<std::uint32_t> second = secondConnection();
  ASSERT_GE(second.size(), 3u);
  EXPECT_EQ(second[0], kLogin);
  EXPECT_EQ(second[1], kRange);
  EXPECT_EQ(second[2], kPlayFrom);
  EXPECT_EQ(dvr_->Count(kPlayFrom), 1u);
}

TEST_F(PlaybackLink, ReconnectsAndPlaysOnlyAfterTheLoginAndTheRange) {
  for (int id : {IDC_PB_FPLAY, IDC_PB_RWPLAY}) {
    SCOPED_TRACE(id);
    // The DVR closes the connection at the first keep-alive.
    OpenWindows();
    dlg_->m_nKeepAliveMs = 300;
    if (!ConnectTo(PlayScript("", R"("0xFFFF0000": [[{"kind": "close"}]])"))) GTEST_SKIP() << "no fake DVR";
    view_->ShowPlayback(1);
    ASSERT_TRUE(WaitFor([&] { return view_->Link()->m_pSocket == nullptr; }, 5000));
    dlg_->KillTimer(IDT_PB_KEEPALIVE);
    At({2024, 1, 3, 1, 0, 0});
    Press(id);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kPlayFrom) >= 1; }, 5000));
    plat::testing::RunFor(300);
    std::vector<std::uint32_t> second;
    int logins = 0;
    for (std::uint32_t c : dvr_->Commands()) {
      if (c == kLogin) ++logins;
      if (logins == 2) second.push_back(c);
    }
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0], kLogin);
    EXPECT_EQ(second[1], kRange);
    EXPECT_EQ(second[2], kPlayFrom);
    EXPECT_EQ(dvr_->Count(kPlayFrom), 1u);
    EXPECT_EQ(dlg_->Shared().searching, 1);
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

}  // namespace
