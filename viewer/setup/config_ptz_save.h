// The SAVE page: the folder for snapshots and recordings, full-screen start,
// the rotation interval, the playback speed and (in a hidden group) the PTZ
// type and baud rate. Type and baud go to the options the moment they change;
// the rest on OK, and only the values whose control the user changed: an
// untouched control keeps what is stored, whatever the list can show.
#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace viewer {

class CSetupDlg;

constexpr int IDC_SAVE_GROUP = 1134, IDC_SAVE_PATH_LABEL = 1135, IDC_SAVE_PATH = 1129, IDC_SAVE_BROWSE = 1130;
constexpr int IDC_SAVE_FULLSCREEN = 1124, IDC_SAVE_OPTION_GROUP = 1123, IDC_SAVE_INTERVAL_LABEL = 1117;
constexpr int IDC_SAVE_INTERVAL = 1126, IDC_SAVE_SPEED_LABEL = 1122, IDC_SAVE_SPEED = 1064;
constexpr int IDC_SAVE_PTZ_GROUP = 1087, IDC_SAVE_PTZ_TYPE_LABEL = 1115, IDC_SAVE_PTZ_TYPE = 1121;
constexpr int IDC_SAVE_BAUD_LABEL = 1133, IDC_SAVE_BAUD = 1131, IDC_SAVE_BPS = 1132;

class CConfigPtzSave : public plat::Dialog {
 public:
  CConfigPtzSave();

  void SetOwner(CSetupDlg* owner) { m_pOwner = owner; }
  void Apply();
  void OnBrowse();
  void OnPtzTypeChange();
  void OnBaudChange();

  bool OnInitDialog() override;

  plat::ComboBox* Combo(int id) const { return ItemAs<plat::ComboBox>(id); }
  std::string m_strFolder;

 private:
  CSetupDlg* m_pOwner = nullptr;
  // The controls the user changed since the page opened.
  bool m_bIntervalChanged = false, m_bSpeedChanged = false, m_bTypeChanged = false;
  bool m_bFullScreenChanged = false, m_bFolderChanged = false;
};

}  // namespace viewer
