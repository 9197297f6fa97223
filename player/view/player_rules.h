// The player's decisions as plain functions, apart from its window: the
// command-line rule, skin rectangles, the tile grid, pages, steps, the
// space bar, tool tips, the quality caption and the clock.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace player {

// The text after the program name: the arguments joined by blanks, every
// double quote removed, at most 127 characters.
std::string CommandLineText(const std::vector<std::string>& argsAfterProgram);
// Only names ending in ".RQZ" exactly (upper case) are opened.
bool IsBackupFileName(std::string_view text);

// Makes `folder` (an existing folder is fine): "" when it stands, else the
// words for the user, naming the folder and why it could not be made.
std::string MakeFolder(const std::filesystem::path& folder);
// Why `file` cannot be written, in the system's words.
std::string WriteProblem(const std::filesystem::path& file);

// "<x><y><w><h>": split at every "<" and ">", missing or non-numeric
// numbers read 0; PAL moves the rectangle 104 pixels down.
plat::Rect ParsePlayerRect(std::string_view value, bool pal);

// The 16 tile rectangles of the n x n grid over the video area whose
// top-left is `origin`; with `halfSingle` the single tile is the centred
// half-size one. An n outside 1..4 gives no tiles.
std::array<plat::Rect, 16> TileRects(int n, plat::Point origin, int videoWidth, int videoHeight, bool halfSingle);

// The last page index the page buttons reach for n x n tiles (0 for an n
// outside 1..4).
int LastPage(int n, int channelCount);
struct PageDisplay {
  int pageStart = 0;
  int pageIndex = 0;
  bool prevEnabled = false;
  bool nextEnabled = false;
};
PageDisplay ComputePageDisplay(int n, int pageStart, int channelCount);
// The nearest page before (next false) or after `page` with a seen channel;
// -1 when there is none.
int FindSeenPage(bool next, int page, int n, std::uint32_t seenMask, int channelCount);
// The first seen channel below `channelCount`, or -1.
int FirstSeenChannel(std::uint32_t seenMask, int channelCount);

// Page buttons after a channel button picked channel k.
struct ChannelPageButtons {
  bool change = false;  // false: the buttons keep their state
  bool prevEnabled = false;
  bool nextEnabled = false;
};
ChannelPageButtons ChannelButtonPages(int k, int channelCount);

constexpr int kSpeedSteps = 7;
constexpr int kDelaySteps = 6;
std::string_view SpeedText(int speedIndex);
// The delay text of a frame-stream index 1..6, or a group index 0..5.
// The delay steps' text; `firstIndex` is the engine's lowest delay index.
std::string_view DelayText(int delayIndex, int firstIndex);
int StepIndex(int index, bool up, int lo, int hi);

// The space bar: which play button it presses (0: none) and the button a
// later space resumes with.
struct SpaceAction {
  int button = 0;
  int resume = 0;
};
SpaceAction SpaceBarAction(int playState, int resumeButton);

// Tool tips: the keys in table order, and a control's index into them.
extern const std::array<std::string_view, 24> kToolTipKeys;
int ToolTipIndex(int controlId);
// The text shown: at most 79 characters.
std::string ToolTipText(std::string_view text);

// "FINE@720*480" and the like; empty for an unknown quality byte.
std::string QualityCaption(std::uint32_t pictureFlags, bool pal);

// The twelve-hour clock: hour 0..11, and whether the PM glyph shows.
struct ClockFace {
  int hour12 = 0;
  bool pm = false;
};
ClockFace ClockFaceOf(int hour);
// The engine's seek position (0..range) of a press or release at pixel
// `released` of a slider `width` wide: the thumb's left edge it puts there,
// the thumb centred on the pointer, scaled from the thumb's travel.
int SliderSeekPosition(int released, int width, int thumbWidth, int range);
// What the clock draws, wherever the skin puts its cells (hour, colon 1,
// minute, second, colon 2, AM/PM): the union of the six, the two digits of
// hour, minute and second each as wide as two hour cells.
plat::Rect ClockArea(const std::array<plat::Rect, 6>& cells);

// "DATE : %02d / %02d / %02d" and "TIME : %02d : %02d : %02d", or the dashes.
std::string PanelDateText(bool valid, int year, int month, int day);
std::string PanelTimeText(bool valid, int hour, int minute, int second);
// "%02d/%02d/%02d  %02d:%02d:%02d        " of a tile's record time.
std::string TileTimeText(int year, int month, int day, int hour, int minute, int second);

// The source rectangle a tile picture is stretched from, trimmed by the
// recorder kind, and where it lands in the tile; false: nothing is drawn.
struct TileStretch {
  plat::Rect source;  // x, y, width, height as left, top, right, bottom = x + width, y + height
  int destTop = 0;
};
bool TileStretchFor(std::uint32_t modelCode, int x, int y, int width, int height, TileStretch& out);

}  // namespace player
