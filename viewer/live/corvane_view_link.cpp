// What the DVR link calls on the live view besides the picture drawing:
// the frame-record header check, the status line, positions, the activity
// wheel and the DVR's own disconnect.
#include "kit/lang.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/dvr_model.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"

namespace viewer {

int CCorvaneView::OnImageHeader(const FrameRecordHeader& h, std::uint32_t& pictureLength) {
  m_shared.modelCode = h.modelCode;
  m_dwPictureFlags = h.pictureFlags;
  m_dwPrevVideoStd = m_dwVideoStd;
  m_dwVideoStd = h.videoStandard;
  pictureLength = h.pictureLength;
  // The shown channels are kept within the DVR's own.
  if (const DvrModelInfo model = DescribeDvrModel(m_shared.modelCode); model.generation != 0 && model.channels < 16) {
    const std::uint32_t all = (1u << model.channels) - 1;
    if (m_shared.shownMask > all) m_shared.shownMask = all;
  }
  m_wFieldLines = m_dwVideoStd == kVideoStandardNtsc ? 240 : 288;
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
  if (!LiveDrawsQuadPart(h, m_pLink ? m_pLink->HeaderCopy() : std::span<const std::uint8_t>{})) return 1;
  m_bFramePicture = true;
  return 0;
}

void CCorvaneView::UpdateQualityText(std::uint32_t flags) {
  if (flags == m_dwQualityFlags && m_dwVideoStd == m_dwPrevVideoStd) return;
  m_strQuality = QualityText(flags, m_dwVideoStd);
  m_dwQualityFlags = flags;
  SetDisplayMode(m_wDisplayMode);
}

void CCorvaneView::ShowStatus(StatusLineCode code) {
  plat::ClientDC dc(this);
  dc.FillSolidRect(m_rcCurStatus, plat::RGB(0, 0, 0));
  ForgetShownTextsOver(m_rcCurStatus);
  OverlayStyle(dc);
  dc.DrawText(StatusLineText(code, m_pLink.get()), m_rcCurStatus, plat::DT_WORDBREAK | plat::DT_NOPREFIX);
  if (code == kStatusConnected) {
    const bool show = m_pLink && m_pLink->m_bShowScale;
    const int cmd = show ? plat::SW_SHOW : plat::SW_HIDE;
    m_btnScaleText.ShowWindow(cmd);
    m_btnScalePlus.ShowWindow(cmd);
    m_btnScaleMinus.ShowWindow(cmd);
    m_staticScale.ShowWindow(cmd);
  }
  // While playing back, the playback window shows the link's state too.
  if (m_pPlaybackDlg && m_pPlaybackDlg->IsPlaybackActive()) m_pPlaybackDlg->ShowLinkStatus(code);
}

// Every picture brings the positions, which seldom change: a text already
// on screen is not laid out and drawn again.
void CCorvaneView::ShowRecordPlayPosition(std::uint32_t r, std::uint32_t p) {
  std::string rec = PositionText(m_strRecPos, r, m_shared.modelCode);
  std::string play = PositionText(m_strPlayPos, p, m_shared.modelCode);
  const bool recShown = m_shownRecPos.text == rec && m_shownRecPos.rect == m_rcRecPercent;
  const bool playShown = m_shownPlayPos.text == play && m_shownPlayPos.rect == m_rcPlayPercent;
  if (recShown && playShown) return;
  plat::ClientDC dc(this);
  OverlayStyle(dc);
  const unsigned line = plat::DT_SINGLELINE | plat::DT_VCENTER;
  if (!recShown) {
    dc.DrawText(rec, m_rcRecPercent, line);
    m_shownRecPos = {std::move(rec), m_rcRecPercent};
  }
  if (!playShown) {
    dc.DrawText(play, m_rcPlayPercent, line);
    m_shownPlayPos = {std::move(play), m_rcPlayPercent};
  }
}

void CCorvaneView::ForgetShownTextsOver(const plat::Rect& r) {
  for (ShownText* s : {&m_shownRecPos, &m_shownPlayPos, &m_shownQuality})
    if (!s->rect.Intersect(r).IsEmpty()) *s = {};
}

void CCorvaneView::ToggleActivityWheel() { m_btnWheel.SetCheck(m_btnWheel.GetCheck() ? 0 : 1); }

void CCorvaneView::ReportDvrDisconnected() { PostMessage(WM_VIEW_DVR_DISCONNECTED); }

void CCorvaneView::ShowDvrDisconnectedBox() {
  plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "disconnected.", "disconnected."), kProgramTitle);
}

std::string ConnectFailedText(std::string_view host, unsigned port, int error) {
  if (host.empty()) return "Could not connect: no DVR address is set.";
  return "Could not connect to " + std::string(host) + ":" + std::to_string(port) + ": " + ConnectErrorText(error) +
         ".";
}

// Shown once the socket's handling has returned.
void CCorvaneView::ReportConnectFailed(std::string_view host, unsigned port, int error) {
  m_strConnectFailure = ConnectFailedText(host, port, error);
  PostMessage(WM_VIEW_CONNECT_FAILED);
}

void CCorvaneView::ShowConnectFailedBox() {
  if (m_strConnectFailure.empty()) return;
  const std::string text = std::move(m_strConnectFailure);
  m_strConnectFailure.clear();
  plat::MessageBox(this, text, kProgramTitle);
}

void CCorvaneView::FollowLinkState() {
  if (m_shared.connState == kConnectionConnected && m_pLink && !m_pLink->m_bConnected) {
    Disconnect();
    ShowStatus(StatusLineOf(m_shared.connState));
  }
}

void CCorvaneView::ResetActivityWheel() { m_btnWheel.SetState(kit::SKIN_STATE_ON_REENABLED); }

}  // namespace viewer
