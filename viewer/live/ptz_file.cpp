#include "viewer/live/ptz_file.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "viewer/live/ptz_protocols.h"

namespace viewer {

namespace {

// The non-empty pieces of `text` between any of `delims`, as strtok gives them.
template <typename F>
void ForEachToken(std::string_view text, std::string_view delims, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = text.find_first_not_of(delims, i);
    if (start == std::string_view::npos) return;
    std::size_t end = text.find_first_of(delims, start);
    if (end == std::string_view::npos) end = text.size();
    // A callback ends the walk by returning false. Runs of delimiters count as one, so an empty
    // field holds no place: "Stop/2/A0//FF" gives the bytes A0 and FF.
    if (!f(text.substr(start, end - start))) return;
    i = end;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A signed decimal number as atoi reads it (leading spaces, a sign, digits;
// none gives 0); it stops growing past 1e9, so it cannot overflow.
std::int64_t DecimalField(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t v = 0;
  // Further digits are still consumed once the value has reached 1e9, but no longer added, so the
  // result stays below 1e10.
  for (; i < s.size() && IsDigit(s[i]); ++i)
    if (v < 1000000000) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

constexpr int kNotHeader = -1;

// The camera number of a header line: its first token split at '<' and '>'
// made of digits only ("<3>" gives 3). A line such as "12Left/8/..." is a
// command, not the header of camera 12.
int HeaderNumber(std::string_view line) {
  int number = kNotHeader;
  ForEachToken(line, "<>", [&](std::string_view token) {
    token = Trim(token);
    if (token.empty()) return false;
    // One character that is no digit makes the line a command; the brackets themselves are not
    // required, so a bare "3" is a header as well.
    for (char c : token)
      if (!IsDigit(c)) return false;
    // The cap makes the narrowing to int harmless: any huge number becomes 1000, which is still
    // outside 1 to 16.
    number = int(std::min<std::int64_t>(DecimalField(token), 1000));
    return false;
  });
  return number;
}

}  // namespace

std::uint32_t HexToInt(std::string_view field) {
  std::uint32_t result = 0;
  for (char ch : field) {
    // Going through unsigned char keeps bytes above 127 from turning into huge sign-extended
    // values.
    std::uint32_t c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    // "1f" becomes 1 * 16 + (70 - 55) = 31, the same as "1F".
    result = result * 16u + (c > '9' ? c - 55u : c - 48u);
  }
  return result;
}

PtzLineResult ParsePtzLine(std::string_view line, PtzCommandSlot& slot) {
  // The length is not compared with the number of byte fields, so a line with fewer bytes than its
  // length sends zeros for the rest, thanks to this reset.
  slot = PtzCommandSlot{};
  PtzLineResult result;
  int field = 0;
  ForEachToken(line, "/", [&](std::string_view token) {
    if (field == 0) {
      slot.name = plat::CutToUtf16Units(token, kPtzNameChars);
    } else if (field == 1) {
      const std::int64_t n = DecimalField(token);
      result.lengthRefused = n < 0 || n > kPtzCommandBytes;
      slot.length = result.lengthRefused ? 0 : std::int32_t(n);
    } else if (field - 2 < kPtzCommandBytes) {
      // Fields 2 to 33 are bytes 0 to 31. Only the low eight bits are kept: "1FF" stores FF.
      slot.bytes[std::size_t(field - 2)] = std::uint8_t(HexToInt(token) & 0xFFu);
    } else {
      ++result.ignoredFields;
    }
    ++field;
    return true;
  });
  return result;
}

PtzFileReport ParsePtzFile(std::string_view text, PtzCommandTable& table) {
  PtzFileReport report;
  int camera = -1;  // none yet, or a skipped block
  int line = 0;     // the slot the next command line of the camera fills
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(pos, end - pos);
    pos = end + 1;
    if (const int n = HeaderNumber(whole); n != kNotHeader) {
      line = 0;
      camera = n >= 1 && n <= kPtzCameras ? n - 1 : -1;
      if (camera < 0)
        ++report.skippedHeaders;
      else
        report.cameras |= 1u << camera;
      continue;
    }
    if (camera < 0) continue;
    // A CR inside a line ends a command as a line end does.
    ForEachToken(whole, "\r\n", [&](std::string_view command) {
      if (line >= kPtzSlotsPerCamera) {
        ++report.ignoredLines;
        return true;
      }
      const PtzLineResult r = ParsePtzLine(command, table[std::size_t(camera)][std::size_t(line++)]);
      report.refusedLengths += r.lengthRefused ? 1 : 0;
      report.ignoredFields += r.ignoredFields;
      return true;
    });
  }
  return report;
}

PtzFileStatus LoadPtzFile(const std::filesystem::path& path, PtzCommandTable& table, PtzFileReport* report) {
  if (path.empty()) return PtzFileStatus::kNoPath;
  std::error_code ec;
  // The error_code overload does not throw; a folder or a path that cannot be queried counts as
  // missing.
  if (!std::filesystem::is_regular_file(path, ec)) return PtzFileStatus::kMissing;
  std::ifstream f(path, std::ios::binary);
  if (!f) return PtzFileStatus::kMissing;
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return PtzFileStatus::kMissing;
  const PtzFileReport r = ParsePtzFile(plat::DecodeText(bytes), table);
  if (report) *report = r;
  return PtzFileStatus::kRead;
}

std::string_view PtzFileName(int protocol) {
  const PtzProtocolRow* row = FindPtzProtocol(protocol);
  return row ? row->file : std::string_view();
}

std::filesystem::path PtzFilePath(int protocol) {
  const std::string_view name = PtzFileName(protocol);
  // Without this test the result would be the "PTZ" folder itself; an empty path makes LoadPtzFile
  // answer kNoPath.
  if (name.empty()) return {};
  return plat::ProgramFolder() / "PTZ" / std::filesystem::path(std::string(name));
}

}  // namespace viewer
