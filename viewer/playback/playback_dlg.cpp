// The playback window's shell: construction, the skin layout from one table,
// painting, window moves, and the division mode and channel buttons.
#include "viewer/playback/playback_dlg.h"

#include "platform/core/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/common/format_text.h"
#include "viewer/common/program_name.h"
#include "viewer/common/window_look.h"
#include "viewer/settings/options.h"

namespace viewer {

using plat::Rect;

namespace {

constexpr char kLogoFile[] = "./logo/blogo.bmp";
constexpr int kPlacedAt = 100;  // where the window first stands

}  // namespace

FrameDateTime LocalNow() {
  const plat::LocalTime t = plat::GetLocalTime();
  return {std::uint16_t(t.year), std::uint8_t(t.month),  std::uint8_t(t.day),
          std::uint8_t(t.hour),  std::uint8_t(t.minute), std::uint8_t(t.second)};
}

std::unique_ptr<PlaybackWindow> MakePlaybackWindow(PlaybackHost& host, CDvrLink& link) {
  auto dlg = std::make_unique<CPlaybackDlg>();
  if (!dlg->Create(&host, &link)) return nullptr;
  return dlg;
}

CPlaybackDlg::CPlaybackDlg() {
  kit::CSkinIniReader::LoadBitmapFile(m_hLogo, kLogoFile);
  AllocatePictureBuffers(m_pFrameBuf);
  m_pSkin = std::make_unique<kit::CSkinIniReader>();
  m_shared.recordStart = m_shared.recordEnd = m_requestTime = LocalNow();
  m_bySelChannel = kFourTilesShown;
  SetBackgroundColor(plat::RGB(0, 0, 0));
  SetDoubleClicks(true);
  BuildSkinTable();

  OnCommand(IDC_PB_EXIT, &CPlaybackDlg::OnExit);
  OnCommand(IDC_PB_SAVE, &CPlaybackDlg::OnSaveSnapshot);
  OnCommand(IDC_PB_PRINT, &CPlaybackDlg::OnPrint);
  OnCommand(IDC_PB_EVENT, &CPlaybackDlg::OnEventLog);
  OnCommand(IDC_PB_SAVE_AVI, &CPlaybackDlg::OnSaveAvi);
  OnCommandRange(IDC_PB_RWPLAY, IDC_PB_FFPLAY, &CPlaybackDlg::OnDirectionButton);
  OnCommand(IDC_PB_START, &CPlaybackDlg::OnStart);
  OnCommand(IDC_PB_END, &CPlaybackDlg::OnEnd);
  OnCommand(IDC_PB_HOUR_BACK, &CPlaybackDlg::OnHourBack);
  OnCommand(IDC_PB_HOUR_FORWARD, &CPlaybackDlg::OnHourForward);
  OnCommand(IDC_PB_MODE_PLUS, &CPlaybackDlg::OnModePlus);
  OnCommand(IDC_PB_MODE_MINUS, &CPlaybackDlg::OnModeMinus);
  OnCommandRange(IDC_PB_MODE1, IDC_PB_MODE4, &CPlaybackDlg::OnModeButton);
  OnCommandRange(IDC_PB_CH_FIRST, IDC_PB_CH_LAST, &CPlaybackDlg::OnChannelButton);
  OnMessage(plat::WM_HSCROLL, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    if (l == reinterpret_cast<plat::LPARAM>(static_cast<plat::Window*>(&m_slider))) OnHScroll();
    return 0;
  });
  OnMessage(plat::WM_TIMER, &CPlaybackDlg::OnTimer);
  OnMessage(plat::WM_PAINT, &CPlaybackDlg::OnPaint);
  OnMessage(plat::WM_LBUTTONDOWN, &CPlaybackDlg::OnLButtonDown);
  OnMessage(plat::WM_LBUTTONDBLCLK, &CPlaybackDlg::OnLButtonDblClk);
  OnMessage(plat::WM_MOUSEMOVE, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    m_shared.idle = 0;
    return 0;
  });
  // Any close (Alt+F4 included) takes the orderly way out: the window
  // itself lives as long as the view.
  OnMessage(plat::WM_CLOSE, &CPlaybackDlg::OnExit);
  OnMessage(WM_PB_PLAY_ERROR, &CPlaybackDlg::ShowPlayErrorBox);
  OnMessage(WM_PB_EVENT_LOG_ERROR, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    if (m_pEventListDlg) plat::MessageBox(this, kEventLogFailText, "Message");
    return 0;
  });
  OnMessage(plat::WM_DESTROY, &CPlaybackDlg::OnDestroy);
}

