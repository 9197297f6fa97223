/*
 * Takes the program folder from an override if one is set, else from the target of /proc/self/exe,
 * else from the working folder.
 */
#include "platform/core/paths.h"

#include <mutex>

namespace plat {
namespace fs = std::filesystem;
namespace {

std::mutex& OverrideMutex() {
  static std::mutex m;
  return m;
}

// Hold OverrideMutex while using this reference; ProgramFolder returns a copy made under the lock.
fs::path& Override() {
  static fs::path p;
  return p;
}

}  // namespace

fs::path ProgramFolder() {
  {
    std::lock_guard lock(OverrideMutex());
    if (!Override().empty()) return Override();
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return CurrentFolder();
  return exe.parent_path();
}

fs::path CurrentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? fs::path(".") : p;
}

void SetProgramFolderForTesting(const fs::path& folder) {
  std::lock_guard lock(OverrideMutex());
  Override() = folder;
}

}  // namespace plat
