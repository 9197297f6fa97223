// The view's skin: bitmaps, rectangles, [INFO] settings and tool tips read
// from res.ini, the controls made from one table, their moves for PAL and
// the write-back of the grid and the video standard.
#include <cstdio>

#include "platform/core/profile.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tool_tip.h"
#include "player/view/player_rules.h"
#include "player/view/player_view.h"

namespace player {

namespace {
constexpr std::string_view kDefaultRect = "<0><0><20><10>";
}  // namespace

plat::Rect CRQZPlayerView::ReadSkinRect(std::string_view section, std::string_view key, bool pal) const {
  return ParsePlayerRect(plat::GetProfileString(m_skinFile, section, key, kDefaultRect), pal);
}

int CRQZPlayerView::LoadBitmapFile(plat::Bitmap& bitmap, std::string_view section, std::string_view key) const {
  const std::string name = plat::GetProfileString(m_skinFile, section, key, kEmptyValue);
  if (name == kEmptyValue || name.empty()) return 0;
  plat::Bitmap loaded;
  if (!loaded.LoadBmp(m_programFolder / name)) return 0;
  bitmap = std::move(loaded);
  return 1;
}

void CRQZPlayerView::BuildButtonTable() {
  struct Fixed {
    kit::CPlainSkinButton* button;
    int id;
    const char* image;
    const char* section;
    const char* key;
    bool moves;
  };
  const Fixed rows[] = {
      {&m_btnExit, IDC_EXIT, "BTN_EXIT", "MAIN POS", "POS_EXIT", true},
      {&m_btnOpen, IDC_OPEN, "BTN_OPEN", "MAIN POS", "POS_OPEN", true},
      {&m_btnBackup, IDC_BACKUP, "BTN_BACKUP", "MAIN POS", "POS_BACKUP", true},
      {&m_btnEdit, IDC_EDIT, "BTN_EDIT", "MAIN POS", "POS_EDIT", true},
      {&m_btnMode[0], IDC_MODE_1, "BTN_MODE1", "MODE POS", "POS_MODE1", false},
      {&m_btnMode[1], IDC_MODE_4, "BTN_MODE4", "MODE POS", "POS_MODE4", false},
      {&m_btnMode[2], IDC_MODE_9, "BTN_MODE9", "MODE POS", "POS_MODE9", false},
      {&m_btnMode[3], IDC_MODE_16, "BTN_MODE16", "MODE POS", "POS_MODE16", false},
      {&m_btnNav[0], IDC_NG_START, "BTN_START", "NAVIGATION POS", "POS_START", true},
      {&m_btnNav[1], IDC_NG_RWPLAY, "BTN_RWPLAY", "NAVIGATION POS", "POS_RWPLAY", true},
      {&m_btnNav[2], IDC_NG_BPLAY, "BTN_BPLAY", "NAVIGATION POS", "POS_BPLAY", true},
      {&m_btnNav[3], IDC_NG_PAUSE, "BTN_PAUSE", "NAVIGATION POS", "POS_PAUSE", true},
      {&m_btnNav[4], IDC_NG_FPLAY, "BTN_FPLAY", "NAVIGATION POS", "POS_FPLAY", true},
      {&m_btnNav[5], IDC_NG_FFPLAY, "BTN_FFPLAY", "NAVIGATION POS", "POS_FFPLAY", true},
      {&m_btnNav[6], IDC_NG_END, "BTN_END", "NAVIGATION POS", "POS_END", true},
      {&m_btnLamp[0], IDC_STATE_FIRST + 0, "STATE_START", "NAVIGATION POS", "POS_STATE_START", false},
      {&m_btnLamp[1], IDC_STATE_FIRST + 1, "STATE_RW", "NAVIGATION POS", "POS_STATE_RW", false},
      {&m_btnLamp[2], IDC_STATE_FIRST + 2, "STATE_BP", "NAVIGATION POS", "POS_STATE_BP", false},
      {&m_btnLamp[3], IDC_STATE_FIRST + 3, "STATE_PAUSE", "NAVIGATION POS", "POS_STATE_PAUSE", false},
      {&m_btnLamp[4], IDC_STATE_FIRST + 4, "STATE_FP", "NAVIGATION POS", "POS_STATE_FP", false},
      {&m_btnLamp[5], IDC_STATE_FIRST + 5, "STATE_FF", "NAVIGATION POS", "POS_STATE_FF", false},
      {&m_btnLamp[6], IDC_STATE_FIRST + 6, "STATE_END", "NAVIGATION POS", "POS_STATE_END", false},
      {&m_btnPrevPage, IDC_PREV_PAGE, "BTN_PREV_PAGE", "CH POS", "POS_PREV_PAGE", true},
      {&m_btnNextPage, IDC_NEXT_PAGE, "BTN_NEXT_PAGE", "CH POS", "POS_NEXT_PAGE", true},
      {&m_btnSpeedUp, IDC_SPEED_UP, "BTN_SPEED_UP", "MAIN POS", "POS_SPEED_UP", false},
      {&m_btnSpeedDn, IDC_SPEED_DN, "BTN_SPEED_DN", "MAIN POS", "POS_SPEED_DN", false},
      {&m_btnDelayUp, IDC_DELAY_UP, "BTN_DELAY_UP", "MAIN POS", "POS_DELAY_UP", false},
      {&m_btnDelayDn, IDC_DELAY_DN, "BTN_DELAY_DN", "MAIN POS", "POS_DELAY_DN", false},
  };
  for (const Fixed& f : rows) m_buttonRows.push_back({f.button, f.id, f.image, f.section, f.key, f.moves});
  static const std::array<std::string, kChannelButtons> kChannelSections = [] {
    std::array<std::string, kChannelButtons> s;
    for (int n = 1; n <= kChannelButtons; ++n) s[std::size_t(n - 1)] = "BTN_CH" + std::to_string(n);
    return s;
  }();
  for (int n = 1; n <= kChannelButtons; ++n)
    m_buttonRows.push_back({&m_btnChannel[std::size_t(n - 1)], IDC_CH_FIRST + n - 1,
                            kChannelSections[std::size_t(n - 1)].c_str(), "CH POS", "POS_CH" + std::to_string(n),
                            true});
}

kit::CPlainSkinButton& CRQZPlayerView::Button(int id) {
  for (const PlayerButtonRow& r : m_buttonRows)
    if (r.id == id) return *r.button;
  return m_none;
}

void CRQZPlayerView::SetupSkinButton(kit::CPlainSkinButton& button, const char* section, int id) {
  const auto image = [&](const char* key) {
    const std::string name = plat::GetProfileString(m_skinFile, section, key, kEmptyValue);
    return name == kEmptyValue || name.empty() ? std::string() : (m_programFolder / name).string();
  };
  if (!button.IsCreated()) button.Create(this, plat::Rect::XYWH(0, 0, 20, 10), plat::WS_CHILD, id);
  button.SetImages(image("NORMAL"), image("DOWN"), "", image("DNCHECK"), image("DISABLE"), id,
                   kit::SKIN_TYPE_MOMENTARY);
  button.EnableWindow(true);
  plat::EnableToolTips(*this, m_bToolTipOn);
}

void CRQZPlayerView::PlaceButton(const PlayerButtonRow& row, bool pal) {
  row.button->MoveWindow(ReadSkinRect(row.rectSection, row.rectKey, pal && row.movesForPal), true);
  row.button->BringToTop();
  row.button->ShowWindow(plat::SW_SHOW);
}

void CRQZPlayerView::LoadMainSkin() {
  LoadBitmapFile(m_bmpNtscSkin, "MAIN", "NTSKIN");
  LoadBitmapFile(m_bmpPalSkin, "MAIN", "PALSKIN");
  m_bSkinSelected = true;
  LoadBitmapFile(m_bmpLogo, "MAIN", "LOGO");
  LoadBitmapFile(m_bmpOverlay, "MAIN", "OVERLAY");
  LoadBitmapFile(m_bmpTime, "MAIN", "TIME");
  static constexpr const char* kAudioKeys[7] = {"PATH_AUDIO_BMP_TITLE", "PATH_AUDIO_BMP_FLAG", "PATH_AUDIO_BMP_CH1",
                                                "PATH_AUDIO_BMP_CH2",   "PATH_AUDIO_BMP_CH3",  "PATH_AUDIO_BMP_CH4",
                                                "PATH_AUDIO_BMP_SKIP"};
  for (std::size_t i = 0; i < m_bmpAudio.size(); ++i) LoadBitmapFile(m_bmpAudio[i], "MAIN", kAudioKeys[i]);
}

void CRQZPlayerView::LoadSkinLayout() {
  m_bPal = plat::GetProfileInt(m_skinFile, "INFO", "PAL", 0) != 0;
  m_bToolTipOn = plat::GetProfileInt(m_skinFile, "INFO", "TOOLTIP_ON", 0) != 0;
  static constexpr const char* kClock[6] = {"POS_SYS_HOUR", "POS_SYS_COLON1", "POS_SYS_MIN",
                                            "POS_SYS_SEC",  "POS_SYS_COLON2", "POS_SYS_AMPM"};
  for (std::size_t i = 0; i < m_rcClock.size(); ++i) m_rcClock[i] = ReadSkinRect("STSTEM TIME POS", kClock[i], false);
  static constexpr const char* kTimeInfo[7] = {"POS_S_TIME_TEXT", "POS_S_DATE", "POS_S_TIME",       "POS_E_TIME_TEXT",
                                               "POS_E_DATE",      "POS_E_TIME", "POS_CUR_PLAY_TIME"};
  for (std::size_t i = 0; i < m_rcTimeInfo.size(); ++i)
    m_rcTimeInfo[i] = ReadSkinRect("TIME INFO POS", kTimeInfo[i], false);
}

void CRQZPlayerView::CreateSkinControls() {
  // Rows are set up in the table's order: main, mode, navigation, lamps,
  // page, speed and delay, then the channel buttons.
  for (const PlayerButtonRow& row : m_buttonRows) {
    SetupSkinButton(*row.button, row.imageSection, row.id);
    PlaceButton(row, false);
  }
  m_btnBackup.EnableSkin(0);
  m_btnEdit.EnableSkin(0);
  for (auto& lamp : m_btnLamp) lamp.EnableSkin(0);

  const auto place = [this](plat::Window& w, const char* key) {
    w.MoveWindow(ReadSkinRect("MAIN POS", key, false), true);
  };
  if (!m_checkAudio.IsCreated())
    m_checkAudio.Create(this, {}, plat::WS_CHILD | plat::WS_TABSTOP | plat::BS_AUTOCHECKBOX, IDC_AUDIO_FLAG);
  place(m_checkAudio, "POS_AUDIO_CTL_FLAG");
  static constexpr const char* kRadioKeys[4] = {"POS_AUDIO_CTL_CH1", "POS_AUDIO_CTL_CH2", "POS_AUDIO_CTL_CH3",
                                                "POS_AUDIO_CTL_CH4"};
  for (std::size_t i = 0; i < m_radioAudio.size(); ++i) {
    if (!m_radioAudio[i].IsCreated())
      m_radioAudio[i].Create(this, {},
                             plat::WS_CHILD | plat::BS_RADIOBUTTON | (i == 0 ? plat::WS_GROUP | plat::WS_TABSTOP : 0u),
                             kAudioRadioIds[i]);
    place(m_radioAudio[i], kRadioKeys[i]);
  }
  if (!m_comboSkip.IsCreated())
    m_comboSkip.Create(this, {}, plat::WS_CHILD | plat::WS_TABSTOP | plat::CBS_DROPDOWNLIST, IDC_AUDIO_SKIP);
  place(m_comboSkip, "POS_AUDIO_CTL_SKIP");
  m_comboSkip.ResetContent();
  for (int i = 0; i <= 10; ++i) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", i);
    m_comboSkip.AddString(b);
  }
  m_comboSkip.SetCurSel(0);
  for (plat::Window* w : {static_cast<plat::Window*>(&m_checkAudio), static_cast<plat::Window*>(&m_radioAudio[0]),
                          static_cast<plat::Window*>(&m_radioAudio[1]), static_cast<plat::Window*>(&m_radioAudio[2]),
                          static_cast<plat::Window*>(&m_radioAudio[3]), static_cast<plat::Window*>(&m_comboSkip)}) {
    w->SetBackgroundColor(plat::RGB(235, 236, 235));
    w->ShowWindow(plat::SW_HIDE);
  }

