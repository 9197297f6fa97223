// The event list run from the playback window: its columns and texts, the
// file read where the link writes it, the timer-driven waits before it reads
// the new file and how leaving cancels them, the window's buttons while it
// runs, and the play of a picked event against the fake DVR.
#include <gtest/gtest.h>

#include "tests/viewer/playback/playback_fixture.h"
#include "viewer/playback/event_list_dlg.h"

using namespace pbtest;

namespace {

namespace pt = plat::testing;

// Builds the log file's 16-byte records. An entry holds year, month, day, hour, minute, second,
// zero-based channel and event code. The year is stored less 1996, so 2008 becomes 12; the code
// goes to byte 8, and the other bytes stay zero.
std::string Records(std::initializer_list<std::array<int, 8>> recs) {
  std::string out;
  for (const auto& r : recs) {
    std::string one(16, '\0');
    for (int i = 0; i < 7; ++i) one[std::size_t(i)] = char(i == 0 ? r[0] - 1996 : r[std::size_t(i)]);
    one[8] = char(r[7]);
    out += one;
  }
  return out;
}

// The test input goes to the first window under the pointer, whatever is
// on top: the playback window stands away from the list, which opens in the
// middle of the screen.
void MoveAside(CPlaybackDlg* dlg) { dlg->SetWindowPos(4000, 0); }

// Points the link's log path into a temporary folder and shortens the wait before reading to 50
// ms. RunList then does the work of opening the list, running a test's steps inside it and closing
// it again.
class EventList : public ShownPlayback {
 public:
  void SetUp() override {
    ShownPlayback::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    view_->Link()->m_eventLogPath = log_ / "AlarmEvent.am";
    dlg_->m_nEventLoadDelayMs = 50;
    MoveAside(dlg_);
  }
  void TearDown() override {
    // The hook is static and shared by the dialogs of later tests, so one left behind would call
    // into a test that is over.
    plat::Dialog::s_onShown = nullptr;
    Playback::TearDown();
  }
  // Presses Event and runs `whileShown` with the list up; the list ends
  // after it when it is still up.
  void RunList(const std::function<void(CEventListDlg&)>& whileShown) {
    // The list is modal: Press returns only after it has ended, so the steps have to run from the
    // shown hook. The hook refers to locals of this function and is therefore cleared right after
    // the press.
    bool shown = false;
    plat::Dialog::s_onShown = [&](plat::Dialog& d) {
      shown = true;
      auto* list = dynamic_cast<CEventListDlg*>(&d);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(dlg_->m_pEventListDlg, list);
      EXPECT_EQ(dlg_->m_bModalBusy, 1);
      whileShown(*list);
      // A list that stayed open would keep Press from returning and hang the test.
      if (!list->IsEnded()) list->EndDialog(plat::IDOK);
    };
    Press(IDC_PB_EVENT);
    plat::Dialog::s_onShown = nullptr;
    // Without this, a list that did not open would skip the checks in whileShown and still pass.
    EXPECT_TRUE(shown);
    EXPECT_EQ(dlg_->m_pEventListDlg, nullptr);
    EXPECT_EQ(dlg_->m_bModalBusy, 0);
  }
  static std::vector<std::string> Column(CEventListDlg& d, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < d.List()->GetItemCount(); ++r) out.push_back(d.List()->GetItemText(r, c));
    return out;
  }
  // Replaces the whole file. An open list is not told of it; tests call OnEventLogReceived for
  // that.
  void WriteLog(const std::string& bytes) { ASSERT_TRUE(pt::WriteFileBytes(log_ / "AlarmEvent.am", bytes)); }

  pt::TempFolder log_{"corvane_event_log"};
};

