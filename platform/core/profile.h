// INI ("profile") files with the Windows profile rules: a missing file or key
// yields the caller's default, values are cut at the caller's buffer size,
// section and key names compare without regard to case, 8-bit or UTF-16LE
// (FF FE) files, CR LF line ends; a write keeps the file's encoding.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  // GetPrivateProfileString: the value (one pair of enclosing quotes removed,
  // blanks trimmed) or `def`, cut to size - 1 UTF-16 units (size 0 gives "").
  std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                        std::size_t size = 260) const;
  // GetPrivateProfileInt: leading blanks, optional sign, leading digits;
  // missing key gives `def`, a value without digits gives 0.
  int GetInt(std::string_view section, std::string_view key, int def) const;
  // WritePrivateProfileString: creates file, section and key as needed and
  // keeps the existing file's encoding (a new file is written as UTF-8), except
  // that an ANSI file which cannot hold the new text becomes UTF-16LE.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // WriteString for each (key, value) in turn, the file replaced once: all of
  // them are in it or none is. An entry WriteString would refuse is left out
  // (the others are written) and makes the result false.
  bool WriteStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  std::vector<std::string> SectionNames() const;
  std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;

  // A copy that reads the file once, now, and answers every later read from
  // what it read then: for a caller that takes many keys at one moment (the
  // file is read and decoded for every read otherwise). Its writes go to the
  // file as usual; its reads do not see them.
  ProfileFile ReadOnce() const;

  struct Frozen;  // the document a ReadOnce copy answers from

 private:
  std::filesystem::path path_;
  std::shared_ptr<const Frozen> frozen_;
};

// Free-function spellings of the same rules, for callers that keep a path.
std::string GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view def, std::size_t size = 260);
int GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int def);
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);

// Writes a whole text file as UTF-16LE with FF FE; every "\n" of the text
// that is not already preceded by "\r" is written as CR LF.
bool WriteUtf16TextFile(const std::filesystem::path& file, std::string_view utf8);

// Files are written whole through a hidden side file beside them, renamed
// over the file at the end. Removes from `folder` the side files of writes
// whose process was killed part-way (their process no longer runs); returns
// how many went.
int RemoveLeftoverWrites(const std::filesystem::path& folder);
// Reads a whole text file with DecodeText's rules; false when unreadable.
bool ReadTextFile(const std::filesystem::path& file, std::string& utf8);

}  // namespace plat
