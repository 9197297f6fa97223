#include "viewer/live/corvane_view.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "kit/lang.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/net/arp.h"
#include "platform/ui/msgbox.h"
#include "viewer/live/corvane_app.h"
#include "viewer/live/main_frame.h"

namespace viewer {

using plat::Rect;

namespace {

std::string Format(const char* fmt, auto... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Tile frames are painted with the DC's current brush, white unless chosen.
constexpr plat::COLORREF kTileFrameColor = plat::RGB(255, 255, 255);

}  // namespace

std::string StatusLineText(int code, const CDvrLink* link) {
  switch (code) {
    case 0: return kit::ReadLangString("STATUS_STRING", "WAITING FOR CONNECTION", "WAITING FOR CONNECTION.");
    case 1: return kit::ReadLangString("STATUS_STRING", "CONNECTION ESTABLISHED", "CONNECTION ESTABLISHED.");
    case 2: return kit::ReadLangString("STATUS_STRING", "CONNECTING", "CONNECTING..           ");
    case 3: return kit::ReadLangString("STATUS_STRING", "CHECK ID", "CHECK ID : ");
    case 4: return kit::ReadLangString("STATUS_STRING", "TRY RECONNECTION", "TRY RECONNECTION       ");
    case 5: return kit::ReadLangString("STATUS_STRING", "CONNECTION FAIL", "CONNECTION FAIL:       ");
    case 6:
      return kit::ReadLangString("STATUS_STRING", "TRY REQUEST IMAGE", "TRY REQUEST IMAGE      ") + " " +
             std::to_string(link ? link->m_nRetryCount : 0);
    case 7: {
      const std::uint32_t s = link ? link->m_nChannelStatus : 0;
      return Format("[CH %d] [Alarm:%d Loss:%d Motion:%d]", int(s & 0xFF), int((s >> 24) & 0xFF),
                    int((s >> 16) & 0xFF), int((s >> 8) & 0xFF));
    }
    case 8: return kit::ReadLangString("STATUS_STRING", "KEY LOCK", "KEY LOCK!!             ");
    default: return {};
  }
}

std::string ClockTimeText(int hour, int minute, int second) {
  if (hour <= 12) return Format("AM %02d : %02d : %02d", hour, minute, second);
  return Format("PM %02d : %02d : %02d", hour - 12, minute, second);
}

std::string PositionText(std::string_view label, std::uint32_t value, std::uint32_t modelCode) {
  const std::uint32_t shown = modelCode == kDvrModelJpeg ? (value > 100 ? 100 : value) : value / 10000;
  return std::string(label) + Format(" : %03u%%", shown);
}

std::string QualityText(std::uint32_t flags, std::uint32_t videoStandard) {
  static const char* names[] = {"BASIC             \n", "NORMAL            \n", "ENHANCED          \n",
                                "FINE              \n", "SUPER FINE        \n"};
  const std::uint32_t q = flags >> 24;
  std::string s = q < 5 ? names[q] : "";
  const bool ntsc = videoStandard == 0xFFFF0000u;
  if (flags & 1) s += ntsc ? "@360*240" : "@360*288";
  else if (flags & 2) s += ntsc ? "@360*120" : "@360*144";
  else if (flags & 4) s += ntsc ? "@720*480" : "@720*576";
  else s += ntsc ? "@720*240" : "@720*288";
  return s;
}

bool ModelSourceRect(std::uint32_t m, int x, int y, int imageWidth, int imageHeight, int width, int height,
                     Rect& src) {
  int sx, sy, sw, sh;
  if (m == 4) sx = x + 4, sy = y + 3, sw = imageWidth - 4, sh = imageHeight - 3;
  else if (m == 0x10004 || m == 0x10008 || m == 0x10016) sx = x + 4, sy = y + 3, sw = width - 20, sh = height - 6;
  else if (m == 0x20004 || m == 0x20008 || m == 0x20016) sx = x + 5, sy = y + 3, sw = width - 30, sh = height - 10;
  else if (m == 0x30004 || m == 0x30008 || m == 0x30016) sx = x + 4, sy = y + 3, sw = 352, sh = 240;
  else return false;
  src = Rect::XYWH(sx, sy, sw, sh);
  return true;
}

CCorvaneView::CCorvaneView() {
  AllocatePictureBuffers(m_pFrameBuf);
  kit::CSkinIniReader::LoadBitmapFile(m_hLogo, "./logo/slogo.bmp");
  ResetViewState();
  SetBackgroundColor(plat::RGB(0, 0, 0));
  SetDoubleClicks(true);

  OnCommand(IDC_EXIT, [this](unsigned) { OnExit(); });
  OnCommand(IDC_SETUP, [this](unsigned) { OnSetup(); });
  OnCommandRange(IDC_MODE_FIRST, IDC_MODE_LAST, [this](int id, unsigned) { OnModeButton(id); });
  OnCommandRange(IDC_CONNECT, IDC_DISCONNECT, [this](int id, unsigned) { OnConnectButton(id); });
  OnCommandRange(IDC_CHANNEL_FIRST, IDC_CHANNEL_LAST, [this](int id, unsigned) { OnChannelButton(id); });
  OnCommand(IDC_ARCHIVE, [this](unsigned) { OnArchive(); });
  OnCommand(IDC_ROTATE, [this](unsigned) { OnRotateButton(); });
  OnMessage(plat::WM_TIMER, [this](plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    OnTimer(w);
    return 0;
  });
  OnMessage(plat::WM_PAINT, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    OnPaint();
    return 0;
  });
  OnMessage(plat::WM_LBUTTONDOWN, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    OnLButtonDown();
    return 0;
  });
  OnMessage(plat::WM_LBUTTONDBLCLK, [this](plat::WPARAM, plat::LPARAM l) -> plat::LRESULT {
    OnLButtonDblClk({plat::GET_X_LPARAM(l), plat::GET_Y_LPARAM(l)});
    return 0;
  });
  OnMessage(WM_VIEW_DVR_DISCONNECTED, [this](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "disconnected.", "disconnected."), kProgramTitle);
    return 0;
  });
  // Esc, Enter and Space do nothing in the live window (the frame refuses Alt+F4).
  OnMessage(plat::WM_KEYDOWN, [](plat::WPARAM, plat::LPARAM) -> plat::LRESULT { return 0; });
}

