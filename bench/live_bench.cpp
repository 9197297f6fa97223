// Live pictures of four channels in JPEG 2000, as the viewer shows them: the
// fake DVR's frame records (tests/fakes/fake_dvr.py --emit) served on
// 127.0.0.1 one per live request, received, decoded and drawn into the tiles
// of the live view. Against: the same codestreams decoded alone by OpenJPEG.
// Each at 352 x 240, 720 x 240, 720 x 480 and 720 x 576, with camera-like
// pictures (lossy, textured, the channel code painted in) and with the fake's
// flat one-colour ones.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openjpeg-2.5/openjpeg.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_decode.h"
#include "bench/pictures.h"
#include "platform/core/app.h"
#include "platform/core/paths.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"

using namespace kit;
using namespace viewer;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

fs::path SourceDir() {
  const fs::path here = fs::path(__FILE__).parent_path().parent_path();
  return fs::exists(here / "tests" / "fakes" / "fake_dvr.py") ? here : fs::current_path();
}

// The replies the fake DVR makes: login, range and one live frame record per
// channel, each its own packet.
struct DvrReplies {
  Bytes login, range;
  std::vector<Bytes> frames;
  std::vector<Bytes> codestreams;  // of the frames, as the DVR coded them
};

// The word-reversed frame record data after its 528 header bytes.
constexpr std::size_t kPacketHeader = 60, kRecordHeader = 528;

Bytes CodestreamOf(const Bytes& packet) {
  const std::size_t length = Le32(packet, kPacketHeader + 60);
  Bytes cs(length);
  for (std::size_t i = 0; i < length; ++i)
    cs[i] = packet[kPacketHeader + kRecordHeader + (i & ~std::size_t(3)) + 3 - (i & 3)];
  return cs;
}

// The fake's frame record with another codestream in it.
Bytes WithCodestream(const Bytes& packet, const Bytes& cs) {
  Bytes p(packet.begin(), packet.begin() + long(kPacketHeader + kRecordHeader));
  p.resize(p.size() + ((cs.size() + 3) & ~std::size_t(3)), 0);
  for (std::size_t i = 0; i < cs.size(); ++i)
    p[kPacketHeader + kRecordHeader + (i & ~std::size_t(3)) + 3 - (i & 3)] = cs[i];
  auto put = [&p](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
  };
  put(16, std::uint32_t(p.size()));
  put(kPacketHeader + 60, std::uint32_t(cs.size()));
  put(kPacketHeader + 64, std::uint32_t((kRecordHeader + cs.size() + 511) / 512));
  return p;
}

