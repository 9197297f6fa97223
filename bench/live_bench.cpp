// Live pictures of four channels in JPEG 2000, as the viewer shows them: the
// fake DVR's frame records (tests/fakes/fake_dvr.py --emit) served on
// 127.0.0.1 one per live request, received, decoded and drawn into the tiles
// of the live view. Against: the same codestreams decoded alone by OpenJPEG.
// Each at 352 x 240, 720 x 240, 720 x 480 and 720 x 576, with camera-like
// pictures (lossy, textured, the channel code painted in) and with the fake's
// flat one-colour ones. Also paced as a DVR sends them, 25 a second: the CPU
// time each picture costs the viewer against the bare decode's. With --xvfb
// the window is shown on an X server of the program's own.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <openjpeg-2.5/openjpeg.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_decode.h"
#include "bench/loopback_dvr.h"
#include "bench/pictures.h"
#include "bench/xvfb.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/main_frame.h"

using namespace kit;
using namespace viewer;

namespace fs = std::filesystem;

namespace {

using bench::Bytes;

// The replies the fake DVR makes: login, range and one live frame record per
// channel, each its own packet.
struct DvrReplies {
  Bytes login, range;
  std::vector<Bytes> frames;
  std::vector<Bytes> codestreams;  // of the frames, as the DVR coded them
};

bool MakeReplies(int width, int height, bool camera, DvrReplies& out) {
  // Pictures taller than a field are whole frames; 576 lines are PAL's.
  const std::uint32_t flags = 16777216u | (height > 288 ? 4u : 0u);
  std::string step = R"([{"kind": "login"}, {"kind": "range"})";
  const char* colours[4] = {"[200, 40, 40]", "[40, 180, 40]", "[40, 60, 200]", "[200, 180, 30]"};
  for (int c = 0; c < 4; ++c)
    step += R"(, {"kind": "live_j2k", "width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
            R"(, "flags": )" + std::to_string(flags) + R"(, "channel": )" + std::to_string(c) + R"(, "color": )" +
            colours[c] + "}";
  step += "]";
  const std::vector<Bytes> packets = bench::EmitFakeReplies(step);
  if (packets.size() != 6) return false;
  out.login = packets[0];
  out.range = packets[1];
  for (int c = 0; c < 4; ++c) {
    const Bytes& fake = packets[std::size_t(2 + c)];
    const Bytes cs = camera ? bench::CameraCodestream(width, height, c) : bench::CodestreamOf(fake);
    if (cs.empty()) return false;
    out.frames.push_back(camera ? bench::WithCodestream(fake, cs) : fake);
    out.codestreams.push_back(cs);
  }
  return true;
}

// The DVR's side of the connection: answers the login, the range and every
// live request with the next channel's frame record.
bench::LoopbackDvr LiveDvr(const DvrReplies& r) {
  return bench::LoopbackDvr([&r, next = std::size_t(0)](std::uint32_t command) mutable -> const Bytes* {
    if (command == 0x1001) return &r.login;
    if (command == 0x1061) return &r.range;
    if (command == 0x1011) return &r.frames[next++ % r.frames.size()];
    return nullptr;
  });
}

// The same DVR answering no faster than one picture every `periodMs`, as a
// camera's frame rate paces it. `thread` learns the thread it answers on: the
// DVR's work is not the viewer's.
bench::LoopbackDvr PacedLiveDvr(const DvrReplies& r, int periodMs, std::atomic<pid_t>& thread) {
  using clock = std::chrono::steady_clock;
  return bench::LoopbackDvr([&r, &thread, periodMs, next = std::size_t(0),
                             due = clock::time_point{}](std::uint32_t command) mutable -> const Bytes* {
    thread = ::gettid();
    if (command == 0x1001) return &r.login;
    if (command == 0x1061) return &r.range;
    if (command != 0x1011) return nullptr;
    const auto now = clock::now();
    if (due > now) std::this_thread::sleep_until(due);
    due = std::max(due, now) + std::chrono::milliseconds(periodMs);
    return &r.frames[next++ % r.frames.size()];
  });
}

// CPU time of the whole process but the --hog threads: those are the threads
// that carry the program's own name, other than the main one, found before a
// benchmark makes threads of its own.
class WorkCpu {
 public:
  WorkCpu() {
    const std::string self = Comm(::getpid());
    for (const pid_t tid : Tasks())
      if (tid != ::getpid() && Comm(tid) == self) hog_.insert(tid);
  }
  // Threads of the benchmark's own to leave out as well.
  void Exclude(pid_t tid) {
    if (tid > 0) hog_.insert(tid);
  }
  double Seconds() const {
    double s = Clock(CLOCK_PROCESS_CPUTIME_ID);
    for (const pid_t tid : hog_) s -= Clock(clockid_t((~unsigned(tid) << 3) | 6u));  // the thread's CPU clock
    return s;
  }
  std::size_t LeftOut() const { return hog_.size(); }

