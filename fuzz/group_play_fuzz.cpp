// The group engine on group files built from a description
// (fuzz/group_file_builder.h): opened, stepped, shown, sought, paced and
// exported as the rest of the input says, on a clock the input moves. Every
// picture the engine files is a plausible one of the page; in a group
// written as the recorder writes it, every picture on the page the decoder
// can mend is filed with the group's time at its own size and colour, and
// one of too many pixels never is.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <span>

#include "fuzz/group_file_builder.h"
#include "platform/core/clock.h"
#include "player/engine/engine_view.h"
#include "player/engine/group_engine.h"

using namespace group_fuzz;

namespace {

std::int64_t g_now = 0, g_tick = 0;

// What the view hears, checked against the page and the store.
class View : public GroupView {
 public:
  GroupEngine* engine = nullptr;
  PlaybackControls* controls = nullptr;
  std::map<int, RecordTime> stored;

  void PlayModeSet(int /*unused*/, int mode) override {
    const ModeControls c = ControlsForMode(mode);
    if (mode >= kModeStop && mode <= kModeGoToEnd) Check(ModeForButton(c.button) == mode);
  }
  void PictureStored(int channel, const RecordTime& time) override {
    const int first = controls->pageStart.load();
    Check(channel >= first && channel < first + TilesOfLayout(controls->layout.load()) && channel < kGroupChannels);
    auto lock = engine->Lock();
    const GroupChannelPicture& pic = engine->Channel(channel);
    Check(pic.valid && pic.time == time);
    Check(pic.width > 0 && pic.height > 0 && std::int64_t(pic.width) * pic.height <= kMaxJpegPixels);
    const auto& h = pic.format.bmiHeader;
    Check(h.biWidth == pic.width && h.biHeight == pic.height && (h.biBitCount == 24 || h.biBitCount == 32));
    Check(h.biSizeImage <= pic.pixels.size());
    stored[channel] = time;
  }
  void ExportFrame(int /*unused*/, const RecordTime& /*unused*/, PictureRect crop, int fontSize,
                   std::span<const std::uint8_t> pixels, const plat::PictureFormat& format) override {
    Check(crop.width > 0 && crop.height > 0 && (fontSize == 20 || fontSize == 25));
    Check(format.bmiHeader.biSizeImage <= pixels.size());
  }
};

// with the group's time or left out, as CheckDecoded says.
void CheckShown(const Group& g, GroupEngine& engine, const View& view, const PlaybackControls& c) {
  const int first = c.pageStart.load(), tiles = TilesOfLayout(c.layout.load());
  for (const Picture& p : g.pictures) {
    if (p.channel < first || p.channel >= first + tiles) continue;
    const auto it = view.stored.find(p.channel);
    if (it == view.stored.end()) {
      CheckDecoded(p, nullptr);
      continue;
    }
    Check(it->second == g.time);
    auto lock = engine.Lock();
    const GroupChannelPicture& pic = engine.Channel(p.channel);
    const Decoded d{pic.width, pic.height, &pic.format, pic.pixels.data()};
    CheckDecoded(p, &d);
  }
}

// Without the engine: each clean group's pictures as listed from the file's

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  // A clock the input moves: the pacing sees late and early groups alike.
  plat::SetMonotonicSource([] { return g_now += g_tick; });
  return 0;
}

// After the file, a byte a step: a group step (shown at once or not), a
// show, a slider seek, a play mode or button, the layout, page, speed and
// export.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const GroupFile f = BuildGroupFile(in);
  g_tick = f.tick;
  const auto& path = f.path;
  const auto& groups = f.groups;
  static CJpegDecoder decoder;
  static PlaybackControls controls;
  static View view;
  static GroupEngine* engine = [] {
    GroupEngineParams params;
    params.controls = &controls;
    params.view = &view;
    params.decoder = &decoder;
    params.sleep = [](int) {};
    params.onCdrom = [](const std::filesystem::path& p) { return p.filename() == "cd.rqz"; };
    return new GroupEngine(params);
  }();
  view.engine = engine;
  view.controls = &controls;
  engine->SetExport(false, 0, 0, 0);
  controls.layout = 2;
  controls.pageStart = 0;
  if (!engine->OpenForSteps(path)) return 0;
  const GroupFileInfo& info = engine->Info();
  if (f.firstMagic >= 0) Check(std::int64_t(info.firstHeader) <= f.firstMagic);
  Check(info.lastHeader > info.firstHeader && info.lastHeader + kGroupHeaderBytes <= f.size);

  // The groups in the filled slots, oldest first; -1 for a header of no
  // group written here.
  std::deque<std::int64_t> loaded;
  auto filled = [&] { return int(engine->SlotFilled(0)) + int(engine->SlotFilled(1)); };
  auto show = [&] {
    const int slot = engine->NextFilledSlot();
    if (slot < 0) return;
    Check(!loaded.empty());
    const std::int64_t at = loaded.front();
    loaded.pop_front();
    view.stored.clear();
    engine->ShowLoadedGroup(slot);
    const auto it = groups.find(at);
    if (it != groups.end() && it->second.clean) CheckShown(it->second, *engine, view, controls);
  };
  for (int steps = 0; steps < 24 && !in.Empty(); ++steps) {
    const std::uint8_t op = in.U8();
    const int before = filled();
    switch (op & 7) {
      case 0:
      case 1:
      case 2:
      case 3: engine->StepGroups(kStepNext + (op & 3)); break;
      case 4: show(); break;
      case 5: engine->SeekToSliderPos(in.U8() * 3, 710); break;
      case 6:
        if (op & 8)
          engine->GroupPlayControl(1011 + (op >> 4) % 7);
        else
          engine->SetPlayMode((op >> 4) % 10);
        break;
      default:
        controls.layout = 1 + (op >> 3) % 4;
        controls.pageStart = std::uint8_t((op >> 5) & 3);
        controls.speedIndex = in.U8() % 7;
        controls.delayIndex = 1 + (op >> 5) % 6;
        engine->SetExport((op & 0x80) != 0, controls.pageStart.load(), (op & 0x40) ? 720 : 352, 240);
        break;
    }
    // A mode that plays takes its loader step now.
    const int mode = engine->Mode();
    if ((op & 7) >= 5 && mode != kModeIdle && mode != kModeStop) engine->LoaderPass();
    const int after = filled();
    Check(after >= before - 1 && after <= before + 1);
    if (after > before) loaded.push_back(engine->CurrentHeaderPosition() - std::int64_t(kGroupHeaderBytes));
    Check(int(loaded.size()) == filled());
    if (op & 0x08 && (op & 7) < 4) show();
  }
  while (engine->NextFilledSlot() >= 0) show();
  engine->CloseGroupFile();
  return 0;
}
