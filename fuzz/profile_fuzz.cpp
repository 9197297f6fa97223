// Profile (INI) files of any bytes, 8-bit or UTF-16LE: every lookup keeps to
// the caller's size, and a write reads back as written, keeps the file's
// encoding and changes no value already there.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

using fuzzing::Check;

namespace {

constexpr std::size_t kSizes[] = {0, 1, 2, 5, 260};
// Bounds on what one input looks up, so every run is quick.
constexpr std::size_t kMaxSections = 4, kMaxKeys = 4;

std::string FirstBytes(const std::filesystem::path& file, std::size_t n) {
  std::ifstream f(file, std::ios::binary);
  std::string s(n, '\0');
  f.read(s.data(), std::streamsize(n));
  s.resize(std::size_t(f.gcount()));
  return s;
}

}  // namespace

// Input: a byte of settings (UTF-16LE mark, lookup size), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf16 = data[0] & 1;
  const std::size_t lookupSize = kSizes[(data[0] >> 1) % std::size(kSizes)];
  const auto path = fuzzing::WriteScratchFile("profile.ini", {data + 1, size - 1}, utf16 ? "\xFF\xFE" : "");
  plat::ProfileFile file(path);

  std::vector<std::pair<std::string, std::string>> seen;  // section, key
  const auto sections = file.SectionNames();
  for (std::size_t i = 0; i < sections.size() && i < kMaxSections; ++i) {
    const auto entries = file.Section(sections[i]);
    for (std::size_t k = 0; k < entries.size() && k < kMaxKeys; ++k) {
      const std::string v = file.GetString(sections[i], entries[k].first, "", lookupSize);
      Check(lookupSize == 0 ? v.empty() : plat::Utf16Length(v) <= lookupSize - 1);
      (void)file.GetInt(sections[i], entries[k].first, 7);
      seen.emplace_back(sections[i], entries[k].first);
    }
  }
  std::vector<std::string> before;
  for (const auto& [s, k] : seen) before.push_back(file.GetString(s, k, "\x01missing"));

  const bool wasUtf16 = FirstBytes(path, 2) == "\xFF\xFE";
  const std::string value = "v\xC3\xBC 1";  // "vü 1": in every encoding a file may have
  if (file.WriteString("Fuzz Section", "Fuzz Key", value)) {
    Check(file.GetString("Fuzz Section", "Fuzz Key", "") == value);
    Check((FirstBytes(path, 2) == "\xFF\xFE") == wasUtf16);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const auto& [s, k] = seen[i];
      if (plat::EqualsNoCase(s, "Fuzz Section") && plat::EqualsNoCase(k, "Fuzz Key")) continue;
      Check(file.GetString(s, k, "\x01missing") == before[i]);
    }
  }
  return 0;
}
