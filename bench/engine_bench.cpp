// The frame-stream engine playing a 720 x 480 backup as fast as it can: the
// full-height frames of four channels stored field by field (two 720 x 243
// JPEG 2000 pictures a frame, camera-like, the channel code painted in),
// read from memory, decoded, woven into the store and handed to a view that
// keeps nothing. The clock stands still, so the engine neither sleeps nor
// skips. Against: the same codestreams decoded alone by OpenJPEG.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/bare_decode.h"
#include "bench/pictures.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/media/j2k.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/frame_record.h"

using namespace player;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kFieldHeight = 243;  // 240 lines and the code lines above them
constexpr int kFrames = 24;        // six frames of each of four channels

struct Backup {
  std::vector<Bytes> codestreams;  // in the order of the records
  Bytes bytes;
  std::int64_t last = 0;
};

// One record: header, sub-header and codestream, stored word-reversed.
void AddRecord(Backup& b, const Bytes& cs, std::uint32_t channel, std::uint8_t field, std::uint64_t& prev) {
  const std::uint64_t pos = b.bytes.size();
  Bytes data = {field, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // as stored
  const std::size_t at = data.size();
  data.insert(data.end(), cs.begin(), cs.end());
  data.resize((std::max<std::size_t>(data.size(), 6 * 512) + 511) / 512 * 512, 0);
  viewer::SwapWordBytes(data.data() + at, data.size() - at);
  Bytes h(512, 0);
  const std::uint64_t own = pos / 512 + 1;
  const std::pair<std::size_t, std::uint32_t> words[] = {{0, viewer::kFrameMarkerA},
                                                         {4, viewer::kDvrModelGen3Ch16},
                                                         {12, 1},
                                                         {48, std::uint32_t(prev)},
                                                         {56, std::uint32_t(own)},
                                                         {60, std::uint32_t(cs.size())},
                                                         {64, std::uint32_t(1 + data.size() / 512)},
                                                         {72, 2},
                                                         {92, channel},
                                                         {96, 30},
                                                         {100, 12},
                                                         {104, 19},
                                                         {128, viewer::kPictureFlagFull},
                                                         {188, viewer::kVideoStandardNtsc}};
  for (const auto& [o, v] : words) plat::WriteLe32At(h, o, v);
  b.bytes.insert(b.bytes.end(), h.begin(), h.end());
  b.bytes.insert(b.bytes.end(), data.begin(), data.end());
  b.codestreams.push_back(cs);
  b.last = std::int64_t(pos);
  prev = own;
}

const Backup* MakeBackup() {
  static const Backup backup = [] {
    Backup b;
    b.bytes.assign(std::size_t(kRecordStart), 0);
    std::vector<Bytes> fields[4];
    for (int ch = 0; ch < 4; ++ch)
      for (int f = 0; f < 2; ++f) {
        Bytes cs = bench::CameraCodestream(720, kFieldHeight + f, ch);  // the two fields differ a little
        if (cs.empty() || cs.size() > 100 * 512 - 16) return Backup{};
        fields[ch].push_back(cs);
      }
    std::uint64_t prev = 0;
    for (int i = 0; i < kFrames; ++i) {
      const int ch = i % 4;
      AddRecord(b, fields[ch][0], std::uint32_t(ch), 0xF0, prev);
      AddRecord(b, fields[ch][1], std::uint32_t(ch), 0xF1, prev);
    }
    // The last record is where play stops; it is not shown.
    AddRecord(b, fields[0][0], 0, 0xF0, prev);
    return b;
  }();
  return backup.codestreams.empty() ? nullptr : &backup;
}

struct CountingView : EngineView {
  int tiles = 0;
  void TileReady(const TileDraw& /*unused*/) override { ++tiles; }
};

constexpr const char* kNoBackup = "no pictures (opj_compress missing, or a picture too large for a record)";

// The engine, from the first record to the end of the part, once per iteration.
void BM_EngineUnpaced(benchmark::State& st) {
  const Backup* b = MakeBackup();
  if (!b) return st.SkipWithError(kNoBackup);
  plat::SetMonotonicSource([] { return std::int64_t(0); });
  PlaybackControls c;
  CountingView view;
  FramePictures pictures(c, view);
  MemorySource src(b->bytes);
  std::int64_t records = 0;
  for (auto _ : st) {
    c.playState = kPlayForward;
    c.run = 1;
    src.Seek(std::uint64_t(kRecordStart));
    FrameStreamEngine e({&c, b->last, 16, "", &view, &pictures, &src, [](int) {}});
    e.Begin();
    while (c.playState != kPlayPause && e.Pass()) {}
    e.End();
    records += std::int64_t(b->codestreams.size()) - 1;
  }
  plat::SetMonotonicSource({});
  if (view.tiles != int(st.iterations()) * kFrames) st.SkipWithError("frames were not all shown");
  st.counters["pictures_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

// The same codestreams decoded alone by OpenJPEG on one thread.
void BM_BareDecodeFields(benchmark::State& st) {
  const Backup* b = MakeBackup();
  if (!b) return st.SkipWithError(kNoBackup);
  const int threads = 1;
  std::int64_t records = 0;
  for (auto _ : st) {
    for (std::size_t i = 0; i + 1 < b->codestreams.size(); ++i)
      if (!bench::BareDecode(b->codestreams[i], threads)) return st.SkipWithError("decode failed");
    records += std::int64_t(b->codestreams.size()) - 1;
  }
  st.counters["pictures_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

// The same through the player's decoder call (OpenJPEG and the conversion to
// 32-bit pixels), into one buffer: what the engine adds beyond that is its own.
void BM_J2kDecodeBufFields(benchmark::State& st) {
  const Backup* b = MakeBackup();
  if (!b) return st.SkipWithError(kNoBackup);
  Bytes out(kDecodeBufferBytes);
  std::int64_t records = 0;
  for (auto _ : st) {
    for (std::size_t i = 0; i + 1 < b->codestreams.size(); ++i)
      if (!plat::J2K_DecodeBuf(b->codestreams[i].data(), b->codestreams[i].size(), out.data(), out.size(), nullptr,
                               nullptr, nullptr))
        return st.SkipWithError("decode failed");
    records += std::int64_t(b->codestreams.size()) - 1;
  }
  st.counters["pictures_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BareDecodeFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_J2kDecodeBufFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, false); }
