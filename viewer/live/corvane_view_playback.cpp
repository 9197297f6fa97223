// Archive: the live view asks the DVR to play from the playback window's
// request time, waits for the answer as a timer-driven state, and switches
// between the live window and the playback window.
#include "platform/core/clock.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/dvr_model.h"
#include "viewer/live/corvane_app.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"

namespace viewer {

namespace {

constexpr char kArchiveRefused[] = "Cannot access due to searching process in DVR";
constexpr char kArchiveTimedOut[] = "Fail to search data due to Network traffic.\r\n Please try again later!";

// The division that fits the DVR's channel count.
DisplayMode PlaybackModeFor(std::uint32_t modelCode) {
  const DvrModelInfo m = DescribeDvrModel(modelCode);
  if (m.known && m.channels == 8) return kDisplay9;
  if (m.known && m.channels == 16) return kDisplay16;
  // Four channels, and a DVR that has not sent a picture yet.
  return kDisplay4;
}

}  // namespace

void CCorvaneView::OnArchive() {
  if (m_shared.connState == kConnectionIdle || !m_pPlaybackDlg || m_bArchiveWaiting) return;
  if (m_pPlaybackDlg->IsSearchPending()) return;
  m_pPlaybackDlg->BeginSearch();
  m_pPlaybackDlg->PlayFrom();
  m_bArchiveWaiting = true;
  m_nArchiveStart = plat::GetTickCount();
  SetTimer(IDT_VIEW_ARCHIVE_WAIT, kArchivePollMs);
}

void CCorvaneView::ArchiveWaitTick() {
  if (!m_bArchiveWaiting || !m_pPlaybackDlg) return EndArchiveWait(false);
  const char* failure = nullptr;
  if (!m_pPlaybackDlg->IsSearchPending()) {
    if (m_pPlaybackDlg->IsSearchAccepted()) {
      EndArchiveWait(false);
      ShowPlayback(1);
      return;
    }
    failure = kArchiveRefused;
  } else if (plat::GetTickCount() - m_nArchiveStart >= m_nArchiveWaitMs) {
    failure = kArchiveTimedOut;
  } else {
    return;
  }
  // The wait is over before the box: nothing of it runs while the box is up.
  EndArchiveWait(true);
  plat::MessageBox(this, failure, kProgramTitle);
}

void CCorvaneView::EndArchiveWait(bool resumeLive) {
  if (!m_bArchiveWaiting) return;
  KillTimer(IDT_VIEW_ARCHIVE_WAIT);
  m_bArchiveWaiting = false;
  // A time-out or a cancel leaves no request pending, so Archive works again.
  if (m_pPlaybackDlg) m_pPlaybackDlg->CancelSearch();
  if (resumeLive && m_pLink) m_pLink->SendRequest(LINK_OP_LIVE);
}

void CCorvaneView::ShowPlayback(int flag) {
  if (!m_pPlaybackDlg) return;
  // Checked before anything starts: the keep-alive of a window that stays
  // hidden would drop the live connection.
  if (flag && m_shared.keyLock) {
    ShowStatus(kStatusKeyLock);
    return;
  }
  if (flag && m_shared.connState == kConnectionIdle) return;
  if (flag) m_pPlaybackDlg->StartPlayback(PlaybackModeFor(m_shared.modelCode));
  // Leaving is never refused, whatever became of the connection meanwhile.
  m_pPlaybackDlg->SetPlaybackActive(flag);
  if (m_pFrame) m_pFrame->ShowWindow(flag ? plat::SW_HIDE : plat::SW_SHOW);
  if (!flag) {
    m_btnPlayback.EnableSkin(0);
    SetTimer(IDT_VIEW_ARCHIVE, 1000);
  }
  m_pPlaybackDlg->ShowPlaybackWindow(flag != 0);
  SetFullScreen(m_shared.options.fullScreen, flag);
  // Back in the live window after the connection was dropped meanwhile.
  if (!flag) FollowLinkState();
}

std::function<void()> CCorvaneView::ProgramCloser() const {
  return [] {
    if (CCorvaneApp* app = CCorvaneApp::Instance(); app && app->MainFrame())
      app->MainFrame()->PostMessage(plat::WM_CLOSE);
  };
}

}  // namespace viewer
