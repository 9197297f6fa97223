#include "platform/core/profile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/core/text.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kMaxFileBytes = 256u << 20;  // no INI file is near this

// Read-modify-write of one file must not interleave between threads.
std::mutex& WriteMutex() {
  // One mutex for all paths, since several ProfileFile objects may name the same file.
  static std::mutex m;
  return m;
}

// '\n' is missing here because SplitLines has already taken it off.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a view into the caller's text, which must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Removes one pair only, and only when both ends match; the length test keeps a lone quote from
// counting as both ends.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

enum class Missing { No, Yes };

// Whole file into `out`; `missing` tells a file that is not there from one
// that cannot be read.
bool ReadBytes(const fs::path& path, std::string& out, Missing& missing) {
  missing = Missing::No;
  std::error_code ec;
  const auto st = fs::status(path, ec);
  // A missing path may set ec too, so the type is checked before the error.
  if (st.type() == fs::file_type::not_found) {
    missing = Missing::Yes;
    return false;
  }
  // Folders, pipes and devices are refused before opening; opening a pipe could block.
  if (ec || !fs::is_regular_file(st)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  // tellg gives -1 on failure. The limit is checked before the buffer is allocated.
  if (end < 0 || std::uintmax_t(end) > kMaxFileBytes) return false;
  in.seekg(0, std::ios::beg);
  out.assign(std::size_t(end), '\0');
  if (!out.empty() && !in.read(out.data(), std::streamsize(out.size()))) return false;
  return true;
}

// write() may take only part of the bytes, so the rest is offered again; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// Writes a temp file beside the target and renames it over, so a reader or a
// crash sees either the old file or the new one, never half of one.
bool ReplaceFile(const fs::path& requested, std::string_view bytes) {
  fs::path path = requested;
  std::error_code ec;
  // rename() would replace a symbolic link itself, so the file it leads to becomes the target and
  // the link survives.
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::canonical(path, ec);
    if (!ec) path = target;
  }
  static std::atomic<unsigned> counter{0};
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The temp file shares the target's folder because rename() cannot cross file systems. Process
  // id and counter keep concurrent writers apart, as in ".a.ini.tmp812_0".
  const fs::path tmp = dir / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                              std::to_string(counter.fetch_add(1)));
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat old {};
  // The renamed file brings its own mode along, so the old file's permission bits are copied
  // first. A new file keeps 0666 less the umask.
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close() stands on the left so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable. The new file is already in place, so a
  // failure here does not change the result.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// The side file of ReplaceFile: ".<name>.tmp<pid>_<n>"; 0 when `name` is none.
pid_t SideFileWriter(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  const auto tmp = name.rfind(".tmp");
  const auto us = name.rfind('_');
  if (tmp == std::string::npos || tmp == 0 || us == std::string::npos || us < tmp + 5 || us + 1 == name.size())
    return 0;
  const auto digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return to > from;
  };
  if (!digits(tmp + 4, us) || !digits(us + 1, name.size()) || us - (tmp + 4) > 9) return 0;
  return pid_t(std::stol(name.substr(tmp + 4, us - (tmp + 4))));
}

// text + eol gives back the line as loaded, which lets Encode keep mixed line ends.
struct Line {
  std::string text;  // UTF-8, without its line end
  std::string eol;   // "\r\n", "\n", or "" for a last line without one
};

// name and value are views into the string given to Parse; changing or moving that string
// invalidates them.
struct Parsed {
  enum Kind { Other, Section, Key } kind = Other;
  std::string_view name;
  std::string_view value;   // trimmed, quotes still on
  std::size_t valueAt = 0;  // where the value's text starts in the line
};

