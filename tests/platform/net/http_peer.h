// Runs tests/fakes/http_peer.py for a test: its port, a URL on it, and the
// requests it logged. The peer is killed when the object goes.
#pragma once
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"

namespace httptest {

// One request as Requests() parsed it from the peer's log. Headers stay a list in arrival order,
// so a name sent twice is kept twice and a test can count it.
struct LoggedRequest {
  std::string line;  // "GET /path HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string bodyHex;
  // The value of a header (first of the name, any case); nullptr when absent.
  const std::string* Find(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        return &v;
    return nullptr;
  }
  // An absent header and an empty one both give "" here; Find tells them apart.
  std::string Header(const std::string& name) const {
    const std::string* v = Find(name);
    return v ? *v : std::string();
  }
};

using linktest::FakesDir;
using linktest::RunToEnd;
using linktest::Spawn;

class HttpPeer {
 public:
  // With a certificate and key (PEM files) the peer speaks https.
  explicit HttpPeer(double slowSeconds = 1.0, const std::string& cert = {}, const std::string& key = {}) {
    if (!plat::testing::HaveTool("python3")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::filesystem::path script = FakesDir() / "http_peer.py";
    std::vector<std::string> args{
        "python3", script.string(), "--log", (tmp_ / "requests.log").string(), "--slow", std::to_string(slowSeconds)};
    if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
    pid_ = Spawn(args, fds[1]);
    // With the parent's copy of the write end closed, a child that dies early ends the pipe, and
    // read returns 0 instead of poll waiting out its 10 seconds.
    close(fds[1]);
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    // The port arrives as a line of text, perhaps in pieces, so reading goes on to the newline.
    // The 10 seconds apply to each wait, not to the whole start.
    while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buf[64];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, std::size_t(n));
    }
    close(fds[0]);
    // atoi gives 0 for an empty line, which Running() takes as not started; "50123\n" gives 50123.
    port_ = std::atoi(line.c_str());
  }
  ~HttpPeer() {
    // The test matters: kill with -1 would signal every process the user may signal. waitpid then
    // reaps the child so that no zombie stays.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and reap the same process a second time.
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::vector<LoggedRequest> Requests() const {
    std::vector<LoggedRequest> out;
    // The log is read afresh on each call, so call this after the fetch whose request is wanted.
    std::istringstream in(plat::testing::ReadFileBytes(tmp_ / "requests.log"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("> ", 0) == 0) {
        out.push_back({line.substr(2), {}, {}});
      } else if (!out.empty() && line.rfind("BODY ", 0) == 0) {
        out.back().bodyHex = line.substr(5);
      } else if (!out.empty() && !line.empty()) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) out.back().headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
      }
    }
    return out;
  }

 private:
  // Members go after the destructor's body has run, so the peer is dead before its log folder is
  // removed.
  plat::testing::TempFolder tmp_{"corvane_http_peer"};
  pid_t pid_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
inline int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 here, which asks the kernel for a free one; getsockname then tells which it
  // gave.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) close(s);
  return port;
}

}  // namespace httptest
