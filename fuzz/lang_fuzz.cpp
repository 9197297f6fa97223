// The language file on any bytes: every text is at most 259 characters, and
// a key the file lacks gives the built-in text.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/lang.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

using fuzzing::Check;

namespace {
constexpr std::size_t kMaxSections = 4, kMaxKeys = 4;
}  // namespace

// Input: a byte (UTF-16LE mark or not), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto path = fuzzing::WriteScratchFile("lang.ini", {data + 1, size - 1}, data[0] & 1 ? "\xFF\xFE" : "");
  // No key holds "=": the built-in text, from any file and from the program's own.
  Check(kit::ReadLangString(path, "MAIN", "no=key", "Built-in") == "Built-in");
  Check(kit::ReadLangString("MAIN", "no=key", "Built-in") == "Built-in");
  const plat::ProfileFile file(path);
  const auto sections = file.SectionNames();
  for (std::size_t i = 0; i < sections.size() && i < kMaxSections; ++i) {
    const auto entries = file.Section(sections[i]);
    for (std::size_t k = 0; k < entries.size() && k < kMaxKeys; ++k) {
      const std::string text = kit::ReadLangString(path, sections[i], entries[k].first, "Built-in");
      Check(plat::Utf16Length(text) <= 259);
    }
  }
  return 0;
}
