// Archive in the live window against the fake DVR: the play request, the
// wait for its answer as a state of the view, the three outcomes, and Exit,
// a disconnect or the key lock during it.
#include <gtest/gtest.h>

#include "tests/viewer/playback/playback_fixture.h"

using namespace pbtest;

namespace {

constexpr char kRefused[] = "Cannot access due to searching process in DVR";
constexpr char kTimedOut[] = "Fail to search data due to Network traffic.\r\n Please try again later!";

std::string ArchiveScript(const std::string& playFrom, const std::string& login = R"({"kind": "login"})") {
  std::string s = R"({"on": {"0x1001": [[)" + login + R"(]], "0x1061": [[{"kind": "range"}]])";
  if (!playFrom.empty()) s += R"(, "0x1113": [)" + playFrom + "]";
  return s + "}}";
}

class Archive : public Playback {
 public:
  bool Start(const std::string& script) {
    OpenWindows();
    if (HasFatalFailure()) return false;
    view_->m_nArchiveWaitMs = 400;
    return ConnectTo(script);
  }
};

TEST_F(Archive, AcceptedOpensThePlaybackWindowAtTheRequestTime) {
  if (!Start(ArchiveScript(R"({"replies": [{"kind": "play_from"}], "delay_ms": 200})"))) GTEST_SKIP() << "no fake DVR";
  Click(IDC_ARCHIVE);
  EXPECT_TRUE(view_->IsArchiveWaiting());
  EXPECT_FALSE(dlg_->IsWindowVisible());
  ASSERT_TRUE(WaitFor([&] { return dlg_->IsWindowVisible(); }, 5000));
  EXPECT_FALSE(view_->IsArchiveWaiting());
  EXPECT_FALSE(frame_->IsWindowVisible());
  EXPECT_EQ(dlg_->Shared().playbackActive, 1);
  EXPECT_TRUE(boxes_.Calls().empty());
  // The live window's request: forward from the fake's end, 2024-01-03 04:05:06, with the
  // seconds dropped (five minutes come off only a minute above 5).
  const auto words = RequestWords(*dvr_, kPlayFrom);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0][1], PackDate({2024, 1, 3, 0, 0, 0}));
  EXPECT_EQ(words[0][2], PackPlayTime(4, 5, 0));
  EXPECT_EQ(words[0][3], 0x10100u);
  // Exit goes back to the live window; Archive comes back a second later.
  Press(IDC_PB_EXIT);
  EXPECT_FALSE(dlg_->IsWindowVisible());
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_EQ(dlg_->Shared().playbackActive, 0);
  EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kPlayStop) == 1; }, 3000));
  EXPECT_EQ(view_->Button(IDC_ARCHIVE).IsSkinEnabled(), 0);
  view_->SendMessage(plat::WM_TIMER, IDT_VIEW_ARCHIVE);
  EXPECT_EQ(view_->Button(IDC_ARCHIVE).IsSkinEnabled(), 1);
}

TEST_F(Archive, RefusedOrUnansweredSaysSoAndLiveGoesOn) {
  const struct {
    const char* name;
    std::string playFrom;
    const char* text;
  } cases[] = {
      {"refused", R"([{"kind": "play_from", "accepted": false}])", kRefused},
      {"no answer", "", kTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!Start(ArchiveScript(c.playFrom))) GTEST_SKIP() << "no fake DVR";
    const std::size_t boxesBefore = boxes_.Calls().size();
    const std::size_t liveBefore = dvr_->Count(kLiveRequest);
    Click(IDC_ARCHIVE);
    ASSERT_TRUE(WaitFor([&] { return boxes_.Calls().size() > boxesBefore; }, 5000));
    EXPECT_EQ(boxes_.Calls().back().text, c.text);
    EXPECT_FALSE(view_->IsArchiveWaiting());
    EXPECT_FALSE(dlg_->IsWindowVisible());
    EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) > liveBefore; }, 3000));
    // Nothing is left pending: Archive asks again.
    Click(IDC_ARCHIVE);
    EXPECT_TRUE(WaitFor([&] { return dvr_->Count(kPlayFrom) == 2; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return !view_->IsArchiveWaiting(); }, 5000));
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

TEST_F(Archive, ExitOrDisconnectDuringTheWaitCancelsIt) {
  for (bool exitPressed : {true, false}) {
    SCOPED_TRACE(exitPressed ? "exit" : "disconnect");
    if (!Start(ArchiveScript(R"({"replies": [{"kind": "play_from"}], "delay_ms": 150})")))
      GTEST_SKIP() << "no fake DVR";
    const std::size_t boxesBefore = boxes_.Calls().size();
    Click(IDC_ARCHIVE);
    ASSERT_TRUE(view_->IsArchiveWaiting());
    if (exitPressed)
      view_->OnExit();
    else
      Click(IDC_DISCONNECT);
    EXPECT_FALSE(view_->IsArchiveWaiting());
    // Past the answer and the time-out: nothing opens, nothing is said.
    plat::testing::RunFor(700);
    EXPECT_EQ(boxes_.Calls().size(), boxesBefore);
    if (!exitPressed) {
      EXPECT_FALSE(dlg_->IsWindowVisible());
      EXPECT_EQ(dlg_->Shared().searchPending, 0);
    } else {
      EXPECT_EQ(view_->PlaybackDlg(), nullptr);
    }
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

TEST_F(Archive, KeyLockStartsNothing) {
  OpenWindows();
  dlg_->m_nKeepAliveMs = 200;
  view_->m_nArchiveWaitMs = 2000;
  if (!ConnectTo(ArchiveScript(R"([{"kind": "play_from"}])", R"({"kind": "login", "keylock": true})")))
    GTEST_SKIP() << "no fake DVR";
  ASSERT_EQ(view_->Shared().keyLock, 1);
  Click(IDC_ARCHIVE);
  ASSERT_TRUE(WaitFor([&] { return !view_->IsArchiveWaiting(); }, 5000));
  EXPECT_FALSE(dlg_->IsWindowVisible());
  EXPECT_TRUE(frame_->IsWindowVisible());
  // No hidden keep-alive, no idle watchdog taking the live connection down.
  plat::testing::RunFor(900);
  EXPECT_EQ(dvr_->Count(kKeepAlive), 0u);
  EXPECT_TRUE(boxes_.Calls().empty());
  EXPECT_EQ(view_->Link()->m_bConnected, 1);
}

TEST_F(Archive, NothingWhileDisconnected) {
  OpenWindows();
  Click(IDC_ARCHIVE);
  EXPECT_FALSE(view_->IsArchiveWaiting());
  EXPECT_EQ(dlg_->Shared().searchPending, 0);
}

}  // namespace
