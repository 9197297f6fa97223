/*
 * Decodes the pictures of frame records into a store with one slot per channel, works out which
 * tiles of the current page each picture fills, and hands these to the view. A picture passes
 * through the decode buffer, its channel is read from the image itself, and it is filed under the
 * first channel of its pair or quad. The store and the notes about the last picture change under
 * one lock, which is released before the view is called. Export and tile drawing then take the
 * lock again and work from what was filed.
 */
#include "player/engine/frame_pictures.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "player/engine/frame_stream.h"
#include "viewer/common/channel_code.h"
#include "viewer/common/frame_record.h"
#include "viewer/common/tile_plan.h"

namespace player {

namespace {

bool InRange(int v, int lo, int n) { return v >= lo && v < lo + n; }

PictureRect Part(const plat::Rect& crop) { return {crop.left, crop.top, crop.Width(), crop.Height()}; }

// Quadrant k of a quad picture, in rows from the top as the store holds
// them (the DVR's bottom-up origins (0, lines / 2) for channel 0 and so on,
// turned over).
PictureRect Quadrant(int k, int lines) { return Part(viewer::QuadCrop(k, lines)); }

}  // namespace

// The channel tested is the record's, so a pair or quad is matched from the start of its group,
// not from t. With t 5 and n 1, a pair must come as channel 4, and a quad may come as 4 to 7.
bool IsChannelOnPage(int channel, std::uint32_t flags, int t, int n) {
  if (n < 1 || n > 4) return false;
  if (n == 4) return true;
  const int span = n == 3 ? 9 : 4;
  if (flags & viewer::kPictureFlagPair) {
    const int base = t & ~1;
    return n == 1 ? channel == base : InRange(channel, base, span);
  }
  if (flags & viewer::kPictureFlagQuad) return InRange(channel, t & ~3, span);
  return n == 1 ? channel == t : InRange(channel, t, span);
}

int PictureCodeLines(std::uint32_t modelCode) { return viewer::DvrModelGeneration(modelCode) == 2 ? 4 : 3; }

// Compares whole model codes, where PictureCodeLines goes by the generation; any code not listed
// here gives 3.
int WeaveFirstCodeLine(std::uint32_t m) {
  return m == viewer::kDvrModelGen2Ch4 || m == viewer::kDvrModelGen2Ch8 || m == viewer::kDvrModelGen2Ch16 ? 4 : 3;
}

void WeaveFields(std::span<std::uint8_t> out, std::span<const std::uint8_t> first, int firstHeight,
                 std::span<const std::uint8_t> second, int secondHeight, int firstCodeLine, int fieldLines) {
  // The height is checked as well as the buffer size, because the buffer can be larger than the
  // picture and still hold lines of an earlier one.
  const auto line = [](std::span<const std::uint8_t> field, int height, int i) -> const std::uint8_t* {
    const std::size_t at = std::size_t(i) * kPictureLineBytes;
    if (i < 0 || i >= height || at + kPictureLineBytes > field.size()) return nullptr;
    return field.data() + at;
  };
  for (int k = 0; k < fieldLines; ++k) {
    const int i = firstCodeLine + k;
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = std::size_t(2 * k + half) * kPictureLineBytes;
      if (at + kPictureLineBytes > out.size()) return;
      const std::uint8_t* src = half ? line(second, secondHeight, i) : line(first, firstHeight, i);
      if (src)
        std::memcpy(out.data() + at, src, kPictureLineBytes);
      else
        std::memset(out.data() + at, 0, kPictureLineBytes);
    }
  }
}

