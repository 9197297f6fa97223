#include "viewer/live/corvane_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/paths.h"
#include "platform/core/testing.h"
#include "viewer/live/main_frame.h"

namespace fs = std::filesystem;

namespace {

// The view in a frame, on the default skin as the build lays it out.
class LiveView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(CORVANE_BIN_DIR) / "ini" / "res.ini")) GTEST_SKIP() << "the skin is not laid out";
    cwd_ = fs::current_path();
    fs::current_path(CORVANE_BIN_DIR);
    plat::SetProgramFolderForTesting(CORVANE_BIN_DIR);
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create(nullptr, plat::Rect::XYWH(0, 0, frame_->m_nSkinWidth, frame_->m_nSkinHeight),
                               plat::WS_POPUP | plat::WS_VISIBLE));
    view_ = std::make_unique<CCorvaneView>();
    ASSERT_TRUE(view_->CreateView(frame_.get()));
    plat::testing::PumpUntilIdle();
  }
  void TearDown() override {
    view_.reset();
    frame_.reset();
    plat::SetProgramFolderForTesting({});
    if (!cwd_.empty()) fs::current_path(cwd_);
  }
  fs::path cwd_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CCorvaneView> view_;
};

TEST_F(LiveView, LaysTheSkinOutAndStartsInFourTiles) {
  EXPECT_TRUE(view_->IsWindowVisible());
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay4);
  for (int id = IDC_CHANNEL_FIRST; id <= IDC_CHANNEL_LAST; ++id)
    EXPECT_EQ(view_->Button(id).IsWindowVisible(), id < IDC_CHANNEL_FIRST + 4) << id;
  for (int id = IDC_MODE_FIRST; id <= IDC_MODE_LAST; ++id)
    EXPECT_EQ(view_->Button(id).IsWindowVisible(), id <= 1018) << id;
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 1);
  EXPECT_EQ(view_->Button(IDC_WHEEL).GetState(), SKIN_STATE_ON_REENABLED);
  EXPECT_FALSE(view_->Button(1097).IsWindowEnabled());
  EXPECT_FALSE(view_->Button(IDC_SCALE_PLUS).IsWindowVisible());
  EXPECT_EQ(view_->Button(1096).IsWindowVisible(), true);
  plat::Bitmap shot = plat::testing::Grab(*frame_);
  shot.SaveBmp("/tmp/live_view_shot.bmp");
}

TEST_F(LiveView, ChannelClicksBeforeAPictureAreUndone) {
  CSkinButton& ch3 = view_->Button(IDC_CHANNEL_FIRST + 2);
  const plat::Rect r = ch3.GetWindowRect();
  const plat::Point at = frame_->ScreenToClient(plat::Point{r.left + 4, r.top + 4});
  const int before = ch3.GetCheck();
  plat::testing::Mouse(*frame_, plat::WM_LBUTTONDOWN, at);
  plat::testing::Mouse(*frame_, plat::WM_LBUTTONUP, at);
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(ch3.GetCheck(), before);
  EXPECT_EQ(view_->m_nFirstChannel, 0);
}

}  // namespace
