#include "platform/core/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plat {
namespace {
namespace fs = std::filesystem;

std::string UniqueName(const char* tag) {
  return std::string("instance_test_") + tag + "_" + std::to_string(::getpid());
}

// A child process that takes the lock, reports IsFirst() through a pipe and
// then waits to be killed.
struct Holder {
  pid_t pid = -1;
  char reported = 0;

  explicit Holder(const std::string& name) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      InstanceLock lock(name);
      const char c = lock.IsFirst() ? '1' : '0';
      if (::write(fds[1], &c, 1) != 1) ::_exit(2);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    if (pid > 0 && ::read(fds[0], &reported, 1) != 1) reported = 0;
    ::close(fds[0]);
  }
  // Kills with SIGKILL, so the lock is released by nothing but the kernel.
  bool Kill() {
    if (pid <= 0) return false;
    ::kill(pid, SIGKILL);
    int status = 0;
    const bool ok = ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    pid = -1;
    return ok;
  }
  ~Holder() { Kill(); }
};

// Lock files go to a folder of the test's own, removed afterwards.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) old_ = v;
    dir_ = fs::temp_directory_path() /
           UniqueName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (old_) {
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<std::string> old_;
};

TEST_F(InstanceLockTest, OneHolderPerNameInOneProcess) {
  const std::string name = "local";
  auto first = std::make_unique<InstanceLock>(name);
  EXPECT_TRUE(first->IsFirst());
  EXPECT_FALSE(InstanceLock(name).IsFirst());
  EXPECT_TRUE(InstanceLock(name + "_other").IsFirst());
  first.reset();
  EXPECT_TRUE(InstanceLock(name).IsFirst());
}

TEST_F(InstanceLockTest, HeldAcrossProcessesAndFreedWhenTheHolderIsKilled) {
  const std::string name = "killed";
  Holder child(name);
  ASSERT_GT(child.pid, 0);
  ASSERT_EQ(child.reported, '1');
  EXPECT_FALSE(InstanceLock(name).IsFirst());
  ASSERT_TRUE(child.Kill());
  EXPECT_TRUE(InstanceLock(name).IsFirst());
}

TEST_F(InstanceLockTest, ASecondProcessIsNotFirst) {
  const std::string name = "second";
  InstanceLock mine(name);
  ASSERT_TRUE(mine.IsFirst());
  Holder child(name);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(child.reported, '0');
}

TEST_F(InstanceLockTest, LockFileHasASafeNameInTheRuntimeFolder) {
  InstanceLock lock("../odd name/\xC3\xA9");
  EXPECT_TRUE(lock.IsFirst());
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    ++files;
    const std::string f = e.path().filename().string();
    EXPECT_NE(f.find(std::to_string(::getuid())), std::string::npos) << f;
    EXPECT_EQ(f.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-"),
              std::string::npos)
        << f;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace plat
