/*
 * Carries out the export panel's commands on the view and on the AviExport it owns. A start claims
 * a file name on disk first, then shows the export channel, disables the buttons, opens the export
 * and finally starts playback. A stop enables the buttons, ends the export and pauses the view.
 * Both take the channel from the export's own settings, so whatever was set last decides the file
 * name and the page buttons.
 */
#include "player/engine/export_control.h"

#include <cstdio>

#include "player/engine/unique_name.h"

namespace player {

std::vector<SkinSwitch> ExportButtonSkins(bool exporting, int channel, int channelCount) {
  std::vector<SkinSwitch> out;
  for (int id = kChannelButtonFirst; id <= kChannelButtonLast; ++id) out.push_back({id, !exporting});
  for (int id = kDivisionButtonFirst; id <= kDivisionButtonLast; ++id) out.push_back({id, !exporting});
  out.push_back({kPrevPageButton, !exporting && channel > 0});
  // With 16 channels, channel 0 leaves previous off and next on, and channel 15 the reverse.
  out.push_back({kNextPageButton, !exporting && channel < channelCount - 1});
  return out;
}

std::filesystem::path FirstAviPath(const std::filesystem::path& programFolder, int channel) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d_Capture.avi", channel + 1);
  return programFolder / "avi" / name;
}

bool ExportController::OnAviExport(AviExportCommand command) {
  switch (command) {
    case AviExportCommand::kStart: return StartExport();
    case AviExportCommand::kStop: StopExport(); return true;
    case AviExportCommand::kChannelChanged:
      if (view_.ExportsShownChannel()) view_.SelectChannel(export_.Settings().channel);
      return true;
  }
  return false;
}

void ExportController::SwitchButtons(bool exporting) {
  const BackupSettings s = export_.Settings();
  for (const SkinSwitch& b : ExportButtonSkins(exporting, s.channel, s.channelCount))
    view_.SetSkinEnabled(b.id, b.enabled);
}

bool ExportController::StartExport() {
  const BackupSettings s = export_.Settings();
  const std::filesystem::path wanted = FirstAviPath(view_.ProgramFolder(), s.channel);
  view_.SetBackupButtonState(3);
  // The name is taken by creating the file, so no other file is overwritten.
  const std::optional<std::filesystem::path> path = CreateUniqueFile(wanted, "(%02d)", {".log"});
  if (!path) {
    view_.ShowError(kCreateAviError);
    view_.ClosePanel();
    return false;
  }
  view_.SelectChannel(s.channel);
  SwitchButtons(true);
  if (!export_.Start(*path, view_.FirstChannelTime())) {
    // Nothing runs: the panel stays open and idle.
    std::error_code ec;
    // The file was created above to claim its name, so a failed start deletes it again; the
    // error_code overload keeps a failed delete from throwing.
    std::filesystem::remove(*path, ec);
    SwitchButtons(false);
    view_.SetBackupButtonState(0);
    view_.ShowError(kCreateAviError);
    return false;
  }
  view_.Play();
  return true;
}

void ExportController::StopExport() {
  SwitchButtons(false);
  // Writing ends before the file closes; the log is written with it.
  const bool ran = export_.Running();
  // Running was read before this call, so a stop with no export going shows no error whatever Stop
  // answers.
  const bool ok = export_.Stop(view_.FirstChannelTime());
  view_.SetBackupButtonState(0);
  view_.Pause();
  if (ran && !ok) view_.ShowError(kWriteAviError);
}

void ExportController::Shutdown() {
  if (export_.Running()) export_.Stop(view_.FirstChannelTime());
}

}  // namespace player