TEST_F(EventList, ColumnsTextsAndTheFileLeftByAnEarlierRequest) {
  // Only in the link's folder: neither the program's nor the current one.
  WriteLog(
      Records({{2008, 5, 28, 12, 34, 56, 0, 0x80}, {2024, 13, 1, 1, 1, 1, 1, 0x81}, {2024, 1, 2, 3, 4, 5, 15, 0x86}}));
  RunList([&](CEventListDlg& d) {
    EXPECT_EQ(d.GetWindowText(), "EVENT LIST");
    EXPECT_EQ(d.Item(plat::IDOK)->GetWindowText(), "OK");
    plat::ListView* list = d.List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetColumnText(0), "CHANNEL");
    EXPECT_EQ(list->GetColumnText(1), "ALARM TYPE");
    EXPECT_EQ(list->GetColumnText(2), "Date/Time");
    // The width less 6 is split into 20 units, shared out as 4 + 7 + 9. The division rounds down,
    // so the columns together do not exceed that width.
    const int unit = (list->GetWindowRect().Width() - 6) / 20;
    EXPECT_GT(unit, 0);
    EXPECT_EQ(list->GetColumnWidth(0), 4 * unit);
    EXPECT_EQ(list->GetColumnWidth(1), 7 * unit);
    EXPECT_EQ(list->GetColumnWidth(2), 9 * unit);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(list->GetColumnFormat(c), plat::LVCFMT_CENTER) << c;
    EXPECT_EQ(list->GetExtendedStyle(), plat::LVS_EX_GRIDLINES | plat::LVS_EX_FULLROWSELECT);
    // The middle record has month 13 and gets no row. Channels 0 and 15 show as CH1 and CH16.
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"CH1", "CH16"}));
    EXPECT_EQ(Column(d, 1), (std::vector<std::string>{" ALARM EVENT ON", " NO EVENT"}));
    EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"[ 2008/05/28 ] 12:34:56", "[ 2024/01/02 ] 03:04:05"}));
    // The packed time of the first row: 12 << 26 | 5 << 22 | 28 << 17 | 12 << 12 | 34 << 6 | 56,
    // where 12 is 2008 - 1996.
    EXPECT_EQ(d.ItemStamp(0), 0x3178C8B8u);
    EXPECT_EQ(d.m_szEventName[7], " NO EVENT");
    // OK ends it.
    const plat::Point ok = Centre(d.Item(plat::IDOK)->GetClientRect());
    pt::Mouse(*d.Item(plat::IDOK), plat::WM_LBUTTONDOWN, ok);
    pt::Mouse(*d.Item(plat::IDOK), plat::WM_LBUTTONUP, ok);
    WaitFor([&] { return d.IsEnded(); }, 2000);
    EXPECT_TRUE(d.IsEnded());
  });
}

TEST_F(EventList, NoFileYetListsNothingUntilTheNewOneIsRead) {
  RunList([&](CEventListDlg& d) {
    EXPECT_EQ(d.List()->GetItemCount(), 0);
    WriteLog(Records({{2024, 1, 1, 1, 1, 1, 2, 0x84}, {2024, 1, 1, 1, 1, 2, 3, 0x85}}));
    // Longer than the 150 ms run below, so the empty list is seen while the wait is still on and
    // not after it.
    dlg_->m_nEventLoadDelayMs = 400;
    dlg_->OnEventLogReceived();
    // The list waits before it reads; meanwhile the window goes on.
    pt::RunFor(150);
    EXPECT_EQ(d.List()->GetItemCount(), 0);
    EXPECT_TRUE(WaitFor([&] { return d.List()->GetItemCount() == 2; }, 3000));
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"CH3", "CH4"}));
    // Each fill starts from an empty list.
    WriteLog(Records({{2024, 1, 1, 1, 1, 3, 4, 0x80}}));
    dlg_->m_nEventLoadDelayMs = 20;
    dlg_->OnEventLogReceived();
    EXPECT_TRUE(WaitFor([&] { return d.List()->GetItemCount() == 1; }, 3000));
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"CH5"}));
  });
}

TEST_F(EventList, AListNotShownInTimeSaysSoAndIsFilledAnyway) {
  pt::MessageBoxRecorder boxes;
  // The list gets 100 ms to become visible. The check after 50 ms falls inside that time, so no
  // box may have appeared yet; the message comes later and the row is filled in all the same.
  dlg_->m_nEventVisibleMs = 100;
  RunList([&](CEventListDlg& d) {
    WriteLog(Records({{2024, 1, 1, 1, 1, 1, 0, 0x80}}));
    d.ShowWindow(plat::SW_HIDE);
    dlg_->OnEventLogReceived();
    pt::RunFor(50);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(WaitFor([&] { return d.List()->GetItemCount() == 1; }, 3000));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Fail receive event log !");
  });
}