 private:
  static double Clock(clockid_t id) {
    timespec t{};
    if (::clock_gettime(id, &t) != 0) return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  static std::vector<pid_t> Tasks() {
    std::vector<pid_t> out;
    if (DIR* d = ::opendir("/proc/self/task")) {
      while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') out.push_back(pid_t(std::atoi(e->d_name)));
      ::closedir(d);
    }
    return out;
  }
  static std::string Comm(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
  }
  std::set<pid_t> hog_;
};

// The replies of one benchmark's arguments: width, height, camera-like (1) or flat (0).
const DvrReplies* Replies(const benchmark::State& st) {
  static std::map<std::array<std::int64_t, 3>, std::optional<DvrReplies>> made;
  const std::array<std::int64_t, 3> key = {st.range(0), st.range(1), st.range(2)};
  auto it = made.find(key);
  if (it == made.end()) {
    DvrReplies r;
    it = made.emplace(key, MakeReplies(int(key[0]), int(key[1]), key[2] != 0, r) ? std::optional(std::move(r))
                                                                                 : std::nullopt)
             .first;
  }
  return it->second ? &*it->second : nullptr;
}

constexpr const char* kNoPictures = "python3 and opj_compress are needed for the pictures";

using plat::ThreadCpuSeconds;

// The live view, counting the pictures it draws, with the wall time its
// drawing takes and the CPU time of the window's thread in each stage of a
// picture: decoding (from the header's check to the drawing, the link's
// decoder and what it wakes), drawing, and showing the position.
struct CountingView : CCorvaneView {
  long drawn = 0;
  double drawSeconds = 0, posSeconds = 0;
  double decodeCpu = 0, drawCpu = 0, posCpu = 0;
  double headerCpu = -1;  // when the last header was checked; -1 none since

