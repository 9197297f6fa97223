// The drawing kit of the skin generator: the palette, button faces, window
// bases and the reading of skin rectangles that every skin's drawing shares.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"

namespace skinart {

namespace fs = std::filesystem;
using plat::Bitmap;
using plat::COLORREF;
using plat::DeviceContext;
using plat::Rect;
using plat::RGB;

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

// The title strip's shading, so the logo sits on it without a seam.
constexpr COLORREF kStripTop = RGB(40, 44, 52), kStripBottom = RGB(26, 28, 33);

plat::Font LabelFont(int px, bool bold = true);
COLORREF Mix(COLORREF a, COLORREF b, double t);
void Gradient(DeviceContext& dc, const Rect& r, COLORREF top, COLORREF bottom);
void Inset(DeviceContext& dc, const Rect& r);
void Caption(DeviceContext& dc, std::string_view text, const Rect& r, unsigned align = plat::DT_CENTER);

// What a button shows on its face.
enum class Glyph {
  Text,
  Grid1,
  Grid4,
  Grid7,
  Grid9,
  Grid10,
  Grid13,
  Grid16,
  Wheel,
  // Transport symbols, drawn rather than set in a font so every face has them.
  Play,
  Back,
  FastForward,
  Rewind,
  Pause,
  ToStart,
  ToEnd
};

struct ButtonArt {
  std::string label;
  Glyph glyph = Glyph::Text;
};

Bitmap DrawButton(int w, int h, const ButtonArt& art, const Face& face, bool pressedLook, double wheelPhase);

// The button sections of the live window: where each is placed and what it shows.
struct ButtonSpec {
  std::string section, posSection, posKey;
  ButtonArt art;
};

// Draws the images of every button the file names (NORMAL, DOWN, DISABLE,
// DNCHECK) at the size of its rectangle.
bool SaveButtons(const fs::path& ini, const fs::path& out, const std::vector<ButtonSpec>& buttons,
                 std::set<fs::path>& written);
// A plain face for every other bitmap the file names, so nothing is missing.
bool SavePlainFaces(const fs::path& ini, const fs::path& out, std::set<fs::path>& written);

// "<x><y><w><h>" as the skin reader reads it.
Rect ReadRect(const fs::path& ini, std::string_view section, std::string_view key);
fs::path OutPath(const fs::path& root, std::string name);
bool Save(const Bitmap& bmp, const fs::path& path, std::set<fs::path>& written);

// `y0` and `stripHeight` place the logo on the strip's gradient.
Bitmap DrawLogo(int w, int h, std::string_view title, std::string_view subtitle, bool large, int y0 = 0,
                int stripHeight = 0);
Rect Union(const std::vector<Rect>& rs);
// Caption above a group of controls, within the group's width.
void GroupCaption(DeviceContext& dc, const Rect& group, std::string_view text);
// The face all windows share: shading, the title strip above the picture
// area with its accent line, the outer frame and the black, framed picture area.
void DrawWindowBase(DeviceContext& dc, int w, int h, const Rect& area);
// A dark inset behind each named text rectangle.
void InsetKeys(DeviceContext& dc, const fs::path& ini, const char* section, std::initializer_list<const char*> keys);
// The union of some keys' rectangles.
Rect KeysRect(const fs::path& ini, const char* section, std::initializer_list<const char*> keys);

// The skins: each draws every bitmap its file names below `out`.
bool GenerateViewerSkin(const fs::path& ini, const fs::path& out, std::set<fs::path>& written);
bool GeneratePlayerSkin(const fs::path& ini, const fs::path& out, std::set<fs::path>& written);

}  // namespace skinart
