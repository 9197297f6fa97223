// The view's painting, all on the user-interface thread: the panel with the
// backup's times, the labels, the clock, the logo and audio labels, the
// tiles from the engine's picture store with their texts and frames, and
// the quality caption.
#include <cstdio>

#include "platform/core/clock.h"
#include "player/view/player_rules.h"
#include "player/view/player_view.h"

namespace player {

namespace {
// Painting goes from back to front: the skin covers the whole window, then come the labels, the
// clock and the tiles, each over what lies below. Tiles take one of three ways: an engine that
// keeps its own pictures draws them, without a file the empty tile is shown, and otherwise the
// picture store supplies them. Store tiles wait in m_pendingTiles under m_postMutex until
// DrawPendingTiles takes them. Each is composed with its texts in an off-screen bitmap and copied
// to the window in one step. Helpers that take a null device context open one on the window, so
// they also work outside a paint.
constexpr plat::COLORREF kPanelTextColor = plat::RGB(172, 172, 171);
constexpr plat::COLORREF kLabelColor = plat::RGB(6, 179, 255);
}  // namespace

void CRQZPlayerView::OnPaint() {
  plat::PaintDC dc(this);
  DrawPanel(dc);
  DrawTimeLabels();
  DrawClock(dc);
  if (m_engine && m_engine->KeepsPictures() && m_engine->IsOpen()) {
    PaintEngineTiles(dc);
  } else if (m_strPath.empty()) {
    // Without a file all sixteen rectangles are drawn, whatever the layout is.
    for (int i = 0; i < 16; ++i) {
      DrawEmptyTile(i, &dc);
      const plat::Rect& r = m_rcTile[std::size_t(i)];
      DrawTileFrame(r.left, r.top, r.right, r.bottom, &dc);
    }
  } else {
    // The latest picture of every visible channel, in every state: a paint
    // that erased the area between two of the engine's pictures (a grid
    // change during a step) leaves no tile black.
    const int start = m_controls.pageStart.load(), n = m_controls.layout.load();
    // Stops at the end of the page, at the last channel or at sixteen, whichever comes first:
    // start 4 in layout 2 with 6 channels redraws channels 4 and 5.
    for (int ch = start; ch < start + n * n && ch < m_nChannelCount && ch < 16; ++ch)
      m_pPictures->RedrawChannelTile(ch);
    // Draws the waiting tiles within this paint, before the frames are laid over them.
    DrawPendingTiles();
    DrawTileFrames(&dc);
    // 3 is the index of the PAUSE lamp in the skin table.
    if (m_controls.playState.load() == kPlayPause || m_controls.waitFlag.load()) SetStateLamp(3);
  }
}

void CRQZPlayerView::DrawPanel(plat::DeviceContext& dc) {
  plat::Bitmap& skin = m_bPal ? m_bmpPalSkin : m_bmpNtscSkin;
  if (!skin.IsNull()) {
    // The times are drawn into the skin bitmap itself, not on the window, so they stay in it
    // between paints.
    plat::DeviceContext mem(skin);
    mem.SelectFont(m_fontPanel);
    // Opaque on black, so new digits cover the ones left in the bitmap by an earlier paint.
    mem.SetBkMode(plat::OPAQUE);
    mem.SetBkColor(plat::RGB(0, 0, 0));
    mem.SetTextColor(kPanelTextColor);
    const auto put = [&mem](const std::string& text, const plat::Rect& r) {
      mem.DrawText(text, r, plat::DT_LEFT | plat::DT_TOP | plat::DT_WORDBREAK);
    };
    const auto& s = m_startTime;
    const auto& e = m_endTime;
    // The zeros only fill the arguments when there is no time; the first argument tells the
    // formatter which case it has.
    put(PanelDateText(s.has_value(), s ? s->year : 0, s ? s->month : 0, s ? s->day : 0), m_rcTimeInfo[1]);
    put(PanelTimeText(s.has_value(), s ? s->hour : 0, s ? s->minute : 0, s ? s->second : 0), m_rcTimeInfo[2]);
    put(PanelDateText(e.has_value(), e ? e->year : 0, e ? e->month : 0, e ? e->day : 0), m_rcTimeInfo[4]);
    put(PanelTimeText(e.has_value(), e ? e->hour : 0, e ? e->minute : 0, e ? e->second : 0), m_rcTimeInfo[5]);
    // Drawing still queued for the bitmap has to reach it before it is copied to the window.
    mem.Flush();
    dc.BitBlt(0, 0, m_sizeWindow.cx, m_sizeWindow.cy, skin, 0, 0);
  }
  dc.BitBlt(m_rcLogo.left, m_rcLogo.top, m_rcLogo.Width(), m_rcLogo.Height(), m_bmpLogo, 0, 0);
  if (m_bAudioControlsShown) {
    static constexpr const char* kKeys[7] = {"POS_AUDIO_TXT_TITLE", "POS_AUDIO_TXT_FLAG", "POS_AUDIO_TXT_CH1",
                                             "POS_AUDIO_TXT_CH2",   "POS_AUDIO_TXT_CH3",  "POS_AUDIO_TXT_CH4",
                                             "POS_AUDIO_TXT_SKIP"};
    // The rectangles are read from the skin file on each paint while the audio controls are shown,
    // and always at their NTSC place.
    for (std::size_t i = 0; i < m_bmpAudio.size(); ++i) {
      const plat::Rect r = ReadSkinRect("MAIN POS", kKeys[i], false);
      dc.BitBlt(r.left, r.top, r.Width(), r.Height(), m_bmpAudio[i], 0, 0);
    }
  }
}

// OpenWholeFile also calls this outside a paint, hence its own device context. The text goes on
// the window with a transparent background, so in a paint it must follow DrawPanel, which would
// cover it.
void CRQZPlayerView::DrawTimeLabels() {
  plat::ClientDC dc(this);
  dc.SelectFont(m_fontPanel);
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kLabelColor);
  dc.DrawText("START TIME", m_rcTimeInfo[0], plat::DT_LEFT | plat::DT_WORDBREAK);
  dc.DrawText("END TIME", m_rcTimeInfo[3], plat::DT_LEFT | plat::DT_WORDBREAK);
}