bool MakeReplies(int width, int height, bool camera, DvrReplies& out) {
  const fs::path dir = fs::temp_directory_path() / ("corvane_live_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Pictures taller than a field are whole frames; 576 lines are PAL's.
  const std::uint32_t flags = 16777216u | (height > 288 ? 4u : 0u);
  {
    std::ofstream f(dir / "step.json");
    f << R"([{"kind": "login"}, {"kind": "range"})";
    const char* colours[4] = {"[200, 40, 40]", "[40, 180, 40]", "[40, 60, 200]", "[200, 180, 30]"};
    for (int c = 0; c < 4; ++c)
      f << R"(, {"kind": "live_j2k", "width": )" << width << R"(, "height": )" << height << R"(, "flags": )" << flags
        << R"(, "channel": )" << c << R"(, "color": )" << colours[c] << "}";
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
    if (n < kPacketHeader || at + n > all.size()) return false;
    packets.emplace_back(all.begin() + long(at), all.begin() + long(at + n));
    at += n;
  }
  if (packets.size() != 6) return false;
  out.login = packets[0];
  out.range = packets[1];
  for (int c = 0; c < 4; ++c) {
    Bytes p = packets[std::size_t(2 + c)];
    if (camera) {
      const Bytes cs = bench::CameraCodestream(width, height, c);
      if (cs.empty()) return false;
      p = WithCodestream(p, cs);
    }
    out.codestreams.push_back(CodestreamOf(p));
    out.frames.push_back(std::move(p));
  }
  return true;
}

// The DVR's side of the connection: answers the login, the range and every
// live request with the next channel's frame record.
class LoopbackDvr {
 public:
  explicit LoopbackDvr(const DvrReplies& r) : replies_(r) {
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
  void Send(int fd, const Bytes& b) {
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
    std::uint8_t head[28];
    std::vector<std::uint8_t> rest;
    while (ReadExact(fd, head, sizeof head)) {
      const Bytes h(head, head + 28);
      const std::uint32_t length = Le32(h, 16), command = Le32(h, 24);
      rest.resize(std::max<std::uint32_t>(length, 60) - 28);
      if (!ReadExact(fd, rest.data(), rest.size())) break;
      if (command == 0x1001) Send(fd, replies_.login);
      else if (command == 0x1061) Send(fd, replies_.range);
      else if (command == 0x1011) Send(fd, replies_.frames[next++ % replies_.frames.size()]);
    }
    ::close(fd);
  }

  const DvrReplies& replies_;
  int listen_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The replies of one benchmark's arguments: width, height, camera-like (1) or flat (0).
const DvrReplies* Replies(const benchmark::State& st) {
  static std::map<std::array<std::int64_t, 3>, std::optional<DvrReplies>> made;
  const std::array<std::int64_t, 3> key = {st.range(0), st.range(1), st.range(2)};
  auto it = made.find(key);
  if (it == made.end()) {
    DvrReplies r;
    it = made.emplace(key, MakeReplies(int(key[0]), int(key[1]), key[2] != 0, r) ? std::optional(std::move(r))
                                                                               : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

constexpr const char* kNoPictures = "python3 and opj_compress are needed for the pictures";

// The live view, counting the pictures it draws.
struct CountingView : CCorvaneView {
  long drawn = 0;
  double drawSeconds = 0, posSeconds = 0;
  void ShowRecordPlayPosition(std::uint32_t r, std::uint32_t p) override {
    const auto t0 = std::chrono::steady_clock::now();
    CCorvaneView::ShowRecordPlayPosition(r, p);
    posSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  void DrawChannelPicture(int channel) override {
    const auto t0 = std::chrono::steady_clock::now();
    CCorvaneView::DrawChannelPicture(channel);
    drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++drawn;
  }
};

using bench::BareDecode;

// Pictures a second of the four codestreams decoded one after another by
// OpenJPEG with `threads` threads.
void DecodeLoop(benchmark::State& st, int threads) {
  const DvrReplies* r = Replies(st);
  if (!r) {
    st.SkipWithError(kNoPictures);
    return;
  }
  std::size_t k = 0;
  for (auto _ : st)
    if (!BareDecode(r->codestreams[k++ % r->codestreams.size()], threads)) st.SkipWithError("decode failed");
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

// In one thread: the bare decode rate.
void BM_BareDecodeFourChannels(benchmark::State& st) { DecodeLoop(st, 1); }

// With OpenJPEG's own threads (fourth argument): what they gain at each
// size, for the decoder's choice of thread count.
void BM_BareDecodeThreads(benchmark::State& st) { DecodeLoop(st, int(st.range(3))); }

// Pictures a second the live view draws in four tiles, one per iteration.
void BM_LiveViewFourChannels(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  const fs::path bin = plat::ProgramFolder();
  if (!r) {
    st.SkipWithError(kNoPictures);
    return;
  }
  if (!fs::exists(bin / "ini" / "res.ini")) {
    st.SkipWithError("the skin is not laid out beside the program");
    return;
  }
  LoopbackDvr dvr(*r);
  const fs::path config = fs::temp_directory_path() / ("corvane_live_bench_cfg_" + std::to_string(::getpid()));
  fs::create_directories(config / "Corvane");
  std::ofstream(config / "Corvane" / "Corvane.ini")
      << "[Setting]\r\nHost IPAddress=127.0.0.1\r\nHost Port=" << dvr.port() << "\r\n";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  fs::current_path(bin);
  {
    CMainFrame frame;
    frame.Create(nullptr, plat::Rect::XYWH(0, 0, frame.m_nSkinWidth, frame.m_nSkinHeight),
                 plat::WS_POPUP | plat::WS_VISIBLE);
    CountingView view;
    view.CreateView(&frame);
    plat::PumpMessagesUntil([] { return false; }, 50);
    view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_CONNECT));
    // Past the login and the pictures a change of flags skips.
    if (!plat::PumpMessagesUntil([&] { return view.drawn >= 8; }, 10000)) {
      st.SkipWithError("no live pictures drawn");
    } else {
      // The event loop keeps handling while events keep coming, so pictures
      // are counted over windows of wall time rather than one per pump.
      const double draw0 = view.drawSeconds;
      const long drawn0 = view.drawn;
      const auto t0 = std::chrono::steady_clock::now();
      for (auto _ : st) plat::PumpMessagesUntil([] { return false; }, 100);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double pictures = double(view.drawn - drawn0);
      if (pictures < 1) st.SkipWithError("the live loop stood");
      st.counters["fps"] = pictures / seconds;
      st.counters["ms_per_picture"] = seconds * 1000.0 / pictures;
      st.counters["draw_ms"] = (view.drawSeconds - draw0) * 1000.0 / pictures;
      st.counters["pos_ms"] = view.posSeconds * 1000.0 / double(view.drawn);
    }
    view.SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_DISCONNECT));
    view.Destroy();
    frame.Destroy();
  }
  fs::remove_all(config);
}

// The same through the viewer's decoder call (OpenJPEG and the conversion to
// the 32-bit picture the view draws), into one buffer.
void BM_BareJ2kDecodeBufFourChannels(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  if (!r) {
    st.SkipWithError(kNoPictures);
    return;
  }
  std::vector<std::uint8_t> out(kPictureBufferSize);
  plat::PictureFormat format;
  std::size_t k = 0;
  const long faults0 = bench::MinorFaults();
  for (auto _ : st) {
    const Bytes& cs = r->codestreams[k++ % r->codestreams.size()];
    if (!plat::J2K_DecodeBuf(cs.data(), cs.size(), out.data(), out.size(), nullptr, nullptr, &format))
      st.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["faults_per_picture"] = double(bench::MinorFaults() - faults0) / double(st.iterations());
}

// Width, height, camera-like (1) or flat (0).
void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t camera : {1, 0})
    for (const auto& [w, h] : {std::pair{352, 240}, {720, 240}, {720, 480}, {720, 576}}) b->Args({w, h, camera});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BareDecodeFourChannels)->Apply(Sizes);
BENCHMARK(BM_BareJ2kDecodeBufFourChannels)->Apply(Sizes);
BENCHMARK(BM_LiveViewFourChannels)->Apply(Sizes);
BENCHMARK(BM_BareDecodeThreads)
    ->ArgsProduct({{352, 720}, {240, 480}, {1}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::StartBenchmarkProcess();
  plat::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
