// The frame-stream engine on any part: records of any lengths, links, group
// sizes, audio words and codestreams, in every play state, with and without
// audio mode. The first byte picks the state, the audio mode and the layout;
// the rest follows a head area of zeros. The engine must never read or write
// outside its buffers, and ends or pauses within a bounded number of passes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/engine_clock.h"
#include "platform/core/clock.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"

using namespace player;
using fuzzing::g_nowNs;
using fuzzing::kMs;

namespace {

// The clock moves only when the engine sleeps and by a millisecond a pass,
// so pacing, late skips and the delay wait run without waiting.

// Far more than a part of 64 KiB needs to be played through. A play that
// loops (a backward link to a sector before the record itself) decodes its
// pictures again on every round, and some codestreams take the decoder tens
// of milliseconds: the run is cut after so many record bodies read.
constexpr int kMaxPasses = 2000;
constexpr int kMaxBodies = 16;

// The part in memory, counting the reads longer than a header: record
// bodies and audio blocks. The bytes are one buffer for the whole run, so an
// input allocates nothing for them.
class CountingSource : public FrameSource {
 public:
  explicit CountingSource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t Read(void* out, std::size_t n) override {
    if (n > kSector) ++bodies;
    const std::uint64_t left = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
    const std::size_t k = std::size_t(std::min<std::uint64_t>(n, left));
    if (k) std::memcpy(out, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  bool Seek(std::uint64_t offset) override {
    if (offset > bytes_.size()) return false;
    pos_ = offset;
    return true;
  }
  std::uint64_t Position() const override { return pos_; }
  std::uint64_t Size() const override { return bytes_.size(); }
  static constexpr std::size_t kSector = 512;
  int bodies = 0;

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::uint64_t pos_ = 0;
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::UseEngineClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The head area stays zeros; only what follows it is the input's.
  static std::vector<std::uint8_t> part(std::size_t(kRecordStart), 0);
  part.resize(std::size_t(kRecordStart));
  part.insert(part.end(), data + 2, data + size);
  const std::int64_t last = std::int64_t(part.size()) - (data[1] & 0x7F) * 512;

  Stage& stage = FreshStage();
  PlaybackControls& c = stage.controls;
  CountingSource src(part);
  c.playState = std::uint8_t(data[0] % 10);
  c.audioMode = (data[0] & 0x80) != 0;
  c.layout = 1 + (data[0] >> 4) % 4;
  c.speedIndex = data[1] % 7;
  c.seekPosition = data[1] * 3;
  c.run = 1;
  src.Seek(std::uint64_t(kRecordStart));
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
