// User PTZ command files on any bytes: at most 30 commands, each sending 0
// to 32 bytes under a name of at most 63 characters, and every command saved
// again reads back the same, alone and as a whole file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/text.h"
#include "viewer/setup/user_ptz_file.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzzing::WriteScratchFile("user.tl", {data, size});
  viewer::UserPtzReport report;
  const auto commands = viewer::LoadUserPtzFile(path, &report);
  Check(commands.has_value());
  Check(commands->size() <= std::size_t(viewer::kPtzSlotsPerCamera));
  std::string file;
  std::vector<const viewer::PtzCommandSlot*> saved;
  for (const auto& slot : *commands) {
    Check(slot.length >= 0 && slot.length <= viewer::kPtzCommandBytes);
    Check(plat::Utf16Length(slot.name) <= std::size_t(viewer::kPtzNameChars));
    // A name that holds no field separator or line end survives a save.
    if (slot.name.empty() || slot.name.find_first_of("/\r\n<>") != std::string::npos ||
        slot.name.find_first_not_of(" \t") == std::string::npos)
      continue;
    const std::string line = viewer::FormatUserPtzLine(slot.name, slot);
    const auto again = viewer::ParseUserPtzText(line);
    Check(again.size() == 1);
    Check(again[0].length == slot.length);
    for (int i = 0; i < slot.length; ++i) Check(again[0].bytes[std::size_t(i)] == slot.bytes[std::size_t(i)]);
    file += line;
    saved.push_back(&slot);
  }
  const auto copy = fuzzing::Scratch() / "saved.tl";
  Check(viewer::SaveUserPtzFile(copy, file));
  const auto back = viewer::LoadUserPtzFile(copy, nullptr);
  Check(back.has_value() && back->size() == saved.size());
  for (std::size_t k = 0; k < saved.size(); ++k) {
    Check((*back)[k].length == saved[k]->length);
    for (int i = 0; i < saved[k]->length; ++i)
      Check((*back)[k].bytes[std::size_t(i)] == saved[k]->bytes[std::size_t(i)]);
  }
  return 0;
}
