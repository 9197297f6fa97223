/*
 * Checks both ways OpenFolder can go: to a handler set in the process, or to a program named
 * xdg-open found on PATH. The second way is watched through a fake script that records its
 * arguments in a file, which the test then polls for. PATH is changed through ScopedEnv, and the
 * handler has to be empty for the script to be reached.
 */
#include "platform/core/open_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/testing.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;
using plat::testing::ScopedEnv;
using plat::testing::TempFolder;

TEST(OpenFolder, GoesToTheHandlerWhenOneIsSet) {
  std::vector<fs::path> seen;
  // The lambda holds seen by reference, so the handler is cleared before this test returns.
  SetOpenFolderHandler([&](const fs::path& p) {
    seen.push_back(p);
    return true;
  });
  EXPECT_TRUE(OpenFolder("/tmp/some folder"));
  SetOpenFolderHandler({});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], fs::path("/tmp/some folder"));
}

// A stand-in opener on PATH that writes its argument count and arguments,
// one a line, so the test sees exactly what was started.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path script = bin_ / "xdg-open";
    // The script writes args.tmp and then renames it, so once args exists it is complete. Its mv
    // is why PATH keeps /usr/bin and /bin.
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                          << (bin_ / "args.tmp").string() << "\"\nmv \"" << (bin_ / "args.tmp").string() << "\" \""
                          << args_.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    path_.emplace("PATH", bin_.Path().string() + ":/usr/bin:/bin");
  }
  // The lines the opener wrote, waiting a bounded time for them.
  std::vector<std::string> Arguments() {
    // Gives up after 500 waits of 10 ms, about 5 seconds, and then returns no lines.
    for (int i = 0; i < 500 && !fs::exists(args_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(args_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TempFolder bin_{"open_folder_bin"};
  fs::path args_ = bin_ / "args";
  std::optional<ScopedEnv> path_;
};

TEST_F(FakeOpener, HandsTheFolderOverAsOneArgumentWithoutAShell) {
  TempFolder work{"open_folder_work"};
  const fs::path folder = work / "a b; touch pwned $(touch pwned2) 'q' \"d\"";
  fs::create_directories(folder);
  ASSERT_TRUE(OpenFolder(folder));
  const std::vector<std::string> args = Arguments();
  // One line for the count and one for the single argument.
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "1");
  EXPECT_EQ(args[1], folder.string());
  EXPECT_FALSE(fs::exists(work / "pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(FakeOpener, MakesARelativeNameAbsoluteSoItIsNeverAnOption) {
  ASSERT_TRUE(OpenFolder("--help"));
  const std::vector<std::string> args = Arguments();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1], (fs::current_path() / "--help").string());
}

TEST(OpenFolder, FailsWhenNoOpenerIsInstalled) {
  TempFolder empty{"open_folder_none"};
  ScopedEnv path("PATH", empty.Path().string());
  EXPECT_FALSE(OpenFolder("/tmp"));
}

}  // namespace