CPlaybackDlg::~CPlaybackDlg() {
  if (m_pLink && m_pLink->m_pPlaybackDlg == this) m_pLink->m_pPlaybackDlg = nullptr;
  m_pLink = nullptr;
  m_pHost = nullptr;
  if (IsCreated()) Destroy();
}

bool CPlaybackDlg::PreTranslateMessage(plat::Window* target, plat::UINT msg, plat::WPARAM w, plat::LPARAM /*l*/) {
  if (msg == plat::WM_KEYDOWN) m_shared.idle = 0;
  return plat::TranslateDialogKey(*this, target, msg, w);
}

void CPlaybackDlg::DetachView() {
  KillTimer(IDT_PB_KEEPALIVE);
  KillTimer(IDT_PB_RANGE_QUERY);
  CancelEventWait();
  if (m_bAviRecording) StopAviCapture(false);
  m_pHost = nullptr;
}

bool CPlaybackDlg::Create(PlaybackHost* host, CDvrLink* link) {
  if (!plat::Window::Create(nullptr, Rect{}, plat::WS_POPUP, 0, kProgramTitle)) return false;
  OnInitDialog();
  SetWindowText(kProgramTitle);
  m_pHost = host;
  if (m_pHost) m_closeProgram = m_pHost->ProgramCloser();
  m_pLink = link;
  if (m_pLink) m_pLink->m_pPlaybackDlg = this;
  ReadTextRects();
  LayoutSkin();
  m_byGrid = 4;
  LayoutCells(kDisplay4);
  m_font = plat::Font{"Tahoma", 12, plat::FW_BOLD, false, false, 5};
  return true;
}

void CPlaybackDlg::OnInitDialog() {
  m_bDrawReady = true;
  m_pSkin->Open(BuildIniPaths().res);
}

void CPlaybackDlg::OnDestroy() {
  KillTimer(IDT_PB_KEEPALIVE);
  KillTimer(IDT_PB_RANGE_QUERY);
  CancelEventWait();
  // A capture still running is finished, so its file plays.
  m_bAviRecording = 0;
  KillTimer(IDT_PB_AVI_FRAME);
  CloseAvi(m_avi);
  for (auto& b : m_pFrameBuf) b.reset();
  m_bHasPicture.fill(false);
  m_bDrawReady = false;
  if (m_pCalendar) {
    m_pCalendar->Destroy();
    m_pCalendar.reset();
  }
  m_pSkin.reset();
  m_shared.searchPending = m_shared.searchOk = 0;
  m_shared.transportMode = kTransportNone;
}