CCorvaneView::~CCorvaneView() {
  // The link window goes first, while the view it calls back still stands.
  if (m_pLink) {
    m_pLink->m_pView = nullptr;
    m_pLink->Destroy();
  }
  m_pLink.reset();
}

void CCorvaneView::ResetViewState() {
  m_dwShownMask = 0xFFFF;
  m_wSingleChannel = 0x100;
  m_byRotateCounter = m_byRotatePeriod = m_bRotating = 0;
  m_byFpsCount = 0;
  m_bKeyLock = 0;
  m_nFirstChannel = 0;
  m_dwPictureFlags = m_dwLastFlags = m_dwQualityFlags = 0;
  m_nModelCode = 0;
  m_wDisplayMode = m_wPrevDisplayMode = kDisplay4;
  m_nConnState = 0;
}

DivisionState CCorvaneView::Division() const {
  DivisionState s;
  s.mode = m_wDisplayMode;
  s.prevMode = m_wPrevDisplayMode;
  s.firstChannel = m_nFirstChannel;
  s.singleChannel = m_wSingleChannel;
  s.shownMask = m_dwShownMask;
  s.blockedMask = m_dwBlockedMask;
  s.modelCode = m_nModelCode;
  return s;
}

void CCorvaneView::TakeDivision(const DivisionState& s) {
  m_wPrevDisplayMode = s.prevMode;
  m_nFirstChannel = s.firstChannel;
  m_wSingleChannel = s.singleChannel;
  m_dwShownMask = s.shownMask;
}

bool CCorvaneView::CreateView(CMainFrame* frame) {
  m_pFrame = frame;
  if (!Create(frame, frame->GetClientRect(), plat::WS_CHILD, 0xE900)) return false;
  OnInitialUpdate();
  return true;
}

void CCorvaneView::OnInitialUpdate() {
  ShowWindow(plat::SW_HIDE);
  m_pLink = std::make_unique<CDvrLink>();
  if (!m_pLink->Create(this, this)) m_pLink.reset();
  // The playback window joins here once it exists.
  m_pSkin = std::make_unique<kit::CSkinIniReader>();
  m_paths = BuildIniPaths();
  m_pSkin->Open(m_paths.res);
  const OptIniSettings opt = ReadOptIni(m_paths.opt);
  m_bShowFps = opt.showFps;
  m_nMaxStopCount = opt.maxStopCount;
  m_options = ViewerOptions{};
  LoadViewerOptions(m_options, {});
  // Labels of the positions shown with every live picture, read once.
  m_strRecPos = kit::ReadLangString("STATUS_STRING", "R-POS", "R-POS");
  m_strPlayPos = kit::ReadLangString("STATUS_STRING", "P-POS", "P-POS");
  LoadOverlayRects();
  LayoutSkin();
  m_wPrevDisplayMode = m_wDisplayMode;
  SetDisplayMode(m_wDisplayMode);
  m_options.fullScreen = opt.fullScreen;
  if (m_options.fullScreen) SetFullScreen(1, 0);
  SetTimer(IDT_VIEW_TICK, 1000);
  SetTimer(IDT_VIEW_DRAG, 1000);
  ShowWindow(plat::SW_SHOW);
  Invalidate(true);
}

// ---- skin layout ----

