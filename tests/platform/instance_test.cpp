/*
 * Makes locks in one process and in a forked child, then checks who is told it came first and
 * which file and folder the lock used. The fixture points XDG_RUNTIME_DIR at a fresh folder before
 * a test body runs. The second process reports through a pipe, so the parent goes on only once
 * that answer is in or the child has ended. Later tests change the display and folder variables
 * around a lock's construction, since its name and place depend on them. The last test uses no
 * fixture, because it checks the environment the test process itself was given.
 */
#include "platform/core/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/testing/testing.h"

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
  // '1' for first, '0' for not first; 0 means that no answer came.
  char reported = 0;

  explicit Holder(const std::string& name) {
    int fds[2];
    // On failure pid stays -1, which stops a test at its check of pid and makes Kill() do nothing.
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      InstanceLock lock(name);
      const char c = lock.IsFirst() ? '1' : '0';
      if (::write(fds[1], &c, 1) != 1) ::_exit(2);
      // The child must never return from this constructor: it would run the rest of the test a
      // second time. Staying here also keeps its lock object alive. pause() returns after a
      // handled signal, hence the loop.
      for (;;) ::pause();
    }
    ::close(fds[1]);
    // The parent's own write end has to be closed by now. If the child dies without writing,
    // read() then returns 0 instead of blocking for good.
    if (pid > 0 && ::read(fds[0], &reported, 1) != 1) reported = 0;
    ::close(fds[0]);
  }
  // Kills with SIGKILL, so the lock is released by nothing but the kernel.
  bool Kill() {
    // kill() with a pid of -1 would signal every process the user may signal.
    if (pid <= 0) return false;
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waiting also ensures the child's files are closed, so a test may try the lock as soon as
    // this returns. A child that ended in another way gives false.
    const bool ok = ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // The destructor calls Kill() again, and the system may reuse a reaped pid.
    pid = -1;
    return ok;
  }
  ~Holder() { Kill(); }
};

// Lock files go to a folder of the test's own, removed afterwards.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset variable stays nullopt, apart from an empty one, so that TearDown can unset it
    // again.
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) old_ = v;
    dir_ = fs::temp_directory_path() / UniqueName(::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  // The temporary ends with its statement, so no probe holds the name into the next line.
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
  // Taken before the fork, so the child starts with copies of this lock's memory and open files
  // and must still be refused.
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
  // A name whose "../" was obeyed would put the file outside dir_, and the count would be 0.
  EXPECT_EQ(files, 1);
}

// The display (Wayland first, then X11) is part of the lock's name.
TEST_F(InstanceLockTest, OneInstancePerGraphicalSession) {
  struct Session {
    std::optional<std::string> wayland, x11;
  };
  // X11 counts only without Wayland: "wayland-0" alone and "wayland-0" with ":5" are one session,
  // while "wayland-0" and "wayland-1" differ although both have ":0".
  struct Case {
    Session holder, other;
    bool otherIsFirst;
  } cases[] = {
      {{{}, ":0"}, {{}, ":1"}, true},
      {{{}, ":0"}, {{}, ":0"}, false},
      {{{}, ":0"}, {{}, ":0.1"}, false},  // another screen of the same display
      {{"wayland-0", ":0"}, {"wayland-1", ":0"}, true},
      {{"wayland-0", {}}, {"wayland-0", ":5"}, false},
      {{{}, {}}, {{}, ":0"}, true},
      {{{}, {}}, {{}, {}}, false},
  };
  for (const Case& c : cases) {
    // Declared outside the block so that the lock outlives the variables it was made under. It is
    // freed at the end of each round, which leaves "session" free for the next case.
    std::optional<InstanceLock> holder;
    {
      plat::testing::ScopedEnv w("WAYLAND_DISPLAY", c.holder.wayland), x("DISPLAY", c.holder.x11);
      holder.emplace("session");
    }
    ASSERT_TRUE(holder->IsFirst());
    plat::testing::ScopedEnv w("WAYLAND_DISPLAY", c.other.wayland), x("DISPLAY", c.other.x11);
    EXPECT_EQ(InstanceLock("session").IsFirst(), c.otherIsFirst)
        << c.holder.wayland.value_or("-") << " " << c.holder.x11.value_or("-") << " / " << c.other.wayland.value_or("-")
        << " " << c.other.x11.value_or("-");
  }
}

TEST_F(InstanceLockTest, WithoutADisplayThePlatformNamesTheSession) {
  plat::testing::ScopedEnv w("WAYLAND_DISPLAY", std::nullopt), x("DISPLAY", std::nullopt);
  InstanceLock lock("nodisplay");
  ASSERT_TRUE(lock.IsFirst());
  // The iterator of an empty folder is the end iterator, which must not be dereferenced.
  ASSERT_FALSE(fs::is_empty(dir_));
  const std::string f = fs::directory_iterator(dir_)->path().filename().string();
  EXPECT_NE(f.find("offscreen"), std::string::npos) << f;
}