  void ShowRecordPlayPosition(std::uint32_t r, std::uint32_t p) override {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuSeconds();
    CCorvaneView::ShowRecordPlayPosition(r, p);
    posCpu += ThreadCpuSeconds() - c0;
    posSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  int OnImageHeader(const FrameRecordHeader& header, std::uint32_t& pictureLength) override {
    const int r = CCorvaneView::OnImageHeader(header, pictureLength);
    headerCpu = ThreadCpuSeconds();
    return r;
  }
  void DrawChannelPicture(ChannelPicture& picture) override {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuSeconds();
    if (headerCpu >= 0) decodeCpu += c0 - headerCpu;
    headerCpu = -1;
    CCorvaneView::DrawChannelPicture(picture);
    drawCpu += ThreadCpuSeconds() - c0;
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

// Pictures a second of the link's kind of decoder, with as many helpers as
// the fourth argument, given the four codestreams back to back, as live
// pictures come when the DVR keeps up: it splits them over its helpers.
// Beside the bare loop under --hog this shows what the hand-offs of each
// picture lose when every core is busy.
void BM_LinkDecoderFourChannels(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  if (!r) {
    st.SkipWithError(kNoPictures);
    return;
  }
  plat::J2kDecoder decoder(unsigned(st.range(3)));
  std::vector<std::uint8_t> out(kPictureBufferSize);
  std::size_t k = 0;
  long split = 0;
  for (auto _ : st) {
    const Bytes& cs = r->codestreams[k++ % r->codestreams.size()];
    if (!decoder.Decode(cs.data(), cs.size(), out.data(), out.size(), nullptr, nullptr, nullptr))
      st.SkipWithError("decode failed");
    split += decoder.LastWasSplit();
  }
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["split_share"] = double(split) / double(st.iterations());
}

// Against it: whole pictures on a fixed set of workers (fourth argument),
// each with a decoder of one thread, a picture handed over whenever one is
// free, as a link asking for the next picture while others are decoded would
// hand them. No picture waits for another thread to join in, so each worker
// stays runnable and keeps its share of a busy machine.
void BM_WholeOnWorkersFourChannels(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  if (!r) {
    st.SkipWithError(kNoPictures);
    return;
  }
  const int workers = int(st.range(3));
  std::mutex m;
  std::condition_variable handed, freed;
  std::vector<const Bytes*> queue;
  int busy = 0;
  bool quit = false, failed = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i)
    threads.emplace_back([&] {
      plat::J2kDecoder decoder(0);
      std::vector<std::uint8_t> out(kPictureBufferSize);
      for (;;) {
        const Bytes* cs = nullptr;
        {
          std::unique_lock<std::mutex> lock(m);
          handed.wait(lock, [&] { return quit || !queue.empty(); });
          if (queue.empty()) return;
          cs = queue.back();
          queue.pop_back();
        }
        const bool ok = decoder.Decode(cs->data(), cs->size(), out.data(), out.size(), nullptr, nullptr, nullptr);
        {
          std::lock_guard<std::mutex> lock(m);
          failed = failed || !ok;
          --busy;
        }
        freed.notify_one();
      }
    });
  std::size_t k = 0;
  for (auto _ : st) {
    std::unique_lock<std::mutex> lock(m);
    freed.wait(lock, [&] { return busy < workers; });
    ++busy;
    queue.push_back(&r->codestreams[k++ % r->codestreams.size()]);
    lock.unlock();
    handed.notify_one();
  }
  {
    std::unique_lock<std::mutex> lock(m);
    freed.wait(lock, [&] { return busy == 0; });
    quit = true;
  }
  handed.notify_all();
  for (auto& t : threads) t.join();
  if (failed) st.SkipWithError("decode failed");
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

// The real main window and live view, connected to a loopback DVR and past
// the login and the pictures a change of flags skips; disconnected and
// closed at the end.
class LiveSession {
 public:
  explicit LiveSession(unsigned port)
      : config_(bench::ViewerSettingsFor(port, "corvane_live_bench")), folder_(fs::current_path()) {
    fs::current_path(plat::ProgramFolder());  // the skin's files
    frame_.emplace();
    frame_->Create(nullptr, plat::Rect::XYWH(0, 0, frame_->m_nSkinWidth, frame_->m_nSkinHeight),
                   plat::WS_POPUP | plat::WS_VISIBLE);
    view_.emplace();
    view_->CreateView(&*frame_);
    plat::PumpMessagesUntil([] { return false; }, 50);
    view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_CONNECT));
    live_ = plat::PumpMessagesUntil([&] { return view_->drawn >= 8; }, 10000);
  }
  ~LiveSession() {
    view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_DISCONNECT));
    view_->Destroy();
    frame_->Destroy();
    view_.reset();
    frame_.reset();
    fs::remove_all(config_);
    fs::current_path(folder_);  // where the fake DVR's script is found
  }
  bool Live() const { return live_; }
  CountingView& View() { return *view_; }

