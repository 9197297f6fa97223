// The playback window against a stand-in host, with no live view behind it:
// Exit leaves through the host, and once the host has gone, closes the
// program through what the host left it, without reaching the host.
#include <gtest/gtest.h>

#include <memory>

#include "tests/viewer/playback/playback_fixture.h"

using namespace pbtest;

namespace {

struct StandInHost : PlaybackHost {
  explicit StandInHost(std::shared_ptr<int> closes) : closes_(std::move(closes)) {}
  const ViewerOptions& Options() const override { return options; }
  std::uint32_t ModelCode() const override { return kDvrModelGen1Ch4; }
  int PictureWidth() const override { return 720; }
  int PictureHeight() const override { return 240; }
  bool ShowsFps() const override { return false; }
  void LeavePlayback() override { ++leaves; }
  std::function<void()> ProgramCloser() const override {
    return [closes = closes_] { ++*closes; };
  }
  ViewerOptions options;
  int leaves = 0;
  std::shared_ptr<int> closes_;
};

using HostedPlayback = Playback;

TEST_F(HostedPlayback, ExitLeavesThroughTheHostAndClosesTheProgramOnceTheHostIsGone) {
  auto closes = std::make_shared<int>(0);
  auto host = std::make_unique<StandInHost>(closes);
  CPlaybackDlg dlg;
  ASSERT_TRUE(dlg.Create(host.get(), nullptr));
  dlg.OnExit();
  EXPECT_EQ(host->leaves, 1);
  EXPECT_EQ(*closes, 0);
  dlg.DetachView();
  host.reset();  // a later use of it is a use after free
  dlg.OnExit();
  EXPECT_EQ(*closes, 1);
}

}  // namespace
