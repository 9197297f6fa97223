// Remote playback of sixteen channels in JPEG 2000 at 352 x 240, as the
// viewer plays them: a DVR on 127.0.0.1 answers every next-frame request
// with the next channel's played frame, which the link receives and decodes
// and the playback window draws into its sixteen cells. Against: the same
// codestreams decoded alone by OpenJPEG.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_decode.h"
#include "bench/pictures.h"
#include "platform/core/app.h"
#include "platform/core/paths.h"
#include "platform/ui/msgbox.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"
#include "viewer/playback/playback_dlg.h"

using namespace viewer;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kChannels = 16, kWidth = 352, kHeight = 240;
constexpr std::size_t kPacketHeader = 60, kRecordHeader = 528;
constexpr std::uint32_t kModel = kDvrModelGen1Ch16;

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
}

fs::path SourceDir() {
  const fs::path here = fs::path(__FILE__).parent_path().parent_path();
  return fs::exists(here / "tests" / "fakes" / "fake_dvr.py") ? here : fs::current_path();
}

// The DVR's replies, made by the fake DVR (tests/fakes/fake_dvr.py --emit):
// login, range, play accepted, and a played frame per channel carrying a
// camera-like codestream with its channel code.
struct Replies {
  Bytes login, range, playFrom;
  std::vector<Bytes> frames;
  std::vector<Bytes> codestreams;
};