void CCorvaneView::LoadOverlayRects() {
  m_fontOverlay = plat::Font{"Tahoma", 12, plat::FW_BOLD, false, false, 5};
  m_rcLogo = m_pSkin->ReadRect("MAIN POS", "POS_LOGO");
  m_rcSkin = m_pSkin->ReadRect("MAIN POS", "POS_LIVE_SKIN");
  m_rcImageArea = m_pSkin->ReadRect("MAIN POS", "POS_OVERLAY_TERM");
  m_rcSysDate = m_pSkin->ReadRect("IMAGE INFO POS", "POS_SYS_DATE");
  m_rcSysTime = m_pSkin->ReadRect("IMAGE INFO POS", "POS_SYS_TIME");
  m_rcCurStatus = m_pSkin->ReadRect("IMAGE INFO POS", "POS_CUR_STATUS");
  m_rcImgQuality = m_pSkin->ReadRect("IMAGE INFO POS", "POS_IMG_QUALITY");
  m_rcRecPercent = m_pSkin->ReadRect("IMAGE INFO POS", "POS_REC_PERCENT");
  m_rcPlayPercent = m_pSkin->ReadRect("IMAGE INFO POS", "POS_PLAY_PERCENT");
  m_rcImgFrame = m_pSkin->ReadRect("IMAGE INFO POS", "POS_IMG_FRAME");
  m_rcPtzCamera = m_pSkin->ReadRect("PTZ POS", "POS_PTZ_CH");
}

void CCorvaneView::SetupSkinButton(kit::CSkinButton& b, const char* section, int id, int type) {
  const std::filesystem::path& ini = m_pSkin->Path();
  const std::string n = plat::GetProfileString(ini, section, "NORMAL", "EMPTY");
  const std::string d = plat::GetProfileString(ini, section, "DOWN", "EMPTY");
  const std::string x = plat::GetProfileString(ini, section, "DISABLE", "EMPTY");
  if (!b.IsCreated()) b.Create(this, Rect{}, plat::WS_CHILD, id);
  b.SetImages(n, d, d, x, x, id, type);
  b.EnableWindow(true);
}

void CCorvaneView::SetupPtzButton(kit::CSkinButton& b, const char* section, int id, int code) {
  const std::filesystem::path& ini = m_pSkin->Path();
  const std::string n = plat::GetProfileString(ini, section, "NORMAL", "EMPTY");
  const std::string d = plat::GetProfileString(ini, section, "DOWN", "EMPTY");
  const std::string x = plat::GetProfileString(ini, section, "DISABLE", "EMPTY");
  const std::string c = plat::GetProfileString(ini, section, "DNCHECK", "EMPTY");
  if (code == 0) {
    const int k = id - IDC_PTZ_FIRST;
    code = (k < 8 || k % 2 == 0) ? 1324 + k : 1024 + k;
  }
  if (!b.IsCreated()) b.Create(this, Rect{}, plat::WS_CHILD, id);
  b.SetImages(n, d, "EMPTY", c, x, code, kit::SKIN_TYPE_MOMENTARY);
  b.EnableWindow(true);
}

void CCorvaneView::Place(kit::CSkinButton& b, const char* section, const char* key, bool show) {
  b.MoveWindow(m_pSkin->ReadRect(section, key), true);
  b.BringToTop();
  if (show) b.ShowWindow(plat::SW_SHOW);
}

void CCorvaneView::LayoutSkin() {
  std::string bg;
  if (m_pSkin->ReadString("MAIN", "LIVE_SKIN", bg)) kit::CSkinIniReader::LoadBitmapFile(m_bmpSkin, bg);
  struct General {
    kit::CSkinButton& b;
    const char *key, *section;
    int id, type;
    bool show;
  };
  const General general[] = {
      {m_btnExit, "POS_EXIT", "BTN_LIVE_EXIT", IDC_EXIT, 3, true},
      {m_btnConnect, "POS_CONNECT", "BTN_CONNECT", IDC_CONNECT, 3, true},
      {m_btnDisconnect, "POS_DISCONNECT", "BTN_DISCONNECT", IDC_DISCONNECT, 3, true},
      {m_btnRotate, "POS_ROTATE", "BTN_ROTATE", IDC_ROTATE, 3, true},
      {m_btnSetting, "POS_SETTING", "BTN_SETTING", IDC_SETUP, 3, true},
      {m_btnPlayback, "POS_SKAN", "BTN_PLAYBACK", IDC_ARCHIVE, 3, true},
      {m_btnWheel, "POS_WHEEL", "BTN_WHEEL", IDC_WHEEL, 3, true},
      {m_btnScaleText, "POS_SCAL_TXT", "BTN_SCAL_TXT", IDC_SCALE_TEXT, 3, false},
      {m_btnScalePlus, "POS_SCAL_PLUS", "BTN_SCAL_PLUS", IDC_SCALE_PLUS, 1, false},
      {m_btnScaleMinus, "POS_SCAL_MINUS", "BTN_SCAL_MINUS", IDC_SCALE_MINUS, 1, false},
  };
  for (const General& g : general) {
    SetupSkinButton(g.b, g.section, g.id, g.type);
    Place(g.b, "MAIN POS", g.key, g.show);
    if (!g.show) g.b.ShowWindow(plat::SW_HIDE);
  }
  m_btnDisconnect.SetCheck(1);
  m_btnRotate.EnableWindow(true);
  m_btnWheel.EnableSkin(0);
  m_btnScaleText.EnableWindow(false);
  m_btnScalePlus.EnableWindow(true);
  m_btnScaleMinus.EnableWindow(true);
  if (!m_staticScale.IsCreated())
    m_staticScale.Create(this, m_pSkin->ReadRect("MAIN POS", "POS_SCAL_VALUE"), plat::WS_CHILD, IDC_SCALE_VALUE);
  m_staticScale.SetTextColor(kOverlayTextColor);
  m_staticScale.SetBackgroundColor(plat::RGB(0, 0, 0));
  m_staticScale.ShowWindow(plat::SW_HIDE);
  ResetActivityWheel();
  LayoutPtzButtons();
  LayoutModeButtons();
  LayoutChannelButtons();
  m_bDrawReady = true;
}