 private:
  fs::path config_, folder_;
  std::optional<CMainFrame> frame_;
  std::optional<CountingView> view_;
  bool live_ = false;
};

// The program's own message loop for `ms`, as the viewer runs it: it sleeps
// while nothing comes (the test pump keeps polling instead).
void RunMessageLoopFor(int ms) {
  std::thread quit([ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    plat::PostQuitMessage(0);
  });
  plat::Application::Instance()->Run();
  quit.join();
}

// What a live benchmark needs before it starts; false (the benchmark skipped)
// when it is missing.
bool LiveReady(benchmark::State& st, const DvrReplies* r) {
  if (!r) {
    st.SkipWithError(kNoPictures);
    return false;
  }
  if (!fs::exists(plat::ProgramFolder() / "ini" / "res.ini")) {
    st.SkipWithError("the skin is not laid out beside the program");
    return false;
  }
  return true;
}

// Pictures a second the live view draws in four tiles, one per iteration.
void BM_LiveViewFourChannels(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  if (!LiveReady(st, r)) return;
  bench::LoopbackDvr dvr = LiveDvr(*r);
  LiveSession session(dvr.port());
  CountingView& view = session.View();
  if (!session.Live()) {
    st.SkipWithError("no live pictures drawn");
    return;
  }
  // The event loop keeps handling while events keep coming, so pictures are
  // counted over windows of wall time rather than one per pump.
  const double draw0 = view.drawSeconds;
  const long drawn0 = view.drawn;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : st) RunMessageLoopFor(100);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double pictures = double(view.drawn - drawn0);
  if (pictures < 1) st.SkipWithError("the live loop stood");
  st.counters["fps"] = pictures / seconds;
  st.counters["ms_per_picture"] = seconds * 1000.0 / pictures;
  st.counters["draw_ms"] = (view.drawSeconds - draw0) * 1000.0 / pictures;
  st.counters["pos_ms"] = view.posSeconds * 1000.0 / double(view.drawn);
  st.counters["workers"] = double(view.Link()->LiveWorkersWorking());  // at the end
}

constexpr int kPacedPeriodMs = 40;  // 25 pictures a second

// CPU time of the window's thread decoding `n` of the pictures with the bare
// one-thread decode, one after another or, with a period, paced as the DVR
// paces the live view (the thread asleep in between, its caches cold).
double BareDecodesCpu(benchmark::State& st, const DvrReplies& r, std::size_t& k, int n, int periodMs) {
  double cpu = 0;
  auto due = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    if (periodMs > 0) {
      std::this_thread::sleep_until(due);
      due += std::chrono::milliseconds(periodMs);
    }
    const double c0 = ThreadCpuSeconds();
    if (!BareDecode(r.codestreams[k++ % r.codestreams.size()], 1)) st.SkipWithError("decode failed");
    cpu += ThreadCpuSeconds() - c0;
  }
  return cpu;
}

