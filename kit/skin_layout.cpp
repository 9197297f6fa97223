/*
 * Turns a table of rows into the live controls of a skinned window. Setup makes a control if its
 * window does not exist yet, gives a button its images, places the control and applies its start
 * state. Skin data comes through a SkinSource; the overload taking a reader wraps it in one and
 * ends with a single report of the images that did not load. The PAL move later goes through the
 * same rows and the same placing step.
 */
#include "kit/skin_layout.h"

#include "platform/core/profile.h"
#include "platform/ui/controls.h"

namespace kit {

namespace {

std::uint32_t CreateStyle(const SkinControlRow& r) {
  std::uint32_t style = plat::WS_CHILD;
  if (r.start & kSkinStartTabStop) style |= plat::WS_TABSTOP;
  if (r.start & kSkinStartGroup) style |= plat::WS_GROUP;
  switch (r.kind) {
    case SkinControlKind::kButton: break;
    case SkinControlKind::kStatic:
      if (r.start & kSkinStartCentred) style |= plat::SS_CENTER;
      break;
    case SkinControlKind::kCheck: style |= plat::BS_AUTOCHECKBOX; break;
    case SkinControlKind::kRadio: style |= plat::BS_RADIOBUTTON; break;
    case SkinControlKind::kList: style |= plat::CBS_DROPDOWNLIST; break;
  }
  return style;
}

// Null for a non-button row, and also for a button row whose control is null or of another class,
// so callers test the result.
CSkinButton* ButtonOf(const SkinControlRow& r) {
  return r.kind == SkinControlKind::kButton ? dynamic_cast<CSkinButton*>(r.control) : nullptr;
}

void GiveImages(CSkinButton& b, const SkinSource& skin, const SkinControlRow& r) {
  auto image = [&](const char* key) { return skin.ImagePath(r.section, key); };
  const std::string normal = image("NORMAL"), down = image("DOWN"), disabled = image("DISABLE");
  std::string paths[5] = {normal, down, down, disabled, disabled};
  if (r.images == SkinImageSet::kWithCheck) {
    paths[2] = "EMPTY";
    paths[3] = image("DNCHECK");
  }
  // Bit i of the result stands for paths[i]. A plain button whose DOWN image fails in both its
  // slots gives 2 + 4 = 6 and notes the same path twice; the reader keeps it once.
  const unsigned failed = b.SetImages(paths[0], paths[1], paths[2], paths[3], paths[4], r.code ? r.code : r.id, r.type);
  for (std::size_t i = 0; i < 5; ++i)
    if (failed & (1u << i)) skin.NoteMissingBitmap(paths[i]);
}

void Place(const SkinSource& skin, const SkinControlRow& r, bool pal) {
  r.control->MoveWindow(skin.ReadRect(r.rectSection, r.rectKey, pal && r.pal == SkinPalMove::kMoves), true);
  if (r.kind == SkinControlKind::kButton) r.control->BringToTop();
}

}  // namespace

std::string SkinReaderSource::ImagePath(std::string_view section, std::string_view key) const {
  return plat::GetProfileString(m_skin.Path(), section, key, "EMPTY");
}

plat::Rect SkinReaderSource::ReadRect(std::string_view section, std::string_view key, bool /*pal*/) const {
  return m_skin.ReadRect(section, key);
}

void SkinReaderSource::NoteMissingBitmap(std::string_view path) const { m_skin.NoteMissingBitmap(path); }

void SetupSkinControls(plat::Window& parent, const SkinSource& skin, std::span<const SkinControlRow> rows) {
  for (const SkinControlRow& r : rows) {
    plat::Window& w = *r.control;
    // The empty rectangle is only a start, since Place sets the real one below. A control that
    // already exists keeps its style and id, so a second run changes only what follows.
    if (!w.IsCreated()) w.Create(&parent, plat::Rect{}, CreateStyle(r), r.id);
    CSkinButton* b = ButtonOf(r);
    if (b) GiveImages(*b, skin, r);
    Place(skin, r, false);
    w.EnableWindow((r.start & kSkinStartWindowDisabled) == 0);
    if (b && (r.start & kSkinStartCheckOn)) b->SetCheck(1);
    if (b && (r.start & kSkinStartSkinDisabled)) b->EnableSkin(0);
    w.ShowWindow((r.start & kSkinStartShown) ? plat::SW_SHOW : plat::SW_HIDE);
  }
}

void SetupSkinControls(plat::Window& parent, const CSkinIniReader& skin, std::span<const SkinControlRow> rows) {
  SetupSkinControls(parent, SkinReaderSource(skin), rows);
  // The window's bitmaps loaded through the reader before its buttons are
  // named in the same message.
  skin.ReportMissingBitmaps(&parent);
}

void PlaceMovingSkinControls(const SkinSource& skin, std::span<const SkinControlRow> rows, bool pal) {
  for (const SkinControlRow& r : rows) {
    if (r.pal != SkinPalMove::kMoves) continue;
    Place(skin, r, pal);
    // A button goes back to its start visibility, whatever it was since; other kinds keep theirs.
    if (r.kind == SkinControlKind::kButton)
      r.control->ShowWindow((r.start & kSkinStartShown) ? plat::SW_SHOW : plat::SW_HIDE);
  }
}

CSkinButton* FindSkinButton(std::span<const SkinControlRow> rows, int id) {
  for (const SkinControlRow& r : rows)
    if (r.id == id)
      if (CSkinButton* b = ButtonOf(r)) return b;
  return nullptr;
}

}  // namespace kit
