// The frame-stream engine on any part: records of any lengths, links, group
// sizes, audio words and codestreams, in every play state, with and without
// audio mode. The first byte picks the state, the audio mode and the layout;
// the rest follows a head area of zeros. The engine must never read or write
// outside its buffers, and ends or pauses within a bounded number of passes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz/engine_clock.h"
#include "platform/core/clock.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"
#include "player/engine/frame_stream_source.h"

using namespace player;
using fuzzing::g_nowNs;
using fuzzing::kMs;

namespace {

// Far more than a part of 64 KiB needs to be played through. A play that
// loops (a backward link to a sector before the record itself) decodes its
// pictures again on every round, and some codestreams take the decoder tens
// of milliseconds: the run is cut after so many record bodies read.
constexpr int kMaxPasses = 2000;
constexpr int kMaxBodies = 16;

// The part in memory, as tests and benchmarks hold it, counting the reads
// longer than a header: record bodies and audio blocks.
class CountingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  std::size_t Read(void* out, std::size_t n) override {
    if (n > kSector) ++bodies;
    return MemorySource::Read(out, n);
  }
  static constexpr std::size_t kSector = 512;
  int bodies = 0;
};

// One store for the whole run: its 36 MiB are allocated once, and only its
// state goes back to the start for each input. The controls and the view
// it refers to are made anew in place.
struct Stage {
  PlaybackControls controls;
  EngineView view;
  FramePictures pictures{controls, view};
};

Stage& FreshStage() {
  static Stage stage;
  std::destroy_at(&stage.controls);
  std::construct_at(&stage.controls);
  stage.pictures.ResetState();
  stage.pictures.SetChannelCount(16);
  stage.pictures.SetPal(false);
  return stage;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  fuzzing::UseEngineClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The head area stays zeros; only what follows it is the input's.
  std::vector<std::uint8_t> part(std::size_t(kRecordStart) + size - 2, 0);
  std::memcpy(part.data() + kRecordStart, data + 2, size - 2);
  const std::int64_t last = std::int64_t(part.size()) - (data[1] & 0x7F) * 512;

  Stage& stage = FreshStage();
  PlaybackControls& c = stage.controls;
  CountingSource src(std::move(part));
  c.playState = std::uint8_t(data[0] % 10);
  c.audioMode = (data[0] & 0x80) != 0;
  c.layout = 1 + (data[0] >> 4) % 4;
  c.speedIndex = data[1] % 7;
  c.seekPosition = data[1] * 3;
  c.run = 1;
  src.Seek(std::uint64_t(kRecordStart));
  // The clock moves only when the engine sleeps and by a millisecond a pass,
  // so pacing, late skips and the delay wait run without waiting.
  FrameStreamEngine e({&c, last, 16, "", &stage.view, &stage.pictures, &src, [&c](int ms) {
                         g_nowNs += ms * kMs;
                         // A pause never ends by itself: stop it.
                         if (c.playState.load() == kPlayPause) c.run = 0;
                       }});
  e.Begin();
  for (int i = 0; i < kMaxPasses && src.bodies < kMaxBodies && c.run.load() && e.Pass(); ++i) g_nowNs += kMs;
  e.End();
  return 0;
}
