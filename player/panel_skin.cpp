/*
 * Builds panel pieces from the entries of a skin INI file. Image names pass through InFolder,
 * which joins them to the given folder and keeps the word "EMPTY" as the mark for no image.
 * Rectangles are only parsed, with a small default for a missing key.
 */
#include "player/panel_skin.h"

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"

namespace player {

namespace {
std::string InFolder(const std::filesystem::path& folder, const std::string& name) {
  // Must be caught before joining: "EMPTY" with a folder in front would no longer match the tests
  // for it.
  if (name.empty() || name == "EMPTY") return "EMPTY";
  return kit::ResolveSkinPath((folder / name).string()).string();
}
}  // namespace

plat::Rect ReadPanelRect(const std::filesystem::path& ini, std::string_view section, std::string_view key) {
  return kit::ParseSkinRect(plat::GetProfileString(ini, section, key, "<0><0><20><10>"));
}

void SetupPanelButton(kit::CSkinButton& b, plat::Window& parent, const std::filesystem::path& ini,
                      const std::filesystem::path& folder, std::string_view section, int id, const plat::Rect& rect) {
  auto image = [&](const char* key) { return InFolder(folder, plat::GetProfileString(ini, section, key, "EMPTY")); };
  // Created once with an empty rectangle; calling again on the same button only renews its images
  // and place.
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
  const std::string name = InFolder(folder, plat::GetProfileString(ini, section, key, "EMPTY"));
  if (name != "EMPTY") kit::CSkinIniReader::LoadBitmapFile(bitmap, name);
  return bitmap;
}

}  // namespace player
