// A whole picture shrunk smoothly into a tile, as the live view and the
// playback window draw every picture: the decoder's 32-bit rows, cut as a
// first-generation DVR's pictures are, into a quarter (358 x 238) or a
// sixteenth (178 x 118) of a 720 x 480 picture area. 720 x 480 and 720 x 576
// against each other, and against a bare reference: the tile's pixels
// copied 1:1, the least any drawing of the tile costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/pictures.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"

namespace {

// A camera-like 32-bit top-down picture: gradients with noise.
std::vector<std::uint8_t> Picture(int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  unsigned seed = 12345u;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = int((seed >> 16) & 15);
      std::uint8_t* p = px.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
      p[0] = std::uint8_t((x * 255 / w + n) & 255);
      p[1] = std::uint8_t((y * 255 / h + n) & 255);
      p[2] = std::uint8_t(((x ^ y) & 63) + 96);
    }
  return px;
}

plat::BitmapInfoHeader Header(int w, int h) {
  plat::BitmapInfoHeader f{};
  f.biWidth = w;
  f.biHeight = -h;
  f.biBitCount = 32;
  f.biSizeImage = std::uint32_t(w * h * 4);
  return f;
}

// Arguments: picture height, grid side (2: four tiles, 4: sixteen), and
// whether the picture is shrunk (1) or the tile's part copied 1:1 (0).
void BM_TileShrink(benchmark::State& st) {
  const int w = 720, h = int(st.range(0)), grid = int(st.range(1));
  const bool shrink = st.range(2) != 0;
  const std::vector<std::uint8_t> px = Picture(w, h);
  const plat::BitmapInfoHeader f = Header(w, h);
  plat::Bitmap area(720, 480);
  plat::DeviceContext dc(area);
  dc.SetStretchBltMode(plat::HALFTONE);
  const plat::Rect tile{1, 1, 720 / grid - 1, 480 / grid - 1};
  // The first generation's cut: 4 pixels in from the left, 3 from the top.
  const plat::Rect src = plat::Rect::XYWH(4, 3, w - 20, h - 6);
  for (auto _ : st) {
    if (shrink)
      dc.StretchDIBits(tile.left, tile.top, tile.Width(), tile.Height(), src.left, src.top, src.Width(), src.Height(),
                       px.data(), px.size(), f);
    else
      dc.StretchDIBits(tile.left, tile.top, tile.Width(), tile.Height(), src.left, src.top, tile.Width(), tile.Height(),
                       px.data(), px.size(), f);
    benchmark::DoNotOptimize(area.Bits());
  }
  st.counters["tiles_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TileShrink)
    ->ArgNames({"rows", "grid", "shrink"})
    ->Args({480, 2, 0})
    ->Args({480, 2, 1})
    ->Args({576, 2, 1})
    ->Args({480, 4, 0})
    ->Args({480, 4, 1})
    ->Args({576, 4, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, false); }
