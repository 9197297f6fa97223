// A frame-stream backup played as the player plays it: part files in a
// folder, probed and listed, the chosen part opened in the windowed reader,
// and the engine playing it into the picture store, moving on to the
// neighbouring part when asked to. Every read the engine makes through the
// reader must return exactly the file's own bytes, also across the edge of
// a window; what the listing reports must name records of the files; every
// tile handed to the view must lie inside the store.
//
// Input: four control bytes, then the record area of a part (the bytes from
// the end of its head area on), laid out in the files as the bits say.
//   byte 0: play state (mod 10), bit 7 audio mode, bits 4-5 the layout
//   byte 1: speed (mod 7) and the slider position (times 3)
//   byte 2: bits 0-1 parts beside the chosen file (3: two and two that do
//           not count), bit 2 a part shorter than a window (plain reads),
//           bit 3 yes to the next-part question, bits 4-5 the page,
//           bit 6 an export runs (with bits 0-1 of byte 3 set), bit 7 read-ahead on
//   byte 3: in a long part, the record area starts this many sectors
//           before the first window's end, so that records straddle it
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/engine_clock.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/clock.h"
#include "player/engine/backup_files.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"
#include "player/engine/frame_stream_reader.h"
#include "player/engine/mapped_file_reader.h"
#include "viewer/common/frame_record.h"

using namespace player;
using fuzzing::g_nowNs;
using fuzzing::kMs;

namespace {

constexpr int kMaxPartOpens = 3;
// Enough for a part played through its gap (some 1,150 sectors at most)
// and its records. A play that loops (a backward link to a sector before
// the record itself) decodes its pictures again on every round, and some
// codestreams take the decoder tens of milliseconds: an input is cut after
// so many record bodies read, over all its parts.
constexpr int kMaxPasses = 3000;
constexpr int kMaxBodies = 48;

// The source the engine reads through: the player's own reader adapter,
// each read and seek checked against the file's bytes.
class CheckedSource : public FrameSource {
 public:
  CheckedSource(CMappedFileReader& reader, const std::vector<std::uint8_t>& file, int& bodies)
      : inner_(reader), file_(file), bodies_(bodies) {}

  std::size_t Read(void* out, std::size_t n) override {
    if (n > 512) ++bodies_;
    const std::uint64_t at = inner_.Position();
    const std::size_t got = inner_.Read(out, n);
    const std::uint64_t left = at < file_.size() ? file_.size() - at : 0;
    fuzzing::Check(got == std::min<std::uint64_t>(n, left));
    fuzzing::Check(got == 0 || std::memcmp(out, file_.data() + at, got) == 0);
    fuzzing::Check(inner_.Position() == at + got);
    return got;
  }
  bool Seek(std::uint64_t offset) override {
    const std::uint64_t before = inner_.Position();
    const bool ok = inner_.Seek(offset);
    fuzzing::Check(ok == (offset <= file_.size()));
    fuzzing::Check(inner_.Position() == (ok ? offset : before));
    return ok;
  }
  std::uint64_t Position() const override { return inner_.Position(); }
  std::uint64_t Size() const override {
    const std::uint64_t size = inner_.Size();
    fuzzing::Check(size == file_.size());
    return size;
  }
  void Unmap() override { inner_.Unmap(); }

 private:
  ReaderSource inner_;
  const std::vector<std::uint8_t>& file_;
  int& bodies_;  // reads longer than a header: record bodies and audio blocks
};

// The view as the engine reaches it: checks what it is handed and answers
// the next-part question as the input says.
class CheckingView : public EngineView {
 public:
  bool yes = false;
  int selected = 0, count = 1;
  NextPartChoice choice;

