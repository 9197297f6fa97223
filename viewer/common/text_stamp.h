// Outlined white text over pictures: black at the four diagonal neighbours,
// then white on top. Captures and exports put the same text on frame after
// frame, so a stamp is drawn once into a layer and blended from then on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace plat {
class DeviceContext;
}

namespace viewer {

// Draws `text` outlined in the context's font and background mode, its top
// left at (x, y).
void OutlinedText(plat::DeviceContext& dc, int x, int y, std::string_view text);

// The pixels a stamp goes on: 3 or 4 bytes a pixel (blue, green, red
// first); `height` rows of the picture from row `firstRow` (counted from the
// picture's top, so a band of a picture can be stamped), row firstRow + i
// starting at top + i * step.
struct StampTarget {
  std::uint8_t* top = nullptr;
  std::ptrdiff_t step = 0;  // negative for bottom-up rows
  int bytesPerPixel = 3, width = 0, height = 0;
  int firstRow = 0;
};
// A bottom-up 24-bit picture, rows padded to 4 bytes.
StampTarget BottomUp24(std::uint8_t* picture, int width, int height);
StampTarget TargetOf(plat::Bitmap& bitmap);

// An outlined text in bold Arial of `fontHeight` pixels, as a layer one
// pixel larger than the text all round.
struct TextStamp {
  std::string text;
  int fontHeight = 0;
  int firstCharWidth = 0;  // of the text's first character
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  // how much of each layer pixel the stamp covers
  std::vector<std::uint8_t> grey;   // its grey there, times the alpha
  struct Span {
    int first = 0, end = 0;  // the columns of a layer row the stamp covers at all
  };
  std::vector<Span> spans;
};

// The stamp of `text`, drawn on first use; each thread keeps the last few,
// so a reference stays good until several other texts have been asked for.
const TextStamp& StampOf(std::string_view text, int fontHeight);

// Where a stamp set at the right edge of a picture `width` wide starts:
// its length less one, in widths of its first character, in from the edge,
// as the captures and the export place the record time.
inline int RightEdgeX(const TextStamp& stamp, int width) {
  return width - int(stamp.text.size() - 1) * stamp.firstCharWidth;
}

// Blends `stamp` as OutlinedText would draw its text with its top left at
// (x, y); what falls outside the target is left out.
void BlendStamp(const StampTarget& target, const TextStamp& stamp, int x, int y);

}  // namespace viewer
