// What a shipped skin file names: the tests of each program's skin check
// that every bitmap it names was drawn by the build.
#pragma once
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/profile.h"

namespace testsupport {

struct SkinValue {
  std::string section, key, value;
};

// Every value of the skin file that names a bitmap file.
inline std::vector<SkinValue> BitmapsNamedIn(const std::filesystem::path& ini) {
  const auto isBmp = [](std::string v) {
    if (v.size() < 4) return false;
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v.compare(v.size() - 4, 4, ".bmp") == 0;
  };
  std::vector<SkinValue> out;
  const plat::ProfileFile file(ini);
  for (const std::string& section : file.SectionNames())
    for (const auto& [key, value] : file.Section(section))
      if (isBmp(value)) out.push_back({section, key, value});
  return out;
}

}  // namespace testsupport