void CRQZPlayerView::DrawClock(plat::DeviceContext& dc) {
  if (m_bmpTime.IsNull()) return;
  const plat::LocalTime now = plat::GetLocalTime();
  const ClockFace face = ClockFaceOf(now.hour);
  const plat::Rect &hour = m_rcClock[0], &colon1 = m_rcClock[1], &minute = m_rcClock[2], &second = m_rcClock[3],
                   &colon2 = m_rcClock[4], &ampm = m_rcClock[5];
  const int w = hour.Width(), h = hour.Height();
  // The picture is one strip: ten digits of width w, the colon, AM, then PM. With w = 12, a colon
  // 6 wide and AM 20 wide, the colon starts at 120, AM at 126 and PM at 146.
  const int colonX = 10 * w, amX = colonX + colon1.Width(), pmX = amX + ampm.Width();
  // Draws two digits, with a leading zero, for values from 0 to 99. With w = 12, minute 17 copies
  // from x = 12 and x = 84.
  const auto digits = [&](const plat::Rect& at, int value) {
    dc.BitBlt(at.left, at.top, w, h, m_bmpTime, w * (value / 10), 0);
    dc.BitBlt(at.left + w, at.top, w, h, m_bmpTime, w * (value % 10), 0);
  };
  dc.BitBlt(ampm.left, ampm.top, ampm.Width(), h, m_bmpTime, face.pm ? pmX : amX, 0);
  digits(hour, face.hour12);
  dc.BitBlt(colon1.left, colon1.top, colon1.Width(), h, m_bmpTime, colonX, 0);
  digits(minute, now.minute);
  dc.BitBlt(colon2.left, colon2.top, colon2.Width(), h, m_bmpTime, colonX, 0);
  digits(second, now.second);
}

