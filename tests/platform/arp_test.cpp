// Removing the DVR's entries from the address-resolution cache, in a network
// namespace of the test's own so the machine's cache is never touched.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/net/arp.h"

namespace {

std::string Neighbours() {
  std::string out;
  if (FILE* p = ::popen("ip neigh show nud all 2>/dev/null", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) out += line;
    ::pclose(p);
  }
  return out;
}

// Runs in the child: 0 passed, 1 failed, 77 could not set up.
int InOwnNamespace() {
  if (::unshare(CLONE_NEWNET) != 0) return 77;
  if (std::system("ip link add v0 type veth peer name v1 >/dev/null 2>&1 && ip link set v0 up && ip link set v1 up"
                  " && ip neigh add 10.9.9.9 lladdr 00:11:22:33:44:55 dev v0"
                  " && ip neigh add 10.9.9.9 lladdr 00:11:22:33:44:56 dev v1"
                  " && ip neigh add 10.9.9.10 lladdr 00:11:22:33:44:57 dev v0") != 0)
    return 77;
  if (Neighbours().find("10.9.9.9 ") == std::string::npos) return 77;
  plat::DeleteArpEntriesFor("10.9.9.9");
  plat::DeleteArpEntriesFor("not an address");
  const std::string left = Neighbours();
  return left.find("10.9.9.9 ") == std::string::npos && left.find("10.9.9.10 ") != std::string::npos ? 0 : 1;
}

}  // namespace

TEST(ArpCache, OnlyTheDvrsEntriesGoOnEveryInterface) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(InOwnNamespace());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "needs root, network namespaces and the ip tool";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ArpCache, WithoutRightsOrEntriesNothingHappens) {
  // Unknown and malformed addresses return quietly.
  plat::DeleteArpEntriesFor("192.0.2.254");
  plat::DeleteArpEntriesFor("");
  plat::DeleteArpEntriesFor("dvr.example");
  SUCCEED();
}
