// The frame-stream engine on any part: records of any lengths, links, group
// sizes, audio words and codestreams, in every play state, with and without
// audio mode. The first byte picks the state, the audio mode and the layout;
// the rest follows a head area of zeros. The engine must never read or write
// outside its buffers, and ends or pauses within a bounded number of passes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/clock.h"
#include "player/frame_pictures.h"
#include "player/frame_stream.h"

using namespace player;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::SetMonotonicSource([] { return std::int64_t(0); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::vector<std::uint8_t> part(std::size_t(kRecordStart), 0);
  part.insert(part.end(), data + 2, data + size);
  const std::int64_t last = std::int64_t(part.size()) - (data[1] & 0x7F) * 512;

  PlaybackControls c;
  EngineView view;
  FramePictures pictures(c, view);
  MemorySource src(std::move(part));
  c.playState = std::uint8_t(data[0] % 10);
  c.audioMode = (data[0] & 0x80) != 0;
  c.layout = 1 + (data[0] >> 4) % 4;
  c.speedIndex = data[1] % 7;
  c.seekPosition = data[1] * 3;
  c.run = 1;
  src.Seek(std::uint64_t(kRecordStart));
  FrameStreamEngine e({&c, last, 16, "", &view, &pictures, &src, [&c](int) {
                         // A pause never ends by itself: stop it.
                         if (c.playState.load() == kPlayPause) c.run = 0;
                       }});
  e.Begin();
  for (int i = 0; i < 20000 && c.run.load() && e.Pass(); ++i) {
  }
  e.End();
  return 0;
}
