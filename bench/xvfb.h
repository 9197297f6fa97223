// A real display for a benchmark's windows: with --xvfb the program starts
// its own X server (Xvfb) and the toolkit draws through xcb, so painting,
// the back buffer's way to the screen and the event loop are those of a
// shown window. Without it the offscreen platform stays.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/pictures.h"

extern char** environ;

namespace bench {

class Xvfb {
 public:
  // Takes --xvfb out of the arguments; starts the server when it was there.
  // False when asked for and the server did not come up.
  bool Start(int& argc, char** argv) {
    bool wanted = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
      if (i > 0 && std::strcmp(argv[i], "--xvfb") == 0)
        wanted = true;
      else
        argv[kept++] = argv[i];
    }
    argc = kept;
    if (!wanted) return true;
    // A display number no other server holds.
    for (int n = 70 + int(::getpid() % 200); n < 400; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string display = ":" + std::to_string(n);
      std::vector<std::string> args = {"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      std::vector<char*> av;
      for (auto& a : args) av.push_back(a.data());
      av.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const bool started = posix_spawnp(&pid_, av[0], &actions, nullptr, av.data(), environ) == 0;
      posix_spawn_file_actions_destroy(&actions);
      if (!started) return false;
      for (int wait = 0; wait < 100 && !std::filesystem::exists(socket); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!std::filesystem::exists(socket)) return false;
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      return true;
    }
    return false;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};

// The main of a benchmark program whose windows may want a real display.
inline int RunWithDisplay(int argc, char** argv) {
  Xvfb display;
  if (!display.Start(argc, argv)) {
    std::fputs("Xvfb did not start\n", stderr);
    return 1;
  }
  return RunBenchmarks(argc, argv, true);
}

}  // namespace bench
