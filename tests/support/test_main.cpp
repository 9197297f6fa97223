// Test main: the application object runs offscreen, so windows exist without a
// display, and each test process has a runtime folder and a data folder of
// its own and no session bus, so that a running viewer (its single-instance
// lock) and the user's keyring and data never meet the tests. A copy that a
// test starts for a job of its own runs that job alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/app.h"
#include "tests/support/child_job.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A copy started by a test to do a job beside it keeps the starter's folders.
  if (const int job = testsupport::RunChildJobIfAsked(); job >= 0) return job;
  std::error_code ec;
  std::string runtime = (std::filesystem::temp_directory_path(ec) / "corvane_runtime_XXXXXX").string();
  if (ec || !::mkdtemp(runtime.data())) return 2;  // mode 0700
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("XDG_DATA_HOME", (runtime + "/data").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::testing::InitGoogleTest(&argc, argv);
  int rc;
  {
    plat::Application app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  std::filesystem::remove_all(runtime, ec);
  return rc;
}