TilePlan PlanChannelTiles(int ch, const TileLayout& l, bool wovenReady) {
  TilePlan plan;
  const auto add = [&plan](int tile, int picture, PictureRect src) {
    plan.draws[std::size_t(plan.count++)] = {tile, picture, src};
  };
  const int t = l.pageStart, n = l.layout, lines = l.fieldLines;
  const int big = n * n;
  if (ch < 0 || ch >= l.channelCount || ch >= kStoreChannels || n < 1 || n > 4) return plan;
  const viewer::PictureSplit split = viewer::SplitOf(l.lastPictureFlags);
  const bool pair = split == viewer::PictureSplit::kPair, quad = split == viewer::PictureSplit::kQuad;
  const bool full = split == viewer::PictureSplit::kWhole && (l.lastPictureFlags & viewer::kPictureFlagFull);
  if (n == 1) {
    if (pair) {
      if ((ch & ~1) == (t & ~1)) add(t, t & ~1, Part(viewer::PairCrop(t, lines)));
    } else if (quad) {
      // With t 6, a quad filed under channel 4 gives tile 6 its quadrant 2.
      if ((ch & ~3) == (t & ~3)) add(t, ch, Quadrant(t & 3, lines));
    } else if (ch == t) {
      // A woven frame fills the tile at its own height.
      add(t, t, Part(viewer::WholeCrop(full && wovenReady ? 2 * lines : lines)));
    }
    return plan;
  }
  // Only an even channel carries a pair; a quad picture draws when it lies
  // from the start of the page's first group to the page's end; a
  // full-height picture once both fields are woven.
  if (pair && (ch & 1)) return plan;
  // With t 6 and n 2, channels 4 to 9 pass: the range starts at the group holding t, and the extra
  // t & 3 keeps its end at the page's end.
  if (quad && !InRange(ch, t & ~3, big + (t & 3))) return plan;
  if (full && !wovenReady) return plan;
  viewer::TilePieces group;
  viewer::AddGroupPieces(group, ch - ch % viewer::GroupSize(split), ch, split, lines, full ? 2 * lines : lines);
  // A group can reach over either edge of the page, so each piece is tested by itself; with t 6
  // and n 2 only pieces for channels 6 to 9 are added.
  for (const viewer::TilePiece& p : group)
    if (InRange(p.channel, t, big)) add(p.channel, p.buffer, Part(p.crop));
  return plan;
}

// The decode and field buffers have equal size because a first field is kept by swapping the two.
// The store's pixel buffers are sized once here, and later copies are cut to fit them.
FramePictures::FramePictures(PlaybackControls& controls, EngineView& view)
    : controls_(controls),
      view_(view),
      decode_(kDecodeBufferBytes, 0),
      field_(kDecodeBufferBytes, 0),
      // Helpers only where there are cores for them.
      decoder_(std::thread::hardware_concurrency() > 1 ? 2 : 0) {
  for (auto& c : store_) c.pixels.assign(kChannelPictureBytes, 0);
}

// The format is set even when the image holds nothing beyond its code lines; the pixels then stay
// as they were and the answer is false.
bool FramePictures::CopyWithoutCodeLines(ChannelPicture& dst, std::uint32_t modelCode) {
  const std::size_t drop = std::size_t(PictureCodeLines(modelCode)) * kPictureLineBytes;
  const std::size_t image = std::min<std::size_t>(decoded_.bmiHeader.biSizeImage, decode_.size());
  dst.format = decoded_;
  if (image <= drop) return false;
  const std::size_t n = std::min(image - drop, dst.pixels.size());
  std::memcpy(dst.pixels.data(), decode_.data() + drop, n);
  return true;
}

