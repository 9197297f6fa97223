// The viewer's live and playback windows.
#include <cmath>

#include "platform/core/profile.h"
#include "skins/generator/art.h"

namespace skinart {

namespace {

// The button sections of the live window: where each is placed and what it shows.
std::vector<ButtonSpec> LiveButtons() {
  // Each entry gives the button's name, the ini section and key of its place, and its face: a
  // text, or an empty text with a glyph. The number in a BTN_PTZ name is the direction in degrees,
  // counted anticlockwise from the right: 0 is the right arrow, 90 up, 180 left and 270 down.
  // DrawLiveBackground reads some of the same keys to place its captions, so a key renamed here
  // has to be renamed there too.
  std::vector<ButtonSpec> b = {
      {"BTN_LIVE_EXIT", "MAIN POS", "POS_EXIT", {"EXIT"}},
      {"BTN_CONNECT", "MAIN POS", "POS_CONNECT", {"CONNECT"}},
      {"BTN_DISCONNECT", "MAIN POS", "POS_DISCONNECT", {"DISCONNECT"}},
      {"BTN_ROTATE", "MAIN POS", "POS_ROTATE", {"ROTATE"}},
      {"BTN_SETTING", "MAIN POS", "POS_SETTING", {"SETUP"}},
      {"BTN_PLAYBACK", "MAIN POS", "POS_SKAN", {"PLAYBACK"}},
      {"BTN_WHEEL", "MAIN POS", "POS_WHEEL", {"", Glyph::Wheel}},
      {"BTN_SCAL_TXT", "MAIN POS", "POS_SCAL_TXT", {"SCALE"}},
      {"BTN_SCAL_PLUS", "MAIN POS", "POS_SCAL_PLUS", {"+"}},
      {"BTN_SCAL_MINUS", "MAIN POS", "POS_SCAL_MINUS", {"-"}},
      {"BTN_PTZ_CH_PLUS", "PTZ POS", "POS_PTZ_CH_PLUS", {"+"}},
      {"BTN_PTZ_CH_MINUS", "PTZ POS", "POS_PTZ_CH_MINUS", {"-"}},
      {"BTN_PTZ_90", "PTZ POS", "POS_PTZ_90", {"\u2191"}},
      {"BTN_PTZ_135", "PTZ POS", "POS_PTZ_135", {"\u2196"}},
      {"BTN_PTZ_180", "PTZ POS", "POS_PTZ_180", {"\u2190"}},
      {"BTN_PTZ_225", "PTZ POS", "POS_PTZ_225", {"\u2199"}},
      {"BTN_PTZ_270", "PTZ POS", "POS_PTZ_270", {"\u2193"}},
      {"BTN_PTZ_315", "PTZ POS", "POS_PTZ_315", {"\u2198"}},
      {"BTN_PTZ_0", "PTZ POS", "POS_PTZ_0", {"\u2192"}},
      {"BTN_PTZ_45", "PTZ POS", "POS_PTZ_45", {"\u2197"}},
      {"BTN_PTZ_ZOOM_IN", "PTZ POS", "POS_PTZ_ZOOM_IN", {"IN"}},
      {"BTN_PTZ_ZOOM_OUT", "PTZ POS", "POS_PTZ_ZOOM_OUT", {"OUT"}},
      {"BTN_PTZ_FOCUS_IN", "PTZ POS", "POS_PTZ_FOCUS_IN", {"IN"}},
      {"BTN_PTZ_FOCUS_OUT", "PTZ POS", "POS_PTZ_FOCUS_OUT", {"OUT"}},
      {"BTN_MODE1", "MODE POS", "POS_MODE1", {"", Glyph::Grid1}},
      {"BTN_MODE4", "MODE POS", "POS_MODE4", {"", Glyph::Grid4}},
      {"BTN_MODE7", "MODE POS", "POS_MODE7", {"", Glyph::Grid7}},
      {"BTN_MODE9", "MODE POS", "POS_MODE9", {"", Glyph::Grid9}},
      {"BTN_MODE10", "MODE POS", "POS_MODE10", {"", Glyph::Grid10}},
      {"BTN_MODE13", "MODE POS", "POS_MODE13", {"", Glyph::Grid13}},
      {"BTN_MODE16", "MODE POS", "POS_MODE16", {"", Glyph::Grid16}},
  };
  // Numbers run from 1 because the keys do: n = 3 adds BTN_CH3, placed by POS_CH3 and showing "3".
  for (int n = 1; n <= 16; ++n)
    b.push_back({"BTN_CH" + std::to_string(n), "CH POS", "POS_CH" + std::to_string(n), {std::to_string(n)}});
  return b;
}

// The playback window's buttons, in the order the window sets them up.
std::vector<ButtonSpec> PlaybackButtons() {
  // The key can't be worked out from the button's name: BTN_SAVE is placed by POS_PB_SAVE, but
  // BTN_RWPLAY by POS_RWPLAY. Both are therefore spelled out in each entry.
  std::vector<ButtonSpec> b = {
      {"BTN_PB_EXIT", "PB MAIN POS", "POS_PB_EXIT", {"EXIT"}},
      {"BTN_PB_WHEEL", "PB MAIN POS", "POS_PB_WHEEL", {"", Glyph::Wheel}},
      {"BTN_SAVE", "PB MAIN POS", "POS_PB_SAVE", {"SNAPSHOT"}},
      {"BTN_PRINT", "PB MAIN POS", "POS_PB_PRINT", {"PRINT"}},
      {"BTN_EVENT", "PB MAIN POS", "POS_PB_EVENT", {"EVENT LIST"}},
      {"BTN_SAVE_AVI", "PB MAIN POS", "POS_PB_SAVEAVI", {"SAVE AVI"}},
      {"BTN_PB_MODE1", "PB MODE POS", "POS_PB_MODE1", {"", Glyph::Grid1}},
      {"BTN_PB_MODE4", "PB MODE POS", "POS_PB_MODE4", {"", Glyph::Grid4}},
      {"BTN_PB_MODE_PLUS", "PB MODE POS", "POS_PB_MODE_PLUS", {"+"}},
      {"BTN_PB_MODE_MINUS", "PB MODE POS", "POS_PB_MODE_MINUS", {"-"}},
      {"BTN_RWPLAY", "NAVIGATION POS", "POS_RWPLAY", {"", Glyph::Rewind}},
      {"BTN_BPLAY", "NAVIGATION POS", "POS_BPLAY", {"", Glyph::Back}},
      {"BTN_PAUSE", "NAVIGATION POS", "POS_PAUSE", {"", Glyph::Pause}},
      {"BTN_FPLAY", "NAVIGATION POS", "POS_FPLAY", {"", Glyph::Play}},
      {"BTN_FFPLAY", "NAVIGATION POS", "POS_FFPLAY", {"", Glyph::FastForward}},
      {"BTN_START", "NAVIGATION POS", "POS_START", {"", Glyph::ToStart}},
      {"BTN_BSTEP_PLAY", "NAVIGATION POS", "POS_BSTEP_PLAY", {"-1 H"}},
      {"BTN_FSTEP_PLAY", "NAVIGATION POS", "POS_FSTEP_PLAY", {"+1 H"}},
      {"BTN_END", "NAVIGATION POS", "POS_END", {"", Glyph::ToEnd}},
  };
  // The PB in these names keeps them apart from the live window's BTN_CH buttons, since
  // GenerateViewerSkin puts both lists into one vector.
  for (int n = 1; n <= 16; ++n)
    b.push_back({"BTN_PB_CH" + std::to_string(n), "PB CH POS", "POS_PB_CH" + std::to_string(n), {std::to_string(n)}});
  return b;
}

// Paints from back to front on a w by h bitmap: the window base, the lettering in the picture
// area, the insets, then the captions. The order matters because later pieces are drawn over
// earlier ones. The places come from the ini, and a piece whose rectangle is empty is left out, so
// a layout may drop controls without failing.
Bitmap DrawLiveBackground(const fs::path& ini, int w, int h) {
  Bitmap bmp(w, h, kWindowBottom);
  DeviceContext dc(bmp);
  const Rect area = ReadRect(ini, "MAIN POS", "POS_OVERLAY_TERM");
  DrawWindowBase(dc, w, h, area);
  if (!area.IsEmpty()) {
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(LabelFont(28));
    dc.SetTextColor(RGB(22, 26, 32));
    dc.DrawText("CORVANE", area, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  }
  // Dark insets behind every text the view draws.
  InsetKeys(dc, ini, "IMAGE INFO POS",
            {"POS_SYS_DATE", "POS_SYS_TIME", "POS_CUR_STATUS", "POS_IMG_QUALITY", "POS_IMG_FRAME", "POS_REC_PERCENT",
             "POS_PLAY_PERCENT"});
  // The camera field belongs to the PTZ section, so the InsetKeys call for the image info keys
  // can't cover it and it gets an inset of its own.
  const Rect cam = ReadRect(ini, "PTZ POS", "POS_PTZ_CH");
  if (!cam.IsEmpty()) Inset(dc, cam);
  // The caption goes under the status field, in a strip 12 pixels high that starts 2 pixels below
  // it.
  const Rect status = ReadRect(ini, "IMAGE INFO POS", "POS_CUR_STATUS");
  const Rect rec = ReadRect(ini, "IMAGE INFO POS", "POS_REC_PERCENT");
  if (!status.IsEmpty())
    Caption(dc, "STATUS", {status.left, status.bottom + 2, status.right, status.bottom + 14}, plat::DT_LEFT);
  // One caption serves both percentages. It starts 8 pixels right of the played field and takes
  // its height from the recorded one, so it needs both rectangles and assumes the two fields lie
  // next to each other.
  const Rect play = ReadRect(ini, "IMAGE INFO POS", "POS_PLAY_PERCENT");
  if (!rec.IsEmpty() && !play.IsEmpty())
    Caption(dc, "RECORDED / PLAYED", {play.right + 8, rec.top, w - 4, rec.bottom}, plat::DT_LEFT);
  // Captions of the control groups of the side column.
  const Rect ptz = KeysRect(ini, "PTZ POS", {"POS_PTZ_CH_MINUS", "POS_PTZ_CH_PLUS", "POS_PTZ_CH"});
  GroupCaption(dc, ptz, "PTZ CAMERA");
  // The four straight directions reach the outer edges of the pad, so the middle of their common
  // rectangle is the pad's centre. The diagonals would add nothing.
  const Rect pad = KeysRect(ini, "PTZ POS", {"POS_PTZ_90", "POS_PTZ_270", "POS_PTZ_0", "POS_PTZ_180"});
  if (!pad.IsEmpty()) {
    // The hub between the direction buttons.
    const int cx = (pad.left + pad.right) / 2, cy = (pad.top + pad.bottom) / 2;
    dc.SetPen(kPanelEdge, 1);
    dc.SetBrush(kPanel);
    // A disc 16 pixels across with a dot of 6 pixels on top. The dot must come second or the disc
    // would cover it.
    dc.Ellipse({cx - 8, cy - 8, cx + 8, cy + 8});
    dc.SetBrush(kAccentDeep);
    dc.Ellipse({cx - 3, cy - 3, cx + 3, cy + 3});
  }
  GroupCaption(dc, KeysRect(ini, "PTZ POS", {"POS_PTZ_ZOOM_IN", "POS_PTZ_ZOOM_OUT"}), "ZOOM");
  GroupCaption(dc, KeysRect(ini, "PTZ POS", {"POS_PTZ_FOCUS_IN", "POS_PTZ_FOCUS_OUT"}), "FOCUS");
  // Only the first two buttons are measured here and for the channels, so the caption follows the
  // start of the group and not the whole block of buttons.
  GroupCaption(dc, KeysRect(ini, "MODE POS", {"POS_MODE1", "POS_MODE4"}), "SCREEN");
  GroupCaption(dc, KeysRect(ini, "CH POS", {"POS_CH1", "POS_CH2"}), "CHANNEL");
  // A line under the bottom buttons naming the double click.
  const Rect connect = ReadRect(ini, "MAIN POS", "POS_CONNECT");
  // The hint runs from the left edge of CONNECT to the right edge of SETUP, 10 pixels below
  // CONNECT. Without either button there is no span to write in, and it is left out.
  const Rect setting = ReadRect(ini, "MAIN POS", "POS_SETTING");
  if (!connect.IsEmpty() && !setting.IsEmpty())
    Caption(dc, "Double-click a picture to enlarge it, again to return.",
            {connect.left, connect.bottom + 10, setting.right, connect.bottom + 26}, plat::DT_LEFT);
  return bmp;
}

// The calendar control is this size whatever its key says.
constexpr int kCalendarWidth = 223, kCalendarHeight = 174;

// Works like DrawLiveBackground, with the "PB" sections of the ini. The differences are the
// numbered tiles in the picture area, the bed under the calendar and a wrapped hint at the foot of
// the side column.
Bitmap DrawPlaybackBackground(const fs::path& ini, int w, int h) {
  Bitmap bmp(w, h, kWindowBottom);
  DeviceContext dc(bmp);
  const Rect area = ReadRect(ini, "PB MAIN POS", "POS_PB_OVERLAY_TERM");
  DrawWindowBase(dc, w, h, area);
  // The sixteen tiles of the four-by-four layout, numbered, waiting for pictures.
  if (!area.IsEmpty()) {
    dc.SetBkMode(plat::TRANSPARENT);
    // The numbers grow with the picture area but never drop under size 9: a height of 480 gives
    // 40, while a height of 96 would give 8 and is raised to 9.
    dc.SelectFont(LabelFont(std::max(9, area.Height() / 12)));
    dc.SetTextColor(RGB(26, 30, 37));
    for (int i = 0; i < 16; ++i) {
      // Tiles fill row by row: i = 6 lands in column 2 of row 1 and is labelled 7.
      const int c = i % 4, r = i / 4;
      // Multiplying before dividing makes neighbours share an edge and the last tile end on the
      // area's border. For a width of 706 the edges fall at 0, 176, 353, 529 and 706; four tiles
      // of 706 / 4 = 176 would stop at 704.
      const Rect tile{area.left + area.Width() * c / 4, area.top + area.Height() * r / 4,
                      area.left + area.Width() * (c + 1) / 4, area.top + area.Height() * (r + 1) / 4};
      dc.FrameRect(tile, RGB(16, 18, 22));
      dc.DrawText(std::to_string(i + 1), tile, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
  }
  // A sunken bed under the calendar.
  const Rect cal = ReadRect(ini, "PB MAIN POS", "POS_CALENDER");
  if (!cal.IsEmpty()) {
    // Only the key's left and top are used for the place. Its right and bottom merely help decide,
    // through IsEmpty, whether there is a calendar at all.
    const Rect bed = Rect::XYWH(cal.left, cal.top, kCalendarWidth, kCalendarHeight);
    // The frame lies 2 pixels outside the calendar and the fill 1 pixel outside, so the fill
    // leaves the frame's line visible around it.
    dc.FrameRect({bed.left - 2, bed.top - 2, bed.right + 2, bed.bottom + 2}, kPanelEdge);
    dc.FillSolidRect({bed.left - 1, bed.top - 1, bed.right + 1, bed.bottom + 1}, kPanel);
  }
  // Dark insets behind every text the window draws.
  InsetKeys(dc, ini, "IMG TIME INFO",
            {"POS_PB_P_TIME", "POS_PB_S_TEXT", "POS_PB_S_DT", "POS_PB_E_TEXT", "POS_PB_E_DT", "POS_PB_R_TEXT",
             "POS_PB_R_DT"});
  InsetKeys(dc, ini, "IMG REC INFO",
            {"POS_PB_REC_TXT", "POS_PB_REC_PERCENT", "POS_PB_PLAY_TXT", "POS_PB_PLAY_PERCENT", "POS_PB_IMG_QUALITY",
             "POS_PB_IMG_FRAME", "POS_PB_STATUS"});
  // Captions of the control groups; only the buttons a four-channel view shows get one.
  GroupCaption(dc, KeysRect(ini, "PB MODE POS", {"POS_PB_MODE1", "POS_PB_MODE4"}), "SCREEN");
  GroupCaption(dc, KeysRect(ini, "PB CH POS", {"POS_PB_CH1", "POS_PB_CH4"}), "CHANNEL");
  GroupCaption(dc, KeysRect(ini, "PB MAIN POS", {"POS_PB_SAVE", "POS_PB_PRINT"}), "RECORD");
  GroupCaption(dc, KeysRect(ini, "IMG REC INFO", {"POS_PB_REC_TXT", "POS_PB_PLAY_PERCENT"}), "POSITION");
  // A hint under the position texts, inside the side column.
  const Rect pos = KeysRect(ini, "IMG REC INFO", {"POS_PB_REC_TXT", "POS_PB_PLAY_PERCENT"});
  // Only the right edge of this button is used, as the right border of the side column.
  const Rect column = ReadRect(ini, "PB MAIN POS", "POS_PB_PRINT");
  // Makes sure the hint's rectangle has some height. With h = 600 the hint is drawn while
  // pos.bottom is at most 587; at 588 its top and bottom would both be 596.
  if (!pos.IsEmpty() && !column.IsEmpty() && pos.bottom + 8 < h - 4) {
    dc.SelectFont(LabelFont(9, false));
    // Set again here because the tile branch, which also sets it, is skipped when there is no
    // picture area.
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(kCaption);
    dc.DrawText("Pick a day and a time, then play. Double-click a picture while playing to enlarge it.",
                Rect{pos.left, pos.bottom + 8, column.right, h - 4}, plat::DT_LEFT | plat::DT_WORDBREAK);
  }
  return bmp;
}

// The slider's track: a groove over the thumb's travel with a tick for each
// hour and the hours named every three, so the thumb's centre (its grip) sits
// on the hour it shows.
constexpr int kThumbTravel = 578, kThumbGrip = 7;

// The height sets only the groove's line; across, everything hangs on kThumbGrip and kThumbTravel
// and not on w. The frame ends at 7 + 578 + 3 = 588, so a narrower slide has no room for its right
// end.
Bitmap DrawSliderTrack(int w, int h) {
  Bitmap bmp(w, h, kPanel);
  DeviceContext dc(bmp);
  Gradient(dc, {0, 0, w, h}, kWindowTop, kWindowBottom);
  // DrawSliderThumb uses the same two thirds, so with equal heights the thumb sits at the level of
  // the groove. Change both together.
  const int groove = h * 2 / 3;
  dc.FillSolidRect({kThumbGrip - 1, groove - 2, kThumbGrip + kThumbTravel + 2, groove + 2}, kPanel);
  dc.FrameRect({kThumbGrip - 2, groove - 3, kThumbGrip + kThumbTravel + 3, groove + 3}, kPanelEdge);
  dc.SelectFont(LabelFont(8, false));
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kCaption);
  for (int hour = 0; hour <= 24; ++hour) {
    // Multiplied before dividing so that rounding doesn't add up: hour 1 is at 7 + 24 = 31, hour
    // 12 at 296 and hour 24 at 585, the end of the travel. A fixed step of 578 / 24 = 24 would end
    // 2 pixels short.
    const int x = kThumbGrip + kThumbTravel * hour / 24;
    const bool major = hour % 3 == 0;
    // Ticks stop at groove - 3, where the frame begins, so they stand on it: 5 pixels high at the
    // named hours and 3 at the others.
    dc.FillSolidRect({x, groove - (major ? 8 : 6), x + 1, groove - 3}, major ? kAccent : kPanelEdge);
    if (major)
      dc.DrawText(std::to_string(hour), Rect{x - 12, 0, x + 13, groove - 8},
                  plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  }
  return bmp;
}

// The thumb: a pointer on the key colour of its top-left pixel, which the
// slider leaves out when it draws it.
constexpr COLORREF kThumbKey = RGB(255, 0, 255);

// The first and last columns are left unpainted, so the top-left pixel keeps the key colour that
// the slider looks for. Painting that pixel would make the slider leave out the wrong colour.
Bitmap DrawSliderThumb(int w, int h) {
  Bitmap bmp(w, h, kThumbKey);
  DeviceContext dc(bmp);
  const int groove = h * 2 / 3;
  const Rect body{1, groove - 9, w - 1, groove + 5};
  dc.FillSolidRect(body, kAccentDeep);
  dc.FillSolidRect({body.left + 1, body.top + 1, body.right - 1, body.bottom - 1}, kAccent);
  // For the width of 14 that GenerateViewerSkin passes, this white line is at x = 7, which equals
  // kThumbGrip, so it marks the exact hour on the track.
  dc.FillSolidRect({w / 2, body.top + 2, w / 2 + 1, body.bottom - 2}, RGB(255, 255, 255));
  // A point under the body, on the groove.
  for (int i = 0; i < (w - 2) / 2; ++i)
    dc.FillSolidRect({1 + i, body.bottom + i, w - 1 - i, body.bottom + i + 1}, kAccent);
  return bmp;
}

}  // namespace

// Draws and saves the pictures of both windows, sized by the ini's rectangles. A background or
// slider picture is skipped, without counting as a failure, when its file name is EMPTY or its
// rectangle is empty. Saving goes on after a failure, because &= still evaluates its right side,
// and the result is false if any save failed.
bool GenerateViewerSkin(const fs::path& ini, const fs::path& out, std::set<fs::path>& written) {
  bool ok = true;
  const Rect skin = ReadRect(ini, "MAIN POS", "POS_LIVE_SKIN");
  // EMPTY is both the value for a missing key and a word the ini may hold itself, so either way
  // the picture is switched off.
  const std::string bg = plat::GetProfileString(ini, "MAIN", "LIVE_SKIN", "EMPTY");
  if (bg != "EMPTY" && !skin.IsEmpty())
    ok &= Save(DrawLiveBackground(ini, skin.Width(), skin.Height()), OutPath(out, bg), written);

  const Rect pbWindow = ReadRect(ini, "PB MAIN POS", "POS_PLAYBACK_SKIN");
  const std::string pbBg = plat::GetProfileString(ini, "MAIN", "PLAYBACK_SKIN", "EMPTY");
  if (pbBg != "EMPTY" && !pbWindow.IsEmpty())
    ok &= Save(DrawPlaybackBackground(ini, pbWindow.Width(), pbWindow.Height()), OutPath(out, pbBg), written);
  // Track and thumb share this rectangle's height, which keeps their grooves level. The thumb's
  // width is twice the grip, 14 pixels, so that the grip is its centre.
  const Rect slide = ReadRect(ini, "PB MAIN POS", "POS_SLIDE");
  const std::string track = plat::GetProfileString(ini, "MAIN", "SLIDERUP", "EMPTY");
  const std::string thumb = plat::GetProfileString(ini, "MAIN", "SLIDERDN", "EMPTY");
  if (!slide.IsEmpty() && track != "EMPTY")
    ok &= Save(DrawSliderTrack(slide.Width(), slide.Height()), OutPath(out, track), written);
  if (!slide.IsEmpty() && thumb != "EMPTY")
    ok &= Save(DrawSliderThumb(2 * kThumbGrip, slide.Height()), OutPath(out, thumb), written);

  std::vector<ButtonSpec> buttons = LiveButtons();
  // The returned vector lives until the loop ends, so its entries can be moved out instead of
  // copied.
  for (ButtonSpec& b : PlaybackButtons()) buttons.push_back(std::move(b));
  ok &= SaveButtons(ini, out, buttons, written);

  const Rect logo = ReadRect(ini, "MAIN POS", "POS_LOGO");
  // The strip ends 4 pixels above the picture area and is never negative: a top of 40 gives 36, a
  // top of 3 gives 0.
  const int strip = std::max(0, ReadRect(ini, "MAIN POS", "POS_OVERLAY_TERM").top - 4);
  // Unlike the backgrounds, the logos are always written, under fixed names in the logo folder. A
  // layout without a logo rectangle gets one of 160 by 28.
  ok &= Save(DrawLogo(logo.IsEmpty() ? 160 : logo.Width(), logo.IsEmpty() ? 28 : logo.Height(), "CORVANE",
                      "NETWORK DVR VIEWER", false, logo.top, strip),
             out / "logo" / "slogo.bmp", written);
  const Rect pbLogo = ReadRect(ini, "PB MAIN POS", "POS_PB_LOGO");
  const int pbStrip = std::max(0, ReadRect(ini, "PB MAIN POS", "POS_PB_OVERLAY_TERM").top - 4);
  // The playback logo falls back to 200 by 36 when its rectangle is empty.
  ok &= Save(DrawLogo(pbLogo.IsEmpty() ? 200 : pbLogo.Width(), pbLogo.IsEmpty() ? 36 : pbLogo.Height(), "CORVANE",
                      "NETWORK DVR PLAYBACK", true, pbLogo.top, pbStrip),
             out / "logo" / "blogo.bmp", written);
  return ok;
}

}  // namespace skinart
