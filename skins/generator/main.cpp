// Draws the default skin bitmaps of the viewer's live and playback windows at build time.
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
enum class Glyph {
  Text, Grid1, Grid4, Grid7, Grid9, Grid10, Grid13, Grid16, Wheel,
  // Transport symbols, drawn rather than set in a font so every face has them.
  Play, Back, FastForward, Rewind, Pause, ToStart, ToEnd
};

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

// A solid triangle in `box` pointing right (or left), one column at a time.
void FillTriangle(DeviceContext& dc, const Rect& box, bool right, COLORREF c) {
  const int w = box.Width(), h = box.Height();
  for (int i = 0; i < w; ++i) {
    const int from = right ? i : w - 1 - i;  // distance from the base
    const int half = (h * (w - from)) / (2 * w);
    const int cy = box.top + h / 2;
    dc.FillSolidRect({box.left + i, cy - half, box.left + i + 1, cy + half + (h & 1)}, c);
  }
}

// Bars and triangles of a transport symbol, centred in `box`.
void DrawTransport(DeviceContext& dc, const Rect& box, Glyph g, COLORREF c) {
  enum Part { Bar, Left, Right };
  std::vector<Part> parts;
  switch (g) {
    case Glyph::Play: parts = {Right}; break;
    case Glyph::Back: parts = {Left}; break;
    case Glyph::FastForward: parts = {Right, Right}; break;
    case Glyph::Rewind: parts = {Left, Left}; break;
    case Glyph::Pause: parts = {Bar, Bar}; break;
    case Glyph::ToStart: parts = {Bar, Left, Left}; break;
    case Glyph::ToEnd: parts = {Right, Right, Bar}; break;
    default: return;
  }
  const int h = std::max(4, box.Height() - 10);
  const int tri = h * 3 / 4, bar = std::max(2, h / 4), gap = g == Glyph::Pause ? bar : 1;
  int total = 0;
  for (Part p : parts) total += (p == Bar ? bar : tri) + gap;
  total -= gap;
  int x = box.left + (box.Width() - total) / 2;
  const int top = box.top + (box.Height() - h) / 2;
  for (Part p : parts) {
    const int pw = p == Bar ? bar : tri;
    if (p == Bar)
      dc.FillSolidRect({x, top, x + pw, top + h}, c);
    else
      FillTriangle(dc, {x, top, x + pw, top + h}, p == Right, c);
    x += pw + gap;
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
    case Glyph::Play:
    case Glyph::Back:
    case Glyph::FastForward:
    case Glyph::Rewind:
    case Glyph::Pause:
    case Glyph::ToStart:
    case Glyph::ToEnd:
      DrawTransport(dc, inner, art.glyph, face.text);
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

// The playback window's buttons, in the order the window sets them up.
std::vector<ButtonSpec> PlaybackButtons() {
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
  for (int n = 1; n <= 16; ++n)
    b.push_back({"BTN_PB_CH" + std::to_string(n), "PB CH POS", "POS_PB_CH" + std::to_string(n), {std::to_string(n)}});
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

// The face both windows share: shading, the title strip above the picture
// area with its accent line, the outer frame and the black, framed picture area.
void DrawWindowBase(DeviceContext& dc, int w, int h, const Rect& area) {
  Gradient(dc, {0, 0, w, h}, kWindowTop, kWindowBottom);
  Gradient(dc, {0, 0, w, std::max(0, area.top - 4)}, kStripTop, kStripBottom);
  dc.FillSolidRect({0, std::max(0, area.top - 5), w, std::max(0, area.top - 4)}, kAccentDeep);
  dc.FrameRect({0, 0, w, h}, RGB(70, 76, 88));
  if (!area.IsEmpty()) {
    dc.FillSolidRect(area, RGB(0, 0, 0));
    dc.FrameRect({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1}, kPanelEdge);
  }
}

// A dark inset behind each named text rectangle.
void InsetKeys(DeviceContext& dc, const fs::path& ini, const char* section, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    const Rect r = ReadRect(ini, section, k);
    if (!r.IsEmpty()) Inset(dc, r);
  }
}

// The union of some keys' rectangles.
Rect KeysRect(const fs::path& ini, const char* section, std::initializer_list<const char*> keys) {
  std::vector<Rect> out;
  for (const char* k : keys) out.push_back(ReadRect(ini, section, k));
  return Union(out);
}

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
  const Rect cam = ReadRect(ini, "PTZ POS", "POS_PTZ_CH");
  if (!cam.IsEmpty()) Inset(dc, cam);
  const Rect status = ReadRect(ini, "IMAGE INFO POS", "POS_CUR_STATUS");
  const Rect rec = ReadRect(ini, "IMAGE INFO POS", "POS_REC_PERCENT");
  if (!status.IsEmpty()) Caption(dc, "STATUS", {status.left, status.bottom + 2, status.right, status.bottom + 14}, plat::DT_LEFT);
  const Rect play = ReadRect(ini, "IMAGE INFO POS", "POS_PLAY_PERCENT");
  if (!rec.IsEmpty() && !play.IsEmpty())
    Caption(dc, "RECORDED / PLAYED", {play.right + 8, rec.top, w - 4, rec.bottom}, plat::DT_LEFT);
  // Captions of the control groups of the side column.
  const Rect ptz = KeysRect(ini, "PTZ POS", {"POS_PTZ_CH_MINUS", "POS_PTZ_CH_PLUS", "POS_PTZ_CH"});
  GroupCaption(dc, ptz, "PTZ CAMERA");
  const Rect pad = KeysRect(ini, "PTZ POS", {"POS_PTZ_90", "POS_PTZ_270", "POS_PTZ_0", "POS_PTZ_180"});
  if (!pad.IsEmpty()) {
    // The hub between the direction buttons.
    const int cx = (pad.left + pad.right) / 2, cy = (pad.top + pad.bottom) / 2;
    dc.SetPen(kPanelEdge, 1);
    dc.SetBrush(kPanel);
    dc.Ellipse({cx - 8, cy - 8, cx + 8, cy + 8});
    dc.SetBrush(kAccentDeep);
    dc.Ellipse({cx - 3, cy - 3, cx + 3, cy + 3});
  }
  GroupCaption(dc, KeysRect(ini, "PTZ POS", {"POS_PTZ_ZOOM_IN", "POS_PTZ_ZOOM_OUT"}), "ZOOM");
  GroupCaption(dc, KeysRect(ini, "PTZ POS", {"POS_PTZ_FOCUS_IN", "POS_PTZ_FOCUS_OUT"}), "FOCUS");
  GroupCaption(dc, KeysRect(ini, "MODE POS", {"POS_MODE1", "POS_MODE4"}), "SCREEN");
  GroupCaption(dc, KeysRect(ini, "CH POS", {"POS_CH1", "POS_CH2"}), "CHANNEL");
  // A line under the bottom buttons naming the double click.
  const Rect connect = ReadRect(ini, "MAIN POS", "POS_CONNECT");
  const Rect setting = ReadRect(ini, "MAIN POS", "POS_SETTING");
  if (!connect.IsEmpty() && !setting.IsEmpty())
    Caption(dc, "Double-click a picture to enlarge it, again to return.",
            {connect.left, connect.bottom + 10, setting.right, connect.bottom + 26}, plat::DT_LEFT);
  return bmp;
}

// The calendar control is this size whatever its key says.
constexpr int kCalendarWidth = 223, kCalendarHeight = 174;

Bitmap DrawPlaybackBackground(const fs::path& ini, int w, int h) {
  Bitmap bmp(w, h, kWindowBottom);
  DeviceContext dc(bmp);
  const Rect area = ReadRect(ini, "PB MAIN POS", "POS_PB_OVERLAY_TERM");
  DrawWindowBase(dc, w, h, area);
  // The sixteen tiles of the four-by-four layout, numbered, waiting for pictures.
  if (!area.IsEmpty()) {
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(LabelFont(std::max(9, area.Height() / 12)));
    dc.SetTextColor(RGB(26, 30, 37));
    for (int i = 0; i < 16; ++i) {
      const int c = i % 4, r = i / 4;
      const Rect tile{area.left + area.Width() * c / 4, area.top + area.Height() * r / 4,
                      area.left + area.Width() * (c + 1) / 4, area.top + area.Height() * (r + 1) / 4};
      dc.FrameRect(tile, RGB(16, 18, 22));
      dc.DrawText(std::to_string(i + 1), tile, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
  }
  // A sunken bed under the calendar.
  const Rect cal = ReadRect(ini, "PB MAIN POS", "POS_CALENDER");
  if (!cal.IsEmpty()) {
    const Rect bed = Rect::XYWH(cal.left, cal.top, kCalendarWidth, kCalendarHeight);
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
  const Rect column = ReadRect(ini, "PB MAIN POS", "POS_PB_PRINT");
  if (!pos.IsEmpty() && !column.IsEmpty() && pos.bottom + 8 < h - 4) {
    dc.SelectFont(LabelFont(9, false));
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

Bitmap DrawSliderTrack(int w, int h) {
  Bitmap bmp(w, h, kPanel);
  DeviceContext dc(bmp);
  Gradient(dc, {0, 0, w, h}, kWindowTop, kWindowBottom);
  const int groove = h * 2 / 3;
  dc.FillSolidRect({kThumbGrip - 1, groove - 2, kThumbGrip + kThumbTravel + 2, groove + 2}, kPanel);
  dc.FrameRect({kThumbGrip - 2, groove - 3, kThumbGrip + kThumbTravel + 3, groove + 3}, kPanelEdge);
  dc.SelectFont(LabelFont(8, false));
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kCaption);
  for (int hour = 0; hour <= 24; ++hour) {
    const int x = kThumbGrip + kThumbTravel * hour / 24;
    const bool major = hour % 3 == 0;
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

Bitmap DrawSliderThumb(int w, int h) {
  Bitmap bmp(w, h, kThumbKey);
  DeviceContext dc(bmp);
  const int groove = h * 2 / 3;
  const Rect body{1, groove - 9, w - 1, groove + 5};
  dc.FillSolidRect(body, kAccentDeep);
  dc.FillSolidRect({body.left + 1, body.top + 1, body.right - 1, body.bottom - 1}, kAccent);
  dc.FillSolidRect({w / 2, body.top + 2, w / 2 + 1, body.bottom - 2}, RGB(255, 255, 255));
  // A point under the body, on the groove.
  for (int i = 0; i < (w - 2) / 2; ++i)
    dc.FillSolidRect({1 + i, body.bottom + i, w - 1 - i, body.bottom + i + 1}, kAccent);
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

  const Rect pbWindow = ReadRect(ini, "PB MAIN POS", "POS_PLAYBACK_SKIN");
  const std::string pbBg = plat::GetProfileString(ini, "MAIN", "PLAYBACK_SKIN", "EMPTY");
  if (pbBg != "EMPTY" && !pbWindow.IsEmpty())
    ok &= Save(DrawPlaybackBackground(ini, pbWindow.Width(), pbWindow.Height()), OutPath(out, pbBg), written);
  const Rect slide = ReadRect(ini, "PB MAIN POS", "POS_SLIDE");
  const std::string track = plat::GetProfileString(ini, "MAIN", "SLIDERUP", "EMPTY");
  const std::string thumb = plat::GetProfileString(ini, "MAIN", "SLIDERDN", "EMPTY");
  if (!slide.IsEmpty() && track != "EMPTY")
    ok &= Save(DrawSliderTrack(slide.Width(), slide.Height()), OutPath(out, track), written);
  if (!slide.IsEmpty() && thumb != "EMPTY")
    ok &= Save(DrawSliderThumb(2 * kThumbGrip, slide.Height()), OutPath(out, thumb), written);

  std::vector<ButtonSpec> buttons = LiveButtons();
  for (ButtonSpec& b : PlaybackButtons()) buttons.push_back(std::move(b));
  for (const ButtonSpec& b : buttons) {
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
  const Rect pbLogo = ReadRect(ini, "PB MAIN POS", "POS_PB_LOGO");
  const int pbStrip = std::max(0, ReadRect(ini, "PB MAIN POS", "POS_PB_OVERLAY_TERM").top - 4);
  ok &= Save(DrawLogo(pbLogo.IsEmpty() ? 200 : pbLogo.Width(), pbLogo.IsEmpty() ? 36 : pbLogo.Height(), true,
                      pbLogo.top, pbStrip),
             out / "logo" / "blogo.bmp", written);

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
