// Keys in the playback window, as the toolkit delivers them: Tab and
// Shift+Tab through its push buttons, the slider and the calendar; Enter and
// Space press the focused button; Escape leaves as Exit does.
#include "tests/viewer/playback/playback_fixture.h"

namespace pbtest {
namespace {

namespace pt = plat::testing;

class PlaybackKeys : public ShownPlayback {
 public:
  void Press(unsigned vk, unsigned mods = 0) { pt::Press(*dlg_, vk, mods); }
  static int FocusId() { return plat::Window::GetFocus() ? plat::Window::GetFocus()->GetDlgCtrlID() : -1; }
};

TEST_F(PlaybackKeys, TabWalksThePushButtonsTheSliderAndTheCalendar) {
  ASSERT_NE(dlg_->Calendar(), nullptr);
  dlg_->SetFocus();
  // The order the window makes them in; the hidden mode steps, the
  // transport, channel and Save AVI pictures and the activity lamp are no stops.
  const std::vector<int> order = {IDC_PB_SLIDER,
                                  kit::CCalendarCtrl::kMonthListId,
                                  kit::CCalendarCtrl::kYearEditId,
                                  IDC_PB_EXIT,
                                  IDC_PB_SAVE,
                                  IDC_PB_PRINT,
                                  IDC_PB_EVENT,
                                  IDC_PB_START,
                                  IDC_PB_HOUR_BACK,
                                  IDC_PB_HOUR_FORWARD,
                                  IDC_PB_END};
  for (int want : order) {
    Press(plat::VK_TAB);
    EXPECT_EQ(FocusId(), want);
  }
  Press(plat::VK_TAB);
  EXPECT_EQ(FocusId(), IDC_PB_SLIDER) << "Tab wraps";
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Press(plat::VK_TAB, pt::kShift);
    EXPECT_EQ(FocusId(), *it);
  }
  EXPECT_TRUE(dlg_->IsWindowVisible());
}

TEST_F(PlaybackKeys, EnterAndSpacePressTheFocusedButton) {
  struct Case {
    int id;
    unsigned vk;
  };
  const Case cases[] = {{IDC_PB_START, plat::VK_RETURN},
                        {IDC_PB_END, plat::VK_SPACE},
                        {IDC_PB_HOUR_BACK, plat::VK_SPACE},
                        {IDC_PB_HOUR_FORWARD, plat::VK_RETURN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    dlg_->Button(c.id).SetFocus();
    pt::MessageRecorder rec({dlg_});
    Press(c.vk);
    const auto commands = rec.Only({plat::WM_COMMAND});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, plat::MAKEWPARAM(unsigned(c.id), plat::BN_CLICKED));
    EXPECT_EQ(dlg_->Button(c.id).GetState(), kit::SKIN_STATE_NORMAL);
  }
  // With the slider focused, Enter has no button to press; Space none either.
  dlg_->Slider().SetFocus();
  pt::MessageRecorder rec({dlg_});
  Press(plat::VK_RETURN);
  Press(plat::VK_SPACE);
  EXPECT_TRUE(rec.Only({plat::WM_COMMAND}).empty());
  EXPECT_TRUE(dlg_->IsWindowVisible());
}

// Escape takes Exit's way: back to the live window, or while a play request
// runs, a pause first.
TEST_F(PlaybackKeys, EscapeLeavesAsExitDoes) {
  for (int searching : {1, 0}) {
    SCOPED_TRACE(searching);
    dlg_->Shared().searching = std::uint8_t(searching);
    dlg_->Button(IDC_PB_HOUR_BACK).SetFocus();
    Press(plat::VK_ESCAPE);
    EXPECT_EQ(dlg_->IsWindowVisible(), searching == 1);
    EXPECT_EQ(frame_->IsWindowVisible(), searching == 0);
    EXPECT_EQ(dlg_->Shared().searching, 0);
  }
  EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
  // While the event list runs, Escape does nothing, as Exit does.
  ShowFor(kDvrModelGen1Ch4);
  dlg_->m_bModalBusy = 1;
  dlg_->SetFocus();
  Press(plat::VK_ESCAPE);
  EXPECT_TRUE(dlg_->IsWindowVisible());
  dlg_->m_bModalBusy = 0;
}

// Any key in the window counts as the user's, also one for a calendar
// control, which keeps its arrow keys.
TEST_F(PlaybackKeys, EveryKeyKeepsTheWindowInUse) {
  ASSERT_NE(dlg_->Calendar(), nullptr);
  dlg_->Calendar()->SetDate({2024, 5, 6});
  dlg_->SetFocus();
  for (int i = 0; i < 2; ++i) Press(plat::VK_TAB);
  ASSERT_EQ(FocusId(), kit::CCalendarCtrl::kMonthListId);
  dlg_->Shared().idle = 1;
  Press(plat::VK_DOWN);
  EXPECT_EQ(dlg_->Shared().idle, 0);
  auto* months = dynamic_cast<plat::ComboBox*>(dlg_->Calendar()->GetDlgItem(kit::CCalendarCtrl::kMonthListId));
  ASSERT_NE(months, nullptr);
  EXPECT_EQ(months->GetCurSel(), 5) << "the list went on to June";
  EXPECT_EQ(FocusId(), kit::CCalendarCtrl::kMonthListId);
  // The slider Tab reaches keeps its arrow keys too.
  Press(plat::VK_TAB, pt::kShift);
  ASSERT_EQ(FocusId(), IDC_PB_SLIDER);
  dlg_->SetPlayTime(PackPlayTime(5, 0, 0), 1);
  dlg_->Shared().idle = 1;
  Press(plat::VK_RIGHT);
  EXPECT_EQ(dlg_->Slider().GetPos(), 5 * 3600 + 1);
  EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(5, 0, 1));
  EXPECT_EQ(dlg_->Shared().idle, 0);
  dlg_->Shared().idle = 1;
  dlg_->SetFocus();
  Press('A');
  EXPECT_EQ(dlg_->Shared().idle, 0);
}

}  // namespace
}  // namespace pbtest
