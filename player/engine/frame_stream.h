// The frame-stream engine: plays one part file of a frame-stream backup on
// a worker thread, record by record, obeying the view's play state, pacing
// the pictures on the monotonic clock and asking for the neighbouring part
// at either end. The pure steps (record header, move arithmetic, pacing
// arithmetic) are separate functions so they are tested as tables.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/thread.h"
#include "player/engine/backup_files.h"
#include "player/engine/engine_view.h"
#include "player/engine/frame_stream_source.h"
#include "player/engine/mapped_file_reader.h"

namespace player {

class FramePictures;

// Where records start, signed as the engine's positions are.
constexpr std::int64_t kRecordStart = std::int64_t(kRecordAreaStart);
constexpr std::int64_t kEndBackOff = 65536;  // pausing at the end stands this far before it
constexpr std::uint32_t kMaxRecordSectors = 101;
constexpr std::size_t kWorkBufferBytes = 65536;
constexpr std::size_t kSubHeaderBytes = 16;
constexpr std::size_t kRecordAudioBytes = 1024;
constexpr int kSliderRange = 710;

constexpr std::array<int, 7> kFastForwardAdvance = {-4, -2, 0, 2, 4, 8, 16};
constexpr std::array<int, 7> kFastBackwardStep = {-5, -3, 0, 3, 5, 9, 17};
// Extra fields per record by delay index 1..6 (index 0 reads as 1).
constexpr std::array<int, 7> kDelayExtraFields = {0, 0, 2, 4, 8, 16, 32};

constexpr std::uint32_t kAudioTrailing = 0x8000;
constexpr std::uint32_t kAudioOnly = 0xC000;

inline constexpr std::string_view kCannotReadFile = "Can not read RQZ file. ";
inline constexpr std::string_view kCannotReadSubHeader = "Can not read 202 Header. ";

// The copy of the current record that the picture step and the painting read.
struct CurrentRecord {
  std::uint32_t marker = 0;
  std::uint32_t modelCode = 0;
  std::uint32_t frameInterval = 0;
  std::uint64_t prevSector = 0, sector = 0;
  std::uint32_t pictureLength = 0;  // without the audio part it includes
  std::uint32_t recordSectors = 0;
  std::uint32_t groupSize = 0;
  std::uint32_t channel = 0;
  RecordTime time;
  std::uint32_t pictureFlags = 0;
  std::uint32_t channelMask = 0;
  std::uint32_t videoStandard = 0;
  std::array<std::uint32_t, 5> words184{};  // +184..+200 as stored
  std::array<std::uint32_t, 4> words136{};  // +136..+148 as stored
  std::uint32_t audioDescriptor = 0, audioSequence = 0, audioLaneMask = 0;
  double fieldMs = 20.0;  // 16.6666 for NTSC
};

// Reads a 512-byte record header into `out`; false when fewer bytes are there.
bool ParseRecordHeader(std::span<const std::uint8_t> header, CurrentRecord& out);

// The channels a picture covers: 1 (single), 3 (two side by side) or 0xF
// (quad) from bit 0 before bit 1 of its flags.
std::uint32_t PictureChannelSpan(std::uint32_t pictureFlags);
// The span shifted to the picture's channel; 0 for a channel byte of 16 or
// more, which names no channel.
std::uint32_t SeenChannelBits(std::uint32_t channel, std::uint32_t pictureFlags);
// Group size as the engine paces it: 0 and 1 count as 2.
int EffectiveGroupSize(std::uint32_t groupSizeByte);
// Fast forward advances four times as fast on 8- and 16-channel recorders
// of generations 1 and 3.
bool FastForwardFourfold(std::uint32_t modelCode);

// File positions. Signed: a step before the file's start stays visible as
// a negative position, which counts as having left the part.
std::int64_t SliderSeekPosition(std::int32_t seekPos, std::int64_t last);
int SliderFromPosition(std::int64_t u, std::int64_t last);
// The previous record's header by the sector links, or -1 without links.
std::int64_t PreviousRecordByLinks(std::int64_t headerPos, std::uint64_t prevSector, std::uint64_t ownSector);
std::int64_t BackwardStepPosition(std::int64_t headerPos, std::int64_t u, std::uint64_t prevSector,
                                  std::uint64_t ownSector);
std::int64_t StepBackPosition(std::int64_t headerPos, std::uint64_t prevSector, std::uint64_t ownSector,
                              std::uint32_t pictureLength);
// Bytes of whole groups a late thread skips: `lateMs` late at `fps`, groups
// of `groupSize` records of `sectorsMinusOne` + 1 sectors.
std::int64_t LateSkipBytes(double lateMs, double msPerRecord, int groupSize, std::uint32_t sectorsMinusOne);
// Where the end-of-codestream pair FF D9 starts in the body, searching from
// 32 bytes before the picture's length; -1 when it is not there.
std::ptrdiff_t FindCodestreamEnd(std::span<const std::uint8_t> body, std::uint32_t pictureLength);

// Elapsed seconds from the performance counter plus a base.
class PlayStopwatch {
 public:
  PlayStopwatch();
  void Restart(double base);
  double Elapsed() const;

