// The live view's construction, first update, state resets and timers.
#include "viewer/live/corvane_view.h"

#include "kit/lang.h"
#include "viewer/live/main_frame.h"

namespace viewer {

CCorvaneView::CCorvaneView() {
  AllocatePictureBuffers(m_pFrameBuf);
  kit::CSkinIniReader::LoadBitmapFile(m_hLogo, "./logo/slogo.bmp");
  ResetViewState();
  SetBackgroundColor(plat::RGB(0, 0, 0));
  SetDoubleClicks(true);
  BuildSkinTable();

  OnCommand(IDC_EXIT, &CCorvaneView::OnExit);
  OnCommand(IDC_SETUP, &CCorvaneView::OnSetup);
  OnCommandRange(IDC_MODE_FIRST, IDC_MODE_LAST, &CCorvaneView::OnModeButton);
  OnCommandRange(IDC_CONNECT, IDC_DISCONNECT, &CCorvaneView::OnConnectButton);
  OnCommandRange(IDC_CHANNEL_FIRST, IDC_CHANNEL_LAST, &CCorvaneView::OnChannelButton);
  OnCommand(IDC_ARCHIVE, &CCorvaneView::OnArchive);
  OnCommand(IDC_ROTATE, &CCorvaneView::OnRotateButton);
  OnMessage(plat::WM_TIMER, &CCorvaneView::OnTimer);
  OnMessage(plat::WM_PAINT, &CCorvaneView::OnPaint);
  OnMessage(plat::WM_LBUTTONDOWN, &CCorvaneView::OnLButtonDown);
  OnMessage(plat::WM_LBUTTONDBLCLK, &CCorvaneView::OnLButtonDblClk);
  OnMessage(kit::WM_SKIN_BUTTON_PRESS, &CCorvaneView::OnSkinButtonPress);
  OnMessage(kit::WM_SKIN_BUTTON_STATE, &CCorvaneView::OnSkinButtonState);
  OnMessage(kit::WM_SKIN_BUTTON_CANCEL, &CCorvaneView::OnSkinButtonCancel);
  OnMessage(WM_VIEW_DVR_DISCONNECTED, &CCorvaneView::ShowDvrDisconnectedBox);
  OnMessage(WM_VIEW_CONNECT_FAILED, &CCorvaneView::ShowConnectFailedBox);
  // Keys typed into the view itself do nothing (the frame refuses Alt+F4).
  IgnoreMessage(plat::WM_KEYDOWN);
}

bool CCorvaneView::PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM /*l*/) {
  if (msg == plat::WM_KEYDOWN && (w == plat::VK_ESCAPE || w == plat::VK_RETURN || w == plat::VK_SPACE)) return true;
  return plat::TranslateDialogKey(*this, target, msg, w);
}

CCorvaneView::~CCorvaneView() {
  // The playback window goes before the link and the view it calls.
  if (m_pPlaybackDlg) m_pPlaybackDlg->DetachView();
  m_pPlaybackDlg.reset();
  // The link window goes first, while the view it calls back still stands.
  if (m_pLink) {
    // Cleared before Destroy, so the link has no view pointer to follow while its window is being
    // taken down.
    m_pLink->m_pView = nullptr;
    m_pLink->Destroy();
  }
  m_pLink.reset();
}

void CCorvaneView::ResetViewState() {
  m_shared.shownMask = 0xFFFF;
  m_wSingleChannel = 0x100;
  m_byRotateCounter = m_byRotatePeriod = m_bRotating = 0;
  m_shared.fpsCount = 0;
  m_nPtzStopCount = 0;
  m_shared.keyLock = 0;
  m_nFirstChannel = 0;
  m_dwPictureFlags = m_dwLastFlags = m_dwQualityFlags = 0;
  m_shared.modelCode = 0;
  m_wDisplayMode = m_wPrevDisplayMode = kDisplay4;
  m_shared.connState = kConnectionIdle;
}

DivisionState CCorvaneView::Division() const {
  DivisionState s;
  s.mode = m_wDisplayMode;
  s.prevMode = m_wPrevDisplayMode;
  s.firstChannel = m_nFirstChannel;
  s.singleChannel = m_wSingleChannel;
  s.shownMask = m_shared.shownMask;
  s.blockedMask = m_shared.blockedMask;
  s.modelCode = m_shared.modelCode;
  return s;
}

void CCorvaneView::TakeDivision(const DivisionState& s) {
  m_wPrevDisplayMode = s.prevMode;
  m_nFirstChannel = s.firstChannel;
  m_wSingleChannel = s.singleChannel;
  m_shared.shownMask = s.shownMask;
}

bool CCorvaneView::CreateView(CMainFrame* frame) {
  m_pFrame = frame;
  // The first update runs only once the window exists, because it creates the link as a child of
  // it and starts timers on it.
  if (!Create(frame, frame->GetClientRect(), plat::WS_CHILD, 0xE900)) return false;
  OnInitialUpdate();
  return true;
}

void CCorvaneView::OnInitialUpdate() {
  ShowWindow(plat::SW_HIDE);
  m_pLink = std::make_unique<CDvrLink>();
  m_pLink->m_nLiveWorkers = LiveDecodeQueue::WorkersForThisMachine();
  m_pLink->m_nLiveMostWorkers = LiveDecodeQueue::MostWorkersForThisMachine();
  if (!m_pLink->Create(this, this)) m_pLink.reset();
  if (m_pLink && m_playbackFactory) m_pPlaybackDlg = m_playbackFactory(*this, *m_pLink);
  m_pSkin = std::make_unique<kit::CSkinIniReader>();
  m_paths = BuildIniPaths();
  m_pSkin->Open(m_paths.res);
  const OptIniSettings opt = ReadOptIni(m_paths.opt);
  m_bShowFps = opt.showFps;
  m_nMaxStopCount = opt.maxStopCount;
  m_shared.options = ViewerOptions{};
  LoadViewerOptions(m_shared.options, {});
  // Labels of the positions shown with every live picture, read once.
  m_strRecPos = kit::ReadLangString("STATUS_STRING", "R-POS", "R-POS");
  m_strPlayPos = kit::ReadLangString("STATUS_STRING", "P-POS", "P-POS");
  ClearPtzTable();
  LoadOverlayRects();
  LayoutSkin();
  m_wPrevDisplayMode = m_wDisplayMode;
  SetDisplayMode(m_wDisplayMode);
  m_shared.options.fullScreen = opt.fullScreen;
  if (m_shared.options.fullScreen) SetFullScreen(1, 0);
  m_nPtzTypeApplied = m_shared.options.ptzType;
  BuildPtzTable();
  SetTimer(IDT_VIEW_TICK, 1000);
  SetTimer(IDT_VIEW_DRAG, 1000);
  ShowWindow(plat::SW_SHOW);
  Invalidate(true);
}

void CCorvaneView::OnTimer(std::uintptr_t id) {
  if (id == IDT_VIEW_TICK) {
    RotationTick();
    DrawClock();
    if (m_pPlaybackDlg) m_pPlaybackDlg->SetFps(m_shared.fpsCount);
    m_shared.fpsCount = 0;
  } else if (id == IDT_VIEW_DRAG) {
    m_bDragArmed = 1;
  } else if (id == IDT_VIEW_ARCHIVE) {
    KillTimer(IDT_VIEW_ARCHIVE);
    m_btnPlayback.EnableSkin(1);
  } else if (id == IDT_VIEW_ARCHIVE_WAIT) {
    ArchiveWaitTick();
  }
}

}  // namespace viewer
