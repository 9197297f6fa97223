// The group engine playing a backup of a 720 x 480 recorder as fast as it
// can: groups of four camera-like JPEG pictures, one per channel, stored as
// the recorder's 720 x 240 fields (its full frames exceed the decoder's
// pixel limit), read from a file by the loader thread and decoded, filed and
// handed to a view that keeps nothing by the display thread. The clock
// stands still and the sleeps return at once, so the engine neither waits
// nor skips. Against: libjpeg-turbo decoding the same pictures alone into
// the same bottom-up 24-bit rows. Both sides count the pictures of the play
// alone (the engine's step back to the first group is left out of its time).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "bench/pictures.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "player/engine/engine_view.h"
#include "player/engine/group_engine.h"

using namespace player;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kW = 720, kH = 240, kGroups = 24;

struct Backup {
  std::filesystem::path path;
  std::vector<Bytes> pictures;  // the shown groups' pictures in order
};

// A camera-like picture: gradients, a checker of edges and noise.
Bytes CameraJpeg(int channel) {
  Bytes px(std::size_t(kW) * kH * 3);
  unsigned seed = 777u + unsigned(channel) * 7919u;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = int((seed >> 16) & 15);
      std::uint8_t* p = px.data() + (std::size_t(y) * kW + std::size_t(x)) * 3;
      const bool edge = ((x / 40) + (y / 30) + channel) % 2;
      p[0] = std::uint8_t((x * 255 / kW + n + (edge ? 40 : 0)) & 255);
      p[1] = std::uint8_t((y * 255 / kH + n) & 255);
      p[2] = std::uint8_t(((x ^ y) & 63) + 96);
    }
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  Bytes jpeg;
  if (tjCompress2(h, px.data(), kW, 0, kH, TJPF_RGB, &out, &size, TJSAMP_420, 80, 0) == 0) jpeg.assign(out, out + size);
  tjFree(out);
  tjDestroy(h);
  if (jpeg.size() > 10) jpeg[10] = std::uint8_t(channel);  // the recorder's channel byte
  return jpeg;
}

const Backup* MakeBackup() {
  static const Backup backup = [] {
    Backup b;
    Bytes pics[4];
    for (int ch = 0; ch < 4; ++ch) pics[ch] = CameraJpeg(ch);
    Bytes file;
    for (int g = 0; g <= kGroups; ++g) {  // the last group is the trailing header
      Bytes h(512, 0);
      std::memcpy(h.data(), "ZQLT", 4);
      for (int ch = 0; ch < 4; ++ch)
        plat::WriteLe32At(h, 40 + 4 * std::size_t(ch), std::uint32_t((pics[ch].size() + 511) / 512));
      h[92] = 30, h[93] = 6, h[94] = 1, h[96] = 12, h[97] = g / 60, h[98] = g % 60;
      plat::WriteLe32At(h, 100, std::uint32_t(2 * g + 1));
      file.insert(file.end(), h.begin(), h.end());
      for (int ch = 0; ch < 4; ++ch) {
        Bytes p = pics[ch];
        p.resize((p.size() + 511) / 512 * 512, 0xFF);
        file.insert(file.end(), p.begin(), p.end());
        if (g < kGroups) b.pictures.push_back(pics[ch]);
      }
    }
    // The trailing search looks for D9 FF at an even offset before the last header.
    file.push_back(0xD9), file.push_back(0xFF);
    file.resize(file.size() + 1400000, 0);
    b.path = std::filesystem::temp_directory_path() / ("corvane_group_bench_" + std::to_string(::getpid()) + ".rqz");
    std::ofstream(b.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return b;
  }();
  return &backup;
}

// Counts the pictures filed and follows the play mode; the benchmark's
// thread sleeps until the engine has stopped with the pictures it waits
// for. Polling instead took most of a core from a loaded machine.
struct CountingView : GroupView {
  std::mutex m;
  std::condition_variable changed;
  int pictures = 0, wanted = 0;
  void PictureStored(int /*unused*/, const player::RecordTime& /*unused*/) override {
    std::lock_guard lock(m);
    if (++pictures == wanted) changed.notify_all();
  }
  // Two threads may set modes at once and be called back in either order:
  // the engine's own mode is the one to read.
  void PlayModeSet(int /*old*/, int /*new*/) override {
    std::lock_guard lock(m);
    changed.notify_all();
  }
  void Reset() {
    std::lock_guard lock(m);
    pictures = 0;
  }
  void WaitForStop(const GroupEngine& engine, int n) {
    std::unique_lock lock(m);
    wanted = n;
    changed.wait(lock, [&] { return engine.Mode() == kModeStop && pictures >= n; });
  }
};

// The engine from the first group to the trailing header, once per
// iteration: go to start (the first group shown), then play to the end.
void BM_GroupEngineUnpaced(benchmark::State& st) {
  const Backup* b = MakeBackup();
  plat::SetMonotonicSource([] { return std::int64_t(0); });
  PlaybackControls c;
  c.layout = 2;
  CountingView view;
  CJpegDecoder decoder;
  GroupEngineParams p;
  p.controls = &c;
  p.view = &view;
  p.decoder = &decoder;
  p.sleep = [](int) {};
  p.onCdrom = [](const std::filesystem::path&) { return false; };
  GroupEngine engine(p);
  if (!engine.OpenGroupFile(b->path)) return st.SkipWithError("not opened");
  view.WaitForStop(engine, 4);
  std::int64_t shown = 0;
  for (auto _ : st) {
    // Going back to the first group decodes it too: not part of the play.
    st.PauseTiming();
    view.Reset();
    engine.SetPlayMode(kModeGoToStart);
    view.WaitForStop(engine, 4);
    st.ResumeTiming();
    engine.SetPlayMode(kModePlay);
    view.WaitForStop(engine, 4 * kGroups);
    shown += 4 * kGroups;
  }
  engine.CloseGroupFile();
  plat::SetMonotonicSource({});
  st.counters["pictures_per_s"] = benchmark::Counter(double(shown), benchmark::Counter::kIsRate);
}

// The same pictures decoded alone, in the order the engine shows them.
void BM_TurboDecodeAlone(benchmark::State& st) {
  const Backup* b = MakeBackup();
  tjhandle h = tjInitDecompress();
  const int pitch = (kW * 3 + 3) & ~3;
  Bytes out(std::size_t(pitch) * kH);
  std::int64_t shown = 0;
  for (auto _ : st) {
    for (const Bytes& pic : b->pictures)
      if (tjDecompress2(h, pic.data(), pic.size(), out.data(), kW, pitch, kH, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
        return st.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
    shown += 4 * kGroups;
  }
  tjDestroy(h);
  st.counters["pictures_per_s"] = benchmark::Counter(double(shown), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TurboDecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupEngineUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::RunBenchmarks(argc, argv, false);
  std::error_code ec;
  std::filesystem::remove(MakeBackup()->path, ec);
  return 0;
}
