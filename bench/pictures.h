// Pictures the benchmarks decode: camera-like ones (gradients and texture,
// coded lossy as a camera's would be) made here with opj_compress, and the
// process set-up every benchmark shares.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/memory.h"

extern char** environ;

namespace bench {

// Runs a program from an argument list, its output discarded; true when it exits 0.
inline bool Run(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A camera-like picture of w x h, coded lossy by opj_compress (-r 12). With
// a channel code, its four cells are painted in (8 white or black pixels each
// at pixels 988, 1020, 1052, 1084, most significant first) as a DVR paints
// them; -1 paints none.
inline std::vector<std::uint8_t> CameraCodestream(int w, int h, int channel = -1) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("corvane_bench_" + std::to_string(::getpid()) + "_" + std::to_string(w) + "x" + std::to_string(h));
  std::filesystem::create_directories(dir);
  const auto ppm = dir / "in.ppm", j2k = dir / "out.j2k";
  {
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 3);
    unsigned seed = 12345u + unsigned(channel + 1) * 7919u;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int n = int((seed >> 16) & 15);
        std::uint8_t* p = px.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        p[0] = std::uint8_t((x * 255 / w + n) & 255);
        p[1] = std::uint8_t((y * 255 / h + n) & 255);
        p[2] = std::uint8_t(((x ^ y) & 63) + 96);
      }
    if (channel >= 0)
      for (int cell = 0; cell < 4; ++cell) {
        const std::uint8_t v = ((channel >> (3 - cell)) & 1) ? 255 : 0;
        for (int k = 0; k < 8; ++k) {
          const std::size_t at = std::size_t(988 + 32 * cell + k) * 3;
          if (at + 3 <= px.size()) px[at] = px[at + 1] = px[at + 2] = v;
        }
      }
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
  }
  std::vector<std::uint8_t> cs;
  if (Run({"opj_compress", "-r", "12", "-i", ppm.string(), "-o", j2k.string()})) {
    std::ifstream f(j2k, std::ios::binary);
    cs.assign(std::istreambuf_iterator<char>(f), {});
  }
  std::filesystem::remove_all(dir);
  return cs;
}

// Minor page faults of the process so far.
inline long MinorFaults() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The whole of a benchmark program: memory kept as the programs keep it and
// no display needed, then the benchmarks the command line asks for, with the
// toolkit running when `toolkit` is set (windows, timers and text need it).
// With --hog, a process spins on every core for the whole run, as other work
// on a user's machine would (processes, so the benchmarks' own process CPU
// time stays theirs); run with --benchmark_repetitions=N and
// --benchmark_enable_random_interleaving=true so both sides of a ratio take
// turns under the same load.
class CpuHog {
 public:
  void Start() {
    for (unsigned i = 0, n = std::max(1u, std::thread::hardware_concurrency()); i < n; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
        volatile std::uint64_t x = 0;
        for (;;) x = x + 1;
      }
      if (pid > 0) children_.push_back(pid);
    }
  }
  ~CpuHog() {
    for (pid_t pid : children_) ::kill(pid, SIGKILL);
    for (pid_t pid : children_) ::waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> children_;
};

// Takes --hog out of the arguments; true when it was there.
inline bool TakeHogFlag(int& argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--hog") == 0)
      found = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return found;
}

inline int RunBenchmarks(int argc, char** argv, bool toolkit) {
  CpuHog hog;
  if (TakeHogFlag(argc, argv)) hog.Start();
  plat::KeepFreedMemory();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::optional<plat::Application> app;
  if (toolkit) app.emplace(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
