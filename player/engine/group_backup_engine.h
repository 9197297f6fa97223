// The group format behind the backup-engine interface: the group engine
// with its JPEG decoder, one per open file.
#pragma once
#include <filesystem>
#include <memory>

#include "player/engine/backup_engine.h"
#include "player/engine/group_engine.h"
#include "player/engine/jpeg_decoder.h"

namespace player {

class GroupBackupEngine : public BackupEngine {
 public:
  GroupBackupEngine(PlaybackControls& controls, GroupView& view);
  ~GroupBackupEngine() override;

  // Opens the file without starting the threads; Start starts them once
  // the view is laid out for it.
  bool Open(const std::filesystem::path& path) { return engine_->OpenForSteps(path); }
  GroupEngine& Engine() { return *engine_; }

  bool IsOpen() const override { return engine_->IsOpen(); }
  void Close() override { engine_->CloseGroupFile(); }
  const std::vector<PartEntry>& Parts() const override;
  std::optional<RecordTime> StartTime() const override { return engine_->Info().startTime; }
  std::optional<RecordTime> EndTime() const override { return engine_->Info().endTime; }

  bool Start(const PartStart& part) override;
  bool Transport(int buttonId) override;
  void PlayForExport(PlaybackControls& controls) override;
  bool Seek(int x, int width) override;

  int ChannelCount() const override { return kGroupChannels; }
  PageRule Pages() const override { return PageRule::kPresentChannels; }
  std::uint32_t PresentChannels() const override { return engine_->ChannelsPresent(); }
  int FirstDelayIndex() const override { return 0; }
  std::optional<bool> ExportInLayout(int n) const override { return n == 1; }

  void SetExport(bool running, int channel, int width, int height) override;
  bool ExportsShownChannel() const override { return true; }
  bool KeepsPictures() const override { return true; }
  const GroupChannelPicture* Picture(int channel) const override;
  std::unique_lock<std::mutex> LockPictures() const override { return engine_->Lock(); }

 private:
  CJpegDecoder decoder_;
  std::unique_ptr<GroupEngine> engine_;
};

}  // namespace player
