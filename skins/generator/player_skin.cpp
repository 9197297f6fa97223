// The backup player's windows: the main window's NTSC and PAL backgrounds,
// buttons, state lamps, slider, clock glyphs, empty-tile picture, logo and
// the labels of the audio controls; the AVI export panel; the picture
// editor's backgrounds and buttons.
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "skins/generator/art.h"

namespace skinart {

namespace {

constexpr int kPalShift = 104;  // the controls under the pictures stand lower in PAL
constexpr int kVideoWidth = 720, kNtscLines = 480, kPalLines = 576;

// Names the controls that stand below the pictures: the whole channel section, the play buttons
// and five keys of the main section. The state lamps share the section of the play buttons but
// stay in place, so their prefix is excluded; rfind with position 0 is a starts-with test.
bool MovesForPal(std::string_view section, std::string_view key) {
  if (section == "CH POS") return true;
  if (section == "NAVIGATION POS") return key.rfind("POS_STATE_", 0) != 0;
  return section == "MAIN POS" &&
         (key == "POS_EXIT" || key == "POS_OPEN" || key == "POS_BACKUP" || key == "POS_EDIT" || key == "POS_SLIDE");
}

// The INI holds the NTSC positions only; PAL ones are derived here. Read a control that
// MovesForPal names through this function when drawing the PAL background.
Rect At(const fs::path& ini, std::string_view section, std::string_view key, bool pal) {
  return ReadRect(ini, section, key).Offset(0, pal && MovesForPal(section, key) ? kPalShift : 0);
}

// Each entry gives the section with the image names, the section and key of the rectangle, and the
// face. Transport and grid buttons leave the label empty, since DrawButton ignores it for those
// glyphs.
std::vector<ButtonSpec> PlayerButtons() {
  std::vector<ButtonSpec> b = {
      {"BTN_EXIT", "MAIN POS", "POS_EXIT", {"EXIT"}},
      {"BTN_OPEN", "MAIN POS", "POS_OPEN", {"OPEN"}},
      {"BTN_BACKUP", "MAIN POS", "POS_BACKUP", {"AVI"}},
      {"BTN_EDIT", "MAIN POS", "POS_EDIT", {"EDIT"}},
      {"BTN_START", "NAVIGATION POS", "POS_START", {"", Glyph::ToStart}},
      {"BTN_RWPLAY", "NAVIGATION POS", "POS_RWPLAY", {"", Glyph::Rewind}},
      {"BTN_BPLAY", "NAVIGATION POS", "POS_BPLAY", {"", Glyph::Back}},
      {"BTN_PAUSE", "NAVIGATION POS", "POS_PAUSE", {"", Glyph::Pause}},
      {"BTN_FPLAY", "NAVIGATION POS", "POS_FPLAY", {"", Glyph::Play}},
      {"BTN_FFPLAY", "NAVIGATION POS", "POS_FFPLAY", {"", Glyph::FastForward}},
      {"BTN_END", "NAVIGATION POS", "POS_END", {"", Glyph::ToEnd}},
      {"BTN_MODE1", "MODE POS", "POS_MODE1", {"", Glyph::Grid1}},
      {"BTN_MODE4", "MODE POS", "POS_MODE4", {"", Glyph::Grid4}},
      {"BTN_MODE9", "MODE POS", "POS_MODE9", {"", Glyph::Grid9}},
      {"BTN_MODE16", "MODE POS", "POS_MODE16", {"", Glyph::Grid16}},
      {"BTN_SPEED_UP", "MAIN POS", "POS_SPEED_UP", {"+"}},
      {"BTN_SPEED_DN", "MAIN POS", "POS_SPEED_DN", {"-"}},
      {"BTN_DELAY_UP", "MAIN POS", "POS_DELAY_UP", {"+"}},
      {"BTN_DELAY_DN", "MAIN POS", "POS_DELAY_DN", {"-"}},
      {"BTN_PREV_PAGE", "CH POS", "POS_PREV_PAGE", {"<"}},
      {"BTN_NEXT_PAGE", "CH POS", "POS_NEXT_PAGE", {">"}},
  };
  for (int n = 1; n <= 16; ++n)
    b.push_back({"BTN_CH" + std::to_string(n), "CH POS", "POS_CH" + std::to_string(n), {std::to_string(n)}});
  return b;
}

// The export panel's start and stop, and the picture editor's buttons.
std::vector<ButtonSpec> PanelButtons() {
  return {
      {"BTN_AVISTART", "BACKUP POS", "POS_BACKUP_START", {"START"}},
      {"BTN_AVISTOP", "BACKUP POS", "POS_BACKUP_STOP", {"STOP"}},
      {"BTN_BRIGHT", "EDIT POS", "POS_BRIGHT", {"BRIGHT"}},
      {"BTN_DARK", "EDIT POS", "POS_DARK", {"DARK"}},
      {"BTN_SHARPEN", "EDIT POS", "POS_SHARPEN", {"SHARPEN"}},
      {"BTN_BLUR", "EDIT POS", "POS_BLUR", {"BLUR"}},
      {"BTN_CONTRAST_UP", "EDIT POS", "POS_CONTRAST_UP", {"CONTRAST UP"}},
      {"BTN_CONTRAST_DN", "EDIT POS", "POS_CONTRAST_DN", {"CONTRAST DOWN"}},
      {"BTN_SAVE", "EDIT POS", "POS_SAVE", {"SAVE"}},
      {"BTN_PRINT", "EDIT POS", "POS_PRINT", {"PRINT"}},
      {"BTN_CLOSE_EDIT", "EDIT POS", "POS_CLOSE", {"CLOSE"}},
  };
}

// The seven lamps, in the order of the play buttons.
constexpr const char* kLamps[] = {"START", "RW", "BP", "PAUSE", "FP", "FF", "END"};

// The frame takes the outer pixel and the shading the rest. A lit lamp also gets a bright top row,
// one pixel shorter at each end than the shading, as a highlight.
Bitmap DrawLamp(int w, int h, bool lit) {
  Bitmap bmp(w, h, kPanel);
  DeviceContext dc(bmp);
  dc.FrameRect({0, 0, w, h}, kPanelEdge);
  if (lit) {
    Gradient(dc, {1, 1, w - 1, h - 1}, RGB(120, 220, 255), kAccent);
    dc.FillSolidRect({2, 1, w - 2, 2}, RGB(210, 244, 255));
  } else {
    Gradient(dc, {1, 1, w - 1, h - 1}, RGB(34, 38, 46), RGB(22, 25, 30));
  }
  return bmp;
}

// The column beside the pictures of a window `w` wide, as tall as they are.
void DrawSideColumn(DeviceContext& dc, const Rect& area, int w) {
  const Rect side{area.right + 10, area.top, w - 6, area.bottom};
  if (side.IsEmpty()) return;
  Gradient(dc, side, RGB(26, 29, 35), RGB(20, 22, 27));
  dc.FrameRect({side.left - 1, side.top - 1, side.right + 1, side.bottom + 1}, kPanelEdge);
}

Bitmap DrawBackground(const fs::path& ini, int w, int h, bool pal) {
  Bitmap bmp(w, h, kWindowBottom);
  DeviceContext dc(bmp);
  const Rect term = ReadRect(ini, "MAIN POS", "POS_OVERLAY_TERM");
  const Rect area = Rect::XYWH(term.left, term.top, kVideoWidth, pal ? kPalLines : kNtscLines);
  DrawWindowBase(dc, w, h, area);
  // Times, screen, state, speed, delay, audio, and the export panel when it is open.
  DrawSideColumn(dc, area, w);
  // The strip under the pictures that holds the slider and the buttons.
  const Rect slide = At(ini, "MAIN POS", "POS_SLIDE", pal);
  if (!slide.IsEmpty()) {
    const Rect bar{slide.left, slide.bottom + 4, slide.right, h - 6};
    if (!bar.IsEmpty()) Gradient(dc, bar, RGB(26, 29, 35), RGB(20, 22, 27));
  }
  InsetKeys(dc, ini, "TIME INFO POS", {"POS_S_DATE", "POS_S_TIME", "POS_E_DATE", "POS_E_TIME", "POS_CUR_PLAY_TIME"});
  InsetKeys(dc, ini, "MAIN POS", {"POS_SPEED_VAL", "POS_DELAY_VAL"});
  const Rect page = At(ini, "CH POS", "POS_PAGE_VAL", pal);
  if (!page.IsEmpty()) Inset(dc, page);
  const Rect clock =
      KeysRect(ini, "STSTEM TIME POS",
               {"POS_SYS_AMPM", "POS_SYS_HOUR", "POS_SYS_COLON1", "POS_SYS_MIN", "POS_SYS_COLON2", "POS_SYS_SEC"});
  if (!clock.IsEmpty()) {
    // The hour, minute and second cells name one digit's width; the second digit follows.
    const Rect sec = ReadRect(ini, "STSTEM TIME POS", "POS_SYS_SEC");
    Inset(dc, {clock.left - 4, clock.top - 2, std::max(clock.right, sec.right + sec.Width()) + 4, clock.bottom + 2});
  }
  GroupCaption(dc, KeysRect(ini, "MODE POS", {"POS_MODE1", "POS_MODE16"}), "SCREEN");
  GroupCaption(dc, KeysRect(ini, "NAVIGATION POS", {"POS_STATE_START", "POS_STATE_END"}), "STATE");
  GroupCaption(dc, KeysRect(ini, "MAIN POS", {"POS_SPEED_DN", "POS_SPEED_UP"}), "SPEED");
  GroupCaption(dc, KeysRect(ini, "MAIN POS", {"POS_DELAY_DN", "POS_DELAY_UP"}), "DELAY");
  return bmp;
}

// The export panel: a titled box with a caption beside each of its lists.
Bitmap DrawExportPanel(const fs::path& ini, int w, int h) {
  Bitmap bmp(w, h, kPanel);
  DeviceContext dc(bmp);
  Gradient(dc, {0, 0, w, h}, RGB(26, 29, 35), RGB(20, 22, 27));
  dc.FrameRect({0, 0, w, h}, kPanelEdge);
  const Rect first = ReadRect(ini, "BACKUP POS", "POS_BACKUP_CHANNEL");
  const int titleBottom = std::max(12, first.top - 3);
  dc.SelectFont(LabelFont(10));
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kAccent);
  dc.DrawText("AVI EXPORT", Rect{8, 1, w - 8, titleBottom}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
  dc.FillSolidRect({1, titleBottom, w - 1, titleBottom + 1}, kAccentDeep);
  const std::pair<const char*, const char*> lists[] = {
      {"POS_BACKUP_CHANNEL", "CHANNEL"}, {"POS_BACKUP_FRAMERATE", "FRAME RATE"}, {"POS_BACKUP_IMAGESIZE", "SIZE"}};
  for (const auto& [key, text] : lists) {
    const Rect r = ReadRect(ini, "BACKUP POS", key);
    if (!r.IsEmpty() && r.left > 12) Caption(dc, text, {8, r.top, r.left - 4, r.bottom}, plat::DT_LEFT);
  }
  return bmp;
}

// The editor's texts are drawn on this colour, so their boxes are filled with it.
constexpr COLORREF kEditTextBack = RGB(24, 24, 24);

// The picture editor's window: the main window's face around the picture,
// the texts' boxes and the buttons' column beside it, the file buttons under it.
Bitmap DrawEditorBackground(const fs::path& ini, int w, int h, bool pal) {
  Bitmap bmp(w, h, kWindowBottom);
  DeviceContext dc(bmp);
  const Rect term = ReadRect(ini, "EDIT POS", "POS_OVERLAY_TERM");
  const Rect area = Rect::XYWH(term.left, term.top, kVideoWidth, pal ? kPalLines : kNtscLines);
  DrawWindowBase(dc, w, h, area);
  DrawSideColumn(dc, area, w);
  const Rect bar{area.left, area.bottom + 8, area.right, h - 6};
  if (!bar.IsEmpty()) Gradient(dc, bar, RGB(26, 29, 35), RGB(20, 22, 27));
  const Rect groups[] = {KeysRect(ini, "EDIT POS", {"POS_REC_DATE_TIME_TXT", "POS_REC_DATE", "POS_REC_TIME"}),
                         KeysRect(ini, "EDIT POS", {"POS_IMG_SIZE_TXT", "POS_IMG_WIDTH", "POS_IMG_HEIGHT"}),
                         KeysRect(ini, "EDIT POS", {"POS_COMMAND_TXT", "POS_COMMAND"})};
  // Each box leaves a margin beside its texts.
  for (const Rect& g : groups) {
    if (g.IsEmpty()) continue;
    const Rect box{g.left - 4, g.top, g.right + 4, g.bottom};
    dc.FillSolidRect(box, kEditTextBack);
    dc.FrameRect({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, kPanelEdge);
  }
  GroupCaption(dc, KeysRect(ini, "EDIT POS", {"POS_BRIGHT", "POS_CONTRAST_DN"}), "PICTURE");
  // The title where the main window has its logo.
  const int strip = std::max(0, area.top - 4);
  if (strip >= 20) {
    const int lh = std::min(34, strip - 6);
    const Bitmap title = DrawLogo(200, lh, "ARDENY", "IMAGE EDIT", false, 6, strip);
    dc.BitBlt(8, 6, title.Width(), title.Height(), title, 0, 0);
  }
  return bmp;
}

// The picture of a tile without video.
Bitmap DrawOverlay(int w, int h) {
  Bitmap bmp(w, h, RGB(8, 9, 11));
  DeviceContext dc(bmp);
  Gradient(dc, {0, 0, w, h}, RGB(20, 23, 28), RGB(8, 9, 11));
  // A camera: body, lens and finder, in the edge colour.
  const int cx = w / 2, cy = h / 2 - h / 10, bw = w / 5, bh = h / 6;
  // All parts scale with the tile. At 720 x 480 the centre is 360,192 and the body 144 x 80, so it
  // spans 288 to 432 across and 152 to 232 down; the text band starts four pixels below, at 236.
  dc.SetPen(kPanelEdge, std::max(1, w / 120));
  dc.SetNullBrush();
  dc.Rectangle({cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2});
  dc.Ellipse({cx - bh / 3, cy - bh / 3, cx + bh / 3, cy + bh / 3});
  dc.Rectangle({cx - bw / 2 + 2, cy - bh / 2 - bh / 4, cx - bw / 2 + bw / 4, cy - bh / 2});
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SelectFont(LabelFont(std::max(9, h / 12)));
  dc.SetTextColor(RGB(70, 76, 88));
  dc.DrawText("NO VIDEO", Rect{0, cy + bh / 2 + 4, w, cy + bh / 2 + 4 + h / 6},
              plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  return bmp;
}

// The clock's glyph strip: ten digits of the hour cell's size, a colon of the
// colon cell's width, then AM and PM of the AM/PM cell's width.
Bitmap DrawClockGlyphs(int digit, int colon, int ampm, int h) {
  // The cells lie side by side without gaps, so a reader can find each by adding widths. With
  // digit 12, colon 6 and ampm 20 the strip is 166 wide: the colon starts at 120, AM at 126 and PM
  // at 146.
  const int w = 10 * digit + colon + 2 * ampm;
  Bitmap bmp(w, h, kPanel);
  DeviceContext dc(bmp);
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kAccent);
  const unsigned centred = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE;
  dc.SelectFont(LabelFont(std::max(8, h - 4)));
  for (int d = 0; d < 10; ++d) dc.DrawText(std::to_string(d), Rect::XYWH(d * digit, 0, digit, h), centred);
  dc.DrawText(":", Rect::XYWH(10 * digit, 0, colon, h), centred);
  dc.SelectFont(LabelFont(std::max(7, h / 2)));
  dc.DrawText("AM", Rect::XYWH(10 * digit + colon, 0, ampm, h), centred);
  dc.DrawText("PM", Rect::XYWH(10 * digit + colon + ampm, 0, ampm, h), centred);
  return bmp;
}

// The slider stretches the top-left 8 x 8 of its background over the whole
// control: eight rows across, a groove in the middle.
const COLORREF kTrackRows[8] = {kWindowBottom, kWindowBottom, kPanelEdge,    kPanel,
                                kPanel,        kPanelEdge,    kWindowBottom, kWindowBottom};

// The eight columns are identical, so stretching the bitmap sideways changes nothing; only the
// rows carry the groove.
Bitmap DrawTrack() {
  Bitmap bmp(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bmp.SetPixel(x, y, kTrackRows[y]);
  return bmp;
}

// The thumb is drawn opaque over the track, so it carries the track's rows behind it.
Bitmap DrawThumb(int w, int h) {
  Bitmap bmp(w, h);
  DeviceContext dc(bmp);
  // Maps each thumb row to the track row that lies behind it once the track is stretched to the
  // same height. For h = 24 three thumb rows share one track row, so rows 9 to 11 take row 3.
  for (int y = 0; y < h; ++y) dc.FillSolidRect({0, y, w, y + 1}, kTrackRows[std::min(7, y * 8 / std::max(1, h))]);
  const Rect body{2, 2, w - 2, h - 2};
  dc.FillSolidRect(body, kAccentDeep);
  Gradient(dc, {body.left + 1, body.top + 1, body.right - 1, body.bottom - 1}, RGB(120, 220, 255), kAccent);
  dc.FillSolidRect({w / 2 - 1, body.top + 4, w / 2, body.bottom - 4}, RGB(255, 255, 255));
  dc.FillSolidRect({w / 2 + 1, body.top + 4, w / 2 + 2, body.bottom - 4}, RGB(255, 255, 255));
  return bmp;
}

// The fill is the midpoint of the side column's shading in DrawBackground, (26,29,35) to
// (20,22,27), so the label blends in there. If that shading changes, this colour has to follow.
Bitmap DrawLabel(int w, int h, std::string_view text) {
  Bitmap bmp(w, h, RGB(23, 26, 31));
  DeviceContext dc(bmp);
  Caption(dc, text, {0, 0, w, h}, plat::DT_LEFT);
  return bmp;
}

}  // namespace

bool GeneratePlayerSkin(const fs::path& ini, const fs::path& out, std::set<fs::path>& written) {
  bool ok = true;
  auto name = [&](const char* section, const char* key) { return plat::GetProfileString(ini, section, key, "EMPTY"); };
  auto save = [&](const Bitmap& bmp, const std::string& file) {
    if (file != "EMPTY") ok &= Save(bmp, OutPath(out, file), written);
  };
  const Rect skin = ReadRect(ini, "MAIN POS", "POS_SKIN");
  if (!skin.IsEmpty()) {
    save(DrawBackground(ini, skin.Width(), skin.Height(), false), name("MAIN", "NTSKIN"));
    save(DrawBackground(ini, skin.Width(), skin.Height() + kPalShift, true), name("MAIN", "PALSKIN"));
  }
  const Rect logo = ReadRect(ini, "MAIN POS", "POS_LOGO");
  const int strip = std::max(0, ReadRect(ini, "MAIN POS", "POS_OVERLAY_TERM").top - 4);
  if (!logo.IsEmpty())
    save(DrawLogo(logo.Width(), logo.Height(), "ARDENY", "BACKUP PLAYER", false, logo.top, strip),
         name("MAIN", "LOGO"));
  const Rect overlay = ReadRect(ini, "MAIN POS", "POS_OVERLAY");
  if (!overlay.IsEmpty()) save(DrawOverlay(overlay.right, overlay.bottom), name("MAIN", "OVERLAY"));
  const Rect hour = ReadRect(ini, "STSTEM TIME POS", "POS_SYS_HOUR");
  const Rect colon = ReadRect(ini, "STSTEM TIME POS", "POS_SYS_COLON1");
  const Rect ampm = ReadRect(ini, "STSTEM TIME POS", "POS_SYS_AMPM");
  if (!hour.IsEmpty())
    save(DrawClockGlyphs(hour.Width(), colon.Width(), ampm.Width(), hour.Height()), name("MAIN", "TIME"));
  const Rect slide = ReadRect(ini, "MAIN POS", "POS_SLIDE");
  if (!slide.IsEmpty()) {
    save(DrawThumb(18, slide.Height()), name("MAIN", "SLIDERUP"));
    save(DrawTrack(), name("MAIN", "SLIDERDN"));
  }
  const std::pair<const char*, const char*> labels[] = {{"TITLE", "AUDIO"}, {"FLAG", "ON / OFF"}, {"CH1", "CH1"},
                                                        {"CH2", "CH2"},     {"CH3", "CH3"},       {"CH4", "CH4"},
                                                        {"SKIP", "SKIP"}};
  for (const auto& [key, text] : labels) {
    const Rect r = ReadRect(ini, "MAIN POS", "POS_AUDIO_TXT_" + std::string(key));
    if (!r.IsEmpty())
      save(DrawLabel(r.Width(), r.Height(), text), name("MAIN", ("PATH_AUDIO_BMP_" + std::string(key)).c_str()));
  }
  ok &= SaveButtons(ini, out, PlayerButtons(), written);
  ok &= SaveButtons(ini, out, PanelButtons(), written);
  const Rect panel = ReadRect(ini, "BACKUP POS", "POS_BACKUP_SKIN");
  if (!panel.IsEmpty()) save(DrawExportPanel(ini, panel.Width(), panel.Height()), name("BACKUP", "SKIN"));
  // The editor takes the main window's size in either standard.
  if (!skin.IsEmpty()) {
    save(DrawEditorBackground(ini, skin.Width(), skin.Height(), false), name("RQZ_EDIT", "NTSKIN"));
    save(DrawEditorBackground(ini, skin.Width(), skin.Height() + kPalShift, true), name("RQZ_EDIT", "PALSKIN"));
  }
  for (const char* lamp : kLamps) {
    const std::string section = std::string("STATE_") + lamp;
    const Rect r = ReadRect(ini, "NAVIGATION POS", "POS_STATE_" + std::string(lamp));
    if (r.IsEmpty()) continue;
    for (const char* key : {"NORMAL", "DOWN", "DNCHECK", "DISABLE"})
      save(DrawLamp(r.Width(), r.Height(), std::string_view(key) != "DISABLE"), name(section.c_str(), key));
  }
  return ok;
}

}  // namespace skinart
