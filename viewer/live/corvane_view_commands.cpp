// The live view's buttons and mouse: screen division and rotation, connect
// and disconnect, setup, archive, full screen and Exit.
#include <cstring>
#include <filesystem>

#include "platform/core/app.h"
#include "platform/net/arp.h"
#include "platform/ui/msgbox.h"
#include "viewer/live/corvane_app.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/division_buttons.h"
#include "viewer/live/main_frame.h"

namespace viewer {

// Out-of-range channels are ignored, and SetCheck is called only when the check really changes, so
// SetDisplayMode can run this over all 16 buttons without touching those that are already right.
void CCorvaneView::SetChannelCheck(int channel, int on) {
  if (channel < 0 || channel >= 16) return;
  kit::CSkinButton& b = m_btnChannel[std::size_t(channel)];
  if (b.GetCheck() != on) b.SetCheck(on);
}

// Brings the window into line with a division: rotate button, channel checks, mode buttons and
// tile rectangles. It reads m_nFirstChannel for the checks and the layout, so a caller that
// changes the channel must store it first. Rotation belongs to the single-channel mode, so a
// change to another mode ends it here.
void CCorvaneView::SetDisplayMode(DisplayMode mode) {
  m_wDisplayMode = mode;
  if (mode == kDisplay1) {
    m_btnRotate.EnableWindow(true);
  } else {
    m_byRotatePeriod = m_bRotating = 0;
    m_btnRotate.EnableWindow(false);
    m_btnRotate.SetCheck(0);
  }
  const std::array<bool, 16> checks = ChannelChecks(mode, m_nFirstChannel);
  for (int c = 0; c < 16; ++c) SetChannelCheck(c, checks[std::size_t(c)] ? 1 : 0);
  // Only the low byte of the mode counts: 0 lights the first mode button, 1 the second, and any
  // other value leaves both dark.
  m_btnMode[0].SetCheck((mode & 0xFF) == 0 ? 1 : 0);
  m_btnMode[1].SetCheck((mode & 0xFF) == 1 ? 1 : 0);
  LayoutTiles(mode, m_nFirstChannel, m_rcImageArea, (m_dwPictureFlags & kPictureFlagQuad) != 0, m_rcTile);
  InvalidateRect(m_rcImageArea, true);
}

// ModeButton works out the new division from the current one without touching the view. A refusal
// beeps and unchecks the button, and the old division stays in force.
void CCorvaneView::OnModeButton(int id) {
  const ModeButtonResult r = ModeButton(Division(), id);
  kit::CSkinButton& b = Button(id);
  if (r.refused) {
    plat::MessageBeep();
    b.SetCheck(0);
    return;
  }
  b.SetCheck(1);
  TakeDivision(r.state);
  SetDisplayMode(r.state.mode);
}

void CCorvaneView::RestoreModeButton(int id) {
  if (id >= IDC_MODE_4 && id <= IDC_MODE_LAST) OnModeButton(id);
}

void CCorvaneView::OnChannelButton(int id) {
  if (id < IDC_CHANNEL_FIRST || id > IDC_CHANNEL_LAST) return;
  kit::CSkinButton& b = Button(id);
  const ChannelButtonResult r = ChannelButton(Division(), id);
  // The channel buttons are toggles in the skin table, so undo flips the check back instead of
  // setting a fixed value.
  if (r.undo) b.SetCheck(b.GetCheck() ? 0 : 1);
  if (r.checkOn) b.SetCheck(1);
  for (int c : r.turnOff) m_btnChannel[std::size_t(c)].SetCheck(0);
  if (!r.apply) return;
  // SetDisplayMode lays out from the members and not from r.state, so the new division has to be
  // taken over first.
  TakeDivision(r.state);
  SetDisplayMode(r.state.mode);
}

void CCorvaneView::OnRotateButton() {
  if (m_bRotating) {
    m_byRotatePeriod = m_bRotating = 0;
    m_btnRotate.SetCheck(0);
  } else if (m_shared.connState == kConnectionConnected && m_wDisplayMode == kDisplay1) {
    m_byRotatePeriod = RotatePeriod(m_shared.options.rotateInterval);
    m_bRotating = 1;
    m_byRotateCounter = 0;
    m_btnRotate.SetCheck(1);
    RotateStep();
  } else {
    m_btnRotate.SetCheck(0);
    plat::MessageBeep();
  }
}

// Rotation advances through the channel button handler, so a step gets the same checks and layout
// as a click. With no next channel the view stays as it is.
void CCorvaneView::RotateStep() {
  const std::optional<int> next = NextRotationChannel(Division());
  if (next) OnChannelButton(IDC_CHANNEL_FIRST + *next);
}

void CCorvaneView::RotationTick() {
  if (!m_bRotating) return;
  // The counter is raised before the comparison: with a period of 5, four ticks only count and the
  // fifth resets the counter and steps.
  if (++m_byRotateCounter >= m_byRotatePeriod) {
    m_byRotateCounter = 0;
    RotateStep();
  }
}

void CCorvaneView::OnLButtonDblClk(plat::Point p) {
  if (m_bRotating) return;
  if (m_rcLogo.Contains(p)) {
    if (CCorvaneApp* app = CCorvaneApp::Instance()) app->OnAppAbout();
    return;
  }
  if (m_shared.connState != kConnectionConnected) return;
  if (m_wDisplayMode == kDisplay1) {
    if (m_nFirstChannel >= 0 && m_nFirstChannel < 16 && m_rcTile[std::size_t(m_nFirstChannel)].Contains(p))
      RestoreModeButton(RestoreButtonFor(m_wPrevDisplayMode));
    return;
  }
  const std::optional<int> c = PageChannelAt(Division(), m_rcTile, p);
  if (!c || IsChannelBlocked(*c)) return;
  m_nFirstChannel = *c;
  m_wSingleChannel = std::uint16_t(*c);
  m_shared.shownMask = 1u << *c;
  SetDisplayMode(kDisplay1);
}

void CCorvaneView::OnConnectButton(int id) {
  if (id == IDC_CONNECT) {
    if (m_pLink && !m_pLink->m_bConnected && m_shared.connState != kConnectionConnecting) {
      Connect();
    } else if (m_btnConnect.GetCheck() == 0) {
      m_btnConnect.SetCheck(1);
      m_btnDisconnect.SetCheck(0);
    }
  } else {
    Disconnect();
    if (m_bRotating) {
      m_byRotatePeriod = m_bRotating = 0;
      m_btnRotate.SetCheck(0);
      OnModeButton(IDC_MODE_4);
    }
  }
  ShowStatus(StatusLineOf(m_shared.connState));
}

void CCorvaneView::Connect() {
  m_dwPictureFlags = m_dwLastFlags = 0;
  m_shared.ptzPending = 0;
  ResetViewState();
  SetDisplayMode(m_wDisplayMode);
  m_btnWheel.SetCheck(1);
  m_btnConnect.SetCheck(1);
  m_btnDisconnect.SetCheck(0);
  if (!m_pLink) return;
  if (m_pLink->Connect(m_shared.options.hostAddress, m_shared.options.port)) {
    m_shared.connState = kConnectionConnecting;
  } else {
    ResetActivityWheel();
    m_btnConnect.SetCheck(0);
    m_btnDisconnect.SetCheck(1);
    ReportConnectFailed(m_shared.options.hostAddress, m_shared.options.port, m_pLink->m_nConnectError);
  }
}

void CCorvaneView::ZeroBuffers() {
  for (auto& b : m_pFrameBuf)
    if (b) std::memset(b.get(), 0, kPictureBufferSize);
  // StretchTile draws nothing from a buffer whose flag is false, so a tile waits for a new picture
  // instead of showing the blanked one.
  m_bHasPicture.fill(false);
}

void CCorvaneView::Disconnect() {
  EndArchiveWait(false);
  if (m_shared.connState != kConnectionIdle) {
    m_shared.connState = kConnectionIdle;
    if (m_pLink) m_pLink->Disconnect();
    m_btnConnect.SetCheck(0);
    m_btnDisconnect.SetCheck(1);
    FlushArpCache();
    ResetViewState();
    SetDisplayMode(m_wDisplayMode);
    InvalidateRect(m_rcSkin, true);
    std::error_code ec;
    // The file the link wrote, which the event list reads.
    std::filesystem::remove(m_pLink ? m_pLink->m_eventLogPath : std::filesystem::path(kEventLogFileName), ec);
    ZeroBuffers();
  }
  ResetActivityWheel();
  m_btnConnect.SetCheck(0);
  m_btnDisconnect.SetCheck(1);
}

void CCorvaneView::FlushArpCache() { plat::DeleteArpEntriesFor(m_shared.options.hostAddress); }

// The live frame takes its skin size before entering full screen and gets it back after leaving.
// m_bModeChanged remembers the switch so that OnExit can undo it.
void CCorvaneView::SetFullScreen(int on, int forPlayback) {
  if (forPlayback) {
    // The playback window places itself: at the corner in full screen, else centred.
    if (m_pPlaybackDlg) m_pPlaybackDlg->PlaceWindow(on ? 1 : 0);
    return;
  }
  if (!m_pFrame) return;
  if (on) {
    m_pFrame->ResizeToSkin(1);
    m_pFrame->SetFullScreen(true, {800, 600});
    m_bModeChanged = 1;
  } else {
    m_pFrame->SetFullScreen(false);
    m_bModeChanged = 0;
    m_pFrame->ResizeToSkin(0);
  }
}

std::string SaveFailedText(const std::vector<std::filesystem::path>& files) {
  std::string names;
  for (const auto& f : files) names += (names.empty() ? "" : ", ") + f.string();
  if (names.empty()) names = "the settings";
  return "Could not save the settings to " + names + ".";
}

void CCorvaneView::OnExit() {
  KillTimer(IDT_VIEW_TICK);
  KillTimer(IDT_VIEW_DRAG);
  EndArchiveWait(false);
  std::vector<std::filesystem::path> unsaved;
  if (!SaveViewerOptions(m_shared.options, m_paths.opt, m_strPtzFile, &unsaved))
    plat::MessageBox(this, SaveFailedText(unsaved), kProgramTitle);
  if (m_pLink && m_pLink->m_bConnected) m_pLink->Disconnect();
  if (m_bModeChanged && m_pFrame) m_pFrame->SetFullScreen(false);
  if (m_pPlaybackDlg) m_pPlaybackDlg->DetachView();
  m_pPlaybackDlg.reset();
  if (m_pLink) {
    m_pLink->Destroy();
    m_pLink->m_pView = nullptr;
    m_pLink.reset();
  }
  m_pSkin.reset();
  for (auto& b : m_pFrameBuf) b.reset();
  ReleaseSkin();
  if (m_pFrame) m_pFrame->PostMessage(plat::WM_CLOSE);
}

void CCorvaneView::OnLButtonDown() {
  if (m_shared.options.fullScreen == 0 && m_bDragArmed) {
    if (m_pFrame) m_pFrame->PostMessage(plat::WM_NCLBUTTONDOWN, plat::HTCAPTION, 0);
    m_bDragArmed = 0;
  }
}

}  // namespace viewer
