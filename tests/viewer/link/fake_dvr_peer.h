// Runs tests/fakes/fake_dvr.py as a child process for a test and reads what
// it logged. The peer is killed when the object goes.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

namespace linktest {

inline std::filesystem::path FakesDir() {
  const char* env = std::getenv("CORVANE_FAKES_DIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(CORVANE_FAKES_DIR);
}

using plat::testing::HaveTool;

struct LoggedPacket {
  std::uint32_t command = 0;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

class FakeDvr {
 public:
  // Starts the peer with a JSON script; port() is 0 when it did not start.
  explicit FakeDvr(const std::string& scriptJson, std::vector<std::string> extra = {})  {
    const auto script = dir_ / "script.json";
    std::ofstream(script) << scriptJson;
    log_ = dir_ / "log.jsonl";
    std::vector<std::string> args = {"python3", (FakesDir() / "fake_dvr.py").string(), "--script", script.string(),
                                     "--log", log_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("python3", argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    // Bounded wait for "PORT n".
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.rfind("PORT ", 0) == 0) {
        port_ = unsigned(std::stoul(line.substr(5)));
        break;
      }
      if (line.rfind("MISSING ", 0) == 0) missing_ = line.substr(8);
      line.clear();
    }
  }
  ~FakeDvr() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  FakeDvr(const FakeDvr&) = delete;
  FakeDvr& operator=(const FakeDvr&) = delete;

  unsigned port() const { return port_; }
  const std::string& missing() const { return missing_; }

  std::vector<LoggedPacket> Packets() const {
    std::vector<LoggedPacket> out;
    std::ifstream f(log_);
    std::string line;
    while (std::getline(f, line)) {
      const auto c = line.find("\"command\": ");
      const auto h = line.find("\"hex\": \"");
      if (c == std::string::npos || h == std::string::npos) continue;
      LoggedPacket p;
      p.command = std::uint32_t(std::stoul(line.substr(c + 11)));
      const auto end = line.find('"', h + 8);
      p.bytes = FromHex(line.substr(h + 8, end - (h + 8)));
      out.push_back(std::move(p));
    }
    return out;
  }
  std::vector<std::uint32_t> Commands() const {
    std::vector<std::uint32_t> out;
    for (const auto& p : Packets()) out.push_back(p.command);
    return out;
  }
  std::size_t Count(std::uint32_t command) const {
    std::size_t n = 0;
    for (auto c : Commands()) n += c == command;
    return n;
  }
  bool LogHas(const std::string& text) const {
    std::ifstream f(log_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str().find(text) != std::string::npos;
  }

  // The bytes of a list of replies as the peer would send them.
  static std::vector<std::uint8_t> Emit(const std::string& repliesJson) {
    plat::testing::TempFolder tmp{"corvane_link"};
    const auto& d = tmp.Path();
    std::ofstream(d / "step.json") << repliesJson;
    const std::string cmd = "python3 '" + (FakesDir() / "fake_dvr.py").string() + "' --emit '" +
                            (d / "step.json").string() + "' '" + (d / "out.bin").string() + "'";
    std::vector<std::uint8_t> bytes;
    if (std::system(cmd.c_str()) == 0) {
      std::ifstream f(d / "out.bin", std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    return bytes;
  }

 private:
  plat::testing::TempFolder tmp_{"corvane_link"};
  const std::filesystem::path dir_ = tmp_.Path();
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int out_ = -1;
  unsigned port_ = 0;
  std::string missing_;
};

}  // namespace linktest
