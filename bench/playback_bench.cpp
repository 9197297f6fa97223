// Remote playback of sixteen channels in JPEG 2000 at 352 x 240, as the
// viewer plays them: a DVR on 127.0.0.1 answers every next-frame request
// with the next channel's played frame, which the link receives and decodes
// and the playback window draws into its sixteen cells. Against: the same
// codestreams decoded alone by OpenJPEG. With --xvfb the windows are shown
// on an X server of the program's own, as a user's are.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bare_decode.h"
#include "bench/loopback_dvr.h"
#include "bench/pictures.h"
#include "bench/xvfb.h"
#include "platform/core/paths.h"
#include "platform/ui/msgbox.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"
#include "viewer/playback/playback_dlg.h"

using namespace viewer;
namespace fs = std::filesystem;

namespace {

using bench::Bytes;
constexpr int kChannels = 16, kWidth = 352, kHeight = 240;
constexpr std::uint32_t kModel = kDvrModelGen1Ch16;

// The DVR's replies, made by the fake DVR (tests/fakes/fake_dvr.py --emit):
// login, range, play accepted, and a played frame per channel carrying a
// camera-like codestream with its channel code.
struct Replies {
  Bytes login, range, playFrom;
  std::vector<Bytes> frames;
  std::vector<Bytes> codestreams;
};

std::optional<Replies> MakeReplies() {
  std::string step = R"([{"kind": "login", "channels": 22}, {"kind": "range", "start": [2024, 1, 1, 0, 0, 0], )"
                     R"("end": [2024, 12, 31, 23, 0, 0]}, {"kind": "play_from"})";
  // Every frame at 2024-06-01 12:00:00: (year - 1996) << 8 | month; day, hour, minute, second.
  const std::uint32_t w1 = (28u << 8) | 6u, w2 = (1u << 24) | (12u << 16);
  for (int c = 0; c < kChannels; ++c)
    step += R"(, {"kind": "play_frame", "words": [)" + std::to_string(w1) + ", " + std::to_string(w2) +
            R"(, 0, 1, 500000], "frame": {"width": )" + std::to_string(kWidth) + R"(, "height": )" +
            std::to_string(kHeight) + R"(, "flags": 16777216, "model": )" + std::to_string(kModel) +
            R"(, "channel": )" + std::to_string(c) + R"(, "code": )" + std::to_string(c) + "}}";
  step += "]";
  const std::vector<Bytes> packets = bench::EmitFakeReplies(step);
  if (packets.size() != 3 + kChannels) return std::nullopt;
  Replies r{packets[0], packets[1], packets[2], {}, {}};
  for (int c = 0; c < kChannels; ++c) {
    const Bytes cs = bench::CameraCodestream(kWidth, kHeight, c);
    if (cs.empty()) return std::nullopt;
    r.frames.push_back(bench::WithCodestream(packets[std::size_t(3 + c)], cs));
    r.codestreams.push_back(cs);
  }
  return r;
}

const Replies* TheReplies() {
  static const std::optional<Replies> r = MakeReplies();
  return r ? &*r : nullptr;
}

// The DVR's side: login, range, play from a time, and one played frame per
// next-frame request, channel after channel.
bench::LoopbackDvr PlaybackDvr(const Replies& r) {
  return bench::LoopbackDvr([&r, next = std::size_t(0)](std::uint32_t command) mutable -> const Bytes* {
    if (command == 0x1001) return &r.login;
    if (command == 0x1061) return &r.range;
    if (command == 0x1113) return &r.playFrom;
    if (command == 0x1111) return &r.frames[next++ % r.frames.size()];
    return nullptr;
  });
}

constexpr const char* kNoPictures = "python3 and opj_compress are needed for the pictures";

// The playback window, counting the pictures it draws.
struct CountingPlayback : CPlaybackDlg {
  long drawn = 0;
  double drawSeconds = 0, textSeconds = 0;
  template <class F>
  void Timed(double& sum, F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  void ShowPercents(std::uint32_t p) override {
    Timed(textSeconds, [&] { CPlaybackDlg::ShowPercents(p); });
  }
  void OnFrameTime(std::uint32_t a, std::uint32_t b) override {
    Timed(textSeconds, [&] { CPlaybackDlg::OnFrameTime(a, b); });
  }
  void ToggleActivityWheel() override {
    Timed(textSeconds, [&] { CPlaybackDlg::ToggleActivityWheel(); });
  }
  bool DrawChannel(ChannelPicture& picture) override {
    const auto t0 = std::chrono::steady_clock::now();
    const bool kept = CPlaybackDlg::DrawChannel(picture);
    drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++drawn;
    return kept;
  }
};

double CpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pictures a second of the sixteen codestreams decoded one after another.
void BM_BareDecodeSixteenChannels(benchmark::State& st) {
  const Replies* r = TheReplies();
  if (!r) return st.SkipWithError(kNoPictures);
  std::size_t k = 0;
  const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : st)
    if (!bench::BareDecode(r->codestreams[k++ % r->codestreams.size()])) st.SkipWithError("decode failed");
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["cpu_ms"] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0 / double(st.iterations());
}

// Pictures a second the playback window draws in sixteen cells.
void BM_PlaybackSixteenChannels(benchmark::State& st) {
  const Replies* r = TheReplies();
  const fs::path bin = plat::ProgramFolder();
  if (!r) return st.SkipWithError(kNoPictures);
  if (!fs::exists(bin / "ini" / "res.ini")) return st.SkipWithError("the skin is not laid out beside the program");
  bench::LoopbackDvr dvr = PlaybackDvr(*r);
  const fs::path config = bench::ViewerSettingsFor(dvr.port(), "corvane_playback_bench");
  fs::current_path(bin);
  // A box (a skin without the slider's bitmaps, say) would wait for a user.
  plat::SetMessageBoxHandler([](const plat::MessageBoxCall&) { return plat::IDOK; });
  {
    CMainFrame frame;
    frame.Create(nullptr, plat::Rect::XYWH(0, 0, frame.m_nSkinWidth, frame.m_nSkinHeight),
                 plat::WS_POPUP | plat::WS_VISIBLE);
    CCorvaneView view;
    CountingPlayback* dlg = nullptr;
    view.m_playbackFactory = [&dlg](PlaybackHost& v, CDvrLink& link) -> std::unique_ptr<PlaybackWindow> {
      auto d = std::make_unique<CountingPlayback>();
      if (!d->Create(&v, &link)) return nullptr;
      dlg = d.get();
      return d;
    };
    view.CreateView(&frame);
    plat::PumpMessagesUntil([] { return false; }, 50);
    view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_CONNECT));
    if (!dlg || !plat::PumpMessagesUntil([&] { return dlg->m_bRangeValid != 0; }, 10000)) {
      st.SkipWithError("no range from the DVR");
    } else {
      // A sixteen-channel DVR: Archive opens sixteen cells, then forward play.
      view.Shared().modelCode = kModel;
      view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_ARCHIVE));
      plat::PumpMessagesUntil([&] { return dlg->IsWindowVisible(); }, 10000);
      plat::PumpMessagesUntil([] { return false; }, 300);  // the range asked for again
      dlg->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_PB_FPLAY));
      // Past the pictures a change of flags skips, and one round of channels.
      if (!plat::PumpMessagesUntil([&] { return dlg->drawn >= 20; }, 10000)) {
        st.SkipWithError("no played pictures drawn");
      } else {
        const double draw0 = dlg->drawSeconds, text0 = dlg->textSeconds;
        const long drawn0 = dlg->drawn;
        const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        for (auto _ : st) plat::PumpMessagesUntil([] { return false; }, 100);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double pictures = double(dlg->drawn - drawn0);
        if (pictures < 1) st.SkipWithError("the play stood");
        st.counters["fps"] = pictures / seconds;
        // CPU a picture: the window's thread, and the whole process (the hog's
        // threads, with --hog, count in the latter).
        st.counters["main_cpu_ms"] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0) * 1000.0 / pictures;
        st.counters["cpu_ms"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) * 1000.0 / pictures;
        st.counters["draw_ms"] = (dlg->drawSeconds - draw0) * 1000.0 / pictures;
        st.counters["texts_ms"] = (dlg->textSeconds - text0) * 1000.0 / pictures;
      }
    }
    view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_DISCONNECT));
    view.Destroy();
    frame.Destroy();
  }
  plat::SetMessageBoxHandler({});
  fs::remove_all(config);
}

BENCHMARK(BM_BareDecodeSixteenChannels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaybackSixteenChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunWithDisplay(argc, argv); }
