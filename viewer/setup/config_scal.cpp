#include "viewer/setup/config_scal.h"

#include <string>

#include "platform/core/profile.h"
#include "viewer/setup/page_texts.h"

namespace viewer {

using plat::DialogItem;
using K = plat::DialogItemKind;

namespace {

constexpr std::uint32_t kChild = plat::WS_CHILD | plat::WS_VISIBLE;
constexpr std::uint32_t kList = kChild | plat::WS_TABSTOP | plat::CBS_DROPDOWNLIST | plat::WS_VSCROLL;
constexpr std::uint32_t kSunken = kChild | plat::SS_CENTER | plat::WS_BORDER;
constexpr std::string_view kSection = "CONFIG_NETWORK_SPEED";

plat::DialogTemplate PageTemplate() {
  plat::DialogTemplate t{"Network Speed", "MS Sans Serif", 10, 222, 141, {}};
  t.items = {
      DialogItem{K::kGroupBox, -1, "", 14, 7, 174, 106, kChild},
      DialogItem{K::kStatic, IDC_SCAL_DIVISION_LABEL, "Screen Division", 20, 17, 60, 10, kChild},
      DialogItem{K::kStatic, IDC_SCAL_VALUE_LABEL, "Network Speed Value", 100, 17, 82, 10, kChild},
      DialogItem{K::kStatic, -1, "1", 20, 35, 48, 13, kSunken},
      DialogItem{K::kStatic, -1, "4", 20, 53, 48, 13, kSunken},
      DialogItem{K::kStatic, -1, "9", 20, 71, 48, 13, kSunken},
      DialogItem{K::kStatic, -1, "16", 20, 89, 48, 13, kSunken},
      DialogItem{K::kComboBox, IDC_SCAL_DIVISION1, "", 124, 35, 26, 50, kList},
      DialogItem{K::kComboBox, IDC_SCAL_DIVISION4, "", 124, 53, 26, 56, kList},
      DialogItem{K::kComboBox, IDC_SCAL_DIVISION9, "", 124, 71, 26, 53, kList},
      DialogItem{K::kComboBox, IDC_SCAL_DIVISION16, "", 124, 89, 26, 51, kList},
  };
  return t;
}

}  // namespace

CConfigScal::CConfigScal() : plat::Dialog(PageTemplate()) {}

// The numbers are kept as read, even when a list cannot show them. Missing keys fall back to 2, 4,
// 6 and 8 for 1, 4, 9 and 16 tiles.
bool CConfigScal::OnInitDialog() {
  SetLanguageTexts(*this, kSection, {IDC_SCAL_DIVISION_LABEL, IDC_SCAL_VALUE_LABEL});
  const plat::ProfileFile ini(m_strIniPath);
  m_nSpeed1 = ini.GetInt("NETWORK_SPEED", "DIVISION1", 2);
  m_nSpeed4 = ini.GetInt("NETWORK_SPEED", "DIVISION4", 4);
  m_nSpeed9 = ini.GetInt("NETWORK_SPEED", "DIVISION9", 6);
  m_nSpeed16 = ini.GetInt("NETWORK_SPEED", "DIVISION16", 8);
  const std::pair<int, std::int32_t> lists[] = {{IDC_SCAL_DIVISION1, m_nSpeed1},
                                                {IDC_SCAL_DIVISION4, m_nSpeed4},
                                                {IDC_SCAL_DIVISION9, m_nSpeed9},
                                                {IDC_SCAL_DIVISION16, m_nSpeed16}};
  // Position v - 1 holds the value v, so a stored 4 selects position 3, which reads "4"; a stored
  // 12 gives -1 and a blank list, while the member remains 12.
  for (const auto& [id, value] : lists) {
    auto* c = ItemAs<plat::ComboBox>(id);
    for (int v = 1; v <= 10; ++v) c->AddString(std::to_string(v));
    // A value outside 1 to 10 selects nothing.
    c->SetCurSel(value >= 1 && value <= 10 ? value - 1 : -1);
  }
  return true;
}

}  // namespace viewer
