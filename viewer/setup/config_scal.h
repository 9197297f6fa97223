// The network speed page: for 1, 4, 9 and 16 tiles a value from 1 to 10 out
// of an INI file's [NETWORK_SPEED]. It only shows them; the setup dialog
// does not carry it.
#pragma once
#include <cstdint>
#include <filesystem>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace viewer {

constexpr int IDC_SCAL_DIVISION_LABEL = 1137, IDC_SCAL_VALUE_LABEL = 1142;
constexpr int IDC_SCAL_DIVISION1 = 1138, IDC_SCAL_DIVISION4 = 1139, IDC_SCAL_DIVISION9 = 1140;
constexpr int IDC_SCAL_DIVISION16 = 1141;

class CConfigScal : public plat::Dialog {
 public:
  CConfigScal();
  // The file that holds [NETWORK_SPEED]; without one the defaults show.
  void SetIniPath(std::filesystem::path path) { m_strIniPath = std::move(path); }
  bool OnInitDialog() override;

  std::int32_t m_nSpeed1 = 0, m_nSpeed4 = 0, m_nSpeed9 = 0, m_nSpeed16 = 0;
  std::filesystem::path m_strIniPath;
};

}  // namespace viewer
