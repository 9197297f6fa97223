#include "tests/support/child_job.h"

#include <cstdlib>
#include <map>
#include <string>

namespace testsupport {
namespace {

std::map<std::string, ChildJob>& Jobs() {
  static std::map<std::string, ChildJob> jobs;
  return jobs;
}

}  // namespace

ChildJobRegistration::ChildJobRegistration(const char* name, ChildJob job) { Jobs()[name] = job; }

int RunChildJobIfAsked() {
  const char* name = std::getenv(kChildJobEnv);
  if (!name || !*name) return -1;
  const auto it = Jobs().find(name);
  // A job this program does not know is a broken test set-up, not a pass.
  return it == Jobs().end() ? 3 : it->second();
}

}  // namespace testsupport
