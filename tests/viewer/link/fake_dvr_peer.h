// Runs tests/fakes/fake_dvr.py as a child process for a test and reads what
// it logged. The peer is killed when the object goes.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/testing.h"

extern char** environ;

namespace linktest {

// Starts a program from an argument list (no shell), its standard output on
// `outFd` when that is not negative. -1 when it cannot start.
inline pid_t Spawn(std::vector<std::string> args, int outFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Kills and reaps a child.
inline void KillAndReap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Runs a program to its end, for at most `timeoutMs`; true when it exits 0.
inline bool RunToEnd(std::vector<std::string> args, int timeoutMs = 30000) {
  const pid_t pid = Spawn(std::move(args));
  if (pid <= 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      KillAndReap(pid);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The words of a logged request: body word i of its packet (0 past the end).
inline std::uint32_t WordOf(const LoggedPacket& p, int i) {
  const std::size_t at = 28 + std::size_t(i) * 4;
  if (i < 0 || at + 4 > p.bytes.size()) return 0;
  return std::uint32_t(p.bytes[at]) | std::uint32_t(p.bytes[at + 1]) << 8 | std::uint32_t(p.bytes[at + 2]) << 16 |
         std::uint32_t(p.bytes[at + 3]) << 24;
}

// A recording for the peer's playback mode; Json() is a whole script. `extra`
// adds further keys of the "playback" object, e.g. R"("silent_after": 5)",
// and `on` an "on" table whose answers take precedence.
struct PlaybackScript {
  std::array<int, 6> start{2024, 1, 2, 3, 4, 5};
  std::array<int, 6> end{2024, 1, 2, 3, 6, 5};
  std::vector<int> channels{0, 1, 2, 3};
  int stepSeconds = 1;
  std::uint32_t model = 0x10004;
  std::uint32_t flags = 0;
  int width = 352, height = 240;
  bool live = true;
  std::string extra;
  std::string on;

  std::string Json() const {
    auto list = [](const auto& v) {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
      return out + "]";
    };
    std::string j = "{\"playback\": {\"start\": " + list(start) + ", \"end\": " + list(end) +
                    ", \"channels\": " + list(channels) + ", \"step_s\": " + std::to_string(stepSeconds) +
                    ", \"model\": " + std::to_string(model) + ", \"flags\": " + std::to_string(flags) +
                    ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
                    ", \"live\": " + (live ? "true" : "false") + (extra.empty() ? "" : ", " + extra) + "}";
    if (!on.empty()) j += ", \"on\": " + on;
    return j + "}";
  }
};

// The colour (R, G, B) the peer paints each channel in, so that a test can
// tell a tile by its centre pixel.
inline constexpr std::array<std::array<int, 3>, 16> kChannelColours{{{200, 40, 40},
                                                                     {40, 180, 40},
                                                                     {40, 60, 200},
                                                                     {200, 180, 30},
                                                                     {180, 40, 180},
                                                                     {30, 180, 180},
                                                                     {240, 130, 30},
                                                                     {120, 120, 120},
                                                                     {120, 20, 20},
                                                                     {20, 100, 20},
                                                                     {20, 30, 110},
                                                                     {110, 100, 10},
                                                                     {250, 160, 200},
                                                                     {160, 250, 160},
                                                                     {160, 180, 250},
                                                                     {240, 240, 240}}};

// What the playback mode logged as sent: a frame (time, channel, play
// position) or a play status (code, time empty).
struct SentPlayback {
  std::string kind;  // "frame", "status" or "play_from"
  std::array<int, 6> time{};
  int channel = -1;
  std::uint32_t position = 0;
  int code = -1;
  bool accepted = false;
};

class FakeDvr {
 public:
  // Starts the peer with a JSON script; port() is 0 when it did not start.
  explicit FakeDvr(const std::string& scriptJson, std::vector<std::string> extra = {}) {
    const auto script = dir_ / "script.json";
    std::ofstream(script) << scriptJson;
    log_ = dir_ / "log.jsonl";
    std::vector<std::string> args = {
        "python3", (FakesDir() / "fake_dvr.py").string(), "--script", script.string(), "--log", log_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = Spawn(args, fds[1]);
    close(fds[1]);
    out_ = fds[0];
    if (pid_ <= 0) return;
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
    KillAndReap(pid_);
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

  // Everything the playback mode sent, in order.
  std::vector<SentPlayback> SentPlay() const {
    std::vector<SentPlayback> out;
    std::ifstream f(log_);
    std::string line;
    auto number = [&line](const std::string& key) -> long long {
      const auto at = line.find("\"" + key + "\": ");
      return at == std::string::npos ? -1 : std::stoll(line.substr(at + key.size() + 4));
    };
    while (std::getline(f, line)) {
      if (f.eof()) break;  // a line the peer is still writing
      if (line.rfind("{\"sent\": \"", 0) != 0) continue;
      SentPlayback s;
      s.kind = line.substr(10, line.find('"', 10) - 10);
      if (const auto t = line.find("\"time\": ["); t != std::string::npos) {
        std::istringstream in(line.substr(t + 9));
        char sep;
        for (int& v : s.time) in >> v >> sep;
      }
      s.channel = int(number("channel"));
      s.position = std::uint32_t(std::max(0LL, number("position")));
      s.code = int(number("code"));
      s.accepted = line.find("\"accepted\": true") != std::string::npos;
      out.push_back(s);
    }
    return out;
  }
  std::vector<SentPlayback> SentFrames() const {
    std::vector<SentPlayback> out;
    for (auto& s : SentPlay())
      if (s.kind == "frame") out.push_back(s);
    return out;
  }
  std::vector<LoggedPacket> Packets(std::uint32_t command) const {
    std::vector<LoggedPacket> out;
    for (auto& p : Packets())
      if (p.command == command) out.push_back(std::move(p));
    return out;
  }

  // The bytes of a list of replies as the peer would send them.
  static std::vector<std::uint8_t> Emit(const std::string& repliesJson) {
    plat::testing::TempFolder tmp{"corvane_link"};
    const auto& d = tmp.Path();
    std::ofstream(d / "step.json") << repliesJson;
    std::vector<std::uint8_t> bytes;
    if (RunToEnd({"python3", (FakesDir() / "fake_dvr.py").string(), "--emit", (d / "step.json").string(),
                  (d / "out.bin").string()})) {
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
