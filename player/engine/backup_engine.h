// One interface for the backup formats. The view holds one engine, chosen
// where the file is probed, and asks it what differs between the formats
// instead of asking which format it is. An engine never shows anything: it
// reaches the view only through the view interfaces it was made with.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "player/engine/backup_files.h"
#include "player/engine/engine_view.h"

namespace player {

class FramePictures;
class GroupView;
struct GroupChannelPicture;

// How the page buttons step.
enum class PageRule : int {
  kSeenPages = 0,        // whole pages of the channels seen so far
  kPresentChannels = 1,  // one channel at a time, over the channels the file holds
};

// What a frame-stream part is played with.
struct PartStart {
  std::string path;
  int channelCount = 16;
  std::int64_t lastRecordOffset = 0;
};

class BackupEngine {
 public:
  virtual ~BackupEngine() = default;

  // Open and close. The probe has opened the file; Close stops the threads
  // (within a bounded wait) and frees what the file took.
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // The parts to play one after the other; empty for a format that plays
  // the whole file at once from Start().
  virtual const std::vector<PartEntry>& Parts() const = 0;
  // Maps part file `path` and puts its reading at `offset`.
  virtual bool MapPart(const std::filesystem::path& /*path*/, std::int64_t /*offset*/) { return false; }
  // The recording's first and last time when the format knows them at open.
  virtual std::optional<RecordTime> StartTime() const { return std::nullopt; }
  virtual std::optional<RecordTime> EndTime() const { return std::nullopt; }

  // Play state. Start begins playing (a part, or the whole file); Stop ends
  // a part's thread, false when it did not end within `waitMs`.
  virtual bool Start(const PartStart& part) = 0;
  virtual bool Stop(int /*waitMs*/) { return true; }
  virtual bool IsRunning() const { return false; }
  // A transport button (1011 to 1017): true when the engine plays it
  // itself and reports its mode back; false when the view's play state
  // steers it.
  virtual bool Transport(int /*buttonId*/) { return false; }
  // Play for an export start: forward from a pause.
  virtual void PlayForExport(PlaybackControls& controls) = 0;
  // The slider was released at `x` of `width`: true when the engine seeks
  // there itself (the thumb then marks the point); the view sets the shared
  // seek position either way.
  virtual bool Seek(int /*x*/, int /*width*/) { return false; }
  // Reading ahead for the sound.
  virtual void StartPreload() {}
  virtual void StopPreload() {}

  // Layout and page.
  virtual int ChannelCount() const = 0;
  virtual PageRule Pages() const = 0;
  // The channels a page may show under kPresentChannels.
  virtual std::uint32_t PresentChannels() const { return 0; }
  // The lowest delay index (its text is the step above it).
  virtual int FirstDelayIndex() const = 0;
  // Whether backup and edit may run in layout `n`; none when the layout
  // leaves them as they are.
  virtual std::optional<bool> ExportInLayout(int /*n*/) const { return std::nullopt; }

  // The export frame: the export of `channel` at this size runs or not.
  virtual void SetExport(bool /*running*/, int /*channel*/, int /*width*/, int /*height*/) {}
  // The export takes the shown channel's pictures: a change of the export
  // channel shows it, and opening the export panel pauses play.
  virtual bool ExportsShownChannel() const { return false; }
  // A channel's picture kept by the engine, for a view that draws the tiles
  // from it; false when the engine keeps none (its pictures come through
  // the picture store of EngineView instead).
  virtual bool KeepsPictures() const { return false; }
  virtual const GroupChannelPicture* Picture(int /*channel*/) const { return nullptr; }
  virtual std::unique_lock<std::mutex> LockPictures() const { return {}; }
};

// What an engine is made with: the view's shared fields and the view as
// each format's threads see it.
struct EngineDeps {
  PlaybackControls* controls = nullptr;
  EngineView* view = nullptr;
  FramePictures* pictures = nullptr;
  GroupView* groupView = nullptr;
};

// The probe's answer: an open engine, or none and the reason to show the
// user (empty when the file is left without a word, as a group file whose
// headers are missing is).
struct ProbeResult {
  std::unique_ptr<BackupEngine> engine;
  std::string error;
};

// Probes `path` and opens it with the engine of its format.
ProbeResult OpenBackup(const std::filesystem::path& path, const EngineDeps& deps);

}  // namespace player
