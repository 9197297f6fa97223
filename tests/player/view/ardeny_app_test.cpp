// The program's start: one instance per session (also after a holder was
// killed), the frame's size from the skin, and the view's first update.
#include "player/view/ardeny_app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/core/instance.h"
#include "platform/testing/testing.h"
#include "tests/player/view/player_view_fixture.h"
#include "tests/support/child_job.h"
#include "viewer/common/about_dialog.h"

extern char** environ;

using namespace player;
using namespace playertest;

namespace {

// The environment variable that tells the holder where to say it holds the name.
constexpr char kReadyFileEnv[] = "ARDENY_TEST_READY_FILE";

// The holder's job: take the player's name, say so, and keep it until killed.
int HoldTheName() {
  const char* ready = std::getenv(kReadyFileEnv);
  if (!ready) return 3;
  plat::InstanceLock lock(kProgramName);
  if (!lock.IsFirst()) return 4;
  plat::testing::WriteFileBytes(ready, "ready");
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
const testsupport::ChildJobRegistration holdTheName{"ardeny-hold-lock", &HoldTheName};

// Another process holding the player's name, started from this test program.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& readyFile) {
    // The holder keeps this process's runtime folder, where the lock lives.
    plat::testing::ScopedEnv ready(kReadyFileEnv, readyFile.string());
    plat::testing::ScopedEnv job(testsupport::kChildJobEnv, "ardeny-hold-lock");
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && !std::filesystem::exists(readyFile) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~LockHolder() { Kill(); }
  bool Running() const { return pid_ > 0; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class ArdenyApp : public ::testing::Test {
 protected:
  plat::testing::TempFolder tmp{"ardeny_app"};
  // A lock folder of the test's own, shared with the processes it starts.
  plat::testing::ScopedEnv runtime{"XDG_RUNTIME_DIR", (tmp / "run").string()};
  void SetUp() override {
    std::filesystem::create_directories(tmp / "run");
    WriteFixtureFolder(tmp / "prog");
  }
};

}  // namespace

TEST_F(ArdenyApp, SecondInstanceIsToldAndEndsAndAKilledHolderLeavesNoLock) {
  LockHolder holder(tmp / "ready");
  ASSERT_TRUE(holder.Running());
  ASSERT_TRUE(std::filesystem::exists(tmp / "ready"));
  {
    plat::testing::MessageBoxRecorder boxes;
    CRQZPlayerApp app;
    EXPECT_FALSE(app.InitInstance({}, tmp / "prog"));
    EXPECT_EQ(app.MainFrame(), nullptr);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Another instance of this program exists");
    EXPECT_EQ(boxes.Calls()[0].caption, "ERROR");
    EXPECT_EQ(boxes.Calls()[0].owner, nullptr);
  }
  holder.Kill();
  plat::testing::MessageBoxRecorder boxes;
  CRQZPlayerApp app;
  ASSERT_TRUE(app.InitInstance({}, tmp / "prog"));
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_NE(app.View(), nullptr);
  // While it runs, the name is taken.
  EXPECT_FALSE(plat::InstanceLock(kProgramName).IsFirst());
  plat::testing::PumpUntilIdle();
}

TEST_F(ArdenyApp, FrameTakesItsSizeFromTheSkinAndCentresByTheTrackingSize) {
  plat::testing::MessageBoxRecorder boxes;
  CRQZPlayerApp app;
  ASSERT_TRUE(app.InitInstance({}, tmp / "prog"));
  const plat::Rect r = app.MainFrame()->GetWindowRect();
  EXPECT_EQ(r.Width(), kSkinWidth);
  EXPECT_EQ(r.Height(), kSkinHeight);
  EXPECT_EQ(app.MainFrame()->GetWindowText(), "Ardeny");
  EXPECT_TRUE(app.MainFrame()->IsWindowVisible());
  const plat::Size track = MaxTrackSize();
  EXPECT_EQ(CentredPlacement(track, 100, 50), plat::Rect::XYWH((track.cx - 100) / 2, (track.cy - 50) / 2, 100, 50));
  plat::testing::PumpUntilIdle();
}

TEST_F(ArdenyApp, SkinWithoutWindowSizeEndsTheStartWithTheFrameworksMessage) {
  plat::testing::WriteFileBytes(tmp / "prog" / "res.ini", "[MAIN]\r\nLOGO=logo.bmp\r\n");
  plat::testing::MessageBoxRecorder boxes;
  CRQZPlayerApp app;
  EXPECT_FALSE(app.InitInstance({}, tmp / "prog"));
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can't create window. Needs another resource.");
  EXPECT_EQ(boxes.Calls()[1].text, kFailedToCreateDocument);
}

TEST_F(ArdenyApp, DoubleClickOnTheLogoShowsThePlayersAboutBox) {
  plat::testing::MessageBoxRecorder boxes;
  CRQZPlayerApp app;
  ASSERT_TRUE(app.InitInstance({}, tmp / "prog"));
  std::string caption, version;
  int shown = 0;
  viewer::CAboutDialog::s_onShown = [&](viewer::CAboutDialog& d) {
    ++shown;
    caption = d.GetWindowText();
    version = d.m_version.GetWindowText();
    d.EndDialog(plat::IDOK);
  };
  // Outside the logo nothing opens; inside it the box does.
  app.View()->SendMessage(plat::WM_LBUTTONDBLCLK, 0, plat::MAKELPARAM(700, 650));
  app.View()->SendMessage(plat::WM_LBUTTONDBLCLK, 0, plat::MAKELPARAM(850, 30));
  viewer::CAboutDialog::s_onShown = nullptr;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(caption, "About  RQZPlayer");
  EXPECT_EQ(version, "Ardeny VER 1. 4 (2006_08-29_17-00)");
  plat::testing::PumpUntilIdle();
}
