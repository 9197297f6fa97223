// The playback window's side of the event list: the request, the modal
// list, the waits before the list reads the new file (timer-driven, so the
// window's own buttons keep answering) and the play from a picked event.
#include <system_error>

#include "platform/core/clock.h"
#include "platform/ui/msgbox.h"
#include "viewer/playback/event_list_dlg.h"
#include "viewer/playback/playback_dlg.h"

namespace viewer {

namespace {

constexpr unsigned kEventVisiblePollMs = 5;

}  // namespace

std::filesystem::path CPlaybackDlg::EventLogPath() const {
  return m_pLink ? m_pLink->m_eventLogPath : std::filesystem::path(kEventLogFileName);
}

void CPlaybackDlg::OnEventLog() {
  if (m_bModalBusy) return;
  std::error_code ec;
  const bool existed = std::filesystem::exists(EventLogPath(), ec);
  if (m_pLink) m_pLink->SendRequest(LINK_OP_EVENTLOG);
  m_bModalBusy = 1;
  {
    CEventListDlg list;
    list.RunModal(this, existed);
  }
  m_bModalBusy = 0;
  CancelEventWait();
}

void CPlaybackDlg::OnEventLogReceived() {
  if (!m_pEventListDlg) return;
  m_eventWait = EventWait::kVisible;
  m_nEventWaitStart = plat::GetTickCount();
  SetTimer(IDT_PB_EVENT_WAIT, kEventVisiblePollMs);
}

void CPlaybackDlg::OnEventLogFailed() { PostMessage(WM_PB_EVENT_LOG_ERROR); }

void CPlaybackDlg::OnEventWaitTimer() {
  if (!m_pEventListDlg || m_eventWait == EventWait::kNone) return CancelEventWait();
  if (m_eventWait == EventWait::kLoad) {
    CEventListDlg* list = m_pEventListDlg;
    CancelEventWait();
    list->LoadEventFile();
    return;
  }
  if (m_pEventListDlg->IsWindowVisible()) return StartEventLoadDelay();
  if (plat::GetTickCount() - m_nEventWaitStart < m_nEventVisibleMs) return;
  // Not shown in time: said so, and the list is filled anyway.
  KillTimer(IDT_PB_EVENT_WAIT);
  m_eventWait = EventWait::kLoad;
  plat::MessageBox(this, kEventLogFailText, "Message");
  // A new report or a cancel while the box was up has its own way on.
  if (m_pEventListDlg && m_eventWait == EventWait::kLoad) StartEventLoadDelay();
}

void CPlaybackDlg::StartEventLoadDelay() {
  m_eventWait = EventWait::kLoad;
  SetTimer(IDT_PB_EVENT_WAIT, m_nEventLoadDelayMs);
}

void CPlaybackDlg::CancelEventWait() {
  KillTimer(IDT_PB_EVENT_WAIT);
  m_eventWait = EventWait::kNone;
}

}  // namespace viewer
