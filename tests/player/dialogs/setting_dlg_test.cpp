/*
 * Runs the settings dialog from its template and checks what each control does to the values it
 * hands out. Clicks go through real mouse messages on the controls, while the folder browser and
 * colour dialogs are replaced by handlers that answer at once. The fixture installs the colour
 * handler before the dialog exists and removes both handlers afterwards, since they outlive the
 * dialog.
 */
#include "player/dialogs/setting_dlg.h"

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/ui/colour_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_browser.h"

using namespace player;

namespace {

namespace pt = plat::testing;

class SettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetColorDialogHandler([this](plat::Window*, plat::COLORREF initial) -> std::optional<plat::COLORREF> {
      // Keeps the colour the dialog was opened with, so a test can check the starting value as
      // well as the result.
      initials_.push_back(initial);
      return plat::RGB(1, 2, 3);
    });
    ASSERT_TRUE(dlg_.CreateFromTemplate(nullptr, false));
    dlg_.ShowWindow(plat::SW_SHOW);
    pt::PumpUntilIdle();
  }
  void TearDown() override {
    plat::SetFolderBrowserHandler({});
    plat::SetColorDialogHandler({});
  }
  // Presses and releases at the middle of the control, so the control itself has to produce the
  // command. A missing control ends only this helper; the test goes on with a failure recorded.
  void Click(int id) {
    plat::Window* b = dlg_.Item(id);
    ASSERT_TRUE(b);
    const plat::Rect r = b->GetClientRect();
    pt::Mouse(*b, plat::WM_LBUTTONDOWN, {r.Width() / 2, r.Height() / 2});
    pt::Mouse(*b, plat::WM_LBUTTONUP, {r.Width() / 2, r.Height() / 2});
    pt::PumpUntilIdle();
  }
  std::vector<plat::COLORREF> initials_;
  CSettingDlg dlg_;
};

TEST_F(SettingTest, HasItsCaptionAndControls) {
  EXPECT_EQ(dlg_.GetWindowText(), "System Setting");
  for (const int id : {kSettingSavePath, kSettingBrowse, kSettingOsdCheck, kSettingColor, kSettingColorField,
                       kSettingOk, kSettingCancel})
    EXPECT_TRUE(dlg_.Item(id)) << id;
  EXPECT_EQ(dlg_.Item(kSettingBrowse)->GetWindowText(), "path");
}

TEST_F(SettingTest, ThePathButtonPutsTheChosenFolderInTheEditOrNothingWhenCancelled) {
  plat::SetFolderBrowserHandler([](plat::Window*) { return std::optional<std::string>("/media/usb/backup"); });
  Click(kSettingBrowse);
  EXPECT_EQ(dlg_.Item(kSettingSavePath)->GetWindowText(), "/media/usb/backup");
  EXPECT_EQ(dlg_.SavePath(), "/media/usb/backup");
  plat::SetFolderBrowserHandler([](plat::Window*) { return std::optional<std::string>(); });
  Click(kSettingBrowse);
  // Cancelling is not neutral here: it empties the edit and the path chosen before. The colour
  // behaves differently and survives a cancel.
  EXPECT_EQ(dlg_.Item(kSettingSavePath)->GetWindowText(), "");
  EXPECT_EQ(dlg_.SavePath(), "");
}

TEST_F(SettingTest, OsdFlagFollowsTheCheckBoxAndColourTheDialog) {
  Click(kSettingOsdCheck);
  EXPECT_TRUE(dlg_.Osd());
  Click(kSettingOsdCheck);
  EXPECT_FALSE(dlg_.Osd());
  Click(kSettingColor);
  EXPECT_EQ(initials_, std::vector<plat::COLORREF>{plat::RGB(255, 0, 0)});
  EXPECT_EQ(dlg_.OsdColor(), plat::RGB(1, 2, 3));
}

TEST_F(SettingTest, OkAndCancelEndTheDialog) {
  Click(kSettingOk);
  EXPECT_TRUE(dlg_.IsEnded());
  CSettingDlg other;
  ASSERT_TRUE(other.CreateFromTemplate(nullptr, false));
  other.SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(kSettingCancel, plat::BN_CLICKED));
  EXPECT_TRUE(other.IsEnded());
  plat::SetColorDialogHandler([](plat::Window*, plat::COLORREF) { return std::optional<plat::COLORREF>(); });
  other.OnChooseColor();  // cancelled: the colour stays
  // Nothing has been chosen in this second dialog, so its colour is still 0, although the colour
  // dialog is offered red as its starting value.
  EXPECT_EQ(other.OsdColor(), 0u);
}

}  // namespace