void CCorvaneView::LayoutPtzButtons() {
  SetupPtzButton(m_btnPtzCamPlus, "BTN_PTZ_CH_PLUS", IDC_PTZ_CAM_PLUS, 13);
  Place(m_btnPtzCamPlus, "PTZ POS", "POS_PTZ_CH_PLUS", true);
  SetupPtzButton(m_btnPtzCamMinus, "BTN_PTZ_CH_MINUS", IDC_PTZ_CAM_MINUS, 14);
  Place(m_btnPtzCamMinus, "PTZ POS", "POS_PTZ_CH_MINUS", true);
  static const char* dirs[8] = {"90", "135", "180", "225", "270", "315", "0", "45"};
  for (int k = 0; k < 8; ++k) {
    const std::string section = std::string("BTN_PTZ_") + dirs[k], key = std::string("POS_PTZ_") + dirs[k];
    SetupPtzButton(m_btnPtz[std::size_t(k)], section.c_str(), IDC_PTZ_FIRST + k, 0);
    Place(m_btnPtz[std::size_t(k)], "PTZ POS", key.c_str(), true);
  }
  struct Extra {
    kit::CSkinButton& b;
    const char *name;
    int id;
  };
  const Extra extra[] = {{m_btnZoomIn, "ZOOM_IN", 1095}, {m_btnZoomOut, "ZOOM_OUT", 1096},
                         {m_btnFocusIn, "FOCUS_IN", 1097}, {m_btnFocusOut, "FOCUS_OUT", 1098}};
  for (const Extra& e : extra) {
    SetupPtzButton(e.b, (std::string("BTN_PTZ_") + e.name).c_str(), e.id, 0);
    Place(e.b, "PTZ POS", (std::string("POS_PTZ_") + e.name).c_str(), true);
  }
  m_btnFocusIn.EnableWindow(false);
  m_btnFocusOut.EnableWindow(false);
}

void CCorvaneView::LayoutModeButtons() {
  static const char* modes[7] = {"1", "4", "7", "9", "10", "13", "16"};
  for (int k = 0; k < 7; ++k) {
    kit::CSkinButton& b = m_btnMode[std::size_t(k)];
    SetupSkinButton(b, (std::string("BTN_MODE") + modes[k]).c_str(), IDC_MODE_FIRST + k, 3);
    Place(b, "MODE POS", (std::string("POS_MODE") + modes[k]).c_str(), k < 2);
    if (k == 2 || k == 4 || k == 5) b.EnableSkin(0);
    if (k >= 2) b.ShowWindow(plat::SW_HIDE);
  }
}

void CCorvaneView::LayoutChannelButtons() {
  for (int n = 1; n <= 16; ++n) {
    kit::CSkinButton& b = m_btnChannel[std::size_t(n - 1)];
    SetupSkinButton(b, Format("BTN_CH%d", n).c_str(), IDC_CONNECT + n + 1, kit::SKIN_TYPE_TOGGLE);
    Place(b, "CH POS", Format("POS_CH%d", n).c_str(), true);
    if (n > 4) b.ShowWindow(plat::SW_HIDE);
  }
}

void CCorvaneView::ReleaseSkin() {
  m_bmpSkin = plat::Bitmap();
  m_bDrawReady = false;
}

