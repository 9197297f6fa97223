// The live window's pictures and overlay texts.
#include <algorithm>
#include <cstdlib>

#include "kit/lang.h"
#include "platform/core/clock.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/format_text.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/live_tiles.h"

namespace viewer {

using plat::Rect;

std::string StatusLineText(StatusLineCode code, const CDvrLink* link) {
  switch (code) {
    case kStatusDisconnected:
      return kit::ReadLangString("STATUS_STRING", "WAITING FOR CONNECTION", "WAITING FOR CONNECTION.");
    case kStatusConnected:
      return kit::ReadLangString("STATUS_STRING", "CONNECTION ESTABLISHED", "CONNECTION ESTABLISHED.");
    case kStatusConnecting: return kit::ReadLangString("STATUS_STRING", "CONNECTING", "CONNECTING..           ");
    case kStatusCheckId: return kit::ReadLangString("STATUS_STRING", "CHECK ID", "CHECK ID : ");
    case kStatusReconnecting:
      return kit::ReadLangString("STATUS_STRING", "TRY RECONNECTION", "TRY RECONNECTION       ");
    case kStatusConnectFailed:
      return kit::ReadLangString("STATUS_STRING", "CONNECTION FAIL", "CONNECTION FAIL:       ");
    case kStatusRequestingImage:
      return kit::ReadLangString("STATUS_STRING", "TRY REQUEST IMAGE", "TRY REQUEST IMAGE      ") + " " +
             std::to_string(link ? link->m_nRetryCount : 0);
    case kStatusChannelState: {
      const std::uint32_t s = link ? link->m_nChannelStatus : 0;
      return FormatText("[CH %d] [Alarm:%d Loss:%d Motion:%d]", int(s & 0xFF), int((s >> 24) & 0xFF),
                        int((s >> 16) & 0xFF), int((s >> 8) & 0xFF));
    }
    case kStatusKeyLock: return kit::ReadLangString("STATUS_STRING", "KEY LOCK", "KEY LOCK!!             ");
    default: return {};
  }
}

std::string ClockTimeText(int hour, int minute, int second) {
  if (hour <= 12) return FormatText("AM %02d : %02d : %02d", hour, minute, second);
  return FormatText("PM %02d : %02d : %02d", hour - 12, minute, second);
}

std::string PositionText(std::string_view label, std::uint32_t value, std::uint32_t modelCode) {
  // The JPEG model sends a plain percentage, capped here at 100; the others send ten-thousandths
  // of a percent, so 550000 is shown as 055%.
  const std::uint32_t shown = modelCode == kDvrModelJpeg ? (value > 100 ? 100 : value) : value / 10000;
  return std::string(label) + FormatText(" : %03u%%", shown);
}

std::string QualityText(std::uint32_t flags, std::uint32_t videoStandard) {
  // The quality's name on a line of its own, 18 wide; none for an unknown one.
  constexpr std::size_t kNameWidth = 18;
  const std::string_view name = PictureQualityName(PictureQuality(flags));
  std::string s = name.empty() ? std::string() : std::string(name) + std::string(kNameWidth - name.size(), ' ') + "\n";
  return s + PictureSizeText(flags, videoStandard == kVideoStandardNtsc);
}

bool ModelSourceRect(std::uint32_t m, int x, int y, int imageWidth, int imageHeight, int width, int height, Rect& src) {
  int sx, sy, sw, sh;
  const DvrModelInfo model = DescribeDvrModel(m);
  if (!model.known) return false;
  switch (model.generation) {
    case 0: sx = x + 4, sy = y + 3, sw = imageWidth - 4, sh = imageHeight - 3; break;  // the JPEG model
    case 1: sx = x + 4, sy = y + 3, sw = width - 20, sh = height - 6; break;
    case 2: sx = x + 5, sy = y + 3, sw = width - 30, sh = height - 10; break;
    default: sx = x + 4, sy = y + 3, sw = 352, sh = 240; break;
  }
  src = Rect::XYWH(sx, sy, sw, sh);
  return true;
}

// The opaque black background lets a new text cover the old one in place, so the clock can be
// redrawn without clearing its rectangle first.
void CCorvaneView::OverlayStyle(plat::DeviceContext& dc) const {
  dc.SelectFont(m_fontOverlay);
  dc.SetBkMode(plat::OPAQUE);
  dc.SetBkColor(plat::RGB(0, 0, 0));
  dc.SetTextColor(kOverlayTextColor);
}

namespace {
constexpr int kSourceWidth = 720;
}  // namespace

void CCorvaneView::DrawChannelPicture(ChannelPicture& picture) {
  const int a = picture.channel;
  if (a < 0 || a >= 16 || !picture.KeepIn(m_pFrameBuf[std::size_t(a)])) return;
  m_bmiFrame = picture.format;
  m_bHasPicture[std::size_t(a)] = true;
  plat::BitmapInfoHeader& f = m_bmiFrame.bmiHeader;
  const std::uint32_t F = m_dwQualityFlags;
  // Only the frame record whose header was just passed comes in the
  // decoder's format; a JPEG picture (the link notes the JPEG model before
  // each) never does, even after a frame record that failed to decode.
  const bool framePicture = m_bFramePicture && m_shared.modelCode != kDvrModelJpeg && f.biBitCount == 32;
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
    f.biWidth = m_shared.imageWidth;
    f.biHeight = -m_shared.imageHeight;
    f.biBitCount = 24;
    f.biSizeImage = std::uint32_t(m_shared.imageWidth * m_shared.imageHeight * 3);
    rows = m_shared.imageHeight;
  }
  const int L = m_wFieldLines;
  const LiveTilePlan plan = PlanLiveTiles({m_wDisplayMode, m_nFirstChannel, a, F, L, (F & kPictureFlagFull) ? rows : L},
                                          {m_bSwitched, m_nLastSingleChannel});
  if (plan.forget >= 0) m_bHasPicture[std::size_t(plan.forget)] = false;
  for (const TilePiece& p : plan.pieces)
    StretchTile(p.channel, m_rcTile[std::size_t(p.channel)], p.buffer, p.crop.left, p.crop.top, p.crop.Width(),
                p.crop.Height());
  m_bSwitched = plan.memory.switched;
  m_nLastSingleChannel = plan.memory.lastSingle;
}

