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
// The skin description is one table that drives everything. BuildSkinTable fills m_skinRows,
// CreateSkinControls hands those rows with a SkinFile to the kit, and Button and RelayoutControls
// work on the same rows later. LoadSkinLayout has to run before CreateSkinControls, which uses the
// tool tip setting it reads. Images and rectangles are looked up in m_skinFile by section and key,
// and a missing rectangle falls back to this default. The slider, the clock and the time fields
// stay outside the table and are read by their own code. SaveSkinState writes back the grid and
// the video standard.
constexpr std::string_view kDefaultRect = "<0><0><20><10>";
}  // namespace

// The player's skin names images by file name in the program folder and
// gives each rectangle a PAL place.
class CRQZPlayerView::SkinFile : public kit::SkinSource {
 public:
  // Holds a reference to the view, so it must not outlive it; the callers below build it as a
  // temporary for a single kit call.
  explicit SkinFile(const CRQZPlayerView& view) : m_view(view) {}
  std::string ImagePath(std::string_view section, std::string_view key) const override {
    // A missing key comes back as kEmptyValue and a blank one as an empty name. Both give an empty
    // path, so the program folder itself is never returned as an image.
    const std::string name = plat::GetProfileString(m_view.m_skinFile, section, key, kEmptyValue);
    return name == kEmptyValue || name.empty() ? std::string() : (m_view.m_programFolder / name).string();
  }
  plat::Rect ReadRect(std::string_view section, std::string_view key, bool pal) const override {
    return m_view.ReadSkinRect(section, key, pal);
  }

 private:
  const CRQZPlayerView& m_view;
};

// Reads the skin file on each call, so rectangles that are needed often are kept in members. The
// pal flag is passed on to ParsePlayerRect, which picks the place for that standard.
plat::Rect CRQZPlayerView::ReadSkinRect(std::string_view section, std::string_view key, bool pal) const {
  return ParsePlayerRect(plat::GetProfileString(m_skinFile, section, key, kDefaultRect), pal);
}

// Returns 1 when a picture was loaded and 0 otherwise.
int CRQZPlayerView::LoadBitmapFile(plat::Bitmap& bitmap, std::string_view section, std::string_view key) const {
  const std::string name = plat::GetProfileString(m_skinFile, section, key, kEmptyValue);
  if (name == kEmptyValue || name.empty()) return 0;
  // Loaded into a local first, so a missing or unreadable file leaves the bitmap the caller
  // already holds unchanged.
  plat::Bitmap loaded;
  if (!loaded.LoadBmp(m_programFolder / name)) return 0;
  bitmap = std::move(loaded);
  return 1;
}