// "Name = x " gives name "Name", value "x" and valueAt 7. A ';' starts a comment only at the front
// of a line; after the '=' it belongs to the value. Blank lines, comments and lines without '=' or
// without a name come back as Other.
Parsed Parse(const std::string& text) {
  Parsed p;
  const std::string_view t = Trim(text);
  if (t.empty() || t.front() == ';') return p;
  if (t.front() == '[') {
    std::string_view name = t.substr(1);
    // Without a ']' find returns npos and the rest of the line is the name, so "[abc" opens
    // section abc.
    name = name.substr(0, name.find(']'));
    p.kind = Parsed::Section;
    p.name = Trim(name);
    return p;
  }
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return p;
  p.name = Trim(std::string_view(text).substr(0, eq));
  if (p.name.empty()) return p;
  std::size_t at = eq + 1;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  p.kind = Parsed::Key;
  p.valueAt = at;
  p.value = Trim(std::string_view(text).substr(at));
  return p;
}

struct Document {
  TextEncoding enc = TextEncoding::Utf8;
  bool utf8Bom = false;
  std::vector<Line> lines;

  // Index of the header of the first section named `section`.
  std::optional<std::size_t> FindSection(std::string_view section) const {
    // Only the first section of a name is found; a later one with the same name is hidden from key
    // lookups.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Parsed p = Parse(lines[i].text);
      if (p.kind == Parsed::Section && EqualsNoCase(p.name, Trim(section))) return i;
    }
    return std::nullopt;
  }
  // One past the last line of the section whose header is at `header`.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines.size() && Parse(lines[i].text).kind != Parsed::Section) ++i;
    return i;
  }
  std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const {
    const auto h = FindSection(section);
    if (!h) return std::nullopt;
    for (std::size_t i = *h + 1, end = SectionEnd(*h); i < end; ++i) {
      const Parsed p = Parse(lines[i].text);
      if (p.kind == Parsed::Key && EqualsNoCase(p.name, Trim(key))) return i;
    }
    return std::nullopt;
  }
  // Inserts a CR LF line before `at`, closing an unterminated line above it.
  void Insert(std::size_t at, std::string text) {
    if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = "\r\n";
    lines.insert(lines.begin() + std::ptrdiff_t(at), Line{std::move(text), "\r\n"});
  }

  std::string Encode() const {
    std::string text;
    for (const Line& l : lines) text += l.text + l.eol;
    // An 8-bit file that cannot hold a character (Korean in Windows-1252)
    // becomes UTF-16LE with its byte-order mark, which every reader takes.
    if (enc == TextEncoding::Ansi && AnsiToUtf8(Utf8ToAnsi(text)) != text)
      return EncodeText(text, TextEncoding::Utf16Le);
    std::string bytes = EncodeText(text, enc);
    // So does one whose 8-bit bytes, with what made them 8-bit gone, would
    // read back as other text ("\xC3\xA9" as UTF-8).
    if (enc == TextEncoding::Ansi && DecodeText(bytes) != text) return EncodeText(text, TextEncoding::Utf16Le);
    if (enc == TextEncoding::Utf8 && utf8Bom) bytes.insert(0, "\xEF\xBB\xBF");
    return bytes;
  }
};

// "a\r\nb" gives "a" with "\r\n" and "b" with an empty eol. Text that ends in a line break gets no
// extra empty line.
void SplitLines(std::string_view text, std::vector<Line>& lines) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    Line l;
    if (nl == std::string_view::npos) {
      l.text = std::string(text);
      text = {};
    } else {
      std::size_t end = nl;
      if (end > 0 && text[end - 1] == '\r') --end;
      l.text = std::string(text.substr(0, end));
      l.eol = std::string(text.substr(end, nl + 1 - end));
      text.remove_prefix(nl + 1);
    }
    lines.push_back(std::move(l));
  }
}

