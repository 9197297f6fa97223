/*
 * Lays out the setting dialog in code and keeps the user's choices in members for the getters to
 * return. OnInitDialog binds the button ids to handlers, and the browse, colour and check box
 * handlers update the members as soon as they run.
 */
#include "player/dialogs/setting_dlg.h"

#include "platform/ui/colour_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_browser.h"

namespace player {

namespace {

// Longest path the dialog takes, in bytes.
constexpr std::size_t kMaxSavePath = 260;

plat::DialogTemplate SettingTemplate() {
  using K = plat::DialogItemKind;
  constexpr std::uint32_t child = plat::WS_CHILD | plat::WS_VISIBLE;
  plat::DialogTemplate t;
  t.caption = "System Setting";
  t.fontFace = "MS Sans Serif";
  t.fontPoints = 8;
  t.cx = 186, t.cy = 110;
  // Group boxes carry id -1, as no handler here looks them up. The check box gives its own style,
  // so it has to repeat the child flags.
  t.items = {
      {K::kGroupBox, -1, "SAVE OPTION", 7, 7, 172, 32},
      {K::kEdit, kSettingSavePath, "", 14, 19, 120, 13},
      {K::kButton, kSettingBrowse, "path", 138, 19, 35, 13},
      {K::kGroupBox, -1, "OSD", 7, 44, 172, 36},
      {K::kButton, kSettingOsdCheck, "Display OSD", 14, 58, 70, 12, child | plat::BS_AUTOCHECKBOX},
      {K::kButton, kSettingColor, "color", 90, 57, 35, 14},
      {K::kStatic, kSettingColorField, "", 132, 57, 40, 14},
      {K::kButton, kSettingOk, "OK", 74, 88, 50, 14},
      {K::kButton, kSettingCancel, "Cancel", 129, 88, 50, 14},
  };
  return t;
}

}  // namespace

CSettingDlg::CSettingDlg() : plat::Dialog(SettingTemplate()) {}

bool CSettingDlg::OnInitDialog() {
  OnCommand(kSettingOk, &CSettingDlg::OnOK);
  OnCommand(kSettingCancel, &CSettingDlg::OnCancel);
  OnCommand(kSettingBrowse, &CSettingDlg::OnBrowsePath);
  OnCommand(kSettingColor, &CSettingDlg::OnChooseColor);
  OnCommand(kSettingOsdCheck, &CSettingDlg::OnDisplayOsd);
  return true;
}

void CSettingDlg::OnBrowsePath() {
  std::string path = plat::BrowseForFolder(nullptr).value_or(std::string());
  // Exactly 260 bytes still pass; 261 give an empty path, as no chosen folder does, and the edit
  // and savePath_ both become empty.
  if (path.size() > kMaxSavePath) path.clear();  // a longer path does not fit: none
  if (plat::Window* edit = Item(kSettingSavePath)) edit->SetWindowText(path);
  savePath_ = path;
}

void CSettingDlg::OnChooseColor() {
  if (const auto c = plat::ChooseColor(this, plat::RGB(255, 0, 0))) color_ = *c;
}

void CSettingDlg::OnDisplayOsd() {
  // BS_AUTOCHECKBOX flips the mark before the click is reported, so GetCheck already gives the new
  // state.
  if (auto* box = ItemAs<plat::Button>(kSettingOsdCheck)) osd_ = box->GetCheck() == plat::BST_CHECKED;
}

}  // namespace player