  const auto text = [this](plat::Static& s, int id, const char* section, const char* key) {
    if (!s.IsCreated()) s.Create(this, {}, plat::WS_CHILD | plat::WS_VISIBLE | plat::SS_CENTER, id);
    s.SetTextColor(plat::RGB(255, 255, 255));
    s.SetBackgroundColor(plat::RGB(87, 89, 90));
    s.SetFont(m_fontPanel);
    s.MoveWindow(ReadSkinRect(section, key, false), true);
  };
  text(m_staticPage, IDC_PAGE_VAL, "CH POS", "POS_PAGE_VAL");
  ResetPageDisplay();
  text(m_staticSpeed, IDC_SPEED_VAL, "MAIN POS", "POS_SPEED_VAL");
  m_staticSpeed.SetWindowText(SpeedText(m_controls.speedIndex.load()));
  text(m_staticDelay, IDC_DELAY_VAL, "MAIN POS", "POS_DELAY_VAL");
  m_staticDelay.SetWindowText(DelayText(m_controls.delayIndex.load(), FirstDelayIndex()));

  LoadBitmapFile(m_bmpSliderUp, "MAIN", "SLIDERUP");
  LoadBitmapFile(m_bmpSliderDn, "MAIN", "SLIDERDN");
  m_slider.SetNotify(this, IDC_SLIDER);
  if (!m_slider.IsCreated()) m_slider.Create(this, {}, plat::WS_CHILD | plat::WS_VISIBLE, IDC_SLIDER);
  m_slider.SetBitmaps(m_bmpSliderUp, m_bmpSliderDn);
  m_rcSlider = ReadSkinRect("MAIN POS", "POS_SLIDE", false);
  m_slider.Place(m_rcSlider.left, m_rcSlider.top, m_rcSlider.Width(), m_rcSlider.Height(), true);
}