void CRQZPlayerView::DrawEmptyTile(int tile, plat::DeviceContext* dc) {
  // Without the overlay picture the tile keeps whatever is already on the window.
  if (tile < 0 || tile > 15 || m_bmpOverlay.IsNull()) return;
  const plat::Rect& r = m_rcTile[std::size_t(tile)];
  const auto draw = [&](plat::DeviceContext& d) {
    d.SetStretchBltMode(plat::HALFTONE);
    d.StretchBlt(r.left, r.top, r.Width(), r.Height(), m_bmpOverlay, m_rcOverlay.left, m_rcOverlay.top,
                 m_rcOverlay.Width(), m_rcOverlay.Height());
  };
  if (dc) return draw(*dc);
  plat::ClientDC own(this);
  draw(own);
}

// The right and bottom lines lie at r and b, just outside the rectangle, so tiles that touch share
// a line. For l = 10 and r = 110 the vertical lines are at 10 and 110, and the picture copied from
// left + 1 with width w - 1 fills 11 to 109 between them.
void CRQZPlayerView::DrawTileFrame(int l, int t, int r, int b, plat::DeviceContext* dc) {
  const auto draw = [&](plat::DeviceContext& d) {
    const plat::COLORREF white = plat::RGB(255, 255, 255);
    d.FillSolidRect(plat::Rect::XYWH(l, t, r - l, 1), white);
    d.FillSolidRect(plat::Rect::XYWH(l, t, 1, b - t), white);
    d.FillSolidRect(plat::Rect::XYWH(l, b, r - l, 1), white);
    d.FillSolidRect(plat::Rect::XYWH(r, t, 1, b - t), white);
  };
  if (dc) return draw(*dc);
  plat::ClientDC own(this);
  draw(own);
}

void CRQZPlayerView::DrawTileFrames(plat::DeviceContext* dc) {
  const int n = m_controls.layout.load();
  for (int i = 0; i < n * n && i < 16; ++i) {
    const plat::Rect& r = m_rcTile[std::size_t(i)];
    DrawTileFrame(r.left, r.top, r.right, r.bottom, dc);
  }
}

void CRQZPlayerView::DrawPendingTiles() {
  std::array<std::optional<TileDraw>, 16> draws;
  {
    std::lock_guard lock(m_postMutex);
    // Taken by swap, so the lock is held only for a moment and not during the slow drawing.
    // Clearing the flag under the same lock means a tile filed afterwards finds it clear and can
    // post again.
    draws.swap(m_pendingTiles);
    m_bTilesPosted = false;
  }
  for (const auto& d : draws)
    if (d) DrawTilePicture(*d);
}

void CRQZPlayerView::DrawTilePicture(const TileDraw& draw) {
  const int i = draw.tile;
  if (i < 0 || i > 15 || i > m_nChannelCount - 1 || !m_bDrawOpen) return;
  if (draw.pictureChannel < 0 || draw.pictureChannel >= kStoreChannels) return;
  const plat::Rect tile = m_rcTile[std::size_t(i)];
  const int w = tile.Width(), h = tile.Height();
  // One pixel goes to the frame, so a tile this small has no room for a picture.
  if (w <= 1 || h <= 1) return;
  plat::Bitmap picture(w, h);
  bool drawn = false;
  {
    plat::DeviceContext mem(picture);
    m_pPictures->SetDrawingBusy(draw.pictureChannel, true);
    {
      auto lock = m_pPictures->Lock();
      const ChannelPicture& c = m_pPictures->Channel(draw.pictureChannel);
      TileStretch s;
      // A bit count of 0 marks a channel without a picture yet. Then, or when TileStretchFor finds
      // no fitting source, nothing is copied and the tile keeps its old contents.
      if (c.format.bmiHeader.biBitCount != 0 &&
          TileStretchFor(m_pPictures->LastModelCode(), draw.source.x, draw.source.y, draw.source.width,
                         draw.source.height, s)) {
        mem.SetStretchBltMode(plat::HALFTONE);
        drawn = mem.StretchDIBits(0, s.destTop, w, h, s.source.left, s.source.top, s.source.Width(), s.source.Height(),
                                  c.pixels.data(), c.pixels.size(), c.format.bmiHeader);
      }
    }
    m_pPictures->SetDrawingBusy(draw.pictureChannel, false);
    // Comes after the picture lock is released, because the overlay takes that lock itself to read
    // the time.
    if (drawn) DrawTileOverlay(mem, i, {m_rcVideo.left, m_rcVideo.top, m_rcVideo.left + w, m_rcVideo.top + h});
  }
  plat::ClientDC dc(this);
  if (drawn) dc.BitBlt(tile.left + 1, tile.top + 1, w - 1, h - 1, picture, 0, 0);
  // A one-time request: the flag is cleared here, so only one tile causes the full repaint of the
  // video area.
  if (m_bRepaintVideo) {
    InvalidateRect(m_rcVideo, true);
    m_bRepaintVideo = false;
  }
  DrawTileFrames(&dc);
}

