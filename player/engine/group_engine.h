// The group engine: plays a group-format backup with two threads that hand
// groups over through two fixed load slots. The loader turns the play mode
// into group steps and reads groups into free slots; the display decodes the
// pictures of each filled slot (side by side, with helpers of its own),
// files them, feeds the export and paces the play, asking the loader for a
// jump when it falls behind. Neither thread touches a window: the view
// hears of everything through GroupView, whose calls only note or post.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/core/thread.h"
#include "platform/media/j2k.h"
#include "player/engine/engine_view.h"
#include "player/engine/group_format.h"
#include "player/engine/jpeg_decoder.h"
#include "player/engine/mapped_file_reader.h"

namespace player {

// The view as the group engine sees it. Every call may come from an engine
// thread (SetPlayMode also runs on the loader) and must only note or post.
class GroupView {
 public:
  virtual ~GroupView() = default;
  // The play mode changed: the view re-enables the old mode's button,
  // unlights its lamp, lights the new one's (ControlsForMode) and sets the
  // open button.
  virtual void PlayModeSet(int /*oldMode*/, int /*newMode*/) {}
  // A channel's picture of the group recorded at `time` was filed in the
  // store: draw its tile.
  virtual void PictureStored(int /*channel*/, const RecordTime& /*time*/) {}
  virtual void SliderMoved(int /*x*/) {}
  virtual void SetVideoStandard(bool /*pal*/) {}
  // A picture of the page start channel while an export runs, as stored:
  // rows bottom-up (the format's height positive), 24 bits.
  virtual void ExportFrame(int /*channel*/, const RecordTime& /*time*/, PictureRect /*crop*/, int /*fontSize*/,
                           std::span<const std::uint8_t> /*pixels*/, const plat::PictureFormat& /*format*/) {}
};

// A channel's last picture.
struct GroupChannelPicture {
  bool valid = false;
  std::vector<std::uint8_t> pixels;  // rows bottom-up, padded to 4 bytes; format.biSizeImage of them used
  plat::PictureFormat format{};
  int width = 0, height = 0;
  RecordTime time;
};

struct GroupEngineParams {
  PlaybackControls* controls = nullptr;  // speed and delay index, layout, page start
  GroupView* view = nullptr;
  CJpegDecoder* decoder = nullptr;
  int sliderWidth = 710;
  // How the threads sleep; empty: on the engine's wake event, so a stop
  // ends every sleep at once.
  std::function<void(int ms)> sleep;
  // Where the file lies on a CD-ROM: three extra groups are skipped when
  // late. Empty: asked of the file system.
  std::function<bool(const std::filesystem::path&)> onCdrom;
};

// True for a file on an ISO 9660 or UDF file system.
bool IsOnCdrom(const std::filesystem::path& path);

class GroupEngine {
 public:
  explicit GroupEngine(const GroupEngineParams& params);
  ~GroupEngine();
  GroupEngine(const GroupEngine&) = delete;
  GroupEngine& operator=(const GroupEngine&) = delete;

  // Opens a group file and starts both threads at "go to start" (the first
  // group is shown, then play stops); false, nothing open, when the file's
  // first or trailing header cannot be found.
  bool OpenGroupFile(const std::filesystem::path& path);
  // The same without the threads: tests drive the steps themselves, or
  // the view starts them once it is laid out for the file.
  bool OpenForSteps(const std::filesystem::path& path);
  void StartThreads();
  // Stops both threads, frees the slots and the decode buffer.
  void CloseGroupFile();
  bool IsOpen() const { return open_; }

  void SetPlayMode(int mode);
  int Mode() const { return mode_.load(); }
  // Play buttons 1011 to 1017.
  void GroupPlayControl(int id);
  // Slider released at `x` of `width`: seek there and show one group.
  void SeekToSliderPos(int x, int width);
  void SetPendingSeek(std::int64_t target);
  bool PendingSeek(std::int64_t* target = nullptr) const;

  // Export of the page start channel's pictures (the view's settings).
  void SetExport(bool running, int channel, int width, int height);

