// The player's rules on what skins, command lines and backup files give them:
// skin rectangles (PAL moves only the top and bottom), the command line
// (within its 127 characters), tool-tip texts, and the numbers a backup's
// records carry (channel counts, pages, times, quality bytes, model codes,
// slider pixels). None may overflow, index outside a table or grow a text
// past its size.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "player/view/player_rules.h"

using fuzzing::Check;

namespace {

// Numbers taken from the front of the input, zero once it runs out.
class Numbers {
 public:
  Numbers(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Next() {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(4, size_ - at_);
    std::memcpy(&v, data_ + at_, n);
    at_ += n;
    return int(v);
  }
  // Small values more often: most rules branch near zero.
  int Small() { return Next() % 40 - 4; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

void Rules(Numbers& in) {
  const int n = in.Small(), channels = in.Small(), page = in.Small();
  const auto tiles = player::TileRects(n, {in.Small(), in.Small()}, in.Next() % 2000, in.Next() % 2000, in.Next() & 1);
  (void)tiles;
  (void)player::LastPage(n, channels);
  (void)player::ComputePageDisplay(n, page, channels);
  const std::uint32_t seen = std::uint32_t(in.Next());
  (void)player::FindSeenPage(in.Next() & 1, page, n, seen, channels);
  const int first = player::FirstSeenChannel(seen, channels);
  Check(first == -1 || (first >= 0 && first < channels && (seen >> first) & 1));
  (void)player::ChannelButtonPages(in.Small(), channels);
  (void)player::SpeedText(in.Small());
  (void)player::DelayText(in.Small(), in.Next() & 1);
  (void)player::StepIndex(in.Small(), in.Next() & 1, in.Small(), in.Small());
  (void)player::SpaceBarAction(in.Small(), in.Small());
  (void)player::ToolTipIndex(in.Next());
  (void)player::QualityCaption(std::uint32_t(in.Next()), in.Next() & 1);
  (void)player::ClockFaceOf(in.Small());
  (void)player::SliderSeekPosition(in.Next() % 100000, in.Next() % 100000, in.Next() % 1000, in.Next() % 100000);
  std::array<plat::Rect, 6> cells{};
  for (auto& c : cells) c = {in.Small(), in.Small(), in.Small(), in.Small()};
  (void)player::ClockArea(cells);
  const bool valid = in.Next() & 1;
  (void)player::PanelDateText(valid, in.Next(), in.Next(), in.Next());
  (void)player::PanelTimeText(valid, in.Next(), in.Next(), in.Next());
  (void)player::TileTimeText(in.Next(), in.Next(), in.Next(), in.Next(), in.Next(), in.Next());
  player::TileStretch stretch;
  // A part of a picture: inside the largest picture a record can hold.
  (void)player::TileStretchFor(std::uint32_t(in.Next()), in.Next() % 5000, in.Next() % 5000, in.Next() % 5000,
                               in.Next() % 5000, stretch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plat::Rect ntsc = player::ParsePlayerRect(text, false);
  const plat::Rect pal = player::ParsePlayerRect(text, true);
  Check(pal.left == ntsc.left && pal.right == ntsc.right);
  Check(pal.top == ntsc.top + 104 && pal.bottom == ntsc.bottom + 104);
  const std::string line = player::CommandLineText({std::string(text)});
  Check(line.size() <= 127 && line.find('"') == std::string::npos);
  (void)player::IsBackupFileName(line);
  Check(player::ToolTipText(text).size() <= 79);
  Numbers numbers(data, size);
  Rules(numbers);
  return 0;
}
