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
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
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

std::string LockPath(std::string_view name) {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec || dir.empty()) dir = "/tmp";
  if (const std::string run = Env("XDG_RUNTIME_DIR"); !run.empty() && std::filesystem::is_directory(run, ec)) {
    dir = run;
  }
  // The user id keeps two users of a shared temporary folder apart.
  return dir + "/corvane-" + std::to_string(::getuid()) + "-" + SafeName(SessionName()) + "-" + SafeName(name) +
         ".lock";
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
