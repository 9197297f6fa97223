// The skin INI reader on any file: every string it hands out is at most 259
// characters, a missing key reads "EMPTY", and a rectangle of any text is
// read without overflow. Every value is also taken as a bitmap name, as a
// downloaded skin writes them (backslashes, any case, ".."), against a
// program folder with a few bitmaps in it and one beside it: a relative name
// never resolves above the folder it is taken from, a name that matches one
// bitmap without regard to case finds it, and each missing bitmap is
// reported once.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/skin_ini_reader.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/msgbox.h"

using fuzzing::Check;
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxSections = 4, kMaxKeys = 4, kMaxNames = 8;

int g_boxes = 0;

fs::path Prog() { return fuzzing::Scratch() / "prog"; }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Whether `p` lies in `folder` or is it, by its names alone.
bool Inside(const fs::path& p, const fs::path& folder) {
  const fs::path rel = p.lexically_normal().lexically_relative(folder.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

// A name taken as a bitmap of the skin.
void CheckName(const kit::CSkinIniReader& reader, const std::string& name) {
  plat::Bitmap b;
  const int loaded = reader.LoadSkinBitmap(b, name);
  std::string slashed = name;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const fs::path given(slashed);
  if (given.empty() || name == "EMPTY") return;
  const fs::path found = kit::ResolveSkinPath(name);
  if (given.is_absolute()) return;
  if (found.is_absolute()) {
    Check(Inside(found, Prog()));
  } else if (!found.empty()) {
    // Taken from the current folder: never above it.
    Check(Inside(fs::current_path() / found, fs::current_path()));
  }
  const std::string key = Lower(given.lexically_normal().generic_string());
  if (key == "ini/bmp/live.bmp")
    Check(found == Prog() / "ini" / "bmp" / "Live.bmp" && loaded == 1 && b.Width() == 3 && b.Height() == 2);
  // Two files that match without case: only the exact name finds one.
  if (key == "ini/bmp/dup.bmp" && found.is_absolute())
    Check(found.filename() == given.filename() && Inside(found, Prog() / "ini" / "bmp"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  plat::SetMessageBoxHandler([](const plat::MessageBoxCall&) {
    ++g_boxes;
    return plat::IDOK;
  });
  // prog/ini/bmp/{Live.bmp, Dup.bmp, dup.BMP, Bad.bmp}, and beside prog
  // what a skin must not reach.
  std::error_code ec;
  const fs::path bmp = Prog() / "ini" / "bmp";
  fs::create_directories(bmp, ec);
  fs::create_directories(fuzzing::Scratch() / "outside", ec);
  const plat::Bitmap picture(3, 2, plat::RGB(10, 20, 30));
  for (const fs::path& p : {bmp / "Live.bmp", bmp / "Dup.bmp", bmp / "dup.BMP", fuzzing::Scratch() / "secret.bmp",
                            fuzzing::Scratch() / "outside" / "Live.bmp"})
    Check(picture.SaveBmp(p));
  const std::uint8_t bad[] = {'B', 'M', 0, 0};
  fuzzing::WriteScratchFile("prog/ini/bmp/Bad.bmp", bad);
  plat::SetProgramFolderForTesting(Prog());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plat::Rect whole = kit::ParseSkinRect(text);
  (void)whole;

  const auto path = fuzzing::WriteScratchFile("skin.ini", {data, size});
  kit::CSkinIniReader reader;
  reader.Open(path);
  Check(reader.IsOpen());
  std::string value;
  Check(reader.ReadString("no]section", "POS_LOGO", value) == 1 && value == "EMPTY");

  std::set<std::string> named;
  const plat::ProfileFile file(path);
  const auto sections = file.SectionNames();
  for (std::size_t i = 0; i < sections.size() && i < kMaxSections; ++i) {
    const auto entries = file.Section(sections[i]);
    for (std::size_t k = 0; k < entries.size() && k < kMaxKeys; ++k) {
      Check(reader.ReadString(sections[i], entries[k].first, value) == 1);
      Check(plat::Utf16Length(value) <= 259);
      (void)reader.ReadRect(sections[i], entries[k].first);
      // A name is looked up once, and only a few: the look-ups read folders.
      if (named.size() < kMaxNames && named.insert(value).second) CheckName(reader, value);
    }
  }
  // Every name that did not load is in one report, and in no later one.
  for (const std::string& m : reader.MissingBitmaps()) Check(named.count(m) == 1);
  const int before = g_boxes;
  const std::vector<std::string> missing = reader.MissingBitmaps();
  reader.ReportMissingBitmaps(nullptr);
  Check(g_boxes == before + (missing.empty() ? 0 : 1) && reader.MissingBitmaps().empty());
  for (const std::string& m : missing) reader.NoteMissingBitmap(m);
  Check(reader.MissingBitmaps().empty());

  // A reader whose file is missing, or a folder, stays closed and leaves the buffer.
  kit::CSkinIniReader closed;
  closed.Open(size % 2 ? fuzzing::Scratch() / "none.ini" : Prog());
  std::string kept = "kept";
  Check(!closed.IsOpen() && closed.ReadString("MAIN", "LIVE_SKIN", kept) == 0 && kept == "kept");
  return 0;
}