// A missing file loads as an empty UTF-8 document; an unreadable one fails.
bool Load(const fs::path& path, Document& doc) {
  std::string bytes;
  Missing missing;
  // For a missing file doc keeps its defaults, so writers can start from an empty document.
  if (!ReadBytes(path, bytes, missing)) return missing == Missing::Yes;
  doc.utf8Bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  SplitLines(DecodeText(bytes, &doc.enc), doc.lines);
  return true;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that Parse would not read back the same: key "a=b" would return as key "a", and a
// leading ';' would turn the line into a comment.
bool ValidNames(std::string_view section, std::string_view key) {
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
  const std::string_view k = Trim(key);
  return !k.empty() && k.front() != ';' && k.front() != '[' && !HasLineBreak(key) &&
         key.find('=') == std::string_view::npos;
}

// Windows parses only a leading decimal number; wrapping like its 32-bit
// conversion does, never overflowing.
int ParseInt(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size() && IsBlank(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  // Unsigned arithmetic wraps without undefined behaviour: "4294967297" gives 1. Parsing stops at
  // the first other character, so "-12abc" gives -12 and "0x10" gives 0.
  std::uint32_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10u + std::uint32_t(v[i] - '0');
  if (negative) n = 0u - n;
  return static_cast<int>(n);
}

}  // namespace

struct ProfileFile::Frozen {
  Document doc;
  bool loaded = false;
};

namespace {

// The document a read looks in: the one a ReadOnce copy holds, or the file
// loaded into `scratch`; null when the file cannot be read.
const Document* Reading(const std::shared_ptr<const ProfileFile::Frozen>& frozen, const fs::path& path,
                        Document& scratch) {
  if (frozen) return frozen->loaded ? &frozen->doc : nullptr;
  return Load(path, scratch) ? &scratch : nullptr;
}

}  // namespace

ProfileFile::ProfileFile(fs::path path) : path_(std::move(path)) {}

ProfileFile ProfileFile::ReadOnce() const {
  auto frozen = std::make_shared<Frozen>();
  frozen->loaded = Load(path_, frozen->doc);
  ProfileFile copy(path_);
  copy.frozen_ = std::move(frozen);
  return copy;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                                   std::size_t size) const {
  if (size == 0) return {};
  Document scratch;
  const Document* doc = Reading(frozen_, path_, scratch);
  std::string value;
  std::optional<std::size_t> at;
  if (doc) at = doc->FindKey(section, key);
  if (at) {
    value = std::string(Unquote(Parse(doc->lines[*at].text).value));
  } else {
    // Windows drops trailing blanks of the default.
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
    value = std::string(def);
  }
  return CutToUtf16Units(value, size - 1);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int def) const {
  Document scratch;
  const Document* doc = Reading(frozen_, path_, scratch);
  if (!doc) return def;
  const auto at = doc->FindKey(section, key);
  if (!at) return def;
  const std::string_view v = Unquote(Parse(doc->lines[*at].text).value);
  if (v.empty()) return def;  // an empty value counts as missing, as on Windows
  return ParseInt(v);
}

namespace {

// The write of one key into a loaded document.
void Put(Document& doc, std::string_view section, std::string_view key, std::string_view value) {
  const std::string k(Trim(key));
  if (const auto at = doc.FindKey(section, k)) {
    std::string& text = doc.lines[*at].text;
    text = text.substr(0, Parse(text).valueAt) + std::string(value);
  } else if (const auto h = doc.FindSection(section)) {
    std::size_t after = *h + 1;
    for (std::size_t i = *h + 1, end = doc.SectionEnd(*h); i < end; ++i) {
      if (Parse(doc.lines[i].text).kind == Parsed::Key) after = i + 1;
    }
    doc.Insert(after, k + "=" + std::string(value));
  } else {
    std::size_t end = doc.lines.size();
    if (end > 0 && !Trim(doc.lines[end - 1].text).empty()) doc.Insert(end++, "");
    doc.Insert(end, "[" + std::string(Trim(section)) + "]");
    doc.Insert(end + 1, k + "=" + std::string(value));
  }
}

}  // namespace

bool ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!ValidNames(section, key) || HasLineBreak(value)) return false;
  std::lock_guard lock(WriteMutex());
  Document doc;
  if (!Load(path_, doc)) return false;
  Put(doc, section, key, value);
  return ReplaceFile(path_, doc.Encode());
}