// Appends one row for each control, with the address of the member it describes, so the view must
// stay where it is while the rows are in use. The rows are not cleared first: run this once,
// before CreateSkinControls or Button needs them.
void CRQZPlayerView::BuildSkinTable() {
  using kit::kSkinStartShown, kit::kSkinStartSkinDisabled, kit::kSkinStartTabStop, kit::kSkinStartGroup,
      kit::kSkinStartCentred;
  using Kind = kit::SkinControlKind;
  constexpr auto kMoves = kit::SkinPalMove::kMoves, kStays = kit::SkinPalMove::kStays;
  // Visible, but with the skin in its disabled state: the start state of backup, edit and the
  // lamps.
  constexpr unsigned kOff = kSkinStartShown | kSkinStartSkinDisabled;
  // Every button of the main form is momentary and shows DNCHECK when
  // re-enabled on.
  const auto button = [this](kit::CPlainSkinButton& b, int id, const char* image, const char* section, std::string key,
                             kit::SkinPalMove pal, unsigned start = kSkinStartShown) {
    // The key is taken by value and moved into the row, since the channel and lamp keys are built
    // at run time while most others are literals.
    m_skinRows.push_back({Kind::kButton, &b, image, section, std::move(key), id, kit::SKIN_TYPE_MOMENTARY, 0,
                          kit::SkinImageSet::kWithCheck, start, pal});
  };
  // Rows for plain windows have no image. The fields not named here keep their defaults, and such
  // a control stays in place for PAL unless its row says otherwise.
  const auto control = [this](Kind kind, plat::Window& w, int id, const char* section, const char* key, unsigned start,
                              kit::SkinPalMove pal = kit::SkinPalMove::kStays) {
    m_skinRows.push_back(
        {.kind = kind, .control = &w, .rectSection = section, .rectKey = key, .id = id, .start = start, .pal = pal});
  };
  // Set up in this order: main, mode, navigation, lamps, page, speed and
  // delay, the channel buttons, then the audio controls (hidden until the
  // audio mode) and the texts.
  button(m_btnExit, IDC_EXIT, "BTN_EXIT", "MAIN POS", "POS_EXIT", kMoves);
  button(m_btnOpen, IDC_OPEN, "BTN_OPEN", "MAIN POS", "POS_OPEN", kMoves);
  button(m_btnBackup, IDC_BACKUP, "BTN_BACKUP", "MAIN POS", "POS_BACKUP", kMoves, kOff);
  button(m_btnEdit, IDC_EDIT, "BTN_EDIT", "MAIN POS", "POS_EDIT", kMoves, kOff);
  // The array index is the grid side less one. OpenWholeFile relies on the ids following each
  // other in the same order: with n = 3 it computes IDC_MODE_1 + 2 and expects the button for nine
  // tiles.
  button(m_btnMode[0], IDC_MODE_1, "BTN_MODE1", "MODE POS", "POS_MODE1", kStays);
  button(m_btnMode[1], IDC_MODE_4, "BTN_MODE4", "MODE POS", "POS_MODE4", kStays);
  button(m_btnMode[2], IDC_MODE_9, "BTN_MODE9", "MODE POS", "POS_MODE9", kStays);
  button(m_btnMode[3], IDC_MODE_16, "BTN_MODE16", "MODE POS", "POS_MODE16", kStays);
  button(m_btnNav[0], IDC_NG_START, "BTN_START", "NAVIGATION POS", "POS_START", kMoves);
  button(m_btnNav[1], IDC_NG_RWPLAY, "BTN_RWPLAY", "NAVIGATION POS", "POS_RWPLAY", kMoves);
  button(m_btnNav[2], IDC_NG_BPLAY, "BTN_BPLAY", "NAVIGATION POS", "POS_BPLAY", kMoves);
  button(m_btnNav[3], IDC_NG_PAUSE, "BTN_PAUSE", "NAVIGATION POS", "POS_PAUSE", kMoves);
  button(m_btnNav[4], IDC_NG_FPLAY, "BTN_FPLAY", "NAVIGATION POS", "POS_FPLAY", kMoves);
  button(m_btnNav[5], IDC_NG_FFPLAY, "BTN_FFPLAY", "NAVIGATION POS", "POS_FFPLAY", kMoves);
  button(m_btnNav[6], IDC_NG_END, "BTN_END", "NAVIGATION POS", "POS_END", kMoves);
  // The lamps only show the play state.
  static constexpr const char* kLamps[kLampCount] = {"START", "RW", "BP", "PAUSE", "FP", "FF", "END"};
  // Name, array index and id run in step: i = 3 gives the image STATE_PAUSE, the key
  // POS_STATE_PAUSE and the id IDC_STATE_FIRST + 3. Reordering kLamps would change which lamp an
  // index lights.
  for (std::size_t i = 0; i < kLampCount; ++i)
    m_skinRows.push_back({Kind::kButton, &m_btnLamp[i], std::string("STATE_") + kLamps[i], "NAVIGATION POS",
                          std::string("POS_STATE_") + kLamps[i], IDC_STATE_FIRST + int(i), kit::SKIN_TYPE_MOMENTARY, 0,
                          kit::SkinImageSet::kWithCheck, kOff, kStays});
  button(m_btnPrevPage, IDC_PREV_PAGE, "BTN_PREV_PAGE", "CH POS", "POS_PREV_PAGE", kMoves);
  button(m_btnNextPage, IDC_NEXT_PAGE, "BTN_NEXT_PAGE", "CH POS", "POS_NEXT_PAGE", kMoves);
  button(m_btnSpeedUp, IDC_SPEED_UP, "BTN_SPEED_UP", "MAIN POS", "POS_SPEED_UP", kStays);
  button(m_btnSpeedDn, IDC_SPEED_DN, "BTN_SPEED_DN", "MAIN POS", "POS_SPEED_DN", kStays);
  button(m_btnDelayUp, IDC_DELAY_UP, "BTN_DELAY_UP", "MAIN POS", "POS_DELAY_UP", kStays);
  button(m_btnDelayDn, IDC_DELAY_DN, "BTN_DELAY_DN", "MAIN POS", "POS_DELAY_DN", kStays);
  // Skin names count from 1, the array and the ids from 0: n = 5 reads BTN_CH5 and POS_CH5 for
  // m_btnChannel[4] with id IDC_CH_FIRST + 4. PresentChannelButton undoes this by subtracting
  // IDC_CH_FIRST.
  for (int n = 1; n <= kChannelButtons; ++n)
    m_skinRows.push_back({Kind::kButton, &m_btnChannel[std::size_t(n - 1)], "BTN_CH" + std::to_string(n), "CH POS",
                          "POS_CH" + std::to_string(n), IDC_CH_FIRST + n - 1, kit::SKIN_TYPE_MOMENTARY, 0,
                          kit::SkinImageSet::kWithCheck, kSkinStartShown, kMoves});
  control(Kind::kCheck, m_checkAudio, IDC_AUDIO_FLAG, "MAIN POS", "POS_AUDIO_CTL_FLAG", kSkinStartTabStop);
  static constexpr const char* kRadioKeys[4] = {"POS_AUDIO_CTL_CH1", "POS_AUDIO_CTL_CH2", "POS_AUDIO_CTL_CH3",
                                                "POS_AUDIO_CTL_CH4"};
  // Only the first radio button starts a group and takes the tab stop, so the four act as one
  // choice.
  for (std::size_t i = 0; i < m_radioAudio.size(); ++i)
    control(Kind::kRadio, m_radioAudio[i], kAudioRadioIds[i], "MAIN POS", kRadioKeys[i],
            i == 0 ? kSkinStartGroup | kSkinStartTabStop : 0u);
  control(Kind::kList, m_comboSkip, IDC_AUDIO_SKIP, "MAIN POS", "POS_AUDIO_CTL_SKIP", kSkinStartTabStop);
  constexpr unsigned kText = kSkinStartShown | kSkinStartCentred;
  control(Kind::kStatic, m_staticPage, IDC_PAGE_VAL, "CH POS", "POS_PAGE_VAL", kText, kMoves);
  control(Kind::kStatic, m_staticSpeed, IDC_SPEED_VAL, "MAIN POS", "POS_SPEED_VAL", kText);
  control(Kind::kStatic, m_staticDelay, IDC_DELAY_VAL, "MAIN POS", "POS_DELAY_VAL", kText);
}

