// The per-user settings store that stands for the application's registry key:
// $XDG_CONFIG_HOME/<key>/<application>.ini (XDG_CONFIG_HOME defaults to
// ~/.config), sections and values as in the registry.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/profile.h"

namespace plat {

std::filesystem::path ConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path DataHome();    // $XDG_DATA_HOME or ~/.local/share

class SettingsStore {
 public:
  SettingsStore(std::string_view registryKey, std::string_view application);
  const std::filesystem::path& Path() const { return path_; }

  std::string GetString(std::string_view section, std::string_view entry, std::string_view def) const;
  int GetInt(std::string_view section, std::string_view entry, int def) const;
  // Binary values are kept as hex text; false when missing or not hex.
  bool GetBinary(std::string_view section, std::string_view entry, std::vector<std::uint8_t>& out) const;
  bool WriteString(std::string_view section, std::string_view entry, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view entry, int value);
  bool WriteBinary(std::string_view section, std::string_view entry, const std::vector<std::uint8_t>& data);
  // Several entries (values as WriteString takes them; BinaryText makes one
  // of binary data) written with one replacement of the file: a save that
  // fails part-way leaves the store as it was.
  bool WriteStrings(std::string_view section, std::vector<std::pair<std::string, std::string>> entries);
  static std::string BinaryText(const std::vector<std::uint8_t>& data);

  // A copy whose reads all answer from the store as it is now, read once (see
  // ProfileFile::ReadOnce): for loading many values at one moment.
  SettingsStore ReadOnce() const;

 private:
  ProfileFile File() const { return once_ ? *once_ : ProfileFile(path_); }

  std::filesystem::path path_;
  std::optional<ProfileFile> once_;
};

}  // namespace plat
