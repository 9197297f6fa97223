#include "kit/skin_ini_reader.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/ui/msgbox.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kValueBuffer = 260;
constexpr std::string_view kEmpty = "EMPTY";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// atoi's rules: leading blanks, optional sign, digits up to the first other
// character; no digit gives 0.
int LeadingInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > std::int64_t(1) << 32) v = std::int64_t(1) << 32;  // keep within range, the value is nonsense anyway
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int(v);
}

}  // namespace

namespace {

// `name` under `base`, each folder and the file as it is or, when missing,
// the one entry of its folder whose name matches without regard to case;
// empty when some part is neither. The result keeps `base` as given, so a
// name found under "." stays relative.
fs::path FindNoCase(const fs::path& base, const fs::path& name) {
  std::error_code ec;
  fs::path at = base;
  for (const fs::path& part : name) {
    if (part.empty() || part == ".") continue;
    fs::path next = at / part;
    if (!fs::exists(next, ec)) {
      const std::string want = part.string();
      int matches = 0;
      for (fs::directory_iterator it(at.empty() ? fs::path(".") : at, ec), end; !ec && it != end; it.increment(ec)) {
        if (SameNoCase(it->path().filename().string(), want)) {
          next = at / it->path().filename();
          ++matches;
        }
      }
      if (matches != 1) return {};
    }
    at = std::move(next);
  }
  return at;
}

}  // namespace

fs::path ResolveSkinPath(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  fs::path p(s);
  if (p.empty()) return p;
  if (p.is_absolute()) {
    const fs::path found = FindNoCase(p.root_path(), p.relative_path());
    return found.empty() ? p : found;
  }
  // A name that climbs out of the folder it is taken from (a downloaded
  // skin's "..\\..") names nothing of the skin's: it resolves to nothing.
  const fs::path normal = p.lexically_normal();
  if (normal.begin() != normal.end() && *normal.begin() == "..") return {};
  // The skins name their bitmaps relative to the program's folder, so the
  // program runs from wherever it is started.
  if (fs::path found = FindNoCase(plat::ProgramFolder(), normal); !found.empty()) return found;
  if (fs::path found = FindNoCase(fs::path(), normal); !found.empty()) return found;
  return p;
}

std::string ShownSkinPath(std::string_view name) {
  fs::path shown = ResolveSkinPath(name);
  if (shown.empty()) {
    std::string s(name);
    for (char& c : s)
      if (c == '\\') c = '/';
    shown = s;
  }
  if (shown.is_relative()) shown = plat::ProgramFolder() / shown;
  return shown.string();
}

plat::Rect ParseSkinRect(std::string_view value) {
  const std::string cut = plat::CutToUtf16Units(value, kValueBuffer - 1);
  std::vector<std::string_view> tokens;
  std::string_view rest(cut);
  while (!rest.empty() && tokens.size() < 4) {
    // A run of brackets counts as one separator, so an empty pair is skipped, not read as 0:
    // "<10><><30><40>" yields 10, 30, 40 and a last 0.
    const std::size_t start = rest.find_first_not_of("<>");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = rest.find_first_of("<>");
    tokens.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  int n[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < tokens.size(); ++i) n[i] = LeadingInt(tokens[i]);
  // Wrap like the 32-bit sums they stand for rather than overflow.
  auto add = [](int a, int b) { return int(std::int32_t(std::uint32_t(a) + std::uint32_t(b))); };
  // "<10><20><30><40>" gives left 10, top 20, right 10 + 30 = 40 and bottom 20 + 40 = 60.
  return plat::Rect{n[0], n[1], add(n[0], n[2]), add(n[1], n[3])};
}

CSkinIniReader::~CSkinIniReader() {
  m_path.clear();
  m_bOpen = 0;
}

void CSkinIniReader::Open(const fs::path& path) {
  m_path = path;
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  const int err = errno;
  if (in.is_open() && !fs::is_directory(path, ec)) {
    m_bOpen = 1;
    return;
  }
  std::string why;
  if (!fs::exists(path, ec))
    why = "the file does not exist";
  else if (fs::is_directory(path, ec))
    why = "it is a folder";
  else
    why = std::error_code(err ? err : EACCES, std::generic_category()).message();
  plat::MessageBox(nullptr, "Can't open file for reading :\n" + path.string() + "\n(" + why + ")", "", plat::MB_OK);
}

int CSkinIniReader::ReadString(std::string_view section, std::string_view key, std::string& buffer) const {
  if (!m_bOpen) return 0;
  buffer = plat::GetProfileString(m_path, section, key, kEmpty, kValueBuffer);
  return 1;
}

plat::Rect CSkinIniReader::ReadRect(std::string_view section, std::string_view key) const {
  return ParseSkinRect(plat::GetProfileString(m_path, section, key, kEmpty, kValueBuffer));
}

int CSkinIniReader::LoadSkinBitmap(plat::Bitmap& bitmap, std::string_view name) const {
  if (name.empty() || name == kEmpty) return 0;
  if (LoadBitmapFile(bitmap, name)) return 1;
  NoteMissingBitmap(name);
  return 0;
}

void CSkinIniReader::NoteMissingBitmap(std::string_view name) const {
  if (name.empty() || name == kEmpty) return;
  const std::string s(name);
  for (const auto* list : {&m_missing, &m_reported})
    for (const std::string& m : *list)
      if (m == s) return;
  m_missing.push_back(s);
}

void CSkinIniReader::ReportMissingBitmaps(plat::Window* owner) const {
  if (m_missing.empty()) return;
  // Enough lines to see what is wrong; a whole missing folder would not fit.
  constexpr std::size_t kShown = 8;
  std::string text = m_missing.size() == 1 ? "Can't load the skin bitmap " : "Can't load the skin bitmaps ";
  text += "named in " + m_path.string() + " (missing, or not a BMP file):";
  for (std::size_t i = 0; i < m_missing.size() && i < kShown; ++i) text += "\n" + ShownSkinPath(m_missing[i]);
  if (m_missing.size() > kShown) text += "\n... and " + std::to_string(m_missing.size() - kShown) + " more";
  m_reported.insert(m_reported.end(), m_missing.begin(), m_missing.end());
  m_missing.clear();
  plat::MessageBox(owner, text, "", plat::MB_OK);
}

int CSkinIniReader::LoadBitmapFile(plat::Bitmap& bitmap, std::string_view path) {
  // Loaded into a local first, so a failed load leaves the caller's bitmap untouched.
  plat::Bitmap loaded;
  if (!loaded.LoadBmp(ResolveSkinPath(path))) return 0;
  bitmap = std::move(loaded);
  return 1;
}

}  // namespace kit
