// The help dialog of the factory test mode: a button per test key, each
// showing what the key does. Nothing in the viewer opens it.
#pragma once
#include <string>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace viewer {

constexpr int IDC_ZIG_FIRST_KEY = 1107, IDC_ZIG_LAST_KEY = 1113, IDC_ZIG_TEXT = 1114;

// The sentence button `id` shows ("" for another id).
std::string_view ZigTestSentence(int id);

class CZigTestHelpDlg : public plat::Dialog {
 public:
  CZigTestHelpDlg();
  void OnKeyButton(int id);

  plat::Edit* m_edit = nullptr;
  std::string m_strText;

  bool OnInitDialog() override;
};

}  // namespace viewer
