#include "platform/core/protect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

namespace {
namespace fs = std::filesystem;

unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
}

// Each test gets its own settings and data folders and no session bus, so
// the key lives in a file.
class ProtectTest : public ::testing::Test {
 protected:
  // Where the key lay beside the settings before it moved out.
  fs::path OldKeyPath() const { return config_ / "dataprotect" / "user.key"; }

  plat::testing::TempFolder tmp_{"protect_test"};
  const fs::path dir_ = tmp_.Path();
  const fs::path config_ = dir_ / "config";
  const fs::path data_ = dir_ / "data";
  plat::testing::ScopedEnv config_env_{"XDG_CONFIG_HOME", config_.string()};
  plat::testing::ScopedEnv data_env_{"XDG_DATA_HOME", data_.string()};
  plat::testing::ScopedEnv run_env_{"XDG_RUNTIME_DIR", dir_.string()};
  plat::testing::ScopedEnv bus_env_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
};

TEST_F(ProtectTest, RoundTripsAndMakesAPrivateKeyFile) {
  const std::string cases[] = {"", "secret", std::string(31, 'x'),
                               "p\xC3\xA4ss w\xE2\x82\xAC"
                               "rd"};
  for (const std::string& plain : cases) {
    std::vector<std::uint8_t> sealed;
    ASSERT_TRUE(plat::ProtectForUser(plain, sealed)) << plain.size();
    EXPECT_TRUE(plat::IsProtectedValue(sealed));
    // The clear text never shows in the sealed value.
    if (plain.size() > 3) { EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find(plain), std::string::npos); }
    std::string back = "junk";
    ASSERT_TRUE(plat::UnprotectForUser(sealed, back));
    EXPECT_EQ(back, plain);
  }
  // The key stays out of the settings folder, so copying it recovers nothing.
  const fs::path key = plat::ProtectionKeyPath();
  EXPECT_EQ(key, data_ / "dataprotect" / "user.key");
  EXPECT_FALSE(fs::exists(config_));
  ASSERT_TRUE(fs::is_regular_file(key));
  EXPECT_EQ(Mode(key), 0600u);
  EXPECT_EQ(fs::file_size(key), 32u);
}

TEST_F(ProtectTest, FreshNonceEachTime) {
  std::vector<std::uint8_t> a, b;
  ASSERT_TRUE(plat::ProtectForUser("same", a));
  ASSERT_TRUE(plat::ProtectForUser("same", b));
  EXPECT_NE(a, b);
}

TEST_F(ProtectTest, UnmarkedOrDamagedValuesDoNotUnprotect) {
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({});
  bad.push_back({'s', 'e', 'c', 'r', 'e', 't'});  // a plain value
  bad.push_back(std::vector<std::uint8_t>(sealed.begin(), sealed.begin() + 20));
  const auto damaged = [&](std::size_t at, std::uint8_t mask) {
    auto v = sealed;
    v.at(at) ^= mask;
    return v;
  };
  bad.push_back(damaged(sealed.size() - 1, 1));
  bad.push_back(damaged(0, 0xFF));  // no marker
  for (const auto& v : bad) {
    std::string out = "untouched";
    EXPECT_FALSE(plat::UnprotectForUser(v, out)) << v.size();
    EXPECT_EQ(out, "untouched");
  }
  EXPECT_FALSE(plat::IsProtectedValue({'s', 'e', 'c'}));
  EXPECT_FALSE(plat::IsProtectedValue(bad.back()));
}

TEST_F(ProtectTest, KeyFileWithOtherPermissionsIsRefused) {
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
  const fs::path key = plat::ProtectionKeyPath();
  for (unsigned mode : {0640u, 0604u, 0660u, 0610u, 0644u}) {
    ASSERT_EQ(::chmod(key.c_str(), mode), 0);
    std::string out;
    EXPECT_FALSE(plat::UnprotectForUser(sealed, out)) << std::oct << mode;
    std::vector<std::uint8_t> again;
    EXPECT_FALSE(plat::ProtectForUser("secret", again)) << std::oct << mode;
    // Refused, not replaced.
    EXPECT_EQ(Mode(key), mode);
  }
  ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
  std::string out;
  EXPECT_TRUE(plat::UnprotectForUser(sealed, out));
  EXPECT_EQ(out, "secret");
  // Read-only for the user is private too.
  ASSERT_EQ(::chmod(key.c_str(), 0400), 0);
  EXPECT_TRUE(plat::UnprotectForUser(sealed, out));
}

