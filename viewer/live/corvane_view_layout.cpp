// The live window's skin: overlay rectangles, the background and every
// skinned button, from one table.
#include "kit/skin_layout.h"
#include "viewer/common/format_text.h"
#include "viewer/live/corvane_view.h"

namespace viewer {

using kit::kSkinStartCheckOn, kit::kSkinStartShown, kit::kSkinStartSkinDisabled, kit::kSkinStartWindowDisabled;

void CCorvaneView::BuildSkinTable() {
  using kit::SkinImageSet;
  constexpr auto kToggle = kit::SKIN_TYPE_TOGGLE, kMomentary = kit::SKIN_TYPE_MOMENTARY;
  constexpr auto kSilent = kit::SKIN_TYPE_MOMENTARY_SILENT;
  constexpr SkinImageSet kPlain = SkinImageSet::kPlain, kCheck = SkinImageSet::kWithCheck;
  constexpr auto kButton = kit::SkinControlKind::kButton;
  m_skinRows = {
      {kButton, &m_btnExit, "BTN_LIVE_EXIT", "MAIN POS", "POS_EXIT", IDC_EXIT, kSilent},
      {kButton, &m_btnConnect, "BTN_CONNECT", "MAIN POS", "POS_CONNECT", IDC_CONNECT, kSilent},
      {kButton, &m_btnDisconnect, "BTN_DISCONNECT", "MAIN POS", "POS_DISCONNECT", IDC_DISCONNECT, kSilent, 0, kPlain,
       kSkinStartShown | kSkinStartCheckOn},
      {kButton, &m_btnRotate, "BTN_ROTATE", "MAIN POS", "POS_ROTATE", IDC_ROTATE, kSilent},
      {kButton, &m_btnSetting, "BTN_SETTING", "MAIN POS", "POS_SETTING", IDC_SETUP, kSilent},
      {kButton, &m_btnPlayback, "BTN_PLAYBACK", "MAIN POS", "POS_SKAN", IDC_ARCHIVE, kSilent},
      {kButton, &m_btnWheel, "BTN_WHEEL", "MAIN POS", "POS_WHEEL", IDC_WHEEL, kSilent, 0, kPlain,
       kSkinStartShown | kSkinStartSkinDisabled},
      {kButton, &m_btnScaleText, "BTN_SCAL_TXT", "MAIN POS", "POS_SCAL_TXT", IDC_SCALE_TEXT, kSilent, 0, kPlain,
       kSkinStartWindowDisabled},
      {kButton, &m_btnScalePlus, "BTN_SCAL_PLUS", "MAIN POS", "POS_SCAL_PLUS", IDC_SCALE_PLUS, kMomentary, 0, kPlain,
       0},
      {kButton, &m_btnScaleMinus, "BTN_SCAL_MINUS", "MAIN POS", "POS_SCAL_MINUS", IDC_SCALE_MINUS, kMomentary, 0,
       kPlain, 0},
      {kButton, &m_btnPtzCamPlus, "BTN_PTZ_CH_PLUS", "PTZ POS", "POS_PTZ_CH_PLUS", IDC_PTZ_CAM_PLUS, kMomentary,
       PTZ_CODE_CAM_PLUS, kCheck},
      {kButton, &m_btnPtzCamMinus, "BTN_PTZ_CH_MINUS", "PTZ POS", "POS_PTZ_CH_MINUS", IDC_PTZ_CAM_MINUS, kMomentary,
       PTZ_CODE_CAM_MINUS, kCheck},
      {kButton, &m_btnPtz[0], "BTN_PTZ_90", "PTZ POS", "POS_PTZ_90", IDC_PTZ_UP, kMomentary, TIMER_UP, kCheck},
      {kButton, &m_btnPtz[1], "BTN_PTZ_135", "PTZ POS", "POS_PTZ_135", IDC_PTZ_LEFT_UP, kMomentary, TIMER_LEFT_UP,
       kCheck},
      {kButton, &m_btnPtz[2], "BTN_PTZ_180", "PTZ POS", "POS_PTZ_180", IDC_PTZ_LEFT, kMomentary, TIMER_LEFT, kCheck},
      {kButton, &m_btnPtz[3], "BTN_PTZ_225", "PTZ POS", "POS_PTZ_225", IDC_PTZ_LEFT_DOWN, kMomentary, TIMER_LEFT_DOWN,
       kCheck},
      {kButton, &m_btnPtz[4], "BTN_PTZ_270", "PTZ POS", "POS_PTZ_270", IDC_PTZ_DOWN, kMomentary, TIMER_DOWN, kCheck},
      {kButton, &m_btnPtz[5], "BTN_PTZ_315", "PTZ POS", "POS_PTZ_315", IDC_PTZ_RIGHT_DOWN, kMomentary, TIMER_RIGHT_DOWN,
       kCheck},
      {kButton, &m_btnPtz[6], "BTN_PTZ_0", "PTZ POS", "POS_PTZ_0", IDC_PTZ_RIGHT, kMomentary, TIMER_RIGHT, kCheck},
      {kButton, &m_btnPtz[7], "BTN_PTZ_45", "PTZ POS", "POS_PTZ_45", IDC_PTZ_RIGHT_UP, kMomentary, TIMER_RIGHT_UP,
       kCheck},
      {kButton, &m_btnZoomIn, "BTN_PTZ_ZOOM_IN", "PTZ POS", "POS_PTZ_ZOOM_IN", IDC_ZOOM_IN, kMomentary,
       PTZ_CODE_ZOOM_IN, kCheck},
      {kButton, &m_btnZoomOut, "BTN_PTZ_ZOOM_OUT", "PTZ POS", "POS_PTZ_ZOOM_OUT", IDC_ZOOM_OUT, kMomentary,
       PTZ_CODE_ZOOM_OUT, kCheck},
      // Seen, but taking no input.
      {kButton, &m_btnFocusIn, "BTN_PTZ_FOCUS_IN", "PTZ POS", "POS_PTZ_FOCUS_IN", IDC_FOCUS_IN, kMomentary,
       PTZ_CODE_FOCUS_IN, kCheck, kSkinStartShown | kSkinStartWindowDisabled},
      {kButton, &m_btnFocusOut, "BTN_PTZ_FOCUS_OUT", "PTZ POS", "POS_PTZ_FOCUS_OUT", IDC_FOCUS_OUT, kMomentary,
       PTZ_CODE_FOCUS_OUT, kCheck, kSkinStartShown | kSkinStartWindowDisabled},
  };
  // Only one and four tiles are offered; seven, ten and thirteen are refused.
  static const char* const modes[7] = {"1", "4", "7", "9", "10", "13", "16"};
  for (int k = 0; k < 7; ++k) {
    const int id = IDC_MODE_FIRST + k;
    const bool refused = id == IDC_MODE_7 || id == IDC_MODE_10 || id == IDC_MODE_13;
    m_skinRows.push_back({kButton, &m_btnMode[std::size_t(k)], std::string("BTN_MODE") + modes[k], "MODE POS",
                          std::string("POS_MODE") + modes[k], id, kSilent, 0, kPlain,
                          (id <= IDC_MODE_4 ? kSkinStartShown : 0u) | (refused ? kSkinStartSkinDisabled : 0u)});
  }
  // Whatever the DVR's channel count, the buttons of channels 1 to 4 are seen.
  for (int n = 1; n <= 16; ++n)
    m_skinRows.push_back({kButton, &m_btnChannel[std::size_t(n - 1)], FormatText("BTN_CH%d", n), "CH POS",
                          FormatText("POS_CH%d", n), IDC_CHANNEL_FIRST + n - 1, kToggle, 0, kPlain,
                          n <= 4 ? kSkinStartShown : 0u});
  // The zoom value, shown while the picture is scaled.
  m_skinRows.push_back({.kind = kit::SkinControlKind::kStatic,
                        .control = &m_staticScale,
                        .rectSection = "MAIN POS",
                        .rectKey = "POS_SCAL_VALUE",
                        .id = IDC_SCALE_VALUE,
                        .start = 0});
}

// Reads the fixed places of the overlays from the skin, so m_pSkin must be set before the call.
// The rectangles serve for more than drawing: the logo's is also the target for double clicks, and
// the skin's is the area Disconnect invalidates.
void CCorvaneView::LoadOverlayRects() {
  m_fontOverlay = plat::Font{"Tahoma", 12, plat::FW_BOLD, false, false, 5};
  m_rcLogo = m_pSkin->ReadRect("MAIN POS", "POS_LOGO");
  m_rcSkin = m_pSkin->ReadRect("MAIN POS", "POS_LIVE_SKIN");
  // SetDisplayMode divides this area into tiles, so it has to be read before the first layout; a
  // mode set earlier would be laid out over a stale area.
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

void CCorvaneView::LayoutSkin() {
  std::string bg;
  // Loaded through the reader, so a missing background is named with the buttons.
  if (m_pSkin->ReadString("MAIN", "LIVE_SKIN", bg)) m_pSkin->LoadSkinBitmap(m_bmpSkin, bg);
  kit::SetupSkinControls(*this, *m_pSkin, m_skinRows);
  m_staticScale.SetTextColor(kOverlayTextColor);
  m_staticScale.SetBackgroundColor(plat::RGB(0, 0, 0));
  ResetActivityWheel();
  m_bDrawReady = true;
}

// Drops the background and stops picture drawing together, so a late picture is not stretched into
// a window being taken down. The skin reader and the buttons are left alone; OnExit resets the
// reader itself.
void CCorvaneView::ReleaseSkin() {
  m_bmpSkin = plat::Bitmap();
  m_bDrawReady = false;
}

kit::CSkinButton& CCorvaneView::Button(int id) {
  kit::CSkinButton* b = kit::FindSkinButton(m_skinRows, id);
  return b ? *b : m_none;
}

}  // namespace viewer
