// Profile (INI) files of any bytes, 8-bit or UTF-16LE: every lookup keeps to
// the caller's size; a new key, a changed key and a key added to a section
// of the file read back as written, keep the file's encoding and change no
// other value; a deleted key or section is gone and nothing else is.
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
  // Every call reads the whole file again, as the profile rules ask: the
  // changes below are tried on small files only, so each run stays quick.
  if (seen.empty() || size > 1024) return 0;
  // The file's own first key changed, and a key added to its section.
  const std::string section = seen.front().first, key = seen.front().second;
  const bool sectionIsOurs = plat::EqualsNoCase(section, "Fuzz Section");
  const auto others = [&](auto keepsOut) {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const auto& [s, k] = seen[i];
      if (keepsOut(s, k) || (plat::EqualsNoCase(s, "Fuzz Section") && plat::EqualsNoCase(k, "Fuzz Key"))) continue;
      Check(file.GetString(s, k, "\x01missing") == before[i]);
    }
  };
  const auto same = [](const std::string& a, const std::string& b) { return plat::EqualsNoCase(a, b); };
  if (!sectionIsOurs && file.WriteString(section, key, value)) {
    Check(file.GetString(section, key, "") == value);
    others([&](const std::string& s, const std::string& k) { return same(s, section) && same(k, key); });
    if (file.WriteString(section, "Fuzz Added", "1")) {
      Check(file.GetInt(section, "Fuzz Added", 0) == 1);
      Check(plat::GetProfileInt(path, section, "Fuzz Added", 0) == 1);
    }
    if (file.DeleteKey(section, key)) {
      Check(file.GetString(section, key, "\x01gone") == "\x01gone");
      others([&](const std::string& s, const std::string& k) { return same(s, section) && same(k, key); });
    }
    if (file.DeleteSection(section)) {
      Check(file.GetString(section, "Fuzz Added", "\x01gone") == "\x01gone");
      others([&](const std::string& s, const std::string&) { return same(s, section); });
    }
  }
  // The whole file as text, written as UTF-16 and read back.
  std::string text;
  if (plat::ReadTextFile(path, text)) {
    const auto copy = fuzzing::Scratch() / "profile_copy.txt";
    std::string again;
    if (plat::WriteUtf16TextFile(copy, text) && plat::ReadTextFile(copy, again)) {
      // Only the CR added before a lone LF differs.
      std::string expected;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) expected += '\r';
        expected += text[i];
      }
      Check(again == expected);
    }
  }
  return 0;
}
