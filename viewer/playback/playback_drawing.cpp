// The playback window's pictures and texts: the frame-record header check,
// the pieces of each picture stretched into their cells, the quality text,
// the play time, the time panel and the status line.
#include <algorithm>
#include <cstdlib>

#include "kit/lang.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"
#include "viewer/common/window_look.h"
#include "viewer/playback/play_texts.h"
#include "viewer/playback/playback_dlg.h"

namespace viewer {

using plat::Rect;

namespace {

constexpr int kCropWidth = 720;
constexpr unsigned kLine = plat::DT_SINGLELINE | plat::DT_VCENTER;
// The status line breaks at line feeds.
constexpr unsigned kStatusFormat = plat::DT_TOP | plat::DT_LEFT | plat::DT_NOPREFIX;
constexpr std::size_t kMaxStatusLayers = 4;

}  // namespace

int CPlaybackDlg::UpdateFrameInfo(std::uint8_t /*channel*/, const FrameRecordHeader& h, std::uint32_t& pictureLength) {
  m_dwPictureFlags = h.pictureFlags;
  m_dwPrevVideoStd = m_dwVideoStd;
  m_dwVideoStd = h.videoStandard;
  m_shared.channelMask = h.channelMask;
  pictureLength = h.pictureLength;
  m_wFieldLines = m_dwVideoStd == kVideoStandardNtsc ? 240 : 288;
  UpdateQualityText(m_dwPictureFlags);
  if (m_skip.Skip(m_dwPictureFlags)) return 1;
  if (!(m_dwPictureFlags & kPictureFlagQuad)) return 0;
  // Of a quad picture only the first field is drawn, except from a
  // second-generation DVR.
  const std::uint32_t model = m_pHost ? m_pHost->ModelCode() : h.modelCode;
  if (IsDvrModelGeneration(model, 2)) return 0;
  return m_pLink && ViewerSubHeaderIsFirstField(m_pLink->HeaderCopy()) ? 0 : 1;
}

void CPlaybackDlg::UpdateQualityText(std::uint32_t flags) {
  if (flags == m_dwQualityFlags && m_dwVideoStd == m_dwPrevVideoStd) return;
  m_strQuality = PlaybackQualityText(flags, m_dwVideoStd);
  m_dwQualityFlags = flags;
  LayoutCells(m_wDisplayMode);
}

// The picture takes its place in the buffer of its cell.
bool CPlaybackDlg::KeepPicture(ChannelPicture& picture) {
  const int ch = picture.channel;
  if (ch < 0 || ch >= kLinkChannels || !picture.KeepIn(m_pFrameBuf[std::size_t(ch)])) return false;
  m_bmiImage = picture.format;
  m_bmiChannel[std::size_t(ch)] = picture.format.bmiHeader;
  m_bHasPicture[std::size_t(ch)] = true;
  return true;
}

bool CPlaybackDlg::DrawChannel(ChannelPicture& picture) {
  if (!KeepPicture(picture)) return false;
  DrawPieces(picture.channel);
  return true;
}

bool CPlaybackDlg::DrawDecodedImage(ChannelPicture& picture) {
  if (!KeepPicture(picture)) return false;
  const int ch = picture.channel;
  const int w = m_pHost ? m_pHost->PictureWidth() : 0, h = m_pHost ? m_pHost->PictureHeight() : 0;
  DrawPicture({ch, ch, Rect::XYWH(0, 0, w, h)});
  return true;
}

void CPlaybackDlg::DrawPieces(int ch) {
  for (const CellPiece& p : PiecesToDraw(m_wDisplayMode, m_bySelChannel, ch, m_dwQualityFlags, m_wFieldLines))
    DrawPicture(p);
}

void CPlaybackDlg::DrawPicture(const CellPiece& piece) {
  const std::size_t b = std::size_t(piece.buffer);
  if (!IsCellVisible(piece.channel) || !m_bHasPicture[b] || !m_pFrameBuf[b] || !m_bDrawReady) return;
  const Rect& cell = m_cellRect[std::size_t(piece.channel)];
  if (cell.IsEmpty()) return;
  // Each buffer is drawn in the format its picture came in.
  plat::BitmapInfoHeader f = m_bmiChannel[b].biWidth ? m_bmiChannel[b] : m_bmiImage.bmiHeader;
  Rect crop = piece.crop;
  if (f.biBitCount == 32) {
    // A field picture at field height, a full-height one whole.
    int rows = std::abs(f.biHeight);
    if (!(m_dwQualityFlags & kPictureFlagFull))
      rows = std::min<int>(m_wFieldLines, rows);
    else if (crop.Width() == 720)
      crop.bottom = crop.top + rows;
    f.biHeight = -rows;
  }
  const int jw = m_pHost ? m_pHost->PictureWidth() : f.biWidth;
  const int jh = m_pHost ? m_pHost->PictureHeight() : std::abs(f.biHeight);
  Rect src;
  if (!PlaybackSourceRect(ModelCode(), crop, jw, jh, src) || src.Width() < 0 || src.Height() < 0) return;
  // Crops are of a picture 720 wide; a narrower one (352 x 240, say) is
  // cut at the same places of its own width, not shown in part.
  if (ModelCode() != kDvrModelJpeg && f.biWidth > 0 && f.biWidth != kCropWidth)
    src = Rect{src.left * f.biWidth / kCropWidth, src.top, src.right * f.biWidth / kCropWidth, src.bottom};
  plat::DibRows rows;
  if (!plat::DescribeDib(m_pFrameBuf[b].get(), kPictureBufferSize, f, rows)) return;
  plat::ClientDC dc(this);
  dc.SetClipRect(cell);
  // Where the source reaches past the picture the cell stays black.
  if (src.Intersect({0, 0, f.biWidth, rows.height}) != src) dc.FillSolidRect(cell, plat::RGB(0, 0, 0));
  dc.SetStretchBltMode(plat::HALFTONE);
  const bool drawn = dc.StretchDIBits(cell.left, cell.top, cell.Width(), cell.Height(), src.left, src.top, src.Width(),
                                      src.Height(), m_pFrameBuf[b].get(), kPictureBufferSize, f);
  dc.ResetClip();
  if (!drawn) return;
  DrawQualityText(dc);
  DrawPlayTime(m_nPlayTime, &dc);
}

// --- texts ----------------------------------------------------------------------

void CPlaybackDlg::TextStyle(plat::DeviceContext& dc) const {
  dc.SelectFont(m_font);
  dc.SetBkMode(plat::OPAQUE);
  dc.SetBkColor(plat::RGB(0, 0, 0));
  dc.SetTextColor(kOverlayTextColor);
}

void CPlaybackDlg::DrawText(PlaybackTextRect k, std::string_view text, unsigned format) {
  plat::ClientDC dc(this);
  TextStyle(dc);
  dc.DrawText(text, m_textRects[std::size_t(k)], format);
}

void CPlaybackDlg::DrawQualityText(plat::DeviceContext& dc) {
  if (m_strQuality.empty()) return;
  TextStyle(dc);
  dc.DrawText(m_strQuality, m_textRects[kRectQuality], plat::DT_WORDBREAK);
}

void CPlaybackDlg::DrawPlayTime(std::uint32_t t, plat::DeviceContext* given) {
  std::optional<plat::ClientDC> own;
  plat::DeviceContext* dc = given;
  if (!dc) dc = &own.emplace(this);
  // The time comes in the context's own font; the window's is chosen after.
  dc->SetBkMode(plat::OPAQUE);
  dc->SetBkColor(plat::RGB(0, 0, 0));
  dc->SetTextColor(kOverlayTextColor);
  // The time comes in more than one font: a wider older text would leave
  // its last digits beside a narrower new one.
  dc->FillSolidRect(m_textRects[kRectPlayTime], plat::RGB(0, 0, 0));
  dc->DrawText(PlayTimeText(t), m_textRects[kRectPlayTime], kLine);
  if (m_pHost && m_pHost->ShowsFps()) {
    TextStyle(*dc);
    dc->DrawText(FpsText(m_byFps), m_textRects[kRectFrame], kLine);
  }
}

void CPlaybackDlg::DrawTimeInfo() {
  auto lang = [](const char* key) { return kit::ReadLangString("STATUS_STRING", key, key); };
  plat::ClientDC dc(this);
  TextStyle(dc);
  const bool known = m_bRangeValid != 0;
  dc.DrawText(lang("START TIME") + "  ", m_textRects[kRectStartText], kLine);
  dc.DrawText(RecordTimeText(m_shared.recordStart, known), m_textRects[kRectStartTime], kLine);
  dc.DrawText(lang("END TIME") + "  ", m_textRects[kRectEndText], kLine);
  dc.DrawText(RecordTimeText(m_shared.recordEnd, known), m_textRects[kRectEndTime], kLine);
  dc.DrawText(lang("REQUEST TIME") + "  ", m_textRects[kRectRequestText], kLine);
  dc.DrawText(RecordTimeText(m_requestTime, true), m_textRects[kRectRequestTime], kLine);
  dc.DrawText(lang("R-POSITION") + " : ", m_textRects[kRectRecText], kLine);
  dc.DrawText(lang("P-POSITION") + " : ", m_textRects[kRectPlayText], kLine);
}

void CPlaybackDlg::ShowPercents(std::uint32_t playPos) {
  const std::uint32_t model = ModelCode();
  m_recPercentText = PercentText(m_pLink ? m_pLink->m_nRecordPos : 0, model);
  m_playPercentText = PercentText(playPos, model);
  plat::ClientDC dc(this);
  TextStyle(dc);
  dc.DrawText(*m_recPercentText, m_textRects[kRectRecPercent], kLine);
  dc.DrawText(*m_playPercentText, m_textRects[kRectPlayPercent], kLine);
}

void CPlaybackDlg::DrawStatusLine(std::string_view text, bool blank) {
  if (blank) {
    m_bStatusBlanked = true;
    m_statusTexts.clear();
  }
  // A text drawn again over itself changes nothing; the oldest of many
  // overdrawn texts is what the later ones hide most of.
  if (!text.empty() && (m_statusTexts.empty() || m_statusTexts.back() != text)) {
    if (m_statusTexts.size() >= kMaxStatusLayers) m_statusTexts.erase(m_statusTexts.begin());
    m_statusTexts.emplace_back(text);
  }
  plat::ClientDC dc(this);
  TextStyle(dc);
  // Spaces alone leave the ends of a longer text: the line is cleared whole.
  if (blank) dc.FillSolidRect(m_textRects[kRectStatus], plat::RGB(0, 0, 0));
  dc.DrawText(text, m_textRects[kRectStatus], kStatusFormat);
}

void CPlaybackDlg::RedrawStatusTexts(plat::DeviceContext& dc) {
  TextStyle(dc);
  if (m_bStatusBlanked) dc.FillSolidRect(m_textRects[kRectStatus], plat::RGB(0, 0, 0));
  for (const std::string& t : m_statusTexts) dc.DrawText(t, m_textRects[kRectStatus], kStatusFormat);
  if (m_recPercentText) dc.DrawText(*m_recPercentText, m_textRects[kRectRecPercent], kLine);
  if (m_playPercentText) dc.DrawText(*m_playPercentText, m_textRects[kRectPlayPercent], kLine);
}

void CPlaybackDlg::ShowLinkStatus(StatusLineCode code) {
  const std::optional<std::string> text =
      PlaybackLinkStatusText(code, m_pLink ? m_pLink->m_nRetryCount : 0, m_pLink ? m_pLink->m_nChannelStatus : 0);
  if (!text) return;
  if (code == kStatusRequestingImage && m_bAviRecording) StopAviCapture(true);
  DrawStatusLine(*text, true);
}

void CPlaybackDlg::ShowStatusText(std::string_view text) { DrawStatusLine(text, true); }

void CPlaybackDlg::ShowPlayStatus(PlayStatus status) {
  DrawStatusLine(PlayStatusText(status, ModelCode()), false);
  m_shared.playDirection = kDirectionStopped;
  // Nothing plays any more: the buttons send again and keep-alives resume.
  m_shared.searching = 0;
  SetTransportRadio(IDC_PB_PAUSE);
  m_btnEvent.EnableWindow(true);
  m_slider.EnableWindow(true);
}

}  // namespace viewer
