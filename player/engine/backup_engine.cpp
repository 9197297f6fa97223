/*
 * Picks the engine by probing the file's content and hands it over only after its own Open
 * succeeds; an engine that fails to open is destroyed on return.
 */
#include "player/engine/backup_engine.h"

#include "player/engine/frame_stream_engine.h"
#include "player/engine/group_backup_engine.h"

namespace player {

ProbeResult OpenBackup(const std::filesystem::path& path, const EngineDeps& deps) {
  const auto refused = [&path] { return ProbeResult{nullptr, path.string() + ": " + OpenProblem(path)}; };
  switch (ProbeFileType(path)) {
    case BackupFileKind::Unknown: return refused();
    case BackupFileKind::Group: {
      // Both pointers are dereferenced here, so they must be set before a group file is opened.
      auto engine = std::make_unique<GroupBackupEngine>(*deps.controls, *deps.groupView);
      if (!engine->Open(path)) return {};
      return {std::move(engine), {}};
    }
    case BackupFileKind::FrameStream: {
      auto engine = std::make_unique<FrameStreamBackupEngine>(deps);
      if (!engine->Open(path)) return refused();
      return {std::move(engine), {}};
    }
  }
  return refused();
}

}  // namespace player
