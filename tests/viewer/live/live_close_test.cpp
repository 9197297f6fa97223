// How the connection and the program end: the link's closes, a refused
// login, Exit and the other closes of the frame.
#include <gtest/gtest.h>

#include <memory>

#include "tests/viewer/live/live_view_fixture.h"
#include "viewer/live/corvane_app.h"

using namespace kit;
using namespace viewer;
using namespace livetest;

namespace {

// The frame's WM_CLOSE is only noted, so the test sees the close the view asks for.
std::shared_ptr<bool> WatchFrameClose(plat::Window& frame) {
  auto closed = std::make_shared<bool>(false);
  frame.OnMessage(plat::WM_CLOSE, [closed](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    *closed = true;
    return 0;
  });
  return closed;
}

// However the link is closed, the view goes through its disconnect and the
// next connect press starts a new connection.
TEST_F(LiveView, EveryCloseGoesThroughTheDisconnectPath) {
  struct Case {
    const char* name;
    std::string liveSteps;
    unsigned watchdogMs;
    const char* message;
  } cases[] = {
      {"dvr closes", R"([{"kind": "close"}])", 30000, nullptr},
      {"dvr says disconnected", R"([{"kind": "disconnected"}])", 30000, "disconnected."},
      {"silence", R"({"replies": [], "delay_ms": 0})", 200, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!StartDvr(Script(c.liveSteps))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
    Open();
    const std::size_t boxesBefore = boxes_.Calls().size();
    ASSERT_NE(view_->Link(), nullptr);
    view_->Link()->m_nWatchdogMs = c.watchdogMs;
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return view_->Shared().connState == kConnectionIdle; }, 5000));
    EXPECT_FALSE(view_->Link()->m_bConnected);
    EXPECT_EQ(view_->Button(IDC_CONNECT).GetCheck(), 0);
    EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
    if (c.message) {
      plat::testing::PumpUntilIdle();  // the box may be posted to come after the reply handling
      ASSERT_EQ(boxes_.Calls().size(), boxesBefore + 1);
      EXPECT_EQ(boxes_.Calls().back().text, c.message);
    }
    // A new press logs in again.
    Click(IDC_CONNECT);
    ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLogin) >= 2; }, 10000));
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

TEST_F(LiveView, RefusedLoginLeavesTheViewDisconnected) {
  if (!StartDvr(Script(R"([])", R"({"kind": "login", "accepted": false})")))
    GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLogin) >= 1 && view_->Shared().connState == kConnectionIdle; }, 10000));
  plat::testing::RunFor(100);
  EXPECT_EQ(dvr_->Count(kRange), 0u);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
  EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(LiveView, ExitSavesTheOptionsAndClosesTheFrame) {
  Open();
  view_->Shared().options.hostAddress = "10.1.2.3";
  view_->Shared().options.rotateInterval = 7;
  const auto closed = WatchFrameClose(*frame_);
  Click(IDC_EXIT);
  ASSERT_TRUE(WaitFor([&] { return *closed; }, 5000));
  EXPECT_EQ(view_->Link(), nullptr);
  plat::ProfileFile settings(SettingsFile());
  EXPECT_EQ(settings.GetString("Setting", "Host IPAddress", "", 260), "10.1.2.3");
  EXPECT_EQ(settings.GetInt("Setting", "Rotate Interval", -1), 7);
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), 0);
}

TEST_F(LiveView, ExitTellsWhichFileCouldNotBeSaved) {
  Open();
  // A folder where the settings file belongs: it cannot be written.
  fs::create_directories(SettingsFile());
  const auto closed = WatchFrameClose(*frame_);
  Click(IDC_EXIT);
  ASSERT_TRUE(WaitFor([&] { return *closed; }, 5000));
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "Could not save the settings to " + SettingsFile().string() + ".");
  // The file that could be written was.
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), 0);
}

TEST_F(LiveView, AnyOtherCloseSavesNothing) {
  Open();
  view_->Shared().options.hostAddress = "10.1.2.3";
  frame_->SendMessage(plat::WM_CLOSE);
  plat::testing::PumpUntilIdle();
  view_.reset();
  frame_.reset();
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), -1);
}

// In full screen the window the desktop closes is the full-screen host: its
// close is the frame's, so the program ends.
TEST_F(LiveView, FullScreenClosedByTheDesktopEndsTheProgram) {
  std::ofstream(prog_ / "ini" / "opt.ini") << "[SETTING]\r\nFULLSCREEN=1\r\n";
  Open();
  ASSERT_TRUE(frame_->IsFullScreen());
  const auto closed = WatchFrameClose(*frame_);
  // The desktop closes the screen-sized window that holds the frame.
  plat::testing::RequestClose(*frame_);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(*closed);
  EXPECT_FALSE(fs::exists(SettingsFile())) << "a close other than Exit saves nothing";
}

// The DVR's "disconnected." comes from inside the link's reply handling; the
// box waits until that handling has returned.
TEST_F(LiveView, DvrDisconnectedBoxIsShownAfterTheCallReturns) {
  Open();
  view_->ReportDvrDisconnected();
  EXPECT_TRUE(boxes_.Calls().empty());
  plat::testing::PumpUntilIdle();
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "disconnected.");
  EXPECT_EQ(boxes_.Calls()[0].caption, "Corvane");
}

// The desktop's close (WM_CLOSE on the frame) ends the program at once,
// without Exit's steps; Alt+F4 (the system menu's Close) does nothing.
TEST_F(LiveView, DesktopCloseEndsTheProgramWithoutSaving) {
  plat::testing::TempFolder run("corvane_live_run");
  plat::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", run.Path().string());
  CCorvaneApp app;
  CCorvaneView* view = nullptr;
  app.m_viewFactory = [&](CMainFrame& frame) -> std::unique_ptr<plat::Window> {
    auto v = std::make_unique<CCorvaneView>();
    if (!v->CreateView(&frame)) return nullptr;
    view = v.get();
    return v;
  };
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(view, nullptr);
  view->Shared().options.hostAddress = "10.1.2.3";
  CMainFrame& frame = *app.MainFrame();
  frame.SendMessage(plat::WM_SYSCOMMAND, plat::SC_CLOSE);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(frame.IsWindowVisible());

  // A loop that nothing ends stops after 5 seconds with 99.
  plat::Window watchdog;
  ASSERT_TRUE(watchdog.Create(nullptr, Rect::XYWH(0, 0, 1, 1), plat::WS_POPUP));
  watchdog.OnMessage(plat::WM_TIMER, [](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    plat::PostQuitMessage(99);
    return 0;
  });
  watchdog.SetTimer(1, 5000);
  frame.PostMessage(plat::WM_CLOSE);
  EXPECT_EQ(plat::Application::Instance()->Run(), 0);
  watchdog.KillTimer(1);
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(plat::ProfileFile(prog_ / "ini" / "opt.ini").GetInt("SETTING", "FULLSCREEN", -1), -1);
  app.ExitInstance();
}

}  // namespace