std::optional<Replies> MakeReplies() {
  const fs::path dir = fs::temp_directory_path() / ("corvane_playback_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "step.json");
    f << R"([{"kind": "login", "channels": 22}, {"kind": "range", "start": [2024, 1, 1, 0, 0, 0], )"
      << R"("end": [2024, 12, 31, 23, 0, 0]}, {"kind": "play_from"})";
    // Every frame at 2024-06-01 12:00:00: (year - 1996) << 8 | month; day, hour, minute, second.
    const std::uint32_t w1 = (28u << 8) | 6u, w2 = (1u << 24) | (12u << 16);
    for (int c = 0; c < kChannels; ++c)
      f << R"(, {"kind": "play_frame", "words": [)" << w1 << ", " << w2 << R"(, 0, 1, 500000], "frame": {"width": )"
        << kWidth << R"(, "height": )" << kHeight << R"(, "flags": 16777216, "model": )" << kModel
        << R"(, "channel": )" << c << R"(, "code": )" << c << "}}";
    f << "]";
  }
  const std::string cmd = "python3 '" + (SourceDir() / "tests" / "fakes" / "fake_dvr.py").string() + "' --emit '" +
                          (dir / "step.json").string() + "' '" + (dir / "out.bin").string() + "' 2>/dev/null";
  Bytes all;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(dir / "out.bin", std::ios::binary);
    all.assign(std::istreambuf_iterator<char>(f), {});
  }
  fs::remove_all(dir);
  std::vector<Bytes> packets;
  for (std::size_t at = 0; at + kPacketHeader <= all.size();) {
    const std::size_t n = Le32(all, at + 16);
    if (n < kPacketHeader || at + n > all.size()) return std::nullopt;
    packets.emplace_back(all.begin() + long(at), all.begin() + long(at + n));
    at += n;
  }
  if (packets.size() != 3 + kChannels) return std::nullopt;
  Replies r{packets[0], packets[1], packets[2], {}, {}};
  for (int c = 0; c < kChannels; ++c) {
    const Bytes cs = bench::CameraCodestream(kWidth, kHeight, c);
    if (cs.empty()) return std::nullopt;
    // The frame record with the camera codestream, word-reversed as the DVR sends it.
    const Bytes& p = packets[std::size_t(3 + c)];
    Bytes f(p.begin(), p.begin() + long(kPacketHeader + kRecordHeader));
    f.resize(f.size() + ((cs.size() + 3) & ~std::size_t(3)), 0);
    for (std::size_t i = 0; i < cs.size(); ++i)
      f[kPacketHeader + kRecordHeader + (i & ~std::size_t(3)) + 3 - (i & 3)] = cs[i];
    Put32(f, 16, std::uint32_t(f.size()));
    Put32(f, kPacketHeader + 60, std::uint32_t(cs.size()));
    Put32(f, kPacketHeader + 64, std::uint32_t((kRecordHeader + cs.size() + 511) / 512));
    r.frames.push_back(std::move(f));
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
class LoopbackDvr {
 public:
  explicit LoopbackDvr(const Replies& r) : replies_(r) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackDvr() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  unsigned port() const { return port_; }

 private:
  bool ReadExact(int fd, std::uint8_t* p, std::size_t n) {
    while (n) {
      pollfd pf{fd, POLLIN, 0};
      if (stop_) return false;
      if (::poll(&pf, 1, 50) <= 0) continue;
      const ssize_t k = ::recv(fd, p, n, 0);
      if (k <= 0) return false;
      p += k;
      n -= std::size_t(k);
    }
    return true;
  }
  static void Send(int fd, const Bytes& b) {
    for (std::size_t at = 0; at < b.size();) {
      const ssize_t k = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
      if (k <= 0) return;
      at += std::size_t(k);
    }
  }
  void Serve() {
    int fd = -1;
    while (!stop_ && fd < 0) {
      pollfd pf{listen_, POLLIN, 0};
      if (::poll(&pf, 1, 50) > 0) fd = ::accept(listen_, nullptr, nullptr);
    }
    if (fd < 0) return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::size_t next = 0;
    Bytes head(28), rest;
    while (ReadExact(fd, head.data(), head.size())) {
      const std::uint32_t length = Le32(head, 16), command = Le32(head, 24);
      rest.resize(std::max<std::uint32_t>(length, 60) - 28);
      if (!ReadExact(fd, rest.data(), rest.size())) break;
      if (command == 0x1001) Send(fd, replies_.login);
      else if (command == 0x1061) Send(fd, replies_.range);
      else if (command == 0x1113) Send(fd, replies_.playFrom);
      else if (command == 0x1111) Send(fd, replies_.frames[next++ % replies_.frames.size()]);
    }
    ::close(fd);
  }

  const Replies& replies_;
  int listen_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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
  void ShowPercents(std::uint32_t p) override { Timed(textSeconds, [&] { CPlaybackDlg::ShowPercents(p); }); }
  void OnFrameTime(std::uint32_t a, std::uint32_t b) override {
    Timed(textSeconds, [&] { CPlaybackDlg::OnFrameTime(a, b); });
  }
  void ToggleActivityWheel() override { Timed(textSeconds, [&] { CPlaybackDlg::ToggleActivityWheel(); }); }
  void DrawChannel(int channel) override {
    const auto t0 = std::chrono::steady_clock::now();
    CPlaybackDlg::DrawChannel(channel);
    drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++drawn;
  }
};

// Pictures a second of the sixteen codestreams decoded one after another.
void BM_BareDecodeSixteenChannels(benchmark::State& st) {
  const Replies* r = TheReplies();
  if (!r) return st.SkipWithError(kNoPictures);
  std::size_t k = 0;
  for (auto _ : st)
    if (!bench::BareDecode(r->codestreams[k++ % r->codestreams.size()])) st.SkipWithError("decode failed");
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

// Pictures a second the playback window draws in sixteen cells.
void BM_PlaybackSixteenChannels(benchmark::State& st) {
  const Replies* r = TheReplies();
  const fs::path bin = plat::ProgramFolder();
  if (!r) return st.SkipWithError(kNoPictures);
  if (!fs::exists(bin / "ini" / "res.ini")) return st.SkipWithError("the skin is not laid out beside the program");
  LoopbackDvr dvr(*r);
  const fs::path config = fs::temp_directory_path() / ("corvane_playback_bench_cfg_" + std::to_string(::getpid()));
  fs::create_directories(config / "Corvane");
  std::ofstream(config / "Corvane" / "Corvane.ini")
      << "[Setting]\r\nHost IPAddress=127.0.0.1\r\nHost Port=" << dvr.port() << "\r\n";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  fs::current_path(bin);
  // A box (a skin without the slider's bitmaps, say) would wait for a user.
  plat::SetMessageBoxHandler([](const plat::MessageBoxCall&) { return plat::IDOK; });
  {
    CMainFrame frame;
    frame.Create(nullptr, plat::Rect::XYWH(0, 0, frame.m_nSkinWidth, frame.m_nSkinHeight),
                 plat::WS_POPUP | plat::WS_VISIBLE);
    CCorvaneView view;
    CountingPlayback* dlg = nullptr;
    view.m_playbackFactory = [&dlg](CCorvaneView& v, CDvrLink& link) -> std::unique_ptr<PlaybackWindow> {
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
      view.m_nModelCode = kModel;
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
        const auto t0 = std::chrono::steady_clock::now();
        for (auto _ : st) plat::PumpMessagesUntil([] { return false; }, 100);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double pictures = double(dlg->drawn - drawn0);
        if (pictures < 1) st.SkipWithError("the play stood");
        st.counters["fps"] = pictures / seconds;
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

int main(int argc, char** argv) {
  bench::StartBenchmarkProcess();
  plat::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