void CRQZPlayerView::LoadToolTips() {
  for (std::size_t i = 0; i < m_toolTips.size(); ++i)
    m_toolTips[i] = plat::GetProfileString(m_skinFile, "TOOL_TIP", kToolTipKeys[i], kEmptyValue);
}

std::string CRQZPlayerView::ToolTipFor(int controlId) const {
  return ToolTipText(m_toolTips[std::size_t(ToolTipIndex(controlId))]);
}

void CRQZPlayerView::RelayoutControls(bool pal) {
  m_rcSlider = ReadSkinRect("MAIN POS", "POS_SLIDE", pal);
  m_slider.Place(m_rcSlider.left, m_rcSlider.top, m_rcSlider.Width(), m_rcSlider.Height(), true);
  m_staticPage.MoveWindow(ReadSkinRect("CH POS", "POS_PAGE_VAL", pal), true);
  // Channels, pages, navigation and the main buttons move; lamps, grid,
  // speed, delay and audio controls keep their NTSC places.
  for (const PlayerButtonRow& row : m_buttonRows)
    if (row.movesForPal) PlaceButton(row, pal);
  ResetPageDisplay();
}

void CRQZPlayerView::ResetPageDisplay() {
  m_controls.pageStart = 0;
  m_nPageIndex = 0;
  m_staticPage.SetWindowText("1");
  const bool open = !m_strPath.empty();
  m_btnPrevPage.EnableSkin(0);
  m_btnNextPage.EnableSkin(open && m_controls.layout.load() != 4 ? 1 : 0);
}

bool CRQZPlayerView::SaveSkinState() {
  const bool ok = plat::WriteProfileString(m_skinFile, "INFO", "MODE", std::to_string(m_controls.layout.load())) &&
                  plat::WriteProfileString(m_skinFile, "INFO", "PAL", m_bPal ? "1" : "0");
  if (!ok) WarnFolders("Cannot write the skin file " + m_skinFile.string() + ": " + WriteProblem(m_skinFile));
  return ok;
}

}  // namespace player