void CPlaybackDlg::BuildSkinTable() {
  using kit::kSkinStartShown, kit::kSkinStartTabStop, kit::kSkinStartWindowDisabled;
  // The push buttons of the window's form stop the Tab key; its other
  // buttons are pictures that take the mouse alone.
  constexpr unsigned kPush = kSkinStartShown | kSkinStartTabStop;
  constexpr auto kToggle = kit::SKIN_TYPE_TOGGLE, kSilent = kit::SKIN_TYPE_MOMENTARY_SILENT;
  constexpr auto kPlain = kit::SkinImageSet::kPlain;
  constexpr auto kButton = kit::SkinControlKind::kButton;
  const char* main = "PB MAIN POS";
  const char* mode = "PB MODE POS";
  const char* nav = "NAVIGATION POS";
  m_skinRows = {
      {kButton, &m_btnExit, "BTN_PB_EXIT", main, "POS_PB_EXIT", IDC_PB_EXIT, kSilent, 0, kPlain, kPush},
      {kButton, &m_btnWheel, "BTN_PB_WHEEL", main, "POS_PB_WHEEL", IDC_PB_WHEEL, kSilent, 0, kPlain,
       kSkinStartShown | kSkinStartWindowDisabled},
      {kButton, &m_btnSave, "BTN_SAVE", main, "POS_PB_SAVE", IDC_PB_SAVE, kSilent, 0, kPlain, kPush},
      {kButton, &m_btnPrint, "BTN_PRINT", main, "POS_PB_PRINT", IDC_PB_PRINT, kSilent, 0, kPlain, kPush},
      {kButton, &m_btnEvent, "BTN_EVENT", main, "POS_PB_EVENT", IDC_PB_EVENT, kSilent, 0, kPlain, kPush},
      {kButton, &m_btnSaveAvi, "BTN_SAVE_AVI", main, "POS_PB_SAVEAVI", IDC_PB_SAVE_AVI, kToggle},
      {kButton, &m_btnMode1, "BTN_PB_MODE1", mode, "POS_PB_MODE1", IDC_PB_MODE1, kSilent},
      {kButton, &m_btnMode4, "BTN_PB_MODE4", mode, "POS_PB_MODE4", IDC_PB_MODE4, kSilent},
      // Nine and sixteen tiles come only with a DVR of eight or sixteen channels.
      {kButton, &m_btnModePlus, "BTN_PB_MODE_PLUS", mode, "POS_PB_MODE_PLUS", IDC_PB_MODE_PLUS, kSilent, 0, kPlain,
       kSkinStartTabStop},
      {kButton, &m_btnModeMinus, "BTN_PB_MODE_MINUS", mode, "POS_PB_MODE_MINUS", IDC_PB_MODE_MINUS, kSilent, 0, kPlain,
       kSkinStartTabStop},
  };
  static const char* const transport[5] = {"RWPLAY", "BPLAY", "PAUSE", "FPLAY", "FFPLAY"};
  for (int k = 0; k < 5; ++k)
    m_skinRows.push_back({kButton, &m_btnTransport[std::size_t(k)], std::string("BTN_") + transport[k], nav,
                          std::string("POS_") + transport[k], IDC_PB_RWPLAY + k, kToggle});
  m_skinRows.push_back({kButton, &m_btnStart, "BTN_START", nav, "POS_START", IDC_PB_START, kSilent, 0, kPlain, kPush});
  m_skinRows.push_back(
      {kButton, &m_btnHourBack, "BTN_BSTEP_PLAY", nav, "POS_BSTEP_PLAY", IDC_PB_HOUR_BACK, kSilent, 0, kPlain, kPush});
  m_skinRows.push_back({kButton, &m_btnHourForward, "BTN_FSTEP_PLAY", nav, "POS_FSTEP_PLAY", IDC_PB_HOUR_FORWARD,
                        kSilent, 0, kPlain, kPush});
  m_skinRows.push_back({kButton, &m_btnEnd, "BTN_END", nav, "POS_END", IDC_PB_END, kSilent, 0, kPlain, kPush});
  // Whatever the skin says, only the buttons of channels 1 to 4 are seen.
  for (int n = 1; n <= 16; ++n)
    m_skinRows.push_back({kButton, &m_btnChannel[std::size_t(n - 1)], FormatText("BTN_PB_CH%d", n), "PB CH POS",
                          FormatText("POS_PB_CH%d", n), IDC_PB_CH_FIRST + n - 1, kToggle, 0, kPlain,
                          n <= 4 ? kSkinStartShown : 0u});
}

