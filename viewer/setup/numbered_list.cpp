/*
 * Keeps a table in an INI section: "number" holds the row count, and each cell has a key made of
 * its column's prefix and the row's index from 0. ReadNumberedList and NumberedListText are
 * counterparts over the same keys, and WriteWholeUtf16File replaces a file's entire content with
 * such a text.
 */
#include "viewer/setup/numbered_list.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace viewer {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> ReadNumberedList(const std::filesystem::path& file, std::string_view section,
                                                       std::span<const NumberedKey> keys, int maxRows) {
  const plat::ProfileFile ini(file);
  // With number=500 and maxRows 64, 64 rows are read; a missing, zero or negative count gives
  // none.
  const int number = std::min(ini.GetInt(section, "number", 0), maxRows);
  std::vector<std::vector<std::string>> rows;
  if (number <= 0) return rows;
  std::map<std::string, std::string> values;
  // Keys are lowered here and at the look-up, so case does not matter; of repeated keys emplace
  // keeps the first.
  for (auto& [k, v] : ini.Section(section)) values.emplace(Lower(k), v);
  rows.reserve(std::size_t(number));
  for (int i = 0; i < number; ++i) {
    std::vector<std::string>& row = rows.emplace_back();
    for (const NumberedKey& key : keys) {
      // Prefix "ip" in row 2 looks up "ip2". A missing key gives an empty cell, so each row has
      // one cell per key.
      const auto it = values.find(Lower(key.prefix) + std::to_string(i));
      row.push_back(it == values.end() ? std::string() : plat::CutToUtf16Units(it->second, key.chars));
    }
  }
  return rows;
}

std::string NumberedListText(std::string_view section, std::span<const NumberedKey> keys,
                             const std::vector<std::vector<std::string>>& rows) {
  std::string text = "[" + std::string(section) + "]\r\nnumber=" + std::to_string(rows.size()) + "\r\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t k = 0; k < keys.size(); ++k)
      text += std::string(keys[k].prefix) + std::to_string(i) + "=" + (k < rows[i].size() ? rows[i][k] : "") + "\r\n";
  return text;
}

bool WriteWholeUtf16File(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temp = file;
  temp += ".new";
  std::error_code ec;
  if (!plat::WriteUtf16TextFile(temp, text)) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace viewer