bool ProfileFile::WriteStrings(std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
  std::lock_guard lock(WriteMutex());
  Document doc;
  if (!Load(path_, doc)) return false;
  bool all = true, any = false;
  for (const auto& [key, value] : entries) {
    if (!ValidNames(section, key) || HasLineBreak(value)) {
      all = false;
      continue;
    }
    Put(doc, section, key, value);
    any = true;
  }
  if (any && !ReplaceFile(path_, doc.Encode())) return false;
  return all;
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
  std::lock_guard lock(WriteMutex());
  Document doc;
  if (!Load(path_, doc)) return false;
  bool changed = false;
  // FindKey sees only the first match, so erasing it may uncover a duplicate; the loop runs until
  // none is left.
  while (const auto at = doc.FindKey(section, key)) {
    doc.lines.erase(doc.lines.begin() + std::ptrdiff_t(*at));
    changed = true;
  }
  // With nothing removed the file is not touched, so a missing file is not created and the call
  // still succeeds.
  return !changed || ReplaceFile(path_, doc.Encode());
}

bool ProfileFile::DeleteSection(std::string_view section) {
  std::lock_guard lock(WriteMutex());
  Document doc;
  if (!Load(path_, doc)) return false;
  bool changed = false;
  while (const auto h = doc.FindSection(section)) {
    // Removes the header and all lines up to the next header, comments included. Repeating it also
    // catches later sections of the same name.
    doc.lines.erase(doc.lines.begin() + std::ptrdiff_t(*h), doc.lines.begin() + std::ptrdiff_t(doc.SectionEnd(*h)));
    changed = true;
  }
  return !changed || ReplaceFile(path_, doc.Encode());
}

std::vector<std::string> ProfileFile::SectionNames() const {
  std::vector<std::string> names;
  Document scratch;
  const Document* doc = Reading(frozen_, path_, scratch);
  if (!doc) return names;
  for (const Line& l : doc->lines) {
    const Parsed p = Parse(l.text);
    if (p.kind != Parsed::Section) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualsNoCase(n, p.name);
    if (!seen) names.emplace_back(p.name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::Section(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  Document scratch;
  const Document* doc = Reading(frozen_, path_, scratch);
  if (!doc) return pairs;
  const auto h = doc->FindSection(section);
  if (!h) return pairs;
  // A later duplicate is hidden, as it is from GetString; names are kept in
  // lower case to find one, so a section of thousands of keys stays quick.
  std::unordered_set<std::string> seen;
  for (std::size_t i = *h + 1, end = doc->SectionEnd(*h); i < end; ++i) {
    const Parsed p = Parse(doc->lines[i].text);
    if (p.kind != Parsed::Key) continue;
    std::string lower(p.name);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (seen.insert(std::move(lower)).second) pairs.emplace_back(std::string(p.name), std::string(Unquote(p.value)));
  }
  return pairs;
}

std::string GetProfileString(const fs::path& file, std::string_view section, std::string_view key, std::string_view def,
                             std::size_t size) {
  return ProfileFile(file).GetString(section, key, def, size);
}

int GetProfileInt(const fs::path& file, std::string_view section, std::string_view key, int def) {
  return ProfileFile(file).GetInt(section, key, def);
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key, std::string_view value) {
  return ProfileFile(file).WriteString(section, key, value);
}

// "a\nb\r\n" becomes "a\r\nb\r\n": only a '\n' without a '\r' before it gains one.
bool WriteUtf16TextFile(const fs::path& file, std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size() + utf8.size() / 16);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) text += '\r';
    text += utf8[i];
  }
  return ReplaceFile(file, EncodeText(text, TextEncoding::Utf16Le));
}

// On failure, which includes a missing file, utf8 keeps its old contents.
bool ReadTextFile(const fs::path& file, std::string& utf8) {
  std::string bytes;
  Missing missing;
  if (!ReadBytes(file, bytes, missing)) return false;
  utf8 = DecodeText(bytes);
  return true;
}

int RemoveLeftoverWrites(const fs::path& folder) {
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), last; !ec && it != last; it.increment(ec)) {
    const pid_t writer = SideFileWriter(it->path().filename().string());
    if (writer <= 0 || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // A writer that still runs (or runs as someone else) is left to finish.
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

}  // namespace plat
