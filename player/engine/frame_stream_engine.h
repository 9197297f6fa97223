// The frame-stream format behind the backup-engine interface: the part
// list of a recording, the file reader and the playback thread over it.
#pragma once
#include <filesystem>
#include <vector>

#include "player/engine/backup_engine.h"
#include "player/engine/frame_stream.h"
#include "player/engine/frame_stream_reader.h"
#include "player/engine/mapped_file_reader.h"

namespace player {

class FrameStreamBackupEngine : public BackupEngine {
 public:
  explicit FrameStreamBackupEngine(const EngineDeps& deps);
  ~FrameStreamBackupEngine() override;

  // Lists the recording's parts; false when the chosen file has no records.
  bool Open(const std::filesystem::path& path) { return ListParts(path, parts_); }

  bool IsOpen() const override { return !parts_.empty(); }
  void Close() override;
  const std::vector<PartEntry>& Parts() const override { return parts_; }
  bool MapPart(const std::filesystem::path& path, std::int64_t offset) override;

  bool Start(const PartStart& part) override;
  bool Stop(int waitMs) override { return thread_.StopPlayback(waitMs); }
  bool IsRunning() const override { return thread_.IsRunning(); }
  void PlayForExport(PlaybackControls& controls) override;
  void StartPreload() override { reader_.StartPreload(); }
  void StopPreload() override { reader_.StopPreload(); }

  // Before a part says otherwise.
  int ChannelCount() const override { return 16; }
  PageRule Pages() const override { return PageRule::kSeenPages; }
  int FirstDelayIndex() const override { return 1; }

 private:
  std::vector<PartEntry> parts_;
  CMappedFileReader reader_;
  ReaderSource source_{reader_};
  PlaybackThreadParams params_;
  FrameStreamThread thread_;
};

}  // namespace player
