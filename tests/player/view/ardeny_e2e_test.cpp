// The whole program on a real X server: ardeny started with a backup on its
// command line plays both of its parts to the end (the question between the
// parts answered as a user would), shows the pictures, and leaves through
// its exit button writing [INFO] back into the skin file beside it.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/skin_ini_reader.h"
#include "platform/core/profile.h"
#include "platform/testing/testing.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/xvfb_screen.h"

namespace {
namespace fs = std::filesystem;
using plat::Bitmap;
using plat::Point;
using plat::Rect;
using Clock = std::chrono::steady_clock;

// The output of a program run to its end, or "" when it did not end in time.
std::string Output(std::vector<std::string> args, int timeoutMs = 10000) {
  plat::testing::TempFolder tmp("e2e_out");
  const fs::path file = tmp / "out";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = linktest::Spawn(std::move(args), fd);
  ::close(fd);
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      linktest::KillAndReap(pid);
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return plat::testing::ReadFileBytes(file);
}

// The program's folder: the program, its skin file and the skin's bitmaps,
// copied from the build so that the test writes only its own [INFO].
struct ProgramFolder {
  plat::testing::TempFolder dir{"ardeny_e2e"};
  bool Make() {
    const fs::path bin = CORVANE_BIN_DIR;
    std::error_code ec;
    fs::copy_file(bin / "ardeny", dir / "ardeny", ec);
    if (ec) return false;
    fs::copy_file(bin / "res.ini", dir / "res.ini", ec);
    if (ec) return false;
    fs::copy(bin / "skin", dir / "skin", fs::copy_options::recursive, ec);
    return !ec;
  }
  fs::path Skin() const { return dir / "res.ini"; }
  Rect RectOf(const char* section, const char* key) const {
    return kit::ParseSkinRect(plat::GetProfileString(Skin(), section, key, "EMPTY"));
  }
  Bitmap Image(const char* section, const char* key) const {
    Bitmap b;
    b.LoadBmp(dir / plat::GetProfileString(Skin(), section, key, "EMPTY"));
    return b;
  }
};

bool Near(plat::COLORREF c, const std::array<int, 3>& want, int tolerance = 16) {
  return std::abs(plat::GetRValue(c) - want[0]) <= tolerance && std::abs(plat::GetGValue(c) - want[1]) <= tolerance &&
         std::abs(plat::GetBValue(c) - want[2]) <= tolerance;
}

TEST(ArdenyOnAnXServer, PlaysABackupFromTheCommandLineToItsEndAndLeavesThroughExit) {
  if (!playertest::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  if (!fs::exists(fs::path(CORVANE_SOURCE_DIR) / "player" / "app" / "main.cpp"))
    GTEST_SKIP() << "no ardeny in this checkout";
  ASSERT_TRUE(playertest::HaveWriterTools()) << "python3 and opj_compress are needed to write the backup";
  ASSERT_TRUE(plat::testing::HaveTool("xdotool")) << "xdotool is needed to answer and click as a user";
  ProgramFolder program;
  ASSERT_TRUE(program.Make()) << "build ardeny and its skin first";

  plat::testing::TempFolder tmp("ardeny_e2e_backup");
  const auto backup = playertest::WriteBackup(tmp / "backup", R"({"name": "sample", "model": "0x10004",
      "parts": [{"ext": ".RQZ", "records": [{"kind": "plain", "channel": 0}, {"kind": "plain", "channel": 1},
                                            {"kind": "plain", "channel": 2}, {"kind": "plain", "channel": 3},
                                            {"kind": "plain", "channel": 0}, {"kind": "plain", "channel": 1},
                                            {"kind": "plain", "channel": 2}, {"kind": "plain", "channel": 3}]},
                {"ext": ".RQ0", "records": [{"kind": "plain", "channel": 0}, {"kind": "plain", "channel": 1},
                                            {"kind": "plain", "channel": 2}, {"kind": "plain", "channel": 3},
                                            {"kind": "plain", "channel": 0}, {"kind": "plain", "channel": 1},
                                            {"kind": "plain", "channel": 2}, {"kind": "plain", "channel": 3}]}]})");
  ASSERT_TRUE(backup.ok);
  ASSERT_EQ(backup.parts.size(), 2u);

  playertest::Xvfb x;
  ASSERT_TRUE(x.Start());
  plat::testing::ScopedEnv display("DISPLAY", x.Display());
  plat::testing::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  plat::testing::ScopedEnv asan("ASAN_OPTIONS", "detect_leaks=0");
  const pid_t pid = linktest::Spawn({(program.dir / "ardeny").string(), backup.parts[0].path.string()});
  ASSERT_GT(pid, 0);
  struct Reap {
    pid_t pid;
    ~Reap() { linktest::KillAndReap(pid); }
  } reap{pid};

  // The window is where its logo shows.
  const Bitmap logo = program.Image("MAIN", "LOGO");
  const Rect logoAt = program.RectOf("MAIN POS", "POS_LOGO");
  ASSERT_FALSE(logo.IsNull());
  std::optional<Point> origin;
  std::optional<Bitmap> screen;
  const auto until = Clock::now() + std::chrono::seconds(90);
  while (!origin && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    screen = x.Screen();
    if (!screen) continue;
    if (auto at = playertest::FindOnScreen(*screen, logo)) origin = Point{at->x - logoAt.left, at->y - logoAt.top};
  }
  ASSERT_TRUE(origin) << "the player's window did not show";
  auto shows = [&](const char* section, const char* key, const char* images, const char* image) {
    const Rect r = program.RectOf(section, key);
    return playertest::ShowsAt(*screen, program.Image(images, image), {origin->x + r.left, origin->y + r.top});
  };

  // Part 0 plays to its end and asks for the next one; the answer Yes plays
  // part 1, the last, to its end, where the play buttons stand as at an end.
  bool answered = false, atEnd = false;
  const Rect skin = program.RectOf("MAIN POS", "POS_SKIN");
  const std::string mainSize = std::to_string(skin.Width()) + "x" + std::to_string(skin.Height());
  while (!atEnd && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!answered) {
      // The question is a window of the program's name that is not its main window.
      std::istringstream ids(Output({"xdotool", "search", "--onlyvisible", "--name", "^Ardeny$"}));
      for (std::string id; ids >> id;) {
        if (Output({"xdotool", "getwindowgeometry", id}).find(mainSize) != std::string::npos) continue;
        Output({"xdotool", "windowfocus", "--sync", id});
        Output({"xdotool", "key", "Return"});
        answered = true;
      }
      continue;
    }
    screen = x.Screen();
    atEnd = screen && shows("NAVIGATION POS", "POS_FPLAY", "BTN_FPLAY", "DISABLE") &&
            shows("NAVIGATION POS", "POS_END", "BTN_END", "DISABLE") &&
            shows("NAVIGATION POS", "POS_START", "BTN_START", "NORMAL");
  }
  EXPECT_TRUE(answered) << "no question before the second part";
  ASSERT_TRUE(atEnd) << "the playback did not reach the end of the last part";