 private:
  std::int64_t frequency_ = 0, start_ = 0;
  bool running_ = false;
  double base_ = 0;
};

// What the view fills before each start.
struct PlaybackThreadParams {
  PlaybackControls* controls = nullptr;
  std::int64_t lastRecordOffset = 0;
  int channelCount = 16;
  std::string path;
  EngineView* view = nullptr;
  FramePictures* pictures = nullptr;
  FrameSource* source = nullptr;
  // How the thread sleeps; empty: on the thread's wake event.
  std::function<void(int ms)> sleep;
};

// The thread's body, one pass of its main loop at a time, so tests can
// drive it on their own thread with a manual clock.
class FrameStreamEngine {
 public:
  enum Stage { kReadHeader = 0, kReadBody = 1, kPaceAndMove = 100, kRestartTiming = 1000 };

  explicit FrameStreamEngine(const PlaybackThreadParams& params);
  // Thread start: position from the source, the file list enabled.
  void Begin();
  // One pass; false when the thread ends.
  bool Pass();
  // Thread end: the work buffer released, the source unmapped.
  void End();
  // Begin, passes while the run flag is set, End.
  int Run();

  Stage CurrentStage() const { return stage_; }
  std::int64_t Position() const { return u_; }
  const CurrentRecord& Record() const { return record_; }

 private:
  void SetPlayState(PlayState s);
  PlayState State() const { return PlayState(c_.playState.load()); }
  void Sleep(int ms);
  bool Ask();
  void SeekSource(std::int64_t pos);
  bool ReadHeader();
  bool ReadBody();
  bool HandOver(std::span<const std::uint8_t> body);
  bool MoveStep();
  bool PaceAndMove();
  void Pace(PlayState st);
  void DelayWait();
  void SeekFromSlider();

  PlaybackThreadParams p_;
  PlaybackControls& c_;
  EngineView& view_;
  FrameSource& src_;
  std::vector<std::uint8_t> work_;
  CurrentRecord record_;
  Stage stage_ = kRestartTiming;
  std::int64_t u_ = 0, headerPos_ = 0, last_ = 0;
  int s_ = 2, x_ = 0;
  std::uint32_t lenMinus1_ = 0;
  FieldKind fieldKind_ = kOtherField;
  bool firstRecord_ = true;
  int fps_ = 60;
  double d_ = 0;
  std::int32_t audioKind_ = -1;
  std::uint32_t audioCount_ = 0, laneMask_ = 0, lastAudioSeq_ = 0;
  bool playAudio_ = false;
  int skipCountdown_ = 0;
  double budget_ = 0, delayTarget_ = 0, lastElapsed_ = 0;
  PlayStopwatch a_, b_, c2_;
  bool restart_ = false;
  int bodyRetries_ = 0;
};

// Starts and stops the engine thread.
class FrameStreamThread {
 public:
  FrameStreamThread() = default;
  ~FrameStreamThread();
  FrameStreamThread(const FrameStreamThread&) = delete;
  FrameStreamThread& operator=(const FrameStreamThread&) = delete;

  // Sets the run flag and starts the thread; false when one still runs.
  bool StartPlayback(PlaybackThreadParams params);
  // Clears the run flag, wakes the thread and joins it within `ms`; false
  // when it did not end in time.
  bool StopPlayback(int ms = 5000);
  bool IsRunning() const { return worker_.IsRunning(); }

 private:
  plat::WorkerThread worker_;
  plat::Event wake_{true, false};  // stays set from a stop until the next start
  PlaybackControls* controls_ = nullptr;
};

}  // namespace player