// Returns 1 when the picture was taken and 0 when it was left out, in which case the store is
// unchanged. The cheap tests on page and claimed size come before the decode. The record's channel
// serves only the page test; the slot comes from the code read out of the decoded picture.
int FramePictures::DecodeAndShowPicture(const CurrentRecord& rec, bool /*unused*/, FieldKind kind,
                                        std::span<const std::uint8_t> data) {
  const int layout = controls_.layout.load(), page = controls_.pageStart.load();
  if (rec.channel >= kStoreChannels || !IsChannelOnPage(int(rec.channel), rec.pictureFlags, page, layout)) return 0;
  // Only pictures of a line width the store is laid out for, within the
  // decode buffer; the size a codestream claims is what its decode gives, so
  // a picture of another size is left out before the decoder spends its time.
  const auto fits = [&rec](std::int64_t w, std::int64_t h) {
    return w == kPictureWidth && h > PictureCodeLines(rec.modelCode) && h <= kMaxDecodedLines;
  };
  std::uint32_t claimedWidth = 0, claimedHeight = 0;
  // A codestream whose size cannot be read ahead still goes to the decoder, and the same test is
  // then made on the decoded size.
  if (plat::J2kClaimedSize(data.data(), data.size(), claimedWidth, claimedHeight) && !fits(claimedWidth, claimedHeight))
    return 0;
  int width = 0, height = 0;
  plat::PictureFormat format{};
  if (!decoder_.Decode(data.data(), data.size(), decode_.data(), decode_.size(), &width, &height, &format)) return 0;
  if (!fits(width, height)) return 0;
  decoded_ = format;
  const std::uint32_t flags = rec.pictureFlags;
  const std::span<const std::uint8_t> picture(decode_.data(), std::size_t(height) * kPictureLineBytes);
  const int read = viewer::PlayerReadsCode4(rec.modelCode) ? viewer::ReadChannelCode4(picture)
                                                           : viewer::ReadChannelCode27(picture, channelCount_ == 16);
  const int code = viewer::GroupStart(read, viewer::GroupSize(viewer::SplitOf(flags)));
  if (code < 0 || code >= kStoreChannels || busy_[std::size_t(code)].load()) return 0;

  // The view hears of the standard only when it changes. The field line count is set before it is
  // read below, so the first picture of a new standard is already cropped and woven with its own
  // count.
  if (rec.videoStandard == viewer::kVideoStandardNtsc && pal_) {
    view_.SetVideoStandard(false);
    pal_ = false;
    controls_.fieldLines = 240;
  } else if (rec.videoStandard == viewer::kVideoStandardPal && !pal_) {
    pal_ = true;
    controls_.fieldLines = 288;
    view_.SetVideoStandard(true);
  }
  const int lines = controls_.fieldLines.load();
  bool exportNow = false;
  {
    // Export and HandTiles take this lock themselves, so they are called after the block ends,
    // with exportNow carrying the decision out.
    auto lock = Lock();
    ChannelPicture& dst = store_[std::size_t(code)];
    lastChannelMask_ = rec.channelMask;
    lastModelCode_ = rec.modelCode;
    dst.pictureFlags = flags;
    lastFlags_ = flags;
    // Cleared for each picture, so that a match on an earlier one cannot export this one.
    exportThis_ = false;
    if (flags & viewer::kPictureFlagPair) {
      if (exportChannel_ == code || exportChannel_ == code + 1) {
        exportThis_ = true;
        exportSource_ = code;
        exportCrop_ = Part(viewer::PairCrop(exportChannel_, lines));
      }
      // The partner channel has no picture of its own, but Export takes the time from the export
      // channel's slot, so the time is copied there too.
      if (code + 1 < kStoreChannels) {
        store_[std::size_t(code + 1)].pictureFlags = flags;
        store_[std::size_t(code + 1)].time = rec.time;
      }
      CopyWithoutCodeLines(dst, rec.modelCode);
    } else if (flags & viewer::kPictureFlagQuad) {
      // All four times move on even when a second field is not stored below.
      for (int k = 0; k < 4 && code + k < kStoreChannels; ++k) store_[std::size_t(code + k)].time = rec.time;
      if (kind == kFirstField || rec.modelCode == viewer::kDvrModelGen2Ch16) {
        dst.frameState |= kFrameQuadStored;
        std::memcpy(dst.pixels.data(), decode_.data(), std::min(decode_.size(), dst.pixels.size()));
        dst.format = decoded_;
        drawnMask_ = std::uint16_t(drawnMask_ | (1u << code));
        // Without the first test, an export channel of -1 would match channels 0 to 3, since -1 /
        // 4 is 0 in C++.
        if (exportChannel_ >= 0 && exportChannel_ / 4 == code / 4) {
          exportThis_ = true;
          exportSource_ = code;
          exportCrop_ = Quadrant(exportChannel_ % 4, lines);
        }
      }
    } else if (flags & viewer::kPictureFlagFull) {
      if (kind == kFirstField) {
        savedFirstField_ = std::uint16_t(code);
        decode_.swap(field_);  // the first field stays where it was decoded; no copy
        fieldHeight_ = height;
        // Until the second field is woven, layouts of several tiles draw nothing for this channel,
        // and the single tile draws at field height.
        dst.frameState &= ~kFrameWovenReady;
      } else if (kind == kSecondField && savedFirstField_ == code) {
        dst.format = decoded_;
        // A negative height marks rows stored from the top down; 240 field lines give -480.
        dst.format.bmiHeader.biHeight = -2 * lines;
        dst.format.bmiHeader.biSizeImage = std::uint32_t(lines) * 2 * kPictureLineBytes;
        WeaveFields(dst.pixels, field_, fieldHeight_, decode_, height, WeaveFirstCodeLine(rec.modelCode), lines);
        dst.frameState |= kFrameWovenReady;
        fieldHeight_ = 0;  // the field buffer holds no lines any more
        savedFirstField_ = kNoChannel;
      } else if (kind == kSecondField) {
        // This second field belongs to another channel, so the waiting first field is given up and
        // cannot be woven with a later one.
        savedFirstField_ = kNoChannel;
      }
    } else {
      if (exportChannel_ == code) {
        exportThis_ = true;
        exportSource_ = code;
        exportCrop_ = {0, 0, 720, lines};
      }
      CopyWithoutCodeLines(dst, rec.modelCode);
    }
    dst.time = rec.time;
    // HandTiles draws nothing while this mask is zero, which is the case after ResetState.
    drawnMask_ = std::uint16_t(drawnMask_ | (1u << code));
    lastDecoded_ = code;
    exportNow = exportThis_ && exportRunning_;
  }
  view_.QualityText(flags);
  view_.TimeText(code, rec.time);
  if (exportNow) Export();
  DrawChannelTile(code);
  return 1;
}