kit::CSkinButton& CCorvaneView::Button(int id) {
  if (id >= IDC_MODE_FIRST && id <= IDC_MODE_LAST) return m_btnMode[std::size_t(id - IDC_MODE_FIRST)];
  if (id >= IDC_CHANNEL_FIRST && id <= IDC_CHANNEL_LAST) return m_btnChannel[std::size_t(id - IDC_CHANNEL_FIRST)];
  if (id >= IDC_PTZ_FIRST && id < IDC_PTZ_FIRST + 8) return m_btnPtz[std::size_t(id - IDC_PTZ_FIRST)];
  switch (id) {
    case IDC_EXIT: return m_btnExit;
    case IDC_CONNECT: return m_btnConnect;
    case IDC_DISCONNECT: return m_btnDisconnect;
    case IDC_ROTATE: return m_btnRotate;
    case IDC_SETUP: return m_btnSetting;
    case IDC_ARCHIVE: return m_btnPlayback;
    case IDC_WHEEL: return m_btnWheel;
    case IDC_SCALE_TEXT: return m_btnScaleText;
    case IDC_SCALE_PLUS: return m_btnScalePlus;
    case IDC_SCALE_MINUS: return m_btnScaleMinus;
    case IDC_PTZ_CAM_PLUS: return m_btnPtzCamPlus;
    case IDC_PTZ_CAM_MINUS: return m_btnPtzCamMinus;
    case 1095: return m_btnZoomIn;
    case 1096: return m_btnZoomOut;
    case 1097: return m_btnFocusIn;
    case 1098: return m_btnFocusOut;
    default: return m_none;
  }
}

// ---- division ----

void CCorvaneView::SetChannelCheck(int channel, int on) {
  if (channel < 0 || channel >= 16) return;
  kit::CSkinButton& b = m_btnChannel[std::size_t(channel)];
  if (b.GetCheck() != on) b.SetCheck(on);
}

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
  m_btnMode[0].SetCheck((mode & 0xFF) == 0 ? 1 : 0);
  m_btnMode[1].SetCheck((mode & 0xFF) == 1 ? 1 : 0);
  LayoutTiles(mode, m_nFirstChannel, m_rcImageArea, (m_dwPictureFlags & 2) != 0, m_rcTile);
  InvalidateRect(m_rcImageArea, true);
}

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
  if (id >= 1018 && id <= IDC_MODE_LAST) OnModeButton(id);
}

void CCorvaneView::OnChannelButton(int id) {
  if (id < IDC_CHANNEL_FIRST || id > IDC_CHANNEL_LAST) return;
  kit::CSkinButton& b = Button(id);
  const ChannelButtonResult r = ChannelButton(Division(), id);
  if (r.undo) b.SetCheck(b.GetCheck() ? 0 : 1);
  if (r.checkOn) b.SetCheck(1);
  for (int c : r.turnOff) m_btnChannel[std::size_t(c)].SetCheck(0);
  if (!r.apply) return;
  TakeDivision(r.state);
  SetDisplayMode(r.state.mode);
}

void CCorvaneView::OnRotateButton() {
  if (m_bRotating) {
    m_byRotatePeriod = m_bRotating = 0;
    m_btnRotate.SetCheck(0);
  } else if (m_nConnState == 1 && m_wDisplayMode == kDisplay1) {
    m_byRotatePeriod = RotatePeriod(m_options.rotateInterval);
    m_bRotating = 1;
    m_byRotateCounter = 0;
    m_btnRotate.SetCheck(1);
    RotateStep();
  } else {
    m_btnRotate.SetCheck(0);
    plat::MessageBeep();
  }
}

void CCorvaneView::RotateStep() {
  const std::optional<int> next = NextRotationChannel(Division());
  if (next) OnChannelButton(IDC_CHANNEL_FIRST + *next);
}

void CCorvaneView::RotationTick() {
  if (!m_bRotating) return;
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
  if (m_nConnState != 1) return;
  if (m_wDisplayMode == kDisplay1) {
    if (m_nFirstChannel >= 0 && m_nFirstChannel < 16 && m_rcTile[std::size_t(m_nFirstChannel)].Contains(p))
      RestoreModeButton(RestoreButtonFor(m_wPrevDisplayMode));
    return;
  }
  const std::optional<int> c = PageChannelAt(Division(), m_rcTile, p);
  if (!c || IsChannelBlocked(*c)) return;
  m_nFirstChannel = *c;
  m_wSingleChannel = std::uint16_t(*c);
  m_dwShownMask = 1u << *c;
  SetDisplayMode(kDisplay1);
}

// ---- buttons ----

void CCorvaneView::OnConnectButton(int id) {
  if (id == IDC_CONNECT) {
    if (m_pLink && !m_pLink->m_bConnected && m_nConnState != 2) {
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
      OnModeButton(1018);
    }
  }
  ShowStatus(m_nConnState);
}

