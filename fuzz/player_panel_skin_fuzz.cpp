// The player's panel skin on the bitmap names a downloaded skin gives: each
// line of the input is the value of one of the panels' keys in res.ini
// (backslashes, any case, "..", blanks, quotes). No name leads out of the
// skin folder: every bitmap that loads is one of the skin's own, and a name
// that spells one of them, in any case and with either separator, loads it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/profile.h"
#include "player/dialogs/panel_skin.h"

using fuzzing::Check;
namespace fs = std::filesystem;

namespace {

// A 24-bit bitmap of `width` x 1 pixels: its width tells which file loaded.
void WriteBmp(const fs::path& path, int width) {
  const std::uint32_t row = (std::uint32_t(width) * 3 + 3) & ~3u, size = 54 + row;
  std::vector<std::uint8_t> b(size, 0);
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, std::uint32_t(width), 4), put(22, 1, 4);
  put(26, 1, 2), put(28, 24, 2), put(34, row, 4);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

struct Own {
  const char* path;  // below the skin folder
  int width;
};
constexpr Own kOwn[] = {{"Backup.bmp", 10}, {"btn/Start_N.BMP", 11}, {"btn/start_d.bmp", 12}, {"Deep/er/X.bmp", 13}};
constexpr int kOutsideWidth = 90;  // every bitmap beside or above the skin folder

const fs::path& SkinFolder() {
  static const fs::path folder = [] {
    const fs::path root = fuzzing::Scratch();
    const fs::path skin = root / "skin";
    for (const Own& o : kOwn) WriteBmp(skin / o.path, o.width);
    for (const char* p : {"Backup.bmp", "outside.bmp", "skin2/Backup.bmp", "btn/Start_N.BMP", "skinx.bmp"})
      WriteBmp(root / p, kOutsideWidth);
    return skin;
  }();
  return folder;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The skin's own file a name spells, taken as Windows takes a name pasted
// after the folder; -1 for none.
int Spelled(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (part == "..") {
        if (parts.empty()) return -1;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part += Lower(name[i]);
    }
  }
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : "/") + p;
  for (int i = 0; i < int(std::size(kOwn)); ++i) {
    std::string own(kOwn[i].path);
    for (char& c : own) c = Lower(c);
    if (own == joined) return i;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& skin = SkinFolder();
  static const char* const kKeys[][2] = {{"BACKUP", "SKIN"},         {"RQZ_EDIT", "NTSKIN"},   {"RQZ_EDIT", "PALSKIN"},
                                         {"BTN_AVISTART", "NORMAL"}, {"BTN_AVISTART", "DOWN"}, {"BTN_SAVE", "DISABLE"}};
  std::string ini;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t keys = 0;
  for (; keys < std::size(kKeys) && !text.empty(); ++keys) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ini += std::string("[") + kKeys[keys][0] + "]\r\n" + kKeys[keys][1] + "=" + std::string(line) + "\r\n";
  }
  ini += "[BACKUP POS]\r\nPOS_BACKUP_SKIN=" + std::string(text.substr(0, text.find('\n'))) + "\r\n";
  const auto file =
      fuzzing::WriteScratchFile("res.ini", {reinterpret_cast<const std::uint8_t*>(ini.data()), ini.size()});

  (void)player::ReadPanelRect(file, "BACKUP POS", "POS_BACKUP_SKIN");
  const std::string folder = skin.string() + "/";
  for (std::size_t k = 0; k < keys; ++k) {
    const std::string name = plat::GetProfileString(file, kKeys[k][0], kKeys[k][1], "EMPTY");
    const std::string path = player::PanelImagePath(skin, name);
    Check(path == "EMPTY" || path.compare(0, folder.size(), folder) == 0);
    if (path != "EMPTY")
      for (const auto& part : fs::path(path.substr(folder.size()))) Check(part != "..");
    const plat::Bitmap bitmap = player::LoadPanelBitmap(file, skin, kKeys[k][0], kKeys[k][1]);
    Check(bitmap.IsNull() || bitmap.Width() != kOutsideWidth);
    const int own = Spelled(name);
    if (own >= 0 && name != "EMPTY") Check(!bitmap.IsNull() && bitmap.Width() == kOwn[own].width);
  }
  return 0;
}
