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

// libjpeg-turbo's encoder with a buffer of the worst case for one size.
class BareEncoder {
 public:
  BareEncoder(int width, int height)
      : h_(tjInitCompress()), cap_(tjBufSize(width, height, TJSAMP_420)), buf_(tjAlloc(int(cap_))) {}
  ~BareEncoder() {
    tjFree(buf_);
    tjDestroy(h_);
  }
  BareEncoder(const BareEncoder&) = delete;
  BareEncoder& operator=(const BareEncoder&) = delete;
  // Codes `pixels` (in tjCompress2's pixel `format`, with its `flags`) at
  // 4:2:0; the coded size, 0 when it failed.
  unsigned long Encode(const unsigned char* pixels, int width, int pitch, int height, int format, int quality,
                       int flags) {
    unsigned long bytes = cap_;
    if (tjCompress2(h_, pixels, width, pitch, height, format, &buf_, &bytes, TJSAMP_420, quality,
                    flags | TJFLAG_NOREALLOC) != 0)
      return 0;
    benchmark::DoNotOptimize(buf_);
    benchmark::ClobberMemory();
    return bytes;
  }

 private:
  tjhandle h_;
  unsigned long cap_;
  unsigned char* buf_;
};

// Codes `pixels` once an iteration; the coded size is the counter jpeg_bytes.
inline void BareEncodeLoop(benchmark::State& state, const unsigned char* pixels, int width, int pitch, int height,
                           int format, int quality, int flags) {
  BareEncoder encoder(width, height);
  unsigned long bytes = 0;
  for (auto _ : state)
    if ((bytes = encoder.Encode(pixels, width, pitch, height, format, quality, flags)) == 0) {
      state.SkipWithError("encode failed");
      break;
    }
  state.counters["jpeg_bytes"] = double(bytes);
}

}  // namespace bench
