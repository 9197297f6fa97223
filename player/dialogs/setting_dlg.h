// The player's setting dialog: a save path and on-screen-display options.
// Nothing in the player opens it or reads its values yet.
#pragma once
#include <string>

#include "platform/core/types.h"
#include "platform/ui/dialog.h"

namespace player {

constexpr int kSettingSavePath = 1032, kSettingBrowse = 1033, kSettingOsdCheck = 1069;
constexpr int kSettingColor = 1068, kSettingColorField = 1070, kSettingOk = 1036, kSettingCancel = 1038;

class CSettingDlg : public plat::Dialog {
 public:
  CSettingDlg();
  bool OnInitDialog() override;

  void OnBrowsePath();
  void OnChooseColor();
  void OnDisplayOsd();

  bool Osd() const { return osd_; }
  const std::string& SavePath() const { return savePath_; }
  plat::COLORREF OsdColor() const { return color_; }

 private:
  bool osd_ = false;
  std::string savePath_;
  plat::COLORREF color_ = 0;
};

}  // namespace player