// An id without a row, or one whose control is not a plain skin button, gives m_none. Callers can
// therefore chain EnableSkin without a null test.
kit::CPlainSkinButton& CRQZPlayerView::Button(int id) {
  auto* b = dynamic_cast<kit::CPlainSkinButton*>(kit::FindSkinButton(m_skinRows, id));
  return b ? *b : m_none;
}

// The results of the loads are not used: a picture that fails to load leaves its bitmap as it was,
// and the painting tests some of them with IsNull.
void CRQZPlayerView::LoadMainSkin() {
  LoadBitmapFile(m_bmpNtscSkin, "MAIN", "NTSKIN");
  LoadBitmapFile(m_bmpPalSkin, "MAIN", "PALSKIN");
  m_bSkinSelected = true;
  LoadBitmapFile(m_bmpLogo, "MAIN", "LOGO");
  LoadBitmapFile(m_bmpOverlay, "MAIN", "OVERLAY");
  LoadBitmapFile(m_bmpTime, "MAIN", "TIME");
  // Same order as the POS_AUDIO_TXT keys in DrawPanel, which pairs picture and rectangle by index.
  static constexpr const char* kAudioKeys[7] = {"PATH_AUDIO_BMP_TITLE", "PATH_AUDIO_BMP_FLAG", "PATH_AUDIO_BMP_CH1",
                                                "PATH_AUDIO_BMP_CH2",   "PATH_AUDIO_BMP_CH3",  "PATH_AUDIO_BMP_CH4",
                                                "PATH_AUDIO_BMP_SKIP"};
  for (std::size_t i = 0; i < m_bmpAudio.size(); ++i) LoadBitmapFile(m_bmpAudio[i], "MAIN", kAudioKeys[i]);
}