  // The four channels of the 2 x 2 grid show their last pictures (drawn by
  // the playback a moment after the buttons may have changed), looked at
  // towards the outer corners, clear of the file list over the middle.
  const Rect area = program.RectOf("MAIN POS", "POS_OVERLAY_TERM");
  auto centre = [&](int ch) {
    return Point{origin->x + area.left + (ch % 2) * 360 + 280, origin->y + area.top + (ch / 2) * 240 + 170};
  };
  auto allShown = [&] {
    for (int ch = 0; ch < 4; ++ch)
      if (!Near(screen->GetPixel(centre(ch).x, centre(ch).y), linktest::kChannelColours[std::size_t(ch)])) return false;
    return true;
  };
  for (auto end = Clock::now() + std::chrono::seconds(10); !allShown() && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (auto next = x.Screen()) screen = std::move(next);
  }
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_TRUE(Near(screen->GetPixel(centre(ch).x, centre(ch).y), linktest::kChannelColours[std::size_t(ch)]))
        << "channel " << ch << " at " << centre(ch).x << "," << centre(ch).y << ": " << std::hex
        << screen->GetPixel(centre(ch).x, centre(ch).y);

  // Exit: the program ends by itself and has written the grid it showed.
  const Rect exitAt = program.RectOf("MAIN POS", "POS_EXIT");
  Output({"xdotool", "mousemove", "--sync", std::to_string(origin->x + exitAt.left + exitAt.Width() / 2),
          std::to_string(origin->y + exitAt.top + exitAt.Height() / 2)});
  Output({"xdotool", "click", "1"});
  int status = -1;
  for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      reap.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(reap.pid, -1) << "the player did not end after its exit button";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(plat::GetProfileString(program.Skin(), "INFO", "MODE", ""), "2");
  EXPECT_EQ(plat::GetProfileString(program.Skin(), "INFO", "PAL", ""), "0");
}

