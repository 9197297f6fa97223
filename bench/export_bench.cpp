// One exported frame of 720 x 480 (crop, scale, stamp, encode, write to the
// AVI file) against libjpeg-turbo encoding the same scaled frame alone, with
// the transform the export uses (the fast one below quality 96): each on its
// own, and the two taking turns within one run, so that a shared machine's
// changing load falls on both alike. The export scales on a helper thread
// beside its coder, so its wall time hides work: the counters give both
// wall time ("ratio") and the whole process's CPU time ("cpu_ratio").
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/bare_encode.h"
#include "bench/pictures.h"
#include "platform/gfx/dc.h"
#include "player/engine/avi_export.h"

using namespace player;

namespace {

constexpr int kW = 720, kH = 480, kRows = 488, kQuality = kExportJpegQuality;
// The transform libjpeg-turbo takes for the export's quality.
constexpr int kDctFlags = kQuality >= 96 ? 0 : TJFLAG_FASTDCT;

// CPU time of every thread of the process.
std::chrono::nanoseconds ProcessCpu() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A decoded store picture as the engines hand it over: top-down 24-bit rows,
// smooth areas and edges like a camera picture.
std::vector<std::uint8_t> Source() {
  std::vector<std::uint8_t> px(std::size_t(kRows) * kW * 3);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * kW + std::size_t(x)) * 3];
      const bool edge = ((x / 40) + (y / 30)) % 2;
      p[0] = std::uint8_t(60 + 120 * x / kW + (edge ? 40 : 0));
      p[1] = std::uint8_t(50 + 150 * y / kRows);
      p[2] = std::uint8_t(128 + 90 * std::sin(x * 0.05 + y * 0.02));
    }
  return px;
}

// The scaled frame the export encodes, made once.
plat::Bitmap ScaledFrame(const std::vector<std::uint8_t>& px) {
  plat::BitmapInfoHeader hd;
  hd.biWidth = kW, hd.biHeight = -kRows, hd.biBitCount = 24;
  plat::Bitmap frame(kW, kH);
  plat::DeviceContext dc(frame);
  dc.SetStretchBltMode(plat::HALFTONE);
  dc.StretchDIBits(0, 0, kW, kH, 3, 0, kW - 3, kH, px.data(), px.size(), hd);
  return frame;
}

// An export running into a file in memory where there is one.
struct Export {
  explicit Export(const std::vector<std::uint8_t>& px)
      : source{.channel = 0, .time = {2006, 8, 29, 17, 5, 12}, .crop = {0, 0, kW, kH}, .pixels = px, .width = kW} {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    path = (std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path()) / "export_bench.avi";
    ex.SetSettings({15, 0, 4, kW, kH});
    started = ex.Start(path, {});
  }
  ~Export() {
    ex.Stop({});
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(CaptureLogPath(path), ec);
  }
  ExportSource source;
  std::filesystem::path path;
  AviExport ex;
  bool started = false;
};

void BM_ExportFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> px = Source();
  Export e(px);
  if (!e.started) return state.SkipWithError("cannot open the file");
  for (auto _ : state)
    if (!e.ex.WriteAviFrame(e.source)) {
      state.SkipWithError("frame not written");
      break;
    }
}
BENCHMARK(BM_ExportFrame)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", bench::Fastest);

void BM_EncodeScaledFrameTurbo(benchmark::State& state) {
  const std::vector<std::uint8_t> px = Source();
  const plat::Bitmap frame = ScaledFrame(px);
  bench::BareEncodeLoop(state, reinterpret_cast<const unsigned char*>(frame.Bits()), kW, int(frame.Stride()), kH,
                        TJPF_BGRX, kQuality, kDctFlags);
}
BENCHMARK(BM_EncodeScaledFrameTurbo)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", bench::Fastest);

void BM_ExportFrameAndEncodeInTurns(benchmark::State& state) {
  const std::vector<std::uint8_t> px = Source();
  const plat::Bitmap frame = ScaledFrame(px);
  Export e(px);
  if (!e.started) return state.SkipWithError("cannot open the file");
  bench::BareEncoder encoder(kW, kH);
  using Clock = std::chrono::steady_clock;
  Clock::duration exporting{}, encoding{};
  std::chrono::nanoseconds exportCpu{}, encodeCpu{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const auto c0 = ProcessCpu();
    const bool written = e.ex.WriteAviFrame(e.source);
    const auto t1 = Clock::now();
    const auto c1 = ProcessCpu();
    const bool coded = encoder.Encode(reinterpret_cast<const unsigned char*>(frame.Bits()), kW, int(frame.Stride()), kH,
                                      TJPF_BGRX, kQuality, kDctFlags) != 0;
    exporting += t1 - t0;
    encoding += Clock::now() - t1;
    exportCpu += c1 - c0;
    encodeCpu += ProcessCpu() - c1;
    if (!written || !coded) {
      state.SkipWithError("frame not written or not coded");
      break;
    }
  }
  if (encoding.count() > 0) state.counters["ratio"] = double(exporting.count()) / double(encoding.count());
  if (encodeCpu.count() > 0) state.counters["cpu_ratio"] = double(exportCpu.count()) / double(encodeCpu.count());
}
BENCHMARK(BM_ExportFrameAndEncodeInTurns)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

// The stamp's text needs the toolkit's fonts.
int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, true); }