void CRQZPlayerView::LoadSkinLayout() {
  // Any number other than 0 switches the setting on; a missing key counts as off.
  m_bPal = plat::GetProfileInt(m_skinFile, "INFO", "PAL", 0) != 0;
  m_bToolTipOn = plat::GetProfileInt(m_skinFile, "INFO", "TOOLTIP_ON", 0) != 0;
  // DrawClock takes these rectangles by index, so the order is fixed: hour, first colon, minute,
  // second, second colon, AM/PM.
  static constexpr const char* kClock[6] = {"POS_SYS_HOUR", "POS_SYS_COLON1", "POS_SYS_MIN",
                                            "POS_SYS_SEC",  "POS_SYS_COLON2", "POS_SYS_AMPM"};
  for (std::size_t i = 0; i < m_rcClock.size(); ++i) m_rcClock[i] = ReadSkinRect("STSTEM TIME POS", kClock[i], false);
  // The painting uses these by index as well: 0 and 3 hold the labels, 1 and 2 the start date and
  // time, 4 and 5 the end date and time, 6 the quality caption.
  static constexpr const char* kTimeInfo[7] = {"POS_S_TIME_TEXT", "POS_S_DATE", "POS_S_TIME",       "POS_E_TIME_TEXT",
                                               "POS_E_DATE",      "POS_E_TIME", "POS_CUR_PLAY_TIME"};
  for (std::size_t i = 0; i < m_rcTimeInfo.size(); ++i)
    m_rcTimeInfo[i] = ReadSkinRect("TIME INFO POS", kTimeInfo[i], false);
}

void CRQZPlayerView::CreateSkinControls() {
  kit::SetupSkinControls(*this, SkinFile(*this), m_skinRows);
  plat::EnableToolTips(*this, m_bToolTipOn);
  // Emptied first, so that a second run does not add the eleven entries again. They run from "00"
  // to "10", which makes the selected index equal to the number shown.
  m_comboSkip.ResetContent();
  for (int i = 0; i <= 10; ++i) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", i);
    m_comboSkip.AddString(b);
  }
  m_comboSkip.SetCurSel(0);
  for (plat::Window* w : {static_cast<plat::Window*>(&m_checkAudio), static_cast<plat::Window*>(&m_radioAudio[0]),
                          static_cast<plat::Window*>(&m_radioAudio[1]), static_cast<plat::Window*>(&m_radioAudio[2]),
                          static_cast<plat::Window*>(&m_radioAudio[3]), static_cast<plat::Window*>(&m_comboSkip)})
    w->SetBackgroundColor(plat::RGB(235, 236, 235));
  for (plat::Static* s : {&m_staticPage, &m_staticSpeed, &m_staticDelay}) {
    s->SetTextColor(plat::RGB(255, 255, 255));
    s->SetBackgroundColor(plat::RGB(87, 89, 90));
    s->SetFont(m_fontPanel);
  }
  // Sets the page number and the page buttons, so it has to follow the setup of the controls.
  ResetPageDisplay();
  m_staticSpeed.SetWindowText(SpeedText(m_controls.speedIndex.load()));
  m_staticDelay.SetWindowText(DelayText(m_controls.delayIndex.load(), FirstDelayIndex()));

  // The slider keeps its own place and bitmaps: it is not a row.
  LoadBitmapFile(m_bmpSliderUp, "MAIN", "SLIDERUP");
  LoadBitmapFile(m_bmpSliderDn, "MAIN", "SLIDERDN");
  m_slider.SetNotify(this, IDC_SLIDER);
  // The window is created once; a later run only renews its bitmaps and place.
  if (!m_slider.IsCreated()) m_slider.Create(this, {}, plat::WS_CHILD | plat::WS_VISIBLE, IDC_SLIDER);
  m_slider.SetBitmaps(m_bmpSliderUp, m_bmpSliderDn);
  // Starts at the NTSC place whatever m_bPal says; RelayoutControls moves it for PAL.
  m_rcSlider = ReadSkinRect("MAIN POS", "POS_SLIDE", false);
  m_slider.Place(m_rcSlider.left, m_rcSlider.top, m_rcSlider.Width(), m_rcSlider.Height(), true);
}