  void TileReady(const TileDraw& d) override {
    fuzzing::Check(d.tile >= 0 && d.tile < kStoreChannels);
    fuzzing::Check(d.pictureChannel >= 0 && d.pictureChannel < kStoreChannels);
    const PictureRect& r = d.source;
    fuzzing::Check(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= kPictureWidth);
    fuzzing::Check(std::size_t(r.y + r.height) * kPictureLineBytes <= kChannelPictureBytes);
  }
  void TimeText(int channel, const RecordTime& /*unused*/) override {
    fuzzing::Check(channel >= 0 && channel < kStoreChannels);
  }
  void ExportFrame(int channel, const RecordTime& /*unused*/, PictureRect crop, int /*unused*/,
                   std::span<const std::uint8_t> pixels, int width, int height) override {
    fuzzing::Check(channel >= 0 && channel < kStoreChannels && width > 0 && height > 0);
    fuzzing::Check(pixels.size() >= std::size_t(width) * 3 * std::size_t(height));
    fuzzing::Check(crop.x >= 0 && crop.y >= 0 && crop.x + crop.width <= width && crop.y + crop.height <= height);
  }
  bool AskNextPart(PlayState st) override {
    choice = player::AskNextPart(st, selected, count, [this](std::string_view q) {
      fuzzing::Check(q == "Open Next File ?" || q == "Open Previous File ?");
      return yes;
    });
    return choice.open;
  }
};

// The store is allocated once for the run (36 MiB); each input starts it
// from its initial state, with the controls and the view made anew in place.
struct Stage {
  PlaybackControls controls;
  CheckingView view;
  FramePictures pictures{controls, view};
};

Stage& FreshStage() {
  static Stage stage;
  std::destroy_at(&stage.controls);
  std::construct_at(&stage.controls);
  stage.view.yes = false;
  stage.view.selected = 0;
  stage.view.count = 1;
  stage.view.choice = {};
  stage.pictures.ResetState();
  return stage;
}

// Where a file's bytes are not zero.
struct Piece {
  std::uint64_t at = 0, size = 0;
};

// Every file of the backup holds the same bytes: the image, zeros but for
// its pieces, which are all that is written (the rest stays holes).
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& image,
               std::span<const Piece> pieces) {
  FILE* out = std::fopen(path.c_str(), "wb");
  fuzzing::Check(out != nullptr);
  for (const Piece& p : pieces) {
    std::fseek(out, long(p.at), SEEK_SET);
    std::fwrite(image.data() + p.at, 1, p.size, out);
  }
  std::fclose(out);
  std::filesystem::resize_file(path, image.size());
}