void CPlaybackDlg::ReadTextRects() {
  m_windowRect = m_pSkin->ReadRect("PB MAIN POS", "POS_PLAYBACK_SKIN");
  m_imageArea = m_pSkin->ReadRect("PB MAIN POS", "POS_PB_OVERLAY_TERM");
  static const char* const time[] = {"POS_PB_P_TIME", "POS_PB_S_TEXT", "POS_PB_S_DT", "POS_PB_E_TEXT",
                                     "POS_PB_E_DT",   "POS_PB_R_TEXT", "POS_PB_R_DT"};
  static const char* const rec[] = {"POS_PB_REC_TXT",      "POS_PB_REC_PERCENT", "POS_PB_PLAY_TXT",
                                    "POS_PB_PLAY_PERCENT", "POS_PB_IMG_QUALITY", "POS_PB_IMG_FRAME",
                                    "POS_PB_STATUS"};
  std::size_t k = 0;
  for (const char* key : time) m_textRects[k++] = m_pSkin->ReadRect("IMG TIME INFO", key);
  for (const char* key : rec) m_textRects[k++] = m_pSkin->ReadRect("IMG REC INFO", key);
  m_textRects[kRectLogo] = m_pSkin->ReadRect("PB MAIN POS", "POS_PB_LOGO");
}

void CPlaybackDlg::LayoutSkin() {
  MoveWindow(Rect::XYWH(kPlacedAt, kPlacedAt, m_windowRect.Width(), m_windowRect.Height()), true);
  std::string name;
  if (m_pSkin->ReadString("MAIN", "PLAYBACK_SKIN", name)) m_pSkin->LoadSkinBitmap(m_bmpBackground, name);
  // A slider of a form is a tab stop; it takes its own arrow keys.
  if (!m_slider.IsCreated())
    m_slider.Create(this, Rect{}, plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_TABSTOP, IDC_PB_SLIDER);
  std::string track = "EMPTY", thumb = "EMPTY";
  m_pSkin->ReadString("MAIN", "SLIDERUP", track);
  m_pSkin->ReadString("MAIN", "SLIDERDN", thumb);
  m_slider.LoadImages(track, thumb, plat::IDC_ARROW);
  m_slider.MoveWindow(m_pSkin->ReadRect("PB MAIN POS", "POS_SLIDE"), true);
  m_slider.SetRangeAndHome(0, 86399, true);
  if (!m_pCalendar) {
    m_pCalendar = std::make_unique<kit::CCalendarCtrl>();
    // The calendar's own Create, named by its type: the window's, which it
    // also sees, takes the same two arguments.
    bool (kit::CCalendarCtrl::*create)(plat::Window*, const plat::Rect&) = &kit::CCalendarCtrl::Create;
    if ((m_pCalendar.get()->*create)(this, m_pSkin->ReadRect("PB MAIN POS", "POS_CALENDER")))
      m_pCalendar->ShowWindow(plat::SW_SHOW);
    else
      m_pCalendar.reset();  // the window goes on without a calendar
  }
  kit::SetupSkinControls(*this, *m_pSkin, m_skinRows);
  ResetActivityWheel();
}

// An id without a row gives the spare button m_none, so callers always get a usable reference and
// a change to it reaches no button of the skin.
kit::CSkinButton& CPlaybackDlg::Button(int id) {
  kit::CSkinButton* b = kit::FindSkinButton(m_skinRows, id);
  return b ? *b : m_none;
}

