// Single instance by name, per user and graphical session (the display, or
// the platform's name when there is none): the first holder of a name keeps
// it while it runs; a holder that crashed or was killed leaves nothing behind.
// The lock lives under $XDG_RUNTIME_DIR, else in a folder of the user's own
// (mode 0700) in the temporary folder, else in the user's cache folder.
#pragma once
#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
 public:
  explicit InstanceLock(std::string_view name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // False when another running process holds the name.
  bool IsFirst() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace plat
