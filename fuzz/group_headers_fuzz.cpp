// Group files on any bytes: the first and trailing header search, the
// pictures of the bytes taken as one loaded group, the JPEG stream repair
// and decode of each picture, and the engine's steps over the file. What the
// search reports and every picture must lie inside the bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "player/engine/engine_view.h"
#include "player/engine/group_engine.h"
#include "player/engine/group_format.h"
#include "player/engine/jpeg_decoder.h"

using namespace player;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto path = fuzzing::WriteScratchFile("g.rqz", bytes);
  const auto info = ParseGroupHeaders(path);
  if (info) {
    fuzzing::Check(info->firstHeader % 512 == 0 && info->firstHeader < 128 * 512);
    fuzzing::Check(info->lastHeader > info->firstHeader && info->lastHeader + 512 <= size);
  }

  static CJpegDecoder decoder;
  static std::vector<std::uint8_t> pixels(kGroupDecodeBytes);
  if (const auto h = ParseGroupHeader(bytes)) {
    const std::span<const std::uint8_t> slot = bytes.first(std::min(size, kGroupSlotBytes));
    for (const GroupPicture& p : ListGroupPictures(*h, slot)) {
      fuzzing::Check(p.offset >= kGroupHeaderBytes && p.offset + p.length <= slot.size() && p.channel < 4);
      int w = 0, ht = 0;
      plat::PictureFormat f{};
      if (decoder.Decode(slot.subspan(p.offset, p.length), pixels, w, ht, f))
        fuzzing::Check(w > 0 && ht > 0 && std::int64_t(w) * ht <= kMaxJpegPixels);
    }
  }

  if (!info) return 0;
  PlaybackControls controls;
  GroupView view;
  GroupEngineParams params;
  params.controls = &controls;
  params.view = &view;
  params.decoder = &decoder;
  params.sleep = [](int) {};
  params.onCdrom = [](const std::filesystem::path&) { return false; };
  GroupEngine engine(params);
  if (!engine.OpenForSteps(path)) return 0;
  const int kinds[] = {kStepFirst, kStepNext, kStepNext, kStepLast, kStepPrevious, kStepPrevious, kStepNext};
  for (int kind : kinds) {
    if (engine.StepGroups(kind) != kGroupOk) continue;
    const int slot = engine.NextFilledSlot();
    if (slot >= 0) engine.ShowLoadedGroup(slot);
  }
  return 0;
}
