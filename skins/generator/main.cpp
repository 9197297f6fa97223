// Draws the default skin bitmaps of the viewer's live window at build time.
//   skin_generator <res.ini> <output folder>
// Every bitmap the skin file names is written below the output folder at the
// size of the rectangle that places it, together with the logos, so the INI
// file stays the single source of the layout.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/profile.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"

namespace fs = std::filesystem;
using plat::Bitmap;
using plat::COLORREF;
using plat::DeviceContext;
using plat::Rect;
using plat::RGB;

namespace {

// Palette: a dark graphite window with the overlay text colour as its accent.
constexpr COLORREF kWindowTop = RGB(30, 33, 39), kWindowBottom = RGB(18, 20, 24);
constexpr COLORREF kPanel = RGB(12, 13, 16), kPanelEdge = RGB(58, 63, 72);
constexpr COLORREF kCaption = RGB(128, 138, 154);
constexpr COLORREF kAccent = RGB(6, 179, 255), kAccentDeep = RGB(4, 96, 150);

struct Face {
  COLORREF top, bottom, edge, light, text;
};
constexpr Face kNormal{RGB(70, 76, 88), RGB(44, 48, 56), RGB(18, 20, 24), RGB(104, 112, 126), RGB(226, 230, 236)};
constexpr Face kDown{RGB(4, 92, 140), RGB(6, 150, 216), RGB(2, 40, 64), RGB(2, 60, 96), RGB(255, 255, 255)};
constexpr Face kDisabled{RGB(40, 42, 47), RGB(34, 36, 40), RGB(24, 25, 28), RGB(46, 48, 53), RGB(84, 88, 96)};
constexpr Face kOnAgain{RGB(22, 52, 74), RGB(14, 36, 52), RGB(2, 40, 64), RGB(6, 120, 180), kAccent};

plat::Font LabelFont(int px, bool bold = true) {
  plat::Font f;
  f.face = "DejaVu Sans";
  f.height = -px;
  f.weight = bold ? plat::FW_BOLD : plat::FW_NORMAL;
  return f;
}

COLORREF Mix(COLORREF a, COLORREF b, double t) {
  auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return RGB(ch(plat::GetRValue(a), plat::GetRValue(b)), ch(plat::GetGValue(a), plat::GetGValue(b)),
             ch(plat::GetBValue(a), plat::GetBValue(b)));
}

void Gradient(DeviceContext& dc, const Rect& r, COLORREF top, COLORREF bottom) {
  const int h = r.Height();
  for (int y = 0; y < h; ++y)
    dc.FillSolidRect({r.left, r.top + y, r.right, r.top + y + 1}, Mix(top, bottom, h > 1 ? double(y) / (h - 1) : 0));
}

void Inset(DeviceContext& dc, const Rect& r) {
  dc.FillSolidRect(r, kPanel);
  dc.FrameRect({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kPanelEdge);
}

void Caption(DeviceContext& dc, std::string_view text, const Rect& r, unsigned align = plat::DT_CENTER) {
  dc.SelectFont(LabelFont(9));
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kCaption);
  dc.DrawText(text, r, align | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

// What a button shows on its face.
enum class Glyph { Text, Grid1, Grid4, Grid7, Grid9, Grid10, Grid13, Grid16, Wheel };

struct ButtonArt {
  std::string label;
  Glyph glyph = Glyph::Text;
};

void DrawGrid(DeviceContext& dc, const Rect& box, int n, COLORREF c, int big = 0) {
  // `big`: cells of the top-left corner merged into one, as in the 7-, 10- and 13-tile layouts.
  const int side = std::min(box.Width(), box.Height()) - 8;
  const int x0 = box.left + (box.Width() - side) / 2, y0 = box.top + (box.Height() - side) / 2;
  dc.SetPen(c, 1);
  dc.SetNullBrush();
  dc.Rectangle({x0, y0, x0 + side, y0 + side});
  for (int i = 1; i < n; ++i) {
    const int p = side * i / n;
    const int skip = (i < big) ? side * big / n : 0;
    dc.MoveTo(x0 + p, y0 + skip);
    dc.LineTo(x0 + p, y0 + side);
    dc.MoveTo(x0 + skip, y0 + p);
    dc.LineTo(x0 + side, y0 + p);
  }
}

void DrawWheel(DeviceContext& dc, const Rect& box, COLORREF rim, COLORREF spoke, double phase) {
  const double cx = box.left + box.Width() / 2.0 - 0.5, cy = box.top + box.Height() / 2.0 - 0.5;
  const double rad = std::min(box.Width(), box.Height()) / 2.0 - 3;
  dc.SetPen(rim, 2);
  dc.SetNullBrush();
  dc.Ellipse({int(cx - rad), int(cy - rad), int(cx + rad + 1), int(cy + rad + 1)});
  dc.SetPen(spoke, 2);
  for (int k = 0; k < 4; ++k) {
    const double a = phase + k * M_PI / 4;
    dc.MoveTo(int(std::lround(cx - std::cos(a) * (rad - 2))), int(std::lround(cy - std::sin(a) * (rad - 2))));
    dc.LineTo(int(std::lround(cx + std::cos(a) * (rad - 2))), int(std::lround(cy + std::sin(a) * (rad - 2))));
  }
}

Bitmap DrawButton(int w, int h, const ButtonArt& art, const Face& face, bool pressedLook, double wheelPhase) {
  Bitmap bmp(w, h, RGB(0, 0, 0));
  DeviceContext dc(bmp);
  const Rect all{0, 0, w, h};
  dc.FillSolidRect(all, face.edge);
  Gradient(dc, {1, 1, w - 1, h - 1}, face.top, face.bottom);
  // A bevel: light on the top-left for a raised face, on the bottom-right when pushed in.
  if (pressedLook) {
    dc.FillSolidRect({1, h - 2, w - 1, h - 1}, face.light);
    dc.FillSolidRect({w - 2, 1, w - 1, h - 1}, face.light);
  } else {
    dc.FillSolidRect({1, 1, w - 1, 2}, face.light);
    dc.FillSolidRect({1, 1, 2, h - 1}, face.light);
  }
  const int shift = pressedLook ? 1 : 0;
  const Rect inner{2 + shift, 2 + shift, w - 2 + shift, h - 2 + shift};
  switch (art.glyph) {
    case Glyph::Text: {
      const int px = h >= 24 ? 11 : (h >= 20 ? 10 : 9);
      const bool arrow = art.label.size() > 1 && static_cast<unsigned char>(art.label[0]) >= 0xE2;
      dc.SelectFont(LabelFont(arrow ? h - 6 : px));
      dc.SetBkMode(plat::TRANSPARENT);
      dc.SetTextColor(face.text);
      dc.DrawText(art.label, inner, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
      break;
    }
    case Glyph::Wheel:
      DrawWheel(dc, inner, face.text, face.text, wheelPhase);
      break;
    default: {
      static const std::map<Glyph, std::pair<int, int>> grids = {
          {Glyph::Grid1, {1, 0}},  {Glyph::Grid4, {2, 0}},  {Glyph::Grid7, {3, 2}}, {Glyph::Grid9, {3, 0}},
          {Glyph::Grid10, {4, 3}}, {Glyph::Grid13, {4, 2}}, {Glyph::Grid16, {4, 0}}};
      const auto [n, big] = grids.at(art.glyph);
      DrawGrid(dc, inner, n, face.text, big);
    }
  }
  return bmp;
}

// The button sections of the live window: where each is placed and what it shows.
struct ButtonSpec {
  std::string section, posSection, posKey;
  ButtonArt art;
};

std::vector<ButtonSpec> LiveButtons() {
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
  for (int n = 1; n <= 16; ++n)
    b.push_back({"BTN_CH" + std::to_string(n), "CH POS", "POS_CH" + std::to_string(n), {std::to_string(n)}});
  return b;
}

// "<x><y><w><h>" as the skin reader reads it.
Rect ReadRect(const fs::path& ini, std::string_view section, std::string_view key) {
  const std::string v = plat::GetProfileString(ini, section, key, "EMPTY");
  int n[4] = {0, 0, 0, 0};
  int i = 0;
  for (std::size_t p = 0; p < v.size() && i < 4;) {
    p = v.find_first_not_of("<>", p);
    if (p == std::string::npos) break;
    n[i++] = std::atoi(v.c_str() + p);
    p = v.find_first_of("<>", p);
  }
  return Rect::XYWH(n[0], n[1], n[2], n[3]);
}

fs::path OutPath(const fs::path& root, std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return root / name;
}

bool Save(const Bitmap& bmp, const fs::path& path, std::set<fs::path>& written) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (!bmp.SaveBmp(path)) {
    std::fprintf(stderr, "skin_generator: cannot write %s\n", path.c_str());
    return false;
  }
  written.insert(path.lexically_normal());
  return true;
}

// The title strip's shading, so the logo sits on it without a seam.
constexpr COLORREF kStripTop = RGB(40, 44, 52), kStripBottom = RGB(26, 28, 33);

// `y0` and `stripHeight` place the logo on the strip's gradient.
Bitmap DrawLogo(int w, int h, bool large, int y0 = 0, int stripHeight = 0) {
  Bitmap bmp(w, h, kStripTop);
  DeviceContext dc(bmp);
  if (stripHeight > 1)
    Gradient(dc, {0, 0, w, h}, Mix(kStripTop, kStripBottom, double(y0) / (stripHeight - 1)),
             Mix(kStripTop, kStripBottom, double(y0 + h - 1) / (stripHeight - 1)));
  else
    Gradient(dc, {0, 0, w, h}, kStripTop, kStripBottom);
  // A lens mark: rings in the accent colour.
  const int d = h - 6;
  dc.SetNullBrush();
  dc.SetPen(kAccent, 2);
  dc.Ellipse({3, 3, 3 + d, 3 + d});
  dc.SetPen(kAccentDeep, 2);
  dc.Ellipse({3 + d / 4, 3 + d / 4, 3 + d - d / 4, 3 + d - d / 4});
  dc.SetBrush(kAccent);
  dc.SetPen(kAccent, 1);
  dc.Ellipse({3 + d / 2 - 2, 3 + d / 2 - 2, 3 + d / 2 + 2, 3 + d / 2 + 2});
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SelectFont(LabelFont(large ? h / 2 : h / 2 + 1));
  dc.SetTextColor(RGB(236, 240, 246));
  const int tx = d + 10;
  dc.DrawText("CORVANE", Rect{tx, 0, w, h * 2 / 3}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
  dc.SelectFont(LabelFont(std::max(7, h / 4), false));
  dc.SetTextColor(kAccent);
  dc.DrawText(large ? "NETWORK DVR PLAYBACK" : "NETWORK DVR VIEWER", Rect{tx + 1, h * 3 / 5, w, h},
              plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
  return bmp;
}

Rect Union(const std::vector<Rect>& rs) {
  Rect u{0, 0, 0, 0};
  bool first = true;
  for (const Rect& r : rs) {
    if (r.IsEmpty()) continue;
    if (first) { u = r; first = false; continue; }
    u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
  }
  return u;
}

// Caption above a group of controls, within the group's width.
void GroupCaption(DeviceContext& dc, const Rect& group, std::string_view text) {
  if (group.IsEmpty()) return;
  Caption(dc, text, {group.left, group.top - 14, group.right, group.top - 2});
}

Bitmap DrawLiveBackground(const fs::path& ini, int w, int h) {
  Bitmap bmp(w, h, kWindowBottom);
  DeviceContext dc(bmp);
  Gradient(dc, {0, 0, w, h}, kWindowTop, kWindowBottom);
  const Rect area = ReadRect(ini, "MAIN POS", "POS_OVERLAY_TERM");
  // Title strip and the bottom control strip.
  Gradient(dc, {0, 0, w, std::max(0, area.top - 4)}, kStripTop, kStripBottom);
  dc.FillSolidRect({0, std::max(0, area.top - 5), w, std::max(0, area.top - 4)}, kAccentDeep);
  dc.FrameRect({0, 0, w, h}, RGB(70, 76, 88));
  // The picture area: black, framed, each tile waiting for a picture.
  if (!area.IsEmpty()) {
    dc.FillSolidRect(area, RGB(0, 0, 0));
    dc.FrameRect({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1}, kPanelEdge);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(LabelFont(28));
    dc.SetTextColor(RGB(22, 26, 32));
    dc.DrawText("CORVANE", area, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  }
  // Dark insets behind every text the view draws.
  const char* texts[] = {"POS_SYS_DATE", "POS_SYS_TIME", "POS_CUR_STATUS", "POS_IMG_QUALITY",
                         "POS_IMG_FRAME", "POS_REC_PERCENT", "POS_PLAY_PERCENT"};
  for (const char* k : texts) {
    const Rect r = ReadRect(ini, "IMAGE INFO POS", k);
    if (!r.IsEmpty()) Inset(dc, r);
  }
  const Rect cam = ReadRect(ini, "PTZ POS", "POS_PTZ_CH");
  if (!cam.IsEmpty()) Inset(dc, cam);
  const Rect status = ReadRect(ini, "IMAGE INFO POS", "POS_CUR_STATUS");
  const Rect rec = ReadRect(ini, "IMAGE INFO POS", "POS_REC_PERCENT");
  if (!status.IsEmpty()) Caption(dc, "STATUS", {status.left, status.bottom + 2, status.right, status.bottom + 14}, plat::DT_LEFT);
  const Rect play = ReadRect(ini, "IMAGE INFO POS", "POS_PLAY_PERCENT");
  if (!rec.IsEmpty() && !play.IsEmpty())
    Caption(dc, "RECORDED / PLAYED", {play.right + 8, rec.top, w - 4, rec.bottom}, plat::DT_LEFT);
  // Captions of the control groups of the side column.
  auto rects = [&](const char* section, std::vector<const char*> keys) {
    std::vector<Rect> out;
    for (const char* k : keys) out.push_back(ReadRect(ini, section, k));
    return Union(out);
  };
  const Rect ptz = rects("PTZ POS", {"POS_PTZ_CH_MINUS", "POS_PTZ_CH_PLUS", "POS_PTZ_CH"});
  GroupCaption(dc, ptz, "PTZ CAMERA");
  const Rect pad = rects("PTZ POS", {"POS_PTZ_90", "POS_PTZ_270", "POS_PTZ_0", "POS_PTZ_180"});
  if (!pad.IsEmpty()) {
    // The hub between the direction buttons.
    const int cx = (pad.left + pad.right) / 2, cy = (pad.top + pad.bottom) / 2;
    dc.SetPen(kPanelEdge, 1);
    dc.SetBrush(kPanel);
    dc.Ellipse({cx - 8, cy - 8, cx + 8, cy + 8});
    dc.SetBrush(kAccentDeep);
    dc.Ellipse({cx - 3, cy - 3, cx + 3, cy + 3});
  }
  GroupCaption(dc, rects("PTZ POS", {"POS_PTZ_ZOOM_IN", "POS_PTZ_ZOOM_OUT"}), "ZOOM");
  GroupCaption(dc, rects("PTZ POS", {"POS_PTZ_FOCUS_IN", "POS_PTZ_FOCUS_OUT"}), "FOCUS");
  GroupCaption(dc, rects("MODE POS", {"POS_MODE1", "POS_MODE4"}), "SCREEN");
  GroupCaption(dc, rects("CH POS", {"POS_CH1", "POS_CH2"}), "CHANNEL");
  // A line under the bottom buttons naming the double click.
  const Rect connect = ReadRect(ini, "MAIN POS", "POS_CONNECT");
  const Rect setting = ReadRect(ini, "MAIN POS", "POS_SETTING");
  if (!connect.IsEmpty() && !setting.IsEmpty())
    Caption(dc, "Double-click a picture to enlarge it, again to return.",
            {connect.left, connect.bottom + 10, setting.right, connect.bottom + 26}, plat::DT_LEFT);
  return bmp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: skin_generator <res.ini> <output folder>\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  plat::Application app(argc, argv);
  const fs::path ini = argv[1];
  const fs::path out = argv[2];
  if (!fs::exists(ini)) {
    std::fprintf(stderr, "skin_generator: %s not found\n", ini.c_str());
    return 1;
  }
  std::set<fs::path> written;
  bool ok = true;

  const Rect skin = ReadRect(ini, "MAIN POS", "POS_LIVE_SKIN");
  const std::string bg = plat::GetProfileString(ini, "MAIN", "LIVE_SKIN", "EMPTY");
  if (bg != "EMPTY" && !skin.IsEmpty()) ok &= Save(DrawLiveBackground(ini, skin.Width(), skin.Height()), OutPath(out, bg), written);

  for (const ButtonSpec& b : LiveButtons()) {
    const Rect r = ReadRect(ini, b.posSection, b.posKey);
    if (r.IsEmpty()) continue;
    struct Image {
      const char* key;
      const Face& face;
      bool pressed;
      double phase;
    };
    const Image images[] = {{"NORMAL", kNormal, false, 0.0},
                            {"DOWN", kDown, true, M_PI / 8},
                            {"DISABLE", kDisabled, false, 0.0},
                            {"DNCHECK", kOnAgain, true, M_PI / 8}};
    for (const Image& im : images) {
      const std::string name = plat::GetProfileString(ini, b.section, im.key, "EMPTY");
      if (name == "EMPTY") continue;
      ok &= Save(DrawButton(r.Width(), r.Height(), b.art, im.face, im.pressed, im.phase), OutPath(out, name), written);
    }
  }

  const Rect logo = ReadRect(ini, "MAIN POS", "POS_LOGO");
  const int strip = std::max(0, ReadRect(ini, "MAIN POS", "POS_OVERLAY_TERM").top - 4);
  ok &= Save(DrawLogo(logo.IsEmpty() ? 160 : logo.Width(), logo.IsEmpty() ? 28 : logo.Height(), false, logo.top, strip),
             out / "logo" / "slogo.bmp", written);
  ok &= Save(DrawLogo(200, 36, true), out / "logo" / "blogo.bmp", written);

  // Any other bitmap the file names gets a plain face, so nothing it names is missing.
  for (const std::string& section : plat::ProfileFile(ini).SectionNames()) {
    for (const auto& [key, value] : plat::ProfileFile(ini).Section(section)) {
      if (value.size() < 4) continue;
      std::string ext = value.substr(value.size() - 4);
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".bmp") continue;
      const fs::path p = OutPath(out, value).lexically_normal();
      if (written.count(p)) continue;
      std::fprintf(stderr, "skin_generator: no drawing for [%s] %s, writing a plain face\n", section.c_str(),
                   key.c_str());
      ok &= Save(DrawButton(48, 24, {section}, key == "DISABLE" ? kDisabled : key == "DOWN" ? kDown : kNormal,
                            key == "DOWN", 0),
                 p, written);
    }
  }
  return ok ? 0 : 1;
}