TEST_F(EventList, EndingOrDisconnectingDuringTheWaitsCancelsThem) {
  pt::MessageBoxRecorder boxes;
  WriteLog(Records({{2024, 1, 1, 1, 1, 1, 0, 0x80}}));
  dlg_->m_nEventLoadDelayMs = 200;
  // The list ends while it waits to read.
  RunList([&](CEventListDlg&) { dlg_->OnEventLogReceived(); });
  // Twice the 200 ms delay, so a wait that survived the end of the list would have fired by now.
  pt::RunFor(400);
  EXPECT_TRUE(boxes.Calls().empty());
  // The connection goes while the list waits: nothing is read any more.
  RunList([&](CEventListDlg& d) {
    // The list was already filled from the one-record file when it opened. The file then grows to
    // two records, so a read after the disconnect would change the row count.
    const int before = d.List()->GetItemCount();
    WriteLog(Records({{2024, 1, 1, 1, 1, 1, 0, 0x80}, {2024, 1, 1, 1, 1, 2, 0, 0x80}}));
    dlg_->OnEventLogReceived();
    dlg_->SetLinkConnected(0);
    pt::RunFor(400);
    EXPECT_EQ(d.List()->GetItemCount(), before);
  });
  // A file the link could not store is said so, after its reply.
  boxes.SetAnswer(plat::IDOK);
  RunList([&](CEventListDlg&) {
    dlg_->OnEventLogFailed();
    WaitFor([&] { return !boxes.Calls().empty() && boxes.Calls().back().text == kEventLogFailText; }, 2000);
  });
  // Compares with the words themselves, since the wait above uses the constant and would accept a
  // changed text.
  EXPECT_EQ(boxes.Calls().back().text, "Fail receive event log !");
}

TEST_F(EventList, WhileItRunsOnlyTheHourStepsWork) {
  dlg_->Calendar()->SetDate({2024, 5, 6});
  // Starts at 05:20:00 so that the step shows its rule: it goes back an hour and drops the
  // minutes, landing on 04:00:00, and the next press gives 03:00:00.
  dlg_->SetPlayTime(PackPlayTime(5, 20, 0), 1);
  RunList([&](CEventListDlg&) {
    Press(IDC_PB_FPLAY);
    EXPECT_EQ(dlg_->Button(IDC_PB_FPLAY).GetCheck(), 0);
    EXPECT_EQ(dlg_->Button(IDC_PB_PAUSE).GetCheck(), 1);
    Press(IDC_PB_SAVE_AVI);
    EXPECT_EQ(dlg_->Button(IDC_PB_SAVE_AVI).GetCheck(), 0);
    EXPECT_EQ(dlg_->m_bAviRecording, 0);
    Press(IDC_PB_HOUR_BACK);
    EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(4, 0, 0));
  });
  // Afterwards the buttons work at once.
  Press(IDC_PB_HOUR_BACK);
  EXPECT_EQ(dlg_->m_nPlayTime, PackPlayTime(3, 0, 0));
}

// Built on Playback directly, because this test opens the windows itself and connects to its own
// scripted DVR before the playback window is shown.
class EventListDvr : public Playback {};

