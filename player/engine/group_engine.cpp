/*
 * Plays a group file with two threads that hand groups over through slots. The loader searches for
 * a header as the play mode asks, reads the payload into a free slot and marks it filled. The
 * display thread takes the oldest filled slot, decodes the pictures of the shown page, stores them
 * by channel, then exports or paces. Seeks go the other way: the controls or the pacing leave a
 * pending target, which the loader takes at its next search. Prepare comes before StartThreads,
 * and CloseGroupFile joins both threads before it closes the reader.
 */
#include "player/engine/group_engine.h"

#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/clock.h"

namespace player {
namespace {

constexpr long kIsoFsMagic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr int kLastStepTolerance = 19;
constexpr int kThreadJoinMs = 2500;

std::uint32_t Ticks() { return plat::GetTickCount(); }

}  // namespace

// Judges by the type of the file system that holds the path, so a mounted disc image counts too. A
// path that statfs cannot query counts as not on a disc.
bool IsOnCdrom(const std::filesystem::path& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  return long(fs.f_type) == kIsoFsMagic || long(fs.f_type) == kUdfMagic;
}

// Helpers beside the display thread: one a picture of a group but its own,
// within one fewer than the machine's cores.
unsigned GroupDecodeHelpers() {
  // hardware_concurrency may return 0; without the max, cores - 1 would wrap to a huge unsigned
  // number. Four cores allow at most 3 helpers, one core none.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(unsigned(kGroupChannels - 1), cores - 1);
}
// How long the display thread looks for the helpers' last pictures before
// it sleeps.
constexpr auto kGroupDecodeSpin = std::chrono::microseconds(1000);

GroupEngine::GroupEngine(const GroupEngineParams& params)
    : p_(params),
      c_(*params.controls),
      view_(*params.view),
      decoder_(*params.decoder),
      crew_(GroupDecodeHelpers(), kGroupDecodeSpin) {
  for (unsigned i = 0; i < crew_.Helpers(); ++i) helperDecoders_.push_back(std::make_unique<CJpegDecoder>());
}

// Both threads run on this object, so they must be joined before its members go.
GroupEngine::~GroupEngine() { CloseGroupFile(); }

// A sleep given in the parameters replaces the wait. Otherwise StopThread can cut it short through
// stopSleep_, so a long delay does not hold up closing.
void GroupEngine::Sleep(int ms) {
  if (ms <= 0) return;
  if (p_.sleep) return p_.sleep(ms);
  stopSleep_.Wait(ms);
}

// Resets the state for a new file and queues a move to its first group, but starts no thread. On
// failure the engine stays closed, since the earlier file is closed first.
bool GroupEngine::Prepare(const std::filesystem::path& path) {
  CloseGroupFile();
  const auto info = ParseGroupHeaders(path);
  if (!info || !reader_.OpenMapped(path)) return false;
  info_ = *info;
  fileSize_ = reader_.GetSize();
  // The buffers stay from file to file: only `bytes` of a slot are ever read,
  // and the decoder writes a whole picture before it is stored.
  for (Slot& s : slots_) {
    if (s.data.size() != kGroupSlotBytes) s.data.assign(kGroupSlotBytes, 0);
    s.filled = false;
    s.bytes = 0;
    s.loadMs = 0;
  }
  c_.speedIndex = 2;
  c_.delayIndex = 0;
  sequence_ = 0;
  prevSequence_ = 0;
  // Stands in for the average group size until the first loaded group gives a real one.
  average_ = kStartGroupSize;
  sectorSum_ = groupCount_ = 0;
  lastPayloadSectors_ = 0;
  present_ = 0;
  // No slider position is negative and no standard is -1, so the first header and the first shown
  // group are both reported to the view.
  lastSlider_ = -1;
  standard_ = -1;
  headerPos_ = 0;
  prevHeaderPos_ = 0;
  readerPos_ = 0;
  extraSkip_ = (p_.onCdrom ? p_.onCdrom(path) : IsOnCdrom(path)) ? 3 : 1;
  stopSleep_.Reset();
  // Set directly, so the view gets no PlayModeSet; StartThreads wakes the loader later.
  mode_ = kModeGoToStart;
  SetPendingSeek(std::int64_t(info_.firstHeader));
  open_ = true;
  return true;
}

bool GroupEngine::OpenForSteps(const std::filesystem::path& path) { return Prepare(path); }

bool GroupEngine::OpenGroupFile(const std::filesystem::path& path) {
  if (!Prepare(path)) return false;
  StartThreads();
  return true;
}

void GroupEngine::StartThreads() {
  StartDataDisplay();
  StartDataLoad();
  loadEvent_.Set();
}

void GroupEngine::CloseGroupFile() {
  StopDataLoad();
  StopDataDisplay();
  // Only after both joins: the loader reads through reader_ until its thread has ended.
  reader_.Close();
  {
    std::lock_guard lock(seekLock_);
    pending_ = false;
  }
  for (Slot& s : slots_) {
    s.filled = false;
    s.bytes = 0;
    s.loadMs = 0;
  }
  {
    std::lock_guard lock(exportLock_);
    exportRunning_ = false;
  }
  info_ = {};
  open_ = false;
  mode_ = kModeIdle;
}

// The exchange makes a repeated mode a no-op, with no wake and no call to the view. The view is
// called on the caller's thread, which is the loader's when LoaderPass stops playback.
void GroupEngine::SetPlayMode(int mode) {
  const int old = mode_.exchange(mode);
  if (old == mode) return;
  if (mode != kModeIdle && mode != kModeStop) loadEvent_.Set();
  view_.PlayModeSet(old, mode);
}

void GroupEngine::GroupPlayControl(int id) {
  const int mode = ModeForButton(id);
  if (mode == kModeGoToStart || mode == kModeGoToEnd) {
    // Passing through stop makes the second call a real change even when the same mode is already
    // set, as SetPlayMode ignores a repeat.
    SetPlayMode(kModeStop);
    Sleep(100);
    SetPlayMode(mode);
    Sleep(100);
  } else if (mode != 0) {
    SetPlayMode(mode);
  }
}

void GroupEngine::SeekToSliderPos(int x, int width) {
  // With x 150, width 600 and a data extent of 1000000 the target is 250000. It is queued before
  // the mode changes, so the woken loader finds it. A width of 0 still steps forward, from the
  // current place.
  if (width > 0) SetPendingSeek(std::int64_t(double(x) / double(width) * double(info_.dataExtent)));
  SetPlayMode(kModeStepForward);
}

void GroupEngine::SetPendingSeek(std::int64_t target) {
  // Flag and target change together under the lock; a newer request overwrites one not yet taken.
  std::lock_guard lock(seekLock_);
  pending_ = true;
  pendingTarget_ = target;
}

bool GroupEngine::PendingSeek(std::int64_t* target) const {
  std::lock_guard lock(seekLock_);
  if (target) *target = pendingTarget_;
  return pending_;
}

void GroupEngine::SetExport(bool running, int channel, int width, int height) {
  std::lock_guard lock(exportLock_);
  exportRunning_ = running;
  exportChannel_ = channel;
  exportWidth_ = width;
  exportHeight_ = height;
}

// --- the loader's steps -----------------------------------------------------

bool GroupEngine::SeekReader(std::int64_t offset) {
  const bool ok = offset >= 0 && reader_.Seek(kSeekBegin, offset);
  readerPos_ = std::int64_t(reader_.GetPosition());
  return ok;
}

bool GroupEngine::ReadBlock(std::array<std::uint8_t, kGroupHeaderBytes>& block) {
  const bool ok = reader_.Read(block.data(), block.size()) == block.size();
  readerPos_ = std::int64_t(reader_.GetPosition());
  return ok;
}

// Called right after a block was read, so headerPos_ marks the end of the header, not its start.
// present_ gathers the channels of the headers found since the file was opened.
int GroupEngine::FoundHeader(const std::array<std::uint8_t, kGroupHeaderBytes>& block) {
  const auto h = ParseGroupHeader(block);
  if (!h) return kGroupFailed;
  header_ = *h;
  present_ |= h->ChannelBits();
  prevHeaderPos_ = headerPos_;
  headerPos_ = readerPos_.load();
  UpdateGroupSlider();
  return kGroupOk;
}

// Reads blocks from `from` backward until one holds the magic; stops at
// the first header (not returned) or before the file's start.
int GroupEngine::ScanBackward(std::int64_t from, bool stopAtFirst) {
  std::array<std::uint8_t, kGroupHeaderBytes> block{};
  for (std::int64_t at = from;; at -= std::int64_t(kGroupHeaderBytes)) {
    if (stopAtFirst && at <= std::int64_t(info_.firstHeader)) return kGroupAtStart;
    // Without stopAtFirst the scan still ends at the file's start, because SeekReader refuses a
    // negative offset.
    if (!SeekReader(at) || !ReadBlock(block)) return kGroupFailed;
    if (IsGroupHeader(block)) return FoundHeader(block);
  }
}

// Leaves the reader just behind the header it finds, where LoadGroup expects the payload to begin.
int GroupEngine::SeekGroup(bool backward) {
  std::int64_t target = 0;
  bool pending = false;
  {
    std::lock_guard lock(seekLock_);
    // The swap takes the request and clears it in one step, so each is used once and a target set
    // meanwhile waits for the next search.
    std::swap(pending, pending_);
    target = pendingTarget_;
  }
  if (pending) {
    if (!SeekReader(target)) return kGroupFailed;
    prevHeaderPos_ = 0;
    headerPos_ = readerPos_.load();
    // Zero sends a backward search after a seek down the block-by-block path below, as the last
    // group's size says nothing about the new place.
    lastPayloadSectors_ = 0;
  }
  // Headers are looked for on 512-byte boundaries, so the position is rounded down: 250000 becomes
  // 249856.
  const std::int64_t aligned = readerPos_ & ~std::int64_t(511);
  if (!SeekReader(aligned)) return kGroupFailed;
  std::array<std::uint8_t, kGroupHeaderBytes> block{};
  if (!backward) {
    for (;;) {
      if (readerPos_ >= std::int64_t(info_.lastHeader)) return kGroupAtEnd;
      if (!ReadBlock(block)) return kGroupFailed;
      if (IsGroupHeader(block)) return FoundHeader(block);
    }
  }
  // After a group of 1 to 127 payload sectors the search first jumps back by the average group
  // size, then scans backward from there.
  if (lastPayloadSectors_ >= 1 && lastPayloadSectors_ <= 127) {
    const std::int64_t from = headerPos_ - average_;
    if (from < 0) return kGroupFailed;
    return ScanBackward(from & ~std::int64_t(511), false);
  }
  // The block before the current group's header; after a seek, the block
  // before its target.
  const std::int64_t from = pending ? aligned - 512 : ((headerPos_ - 512) & ~std::int64_t(511)) - 512;
  return ScanBackward(from, true);
}

// Needs header_ and the reader position as SeekGroup left them. A failed load leaves the slot
// unfilled, so it is simply used again.
int GroupEngine::LoadGroup() {
  Slot* slot = nullptr;
  while (!slot) {
    for (Slot& s : slots_)
      if (!s.filled.load(std::memory_order_acquire)) {
        slot = &s;
        break;
      }
    if (slot) break;
    // With both threads stopping, a slot may never come free; this check lets the loader leave.
    if (!loaderRunning_.load()) return kGroupStopped;
    slotFreed_.Wait(5);
  }
  const std::uint32_t start = Ticks();
  std::memcpy(slot->data.data(), header_.raw.data(), kGroupHeaderBytes);
  const std::uint64_t payload = header_.PayloadBytes();
  // Checked before the read, which would otherwise run past the slot's buffer.
  if (payload > kMaxGroupPayload) return kGroupFailed;
  if (reader_.Read(slot->data.data() + kGroupHeaderBytes, std::size_t(payload)) != payload) {
    readerPos_ = std::int64_t(reader_.GetPosition());
    return kGroupFailed;
  }
  readerPos_ = std::int64_t(reader_.GetPosition());
  slot->bytes = kGroupHeaderBytes + std::size_t(payload);
  lastPayloadSectors_ = std::uint32_t(payload / 512);
  sectorSum_ += lastPayloadSectors_ + 1;
  ++groupCount_;
  // Each group counts its payload sectors plus one for the header: payloads of 10 and 12 sectors
  // give 24 / 2 * 512 = 6144 bytes.
  average_ = std::int64_t(sectorSum_ / groupCount_ * 512);
  slot->loadMs = Ticks() - start;
  slot->serial = nextSerial_++;
  // Must come last: the release store publishes the data, size, time and serial written above to
  // the display thread, which reads them after its acquire load.
  slot->filled.store(true, std::memory_order_release);
  displayEvent_.Set();
  return kGroupOk;
}

// Each failed load moves on to the next header in the same direction. A negative limit retries
// until the search itself fails; a limit of 19 gives up at the 20th failed load.
int GroupEngine::RepeatUntilLoaded(bool backward, int tolerated) {
  for (int failures = 0;;) {
    if (SeekGroup(backward) != kGroupOk) return kGroupFailed;
    const int r = LoadGroup();
    if (r != kGroupFailed) return r;
    if (tolerated >= 0 && ++failures > tolerated) return kGroupFailed;
  }
}

int GroupEngine::StepGroups(int kind) {
  switch (kind) {
    case kStepNext: return SeekGroup(false) == kGroupOk ? LoadGroup() : kGroupFailed;
    case kStepPrevious: {
      const int r = SeekGroup(true);
      if (r == kGroupOk) return LoadGroup();
      return r == kGroupAtStart ? kGroupAtStart : kGroupFailed;
    }
    case kStepFirst: SetPendingSeek(std::int64_t(info_.firstHeader)); return RepeatUntilLoaded(false, -1);
    case kStepLast: SetPendingSeek(std::int64_t(info_.lastHeader)); return RepeatUntilLoaded(true, kLastStepTolerance);
    default: return kGroupFailed;
  }
}

void GroupEngine::UpdateGroupSlider() {
  if (info_.dataExtent <= 0) return;
  // Uses the position behind the header: 250000 of 1000000 on a slider 600 wide gives 150. The
  // view hears only of changes.
  const int x = int(double(headerPos_) / double(info_.dataExtent) * double(p_.sliderWidth));
  if (x == lastSlider_) return;
  lastSlider_ = x;
  view_.SliderMoved(x);
}

bool GroupEngine::LoaderPass() {
  if (!open_) return false;
  const int mode = Mode();
  if (mode == kModeIdle || mode == kModeStop) {
    loadEvent_.Wait(5);
    return true;
  }
  const int r = StepGroups(StepKindFor(mode));
  // The loader is being stopped, so the play mode is left alone and the thread's own loop
  // condition ends it.
  if (r == kGroupStopped) return true;
  if (r != kGroupOk) {
    SetPlayMode(kModeStop);
    Sleep(5);
  } else if (mode >= kModeGoToStart) {
    Sleep(100);
    SetPlayMode(kModeStop);
  } else {
    const int delay = std::clamp(c_.delayIndex.load(), 0, int(kGroupDelayMs.size()) - 1);
    Sleep(kGroupDelayMs[std::size_t(delay)]);
  }
  return true;
}

// --- the display's steps ----------------------------------------------------

int GroupEngine::NextFilledSlot() const {
  int best = -1;
  for (int i = 0; i < int(slots_.size()); ++i) {
    const Slot& s = slots_[std::size_t(i)];
    // The lowest serial is the group loaded first, which keeps groups in load order whichever slot
    // they sit in.
    if (s.filled.load(std::memory_order_acquire) && (best < 0 || s.serial < slots_[std::size_t(best)].serial)) best = i;
  }
  return best;
}

void GroupEngine::Release(Slot& slot) {
  slot.bytes = 0;
  slot.loadMs = 0;
  // From here the loader may refill the slot, so the display thread must not touch it afterwards.
  slot.filled.store(false, std::memory_order_release);
  slotFreed_.Set();
}

void GroupEngine::StoreGroupPicture(int channel, const GroupHeader& header, int width, int height,
                                    const plat::PictureFormat& format, std::vector<std::uint8_t>& pixels) {
  {
    // The decoded picture changes places with the channel's last one: no
    // copy, and the decode buffer keeps its size.
    auto lock = Lock();
    GroupChannelPicture& pic = store_[std::size_t(channel)];
    // Sizes are matched before the swap, so the caller gets back a buffer as large as the one it
    // gave.
    if (pic.pixels.size() != pixels.size()) pic.pixels.assign(pixels.size(), 0);
    pic.pixels.swap(pixels);
    pic.format = format;
    pic.width = width;
    pic.height = height;
    pic.time = header.time;
    pic.valid = true;
  }
  // Called with the picture lock already released, so the view may take it here.
  view_.PictureStored(channel, header.time);
}

void GroupEngine::ShowLoadedGroup(int index) {
  Slot& slot = slots_[std::size_t(index)];
  const std::uint32_t start = Ticks();
  const std::span<const std::uint8_t> bytes(slot.data.data(), std::min(slot.bytes, slot.data.size()));
  const auto header = ParseGroupHeader(bytes);
  if (!header) return Release(slot);
  const int layout = std::clamp(c_.layout.load(), 1, 4);
  const int first = c_.pageStart.load();
  const int tiles = TilesOfLayout(layout);
  struct Shown {
    GroupPicture pic;
    bool ok = false;
    int width = 0, height = 0;
    plat::PictureFormat format{};
  };
  std::array<Shown, kGroupChannels> shown;
  unsigned n = 0;
  for (const GroupPicture& pic : ListGroupPictures(*header, bytes))
    if (pic.channel >= first && pic.channel < first + tiles && n < shown.size()) shown[n++].pic = pic;
  // A buffer is made the first time a group has that many pictures to show.
  for (unsigned k = 0; k < n; ++k)
    if (decoded_[k].size() != kGroupDecodeBytes) decoded_[k].assign(kGroupDecodeBytes, 0);
  // Each job writes only its own shown and decoded_ entries, and each worker has its own decoder.
  // The compressed bytes still lie in the slot, so it is released only after this.
  crew_.Run(n, [&](unsigned k, unsigned worker) {
    Shown& s = shown[k];
    CJpegDecoder& d = worker == 0 ? decoder_ : *helperDecoders_[worker - 1];
    s.ok = d.Decode(bytes.subspan(s.pic.offset, s.pic.length), decoded_[k], s.width, s.height, s.format);
  });
  // Filed in the order the group holds them; a refused picture leaves the
  // channel's last one as it was.
  bool any = false;
  int width = 0, height = 0;
  for (unsigned k = 0; k < n; ++k) {
    Shown& s = shown[k];
    if (!s.ok) continue;
    StoreGroupPicture(s.pic.channel, *header, s.width, s.height, s.format, decoded_[k]);
    any = true;
    width = s.width;
    height = s.height;
  }
  // Nothing was decoded, so the group is dropped without pacing and the sequence numbers stay
  // those of the last shown group.
  if (!any) return Release(slot);
  prevSequence_ = sequence_;
  sequence_ = header->sequence;
  const int pal = IsPalLines(height) ? 1 : 0;
  if (pal != standard_) {
    standard_ = pal;
    view_.SetVideoStandard(pal != 0);
  }
  const int interval = FrameInterval(height, sequence_, prevSequence_);
  bool exporting = false;
  int exportChannel = 0, exportWidth = 0;
  {
    // The settings are copied so that exportLock_ is not held while the view writes the frame.
    std::lock_guard lock(exportLock_);
    exporting = exportRunning_;
    exportChannel = exportChannel_;
    exportWidth = exportWidth_;
  }
  // Export takes the place of pacing, so no pacing sleep or skip applies to it.
  if (exporting) {
    const int fontSize = exportWidth > 360 ? 25 : 20;
    // Held through ExportFrame, which is handed the stored pixels; a view that took the same lock
    // inside that call would deadlock.
    auto lock = Lock();
    const GroupChannelPicture& pic = store_[std::size_t(std::clamp(first, 0, kGroupChannels - 1))];
    if (pic.valid)
      view_.ExportFrame(exportChannel, header->time, {0, 0, width, height}, fontSize, pic.pixels, pic.format);
  } else {
    Pace(slot, start, interval);
  }
  Release(slot);
}

void GroupEngine::Pace(const Slot& slot, std::uint32_t startMs, std::int64_t intervalMs) {
  PaceInput in;
  in.mode = Mode();
  in.speedIndex = c_.speedIndex.load();
  // Loading time counts too: 12 ms to load and 20 ms to show make 32. The unsigned subtraction
  // stays right when the tick count wraps: from 4294967290 to 4 is 10 ms.
  in.elapsedMs = std::int64_t(std::uint32_t(Ticks() - startMs)) + slot.loadMs;
  in.intervalMs = intervalMs;
  in.tiles = TilesOfLayout(c_.layout.load());
  in.extraSkip = extraSkip_;
  in.averageGroup = average_;
  in.position = readerPos_;
  in.fileSize = std::int64_t(fileSize_);
  const PaceStep step = PaceGroup(in);
  // The loader takes this target at its next search, which is how pacing skips through the file.
  if (step.seek) SetPendingSeek(step.target);
  Sleep(step.sleepMs);
}

bool GroupEngine::DisplayPass() {
  while (!displayEvent_.Wait(5))
    if (!displayRunning_.load()) return false;
  int slot = NextFilledSlot();
  while (slot < 0) {
    // StopThread sets the same event without filling a slot, so the flag is checked again here.
    if (!displayRunning_.load()) return false;
    std::this_thread::yield();
    slot = NextFilledSlot();
  }
  ShowLoadedGroup(slot);
  // The other slot may be filled already: look again without waiting.
  if (NextFilledSlot() >= 0) displayEvent_.Set();
  Sleep(1);
  return displayRunning_.load();
}

// --- threads ----------------------------------------------------------------

void GroupEngine::StopThread(plat::WorkerThread& t, std::atomic<bool>& running, plat::Event& wake) {
  if (!t.IsRunning()) return;
  // The flag is cleared before the events are set, so a thread that wakes sees it and leaves
  // instead of waiting again.
  running = false;
  stopSleep_.Set();
  wake.Set();
  slotFreed_.Set();
  if (!t.Join(kThreadJoinMs)) t.Join(-1);
  // Restored after the join; left set, it would cut short the sleeps of a thread started later.
  stopSleep_.Reset();
}

void GroupEngine::StartDataLoad() {
  // Joins an earlier loader first, so two never share the reader.
  StopDataLoad();
  loaderRunning_ = true;
  loader_.Start([this] {
    while (loaderRunning_.load() && LoaderPass()) {}
  });
}

void GroupEngine::StopDataLoad() { StopThread(loader_, loaderRunning_, loadEvent_); }

void GroupEngine::StartDataDisplay() {
  StopDataDisplay();
  displayRunning_ = true;
  display_.Start([this] {
    while (displayRunning_.load() && DisplayPass()) {}
  });
}

void GroupEngine::StopDataDisplay() { StopThread(display_, displayRunning_, displayEvent_); }

}  // namespace player