// What a listed part says must be so in its file.
void CheckPart(const PartEntry& e, const std::vector<std::filesystem::path>& paths,
               const std::vector<std::uint8_t>& b) {
  fuzzing::Check(std::find(paths.begin(), paths.end(), e.path) != paths.end());
  fuzzing::Check(e.firstRecordOffset >= kRecordAreaStart && e.firstRecordOffset % 512 == 0);
  fuzzing::Check(e.lastRecordOffset > e.firstRecordOffset && e.lastRecordOffset + 512 <= b.size());
  const std::span<const std::uint8_t> first(b.data() + e.firstRecordOffset, 512);
  const std::span<const std::uint8_t> last(b.data() + e.lastRecordOffset, 512);
  fuzzing::Check(viewer::HasFrameRecordMarker(first) && viewer::HasFrameRecordMarker(last));
  fuzzing::Check(TimeNotBefore(e.startTime, e.endTime));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*unused*/, char*** /*unused*/) {
  fuzzing::UseEngineClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::span<const std::uint8_t> body(data + 4, size - 4);
  const int besides = data[2] & 3;
  const bool shortPart = data[2] & 4;
  const bool preload = data[2] & 0x80;

  // The backup's folder holds only this input's files.
  static const std::filesystem::path folder = fuzzing::Scratch() / "backup";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);

  // A short part holds the record area after its head. A long one holds
  // only the area's first sector there, as the first record the part scan
  // looks for, and the whole area near the end of the first window, where
  // playing it reads across the window's edge.
  std::vector<Piece> pieces;
  if (shortPart) {
    pieces.push_back({kRecordAreaStart, body.size()});
  } else {
    pieces.push_back({kRecordAreaStart, std::min<std::uint64_t>(body.size(), 512)});
    pieces.push_back({kReaderWindowSize - 512 * std::uint64_t(data[3]), body.size()});
  }
  const std::uint64_t fileSize =
      std::max<std::uint64_t>(pieces.back().at + pieces.back().size, shortPart ? 0 : kReaderWindowSize);
  static std::vector<std::uint8_t> image;
  image.assign(fileSize, 0);
  for (const Piece& p : pieces) std::copy_n(body.begin(), p.size, image.begin() + std::ptrdiff_t(p.at));
  std::vector<std::filesystem::path> paths = {folder / "b.rqz"};
  for (int i = 0; i < std::min(besides, 2); ++i) paths.push_back(folder / ("b.RQ" + std::to_string(i)));
  // Names the listing passes over: another case, another backup's part.
  if (besides == 3) paths.insert(paths.end(), {folder / "b.rq2", folder / "c.RQ2"});
  for (const auto& path : paths) WriteFile(path, image, pieces);

  const std::filesystem::path chosen = paths.front();
  std::vector<PartEntry> parts;
  const BackupFileKind kind = ProbeFileType(chosen);
  if (kind == BackupFileKind::Group) return 0;  // another engine plays it
  if (kind == BackupFileKind::Unknown || !ListParts(chosen, parts)) {
    // What the user is told: the file reads, so it is no backup.
    fuzzing::Check(OpenProblem(chosen) == "not a backup file");
    return 0;
  }
  fuzzing::Check(parts.size() <= std::size_t(1 + std::min(besides, 2)));
  for (const PartEntry& p : parts) CheckPart(p, paths, image);

  Stage& stage = FreshStage();
  PlaybackControls& c = stage.controls;
  CheckingView& view = stage.view;
  view.yes = data[2] & 8;
  view.count = int(parts.size());
  c.playState = std::uint8_t(data[0] % 10);
  c.audioMode = (data[0] & 0x80) != 0;
  c.speedIndex = data[1] % 7;
  c.seekPosition = data[1] * 3;
  const int layout = 1 + (data[0] >> 4) % 4;
  const std::uint8_t page = std::uint8_t(4 * ((data[2] >> 4) & 3));
  // Exports are costly (the whole store of a channel converted for every
  // picture): one input in sixteen.
  stage.pictures.SetExport((data[2] & 0x40) && (data[3] & 3) == 3, page, 720, 480);

  // The view's one reader, opened anew for each part.
  static CMappedFileReader reader;
  int index = 0, bodies = 0;
  for (int open = 0; open < kMaxPartOpens; ++open) {
    // Opening a part, as the view does.
    PartSelection sel;
    fuzzing::Check(SelectPart(parts, index, sel));
    view.selected = index;
    view.choice = {};
    const PartEntry& part = parts[std::size_t(index)];
    (void)PartHasAudio(part);
    stage.pictures.ResetState();
    // A part of another recorder kind keeps the view's count.
    const int channels = sel.channelCount > 0 ? sel.channelCount : 16;
    stage.pictures.SetChannelCount(channels);
    stage.pictures.SetPal(false);
    c.change = 0;
    c.pageStart = page;
    c.channelsSeen = 0;
    c.layout = layout;
    reader.Unmap();
    fuzzing::Check(reader.OpenMapped(part.path));
    fuzzing::Check(reader.IsMapped() == (image.size() >= kReaderWindowSize));
    const std::int64_t last = std::int64_t(sel.lastRecordOffset);
    const int st = c.playState.load();
    const bool backward = st == kPlayBackward || st == kPlayFastBackward;
    const std::int64_t at =
        backward ? std::max<std::int64_t>(last - kEndBackOff, 0) : std::int64_t(sel.firstRecordOffset);
    CheckedSource src(reader, image, bodies);
    src.Seek(std::uint64_t(at));
    if (preload && c.audioMode.load()) reader.StartPreload();

    c.run = 1;
    FrameStreamEngine e({&c, last, channels, part.path.string(), &view, &stage.pictures, &src, [&c](int ms) {
                           g_nowNs += ms * kMs;
                           if (c.playState.load() == kPlayPause) c.run = 0;
                         }});
    e.Begin();
    for (int i = 0; i < kMaxPasses && bodies < kMaxBodies && c.run.load() && e.Pass(); ++i) g_nowNs += kMs;
    e.End();
    fuzzing::Check(!reader.IsPreloadEnabled());
    // The view's painting then redraws every tile from the store.
    for (int ch = 0; ch < kStoreChannels; ++ch) stage.pictures.RedrawChannelTile(ch);
    if (!view.choice.open) break;
    fuzzing::Check(view.choice.index >= 0 && view.choice.index < int(parts.size()));
    index = view.choice.index;
  }
  reader.Close();
  return 0;
}