void CCorvaneView::Connect() {
  m_dwPictureFlags = m_dwLastFlags = 0;
  m_nPtzPending = 0;
  ResetViewState();
  SetDisplayMode(m_wDisplayMode);
  m_btnWheel.SetCheck(1);
  m_btnConnect.SetCheck(1);
  m_btnDisconnect.SetCheck(0);
  if (m_pLink && m_pLink->Connect(m_options.hostAddress, m_options.port)) m_nConnState = 2;
}

void CCorvaneView::ZeroBuffers() {
  for (auto& b : m_pFrameBuf)
    if (b) std::memset(b.get(), 0, kPictureBufferSize);
  m_bHasPicture.fill(false);
}

void CCorvaneView::Disconnect() {
  if (m_nConnState != 0) {
    m_nConnState = 0;
    if (m_pLink) m_pLink->Disconnect();
    m_btnConnect.SetCheck(0);
    m_btnDisconnect.SetCheck(1);
    FlushArpCache();
    ResetViewState();
    SetDisplayMode(m_wDisplayMode);
    InvalidateRect(m_rcSkin, true);
    std::error_code ec;
    std::filesystem::remove(kEventLogFileName, ec);
    ZeroBuffers();
  }
  ResetActivityWheel();
  m_btnConnect.SetCheck(0);
  m_btnDisconnect.SetCheck(1);
}

void CCorvaneView::FlushArpCache() { plat::DeleteArpEntriesFor(m_options.hostAddress); }

void CCorvaneView::OnSetup() {
  // The setup dialog comes with its own pages.
}

void CCorvaneView::OnArchive() {
  // Remote playback opens with the playback window.
}

