#include "platform/core/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <QGuiApplication>

namespace plat {
namespace {

std::string SafeName(std::string_view name) {
  std::string safe;
  for (char c : name.substr(0, 200)) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    safe += ok ? c : '_';
  }
  return safe.empty() ? "_" : safe;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The graphical session the program shows on: one instance per display, so
// the same user may run the program on another display at the same time.
std::string SessionName() {
  if (std::string w = Env("WAYLAND_DISPLAY"); !w.empty()) return "wayland-" + w;
  if (std::string x = Env("DISPLAY"); !x.empty()) {
    // ":0" and ":0.1" are screens of one display.
    if (const auto colon = x.rfind(':'); colon != std::string::npos) {
      if (const auto dot = x.find('.', colon); dot != std::string::npos) x.resize(dot);
    }
    return "x11" + x;
  }
  if (QGuiApplication::instance()) return QGuiApplication::platformName().toStdString();
  if (std::string qpa = Env("QT_QPA_PLATFORM"); !qpa.empty()) return qpa;
  return "nodisplay";
}

// A folder only this user can use: made with mode 0700 when missing; one
// that is a link, not a folder, or someone else's is refused, since whoever
// owns it could plant the lock file and keep the program from starting.
bool PrivateFolder(const std::string& dir, bool make) {
  if (dir.empty()) return false;
  if (make && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // The folder we make is closed to others, whatever it was left as; a
  // runtime folder given to us is only taken when nobody else can write to it.
  if (make) return (st.st_mode & 077) == 0 || ::chmod(dir.c_str(), 0700) == 0;
  return (st.st_mode & 022) == 0;
}

// $XDG_RUNTIME_DIR when it is the user's own, else a folder of the user's
// own in the temporary folder, else one under the user's cache folder.
std::string LockFolder() {
  if (const std::string run = Env("XDG_RUNTIME_DIR"); PrivateFolder(run, false)) return run;
  const std::string uid = std::to_string(::getuid());
  std::error_code ec;
  std::string tmp = std::filesystem::temp_directory_path(ec).string();
  if (ec || tmp.empty()) tmp = "/tmp";
  if (const std::string dir = tmp + "/corvane-" + uid; PrivateFolder(dir, true)) return dir;
  std::string cache = Env("XDG_CACHE_HOME");
  if (cache.empty() && !Env("HOME").empty()) cache = Env("HOME") + "/.cache";
  if (cache.empty()) return "";
  ::mkdir(cache.c_str(), 0700);
  if (const std::string dir = cache + "/corvane-" + uid; PrivateFolder(dir, true)) return dir;
  return "";
}

std::string LockPath(std::string_view name) {
  const std::string dir = LockFolder();
  if (dir.empty()) return "";
  // The user id keeps two users of a shared folder apart.
  return dir + "/corvane-" + std::to_string(::getuid()) + "-" + SafeName(SessionName()) + "-" + SafeName(name) +
         ".lock";
}

}  // namespace

// flock belongs to the open file, so the kernel drops it when the holder
// exits in any way; the file itself is left in place on purpose (unlinking
// it would let a newcomer lock a different file of the same name).
InstanceLock::InstanceLock(std::string_view name) {
  const std::string path = LockPath(name);
  if (path.empty()) return;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return;
  }
  int rc;
  do { rc = ::flock(fd, LOCK_EX | LOCK_NB); } while (rc != 0 && errno == EINTR);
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