void CRQZPlayerView::LoadToolTips() {
  // A tip missing from the skin is stored as kEmptyValue and handed to ToolTipText as such.
  for (std::size_t i = 0; i < m_toolTips.size(); ++i)
    m_toolTips[i] = plat::GetProfileString(m_skinFile, "TOOL_TIP", kToolTipKeys[i], kEmptyValue);
}

std::string CRQZPlayerView::ToolTipFor(int controlId) const {
  // ToolTipIndex must stay in step with the order of kToolTipKeys, because its result indexes the
  // array that LoadToolTips filled in that order.
  return ToolTipText(m_toolTips[std::size_t(ToolTipIndex(controlId))]);
}

// Works from its argument and leaves m_bPal alone, so the caller keeps the two in agreement.
void CRQZPlayerView::RelayoutControls(bool pal) {
  m_rcSlider = ReadSkinRect("MAIN POS", "POS_SLIDE", pal);
  m_slider.Place(m_rcSlider.left, m_rcSlider.top, m_rcSlider.Width(), m_rcSlider.Height(), true);
  // Channels, pages, navigation, the main buttons and the page number move;
  // lamps, grid, speed, delay and audio controls keep their NTSC places.
  kit::PlaceMovingSkinControls(SkinFile(*this), m_skinRows, pal);
  // This returns the view to its first page. A caller that wants to keep the page must save
  // pageStart beforehand.
  ResetPageDisplay();
}

// Page start, page index and the number shown are reset together so that they cannot disagree.
void CRQZPlayerView::ResetPageDisplay() {
  m_controls.pageStart = 0;
  m_nPageIndex = 0;
  m_staticPage.SetWindowText("1");
  const bool open = !m_strPath.empty();
  m_btnPrevPage.EnableSkin(0);
  // Layout 4 shows sixteen tiles at once and has no next page. With a file open in layout 2 the
  // button is on; without a path it is off in every layout.
  m_btnNextPage.EnableSkin(open && m_controls.layout.load() != 4 ? 1 : 0);
}

bool CRQZPlayerView::SaveSkinState() {
  // MODE is the side of the grid, not the number of tiles: nine tiles are written as "3". If this
  // write fails, PAL is not attempted and one warning covers both.
  const bool ok = plat::WriteProfileString(m_skinFile, "INFO", "MODE", std::to_string(m_controls.layout.load())) &&
                  plat::WriteProfileString(m_skinFile, "INFO", "PAL", m_bPal ? "1" : "0");
  if (!ok) WarnFolders("Cannot write the skin file " + m_skinFile.string() + ": " + WriteProblem(m_skinFile));
  return ok;
}

}  // namespace player