// r is given relative to the window, and taking off m_rcVideo turns it into a place in the tile's
// bitmap. A 320 by 240 tile in layout 2 gets its time at x = 120 and its channel number at x = 5,
// both at y = 220.
void CRQZPlayerView::DrawTileOverlay(plat::DeviceContext& dc, int channel, const plat::Rect& r) {
  const bool grid16 = m_controls.layout.load() == 4;
  const int dx = grid16 ? 130 : 200, dy = grid16 ? 17 : 20;
  const plat::Font saved = dc.GetFont();
  dc.SelectFont(grid16 ? m_fontTile4 : m_fontTile);
  dc.SetBkMode(plat::TRANSPARENT);
  RecordTime t;
  if (channel >= 0 && channel < kStoreChannels) {
    // Held only to copy the time; a channel outside the store keeps the default time.
    auto lock = m_pPictures->Lock();
    t = m_pPictures->Channel(channel).time;
  }
  const std::string text1 = TileTimeText(t.year, t.month, t.day, t.hour, t.minute, t.second);
  char text2[12];
  std::snprintf(text2, sizeof text2, "%02d", channel + 1);
  const int x1 = r.right - m_rcVideo.left - dx, x2 = r.left - m_rcVideo.left + 5, y = r.bottom - m_rcVideo.top - dy;
  for (const auto& [text, x] : {std::pair<std::string_view, int>{text1, x1}, {text2, x2}}) {
    dc.SetTextColor(plat::RGB(0, 0, 0));
    // Four black copies, one pixel off on each diagonal, outline the white text so that it can be
    // read on any picture.
    for (const auto& [ox, oy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) dc.TextOut(x + ox, y + oy, text);
    dc.SetTextColor(plat::RGB(255, 255, 255));
    dc.TextOut(x, y, text);
  }
  dc.SelectFont(saved);
  // Goes straight to the window, not into dc.
  DrawQualityText();
}

void CRQZPlayerView::UpdateQualityText(std::uint32_t flags) {
  // Unchanged flags cost nothing, so this can be called for every picture.
  if (flags == m_dwLastFlags) return;
  // 0 means no flags have been taken yet, so the first ones skip the clearing; any later change
  // drops the buffered frames.
  if (m_dwLastFlags != 0) ClearFrameBuffers();
  m_strQuality = QualityCaption(flags, m_bPal);
  m_dwLastFlags = flags;
  SetLayout(m_controls.layout.load());
}

void CRQZPlayerView::DrawQualityText() {
  if (m_strQuality.empty()) return;
  plat::ClientDC dc(this);
  dc.SelectFont(m_fontPanel);
  dc.SetBkMode(plat::OPAQUE);
  dc.SetBkColor(plat::RGB(0, 0, 0));
  dc.SetTextColor(kPanelTextColor);
  const plat::Rect& r = m_rcTimeInfo[6];
  // Filled first, so a shorter caption leaves nothing of a longer one behind.
  dc.FillSolidRect({r.left, r.top, r.right - 7, r.bottom}, plat::RGB(0, 0, 0));
  dc.DrawText(m_strQuality, r, plat::DT_LEFT | plat::DT_WORDBREAK);
}

}  // namespace player
