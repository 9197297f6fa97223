/*
 * Draws the bitmaps of a skin in memory and writes them out, taking sizes and file names from the
 * skin's INI file. ReadRect turns an INI value into a rectangle, the drawing functions paint a
 * Bitmap through a DeviceContext, and OutPath and Save put it on disk. Layers are painted back to
 * front, so the order of calls within a drawing matters. The set `written` is the state shared
 * between the savers: Save adds to it, and SavePlainFaces reads it to find what still lacks a
 * picture, so that function has to run last.
 */
#include "skins/generator/art.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/core/profile.h"

namespace skinart {

plat::Font LabelFont(int px, bool bold) {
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
  // Dividing by h - 1 lets the last row reach `bottom` exactly: five rows use 0, 0.25, 0.5, 0.75
  // and 1. A single row would divide by zero, so it takes `top`.
  for (int y = 0; y < h; ++y)
    dc.FillSolidRect({r.left, r.top + y, r.right, r.top + y + 1}, Mix(top, bottom, h > 1 ? double(y) / (h - 1) : 0));
}

void Inset(DeviceContext& dc, const Rect& r) {
  dc.FillSolidRect(r, kPanel);
  // The frame lies one pixel outside `r`, so the panel keeps its full size but needs a free pixel
  // around it.
  dc.FrameRect({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kPanelEdge);
}

void Caption(DeviceContext& dc, std::string_view text, const Rect& r, unsigned align) {
  dc.SelectFont(LabelFont(9));
  dc.SetBkMode(plat::TRANSPARENT);
  dc.SetTextColor(kCaption);
  dc.DrawText(text, r, align | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void DrawGrid(DeviceContext& dc, const Rect& box, int n, COLORREF c, int big = 0) {
  // `big`: cells of the top-left corner merged into one, as in the 7-, 10- and 13-tile layouts.
  const int side = std::min(box.Width(), box.Height()) - 8;
  const int x0 = box.left + (box.Width() - side) / 2, y0 = box.top + (box.Height() - side) / 2;
  dc.SetPen(c, 1);
  dc.SetNullBrush();
  dc.Rectangle({x0, y0, x0 + side, y0 + side});
  for (int i = 1; i < n; ++i) {
    // Multiplying before dividing keeps rounding errors from adding up: side 22 with n = 4 puts
    // the lines at 5, 11 and 16.
    const int p = side * i / n;
    const int skip = (i < big) ? side * big / n : 0;
    dc.MoveTo(x0 + p, y0 + skip);
    dc.LineTo(x0 + p, y0 + side);
    dc.MoveTo(x0 + skip, y0 + p);
    dc.LineTo(x0 + side, y0 + p);
  }
}

void DrawWheel(DeviceContext& dc, const Rect& box, COLORREF rim, COLORREF spoke, double phase) {
  // The half pixel puts the centre between the two middle pixels of an even box: 9.5 for pixels 0
  // to 19.
  const double cx = box.left + box.Width() / 2.0 - 0.5, cy = box.top + box.Height() / 2.0 - 0.5;
  const double rad = std::min(box.Width(), box.Height()) / 2.0 - 3;
  dc.SetPen(rim, 2);
  dc.SetNullBrush();
  dc.Ellipse({int(cx - rad), int(cy - rad), int(cx + rad + 1), int(cy + rad + 1)});
  dc.SetPen(spoke, 2);
  // Each stroke is a whole diameter, so four strokes 45 degrees apart make eight spokes. The
  // pattern repeats every M_PI / 4, and a phase of M_PI / 8 therefore gives the largest visible
  // turn.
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
    // Half the column's height, falling from h / 2 at the base towards zero at the tip. For w = 6
    // and h = 8 it is 4 at the base and 48 * 3 / 72 style rounding never applies, as the division
    // is done once, at the end.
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
  // Leaves five pixels above and below, but never goes under four pixels of height. A box 20 high
  // gives h = 10, triangles 7 wide and bars 2 wide.
  const int h = std::max(4, box.Height() - 10);
  const int tri = h * 3 / 4, bar = std::max(2, h / 4), gap = g == Glyph::Pause ? bar : 1;
  int total = 0;
  for (Part p : parts) total += (p == Bar ? bar : tri) + gap;
  // The loop counted a gap after the last part too; without this the symbol would sit left of
  // centre. Two triangles of 7 with a gap of 1 make 15.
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
  // Moves the whole content one pixel right and down without resizing it, so a pushed face seems
  // to sink.
  const int shift = pressedLook ? 1 : 0;
  const Rect inner{2 + shift, 2 + shift, w - 2 + shift, h - 2 + shift};
  switch (art.glyph) {
    case Glyph::Text: {
      const int px = h >= 24 ? 11 : (h >= 20 ? 10 : 9);
      // A first byte of 0xE2 or more starts a UTF-8 character from U+2000 upwards, which includes
      // the arrows; such labels are sized from the button's height. The cast matters because a
      // signed char would never compare as that large.
      const bool arrow = art.label.size() > 1 && static_cast<unsigned char>(art.label[0]) >= 0xE2;
      dc.SelectFont(LabelFont(arrow ? h - 6 : px));
      dc.SetBkMode(plat::TRANSPARENT);
      dc.SetTextColor(face.text);
      dc.DrawText(art.label, inner, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
      break;
    }
    case Glyph::Wheel: DrawWheel(dc, inner, face.text, face.text, wheelPhase); break;
    case Glyph::Play:
    case Glyph::Back:
    case Glyph::FastForward:
    case Glyph::Rewind:
    case Glyph::Pause:
    case Glyph::ToStart:
    case Glyph::ToEnd: DrawTransport(dc, inner, art.glyph, face.text); break;
    default: {
      // Each pair holds the cells per side and the size of the merged corner, 0 for none.
      static const std::map<Glyph, std::pair<int, int>> grids = {
          {Glyph::Grid1, {1, 0}},  {Glyph::Grid4, {2, 0}},  {Glyph::Grid7, {3, 2}}, {Glyph::Grid9, {3, 0}},
          {Glyph::Grid10, {4, 3}}, {Glyph::Grid13, {4, 2}}, {Glyph::Grid16, {4, 0}}};
      // at() throws for a glyph that is not in the table, so a new Glyph value needs an entry here
      // or its own case above.
      const auto [n, big] = grids.at(art.glyph);
      DrawGrid(dc, inner, n, face.text, big);
    }
  }
  return bmp;
}

bool SaveButtons(const fs::path& ini, const fs::path& out, const std::vector<ButtonSpec>& buttons,
                 std::set<fs::path>& written) {
  bool ok = true;
  for (const ButtonSpec& b : buttons) {
    const Rect r = ReadRect(ini, b.posSection, b.posKey);
    // A missing position key reads as a rectangle of zero size, which leaves the button out.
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
      // Save runs whatever `ok` already holds, so one failed image does not stop the rest.
      ok &= Save(DrawButton(r.Width(), r.Height(), b.art, im.face, im.pressed, im.phase), OutPath(out, name), written);
    }
  }
  return ok;
}

bool SavePlainFaces(const fs::path& ini, const fs::path& out, std::set<fs::path>& written) {
  bool ok = true;
  for (const std::string& section : plat::ProfileFile(ini).SectionNames()) {
    for (const auto& [key, value] : plat::ProfileFile(ini).Section(section)) {
      if (value.size() < 4) continue;
      std::string ext = value.substr(value.size() - 4);
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".bmp") continue;
      // Normalised in the same way as in Save, otherwise two spellings of one path would not match
      // in the set.
      const fs::path p = OutPath(out, value).lexically_normal();
      // Also covers a bitmap named by several keys: the first one decides its face. A file whose
      // write failed is not in the set and is tried again.
      if (written.count(p)) continue;
      std::fprintf(stderr, "skin_generator: no drawing for [%s] %s, writing a plain face\n", section.c_str(),
                   key.c_str());
      // No rectangle is looked up for these, hence the fixed size; the section name becomes the
      // label.
      ok &= Save(DrawButton(48, 24, {section},
                            key == "DISABLE" ? kDisabled
                            : key == "DOWN"  ? kDown
                                             : kNormal,
                            key == "DOWN", 0),
                 p, written);
    }
  }
  return ok;
}

// "<x><y><w><h>" as the skin reader reads it.
Rect ReadRect(const fs::path& ini, std::string_view section, std::string_view key) {
  const std::string v = plat::GetProfileString(ini, section, key, "EMPTY");
  int n[4] = {0, 0, 0, 0};
  int i = 0;
  // Brackets act only as separators and atoi stops at the next one, so "<8><40><720><480>" gives
  // 8, 40, 720, 480. Numbers that are absent stay 0, and text such as "EMPTY" also reads as 0.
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
  // The error code is not examined; a folder that could not be made shows up as a failed SaveBmp.
  fs::create_directories(path.parent_path(), ec);
  if (!bmp.SaveBmp(path)) {
    std::fprintf(stderr, "skin_generator: cannot write %s\n", path.c_str());
    return false;
  }
  // Recorded only after a successful write, since SavePlainFaces takes an entry to mean the file
  // exists.
  written.insert(path.lexically_normal());
  return true;
}

// `y0` and `stripHeight` place the logo on the strip's gradient.
Bitmap DrawLogo(int w, int h, std::string_view title, std::string_view subtitle, bool large, int y0, int stripHeight) {
  Bitmap bmp(w, h, kStripTop);
  DeviceContext dc(bmp);
  // Picks the strip's colours at the logo's first and last rows, so the two gradients meet. With
  // y0 = 6, h = 34 and a strip of 40, the blend runs from 6/39 to 39/39. A height of 0 or 1 gives
  // no usable divisor and falls back to the full gradient.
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
  dc.DrawText(title, Rect{tx, 0, w, h * 2 / 3}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
  dc.SelectFont(LabelFont(std::max(7, h / 4), false));
  dc.SetTextColor(kAccent);
  dc.DrawText(subtitle, Rect{tx + 1, h * 3 / 5, w, h}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
  return bmp;
}

Rect Union(const std::vector<Rect>& rs) {
  Rect u{0, 0, 0, 0};
  bool first = true;
  for (const Rect& r : rs) {
    // Skipping empty rectangles keeps a missing key from stretching the union to the origin. If
    // none is left, the result is empty, which callers test for.
    if (r.IsEmpty()) continue;
    if (first) {
      u = r;
      first = false;
      continue;
    }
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
  // The strip ends four pixels above the pictures and its last row is then covered by the accent
  // line: area.top = 44 gives rows 0 to 39, with the line on 39. The max keeps the edges from
  // going negative when the area starts near the top.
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
  // Missing keys need no check because Union drops them; naming the outermost controls is enough
  // to span a group.
  for (const char* k : keys) out.push_back(ReadRect(ini, section, k));
  return Union(out);
}

}  // namespace skinart
