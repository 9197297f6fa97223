/*
 * Maps a registry-style key and application name to an .ini file under the user's config folder,
 * and reads and writes typed values in it. The constructor only computes the path; the folders are
 * made when something is written. Reads go through File(), which answers from a snapshot if the
 * store came from ReadOnce() and from the file otherwise. Integers and binary data are turned into
 * text and join the string path, where Protect() quotes values that reading would otherwise alter.
 */
#include "platform/core/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "platform/core/profile.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

// One path component from a name: no separators, never "." or "..".
std::string Component(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  // A leading underscore turns ".." into "_.." and an empty name into "_", so the result is a
  // usable file name in its own folder.
  if (s.empty() || s == "." || s == "..") s.insert(0, "_");
  return s;
}

// A registry key may name a path ("Company\\Product"); each part is a folder.
fs::path KeyFolder(std::string_view key) {
  fs::path folder;
  std::string part;
  auto flush = [&] {
    // Empty, "." and ".." parts are dropped, not resolved: "A\\..\\B" gives A/B, and the path
    // can't climb out of the config folder.
    if (!part.empty() && part != "." && part != "..") folder /= part;
    part.clear();
  };
  for (char c : key) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      part += c == '\0' ? '_' : c;
    }
  }
  // The last part has no separator after it, so it is still pending here.
  flush();
  return folder.empty() ? fs::path("_") : folder;
}

// Makes every missing folder down to `dir`, private to the user.
bool MakeFolders(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  // Parents come first, since mkdir makes one level only. The comparison with dir itself ends the
  // recursion at the root, which is its own parent.
  if (dir.has_parent_path() && dir.parent_path() != dir && !MakeFolders(dir.parent_path())) return false;
  // EEXIST counts as success because another process may make the folder between the check and
  // this call.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Values are stored quoted when the profile rules would otherwise change
// them on the way back (outer blanks trimmed, one pair of quotes removed).
std::string Protect(std::string_view v) {
  if (v.empty()) return {};
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  // A lone quote character is not a pair, hence the length check.
  const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  // The added pair is the one that reading removes: 'x' in single quotes is stored as "'x'" and
  // comes back with its single quotes.
  if (blank(v.front()) || blank(v.back()) || quoted) return "\"" + std::string(v) + "\"";
  return std::string(v);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace {
fs::path XdgHome(const char* variable, const char* fallback) {
  // A variable that is set but empty counts as unset, here and for HOME below.
  if (const char* x = std::getenv(variable); x && *x) return fs::path(x);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
  }
  return fs::path(home) / fallback;
}
}  // namespace

fs::path ConfigHome() { return XdgHome("XDG_CONFIG_HOME", ".config"); }
fs::path DataHome() { return XdgHome("XDG_DATA_HOME", ".local/share"); }

SettingsStore::SettingsStore(std::string_view registryKey, std::string_view application)
    : path_(ConfigHome() / KeyFolder(registryKey) / (Component(application) + ".ini")) {}

std::string SettingsStore::GetString(std::string_view section, std::string_view entry, std::string_view def) const {
  return File().GetString(section, entry, def, std::numeric_limits<std::size_t>::max());
}

SettingsStore SettingsStore::ReadOnce() const {
  SettingsStore copy = *this;
  // The copy's reads stay fixed at this moment. Its writes still go to the file through path_, so
  // its own reads don't show them.
  copy.once_ = ProfileFile(path_).ReadOnce();
  return copy;
}

int SettingsStore::GetInt(std::string_view section, std::string_view entry, int def) const {
  return File().GetInt(section, entry, def);
}

bool SettingsStore::GetBinary(std::string_view section, std::string_view entry, std::vector<std::uint8_t>& out) const {
  // A sentinel default tells a missing entry from an empty value.
  const std::string missing = "\x01missing";
  const std::string hex = File().GetString(section, entry, missing, std::numeric_limits<std::size_t>::max());
  // An empty value passes this check and gives an empty vector with a true result.
  if (hex == missing || hex.size() % 2 != 0) return false;
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = std::uint8_t(hi * 16 + lo);
  }
  // Assigned only after every digit was accepted, so a false result leaves the caller's vector
  // untouched.
  out = std::move(bytes);
  return true;
}

bool SettingsStore::WriteString(std::string_view section, std::string_view entry, std::string_view value) {
  if (!MakeFolders(path_.parent_path())) return false;
  return ProfileFile(path_).WriteString(section, entry, Protect(value));
}

bool SettingsStore::WriteInt(std::string_view section, std::string_view entry, int value) {
  return WriteString(section, entry, std::to_string(value));
}

std::string SettingsStore::BinaryText(const std::vector<std::uint8_t>& data) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

bool SettingsStore::WriteBinary(std::string_view section, std::string_view entry,
                                const std::vector<std::uint8_t>& data) {
  return WriteString(section, entry, BinaryText(data));
}

bool SettingsStore::WriteStrings(std::string_view section, std::vector<std::pair<std::string, std::string>> entries) {
  if (!MakeFolders(path_.parent_path())) return false;
  // The entries were passed by value, so quoting them here doesn't change the caller's strings.
  for (auto& e : entries) e.second = Protect(e.second);
  return ProfileFile(path_).WriteStrings(section, entries);
}

}  // namespace plat
