// One exported frame of 720 x 480 (crop, scale, stamp, encode, write to the
// AVI file) against libjpeg-turbo encoding the same scaled frame alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/bare_encode.h"
#include "bench/pictures.h"
#include "platform/gfx/dc.h"
#include "player/avi_export.h"

using namespace player;

namespace {


constexpr int kW = 720, kH = 480, kRows = 488, kQuality = 70;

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

std::filesystem::path BenchFile() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  return (std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path()) / "export_bench.avi";
}

void BM_ExportFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> px = Source();
  AviExport ex;
  ex.SetSettings({15, 0, 4, kW, kH});
  const auto path = BenchFile();
  if (!ex.Start(path, {})) {
    state.SkipWithError("cannot open the file");
    return;
  }
  const ExportSource source{.channel = 0, .time = {2006, 8, 29, 17, 5, 12}, .crop = {0, 0, kW, kH}, .pixels = px,
                            .width = kW};
  for (auto _ : state)
    if (!ex.WriteAviFrame(source)) {
      state.SkipWithError("frame not written");
      break;
    }
  ex.Stop({});
  std::filesystem::remove(path);
  std::filesystem::remove(CaptureLogPath(path));
}
BENCHMARK(BM_ExportFrame)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::Fastest);

void BM_EncodeScaledFrameTurbo(benchmark::State& state) {
  // The scaled frame the export encodes, made once.
  const std::vector<std::uint8_t> px = Source();
  plat::BitmapInfoHeader hd;
  hd.biWidth = kW, hd.biHeight = -kRows, hd.biBitCount = 24;
  plat::Bitmap frame(kW, kH);
  {
    plat::DeviceContext dc(frame);
    dc.SetStretchBltMode(plat::HALFTONE);
    dc.StretchDIBits(0, 0, kW, kH, 3, 0, kW - 3, kH, px.data(), px.size(), hd);
  }
  bench::BareEncodeLoop(state, reinterpret_cast<const unsigned char*>(frame.Bits()), kW, int(frame.Stride()), kH,
                        TJPF_BGRX, kQuality, 0);
}
BENCHMARK(BM_EncodeScaledFrameTurbo)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::Fastest);

}  // namespace

// The stamp's text needs the toolkit's fonts.
int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, true); }
