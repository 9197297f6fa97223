#include "platform/core/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

namespace {
namespace fs = std::filesystem;

// Each test gets its own XDG_CONFIG_HOME.
class ProtectTest : public ::testing::Test {
 protected:
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
  }

  plat::testing::TempFolder tmp_{"protect_test"};
  const fs::path dir_ = tmp_.Path();
  plat::testing::ScopedEnv xdg_{"XDG_CONFIG_HOME", dir_.string()};
};

TEST_F(ProtectTest, RoundTripsAndMakesAPrivateKeyFile) {
  const std::string cases[] = {"", "secret", std::string(31, 'x'), "p\xC3\xA4ss w\xE2\x82\xAC" "rd"};
  for (const std::string& plain : cases) {
    std::vector<std::uint8_t> sealed;
    ASSERT_TRUE(plat::ProtectForUser(plain, sealed)) << plain.size();
    EXPECT_TRUE(plat::IsProtectedValue(sealed));
    // The clear text never shows in the sealed value.
    if (plain.size() > 3) {
      EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find(plain), std::string::npos);
    }
    std::string back = "junk";
    ASSERT_TRUE(plat::UnprotectForUser(sealed, back));
    EXPECT_EQ(back, plain);
  }
  const fs::path key = plat::ProtectionKeyPath();
  EXPECT_EQ(key.parent_path().parent_path(), dir_);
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

}  // namespace
