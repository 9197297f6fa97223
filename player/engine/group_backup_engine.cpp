/*
 * Passes the backup-engine calls on to a GroupEngine, which does the loading, decoding and pacing.
 * Transport and Seek reach it only while a file is open, yet Transport returns true either way.
 */
#include "player/engine/group_backup_engine.h"

namespace player {

namespace {
constexpr int kForwardButton = 1013;
}  // namespace

GroupBackupEngine::GroupBackupEngine(PlaybackControls& controls, GroupView& view) {
  GroupEngineParams p;
  p.controls = &controls;
  p.view = &view;
  // The engine keeps using decoder_, which is declared before engine_ and so is destroyed after
  // it.
  p.decoder = &decoder_;
  engine_ = std::make_unique<GroupEngine>(p);
}

GroupBackupEngine::~GroupBackupEngine() { engine_->CloseGroupFile(); }

const std::vector<PartEntry>& GroupBackupEngine::Parts() const {
  // The whole file plays at once.
  static const std::vector<PartEntry> kNone;
  return kNone;
}

bool GroupBackupEngine::Start(const PartStart& /*part*/) {
  engine_->StartThreads();
  return true;
}

bool GroupBackupEngine::Transport(int buttonId) {
  if (IsOpen()) engine_->GroupPlayControl(buttonId);
  return true;
}

void GroupBackupEngine::PlayForExport(PlaybackControls& /*controls*/) { Transport(kForwardButton); }

bool GroupBackupEngine::Seek(int x, int width) {
  if (!IsOpen()) return false;
  engine_->SeekToSliderPos(x, width);
  return true;
}

void GroupBackupEngine::SetExport(bool running, int channel, int width, int height) {
  engine_->SetExport(running, channel, width, height);
}

const GroupChannelPicture* GroupBackupEngine::Picture(int channel) const {
  if (channel < 0 || channel >= kGroupChannels) return nullptr;
  // Points into the engine's own store, so hold LockPictures while reading the picture.
  return &engine_->Channel(channel);
}

}  // namespace player