void CPlaybackDlg::OnPaint() {
  {
    plat::PaintDC dc(this);
    if (!m_bmpBackground.IsNull())
      dc.BitBlt(m_windowRect.left, m_windowRect.top, m_windowRect.Width(), m_windowRect.Height(), m_bmpBackground, 0,
                0);
    RedrawStatusTexts(dc);
  }
  DrawPlayTime(m_nPlayTime, nullptr);
  DrawTimeInfo();
  // Every buffer keeps its picture's format, so JPEG pictures are drawn again too.
  if (m_wDisplayMode == kDisplay1)
    DrawPieces(m_bySelChannel);
  else
    for (int ch = 0; ch < kLinkChannels; ++ch) DrawPieces(ch);
  plat::PaintDC dc(this);
  for (const Rect& r : m_cellRect)
    if (!r.IsEmpty()) DrawPictureFrame(dc, r);
  const Rect& logo = m_textRects[kRectLogo];
  if (!m_hLogo.IsNull()) dc.BitBlt(logo.left, logo.top, logo.Width(), logo.Height(), m_hLogo, 0, 0);
}

void CPlaybackDlg::OnLButtonDown() {
  if (m_bModalBusy || !m_pHost) return;
  if (m_pHost->Options().fullScreen == 0) PostMessage(plat::WM_NCLBUTTONDOWN, plat::HTCAPTION, 0);
}

// Zero centres the window and any other value puts it at the top left corner: a window 1024 wide
// on a screen of 1280 gets x = (1280 - 1024) / 2 = 128. It also shows the window, so it must not
// be called for one that should stay hidden.
void CPlaybackDlg::PlaceWindow(int flag) {
  const plat::Size screen = plat::GetScreenSize();
  const int w = m_windowRect.Width(), h = m_windowRect.Height();
  const int x = flag ? 0 : (screen.cx - w) / 2, y = flag ? 0 : (screen.cy - h) / 2;
  MoveWindow(Rect::XYWH(x, y, w, h), true);
  ShowWindow(plat::SW_SHOW);
}

void CPlaybackDlg::ShowPlaybackWindow(bool show) {
  // Leaving (or coming back) ends a capture as its own stop does, so the
  // file is finished and not left growing behind a hidden window.
  if (m_bAviRecording) StopAviCapture(false);
  // The event list's waits end only on hiding; showing the window leaves them running.
  if (!show) CancelEventWait();
  ShowWindow(show ? plat::SW_SHOW : plat::SW_HIDE);
  if (show) Invalidate(true);
}

// --- division ---------------------------------------------------------------

void CPlaybackDlg::SetDisplayMode(DisplayMode mode) {
  m_wDisplayMode = mode;
  m_byGrid = std::uint8_t(GridSide(mode));
  m_bySelChannel = 0;
  LayoutCells(mode);
}

// Works out the cells from m_byGrid and m_byFirstChannel, so both must be set before the call. The
// mode passed in is not stored. Ends by invalidating the image area, which brings the pictures
// back through OnPaint.
void CPlaybackDlg::LayoutCells(DisplayMode mode) {
  const bool quad = (m_dwQualityFlags & kPictureFlagQuad) != 0;
  m_cellRect = PlaybackCells(mode, m_byGrid, m_byFirstChannel, m_imageArea, quad);
  if (mode == kDisplay1) {
    m_btnMode1.SetCheck(1);
    m_btnMode4.SetCheck(0);
  } else if (mode == kDisplay4) {
    m_btnMode1.SetCheck(0);
    m_btnMode4.SetCheck(1);
    m_bySelChannel = kFourTilesShown;
  }
  const int cells = m_byGrid * m_byGrid;
  for (int i = 0; i < kLinkChannels; ++i) {
    // Lights the buttons of the channels on show: with a first channel of 5 and a grid of 1 only
    // index 5, channel 6, is checked.
    const int on = i >= m_byFirstChannel && i < m_byFirstChannel + cells;
    kit::CSkinButton& b = m_btnChannel[std::size_t(i)];
    // Only a button whose check differs is touched.
    if (b.GetCheck() != on) b.SetCheck(on);
  }
  InvalidateRect(m_imageArea, true);
}

