/*
 * Ties one file reader, the source over it and the playback thread together. The constructor fills
 * in the parameters that stay the same, Start adds those of the part, and the thread then plays
 * from them.
 */
#include "player/engine/frame_stream_engine.h"

namespace player {

FrameStreamBackupEngine::FrameStreamBackupEngine(const EngineDeps& deps) {
  params_.controls = deps.controls;
  params_.view = deps.view;
  params_.pictures = deps.pictures;
  params_.source = &source_;
}

// The thread reads the reader: it ends first.
FrameStreamBackupEngine::~FrameStreamBackupEngine() { thread_.StopPlayback(); }

void FrameStreamBackupEngine::Close() {
  // The thread unmaps the reader as it ends.
  thread_.StopPlayback();
  parts_.clear();
}

bool FrameStreamBackupEngine::MapPart(const std::filesystem::path& path, std::int64_t offset) {
  // Drops the mapping of the part before, which the playback thread reads through the same
  // reader_.
  reader_.Unmap();
  if (!reader_.OpenMapped(path)) return false;
  reader_.Seek(kSeekBegin, offset);
  return true;
}

bool FrameStreamBackupEngine::Start(const PartStart& part) {
  params_.channelCount = part.channelCount;
  params_.lastRecordOffset = part.lastRecordOffset;
  params_.path = part.path;
  return thread_.StartPlayback(params_);
}

void FrameStreamBackupEngine::PlayForExport(PlaybackControls& controls) {
  // Only a paused player is set going; another play state is left as it is.
  if (controls.playState.load() == kPlayPause) {
    controls.playState = kPlayForward;
    controls.change = 1;
  }
}

}  // namespace player
