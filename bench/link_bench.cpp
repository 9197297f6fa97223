// One live frame record through the link (reassembly from 4 KB reads, word
// reversal, JPEG 2000 decoding, channel code, copy to the view's buffer)
// against OpenJPEG decoding the same codestream alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openjpeg-2.5/openjpeg.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bench/bare_decode.h"
#include "platform/core/app.h"
#include "platform/core/bytes.h"
#include "platform/core/window.h"
#include "viewer/link/dvr_link.h"

extern char** environ;

using namespace viewer;

namespace {

std::atomic<std::size_t> g_news{0};

struct BenchView : LinkView {
  int drawn = 0;
  BenchView() { AllocatePictureBuffers(m_pFrameBuf); }
  void ShowStatus(int) override {}
  void Disconnect() override {}
  void Connect() override {}
  void ShowRecordPlayPosition(std::uint32_t, std::uint32_t) override {}
  int OnImageHeader(const FrameRecordHeader& h, std::uint32_t& len) override {
    m_nModelCode = h.modelCode;
    len = h.pictureLength;
    return 0;
  }
  void DrawChannelPicture(int) override { ++drawn; }
  void SendPendingPtz() override {}
  void ToggleActivityWheel() override {}
  void ResetActivityWheel() override {}
};

// Runs a program from an argument list, its output discarded; true when it exits 0.
bool Run(std::vector<std::string> args) {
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

// A camera-like picture (gradients and texture), coded lossy by opj_compress.
std::vector<std::uint8_t> MakeCodestream(int w, int h) {
  const auto dir = std::filesystem::temp_directory_path() / ("corvane_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto ppm = dir / "in.ppm", j2k = dir / "out.j2k";
  {
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int n = int((seed >> 16) & 15);
        f.put(char((x * 255 / w + n) & 255)).put(char((y * 255 / h + n) & 255)).put(char(((x ^ y) & 63) + 96));
      }
  }
  std::vector<std::uint8_t> cs;
  if (Run({"opj_compress", "-r", "12", "-i", ppm.string(), "-o", j2k.string()})) {
    std::ifstream f(j2k, std::ios::binary);
    cs.assign(std::istreambuf_iterator<char>(f), {});
  }
  std::filesystem::remove_all(dir);
  return cs;
}

// CMD_LIVE_FRAME carrying a frame record of the codestream, as the DVR sends it.
std::vector<std::uint8_t> LiveFramePacket(const std::vector<std::uint8_t>& cs) {
  std::vector<std::uint8_t> rec(528 + ((cs.size() + 3) & ~std::size_t(3)), 0);
  plat::WriteLe32At(rec, 0, 0xFFFFFFFAu);
  plat::WriteLe32At(rec, 4, kDvrModelGen1Ch4);
  plat::WriteLe32At(rec, 60, std::uint32_t(cs.size()));
  plat::WriteLe32At(rec, 188, 0xFFFF0000u);
  rec[512] = 0xF0, rec[513] = rec[514] = rec[515] = 0xFF;
  for (std::size_t i = 0; i < cs.size(); ++i) rec[528 + (i & ~std::size_t(3)) + 3 - (i & 3)] = cs[i];
  std::vector<std::uint8_t> p(60, 0);
  plat::ByteWriter w(p);
  w.Bytes("KPXM PACKET1.42", 15);
  w.Seek(16);
  w.U32(std::uint32_t(60 + rec.size()));
  w.U32(1);  // class
  w.U32(CMD_LIVE_FRAME);
  w.Seek(28 + 12);
  w.U32(1);  // word 3: channel 0
  p.insert(p.end(), rec.begin(), rec.end());
  return p;
}

using bench::BareDecode;

const std::vector<std::uint8_t>& Codestream(int w, int) {
  static std::vector<std::uint8_t> cif = MakeCodestream(352, 240), d1 = MakeCodestream(720, 480);
  return w == 352 ? cif : d1;
}

void BM_BareOpenJpeg(benchmark::State& st) {
  const auto& cs = Codestream(int(st.range(0)), int(st.range(1)));
  if (cs.empty()) {
    st.SkipWithError("opj_compress is not installed");
    return;
  }
  for (auto _ : st)
    if (!BareDecode(cs)) st.SkipWithError("decode failed");
  st.counters["codestream_bytes"] = double(cs.size());
}

void BM_LinkLiveFrame(benchmark::State& st) {
  const auto& cs = Codestream(int(st.range(0)), int(st.range(1)));
  if (cs.empty()) {
    st.SkipWithError("opj_compress is not installed");
    return;
  }
  const auto packet = LiveFramePacket(cs);
  BenchView view;
  CDvrLink link;
  link.Create(&view, nullptr);
  link.m_nState = LINK_OP_LIVE;
  // Warm up: the payload buffer grows once to the picture's size.
  for (std::size_t i = 0; i < packet.size(); i += kLinkReadSize)
    link.OnBytes({packet.data() + i, std::min(kLinkReadSize, packet.size() - i)});
  const int before = view.drawn;
  const std::size_t news = g_news.load();
  for (auto _ : st)
    for (std::size_t i = 0; i < packet.size(); i += kLinkReadSize)
      link.OnBytes({packet.data() + i, std::min(kLinkReadSize, packet.size() - i)});
  if (view.drawn - before != int(st.iterations())) st.SkipWithError("a picture was not drawn");
  st.counters["new_per_picture"] = double(g_news.load() - news) / double(st.iterations());
  link.Destroy();
}

BENCHMARK(BM_BareOpenJpeg)->Args({352, 240})->Args({720, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkLiveFrame)->Args({352, 240})->Args({720, 480})->Unit(benchmark::kMillisecond);

}  // namespace

// Counts the C++ allocations of the link's path (OpenJPEG allocates with malloc).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  plat::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
