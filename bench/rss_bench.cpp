// The viewer's memory: resident set size right after start (the main frame
// and the live view made, before connecting), once sixteen channels are
// shown, and over a long sixteen-tile live run against a DVR on 127.0.0.1
// that answers every live request with the next channel's camera-like
// 352 x 240 JPEG 2000 frame. --run_seconds=N sets the run's length (60 by
// default); --xvfb shows the windows on an X server of the program's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/loopback_dvr.h"
#include "bench/pictures.h"
#include "bench/xvfb.h"
#include "platform/core/paths.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/dvr_model.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/live_controls.h"
#include "viewer/live/main_frame.h"

using namespace viewer;
namespace fs = std::filesystem;

namespace {

using bench::Bytes;
constexpr int kChannels = 16, kWidth = 352, kHeight = 240;
double g_runSeconds = 60;

double ResidentMb() {
  long size = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

struct Replies {
  Bytes login, range;
  std::vector<Bytes> frames;
};

std::optional<Replies> MakeReplies() {
  std::string step = R"([{"kind": "login", "channels": 16}, {"kind": "range"})";
  for (int c = 0; c < kChannels; ++c)
    step += R"(, {"kind": "live_j2k", "width": )" + std::to_string(kWidth) + R"(, "height": )" +
            std::to_string(kHeight) + R"(, "flags": 16777216, "model": )" + std::to_string(kDvrModelGen1Ch16) +
            R"(, "channel": )" + std::to_string(c) + "}";
  step += "]";
  const std::vector<Bytes> packets = bench::EmitFakeReplies(step);
  if (packets.size() != 2 + kChannels) return std::nullopt;
  Replies r{packets[0], packets[1], {}};
  for (int c = 0; c < kChannels; ++c) {
    const Bytes cs = bench::CameraCodestream(kWidth, kHeight, c);
    if (cs.empty()) return std::nullopt;
    r.frames.push_back(bench::WithCodestream(packets[std::size_t(2 + c)], cs));
  }
  return r;
}

struct CountingView : CCorvaneView {
  long drawn = 0;
  void DrawChannelPicture(ChannelPicture& picture) override {
    CCorvaneView::DrawChannelPicture(picture);
    ++drawn;
  }
};

void BM_LiveSixteenResident(benchmark::State& st) {
  const std::optional<Replies> r = MakeReplies();
  const fs::path bin = plat::ProgramFolder();
  if (!r) return st.SkipWithError("python3 and opj_compress are needed for the pictures");
  if (!fs::exists(bin / "ini" / "res.ini")) return st.SkipWithError("the skin is not laid out beside the program");
  bench::LoopbackDvr dvr([&r, next = std::size_t(0)](std::uint32_t command) mutable -> const Bytes* {
    if (command == 0x1001) return &r->login;
    if (command == 0x1061) return &r->range;
    if (command == 0x1011) return &r->frames[next++ % r->frames.size()];
    return nullptr;
  });
  const fs::path config = bench::ViewerSettingsFor(dvr.port(), "corvane_rss_bench");
  fs::current_path(bin);
  plat::SetMessageBoxHandler([](const plat::MessageBoxCall&) { return plat::IDOK; });
  for (auto _ : st) {
    CMainFrame frame;
    frame.Create(nullptr, plat::Rect::XYWH(0, 0, frame.m_nSkinWidth, frame.m_nSkinHeight),
                 plat::WS_POPUP | plat::WS_VISIBLE);
    CountingView view;
    view.CreateView(&frame);
    plat::PumpMessagesUntil([] { return false; }, 500);
    st.counters["start_mb"] = ResidentMb();
    view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_CONNECT));
    if (!plat::PumpMessagesUntil([&] { return view.drawn >= 8; }, 10000)) {
      st.SkipWithError("no live pictures drawn");
    } else {
      view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_MODE_16));
      plat::PumpMessagesUntil([&, d = view.drawn] { return view.drawn >= d + 4 * kChannels; }, 10000);
      const double shown = ResidentMb();
      st.counters["shown_mb"] = shown;
      double most = shown;
      const long drawn0 = view.drawn;
      const auto t0 = std::chrono::steady_clock::now();
      double seconds = 0;
      while ((seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()) < g_runSeconds) {
        plat::PumpMessagesUntil([] { return false; }, 1000);
        most = std::max(most, ResidentMb());
      }
      st.counters["end_mb"] = ResidentMb();
      st.counters["most_mb"] = most;
      st.counters["fps"] = double(view.drawn - drawn0) / seconds;
      st.counters["seconds"] = seconds;
    }
    view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_DISCONNECT));
    view.Destroy();
    frame.Destroy();
  }
  plat::SetMessageBoxHandler({});
  fs::remove_all(config);
}

BENCHMARK(BM_LiveSixteenResident)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--run_seconds=", 14) == 0)
      g_runSeconds = std::atof(argv[i] + 14);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return bench::RunWithDisplay(argc, argv);
}
