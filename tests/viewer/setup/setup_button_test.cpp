// The live view's Setup button with the setup dialog behind it.
#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "tests/viewer/live/live_view_fixture.h"
#include "viewer/live/ptz_protocols.h"
#include "viewer/setup/run_setup.h"

using namespace viewer;
using livetest::LiveView;

namespace {

// What the stand-in runner does: the result and the options it leaves.
struct Outcome {
  int result = plat::IDCANCEL;
  std::int32_t fullScreen = 0;
  std::uint8_t rotateInterval = 0;
  std::uint8_t ptzType = 0;
  int runs = 0;
};
Outcome g_outcome;

int StandInRunner(CCorvaneView& view) {
  ++g_outcome.runs;
  view.Shared().options.fullScreen = g_outcome.fullScreen;
  view.Shared().options.rotateInterval = g_outcome.rotateInterval;
  view.Shared().options.ptzType = g_outcome.ptzType;
  return g_outcome.result;
}

class SetupButton : public LiveView {
 protected:
  void TearDown() override {
    SetSetupRunner(nullptr);
    plat::Dialog::s_onShown = nullptr;
    LiveView::TearDown();
  }
};

TEST_F(SetupButton, OkAppliesFullScreenAndRestartsRotationCancelDoesNot) {
  struct Case {
    int result;
    bool fullScreen;
    std::uint8_t period;
  };
  for (const Case& c : {Case{plat::IDCANCEL, false, 13}, Case{plat::IDOK, true, 15}}) {
    Open();
    Pretend(kDvrModelGen1Ch4);
    Click(IDC_MODE_FIRST);
    Click(IDC_ROTATE);
    ASSERT_EQ(view_->m_bRotating, 1);
    ASSERT_EQ(view_->m_byRotatePeriod, 13);
    view_->m_byRotateCounter = 7;
    const int applied = view_->m_nPtzTypeApplied;
    ASSERT_NE(applied, PTZ_PROTOCOL_YOKO);
    g_outcome = {c.result, 1, 5, PTZ_PROTOCOL_YOKO, 0};
    SetSetupRunner(&StandInRunner);
    Click(IDC_SETUP);
    EXPECT_EQ(g_outcome.runs, 1);
    EXPECT_EQ(frame_->IsFullScreen(), c.fullScreen) << c.result;
    EXPECT_EQ(view_->m_byRotatePeriod, c.period) << c.result;
    EXPECT_EQ(view_->m_byRotateCounter, c.fullScreen ? 0 : 7) << c.result;
    // After OK the table is rebuilt for the new type; Cancel keeps the applied one.
    EXPECT_EQ(view_->m_nPtzTypeApplied, c.fullScreen ? PTZ_PROTOCOL_YOKO : applied) << c.result;
    view_.reset();
    frame_.reset();
  }
}

TEST_F(SetupButton, RunsTheDialogOverTheViewsOptions) {
  Open();
  view_->Shared().options.hostAddress = "10.0.0.9";
  view_->Shared().options.port = 50000;
  view_->Shared().options.manualMode = 1;
  plat::testing::MessageBoxRecorder boxes;
  SetSetupRunner(&RunSetupDialogOn);
  int shown = 0;
  plat::Dialog::s_onShown = [this, &shown](plat::Dialog& d) {
    ++shown;
    EXPECT_FALSE(frame_->IsWindowEnabled());
    auto& dlg = dynamic_cast<CSetupDlg&>(d);
    // The dialog opens over the frame; the pointer reaches only the dialog.
    frame_->ShowWindow(plat::SW_HIDE);
    plat::testing::PumpUntilIdle();
    setup_test::Retype(*dlg.m_pageConnections.EditOf(IDC_CNN_ADDRESS), "HALLDVR");
    setup_test::Retype(*dlg.m_pageConnections.EditOf(IDC_CNN_PORT), "8016");
    setup_test::Click(*dlg.Item(plat::IDOK));
    if (!dlg.IsEnded()) dlg.EndDialog(plat::IDCANCEL);  // fails below instead of waiting for ever
    frame_->ShowWindow(plat::SW_SHOW);
  };
  Click(IDC_SETUP);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(frame_->IsWindowEnabled());
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(view_->Shared().options.hostAddress, "HALLDVR");
  EXPECT_EQ(view_->Shared().options.port, 8016u);
}

}  // namespace