// Without a runtime folder of the user's own, the lock goes to a folder only
// the user can use: whatever another user planted at a name they can guess
// neither keeps the program from starting nor receives the lock.
TEST_F(InstanceLockTest, WithoutARuntimeFolderTheLockIsInAFolderOfTheUsersOwn) {
  const fs::path tmp = dir_ / "tmp", cache = dir_ / "cache", elsewhere = dir_ / "elsewhere";
  const std::string uid = std::to_string(::getuid());
  // The folder under TMPDIR is the first choice, the one under XDG_CACHE_HOME the fallback when
  // something unusable sits at the first.
  const fs::path guessed = tmp / ("corvane-" + uid), cached = cache / ("corvane-" + uid);
  const fs::path notOurs = dir_ / "not_ours";
  // Only root can give a folder away. For other users the two chown cases keep a folder of their
  // own, so the expected place changes with it.
  const bool root = ::getuid() == 0;
  struct Case {
    const char* name;
    std::function<void()> plant;
    fs::path want;  // the folder that holds the lock
    std::optional<std::string> runtime;
  };
  const Case cases[] = {
      {"nothing there", [] {}, guessed, std::nullopt},
      {"a runtime folder that is not a folder", [] {}, guessed, (dir_ / "missing").string()},
      {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere, guessed); }, cached, std::nullopt},
      {"a plain file", [&] { std::ofstream(guessed) << "x"; }, cached, std::nullopt},
      {"our folder open to all",
       [&] {
         fs::create_directory(guessed);
         fs::permissions(guessed, fs::perms::all);
       },
       guessed, std::nullopt},
      {"another user's folder",
       [&] {
         fs::create_directory(guessed);
         fs::permissions(guessed, fs::perms::all);
         if (root) { ASSERT_EQ(::chown(guessed.c_str(), 65534, 65534), 0); }
       },
       root ? cached : guessed, std::nullopt},
      {"a runtime folder others can write to",
       [&] {
         fs::create_directory(notOurs);
         fs::permissions(notOurs, fs::perms::all);
       },
       guessed, notOurs.string()},
      {"another user's runtime folder",
       [&] {
         fs::create_directory(notOurs);
         fs::permissions(notOurs, fs::perms::owner_all);
         if (root) { ASSERT_EQ(::chown(notOurs.c_str(), 65534, 65534), 0); }
       },
       root ? guessed : notOurs, notOurs.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case planted. notOurs is not made again below, as only the cases
    // that need it create it.
    for (const fs::path& p : {tmp, cache, elsewhere, notOurs}) fs::remove_all(p);
    for (const fs::path& p : {tmp, cache, elsewhere}) fs::create_directories(p);
    c.plant();
    plat::testing::ScopedEnv run("XDG_RUNTIME_DIR", c.runtime), t("TMPDIR", tmp.string()),
        ch("XDG_CACHE_HOME", cache.string());
    const std::string name = UniqueName("private");
    {
      InstanceLock lock(name);
      ASSERT_TRUE(lock.IsFirst());
      // Another process finds the same lock.
      Holder child(name);
      ASSERT_GT(child.pid, 0);
      EXPECT_EQ(child.reported, '0');
    }
    int locks = 0;
    // Both holders are gone by now, so this counts a lock file that stays on disk after its
    // release.
    for (const auto& e : fs::directory_iterator(c.want))
      locks += e.path().filename().string().find(name) != std::string::npos;
    EXPECT_EQ(locks, 1) << c.want;
    struct stat st {};
    // lstat() does not follow a link, so a link at this place would be judged itself and not by
    // its target.
    ASSERT_EQ(::lstat(c.want.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    if (c.want != notOurs) { EXPECT_EQ(st.st_mode & 0777, 0700u); }
    // The planted link points here, so a lock that followed it would leave its file in this
    // folder.
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

// The test main gives each test process a private runtime folder, so a viewer
// running meanwhile holds its lock elsewhere, and keeps the user's data and
// keyring out of reach.
TEST(TestRuntimeFolder, IsPrivateToThisProcess) {
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
  // The data folder lies directly inside the runtime folder.
  EXPECT_EQ(fs::path(std::getenv("XDG_DATA_HOME")).parent_path(), fs::path(std::getenv("XDG_RUNTIME_DIR")));
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(run, nullptr);
  const fs::path dir(run);
  EXPECT_EQ(dir.parent_path(), fs::temp_directory_path());
  EXPECT_NE(dir.filename().string().find("corvane_runtime_"), std::string::npos) << dir;
  struct stat st {};
  ASSERT_EQ(::stat(run, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace plat
