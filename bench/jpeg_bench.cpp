// Encoding one 720 x 480 capture frame: the picture helper against a direct
// libjpeg-turbo call on the same pixels and quality.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bare_encode.h"
#include "bench/pictures.h"
#include "kit/picture.h"

using namespace kit;

namespace {

constexpr int kW = 720, kH = 480, kQuality = 70;
constexpr std::size_t kOut = 600000;  // the captures' JPEG buffer

// A bottom-up 24-bit DIB with content like a camera picture: smooth areas and edges.
std::vector<std::uint8_t> Frame() {
  const std::size_t stride = (std::size_t(kW) * 3 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> dib(stride * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &dib[std::size_t(y) * stride + std::size_t(x) * 3];
      const bool edge = ((x / 40) + (y / 30)) % 2;
      p[0] = std::uint8_t(60 + 120 * x / kW + (edge ? 40 : 0));
      p[1] = std::uint8_t(50 + 150 * y / kH);
      p[2] = std::uint8_t(128 + 90 * std::sin(x * 0.05 + y * 0.02));
    }
  return dib;
}

void BM_EncodeJpegHelper(benchmark::State& state) {
  const auto dib = Frame();
  std::vector<std::uint8_t> out(kOut);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodeJpeg(out.data(), dib.data(), kW, kH, 3, out.size(), kQuality);
    // Keep the result alive through memory: the register form of
    // DoNotOptimize on a plain variable was seen to lose it under GCC 12.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (bytes == 0) state.SkipWithError("encode failed");
  state.counters["jpeg_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeJpegHelper)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::Fastest);

void BM_EncodeTurboDirect(benchmark::State& state) {
  const auto dib = Frame();
  const int pitch = int((std::size_t(kW) * 3 + 3) & ~std::size_t(3));
  bench::BareEncodeLoop(state, dib.data(), kW, pitch, kH, TJPF_BGR, kQuality, TJFLAG_BOTTOMUP);
}
BENCHMARK(BM_EncodeTurboDirect)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::Fastest);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, false); }