// The range is tested before the mask and the cells, so any integer may be passed. The tile count
// comes from m_wDisplayMode, not from m_byGrid.
bool CPlaybackDlg::IsCellVisible(int ch) const {
  if (ch < 0 || ch >= kLinkChannels || IsChannelBlocked(ch)) return false;
  return ch >= m_byFirstChannel && ch < m_byFirstChannel + TileCount(m_wDisplayMode);
}

void CPlaybackDlg::OnModePlus() { StepMode(true); }

void CPlaybackDlg::OnModeMinus() { StepMode(false); }

void CPlaybackDlg::StepMode(bool next) {
  if (m_bModalBusy) return;
  m_wDisplayMode = next ? NextPlaybackMode(m_wDisplayMode) : PrevPlaybackMode(m_wDisplayMode);
  const int grid = GridSide(m_wDisplayMode);
  // A step that keeps the grid side changes nothing on screen, so the first channel and the
  // selection are kept too.
  if (grid == m_byGrid) return;
  m_byGrid = std::uint8_t(grid);
  m_byFirstChannel = m_bySelChannel = 0;
  LayoutCells(m_wDisplayMode);
}

void CPlaybackDlg::OnModeButton(int id) {
  if (m_bModalBusy) return;
  // Four tiles are already on show, so only the check is put back and the pictures are not laid
  // out again.
  if (id == IDC_PB_MODE4 && m_bySelChannel == kFourTilesShown) {
    m_btnMode4.SetCheck(1);
    return;
  }
  const bool one = id == IDC_PB_MODE1;
  m_byGrid = one ? 1 : 2;
  m_wDisplayMode = one ? kDisplay1 : kDisplay4;
  m_byFirstChannel = m_bySelChannel = 0;
  LayoutCells(m_wDisplayMode);
}

void CPlaybackDlg::OnChannelButton(int id) {
  kit::CSkinButton& b = Button(id);
  const auto flipBack = [&b] { b.SetCheck(b.GetCheck() ? 0 : 1); };
  if (m_bModalBusy) return flipBack();
  const PlaybackChannelChoice c =
      PlaybackChannelButton(m_wDisplayMode, m_bySelChannel, ModelCode(), m_shared.channelMask, id - IDC_PB_CH_FIRST);
  if (c.refused) return flipBack();
  if (c.checkOnly) {
    b.SetCheck(1);
    return;
  }
  m_byFirstChannel = m_bySelChannel = c.first;
  LayoutCells(c.mode);
}

void CPlaybackDlg::OnLButtonDblClk(plat::Point p) {
  if (m_shared.searching != 1 || !m_imageArea.Contains(p)) return;
  if (m_wDisplayMode == kDisplay1) {
    if (m_cellRect[m_byFirstChannel].Contains(p)) {
      m_byFirstChannel = 0;
      SetDisplayMode(m_wPrevDisplayMode);
    }
    return;
  }
  const int cells = TileCount(m_wDisplayMode);
  for (int ch = m_byFirstChannel; ch < m_byFirstChannel + cells && ch < kLinkChannels; ++ch) {
    if (!m_cellRect[std::size_t(ch)].Contains(p)) continue;
    if (IsChannelBlocked(ch)) return;
    m_wPrevDisplayMode = m_wDisplayMode;
    m_byGrid = 1;
    m_wDisplayMode = kDisplay1;
    m_byFirstChannel = m_bySelChannel = std::uint8_t(ch);
    LayoutCells(kDisplay1);
    return;
  }
}

// The wheel is a button used as a lamp: its window is disabled from the start, so its check
// changes by these calls and not by clicks.
void CPlaybackDlg::ToggleActivityWheel() { m_btnWheel.SetCheck(m_btnWheel.GetCheck() ? 0 : 1); }

void CPlaybackDlg::ResetActivityWheel() { m_btnWheel.SetState(kit::SKIN_STATE_ON_REENABLED); }

}  // namespace viewer
