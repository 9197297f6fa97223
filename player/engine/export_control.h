// The view's side of the AVI export: the commands the export panel sends
// (start, stop, channel changed) and what each does to the view, through a
// port the view implements. The export itself is an AviExport the
// controller owns; the engines reach it through Export().
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "player/engine/avi_export.h"

namespace player {

enum class AviExportCommand : int { kStart = 100, kStop = 200, kChannelChanged = 400 };

// Shown when the export file cannot be made.
inline constexpr const char* kCreateAviError = "ERROR : CreateAVIFile.";
// Shown at the stop when the export's file or log could not be written whole.
inline constexpr const char* kWriteAviError = "ERROR : WriteAVIFile.";

// Control ids of the buttons an export switches.
constexpr int kDivisionButtonFirst = 1003, kDivisionButtonLast = 1006;
constexpr int kBackupButton = 1007;
constexpr int kPrevPageButton = 1030, kNextPageButton = 1031;
constexpr int kChannelButtonFirst = 1050, kChannelButtonLast = 1065;

struct SkinSwitch {
  int id;
  bool enabled;
  friend bool operator==(const SkinSwitch&, const SkinSwitch&) = default;
};
// The skins of the 16 channel buttons, the four division buttons and the two
// page buttons: all off while exporting; after it, all on but the page
// buttons, which follow the export channel (previous above channel 0, next
// below the last channel).
std::vector<SkinSwitch> ExportButtonSkins(bool exporting, int channel, int channelCount);

// The export file's first name: "avi" beside the program, "%02d_Capture.avi"
// of channel + 1.
std::filesystem::path FirstAviPath(const std::filesystem::path& programFolder, int channel);

// What the controller asks of the view.
class ExportViewPort {
 public:
  virtual ~ExportViewPort() = default;
  virtual std::filesystem::path ProgramFolder() const = 0;
  // The record time of the latest picture of the first channel.
  virtual RecordTime FirstChannelTime() const = 0;
  // The engine exports the shown channel's pictures: a change of the export
  // channel shows that channel.
  virtual bool ExportsShownChannel() const = 0;
  // As the channel button of `channel` does (one tile on that channel).
  virtual void SelectChannel(int channel) = 0;
  virtual void SetSkinEnabled(int id, bool enabled) = 0;
  virtual void SetBackupButtonState(int state) = 0;
  // As the pause button does.
  virtual void Pause() = 0;
  // Playback starts if paused (frame stream), or the group engine plays.
  virtual void Play() = 0;
  // Closes the export panel as the backup button does.
  virtual void ClosePanel() = 0;
  virtual void ShowError(const std::string& text) = 0;
};

class ExportController {
 public:
  explicit ExportController(ExportViewPort& view) : view_(view) {}

  AviExport& Export() { return export_; }
  BackupSettings Settings() const { return export_.Settings(); }
  void SetSettings(const BackupSettings& s) { export_.SetSettings(s); }

  // The panel's commands; start answers whether the export runs.
  bool OnAviExport(AviExportCommand command);
  // Stops an export still running (the program ends).
  void Shutdown();

 private:
  bool StartExport();
  void StopExport();
  void SwitchButtons(bool exporting);

  ExportViewPort& view_;
  AviExport export_;
};

}  // namespace player
