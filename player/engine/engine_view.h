// What the frame-stream engine shares with the player's view: the plain
// view fields the user-interface handlers write and the thread reads at each
// use (atomics here), the small values it hands over, and the interface it
// reaches the view through. The engine thread never touches a window: the
// view posts to itself from these calls, and asks its questions on the
// user-interface thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "player/engine/backup_files.h"  // RecordTime

namespace player {

// The frame-stream play state byte.
enum PlayState : std::uint8_t {
  kPlayPause = 0,
  kPlayForward = 1,
  kPlayBackward = 2,
  kPlayFastForward = 3,
  kPlayFastBackward = 4,
  kPlayGoToStart = 5,
  kPlayGoToEnd = 6,
  kPlayStepForward = 7,
  kPlayStepBack = 8,
  kPlaySeek = 9,
};

// Field kind of a record, from its picture sub-header.
enum FieldKind : std::uint8_t { kFirstField = 0, kSecondField = 1, kOtherField = 255 };

// A rectangle of picture pixels.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// One tile to draw: the tile of channel slot `tile`, from the stored picture
// of `pictureChannel`, the part `source` of it.
struct TileDraw {
  int tile = 0;
  int pictureChannel = 0;
  PictureRect source;
  friend bool operator==(const TileDraw&, const TileDraw&) = default;
};

// One audio block for the audio side: word-swapped, with the header's group
// count, lane mask and kind (0x8000 trailing a picture, 0xC000 audio-only).
struct AudioBlockRef {
  std::span<const std::uint8_t> block;
  std::uint32_t count = 0;
  std::uint32_t lanes = 0;
  std::uint32_t kind = 0;
};

// The view's fields the thread shares. The user-interface thread writes the
// play state, the change byte, the indexes, the seek position, the audio
// mode, the layout and the page; the thread writes the play state (through
// SetPlayState), the slider, the channels-seen mask and the field lines.
struct PlaybackControls {
  std::atomic<std::uint8_t> playState{kPlayPause};
  std::atomic<std::uint8_t> change{0};
  std::atomic<std::int32_t> delayIndex{1};    // 1..6
  std::atomic<std::int32_t> speedIndex{2};    // 0..6
  std::atomic<std::int32_t> seekPosition{0};  // slider pixel 0..710
  std::atomic<std::int32_t> run{0};
  std::atomic<bool> audioMode{false};
  std::atomic<std::int32_t> audioSkipIndex{0};  // the skip list's current entry, 0..10
  std::atomic<std::uint8_t> pageStart{0};
  std::atomic<std::int32_t> layout{4};  // 1..4
  std::atomic<std::uint32_t> channelsSeen{0};
  std::atomic<std::int32_t> fieldLines{240};
  std::atomic<std::int32_t> sliderPos{0};
  std::atomic<std::int32_t> waitFlag{0};  // set during the delay wait, read by the painting
};

// The view as the engine and the picture step see it. Every call but
// AskNextPart comes from the engine thread and must only note or post.
class EngineView {
 public:
  virtual ~EngineView() = default;

  // Pictures: a tile of the picture store is ready to draw; the quality of
  // the last picture; the record time of a channel's new picture; a change
  // of video standard.
  virtual void TileReady(const TileDraw& /*unused*/) {}
  virtual void QualityText(std::uint32_t /*pictureFlags*/) {}
  virtual void TimeText(int /*channel*/, const RecordTime& /*unused*/) {}
  virtual void SetVideoStandard(bool /*pal*/) {}
  // A 24-bit picture of the export channel while an export runs: `width` and
  // `height` are the picture's own, rows padded to four bytes; `crop` is the
  // channel's part of it.
  virtual void ExportFrame(int /*channel*/, const RecordTime& /*unused*/, PictureRect /*crop*/, int /*fontSize*/,
                           std::span<const std::uint8_t> /*pixels24*/, int /*width*/, int /*height*/) {}

  // Playback: the play state was set by the thread (the view stops a
  // running export on pause); the slider moved; the button sets.
  virtual void PlayStateSet(PlayState /*unused*/) {}
  virtual void SliderMoved(int /*x*/) {}
  virtual void ShowStartButtons() {}
  virtual void ShowEndButtons() {}
  virtual void EnableAudioControls(bool /*unused*/) {}
  virtual void EnableFileList() {}
  virtual void AudioBlock(const AudioBlockRef& /*unused*/) {}
  // A message for the user ("Can not read RQZ file. "); shown later on the
  // user-interface thread.
  virtual void ShowMessage(std::string_view /*unused*/) {}
  virtual void Trace(std::string_view /*unused*/) {}

  // At the end or start of a part: true when the user chose to open the
  // neighbouring part (the view then opens it and the thread ends). The
  // view asks on its own thread and answers within a bounded wait.
  virtual bool AskNextPart(PlayState /*unused*/) { return false; }
};

}  // namespace player
