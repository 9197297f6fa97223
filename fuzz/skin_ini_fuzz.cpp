// The skin INI reader on any file: every string it hands out is at most 259
// characters, a missing key reads "EMPTY", and a rectangle of any text is
// read without overflow.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

using fuzzing::Check;

namespace {
constexpr std::size_t kMaxSections = 4, kMaxKeys = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plat::Rect whole = kit::ParseSkinRect(text);
  (void)whole;

  const auto path = fuzzing::WriteScratchFile("skin.ini", {data, size});
  kit::CSkinIniReader reader;
  reader.Open(path);
  Check(reader.IsOpen());
  std::string value;
  Check(reader.ReadString("no]section", "POS_LOGO", value) == 1 && value == "EMPTY");

  const plat::ProfileFile file(path);
  const auto sections = file.SectionNames();
  for (std::size_t i = 0; i < sections.size() && i < kMaxSections; ++i) {
    const auto entries = file.Section(sections[i]);
    for (std::size_t k = 0; k < entries.size() && k < kMaxKeys; ++k) {
      Check(reader.ReadString(sections[i], entries[k].first, value) == 1);
      Check(plat::Utf16Length(value) <= 259);
      (void)reader.ReadRect(sections[i], entries[k].first);
    }
  }
  return 0;
}