// CPU time a picture costs the whole viewer (receiving, decoding, drawing)
// when the DVR sends 25 pictures a second, one measured second of them an
// iteration. Each second of the viewer is followed on the same thread by the
// bare decode of as many pictures, paced the same way and then one after
// another, with the viewer's loop held meanwhile: the machine's state, which
// on a virtual one moves the paced figures by a tenth from run to run, is the
// same for both sides of each ratio.
void BM_LivePacedCpu(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  if (!LiveReady(st, r)) return;
  WorkCpu cpu;
  std::atomic<pid_t> dvrThread{0};
  bench::LoopbackDvr dvr = PacedLiveDvr(*r, kPacedPeriodMs, dvrThread);
  LiveSession session(dvr.port());
  CountingView& view = session.View();
  if (!session.Live()) {
    st.SkipWithError("no live pictures drawn");
    return;
  }
  cpu.Exclude(dvrThread);
  // The viewer's figures, summed over the seconds it is measured.
  struct Figures {
    double pictures = 0, seconds = 0, cpu = 0, decode = 0, draw = 0, pos = 0, faults = 0;
    void AddSince(const Figures& a, const Figures& b) {
      pictures += b.pictures - a.pictures, seconds += b.seconds - a.seconds, cpu += b.cpu - a.cpu;
      decode += b.decode - a.decode, draw += b.draw - a.draw, pos += b.pos - a.pos, faults += b.faults - a.faults;
    }
  };
  auto now = [&] {
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return Figures{double(view.drawn),
                   std::chrono::duration<double>(t).count(),
                   cpu.Seconds(),
                   view.decodeCpu,
                   view.drawCpu,
                   view.posCpu,
                   double(bench::MinorFaults())};
  };
  constexpr int kBarePictures = 1000 / kPacedPeriodMs;
  constexpr int kSettleMs = 5 * kPacedPeriodMs;
  Figures live;
  double bareCpu = 0, barePacedCpu = 0;
  std::size_t k = 0;
  for (auto _ : st) {
    // The reply that came meanwhile and the one asked for after it arrive
    // together, the second for a worker: the viewer is measured once its
    // pictures come paced again.
    RunMessageLoopFor(kSettleMs);
    const Figures a = now();
    RunMessageLoopFor(1000);
    live.AddSince(a, now());
    barePacedCpu += BareDecodesCpu(st, *r, k, kBarePictures, kPacedPeriodMs);
    bareCpu += BareDecodesCpu(st, *r, k, kBarePictures, 0);
  }
  const double pictures = live.pictures;
  if (pictures < 1) st.SkipWithError("the live loop stood");
  const double bare = bareCpu * 1000.0 / double(kBarePictures * st.iterations()),
               barePaced = barePacedCpu * 1000.0 / double(kBarePictures * st.iterations());
  st.counters["fps"] = pictures / live.seconds;
  const double total = live.cpu * 1000.0 / pictures;
  const double decode = live.decode * 1000.0 / pictures, draw = live.draw * 1000.0 / pictures,
               pos = live.pos * 1000.0 / pictures;
  st.counters["cpu_ms_per_picture"] = total;
  // Where it goes: the window's thread decoding, drawing and showing the
  // position, and the rest (receiving, the event loop, other threads).
  st.counters["decode_cpu_ms"] = decode;
  st.counters["draw_cpu_ms"] = draw;
  st.counters["pos_cpu_ms"] = pos;
  st.counters["rest_cpu_ms"] = total - decode - draw - pos;
  st.counters["bare_cpu_ms"] = bare;
  st.counters["bare_paced_cpu_ms"] = barePaced;
  st.counters["vs_bare"] = total / bare;
  st.counters["vs_bare_paced"] = total / barePaced;
  st.counters["left_out_threads"] = double(cpu.LeftOut());
  st.counters["faults_per_picture"] = live.faults / pictures;
}

// Against it, apart: the CPU time of the bare one-thread decode of the same
// pictures one after another.
void BM_BareDecodeCpu(benchmark::State& st) {
  const DvrReplies* r = Replies(st);
  if (!r) {
    st.SkipWithError(kNoPictures);
    return;
  }
  const WorkCpu cpu;
  std::size_t k = 0;
  const double cpu0 = cpu.Seconds();
  for (auto _ : st)
    if (!BareDecode(r->codestreams[k++ % r->codestreams.size()], 1)) st.SkipWithError("decode failed");
  st.counters["cpu_ms_per_picture"] = (cpu.Seconds() - cpu0) * 1000.0 / double(st.iterations());
  st.counters["left_out_threads"] = double(cpu.LeftOut());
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
BENCHMARK(BM_BareDecodeCpu)->Apply(Sizes);
BENCHMARK(BM_LivePacedCpu)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_LinkDecoderFourChannels)
    ->ArgsProduct({{352, 720}, {240, 480}, {1}, {2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WholeOnWorkersFourChannels)
    ->ArgsProduct({{352, 720}, {240, 480}, {1}, {2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareDecodeThreads)
    ->ArgsProduct({{352, 720}, {240, 480}, {1}, {1, 2, 4, 6, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunWithDisplay(argc, argv); }