TEST_F(EventListDvr, APickedEventPlaysForwardFromItsTime) {
  OpenWindows();
  // A fatal failure inside OpenWindows leaves only that function, so it has to be asked for here.
  ASSERT_FALSE(HasFatalFailure());
  const FrameDateTime start{2024, 5, 1, 0, 0, 0}, end{2024, 5, 9, 0, 0, 0};
  const std::string script =
      R"({"on": {"0x1001": [[{"kind": "login"}]], "0x1061": [[)" + RangeReplyStep(start, end) +
      R"(]], "0x1113": [[{"kind": "play_from"}]], "0x1041": [[{"kind": "eventlog", "records": 10}]]}})";
  if (!ConnectTo(script)) GTEST_SKIP() << "the fake DVR did not start";
  pt::TempFolder log("corvane_event_log");
  view_->Link()->m_eventLogPath = log / "AlarmEvent.am";
  view_->ShowPlayback(1);
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kRange) == 2; }, 5000));
  // Lets requests that follow the range replies settle before the play requests are counted as the
  // starting point.
  pt::RunFor(300);
  dlg_->m_nEventLoadDelayMs = 50;
  MoveAside(dlg_);
  const auto playsBefore = RequestWords(*dvr_, kPlayFrom).size();

  int picked = -1;
  plat::Dialog::s_onShown = [&](plat::Dialog& d) {
    auto& list = dynamic_cast<CEventListDlg&>(d);
    // Clicks on a list that is not yet full could miss the row, so the pick waits for the ten
    // records. If they do not come, `picked` stays -1 and the test fails after the list is closed.
    if (WaitFor([&] { return list.List()->GetItemCount() == 10; }, 10000)) {
      picked = 3;
      const plat::Point at = Centre(list.List()->GetItemRect(picked));
      // A double-click arrives as down, up, double-click, up. The full sequence is sent so that
      // the list sees the messages a real mouse would cause.
      pt::Mouse(*list.List(), plat::WM_LBUTTONDOWN, at);
      pt::Mouse(*list.List(), plat::WM_LBUTTONUP, at);
      pt::Mouse(*list.List(), plat::WM_LBUTTONDBLCLK, at);
      pt::Mouse(*list.List(), plat::WM_LBUTTONUP, at);
      WaitFor([&] { return list.IsEnded(); }, 2000);
    }
    if (!list.IsEnded()) list.EndDialog(plat::IDCANCEL);
  };
  Press(IDC_PB_EVENT);
  plat::Dialog::s_onShown = nullptr;
  ASSERT_EQ(picked, 3) << "the list was not filled from the DVR's log";
  EXPECT_EQ(dvr_->Count(0x1041), 1u);
  // The fake's record 3: 2024-05-06 07:08:03 on channel 4.
  const FrameDateTime t{2024, 5, 6, 7, 8, 3};
  ASSERT_TRUE(WaitFor([&] { return RequestWords(*dvr_, kPlayFrom).size() > playsBefore; }, 5000));
  // The latest play request has to carry the picked row's date in word 1 and its time in word 2.
  const auto words = RequestWords(*dvr_, kPlayFrom).back();
  EXPECT_EQ(words[1], PackDate(t));
  EXPECT_EQ(words[2], PackPlayTime(t));
  EXPECT_EQ(words[3], 0x10200u);
  EXPECT_EQ(dlg_->Button(IDC_PB_FPLAY).GetCheck(), 1);
  EXPECT_EQ(dlg_->m_bModalBusy, 0);

  // A double-click below the rows only closes the list.
  const auto plays = RequestWords(*dvr_, kPlayFrom).size();
  bool closed = false;
  plat::Dialog::s_onShown = [&](plat::Dialog& d) {
    auto& list = dynamic_cast<CEventListDlg&>(d);
    WaitFor([&] { return list.List()->GetItemCount() == 10; }, 10000);
    const plat::Rect last = list.List()->GetItemRect(list.List()->GetItemCount() - 1);
    // Twelve pixels under the last row, but held 2 pixels inside the client area so that the click
    // still reaches the list when there is little space below.
    const plat::Point below{Centre(last).x, std::min(last.bottom + 12, list.List()->GetClientRect().bottom - 2)};
    pt::Mouse(*list.List(), plat::WM_LBUTTONDOWN, below);
    pt::Mouse(*list.List(), plat::WM_LBUTTONUP, below);
    pt::Mouse(*list.List(), plat::WM_LBUTTONDBLCLK, below);
    pt::Mouse(*list.List(), plat::WM_LBUTTONUP, below);
    closed = WaitFor([&] { return list.IsEnded(); }, 2000);
    if (!list.IsEnded()) list.EndDialog(plat::IDCANCEL);
  };
  // The earlier pick left the window playing; pausing first keeps that play from mixing with this
  // check.
  Press(IDC_PB_PAUSE);
  Press(IDC_PB_EVENT);
  plat::Dialog::s_onShown = nullptr;
  EXPECT_TRUE(closed);
  // Gives a wrongly sent play request time to reach the DVR before the count is compared.
  pt::RunFor(200);
  EXPECT_EQ(RequestWords(*dvr_, kPlayFrom).size(), plays);
}

}  // namespace

namespace {
// The temporary path set in SetUp is the one the link deletes, so the test also shows that the
// deletion follows m_eventLogPath.
TEST_F(EventList, DisconnectingDeletesTheFileTheLinkWrote) {
  WriteLog(Records({{2024, 1, 2, 3, 4, 5, 0, 0x80}}));
  ASSERT_TRUE(std::filesystem::exists(log_ / "AlarmEvent.am"));
  view_->Disconnect();
  EXPECT_FALSE(std::filesystem::exists(log_ / "AlarmEvent.am"));
}
}  // namespace