// The window's place on the screen, as xdotool reports it.
std::optional<Point> WindowAt(const std::string& id) {
  std::istringstream in(Output({"xdotool", "getwindowgeometry", id}));
  std::string word;
  while (in >> word && word != "Position:") {}
  int x = 0, y = 0;
  char comma = 0;
  if (!(in >> x >> comma >> y) || comma != ',') return std::nullopt;
  return Point{x, y};
}

// A press on the view moves the window while the button is held, and a
// click as short as a quick user's starts no move that outlives it.
TEST(ArdenyOnAnXServer, APressOnTheViewMovesTheWindowOnlyWhileTheButtonIsHeld) {
  if (!playertest::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(plat::testing::HaveTool("xdotool")) << "xdotool is needed to click as a user";
  ProgramFolder program;
  ASSERT_TRUE(program.Make()) << "build ardeny and its skin first";
  playertest::Xvfb x;
  ASSERT_TRUE(x.Start());
  plat::testing::ScopedEnv display("DISPLAY", x.Display());
  plat::testing::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  plat::testing::ScopedEnv asan("ASAN_OPTIONS", "detect_leaks=0");
  const pid_t pid = linktest::Spawn({(program.dir / "ardeny").string()});
  ASSERT_GT(pid, 0);
  struct Reap {
    pid_t pid;
    ~Reap() { linktest::KillAndReap(pid); }
  } reap{pid};
  const Rect skin = program.RectOf("MAIN POS", "POS_SKIN");
  const std::string mainSize = std::to_string(skin.Width()) + "x" + std::to_string(skin.Height());
  std::string id;
  for (auto end = Clock::now() + std::chrono::seconds(60); id.empty() && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::istringstream ids(Output({"xdotool", "search", "--onlyvisible", "--name", "^Ardeny$"}));
    for (std::string w; ids >> w;)
      if (Output({"xdotool", "getwindowgeometry", w}).find(mainSize) != std::string::npos) id = w;
  }
  ASSERT_FALSE(id.empty()) << "the player's window did not show";
  std::optional<Point> at = WindowAt(id);
  ASSERT_TRUE(at);
  // A point of the view itself: inside the video area, clear of every control.
  const Rect video = program.RectOf("MAIN POS", "POS_OVERLAY_TERM");
  const auto to = [&](Point p, int dx, int dy) {
    Output({"xdotool", "mousemove", "--sync", std::to_string(p.x + video.left + 100 + dx),
            std::to_string(p.y + video.top + 100 + dy)});
  };
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };

  // A 12 ms click, then the pointer moves on: the window stays.
  to(*at, 0, 0);
  Output({"xdotool", "mousedown", "1", "sleep", "0.012", "mouseup", "1"});
  settle();
  to(*at, 120, 90);
  settle();
  to(*at, 160, 130);
  settle();
  std::optional<Point> now = WindowAt(id);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->x, at->x);
  EXPECT_EQ(now->y, at->y);

  // Press, drag, release: the window follows the drag and then stays.
  to(*at, 0, 0);
  Output({"xdotool", "mousedown", "1"});
  settle();
  for (int step = 1; step <= 5; ++step) {
    to(*at, 10 * step, 8 * step);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  settle();
  Output({"xdotool", "mouseup", "1"});
  settle();
  now = WindowAt(id);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->x, at->x + 50);
  EXPECT_EQ(now->y, at->y + 40);
  const Point moved = *now;
  to(moved, 100, 100);
  settle();
  now = WindowAt(id);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->x, moved.x);
  EXPECT_EQ(now->y, moved.y);
}

}  // namespace
