/*
 * Turns entries of the skin's ini file into rectangles, bitmaps and ready buttons for the dialogs.
 * Image names go through PanelImagePath, which makes a path below the program folder or returns
 * the word "EMPTY", the mark for no image that the loading functions pass on or test for.
 */
#include "player/dialogs/panel_skin.h"

#include <algorithm>
#include <vector>

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"

namespace player {

namespace {

namespace fs = std::filesystem;

// Folds ASCII letters only, so the result doesn't depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// `part` in `folder`: as it is, else the one entry whose name matches
// without regard to case, else as it is.
fs::path InFolderNoCase(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  fs::path exact = folder / part;
  // symlink_status doesn't follow a link, so a link counts as present even if its target is gone.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  fs::path found;
  int matches = 0;
  // The error code keeps a missing or unreadable folder from throwing: the loop ends and the name
  // is used as written.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (SameNoCase(it->path().filename().string(), part)) {
      found = it->path();
      ++matches;
    }
  // With both "Btn.bmp" and "BTN.bmp" there, a request for "btn.bmp" has two matches and no reason
  // to prefer one, so the name stays as written.
  return matches == 1 ? found : exact;
}

}  // namespace

// The skins were written on Windows, where the name is pasted after the
// program folder: a leading separator stays inside it, and only ".." can
// lead out, which a downloaded skin has no business doing.
std::string PanelImagePath(const fs::path& folder, std::string_view name) {
  if (name.empty() || name == "EMPTY") return "EMPTY";
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      // "a\..\b.bmp" drops "a" and gives "b.bmp"; "a\..\..\b.bmp" finds nothing left to drop and
      // the whole name is refused.
      if (parts.empty()) return "EMPTY";
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return "EMPTY";
  fs::path path = folder;
  // Goes one level at a time, since each folder's real spelling must be known before its entries
  // can be searched.
  for (const std::string& part : parts) path = InFolderNoCase(path, part);
  return path.string();
}

plat::Rect ReadPanelRect(const std::filesystem::path& ini, std::string_view section, std::string_view key) {
  // A missing key gives this small default, so a control still gets a rectangle.
  return kit::ParseSkinRect(plat::GetProfileString(ini, section, key, "<0><0><20><10>"));
}

void SetupPanelButton(kit::CSkinButton& b, plat::Window& parent, const std::filesystem::path& ini,
                      const std::filesystem::path& folder, std::string_view section, int id, const plat::Rect& rect) {
  auto image = [&](const char* key) {
    return PanelImagePath(folder, plat::GetProfileString(ini, section, key, "EMPTY"));
  };
  // A button that already exists is kept and only given new images and a new place, so this can be
  // called again for another skin.
  if (!b.IsCreated()) b.Create(&parent, plat::Rect{}, plat::WS_CHILD, id);
  b.SetImages(image("NORMAL"), image("DOWN"), "EMPTY", "EMPTY", image("DISABLE"), id, kit::SKIN_TYPE_MOMENTARY);
  b.EnableWindow(true);
  b.MoveWindow(rect, true);
  b.BringToTop();
  b.ShowWindow(plat::SW_SHOW);
  b.EnableSkin(1);
}

plat::Bitmap LoadPanelBitmap(const std::filesystem::path& ini, const std::filesystem::path& folder,
                             std::string_view section, std::string_view key) {
  plat::Bitmap bitmap;
  const std::string name = PanelImagePath(folder, plat::GetProfileString(ini, section, key, "EMPTY"));
  // Without an image the bitmap is returned with nothing loaded, which callers find out through
  // IsNull.
  if (name != "EMPTY") kit::CSkinIniReader::LoadBitmapFile(bitmap, name);
  return bitmap;
}

}  // namespace player
