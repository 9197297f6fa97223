// The view's life: construction, the first update, the playback resets, the
// thread's start and stop, the command-line open and the close.
#include "player/view/player_view.h"

#include <system_error>

#include "platform/ui/msgbox.h"
#include "player/view/player_frame.h"
#include "player/view/player_rules.h"

namespace player {

CRQZPlayerView::CRQZPlayerView() {
  m_pPictures = std::make_unique<FramePictures>(m_controls, *this);
  SetBackgroundColor(plat::RGB(0, 0, 0));
  SetDoubleClicks(true);
  BuildSkinTable();
  BindMessages();
  MakeGroupPosts();
}

CRQZPlayerView::~CRQZPlayerView() {
  // The window's close has normally done this already; the thread must end
  // before the store and the reader it uses go.
  if (IsCreated()) Destroy();
  StopPlayback();
  CloseEngine();
  m_engine.reset();
}

bool CRQZPlayerView::CreateView(CMainFrame* frame, const std::vector<std::string>& commandLine) {
  m_pFrame = frame;
  m_pFrame->SetActiveView(this);
  m_commandLine = commandLine;
  if (!Create(frame, frame->GetClientRect(), plat::WS_CHILD | plat::WS_VISIBLE, 0xE900)) return false;
  OnInitialUpdate();
  return true;
}

void CRQZPlayerView::OnInitialUpdate() {
  InitMembers();
  LoadMainSkin();
  LoadSkinLayout();
  ResetPlayback();
  CreateSkinControls();
  CreateThreadParams();
  LoadToolTips();
  SetVideoStandard(m_bPal);
  m_nLayoutButton = IDC_MODE_16;
  m_strPath = CommandLineText(m_commandLine);
  m_pFileList = std::make_unique<CFileListDlg>();
  if (m_pFileList->Create(this))
    m_pFileList->SetView(this);
  else
    m_pFileList.reset();
  OpenCommandLineFile();
}

void CRQZPlayerView::WarnFolders(const std::string& problems) {
  plat::MessageBox(this, problems, kProgramName, plat::MB_OK | plat::MB_ICONWARNING);
}

void CRQZPlayerView::InitMembers() {
  m_bThreadStarted = false;
  m_bParamsCreated = false;
  m_bSkinSelected = false;
  m_pPictures->Reset();
  m_bRepaintVideo = true;
  m_controls.layout = 4;
  m_bPal = false;
  m_bToolTipOn = false;
  if (m_pFrame) {
    m_sizeNtsc = {m_pFrame->m_nSkinWidth, m_pFrame->m_nSkinHeight};
    m_programFolder = m_pFrame->m_programFolder;
    m_skinFile = m_pFrame->m_skinFile;
  }
  m_sizePal = {m_sizeNtsc.cx, m_sizeNtsc.cy + kPalExtraHeight};
  m_sizeWindow = m_sizeNtsc;
  m_rcLogo = ReadSkinRect("MAIN POS", "POS_LOGO", false);
  m_rcOverlay = ReadSkinRect("MAIN POS", "POS_OVERLAY", false);
  m_bDrawOpen = true;
  m_controls.delayIndex = 1;
  m_controls.speedIndex = 2;
  m_controls.seekPosition = 0;
  const plat::Rect term = ReadSkinRect("MAIN POS", "POS_OVERLAY_TERM", false);
  m_videoOrigin = {term.left, term.top};
  // The export and snapshot folders; a folder that cannot be made is told
  // once, as every later write into it would fail.
  std::string problems;
  for (const char* name : {"Backup", "avi"}) {
    const std::string why = MakeFolder(m_programFolder / name);
    if (!why.empty()) problems += (problems.empty() ? "" : "\n") + why;
  }
  if (!problems.empty()) WarnFolders(problems);
  m_startTime.reset();
  m_endTime.reset();
  m_fontPanel = plat::Font{"Arial", 12, plat::FW_BOLD, false, false, 5};
  m_fontTile4 = plat::Font{"Arial", 15, plat::FW_BOLD, false, false, 7};
  m_fontTile = plat::Font{"Arial", 18, plat::FW_BOLD, false, false, 10};
  SetTimer(IDT_PLAYER_CLOCK, kClockPeriodMs);
}

void CRQZPlayerView::ResetPlayback() {
  m_controls.change = 0;
  m_controls.pageStart = 0;
  m_controls.channelsSeen = 0;
  m_pPictures->Reset();
  m_nResumeButton = 0;
  SetSliderPos(0);
}

void CRQZPlayerView::ClearFrameBuffers() { m_pPictures->ClearPictures(); }

void CRQZPlayerView::CreateThreadParams() {
  m_controls.run = 0;
  m_bParamsCreated = true;
}

bool CRQZPlayerView::StartPlayback() {
  if (!m_bParamsCreated || !m_engine) return false;
  if (m_controls.run.load() || m_bThreadStarted) StopPlayback();
  m_pPictures->SetChannelCount(m_nChannelCount);
  m_pPictures->SetPal(m_bPal);
  ++m_nThreadRun;
  m_bThreadStarted = m_engine->Start({m_strPath, m_nChannelCount, m_nLastRecordOffset});
  return m_bThreadStarted;
}

bool CRQZPlayerView::StopPlayback() {
  if (!m_bThreadStarted) return true;
  FileListEnable(false);
  // The engine only posts and polls its run flag, also while it waits for
  // an answer, so this wait is short; it is bounded all the same.
  const bool ended = !m_engine || m_engine->Stop(m_nStopWaitMs);
  m_bThreadStarted = false;
  ++m_nThreadRun;
  {
    // Tiles asked for by the ended thread are not drawn any more, nor is
    // its slider moved.
    std::lock_guard lock(m_postMutex);
    for (auto& t : m_pendingTiles) t.reset();
  }
  m_postedSlider = -1;
  FileListEnable(true);
  return ended;
}

bool CRQZPlayerView::IsChannelUnseen(int channel) const {
  return channel < 0 || channel > 15 || !(m_controls.channelsSeen.load() & (1u << channel));
}

void CRQZPlayerView::OpenCommandLineFile() {
  if (m_strPath.empty()) {
    EnablePlayButtons(false);
    return;
  }
  if (!IsBackupFileName(m_strPath)) {
    CloseOpenFile();
    return;
  }
  const std::string path = m_strPath;
  m_strPath.clear();  // so that the open below is not taken for the same file
  OpenChosenFile(path);
}

void CRQZPlayerView::CloseOpenFile() {
  // Nothing is open: the play controls stay off until a backup is.
  m_strPath.clear();
  m_parts.clear();
  m_nPartCount = 0;
  EnablePlayButtons(false);
  SetStateLamp(kLampCount);
  m_btnBackup.EnableSkin(0);
}

void CRQZPlayerView::OpenFailed(const std::string& text) {
  CloseOpenFile();
  // Otherwise nothing would tell the user why nothing plays.
  plat::MessageBox(this, text, kProgramName, plat::MB_OK | plat::MB_ICONWARNING);
}

void CRQZPlayerView::OpenChosenFile(const std::string& path) {
  m_strPath = path;
  ResetAudioControls();
  StopPlayback();
  ResetPlayback();
  SetLayout(4);
  Button(IDC_EDIT).EnableSkin(0);
  // The file before goes first: its threads end before another engine starts.
  CloseEngine();
  m_engine.reset();
  ProbeResult probe = OpenBackup(path, {&m_controls, this, m_pPictures.get(), &MakeGroupPosts()});
  if (!probe.engine) {
    if (!probe.error.empty()) {
      OpenFailed(probe.error);
      return;
    }
    m_startTime.reset();
    m_endTime.reset();
    return;
  }
  m_engine = std::move(probe.engine);
  if (m_engine->Parts().empty()) {
    OpenWholeFile();
    return;
  }
  m_parts = m_engine->Parts();
  m_nPartCount = int(m_parts.size());
  if (m_nPartCount > 1) {
    FileListFill();
    FileListShow(true);
    SendMessage(WM_OPEN_PART, 0, kPlayForward);
  } else {
    FileListShow(false);
    m_nCurPart = 0;
    m_controls.playState = kPlayGoToStart;
    OpenPart();
  }
}

}  // namespace player
