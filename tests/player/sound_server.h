// A private PulseAudio daemon with a null sink for the sound tests: its own
// runtime folder, a socket of its own, stopped at the end; the sink's monitor
// recorded with parec; and the main frequency of what was recorded.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/viewer/link/fake_dvr_peer.h"

namespace soundtest {

// Sends `sig` and reaps the child, killing it when it has not ended in `ms`.
inline void StopChild(pid_t pid, int sig, int ms) {
  if (pid <= 0) return;
  kill(pid, sig);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) return linktest::KillAndReap(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The toolkit connects to a sound server once per process, so each case that
// opens a sound device needs a process of its own, as ctest gives every case;
// a later one in the same process is skipped rather than run against the
// first one's server. Forking a child for each would not do: a child forked
// from a process with running threads can hang on a lock one of them held.
inline bool FirstSoundCaseInProcess() {
  static bool first = true;
  return std::exchange(first, false);
}
inline constexpr const char* kOwnProcess = "opens a sound device: needs a process of its own (run it through ctest)";

inline bool HavePulse() {
  return plat::testing::HaveTool("pulseaudio") && plat::testing::HaveTool("parec") && plat::testing::HaveTool("pactl");
}

class SoundServer {
 public:
  static constexpr const char* kSink = "corvane_null";

  SoundServer() : dir_("corvane_pulse") {
    std::filesystem::create_directories(dir_ / "rt");
    socket_ = (dir_ / "native").string();
    // The daemon sees its own home and runtime folders only.
    plat::testing::ScopedEnv home("HOME", dir_.Path().string());
    plat::testing::ScopedEnv rt("XDG_RUNTIME_DIR", (dir_ / "rt").string());
    plat::testing::ScopedEnv prt("PULSE_RUNTIME_PATH", (dir_ / "rt").string());
    pid_ = linktest::Spawn({"pulseaudio", "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1",
                            "--disable-shm=yes", "--log-target=stderr",
                            "--load=module-null-sink sink_name=" + std::string(kSink) + " rate=8000 channels=1",
                            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      if (linktest::RunToEnd({"pactl", "--server=" + Server(), "info"}, 3000)) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~SoundServer() { StopChild(pid_, SIGTERM, 5000); }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Ready() const { return ready_; }
  std::string Server() const { return "unix:" + socket_; }
  const std::filesystem::path& Folder() const { return dir_.Path(); }

 private:
  plat::testing::TempFolder dir_;
  std::string socket_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Records the sink's monitor as 16-bit mono 8 kHz samples while it lives.
class Recorder {
 public:
  Recorder(const SoundServer& server, const std::filesystem::path& file) : file_(file) {
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = linktest::Spawn({"parec", "--server=" + server.Server(), "-d", std::string(SoundServer::kSink) + ".monitor",
                            "--format=s16le", "--rate=8000", "--channels=1", "--raw", "--latency-msec=20"},
                           fd_);
  }
  ~Recorder() { Stop(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  bool Started() const { return pid_ > 0; }

  std::vector<std::int16_t> Stop() {
    StopChild(pid_, SIGINT, 3000);
    pid_ = -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
  }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

// The strongest frequency (Hz, in steps of 10) of the loud part of the
// samples, by a Goertzel scan over 100 to 3,900 Hz; 0 for silence.
inline int MainFrequency(const std::vector<std::int16_t>& samples, int rate = 8000) {
  std::vector<double> loud;
  for (std::int16_t s : samples)
    if (!loud.empty() || std::abs(int(s)) > 500) loud.push_back(s);
  while (!loud.empty() && std::abs(loud.back()) < 500) loud.pop_back();
  if (loud.size() < std::size_t(rate) / 10) return 0;
  int best = 0;
  double bestPower = 0;
  for (int f = 100; f < rate / 2; f += 10) {
    const double w = 2 * M_PI * f / rate, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double x : loud) {
      const double s0 = x + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    if (power > bestPower) bestPower = power, best = f;
  }
  return best;
}

}  // namespace soundtest
