// The frame-stream pictures: which channel a picture belongs to on the
// current page, the JPEG 2000 decode, the per-channel picture store (16
// pictures of 720 pixels a line in 2 MiB each), two fields woven into one
// frame, and which tiles a channel's picture draws.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/media/j2k.h"
#include "player/engine/engine_view.h"

namespace player {

struct CurrentRecord;

constexpr int kStoreChannels = 16;
constexpr int kPictureWidth = 720;
constexpr std::size_t kPictureLineBytes = 2880;  // 720 pixels of 4 bytes
constexpr std::size_t kChannelPictureBytes = 2u << 20;
constexpr std::size_t kDecodeBufferBytes = 1u << 20;
// The tallest picture the 1 MiB decode buffer holds.
constexpr int kMaxDecodedLines = int(kDecodeBufferBytes / kPictureLineBytes);
constexpr std::uint16_t kNoChannel = 0xFFFF;

// Frame state bits of a stored channel.
constexpr std::uint32_t kFrameQuadStored = 1u << 1;
constexpr std::uint32_t kFrameWovenReady = 1u << 2;

// Whether a picture of `channel` with these PictureFlags shows on the page
// that starts at `pageStart` in the n x n layout.
bool IsChannelOnPage(int channel, std::uint32_t pictureFlags, int pageStart, int layout);

// Code lines the DVR paints at the top of a picture: 4 for generation 2,
// 3 for the others.
int PictureCodeLines(std::uint32_t modelCode);
// The first field line the weave takes: 4 for the generation-2 codes in use,
// 3 for all others.
int WeaveFirstCodeLine(std::uint32_t modelCode);

// Output line 2k is line (first code line + k) of the first field, 2k + 1
// that line of the second, for k below `fieldLines`. Lines a field does not
// hold (beyond its `height`) come out black; nothing is written past `out`.
void WeaveFields(std::span<std::uint8_t> out, std::span<const std::uint8_t> first, int firstHeight,
                 std::span<const std::uint8_t> second, int secondHeight, int firstCodeLine, int fieldLines);

// The tiles a channel's picture draws, by the layout and the kind of the
// last picture; at most four. Only channels of the current page draw.
struct TilePlan {
  std::array<TileDraw, 4> draws{};
  int count = 0;
  friend bool operator==(const TilePlan&, const TilePlan&) = default;
};
struct TileLayout {
  int layout = 4;  // 1..4
  int pageStart = 0;
  int channelCount = 16;
  int fieldLines = 240;
  std::uint32_t lastPictureFlags = 0;
};
TilePlan PlanChannelTiles(int channel, const TileLayout& layout, bool wovenReady);

// One stored channel.
struct ChannelPicture {
  std::vector<std::uint8_t> pixels;  // kChannelPictureBytes
  plat::PictureFormat format{};
  RecordTime time;
  std::uint32_t pictureFlags = 0;
  std::uint32_t frameState = 0;
};

// The per-channel store and the view-wide state of the picture step. The
// engine thread fills it under the lock; the view's painting reads it under
// the same lock.
class FramePictures {
 public:
  FramePictures(PlaybackControls& controls, EngineView& view);
  FramePictures(const FramePictures&) = delete;
  FramePictures& operator=(const FramePictures&) = delete;

  // Set before a thread starts: the part's channel count; the video
  // standard shown (PAL or NTSC).
  void SetChannelCount(int n) { channelCount_ = n; }
  void SetPal(bool pal) { pal_ = pal; }
  bool Pal() const { return pal_; }

  // Decodes and files one picture; 1 when it was filed, 0 when left out.
  int DecodeAndShowPicture(const CurrentRecord& record, bool firstRecord, FieldKind fieldKind,
                           std::span<const std::uint8_t> data);
  // Hands the tiles of a channel's picture to the view (skipped while
  // another draw runs).
  void DrawChannelTile(int channel);
  // The same for the view's painting, never skipped: a paint erased the
  // tiles it redraws, and the engine handing over another channel's tile
  // meanwhile must not leave one of them empty.
  void RedrawChannelTile(int channel);

  // The store, for the view's painting and for tests: read under Lock().
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }
  const ChannelPicture& Channel(int ch) const { return store_[std::size_t(ch)]; }
  std::uint16_t DrawnMask() const { return drawnMask_; }
  int LastDecodedChannel() const { return lastDecoded_; }
  void SetLastDecodedChannel(int ch) {
    auto lock = Lock();
    lastDecoded_ = ch;
  }
  std::uint32_t LastPictureFlags() const { return lastFlags_; }
  std::uint32_t LastChannelMask() const { return lastChannelMask_; }
  // Set by the view's painting while it draws a channel's tile.
  void SetDrawingBusy(int ch, bool busy) { busy_[std::size_t(ch)] = busy; }

  // The recorder kind of the last picture filed (the tile stretch trims by it).
  std::uint32_t LastModelCode() const { return lastModelCode_; }
  // Every picture zeroed (a change of picture kind); on the user-interface
  // thread, under the lock.
  void ClearPictures();
  // Pictures, formats, times and all picture-step state back to their start
  // (a new part or backup); only while no thread runs.
  void Reset();
  // The same but for the picture bytes, which keep what they held (36 MiB
  // not zeroed): for a caller that starts many short runs on one store.
  void ResetState();

  // The group format files its channel times here too: the tile overlays
  // and the export log read them from this store.
  void SetChannelTime(int channel, const RecordTime& time);

  // Export (the view's settings; the export itself is the view's).
  void SetExport(bool running, int channel, int width, int height);

 private:
  bool CopyWithoutCodeLines(ChannelPicture& dst, std::uint32_t modelCode);
  void HandTiles(int channel);
  void Export();

  PlaybackControls& controls_;
  EngineView& view_;
  mutable std::mutex mutex_;
  std::array<ChannelPicture, kStoreChannels> store_;
  std::array<std::atomic<bool>, kStoreChannels> busy_{};
  std::vector<std::uint8_t> decode_, field_;
  // Made with the store and used for every picture of the engine's thread.
  plat::J2kDecoder decoder_;
  plat::PictureFormat decoded_{};
  int fieldHeight_ = 0;
  std::uint16_t savedFirstField_ = kNoChannel;
  bool pal_ = false;
  int channelCount_ = 16;
  std::uint32_t lastChannelMask_ = 0, lastFlags_ = 0, lastModelCode_ = 0;
  std::uint16_t drawnMask_ = 0;
  int lastDecoded_ = 0;
  std::atomic<bool> tileGuard_{false};
  bool exportRunning_ = false;
  int exportChannel_ = -1, exportWidth_ = 0, exportHeight_ = 0;
  PictureRect exportCrop_;
  int exportSource_ = -1;  // the channel whose stored picture holds the export channel
  bool exportThis_ = false;
};

}  // namespace player