// Only pixels are cleared; times, flags and weave state stay.
void FramePictures::ClearPictures() {
  auto lock = Lock();
  for (auto& c : store_) std::fill(c.pixels.begin(), c.pixels.end(), std::uint8_t(0));
}

// The first block ends before ResetState because that takes the lock itself.
void FramePictures::Reset() {
  {
    auto lock = Lock();
    for (auto& c : store_) std::fill(c.pixels.begin(), c.pixels.end(), std::uint8_t(0));
    std::fill(decode_.begin(), decode_.end(), std::uint8_t(0));
    std::fill(field_.begin(), field_.end(), std::uint8_t(0));
  }
  ResetState();
}

// Pixels, the video standard and the export settings are kept. Clearing the export source makes
// Export return early until a picture of the export channel has been filed again.
void FramePictures::ResetState() {
  auto lock = Lock();
  for (auto& c : store_) {
    c.format = {};
    c.time = {};
    c.pictureFlags = 0;
    c.frameState = 0;
  }
  for (auto& b : busy_) b = false;
  decoded_ = {};
  fieldHeight_ = 0;
  savedFirstField_ = kNoChannel;
  lastChannelMask_ = lastFlags_ = lastModelCode_ = 0;
  drawnMask_ = 0;
  lastDecoded_ = 0;
  exportSource_ = -1;
}

void FramePictures::SetChannelTime(int channel, const RecordTime& time) {
  if (channel < 0 || channel >= kStoreChannels) return;
  auto lock = Lock();
  store_[std::size_t(channel)].time = time;
}

void FramePictures::SetExport(bool running, int channel, int width, int height) {
  auto lock = Lock();
  exportRunning_ = running, exportChannel_ = channel, exportWidth_ = width, exportHeight_ = height;
}

// Pixels are copied out under the lock and the view is called without it. The time comes from the
// export channel's slot but the pixels from the slot its group is filed under: channel 5 of a pair
// uses the pixels of slot 4.
void FramePictures::Export() {
  std::vector<std::uint8_t> rgb(kChannelPictureBytes / 4 * 3);
  int channel, width;
  RecordTime time;
  PictureRect crop;
  {
    auto lock = Lock();
    channel = exportChannel_, width = exportWidth_, crop = exportCrop_;
    if (channel < 0 || channel >= kStoreChannels || exportSource_ < 0 || exportSource_ >= kStoreChannels) return;
    time = store_[std::size_t(channel)].time;
    // A pair's or a quad's partner channels have no picture of their own:
    // theirs is part of the picture filed under the first channel.
    const ChannelPicture& c = store_[std::size_t(exportSource_)];
    // Every fourth byte dropped: 24-bit pixels.
    for (std::size_t i = 0, o = 0; i + 4 <= c.pixels.size(); i += 4, o += 3) std::memcpy(&rgb[o], &c.pixels[i], 3);
  }
  // The height covers the whole store buffer, not just the lines last decoded, so the crop tells
  // which part is the channel's picture. An export width of 720 gives font size 25, and 360 gives
  // 20.
  view_.ExportFrame(channel, time, crop, width > 360 ? 25 : 20, rgb, kPictureWidth,
                    int(rgb.size() / (std::size_t(kPictureWidth) * 3)));
}

void FramePictures::DrawChannelTile(int ch) {
  if (ch < 0 || ch >= channelCount_ || ch >= kStoreChannels) return;
  // A call that finds the guard already set returns without drawing; it does not wait.
  if (tileGuard_.exchange(true)) return;
  HandTiles(ch);
  tileGuard_ = false;
}

// Does not look at the guard, so it hands out tiles even while DrawChannelTile is at work.
void FramePictures::RedrawChannelTile(int ch) {
  if (ch < 0 || ch >= channelCount_ || ch >= kStoreChannels) return;
  HandTiles(ch);
}

void FramePictures::HandTiles(int ch) {
  TileLayout l{controls_.layout.load(), controls_.pageStart.load(), channelCount_, controls_.fieldLines.load(), 0};
  bool woven = false, any = false;
  {
    auto lock = Lock();
    // The split comes from the last picture filed, whichever channel it was, while the woven state
    // is this channel's own.
    l.lastPictureFlags = lastFlags_;
    woven = store_[std::size_t(ch)].frameState & kFrameWovenReady;
    any = drawnMask_ != 0;
  }
  const TilePlan plan = any ? PlanChannelTiles(ch, l, woven) : TilePlan{};
  for (int i = 0; i < plan.count; ++i) view_.TileReady(plan.draws[std::size_t(i)]);
}

}  // namespace player
