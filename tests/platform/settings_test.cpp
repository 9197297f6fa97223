/*
 * Exercises the ini-backed settings store, the config home it resolves and the program folder,
 * with real files in a scratch directory. The fixture points XDG_CONFIG_HOME below a temporary
 * home of its own, so stores built in a test stay out of the user's configuration. Values go in
 * through the store and come back through it or through a ProfileFile on the same path, which
 * shows the text on disk. The environment belongs to the whole process, so the saved variables are
 * put back when the fixture dies, after TearDown has removed the files.
 */
#include "platform/core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"

namespace plat {
namespace {
namespace fs = std::filesystem;

// Saves an environment variable and puts it back afterwards.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    // getenv gives null for an unset variable and old_ then stays empty, which tells the
    // destructor to unset the variable instead of restoring a value.
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  void Set(const std::string& v) { ::setenv(name_, v.c_str(), 1); }

 private:
  // A bare pointer read again in the destructor, so the name must outlive the object; the fixture
  // passes literals.
  const char* name_;
  std::optional<std::string> old_;
};

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("settings_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    // Sets the variable without creating the folder, so a test can see which call creates it.
    xdg_.Set(home_ / "config");
  }
  void TearDown() override { fs::remove_all(home_); }

  EnvVar xdg_{"XDG_CONFIG_HOME"};
  EnvVar home_var_{"HOME"};
  fs::path home_;
};

TEST_F(Settings, FileLivesUnderTheConfigHome) {
  EXPECT_EQ(ConfigHome(), home_ / "config");
  EXPECT_EQ(SettingsStore("Vendor", "Viewer").Path(), home_ / "config" / "Vendor" / "Viewer.ini");
  // A key naming a path is a folder path that cannot climb out.
  EXPECT_EQ(SettingsStore("Vendor\\..\\Sub", "a/b").Path(), home_ / "config" / "Vendor" / "Sub" / "a_b.ini");
  home_var_.Set(home_ / "h");
  xdg_.Set("");
  EXPECT_EQ(ConfigHome(), home_ / "h" / ".config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStore("Vendor", "Viewer").Path(), home_ / "h" / ".config" / "Vendor" / "Viewer.ini");
}

TEST_F(Settings, WriteCreatesPrivateFoldersAndAPlainIniFile) {
  SettingsStore store("Vendor", "Viewer");
  EXPECT_EQ(store.GetString("Main", "Name", "none"), "none");
  EXPECT_FALSE(fs::exists(home_ / "config"));  // reading creates nothing
  ASSERT_TRUE(store.WriteString("Main", "Name", "Front door"));
  ASSERT_TRUE(store.WriteInt("Main", "Port", 8000));
  struct stat st {};
  ASSERT_EQ(::stat((home_ / "config" / "Vendor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Reads the same file through another class and in other letter case: lookups ignore the case of
  // section and key.
  ProfileFile ini(store.Path());
  EXPECT_EQ(ini.GetString("main", "name", ""), "Front door");
  EXPECT_EQ(ini.GetInt("MAIN", "PORT", 0), 8000);
}

TEST_F(Settings, ValuesComeBackAsWritten) {
  SettingsStore store("Vendor", "Viewer");
  for (const std::string& v : std::vector<std::string>{"", "plain", "  blanks  ", "\"quoted\"", "'", "'x'",
                                                       "caf\u00E9 \U0001F600", std::string(600, 'x')}) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(store.WriteString("S", "v", v));
    EXPECT_EQ(store.GetString("s", "V", "?"), v);  // no 260-unit limit here
  }
  for (int n : {0, -1, 123456, INT_MAX, INT_MIN}) {
    ASSERT_TRUE(store.WriteInt("S", "n", n));
    EXPECT_EQ(store.GetInt("S", "n", 7), n);
  }
  EXPECT_EQ(store.GetInt("S", "missing", 7), 7);
  // A line break would end the value early in a line-based file, so the write is refused.
  EXPECT_FALSE(store.WriteString("S", "v", "two\nlines"));
}

TEST_F(Settings, BinaryIsHexText) {
  SettingsStore store("Vendor", "Viewer");
  std::vector<std::uint8_t> out = {9};
  EXPECT_FALSE(store.GetBinary("B", "blob", out));
  EXPECT_EQ(out, std::vector<std::uint8_t>{9});
  ASSERT_TRUE(store.WriteBinary("B", "blob", {0x00, 0xFF, 0x7F, 0xA5}));
  EXPECT_EQ(ProfileFile(store.Path()).GetString("B", "blob", ""), "00FF7FA5");
  ASSERT_TRUE(store.GetBinary("B", "blob", out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0xFF, 0x7F, 0xA5}));
  // An empty blob is a present key: reading it succeeds and clears out, while the missing key
  // above failed and left the 9 in place.
  ASSERT_TRUE(store.WriteBinary("B", "empty", {}));
  ASSERT_TRUE(store.GetBinary("B", "empty", out));
  EXPECT_TRUE(out.empty());
  // In turn: an odd digit count, letters past F, a bad second digit and a blank between bytes.
  for (const char* bad : {"ABC", "zz", "0G", "00 11"}) {
    ASSERT_TRUE(store.WriteString("B", "bad", bad));
    EXPECT_FALSE(store.GetBinary("B", "bad", out)) << bad;
  }
  ASSERT_TRUE(store.WriteString("B", "lower", "a5ff"));
  ASSERT_TRUE(store.GetBinary("B", "lower", out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xA5, 0xFF}));
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessOverridden) {
  const fs::path real = ProgramFolder();
  EXPECT_TRUE(fs::exists(real / "test_platform"));
  SetProgramFolderForTesting("/some/where");
  EXPECT_EQ(ProgramFolder(), fs::path("/some/where"));
  // Lifts the override, which would otherwise carry over into later tests of this process.
  SetProgramFolderForTesting({});
  EXPECT_EQ(ProgramFolder(), real);
  EXPECT_EQ(CurrentFolder(), fs::current_path());
}

}  // namespace
}  // namespace plat