  // The steps, one at a time.
  int SeekGroup(bool backward);
  int LoadGroup();
  int StepGroups(int kind);
  void ShowLoadedGroup(int slot);
  // One pass of each thread's loop; false once the thread is to end.
  bool LoaderPass();
  bool DisplayPass();
  // The filled slot loaded first, or -1.
  int NextFilledSlot() const;
  bool SlotFilled(int slot) const { return slots_[std::size_t(slot)].filled.load(); }

  void StartDataLoad();
  void StopDataLoad();
  void StartDataDisplay();
  void StopDataDisplay();

  const GroupFileInfo& Info() const { return info_; }
  std::uint32_t ChannelsPresent() const { return present_.load(); }
  std::int64_t AverageGroupSize() const { return average_.load(); }
  std::int64_t CurrentHeaderPosition() const { return headerPos_.load(); }
  std::uint32_t Sequence() const { return sequence_.load(); }
  int ExtraSkip() const { return extraSkip_; }

  // The picture store: read under Lock().
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock(storeLock_); }
  const GroupChannelPicture& Channel(int ch) const { return store_[std::size_t(ch)]; }

 private:
  struct Slot {
    std::atomic<bool> filled{false};
    std::size_t bytes = 0;
    std::uint32_t loadMs = 0;
    std::uint64_t serial = 0;
    std::vector<std::uint8_t> data;
  };

  bool Prepare(const std::filesystem::path& path);
  void Sleep(int ms);
  bool SeekReader(std::int64_t offset);
  bool ReadBlock(std::array<std::uint8_t, kGroupHeaderBytes>& block);
  int FoundHeader(const std::array<std::uint8_t, kGroupHeaderBytes>& block);
  int ScanBackward(std::int64_t from, bool stopAtFirst);
  int RepeatUntilLoaded(bool backward, int tolerated);
  void UpdateGroupSlider();
  void StoreGroupPicture(int channel, const GroupHeader& header, int width, int height,
                         const plat::PictureFormat& format, std::vector<std::uint8_t>& pixels);
  void Pace(const Slot& slot, std::uint32_t startMs, std::int64_t intervalMs);
  void Release(Slot& slot);
  void StopThread(plat::WorkerThread& t, std::atomic<bool>& running, plat::Event& wake);

  GroupEngineParams p_;
  PlaybackControls& c_;
  GroupView& view_;
  CJpegDecoder& decoder_;
  CMappedFileReader reader_;
  GroupFileInfo info_;
  bool open_ = false;
  int extraSkip_ = 1;
  std::uint64_t fileSize_ = 0;

  std::atomic<int> mode_{kModeIdle};
  mutable std::mutex seekLock_;
  bool pending_ = false;
  std::int64_t pendingTarget_ = 0;

  // Loader state (the display reads the atomics).
  GroupHeader header_;
  std::atomic<std::int64_t> headerPos_{0};
  std::int64_t prevHeaderPos_ = 0;
  std::atomic<std::int64_t> readerPos_{0};
  std::atomic<std::uint32_t> present_{0};
  std::atomic<std::int64_t> average_{kStartGroupSize};
  std::uint64_t sectorSum_ = 0, groupCount_ = 0;
  std::uint32_t lastPayloadSectors_ = 0;
  std::uint64_t nextSerial_ = 1;
  int lastSlider_ = -1;
  std::array<Slot, 2> slots_;

  // Display state. The pictures of a group are decoded side by side, each
  // into a buffer of its own: by the display thread with the decoder it was
  // given, and by the crew's helpers, a decoder each.
  std::array<std::vector<std::uint8_t>, kGroupChannels> decoded_;
  plat::PartCrew crew_;
  std::vector<std::unique_ptr<CJpegDecoder>> helperDecoders_;
  std::atomic<std::uint32_t> sequence_{0};
  std::uint32_t prevSequence_ = 0;
  int standard_ = -1;  // 1 PAL, 0 NTSC, -1 not yet told
  std::mutex exportLock_;
  bool exportRunning_ = false;
  int exportChannel_ = 0, exportWidth_ = 0, exportHeight_ = 0;
  mutable std::mutex storeLock_;
  std::array<GroupChannelPicture, kGroupChannels> store_;

  std::atomic<bool> loaderRunning_{false}, displayRunning_{false};
  plat::Event loadEvent_, displayEvent_, slotFreed_;
  plat::Event stopSleep_{true, false};
  plat::WorkerThread loader_, display_;
};

}  // namespace player
