// The bare encode the benchmarks measure against: libjpeg-turbo coding one
// picture from memory into a buffer of the worst-case size, nothing else.
#pragma once
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <vector>

namespace bench {

// The fastest repetition: on a shared machine the least disturbed one.
inline double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Codes `pixels` (in tjCompress2's pixel `format`, with its `flags`) at
// 4:2:0 once an iteration; the coded size is the counter jpeg_bytes.
inline void BareEncodeLoop(benchmark::State& state, const unsigned char* pixels, int width, int pitch, int height,
                           int format, int quality, int flags) {
  tjhandle h = tjInitCompress();
  const unsigned long cap = tjBufSize(width, height, TJSAMP_420);
  unsigned char* buf = tjAlloc(int(cap));
  unsigned long bytes = 0;
  for (auto _ : state) {
    bytes = cap;
    if (tjCompress2(h, pixels, width, pitch, height, format, &buf, &bytes, TJSAMP_420, quality,
                    flags | TJFLAG_NOREALLOC) != 0) {
      state.SkipWithError("encode failed");
      break;
    }
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
  }
  state.counters["jpeg_bytes"] = double(bytes);
  tjFree(buf);
  tjDestroy(h);
}

}  // namespace bench
