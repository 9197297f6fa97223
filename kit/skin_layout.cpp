#include "kit/skin_layout.h"

#include "platform/core/profile.h"

namespace kit {

void SetupSkinButtons(plat::Window& parent, const CSkinIniReader& skin, std::span<const SkinButtonRow> rows) {
  const std::filesystem::path& ini = skin.Path();
  for (const SkinButtonRow& r : rows) {
    CSkinButton& b = *r.button;
    auto image = [&](const char* key) { return plat::GetProfileString(ini, r.section, key, "EMPTY"); };
    const std::string normal = image("NORMAL"), down = image("DOWN"), disabled = image("DISABLE");
    if (!b.IsCreated())
      b.Create(&parent, plat::Rect{}, plat::WS_CHILD | ((r.start & kSkinStartTabStop) ? plat::WS_TABSTOP : 0u), r.id);
    const int code = r.code ? r.code : r.id;
    std::string paths[5] = {normal, down, down, disabled, disabled};
    if (r.images == SkinImageSet::kWithCheck) {
      paths[2] = "EMPTY";
      paths[3] = image("DNCHECK");
    }
    const unsigned failed = b.SetImages(paths[0], paths[1], paths[2], paths[3], paths[4], code, r.type);
    for (std::size_t i = 0; i < 5; ++i)
      if (failed & (1u << i)) skin.NoteMissingBitmap(paths[i]);
    b.MoveWindow(skin.ReadRect(r.rectSection, r.rectKey), true);
    b.BringToTop();
    b.EnableWindow((r.start & kSkinStartWindowDisabled) == 0);
    if (r.start & kSkinStartCheckOn) b.SetCheck(1);
    if (r.start & kSkinStartSkinDisabled) b.EnableSkin(0);
    b.ShowWindow((r.start & kSkinStartShown) ? plat::SW_SHOW : plat::SW_HIDE);
  }
  // The window's bitmaps loaded through the reader before its buttons are
  // named in the same message.
  skin.ReportMissingBitmaps(&parent);
}

CSkinButton* FindSkinButton(std::span<const SkinButtonRow> rows, int id) {
  for (const SkinButtonRow& r : rows)
    if (r.id == id) return r.button;
  return nullptr;
}

}  // namespace kit
