// The player's skin rectangle and command-line readers on any text: no
// overflow, PAL moves only the top and bottom, the command line stays
// within its 127 characters.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "player/player_rules.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plat::Rect ntsc = player::ParsePlayerRect(text, false);
  const plat::Rect pal = player::ParsePlayerRect(text, true);
  Check(pal.left == ntsc.left && pal.right == ntsc.right);
  Check(pal.top == ntsc.top + 104 && pal.bottom == ntsc.bottom + 104);
  const std::string line = player::CommandLineText({std::string(text)});
  Check(line.size() <= 127 && line.find('"') == std::string::npos);
  (void)player::IsBackupFileName(line);
  return 0;
}
