// PTZ command files on any bytes: the reading stays inside the table, and
// every slot it leaves sends 0 to 32 bytes under a name of at most 63
// characters.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/core/text.h"
#include "viewer/live/ptz_file.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzzing::WriteScratchFile("command.tl", {data, size});
  // On the heap, so that a write past the table is caught.
  auto table = std::make_unique<viewer::PtzCommandTable>();
  viewer::PtzFileReport report;
  Check(viewer::LoadPtzFile(path, *table, &report) == viewer::PtzFileStatus::kRead);
  Check(report.cameras <= 0xFFFFu);
  for (const auto& camera : *table)
    for (const auto& slot : camera) {
      Check(slot.length >= 0 && slot.length <= viewer::kPtzCommandBytes);
      Check(plat::Utf16Length(slot.name) <= std::size_t(viewer::kPtzNameChars));
    }
  return 0;
}