TEST_F(ProtectTest, MissingOrForeignKeyDoesNotUnprotect) {
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
  const fs::path key = plat::ProtectionKeyPath();
  ASSERT_TRUE(fs::remove(key));
  std::string out;
  EXPECT_FALSE(plat::UnprotectForUser(sealed, out));
  EXPECT_FALSE(fs::exists(key));  // reading never makes a key

  // A new key (another user's, in effect) cannot open the old value.
  std::vector<std::uint8_t> other;
  ASSERT_TRUE(plat::ProtectForUser("x", other));
  EXPECT_FALSE(plat::UnprotectForUser(sealed, out));

  // A key file of the wrong size is refused.
  {
    std::ofstream f(key, std::ios::binary | std::ios::trunc);
    f << "short";
  }
  ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
  EXPECT_FALSE(plat::UnprotectForUser(other, out));
  EXPECT_FALSE(plat::ProtectForUser("x", other));
}

TEST_F(ProtectTest, SymlinkedKeyIsRefused) {
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
  const fs::path key = plat::ProtectionKeyPath();
  const fs::path real = dir_ / "elsewhere.key";
  fs::rename(key, real);
  fs::create_symlink(real, key);
  std::string out;
  EXPECT_FALSE(plat::UnprotectForUser(sealed, out));
}

// A key left beside the settings by an earlier version still opens what it
// sealed, and moves out of the settings folder on that first use; one that is
// not the user's alone is refused and left where it is.
TEST_F(ProtectTest, AKeyBesideTheSettingsMovesOut) {
  for (unsigned mode : {0600u, 0400u, 0644u}) {
    std::vector<std::uint8_t> sealed;
    ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
    const fs::path key = plat::ProtectionKeyPath();
    const std::string bytes = plat::testing::ReadFileBytes(key);
    fs::create_directories(OldKeyPath().parent_path());
    fs::rename(key, OldKeyPath());
    ASSERT_EQ(::chmod(OldKeyPath().c_str(), mode), 0);
    std::string out;
    if (mode == 0644u) {
      EXPECT_FALSE(plat::UnprotectForUser(sealed, out));
      EXPECT_FALSE(fs::exists(key));
      EXPECT_TRUE(fs::exists(OldKeyPath()));
      fs::remove_all(config_);
      continue;
    }
    ASSERT_TRUE(plat::UnprotectForUser(sealed, out)) << std::oct << mode;
    EXPECT_EQ(out, "secret");
    EXPECT_FALSE(fs::exists(config_ / "dataprotect")) << std::oct << mode;
    EXPECT_EQ(plat::testing::ReadFileBytes(key), bytes);
    EXPECT_EQ(Mode(key), 0600u);
    ASSERT_TRUE(fs::remove(key));
  }
}

// A session bus of the tests' own with gnome-keyring's Secret Service on it,
// unlocked with a test password, its keyrings in a folder of its own. One
// for all the tests of the suite: the bus connection is the process's.
class KeyringProtectTest : public ProtectTest {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool"}) {
      if (!plat::testing::HaveTool(tool)) {
        missing_ = std::string(tool) + " is missing: the keyring is not tested";
        return;
      }
    }
    root_ = new plat::testing::TempFolder("protect_keyring");
    started_ = StartBus() && StartKeyring();
  }
  static void TearDownTestSuite() {
    Stop(keyring_);
    Stop(daemon_);
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_;
    ASSERT_TRUE(started_) << "the private bus or keyring did not start";
    bus_ = std::make_unique<plat::testing::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address_);
    Run("secret-tool clear application corvane purpose user-key 2>/dev/null");
  }

  // The key as the keyring holds it, read by the keyring's own tool.
  static std::string KeyringEntry() {
    return Run("secret-tool lookup application corvane purpose user-key 2>/dev/null");
  }
  static std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  }
  static std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[256];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }

 private:
  // Starts a program with standard input and output on the given pipe ends
  // (else /dev/null) and the given environment (else this one).
  static pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int in, int out) {
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(in >= 0 ? in : null, 0);
      ::dup2(out >= 0 ? out : null, 1);
      ::dup2(null, 2);
      if (env.empty()) {
        ::execvp(argv[0], argv.data());
      } else {
        ::execvpe(argv[0], argv.data(), envp.data());
      }
      ::_exit(127);
    }
    return pid;
  }
  static bool StartBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    daemon_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, {}, -1, out[1]);
    ::close(out[1]);
    // The address comes as one line; bounded wait.
    pollfd p{out[0], POLLIN, 0};
    char buf[512];
    while (address_.find('\n') == std::string::npos && ::poll(&p, 1, 5000) == 1) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      address_.append(buf, std::size_t(n));
    }
    ::close(out[0]);
    if (const auto nl = address_.find('\n'); nl != std::string::npos) address_.resize(nl);
    return daemon_ > 0 && address_.rfind("unix:", 0) == 0;
  }
  static bool StartKeyring() {
    const fs::path root = root_->Path();
    fs::create_directories(root / "home");
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    keyring_ = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                     {"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + (root / "home").string(),
                      "XDG_DATA_HOME=" + (root / "data").string(), "XDG_RUNTIME_DIR=" + root.string(),
                      "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")},
                     in[0], -1);
    ::close(in[0]);
    const std::string password = "test password";
    const bool wrote = ::write(in[1], password.data(), password.size()) == ssize_t(password.size());
    ::close(in[1]);
    if (keyring_ <= 0 || !wrote) return false;
    plat::testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address_);
    for (int i = 0; i < 100; ++i) {
      if (Run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
              "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null")
              .find("boolean true") != std::string::npos) {
        return true;
      }
      ::usleep(50000);
    }
    return false;
  }
  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
  }

  static inline pid_t daemon_ = -1, keyring_ = -1;
  static inline std::string address_, missing_;
  static inline bool started_ = false;
  static inline plat::testing::TempFolder* root_ = nullptr;
  std::unique_ptr<plat::testing::ScopedEnv> bus_;
};