void CCorvaneView::SetFullScreen(int on, int forPlayback) {
  if (forPlayback || !m_pFrame) return;  // the playback window places itself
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

void CCorvaneView::OnExit() {
  KillTimer(IDT_VIEW_TICK);
  KillTimer(IDT_VIEW_DRAG);
  SaveViewerOptions(m_options, m_paths.opt, {});
  if (m_pLink && m_pLink->m_bConnected) m_pLink->Disconnect();
  if (m_bModeChanged && m_pFrame) m_pFrame->SetFullScreen(false);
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

void CCorvaneView::OnTimer(std::uintptr_t id) {
  if (id == IDT_VIEW_TICK) {
    RotationTick();
    DrawClock();
    m_byFpsCount = 0;
  } else if (id == IDT_VIEW_DRAG) {
    m_bDragArmed = 1;
  } else if (id == IDT_VIEW_ARCHIVE) {
    KillTimer(IDT_VIEW_ARCHIVE);
    m_btnPlayback.EnableSkin(1);
  }
}

void CCorvaneView::OnLButtonDown() {
  if (m_options.fullScreen == 0 && m_bDragArmed) {
    if (m_pFrame) m_pFrame->PostMessage(plat::WM_NCLBUTTONDOWN, plat::HTCAPTION, 0);
    m_bDragArmed = 0;
  }
}

// ---- drawing ----

void CCorvaneView::OverlayStyle(plat::DeviceContext& dc) const {
  dc.SelectFont(m_fontOverlay);
  dc.SetBkMode(plat::OPAQUE);
  dc.SetBkColor(plat::RGB(0, 0, 0));
  dc.SetTextColor(kOverlayTextColor);
}

int CCorvaneView::OnImageHeader(const FrameRecordHeader& h, std::uint32_t& pictureLength) {
  m_nModelCode = h.modelCode;
  m_dwPictureFlags = h.pictureFlags;
  m_dwPrevVideoStd = m_dwVideoStd;
  m_dwVideoStd = h.videoStandard;
  pictureLength = h.pictureLength;
  if ((m_nModelCode == 0x10004 || m_nModelCode == 0x20004 || m_nModelCode == 0x30004) && m_dwShownMask > 0xF)
    m_dwShownMask = 0xF;
  if (IsEightChannelModel(m_nModelCode) && m_dwShownMask > 0xFF) m_dwShownMask = 0xFF;
  m_wFieldLines = m_dwVideoStd == 0xFFFF0000u ? 240 : 288;
  UpdateQualityText(m_dwPictureFlags);
  m_bFramePicture = false;
  if (m_dwPictureFlags != m_dwLastFlags) {
    m_dwLastFlags = m_dwPictureFlags;
    m_bySkipCount = 0;
    return 1;
  }
  if (m_bySkipCount < 3) {
    ++m_bySkipCount;
    return 1;
  }
  // Of a quad picture only the first field (or a whole frame) is drawn,
  // except from a second-generation DVR.
  if ((m_dwPictureFlags & 2) && (m_nModelCode >> 16) != 2 &&
      !(m_pLink && ViewerSubHeaderIsFirstField(m_pLink->HeaderCopy())))
    return 1;
  m_bFramePicture = true;
  return 0;
}

void CCorvaneView::UpdateQualityText(std::uint32_t flags) {
  if (flags == m_dwQualityFlags && m_dwVideoStd == m_dwPrevVideoStd) return;
  m_strQuality = QualityText(flags, m_dwVideoStd);
  m_dwQualityFlags = flags;
  SetDisplayMode(m_wDisplayMode);
}

void CCorvaneView::DrawChannelPicture(int a) {
  if (a < 0 || a >= 16) return;
  // The link has just put a picture of channel a into its buffer.
  m_bHasPicture[std::size_t(a)] = true;
  plat::BitmapInfoHeader& f = m_bmiFrame.bmiHeader;
  const std::uint32_t F = m_dwQualityFlags;
  // Only the frame record whose header was just passed comes in the
  // decoder's format; a JPEG picture (the link notes the JPEG model before
  // each) never does, even after a frame record that failed to decode.
  const bool framePicture = m_bFramePicture && m_nModelCode != kDvrModelJpeg && f.biBitCount == 32;
  m_bFramePicture = false;
  int rows;
  if (framePicture) {
    // The decoder's own format: a field picture at field height, a
    // full-height picture at its own height.
    rows = std::abs(f.biHeight);
    if (!(F & kPictureFlagFull)) rows = std::min<int>(m_wFieldLines, rows);
    f.biHeight = -rows;
  } else {
    f = plat::BitmapInfoHeader{};
    f.biWidth = m_nImageWidth;
    f.biHeight = -m_nImageHeight;
    f.biBitCount = 24;
    f.biSizeImage = std::uint32_t(m_nImageWidth * m_nImageHeight * 3);
    rows = m_nImageHeight;
  }
  const int L = m_wFieldLines;
  // Source height of a whole picture.
  const int whole = (F & kPictureFlagFull) ? rows : L;
  auto quadOrigin = [L](int k, int& x, int& y) {
    static const int xs[4] = {0, 360, 0, 360};
    x = xs[k & 3];
    y = (k & 3) < 2 ? L / 2 : 0;
  };
  switch (m_wDisplayMode) {
    case kDisplay1: {
      const int c = m_nFirstChannel;
      if (c < 0 || c >= 16) return;
      if (F & 1) {
        if (c % 2 == 0) StretchTile(c, m_rcTile[std::size_t(c)], c, 0, 0, 360, L);
        else StretchTile(c, m_rcTile[std::size_t(c)], c - 1, 360, 0, 360, L);
      } else if (F & 2) {
        int x, y;
        quadOrigin(c % 4, x, y);
        if (a / 4 == c / 4) StretchTile(c, m_rcTile[std::size_t(c)], a, x, y, 360, L / 2);
      } else {
        if (m_bSwitched || c != m_nLastSingleChannel) {
          m_bHasPicture[std::size_t(c)] = false;
        }
        StretchTile(c, m_rcTile[std::size_t(c)], c, 0, 0, 720, whole);
        m_bSwitched = false;
        m_nLastSingleChannel = c;
      }
      break;
    }
    case kDisplay4:
    case kDisplay9:
    case kDisplay16:
      if (F & 1) {
        if (a % 2 == 0) {
          StretchTile(a, m_rcTile[std::size_t(a)], a, 0, 0, 360, L);
          if (a + 1 < 16) StretchTile(a + 1, m_rcTile[std::size_t(a + 1)], a, 360, 0, 360, L);
        }
      } else if (F & 2) {
        const int b = a - a % 4;
        for (int k = 0; k < 4; ++k) {
          int x, y;
          quadOrigin(k, x, y);
          StretchTile(b + k, m_rcTile[std::size_t(b + k)], a, x, y, 360, L / 2);
        }
        m_bSwitched = true;
      } else {
        StretchTile(a, m_rcTile[std::size_t(a)], a, 0, 0, 720, whole);
        m_bSwitched = true;
      }
      break;
    default:
      break;
  }
}

void CCorvaneView::StretchTile(int channel, const Rect& tile, int bufferChannel, int sx, int sy, int sw, int sh) {
  if (!IsChannelVisible(channel)) return;
  const auto& buf = m_pFrameBuf[std::size_t(bufferChannel)];
  if (!buf || !m_bHasPicture[std::size_t(bufferChannel)]) return;
  if (!m_bDrawReady || tile.IsEmpty()) return;
  Rect src;
  if (!ModelSourceRect(m_nModelCode, sx, sy, m_nImageWidth, m_nImageHeight, sw, sh, src)) return;
  // The memory bitmap is kept from picture to picture while the tile's size stays.
  if (m_tileMem.Width() != tile.Width() || m_tileMem.Height() != tile.Height())
    m_tileMem = plat::Bitmap(tile.Width(), tile.Height());
  {
    plat::DeviceContext md(m_tileMem);
    md.SetStretchBltMode(plat::HALFTONE);
    if (!md.StretchDIBits(0, 0, tile.Width(), tile.Height(), src.left, src.top, src.Width(), src.Height(), buf.get(),
                          kPictureBufferSize, m_bmiFrame.bmiHeader))
      return;
  }
  // One window DC for the quality text and the tile.
  plat::ClientDC dc(this);
  DrawQualityText(dc);
  dc.BitBlt(tile.left, tile.top, tile.Width(), tile.Height(), m_tileMem, 0, 0);
}

void CCorvaneView::DrawQualityText(plat::DeviceContext& dc) {
  if (m_strQuality.empty()) return;
  OverlayStyle(dc);
  dc.DrawText(m_strQuality, m_rcImgQuality, plat::DT_WORDBREAK);
}

void CCorvaneView::ShowStatus(int code) {
  plat::ClientDC dc(this);
  dc.FillSolidRect(m_rcCurStatus, plat::RGB(0, 0, 0));
  OverlayStyle(dc);
  dc.DrawText(StatusLineText(code, m_pLink.get()), m_rcCurStatus, plat::DT_WORDBREAK | plat::DT_NOPREFIX);
  if (code == 1) {
    const bool show = m_pLink && m_pLink->m_bShowScale;
    const int cmd = show ? plat::SW_SHOW : plat::SW_HIDE;
    m_btnScaleText.ShowWindow(cmd);
    m_btnScalePlus.ShowWindow(cmd);
    m_btnScaleMinus.ShowWindow(cmd);
    m_staticScale.ShowWindow(cmd);
  }
}

void CCorvaneView::DrawClock() {
  const plat::LocalTime t = plat::GetLocalTime();
  plat::ClientDC dc(this);
  OverlayStyle(dc);
  const unsigned line = plat::DT_SINGLELINE | plat::DT_VCENTER;
  dc.DrawText(Format("%d / %02d / %02d", t.year, t.month, t.day), m_rcSysDate, line);
  dc.DrawText(ClockTimeText(t.hour, t.minute, t.second), m_rcSysTime, line);
  if (m_bShowFps) dc.DrawText(Format("# %02d Fps #", int(m_byFpsCount)), m_rcImgFrame, line);
}

void CCorvaneView::ShowRecordPlayPosition(std::uint32_t r, std::uint32_t p) {
  plat::ClientDC dc(this);
  OverlayStyle(dc);
  const unsigned line = plat::DT_SINGLELINE | plat::DT_VCENTER;
  dc.DrawText(PositionText(m_strRecPos, r, m_nModelCode), m_rcRecPercent, line);
  dc.DrawText(PositionText(m_strPlayPos, p, m_nModelCode), m_rcPlayPercent, line);
}

void CCorvaneView::DrawPtzCamera() {
  plat::ClientDC dc(this);
  dc.FillSolidRect(m_rcPtzCamera, plat::RGB(0, 0, 0));
  OverlayStyle(dc);
  dc.DrawText(Format("%03d", int(m_byPtzCamera) + 1), m_rcPtzCamera,
              plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_CENTER);
}

void CCorvaneView::ToggleActivityWheel() { m_btnWheel.SetCheck(m_btnWheel.GetCheck() ? 0 : 1); }

void CCorvaneView::ReportDvrDisconnected() { PostMessage(WM_VIEW_DVR_DISCONNECTED); }

void CCorvaneView::ResetActivityWheel() { m_btnWheel.SetState(kit::SKIN_STATE_ON_REENABLED); }

void CCorvaneView::DrawTileFrame(plat::DeviceContext& dc, const Rect& r) {
  const Rect g{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  dc.FillSolidRect({g.left, g.top, g.right, g.top + 1}, kTileFrameColor);
  dc.FillSolidRect({g.left, g.top, g.left + 1, g.bottom}, kTileFrameColor);
  dc.FillSolidRect({g.left, g.bottom - 1, g.right, g.bottom}, kTileFrameColor);
  dc.FillSolidRect({g.right - 1, g.top, g.right, g.bottom}, kTileFrameColor);
}

void CCorvaneView::DrawLogo(plat::DeviceContext& dc) {
  if (m_hLogo.IsNull()) return;
  dc.BitBlt(m_rcLogo.left, m_rcLogo.top, m_rcLogo.Width(), m_rcLogo.Height(), m_hLogo, 0, 0);
}

void CCorvaneView::OnPaint() {
  {
    plat::PaintDC dc(this);
    if (!m_bmpSkin.IsNull())
      dc.BitBlt(m_rcSkin.left, m_rcSkin.top, m_rcSkin.Width(), m_rcSkin.Height(), m_bmpSkin, 0, 0);
  }
  DrawClock();
  ShowStatus(m_nConnState);
  DrawPtzCamera();
  plat::PaintDC dc(this);
  for (const Rect& r : m_rcTile) DrawTileFrame(dc, r);
  DrawLogo(dc);
}

}  // namespace viewer
