// Removing the DVR's entries from the address-resolution cache, each case in
// a network namespace of its own so the machine's cache is never touched.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/net/arp.h"

namespace {

constexpr int kCannotSetUp = 77;

std::string Neighbours() {
  std::string out;
  if (FILE* p = ::popen("ip neigh show nud all 2>/dev/null", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) out += line;
    ::pclose(p);
  }
  return out;
}

int CountOf(const std::string& table, const std::string& address) {
  int n = 0;
  for (std::size_t at = 0; (at = table.find(address + " ", at)) != std::string::npos; ++at) {
    if (at == 0 || table[at - 1] == '\n') ++n;
  }
  return n;
}

struct Case {
  const char* what;
  std::string address;
  bool asNobody;  // without network-administration rights
  int dvrLeft;    // entries of 10.9.9.9 left (two to begin with)
};

// In the child: a fresh namespace with two linked interfaces, the DVR's
// address cached on both and another address on one. 0 passed, 1 failed
// (what was left is printed), kCannotSetUp when the namespace could not be made.
int RunInOwnNamespace(const Case& c) {
  if (::unshare(CLONE_NEWNET) != 0) return kCannotSetUp;
  if (std::system("ip link add v0 type veth peer name v1 >/dev/null 2>&1 && ip link set v0 up && ip link set v1 up"
                  " && ip neigh add 10.9.9.9 lladdr 00:11:22:33:44:55 dev v0"
                  " && ip neigh add 10.9.9.9 lladdr 00:11:22:33:44:56 dev v1"
                  " && ip neigh add 10.9.9.10 lladdr 00:11:22:33:44:57 dev v0") != 0) {
    return kCannotSetUp;
  }
  const std::string before = Neighbours();
  if (CountOf(before, "10.9.9.9") != 2 || CountOf(before, "10.9.9.10") != 1) return kCannotSetUp;
  if (c.asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kCannotSetUp;
  plat::DeleteArpEntriesFor(c.address);
  const std::string left = Neighbours();
  if (CountOf(left, "10.9.9.9") == c.dvrLeft && CountOf(left, "10.9.9.10") == 1) return 0;
  std::fprintf(stderr, "%s: left\n%s", c.what, left.c_str());
  return 1;
}

// The DVR's address goes on every interface and nothing else does; other,
// unknown or malformed addresses and a caller without rights change nothing.
TEST(ArpCache, OnlyTheDvrsEntriesGoOnEveryInterface) {
  const Case cases[] = {
      {"the DVR's address", "10.9.9.9", false, 0},
      {"an address not cached", "192.0.2.254", false, 2},
      {"empty", "", false, 2},
      {"a host name", "dvr.example", false, 2},
      {"a short form", "10.9.9", false, 2},
      {"trailing text", "10.9.9.9x", false, 2},
      {"without rights", "10.9.9.9", true, 2},
  };
  for (const Case& c : cases) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(RunInOwnNamespace(c));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    if (WEXITSTATUS(status) == kCannotSetUp) { GTEST_SKIP() << "needs root, network namespaces and the ip tool"; }
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
  }
}

}  // namespace
