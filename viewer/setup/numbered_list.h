// Lists kept in one INI section as "number" and numbered keys (id0, ip0,
// port0, id1, ...), and the way such a file is rewritten whole.
#pragma once
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct NumberedKey {
  std::string_view prefix;  // "id": keys id0, id1, ...
  std::size_t chars;        // a value is cut to this many UTF-16 units
};

// "number" rows of `section` (at most maxRows; none when missing or
// negative), each with one value per key, empty when missing. The section is
// read once; the first of a repeated key counts, as for single look-ups.
std::vector<std::vector<std::string>> ReadNumberedList(const std::filesystem::path& file, std::string_view section,
                                                       std::span<const NumberedKey> keys, int maxRows);
// "[section]", "number=n", then prefix%d=value per row and key, CR LF.
std::string NumberedListText(std::string_view section, std::span<const NumberedKey> keys,
                             const std::vector<std::vector<std::string>>& rows);
// Writes the text whole as UTF-16LE with FF FE into a temporary file beside
// `file` and renames that over it, so a failure leaves the old file.
bool WriteWholeUtf16File(const std::filesystem::path& file, std::string_view text);

}  // namespace viewer
