#include "viewer/setup/config_ptz_save.h"

#include <string>
#include <vector>

#include "platform/ui/folder_browser.h"
#include "viewer/live/ptz_protocols.h"
#include "viewer/setup/page_texts.h"
#include "viewer/setup/setup_bridge.h"
#include "viewer/setup/setup_dlg.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::uint32_t kShown = plat::WS_CHILD | plat::WS_VISIBLE;
// Lacks the visible bit, but the controls are still created, so OnInitDialog and the handlers can
// use the PTZ lists as usual.
constexpr std::uint32_t kHidden = plat::WS_CHILD;
// Has no child bit of its own and must be combined with kShown or kHidden.
constexpr std::uint32_t kList = plat::WS_TABSTOP | plat::CBS_DROPDOWNLIST | plat::WS_VSCROLL;

// The list position is the stored type.
std::vector<std::string> ProtocolNames() {
  std::vector<std::string> names;
  for (const PtzProtocolRow& row : kPtzProtocols) names.emplace_back(row.name);
  return names;
}

plat::DialogTemplate PageTemplate() {
  plat::DialogTemplate t{"PTZ/SAVE", "MS Sans Serif", 9, 238, 173, {}};
  t.items = {
      DialogItem{K::kGroupBox, IDC_SAVE_GROUP, "SAVE", 7, 5, 228, 63, kShown},
      DialogItem{K::kStatic, IDC_SAVE_PATH_LABEL, "Set Path to Save Downloaded image", 12, 17, 167, 8, kShown},
      DialogItem{K::kEdit, IDC_SAVE_PATH, "", 12, 31, 161, 13,
                 kShown | plat::WS_BORDER | plat::ES_READONLY | plat::ES_AUTOHSCROLL},
      DialogItem{K::kButton, IDC_SAVE_BROWSE, "...", 175, 31, 25, 13, kShown | plat::WS_TABSTOP},
      DialogItem{K::kButton, IDC_SAVE_FULLSCREEN, "Run in Full Screen Mode", 12, 53, 160, 10,
                 kShown | plat::WS_TABSTOP | plat::BS_AUTOCHECKBOX},
      DialogItem{K::kGroupBox, IDC_SAVE_OPTION_GROUP, "OPTION", 7, 72, 228, 43, kShown},
      DialogItem{K::kStatic, IDC_SAVE_INTERVAL_LABEL, "Circular Monitoring Interval", 12, 84, 103, 8, kShown},
      DialogItem{K::kComboBox, IDC_SAVE_INTERVAL, "", 119, 81, 64, 67, kShown | kList},
      DialogItem{K::kStatic, IDC_SAVE_SPEED_LABEL, "Scan Rate", 12, 99, 103, 8, kShown},
      DialogItem{K::kComboBox, IDC_SAVE_SPEED, "", 119, 97, 48, 69, kShown | kList, {"1X", "2X", "4X", "16X", "32X"}},
      DialogItem{K::kGroupBox, IDC_SAVE_PTZ_GROUP, "PTZ", 7, 120, 228, 46, kHidden},
      DialogItem{K::kStatic, IDC_SAVE_PTZ_TYPE_LABEL, "PTZ Type", 12, 133, 103, 8, kHidden},
      DialogItem{K::kComboBox, IDC_SAVE_PTZ_TYPE, "", 119, 130, 64, 105, kHidden | kList | plat::WS_HSCROLL,
                 ProtocolNames()},
      DialogItem{K::kStatic, IDC_SAVE_BAUD_LABEL, "PTZ Baudrate", 12, 149, 103, 8, kHidden},
      DialogItem{K::kComboBox,
                 IDC_SAVE_BAUD,
                 "",
                 119,
                 146,
                 48,
                 105,
                 kHidden | kList | plat::WS_HSCROLL,
                 {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
      DialogItem{K::kStatic, IDC_SAVE_BPS, "bps", 169, 149, 12, 8, kHidden},
  };
  return t;
}

}  // namespace

CConfigPtzSave::CConfigPtzSave() : plat::Dialog(PageTemplate()) {
  OnCommand(IDC_SAVE_BROWSE, plat::BN_CLICKED, &CConfigPtzSave::OnBrowse);
  OnCommand(IDC_SAVE_PTZ_TYPE, plat::CBN_SELCHANGE, &CConfigPtzSave::OnPtzTypeChange);
  OnCommand(IDC_SAVE_BAUD, plat::CBN_SELCHANGE, &CConfigPtzSave::OnBaudChange);
  // Only the user's changes reach these: the layer tells nothing of the
  // program's own.
  OnCommand(IDC_SAVE_INTERVAL, [this](unsigned code) {
    if (code == plat::CBN_SELCHANGE) m_bIntervalChanged = true;
  });
  OnCommand(IDC_SAVE_SPEED, [this](unsigned code) {
    if (code == plat::CBN_SELCHANGE) m_bSpeedChanged = true;
  });
  OnCommand(IDC_SAVE_FULLSCREEN, [this](unsigned code) {
    if (code == plat::BN_CLICKED) m_bFullScreenChanged = true;
  });
}

bool CConfigPtzSave::OnInitDialog() {
  plat::ComboBox* interval = Combo(IDC_SAVE_INTERVAL);
  for (int p = 0; p < 10; ++p) interval->AddString(std::to_string(p + 10) + " SEC");
  SetLanguageTexts(
      *this, "CONFIG_PTZ_SAVE",
      {IDC_SAVE_OPTION_GROUP, IDC_SAVE_INTERVAL_LABEL, IDC_SAVE_SPEED_LABEL, IDC_SAVE_PTZ_GROUP,
       IDC_SAVE_PTZ_TYPE_LABEL, IDC_SAVE_BAUD_LABEL, IDC_SAVE_GROUP, IDC_SAVE_PATH_LABEL, IDC_SAVE_FULLSCREEN});
  if (!m_pOwner) return true;
  interval->SetCurSel(m_pOwner->GetRotateInterval());
  Combo(IDC_SAVE_SPEED)->SetCurSel(m_pOwner->GetRequestSpeedIndex());
  Combo(IDC_SAVE_PTZ_TYPE)->SetCurSel(m_pOwner->GetPtzType());
  Combo(IDC_SAVE_BAUD)->SetCurSel(m_pOwner->GetPtzBaud());
  ItemAs<plat::Button>(IDC_SAVE_FULLSCREEN)
      ->SetCheck(m_pOwner->GetFullScreen() ? plat::BST_CHECKED : plat::BST_UNCHECKED);
  m_strFolder = m_pOwner->GetRecordPath();
  Item(IDC_SAVE_PATH)->SetWindowText(m_strFolder);
  return true;
}

void CConfigPtzSave::OnBrowse() {
  const std::optional<std::string> picked = plat::BrowseForFolder(nullptr);
  // No value means that no folder was chosen; text, member and flag stay as they are, so Apply
  // keeps the stored folder.
  if (!picked) return;
  m_strFolder = *picked;
  Item(IDC_SAVE_PATH)->SetWindowText(m_strFolder);
  m_bFolderChanged = true;
}

// Sends the list position to the owner at once. The flag is needed too, because Apply passes the
// type along with the other options and must then take it from the list.
void CConfigPtzSave::OnPtzTypeChange() {
  m_bTypeChanged = true;
  if (m_pOwner) m_pOwner->SetPtzType(std::uint32_t(Combo(IDC_SAVE_PTZ_TYPE)->GetCurSel()));
}

// Needs no flag: the baud rate is not among the values Apply passes on.
void CConfigPtzSave::OnBaudChange() {
  if (m_pOwner) m_pOwner->SetPtzBaud(std::uint8_t(Combo(IDC_SAVE_BAUD)->GetCurSel()));
}

void CConfigPtzSave::Apply() {
  if (!m_pOwner || !IsCreated()) return;
  // What the user left alone is written back as stored: a list cannot show
  // every stored value (code 4, an unknown type), and shown is not stored.
  const ViewerOptions& now = m_pOwner->Options();
  const std::uint8_t type = m_bTypeChanged ? std::uint8_t(Combo(IDC_SAVE_PTZ_TYPE)->GetCurSel()) : now.ptzType;
  const std::uint8_t interval =
      m_bIntervalChanged ? std::uint8_t(Combo(IDC_SAVE_INTERVAL)->GetCurSel()) : now.rotateInterval;
  const std::uint8_t speed =
      m_bSpeedChanged ? SpeedCodeForPosition(Combo(IDC_SAVE_SPEED)->GetCurSel()) : now.requestSpeed;
  const std::int32_t full = m_bFullScreenChanged
                                ? (ItemAs<plat::Button>(IDC_SAVE_FULLSCREEN)->GetCheck() == plat::BST_CHECKED ? 1 : 0)
                                : now.fullScreen;
  const std::string folder = m_bFolderChanged ? m_strFolder : now.recordPath;
  m_pOwner->SetSaveOptions(type, interval, speed, full, folder);
}

}  // namespace viewer