void CCorvaneView::StretchTile(int channel, const Rect& tile, int bufferChannel, int sx, int sy, int sw, int sh) {
  if (!IsChannelVisible(channel)) return;
  const auto& buf = m_pFrameBuf[std::size_t(bufferChannel)];
  if (!buf || !m_bHasPicture[std::size_t(bufferChannel)]) return;
  if (!m_bDrawReady || tile.IsEmpty()) return;
  Rect src;
  if (!ModelSourceRect(m_shared.modelCode, sx, sy, m_shared.imageWidth, m_shared.imageHeight, sw, sh, src)) return;
  const plat::BitmapInfoHeader& f = m_bmiFrame.bmiHeader;
  // The cuts are of a picture 720 wide; a narrower one (352 x 240, say) is
  // cut at the same places of its own width, not shown in part. The third
  // generation's fixed source size is of the picture's own pixels already.
  const int generation = DescribeDvrModel(m_shared.modelCode).generation;
  if ((generation == 1 || generation == 2) && f.biWidth > 0 && f.biWidth != kSourceWidth)
    src = Rect{src.left * f.biWidth / kSourceWidth, src.top, src.right * f.biWidth / kSourceWidth, src.bottom};
  plat::DibRows rows;
  if (!plat::DescribeDib(buf.get(), kPictureBufferSize, f, rows) || src.Width() < 0 || src.Height() < 0) return;
  // Straight into the tile's place in the back buffer: the window presents
  // it only after this handler, so the tile is never seen half drawn.
  plat::ClientDC dc(this);
  DrawQualityText(dc);
  ForgetShownTextsOver(tile);
  dc.SetClipRect(tile);
  // Where the source reaches past the picture the tile stays black, as a
  // fresh memory bitmap of the tile would have left it.
  if (src.Intersect({0, 0, f.biWidth, rows.height}) != src) dc.FillSolidRect(tile, plat::RGB(0, 0, 0));
  dc.SetStretchBltMode(plat::HALFTONE);
  dc.StretchDIBits(tile.left, tile.top, tile.Width(), tile.Height(), src.left, src.top, src.Width(), src.Height(),
                   buf.get(), kPictureBufferSize, f);
}

void CCorvaneView::DrawQualityText(plat::DeviceContext& dc) {
  if (m_strQuality.empty()) return;
  if (m_shownQuality.text == m_strQuality && m_shownQuality.rect == m_rcImgQuality) return;
  OverlayStyle(dc);
  dc.DrawText(m_strQuality, m_rcImgQuality, plat::DT_WORDBREAK);
  m_shownQuality = {m_strQuality, m_rcImgQuality};
}

void CCorvaneView::DrawClock() {
  const plat::LocalTime t = plat::GetLocalTime();
  plat::ClientDC dc(this);
  OverlayStyle(dc);
  const unsigned line = plat::DT_SINGLELINE | plat::DT_VCENTER;
  dc.DrawText(FormatText("%d / %02d / %02d", t.year, t.month, t.day), m_rcSysDate, line);
  dc.DrawText(ClockTimeText(t.hour, t.minute, t.second), m_rcSysTime, line);
  if (m_bShowFps) dc.DrawText(FormatText("# %02d Fps #", int(m_shared.fpsCount)), m_rcImgFrame, line);
}

void CCorvaneView::DrawPtzCamera() {
  plat::ClientDC dc(this);
  dc.FillSolidRect(m_rcPtzCamera, plat::RGB(0, 0, 0));
  ForgetShownTextsOver(m_rcPtzCamera);
  OverlayStyle(dc);
  dc.DrawText(FormatText("%03d", int(m_byPtzCamera) + 1), m_rcPtzCamera,
              plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_CENTER);
}

void CCorvaneView::DrawTileFrame(plat::DeviceContext& dc, const Rect& r) { DrawPictureFrame(dc, r); }

void CCorvaneView::DrawLogo(plat::DeviceContext& dc) {
  if (m_hLogo.IsNull()) return;
  dc.BitBlt(m_rcLogo.left, m_rcLogo.top, m_rcLogo.Width(), m_rcLogo.Height(), m_hLogo, 0, 0);
}

void CCorvaneView::OnPaint() {
  // The skin goes over the overlay's texts: the next ones are drawn again.
  ForgetShownTextsOver(GetClientRect());
  {
    plat::PaintDC dc(this);
    if (!m_bmpSkin.IsNull())
      dc.BitBlt(m_rcSkin.left, m_rcSkin.top, m_rcSkin.Width(), m_rcSkin.Height(), m_bmpSkin, 0, 0);
  }
  DrawClock();
  ShowStatus(StatusLineOf(m_shared.connState));
  DrawPtzCamera();
  plat::PaintDC dc(this);
  for (const Rect& r : m_rcTile) DrawTileFrame(dc, r);
  DrawLogo(dc);
}

}  // namespace viewer