// With the Secret Service running the key is made there and no file is.
TEST_F(KeyringProtectTest, AFreshKeyIsKeptInTheKeyring) {
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
  std::string out;
  ASSERT_TRUE(plat::UnprotectForUser(sealed, out));
  EXPECT_EQ(out, "secret");
  EXPECT_EQ(KeyringEntry().size(), 64u);
  EXPECT_FALSE(fs::exists(plat::ProtectionKeyPath()));
  EXPECT_FALSE(fs::exists(OldKeyPath()));
}

// A key file, beside the settings or in the data folder, moves into the
// keyring on first use and its file goes; what it sealed still opens.
TEST_F(KeyringProtectTest, AKeyFileMovesIntoTheKeyring) {
  for (bool beside : {true, false}) {
    std::vector<std::uint8_t> sealed;
    std::string bytes;
    {
      plat::testing::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
      ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
      bytes = plat::testing::ReadFileBytes(plat::ProtectionKeyPath());
      if (beside) {
        fs::create_directories(OldKeyPath().parent_path());
        fs::rename(plat::ProtectionKeyPath(), OldKeyPath());
      }
    }
    ASSERT_EQ(bytes.size(), 32u);
    Run("secret-tool clear application corvane purpose user-key 2>/dev/null");
    ASSERT_EQ(KeyringEntry(), "");
    std::string out;
    ASSERT_TRUE(plat::UnprotectForUser(sealed, out)) << beside;
    EXPECT_EQ(out, "secret");
    EXPECT_EQ(KeyringEntry(), Hex(bytes)) << beside;
    EXPECT_FALSE(fs::exists(plat::ProtectionKeyPath())) << beside;
    EXPECT_FALSE(fs::exists(config_ / "dataprotect")) << beside;
    // From now on the keyring's key serves on its own.
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(plat::ProtectForUser("later", again));
    ASSERT_TRUE(plat::UnprotectForUser(again, out));
    EXPECT_EQ(out, "later");
    EXPECT_FALSE(fs::exists(plat::ProtectionKeyPath()));
  }
}

// A key file that is not the user's alone is refused with the keyring too:
// not moved in, and no fresh key made in its place.
TEST_F(KeyringProtectTest, AKeyFileOpenToOthersIsNotMovedIn) {
  std::vector<std::uint8_t> sealed;
  {
    plat::testing::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ASSERT_TRUE(plat::ProtectForUser("secret", sealed));
  }
  ASSERT_EQ(::chmod(plat::ProtectionKeyPath().c_str(), 0644), 0);
  std::string out;
  EXPECT_FALSE(plat::UnprotectForUser(sealed, out));
  std::vector<std::uint8_t> again;
  EXPECT_FALSE(plat::ProtectForUser("secret", again));
  EXPECT_EQ(KeyringEntry(), "");
  EXPECT_EQ(Mode(plat::ProtectionKeyPath()), 0644u);
}

}  // namespace
