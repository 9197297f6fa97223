/*
 * Turns a run of 512-byte sectors into paced pictures and sound through a small state machine. Run
 * calls Begin, which allocates the buffer that the reads need, then Pass until it returns false or
 * the run flag drops, then End. A usual round reads a header, reads and hands over the body, picks
 * the next position for the play state, then waits and seeks there. The view steers through shared
 * atomics (play state, speed, delay, slider), which the thread also writes back. u_ is the wanted
 * file position, and x_ counts records within a group of s_, so pacing and pausing fall on group
 * boundaries.
 */
#include "player/engine/frame_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "player/engine/frame_pictures.h"
#include "viewer/common/frame_record.h"

namespace player {

namespace {

constexpr std::int64_t kSector = 512;
// Positions beyond this are no place in any file; arithmetic saturates here.
constexpr std::int64_t kFarAway = std::int64_t(1) << 52;

// Bounds the value before the cast, since converting an out-of-range double to an integer is
// undefined.
std::int64_t Clamp64(double v) {
  if (!(v > -double(kFarAway))) return -kFarAway;  // also NaN
  if (v > double(kFarAway)) return kFarAway;
  return std::int64_t(v);
}

// Rounds towards minus infinity, so a position before the file stays negative: 1000 gives 512, and
// -1 gives -512 rather than 0.
std::int64_t RoundDownToSector(std::int64_t v) {
  return v >= 0 ? v - v % kSector : -((-v + kSector - 1) / kSector) * kSector;
}

bool IsForward(PlayState s) { return s == kPlayForward || s == kPlayFastForward; }
bool IsBackward(PlayState s) { return s == kPlayBackward || s == kPlayFastBackward; }
// Depends on the enum order: the range test takes every state from kPlayForward to
// kPlayFastBackward.
bool IsMoving(PlayState s) { return s >= kPlayForward && s <= kPlayFastBackward; }
bool IsStep(PlayState s) { return s == kPlayStepForward || s == kPlayStepBack; }

// Keeps values set by the view inside the lookup tables they index.
int IndexOf(std::int32_t v, int lo, int hi) { return std::clamp(int(v), lo, hi); }

}  // namespace

// On failure `out` is left untouched. The word arrays come from the raw bytes, the other fields
// from the parsed header.
bool ParseRecordHeader(std::span<const std::uint8_t> header, CurrentRecord& out) {
  viewer::FrameRecordHeader h;
  if (!viewer::ParseFrameRecordHeader(header, h)) return false;
  out.marker = h.marker;
  out.modelCode = h.modelCode;
  out.frameInterval = h.frameInterval;
  out.prevSector = h.PrevSector();
  out.sector = h.Sector();
  out.pictureLength = viewer::PictureLengthWithoutAudio(h);
  out.recordSectors = h.recordSectors;
  out.groupSize = h.groupSize & 0xFFu;
  out.channel = h.channel;
  out.time = ReadRecordTime(h);
  out.pictureFlags = h.pictureFlags;
  out.channelMask = h.channelMask;
  out.videoStandard = h.videoStandard;
  for (std::size_t i = 0; i < out.words184.size(); ++i) out.words184[i] = plat::ReadLe32At(header, 184 + 4 * i);
  for (std::size_t i = 0; i < out.words136.size(); ++i) out.words136[i] = plat::ReadLe32At(header, 136 + 4 * i);
  out.audioDescriptor = h.audioDescriptor;
  out.audioSequence = h.audioSequence;
  out.audioLaneMask = h.audioLaneMask;
  out.fieldMs = h.videoStandard == viewer::kVideoStandardNtsc ? 16.6666 : 20.0;
  return true;
}

std::uint32_t PictureChannelSpan(std::uint32_t flags) {
  if (flags & viewer::kPictureFlagPair) return 0x3;
  if (flags & viewer::kPictureFlagQuad) return 0xF;
  return 0x1;
}

// The guard also keeps the shift in range. Bits above 15 are not trimmed: a quad at channel 14
// gives 0x3C000.
std::uint32_t SeenChannelBits(std::uint32_t channel, std::uint32_t flags) {
  if (channel >= 16) return 0;
  return PictureChannelSpan(flags) << channel;
}

// The result is at least 2, so the engine can divide by it and take remainders.
int EffectiveGroupSize(std::uint32_t groupSizeByte) {
  const int s = int(groupSizeByte & 0xFFu);
  return s <= 1 ? 2 : s;
}

bool FastForwardFourfold(std::uint32_t m) {
  return m == viewer::kDvrModelGen1Ch8 || m == viewer::kDvrModelGen1Ch16 || m == viewer::kDvrModelGen3Ch8 ||
         m == viewer::kDvrModelGen3Ch16;
}

// Maps the slider onto the span from kRecordStart to `last`: 355 of 710 lands halfway, then drops
// to the sector boundary. A `last` before the record start counts as an empty span.
std::int64_t SliderSeekPosition(std::int32_t seekPos, std::int64_t last) {
  const double span = double(std::max<std::int64_t>(last - kRecordStart, 0));
  const double pos = double(std::clamp(seekPos, 0, kSliderRange));
  return RoundDownToSector(Clamp64(pos * span / kSliderRange + double(kRecordStart)));
}

// Works in whole percent of `last`, counted from byte 0: with last 1,000,000 and u 255,000, 25
// percent times 7.1 gives 177. A `last` under 100 bytes gives 0 instead of a division by zero.
int SliderFromPosition(std::int64_t u, std::int64_t last) {
  const std::int64_t per = last / 100;
  if (per <= 0 || u <= 0) return 0;
  return std::clamp(int(std::min<std::int64_t>(u / per, 1000) * 7.1), 0, kSliderRange);
}

// Only the distance between the links counts, applied to where the header was really found: header
// at 102400, own 200 and prev 190 give 102400 - 10 * 512 = 97280.
std::int64_t PreviousRecordByLinks(std::int64_t headerPos, std::uint64_t prev, std::uint64_t own) {
  if (prev == 0 || own == 0) return -1;
  // Links further apart than any file point outside the part.
  const std::uint64_t apart = prev > own ? prev - own : own - prev;
  // Checked before multiplying, so the product cannot overflow. The saturated result lies outside
  // the part, and the caller's range test catches it.
  if (apart >= std::uint64_t(kFarAway / kSector)) return prev > own ? kFarAway : -kFarAway;
  const std::int64_t delta = std::int64_t(apart) * kSector;
  return prev > own ? headerPos + delta : headerPos - delta;
}

// Without links it goes back 128 KiB from `u`, which need not hit a header; ReadHeader then
// searches forward for the next marker.
std::int64_t BackwardStepPosition(std::int64_t headerPos, std::int64_t u, std::uint64_t prev, std::uint64_t own) {
  if (prev != 0 && own != 0) return PreviousRecordByLinks(headerPos, prev, own);
  return RoundDownToSector(u - 131072);
}

std::int64_t StepBackPosition(std::int64_t headerPos, std::uint64_t prev, std::uint64_t own,
                              std::uint32_t pictureLength) {
  std::int64_t u;
  if (own != 0 && own >= prev) {
    u = headerPos - std::int64_t(std::min<std::uint64_t>(own - prev, kFarAway / kSector)) * kSector;
  } else {
    // With no usable link the distance is estimated from the picture's size: length 10000 gives
    // 19999, cut to 19968 (39 sectors). Length 0 gives -1, so the position stays at the header.
    const std::int64_t back = 2 * std::int64_t(pictureLength) - 1;
    u = headerPos - (back > 0 ? back - back % kSector : 0);
  }
  // A step back never leaves the part's start.
  return std::max(u, kRecordStart);
}

// Integer division drops partial groups. 2000 ms late at 16 ms a record is 125 records, or 62
// groups of 2; with sectorsMinusOne 40 that skips 62 * 2 * 40 * 512 = 2,539,520 bytes. Under 1 ms,
// or with NaN, nothing is skipped.
std::int64_t LateSkipBytes(double lateMs, double msPerRecord, int groupSize, std::uint32_t sectorsMinusOne) {
  const double ms = std::fabs(lateMs);
  const std::int64_t per = std::int64_t(msPerRecord);
  if (!(ms >= 1) || per <= 0 || groupSize <= 0) return 0;
  const std::int64_t late = Clamp64(ms);
  const std::int64_t groups = late / per / groupSize;
  const double bytes = double(groups) * groupSize * double(sectorsMinusOne) * kSector;
  return Clamp64(bytes);
}

// A length so large that the search starts past the body gives -1 without reading anything.
std::ptrdiff_t FindCodestreamEnd(std::span<const std::uint8_t> body, std::uint32_t pictureLength) {
  const std::size_t from = pictureLength > 32 ? pictureLength - 32 : 0;
  for (std::size_t i = from; i + 1 < body.size(); ++i)
    if (body[i] == 0xFF && body[i + 1] == 0xD9) return std::ptrdiff_t(i);
  return -1;
}

PlayStopwatch::PlayStopwatch() : frequency_(plat::QueryPerformanceFrequency()) {}

void PlayStopwatch::Restart(double base) {
  start_ = plat::QueryPerformanceCounter();
  base_ = base;
  running_ = true;
}

// A watch that was never started reads its base of 0, so c2_ costs nothing before the first
// DelayWait.
double PlayStopwatch::Elapsed() const {
  if (!running_ || frequency_ <= 0) return base_;
  return double(plat::QueryPerformanceCounter() - start_) / double(frequency_) + base_;
}

FrameStreamEngine::FrameStreamEngine(const PlaybackThreadParams& params)
    : p_(params), c_(*params.controls), view_(*params.view), src_(*params.source) {}

// The start position is wherever the source already stands, so it has to be seeked before the
// thread starts.
void FrameStreamEngine::Begin() {
  work_.assign(kWorkBufferBytes, 0);
  delayTarget_ = 0;
  firstRecord_ = true;
  restart_ = false;
  stage_ = kRestartTiming;
  lastAudioSeq_ = 0;
  skipCountdown_ = 0;
  audioKind_ = -1;
  u_ = std::int64_t(src_.Position());
  last_ = p_.lastRecordOffset;
  view_.EnableFileList();
}

void FrameStreamEngine::End() {
  work_.clear();
  work_.shrink_to_fit();
  src_.Unmap();
}

int FrameStreamEngine::Run() {
  Begin();
  while (c_.run.load() && Pass()) {}
  End();
  return 0;
}

// Raising `change` makes PaceAndMove route the next round through kRestartTiming, so the new state
// does not inherit old lateness.
void FrameStreamEngine::SetPlayState(PlayState s) {
  c_.playState = s;
  c_.change = 1;
  view_.PlayStateSet(s);
}

void FrameStreamEngine::Sleep(int ms) {
  if (ms <= 0) return;
  if (p_.sleep)
    p_.sleep(ms);
  else
    plat::Sleep(ms);
}

// True when the thread ends here: the user chose the neighbouring part, or
// the view stopped the thread while it asked. A stopped thread leaves the
// play state and the buttons alone; they belong to what the view does next.
bool FrameStreamEngine::Ask() { return view_.AskNextPart(State()) || !c_.run.load(); }

// The source takes unsigned offsets; a negative position would otherwise turn into a huge one.
void FrameStreamEngine::SeekSource(std::int64_t pos) { src_.Seek(std::uint64_t(std::max<std::int64_t>(pos, 0))); }

// Clearing x_ starts a fresh group. Clearing the audio sequence lets blocks with lower numbers
// play after a jump back. The caller still has to seek the source.
void FrameStreamEngine::SeekFromSlider() {
  u_ = SliderSeekPosition(c_.seekPosition.load(), last_);
  x_ = 0;
  lastAudioSeq_ = 0;
  skipCountdown_ = 0;
}

bool FrameStreamEngine::Pass() {
  const PlayState st = State();
  // The stage is kept while paused. `change` is raised again on each pass so that timing restarts
  // after resuming.
  if (st == kPlayPause) {
    Sleep(4);
    c_.change = 1;
    return true;
  }
  // The sought place is shown as a step, which pauses by itself after one group. `st` still holds
  // kPlaySeek, so the edge test below applies to the new position.
  if (st == kPlaySeek) {
    SeekFromSlider();
    SeekSource(u_);
    SetPlayState(kPlayStepBack);
  }
  // A step reads the record at the last offset too (it is the part's last
  // picture); between records the edge keeps it inside the part.
  if (!IsStep(st) && (u_ < 0 || u_ >= last_)) {
    if (Ask()) return false;
    SetPlayState(kPlayPause);
    u_ = std::max<std::int64_t>(last_ - kEndBackOff, 0);
    // Reading goes on from where the thread believes it is.
    SeekSource(u_);
    view_.Trace("<<< EndNavigation 01 \r\n");
    view_.ShowEndButtons();
    return true;
  }
  switch (stage_) {
    // Takes a pass of its own; restart_ then makes the next Pace set its clocks without waiting or
    // skipping.
    case kRestartTiming:
      restart_ = true;
      stage_ = kReadHeader;
      return true;
    case kReadHeader: return ReadHeader();
    case kReadBody: return ReadBody();
    case kPaceAndMove: return PaceAndMove();
  }
  return true;
}

bool FrameStreamEngine::ReadHeader() {
  std::uint8_t* h = work_.data();
  if (src_.Read(h, kSector) != kSector) {
    view_.ShowMessage(kCannotReadFile);
    SetPlayState(kPlayPause);
    return false;
  }
  u_ += kSector;
  headerPos_ = u_ - kSector;
  const std::span<const std::uint8_t> header(h, kSector);
  // The stage stays kReadHeader, so the next pass tries the following sector. This search finds
  // the next record after a seek or skip that landed between headers.
  if (!viewer::HasFrameRecordMarker(header)) return true;

  ParseRecordHeader(header, record_);
  const std::uint32_t flags = record_.pictureFlags;
  view_.EnableAudioControls((flags & 3u) != 2u);
  c_.channelsSeen.fetch_or(SeenChannelBits(record_.channel, flags));
  c_.fieldLines = record_.videoStandard == viewer::kVideoStandardNtsc ? 240 : 288;
  s_ = EffectiveGroupSize(record_.groupSize);

  const bool audio = c_.audioMode.load();
  if (audio) {
    audioKind_ = std::int32_t(record_.audioDescriptor & 0xF000u);
    audioCount_ = record_.audioDescriptor & 0xFFu;
    // Three sectors are the header plus 1024 bytes of audio, so the size overrides the kind in the
    // descriptor.
    if (record_.recordSectors == 3) audioKind_ = std::int32_t(kAudioOnly);
    // Only a rising sequence number is played, so a record read again or reached backwards is not
    // heard twice.
    playAudio_ = record_.audioSequence > lastAudioSeq_;
    lastAudioSeq_ = record_.audioSequence;
    laneMask_ = record_.audioLaneMask & 0xFFFFu;
  } else {
    playAudio_ = false;
  }
  // fps_ counts fields, and d_ is the record's duration in seconds: an interval of 6 at 60 fields
  // is 0.1 s.
  fps_ = viewer::PlayerIsPal(record_.videoStandard) ? 50 : 60;
  d_ = double(record_.frameInterval) / fps_;
  stage_ = kReadBody;
  lenMinus1_ = 0;

  // The audio follows the header directly, with no sub-header. Reading it over the header is
  // harmless because record_ already holds the fields. The stage returns to kReadHeader, so these
  // records are neither paced nor counted in x_.
  if (audio && audioKind_ == std::int32_t(kAudioOnly)) {
    std::uint8_t* block = work_.data();
    if (src_.Read(block, kRecordAudioBytes) != kRecordAudioBytes) {
      SetPlayState(kPlayPause);
      return false;
    }
    u_ += std::int64_t(kRecordAudioBytes);
    stage_ = kReadHeader;
    if (playAudio_) {
      viewer::SwapWordBytes(block, kRecordAudioBytes);
      view_.AudioBlock({{block, kRecordAudioBytes}, audioCount_, laneMask_, kAudioOnly});
    }
    return true;
  }
  std::uint8_t sub[kSubHeaderBytes];
  if (src_.Read(sub, kSubHeaderBytes) != kSubHeaderBytes) {
    view_.ShowMessage(kCannotReadSubHeader);
    return true;
  }
  fieldKind_ = sub[0] == 0xF0 ? kFirstField : sub[0] == 0xF1 ? kSecondField : kOtherField;
  return true;
}

bool FrameStreamEngine::ReadBody() {
  const std::uint32_t len = record_.recordSectors;
  // The upper limit also protects the work buffer: 101 sectors need at most 100 * 512 - 16 = 51184
  // bytes of its 65536.
  if (len == 0 || len > kMaxRecordSectors) {
    // Not read: the sector after the header is searched next.
    u_ = headerPos_ + kSector;
    SeekSource(u_);
    stage_ = kReadHeader;
    return true;
  }
  lenMinus1_ = len - 1;
  // Records of up to 6 sectors are not decoded. u_ still points just behind the header, so the
  // marker search goes on from there.
  if (lenMinus1_ <= 5) {
    stage_ = kPaceAndMove;
    return true;
  }
  // The sub-header was already read from the first body sector: a 41-sector record leaves 40 * 512
  // - 16 = 20464 bytes.
  const std::size_t want = std::size_t(lenMinus1_) * kSector - kSubHeaderBytes;
  const std::size_t got = src_.Read(work_.data(), want);
  if (got != want) {
    const std::uint64_t size = src_.Size(), pos = src_.Position();
    // A short read with more than a window of file left is tried again, up to three times, by
    // staying in kReadBody. Near the end of the file, or after that, it counts as the end of the
    // part.
    if (size > pos && size - pos > kReaderWindowSize && ++bodyRetries_ < 4) {
      // Read the body again, from its start.
      SeekSource(headerPos_ + std::int64_t(kSector + kSubHeaderBytes));
      return true;
    }
    bodyRetries_ = 0;
    u_ = last_;
    SetPlayState(kPlayGoToEnd);
    view_.ShowEndButtons();
    stage_ = kPaceAndMove;
    return true;
  }
  bodyRetries_ = 0;
  u_ = std::int64_t(src_.Position());
  viewer::SwapWordBytes(work_.data(), want);
  const std::span<const std::uint8_t> body(work_.data(), want);
  stage_ = kPaceAndMove;
  // Without the end marker the picture is dropped and MoveStep is not run, so x_ stays and reading
  // goes on behind this record.
  if (FindCodestreamEnd(body, record_.pictureLength) < 0) return true;
  HandOver(body);
  return MoveStep();
}

bool FrameStreamEngine::HandOver(std::span<const std::uint8_t> body) {
  // Outside audio mode each picture is decoded. In audio mode only pictures covering the page's
  // first channel are, and the countdown thins those out.
  if (!c_.audioMode.load()) {
    p_.pictures->DecodeAndShowPicture(record_, firstRecord_, fieldKind_, body);
  } else if (audioKind_ == std::int32_t(kAudioTrailing) && body.size() >= kRecordAudioBytes) {
    const std::uint32_t span = SeenChannelBits(record_.channel, record_.pictureFlags);
    const std::uint32_t page = c_.pageStart.load();
    if (page < 32 && (span >> page) & 1u) {
      const std::uint32_t sum =
          ((record_.words136[0] & 0xFFFFu) + (record_.words136[1] & 0xFFFFu) + (record_.words136[2] & 0xFFFFu));
      // With a skip index of 3, the record that loads the countdown and the next two are left out,
      // and the fourth is decoded. Audio below is played regardless.
      if (sum == 0 && skipCountdown_ == 0)
        skipCountdown_ = IndexOf(c_.audioSkipIndex.load(), 0, 10);
      else if (skipCountdown_ != 0)
        --skipCountdown_;
      if (State() == kPlaySeek || skipCountdown_ == 0)
        p_.pictures->DecodeAndShowPicture(record_, firstRecord_, fieldKind_, body);
    }
    if (playAudio_) view_.AudioBlock({body.last(kRecordAudioBytes), audioCount_, laneMask_, kAudioTrailing});
  }
  firstRecord_ = false;
  return true;
}

bool FrameStreamEngine::MoveStep() {
  const PlayState st = State();
  if (IsMoving(st)) {
    // The first record of a group restarts the clock so that it reads d_ once delayTarget_ seconds
    // have passed; the chosen delay therefore does not count as lateness.
    if (x_ == 0 && s_ > 1) {
      b_.Restart(d_ - delayTarget_);
      budget_ = d_;
    }
    x_ = (x_ + 1) % s_;
  }
  switch (st) {
    case kPlayForward:
    case kPlayFastForward:
      if (u_ >= last_) {
        if (Ask()) return false;
        u_ = last_;
        SetPlayState(kPlayGoToEnd);
        view_.ShowEndButtons();
      }
      break;
    case kPlayBackward:
    case kPlayFastBackward:
      u_ = BackwardStepPosition(headerPos_, u_, record_.prevSector, record_.sector);
      // Also catches the results for broken links: the saturated far position on one side,
      // negative ones on the other.
      if (u_ > last_ || u_ <= kRecordStart) {
        SetPlayState(kPlayGoToStart);
        u_ = kRecordStart;
        view_.ShowStartButtons();
      } else {
        SeekSource(u_);
      }
      break;
    // Becomes a step with a fresh group, so one group is shown and playback then pauses.
    // PaceAndMove does the seek to u_.
    case kPlayGoToStart:
      SetPlayState(kPlayStepForward);
      u_ = kRecordStart;
      x_ = 0;
      break;
    case kPlayGoToEnd:
      u_ = std::max<std::int64_t>(last_ - kEndBackOff, 0);
      SetPlayState(kPlayStepBack);
      x_ = 0;
      break;
    case kPlayStepBack:
      u_ = StepBackPosition(headerPos_, record_.prevSector, record_.sector, record_.pictureLength);
      [[fallthrough]];
    case kPlayStepForward:
      // Steps are not counted by the moving branch above, so they count here: with s_ of 4, the
      // fourth record wraps x_ to 0 and pauses.
      x_ = s_ > 0 ? (x_ + 1) % s_ : 0;
      if (x_ == 0) SetPlayState(kPlayPause);
      break;
    case kPlaySeek:
      SeekFromSlider();
      SetPlayState(kPlayStepForward);
      break;
    case kPlayPause: break;
  }
  return true;
}

void FrameStreamEngine::Pace(PlayState st) {
  if (restart_) {
    b_.Restart(lastElapsed_);
    budget_ = d_;
    lastElapsed_ = d_;
    restart_ = false;
    return;
  }
  // c2_ runs from the end of the last DelayWait, so only time spent outside that wait is charged
  // to the budget.
  budget_ -= c2_.Elapsed();
  double e = b_.Elapsed();
  lastElapsed_ = e;
  double w = 0;
  const double msPerRecord = std::trunc(1000.0 / fps_);
  const int speed = IndexOf(c_.speedIndex.load(), 0, 6);
  // A positive advance makes the thread look late, and the late branch turns that into skipped
  // groups; a negative one makes it wait. Speed index 6 on a fourfold recorder with groups of 2
  // adds 16 * 4 / 2 = 32 s.
  if (st == kPlayFastForward)
    e += double(kFastForwardAdvance[std::size_t(speed)]) * (FastForwardFourfold(record_.modelCode) ? 4 : 1) / s_;
  if (IsForward(st)) {
    if (d_ > e) {
      w = (d_ - e) * 1000;
    } else {
      // Late: whole groups are skipped forward; less than a group late goes on.
      const std::int64_t skip = LateSkipBytes((e - d_) * 1000, msPerRecord, s_, lenMinus1_);
      // The skip counts from this record's header; the maximum keeps it from falling back behind
      // data already read. Backward play mirrors this with a minimum.
      if (skip > 0) u_ = std::max(u_, headerPos_ + skip);
    }
  }
  if (st == kPlayFastBackward) budget_ -= double(kFastBackwardStep[std::size_t(speed)]) / s_;
  if (IsBackward(st)) {
    if (budget_ > d_) {
      w = (budget_ - d_) * 1000;
      budget_ = d_;
    } else {
      const std::int64_t skip = LateSkipBytes((d_ - budget_) * 1000, 1000.0 / fps_, s_, lenMinus1_);
      if (skip > 0) u_ = std::min(u_, headerPos_ - skip);
    }
    c_.sliderPos = SliderFromPosition(u_, last_);
    view_.SliderMoved(c_.sliderPos.load());
  }
  // At the lowest delay index a wait above one second is dropped. The cap of an hour keeps the
  // conversion to int in range.
  if (w != 0 && !(w > 1000 && IndexOf(c_.delayIndex.load(), 1, 6) == 1)) { Sleep(int(std::min(w / s_, 3'600'000.0))); }
}

// Delay index 4 with groups of 2 at 60 fields waits 8 * 2 / 60, about 0.27 s. Sleeping 1 ms at a
// time lets a cleared run flag end the wait early.
void FrameStreamEngine::DelayWait() {
  a_.Restart(0);
  const int delay = IndexOf(c_.delayIndex.load(), 1, 6);
  delayTarget_ = double(kDelayExtraFields[std::size_t(delay)]) * s_ / fps_;
  while (c_.run.load() && a_.Elapsed() < delayTarget_) {
    c_.waitFlag = 1;
    Sleep(1);
  }
  c_.waitFlag = 0;
  c2_.Restart(0);
}

bool FrameStreamEngine::PaceAndMove() {
  // Pacing happens once a group, not once a record, and not at all in audio mode.
  if (x_ == 0 && !c_.audioMode.load()) {
    const PlayState st = State();
    if (IsMoving(st)) Pace(st);
    DelayWait();
  }
  if ((u_ > last_ || u_ < 0) && State() == kPlayPause) {
    // A step that has shown its group stops at the part's edge: the go to
    // start of a part of one group steps over its last record and must not
    // turn into its end. A play that follows meets the edge itself.
    u_ = std::clamp<std::int64_t>(u_, kRecordStart, last_);
  } else if (u_ > last_ || u_ < 0) {
    if (Ask()) return false;
    if (IsBackward(State())) {
      SetPlayState(kPlayGoToStart);
      u_ = kRecordStart;
      view_.ShowStartButtons();
    } else {
      SetPlayState(kPlayGoToEnd);
      u_ = last_;
      view_.ShowEndButtons();
    }
  }
  const PlayState st = State();
  if (IsForward(st) || (st >= kPlayGoToStart && st <= kPlayStepBack)) {
    c_.sliderPos = SliderFromPosition(u_, last_);
    view_.SliderMoved(c_.sliderPos.load());
  }
  // ReadHeader reads whole sectors and looks for the marker at their start, so the position must
  // be aligned before the seek.
  u_ = RoundDownToSector(u_);
  SeekSource(u_);
  stage_ = kReadHeader;
  if (c_.change.load()) {
    c_.change = 0;
    stage_ = kRestartTiming;
  }
  return true;
}

FrameStreamThread::~FrameStreamThread() { StopPlayback(); }

bool FrameStreamThread::StartPlayback(PlaybackThreadParams params) {
  // The engine binds references to these four objects, so none may be null, and they must outlive
  // the thread.
  if (worker_.IsRunning() || !params.controls || !params.view || !params.source || !params.pictures) return false;
  worker_.Join(0);
  controls_ = params.controls;
  // Must come before the start: the event stays set after a stop and would make every default
  // sleep return at once.
  wake_.Reset();
  if (!params.sleep) params.sleep = [this](int ms) { wake_.Wait(ms); };
  controls_->run = 1;
  return worker_.Start([params] {
    FrameStreamEngine engine(params);
    engine.Run();
  });
}

// The flag is cleared before the event is set, so a thread woken from its sleep already sees that
// it should end. Without an earlier start there is nothing to join.
bool FrameStreamThread::StopPlayback(int ms) {
  if (!controls_) return true;
  controls_->run = 0;
  wake_.Set();
  return worker_.Join(ms);
}

}  // namespace player
