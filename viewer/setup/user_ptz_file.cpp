#include "viewer/setup/user_ptz_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/text.h"
#include "viewer/live/ptz_file.h"

namespace viewer {

namespace {

constexpr int kNotHeader = -1;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The camera number of a header: the first piece between '<' and '>', made
// of digits only, as the command file reader takes it.
int HeaderNumber(std::string_view line) {
  // The brackets are optional here: "<3>" and a bare "3" both give 3, while "3/1/ff/" contains
  // slashes and is no header.
  const std::size_t start = line.find_first_not_of("<>");
  if (start == std::string_view::npos) return kNotHeader;
  std::string_view token = line.substr(start, line.find_first_of("<>", start) - start);
  while (!token.empty() && IsSpace(token.front())) token.remove_prefix(1);
  while (!token.empty() && IsSpace(token.back())) token.remove_suffix(1);
  if (token.empty()) return kNotHeader;
  int n = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return kNotHeader;
    // The cap stops a long run of digits from overflowing, and 1000 is still no valid camera.
    n = std::min(n * 10 + (c - '0'), 1000);
  }
  return n;
}

}  // namespace

std::vector<PtzCommandSlot> ParseUserPtzText(std::string_view text, UserPtzReport* report) {
  UserPtzReport r;
  std::vector<PtzCommandSlot> out;
  // Lines met while skipping go uncounted, as their header was counted; lines met when done count
  // as ignored. Nothing leaves kDone.
  enum { kTaking, kSkipping, kDone } state = kTaking;
  bool inCamera = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    line = line.substr(0, line.find('\r'));
    if (const int n = HeaderNumber(line); n != kNotHeader) {
      const bool valid = n >= 1 && n <= kPtzCameras;
      if (!valid) ++r.skippedHeaders;
      if (state == kDone) continue;
      // Commands before any header count as a block too, so a valid header after them ends the
      // reading. With headers 3, 20, 4, the block of 3 is taken, that of 20 skipped, and 4 ends
      // it.
      if (valid && (inCamera || !out.empty())) {
        state = kDone;  // one camera's commands only
      } else {
        state = valid ? kTaking : kSkipping;
        inCamera = inCamera || valid;
      }
      continue;
    }
    if (line.find_first_not_of("/ \t") == std::string_view::npos) continue;  // a blank line
    if (state == kSkipping) continue;
    if (state == kDone || int(out.size()) >= kPtzSlotsPerCamera) {
      ++r.ignoredLines;
      continue;
    }
    PtzCommandSlot slot;
    const PtzLineResult lr = ParsePtzLine(line, slot);
    r.refusedLengths += lr.lengthRefused ? 1 : 0;
    r.ignoredFields += lr.ignoredFields;
    out.push_back(std::move(slot));
  }
  // Written only here, so a load that fails earlier leaves the caller's report untouched.
  if (report) *report = r;
  return out;
}

std::string FormatUserPtzLine(std::string_view name, const PtzCommandSlot& slot) {
  // The clamp also keeps the loop inside the slot's bytes. Name "Up" with bytes ff and 01 gives
  // "Up/2/ff/01/".
  const int length = std::clamp(slot.length, 0, kPtzCommandBytes);
  std::string line(name);
  line += '/' + std::to_string(length) + '/';
  for (int i = 0; i < length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", slot.bytes[std::size_t(i)]);
    line += hex;
    line += '/';
  }
  line += "\r\n";
  return line;
}

std::optional<std::vector<PtzCommandSlot>> LoadUserPtzFile(const std::filesystem::path& path, UserPtzReport* report) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return ParseUserPtzText(plat::DecodeText(bytes), report);
}

bool SaveUserPtzFile(const std::filesystem::path& path, std::string_view text) {
  // Written beside the file and put in its place whole, so a failed write
  // never leaves half a file.
  std::filesystem::path temp = path;
  temp += ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    // A first name that starts with U+FEFF would be read back as the file's
    // byte-order mark and lose it: a mark of its own goes first.
    if (text.starts_with(kUtf8Mark)) f.write(kUtf8Mark.data(), std::streamsize(kUtf8Mark.size()));
    f.write(text.data(), std::streamsize(text.size()));
    f.close();
    if (!f) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (!ec) return true;
  std::filesystem::remove(temp, ec);
  return false;
}

}  // namespace viewer
