// One 720 x 480 frame of the playback window's AVI capture (scale, stamp,
// encode, write) against a direct libjpeg-turbo encode of the same scaled
// frame alone, on the same pixels and quality.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/bare_encode.h"
#include "bench/pictures.h"
#include "platform/gfx/bitmap.h"
#include "viewer/playback/capture_rules.h"

using namespace viewer;

namespace {

constexpr int kW = 720, kH = 480;
constexpr FrameDateTime kTime{2024, 1, 2, 3, 4, 5};

// Top-down 24-bit rows as the capture takes them off the window: smooth
// areas and edges, like a camera picture.
std::vector<std::uint8_t> Captured() {
  const std::size_t stride = plat::DibStride(kW, 24);
  std::vector<std::uint8_t> rows(stride * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &rows[std::size_t(y) * stride + std::size_t(x) * 3];
      const bool edge = ((x / 40) + (y / 30)) % 2;
      p[0] = std::uint8_t(60 + 120 * x / kW + (edge ? 40 : 0));
      p[1] = std::uint8_t(50 + 150 * y / kH);
      p[2] = std::uint8_t(128 + 90 * std::sin(x * 0.05 + y * 0.02));
    }
  return rows;
}

plat::BitmapInfoHeader CapturedFormat() {
  plat::BitmapInfoHeader f;
  f.biWidth = kW;
  f.biHeight = -kH;
  f.biBitCount = 24;
  return f;
}

std::filesystem::path BenchFile() { return std::filesystem::temp_directory_path() / "corvane_capture_bench.avi"; }

void BM_CaptureFrame(benchmark::State& state) {
  const auto rows = Captured();
  kit::CAviWriter avi;
  if (!OpenAvi(avi, BenchFile(), kAviFramesPerSecond, 0)) {
    state.SkipWithError("cannot open the file");
    return;
  }
  std::vector<std::uint8_t> picture, jpeg;
  for (auto _ : state) {
    if (WriteCaptureFrame(avi, picture, jpeg, true, kAviStampFontHeight, kW, kH, kTime, CapturedFormat(), rows.data(),
                          rows.size()) != AviFrameResult::kWritten) {
      state.SkipWithError("frame not written");
      break;
    }
    benchmark::ClobberMemory();
  }
  CloseAvi(avi);
  std::filesystem::remove(BenchFile());
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::Fastest);

void BM_EncodeScaledFrameTurboDirect(benchmark::State& state) {
  // The scaled frame: the captured rows bottom-up, as the capture encodes them.
  const auto rows = Captured();
  const std::size_t stride = plat::DibStride(kW, 24);
  std::vector<std::uint8_t> dib(rows.size());
  for (int y = 0; y < kH; ++y)
    std::copy_n(&rows[std::size_t(y) * stride], stride, &dib[std::size_t(kH - 1 - y) * stride]);
  bench::BareEncodeLoop(state, dib.data(), kW, int(stride), kH, TJPF_BGR, kAviJpegQuality, TJFLAG_BOTTOMUP);
}
BENCHMARK(BM_EncodeScaledFrameTurboDirect)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::Fastest);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, true); }
