#include "platform/core/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace plat {
namespace {

std::string LockPath(std::string_view name) {
  std::string safe;
  for (char c : name.substr(0, 200)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    safe += ok ? c : '_';
  }
  if (safe.empty()) safe = "_";
  std::string dir = "/tmp";
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    std::error_code ec;
    if (std::filesystem::is_directory(run, ec)) dir = run;
  }
  // The user id keeps two users of a shared /tmp apart.
  return dir + "/corvane-" + std::to_string(::getuid()) + "-" + safe + ".lock";
}

}  // namespace

// flock belongs to the open file, so the kernel drops it when the holder
// exits in any way; the file itself is left in place on purpose (unlinking
// it would let a newcomer lock a different file of the same name).
InstanceLock::InstanceLock(std::string_view name) {
  const std::string path = LockPath(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
