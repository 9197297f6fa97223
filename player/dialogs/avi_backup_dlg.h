// The export panel: channel, frame rate and picture size lists, and the
// start and stop buttons. It fills the export's settings and sends the
// view its commands; while an export runs its lists are disabled.
#pragma once
#include <filesystem>

#include "kit/skin_button.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "player/engine/export_control.h"

namespace player {

// Control ids of the panel.
constexpr int kPanelChannelList = 1040, kPanelRateList = 1041, kPanelSizeList = 1042;
constexpr int kPanelStartButton = 1039, kPanelStopButton = 1043;

inline constexpr const char* kBadBackupSize = "Not selected backup size.";

// What the panel sends: the commands, and the settings it fills.
class ExportPanelHost {
 public:
  virtual ~ExportPanelHost() = default;
  virtual bool OnAviExport(AviExportCommand command) = 0;
  virtual BackupSettings Settings() const = 0;
  virtual void SetSettings(const BackupSettings& s) = 0;
};

class CAviBackupDlg : public plat::Dialog {
 public:
  // Reads the panel's rectangles of [BACKUP POS] from `resIni`.
  CAviBackupDlg(std::filesystem::path programFolder, std::filesystem::path resIni);
  ~CAviBackupDlg() override;

  // Creates the panel as a child of `owner`, which receives the commands
  // through `host`.
  bool CreatePanel(plat::Window* owner, ExportPanelHost& host);
  bool OnInitDialog() override;

  // Idle, the lists filled for the channel count in the host's settings and
  // the stored selections applied.
  void Setup();
  // As the stop button.
  void Stop();
  void FreeSkin();

  bool IsIdle() const { return idle_; }
  plat::ComboBox* ChannelList() const { return ItemAs<plat::ComboBox>(kPanelChannelList); }
  plat::ComboBox* RateList() const { return ItemAs<plat::ComboBox>(kPanelRateList); }
  plat::ComboBox* SizeList() const { return ItemAs<plat::ComboBox>(kPanelSizeList); }
  kit::CSkinButton& StartButton() { return start_; }
  kit::CSkinButton& StopButton() { return stop_; }

 private:
  void OnStart();
  void OnChannelChange();
  void EnableLists(bool enable);
  void Paint();

  ExportPanelHost* host_ = nullptr;
  std::filesystem::path folder_, ini_;
  plat::Rect skinRect_, channelRect_, rateRect_, sizeRect_;
  plat::Bitmap background_;
  kit::CSkinButton start_, stop_;
  int channelSel_ = 0, rateSel_ = 9, sizeSel_ = 0;
  bool idle_ = true;
};

}  // namespace player
