#include "player/engine/avi_export.h"

#include <climits>
#include <cstdio>
#include <fstream>

#include "platform/gfx/dc.h"
#include "platform/media/jpeg.h"
#include "platform/media/jpeg_rows.h"
#include "platform/media/riff_avi.h"
#include "player/engine/text_format.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/common/text_stamp.h"

namespace player {

namespace {

std::string DateTimeText(const RecordTime& t) { return FormatTime("%04d/%02d/%02d %02d:%02d:%02d", t); }

// The stamps of a frame: the channel number at the bottom left and the
// record time at the bottom right, outlined.
struct FrameStamps {
  const viewer::TextStamp& channel;
  const viewer::TextStamp& time;
  int y, timeX;
};

FrameStamps StampsOf(int width, int height, int channelNumber, const RecordTime& time) {
  const int textHeight = width > 360 ? 25 : 20;
  // Asked for after the channel's: the last few stamps are kept, so the
  // channel's stays good.
  const viewer::TextStamp& channel = viewer::StampOf(FormatText("%02d", channelNumber), textHeight);
  const viewer::TextStamp& t = viewer::StampOf(DateTimeText(time), textHeight);
  return {channel, t, height - textHeight, viewer::RightEdgeX(t, width)};
}

}  // namespace

std::string FormatCaptureLog(const CaptureRecord& r) {
  return "RECORD START : " + DateTimeText(r.start) + " \r\n" +    //
         "RECORD END   : " + DateTimeText(r.end) + " \r\n" +      //
         FormatText("CHANNEL      : %02d \r\n", r.channel + 1) +  //
         FormatText("FRAME RATE   : %02d Frame \r\n", r.frameRate) +
         FormatText("RECORD SIZE  : %d * %d Pixel \r\n", r.width, r.height);
}

std::filesystem::path CaptureLogPath(const std::filesystem::path& aviPath) {
  std::filesystem::path p = aviPath;
  return p.replace_extension(".log");
}

PictureRect ExportCrop(PictureRect c, int width, int rows) {
  PictureRect r{c.x + 3, std::max(c.y - 6, 0), c.width - 3, c.height};
  r.x = std::clamp(r.x, 0, std::max(width, 0));
  r.y = std::min(r.y, std::max(rows, 0));
  r.width = std::clamp(r.width, 0, width - r.x);
  r.height = std::clamp(r.height, 0, rows - r.y);
  return r;
}

std::size_t EncodeExportFrame(const ExportSource& s, int width, int height, int channelNumber,
                              std::span<std::uint8_t> jpeg) {
  if (width <= 0 || height <= 0 || width > plat::kJpegMaxSide || height > plat::kJpegMaxSide) return 0;
  if (s.width <= 0 || s.width > plat::kJpegMaxSide) return 0;
  const std::size_t stride = plat::DibStride(s.width, 24);
  const std::size_t rows = s.pixels.size() / stride;
  if (rows == 0 || rows > std::size_t(INT_MAX)) return 0;
  const PictureRect c = ExportCrop(s.crop, s.width, int(rows));
  if (c.width <= 0 || c.height <= 0) return 0;
  plat::BitmapInfoHeader hd;
  hd.biWidth = s.width;
  hd.biHeight = s.bottomUp ? int(rows) : -int(rows);
  hd.biBitCount = 24;
  // Each engine thread keeps its frame and coder. The frame is scaled and
  // coded on the engine's own thread: a helper thread would save wall time
  // but cost more CPU than the scale it takes over.
  thread_local plat::Bitmap frame;
  thread_local plat::JpegRowWriter writer;
  if (frame.Width() != width || frame.Height() != height) frame.Create(width, height);
  if (!writer.Start(width, height, kExportJpegQuality, plat::JpegSubsampling::S411, jpeg)) return 0;
  {
    plat::DeviceContext dc(frame);
    dc.SetStretchBltMode(plat::HALFTONE);
    // The crop's rows count in stored order, as the picture's own y does.
    if (!dc.StretchDIBits(0, 0, width, height, c.x, c.y, c.width, c.height, s.pixels.data(), rows * stride, hd))
      return 0;
  }
  const FrameStamps stamps = StampsOf(width, height, channelNumber, s.time);
  const viewer::StampTarget target = viewer::TargetOf(frame);
  viewer::BlendStamp(target, stamps.channel, 20, stamps.y);
  viewer::BlendStamp(target, stamps.time, stamps.timeX, stamps.y);
  if (!writer.WriteRows(reinterpret_cast<const std::uint8_t*>(frame.Row(0)), frame.Stride(), height)) return 0;
  return writer.Finish();
}

std::vector<std::uint8_t> EncodeExportFrame(const ExportSource& s, int width, int height, int channelNumber) {
  std::vector<std::uint8_t> jpeg(kExportJpegBytes);
  jpeg.resize(EncodeExportFrame(s, width, height, channelNumber, jpeg));
  return jpeg;
}

AviExport::~AviExport() {
  std::lock_guard lock(lock_);
  if (record_) StopLocked(record_->start);
}

void AviExport::SetSettings(const BackupSettings& s) {
  std::lock_guard lock(lock_);
  settings_ = s;
}

BackupSettings AviExport::Settings() const {
  std::lock_guard lock(lock_);
  return settings_;
}

bool AviExport::Start(const std::filesystem::path& aviPath, const RecordTime& startTime) {
  std::lock_guard lock(lock_);
  if (record_) StopLocked(startTime);
  ++generation_;
  if (settings_.frameRate == 0) return viewer::CloseAvi(writer_), false;
  if (!viewer::OpenAvi(writer_, aviPath, settings_.frameRate, 0)) return false;
  record_ =
      CaptureRecord{startTime,       startTime,       settings_.frameRate, settings_.channel, settings_.channelCount,
                    settings_.width, settings_.height};
  haveFrame_ = false;
  writeFailed_ = false;
  frames_ = 0;
  return true;
}

bool AviExport::Running() const {
  std::lock_guard lock(lock_);
  return record_.has_value();
}

std::filesystem::path AviExport::Path() const {
  std::lock_guard lock(lock_);
  return writer_.Path();
}

int AviExport::FramesWritten() const {
  std::lock_guard lock(lock_);
  return frames_;
}

bool AviExport::WriteAviFrame(const ExportSource& source) {
  BackupSettings snapshot;
  std::uint64_t generation;
  {
    std::lock_guard lock(lock_);
    if (!record_ || writeFailed_ || source.channel != settings_.channel) return false;
    snapshot = settings_;
    generation = generation_;
  }
  // The slow part runs outside the lock, so a stop never waits for it.
  thread_local std::vector<std::uint8_t> jpeg(kExportJpegBytes);
  const std::size_t bytes = EncodeExportFrame(source, snapshot.width, snapshot.height, source.channel + 1, jpeg);
  if (bytes == 0) return false;
  std::lock_guard lock(lock_);
  if (!record_ || generation != generation_) return false;
  kit::AviVideoFrame frame;
  frame.header.biWidth = snapshot.width;
  frame.header.biHeight = snapshot.height;
  frame.header.biBitCount = 24;
  frame.header.biCompression = plat::FourCC("MJPG");
  frame.header.biSizeImage = std::uint32_t(bytes);
  frame.data = jpeg.data();
  frame.dataSize = std::uint32_t(bytes);
  frame.keyFrame = 1;  // every Motion-JPEG frame stands alone: players seek on key frames
  if (!writer_.WriteVideoFrame(frame)) {
    // The file keeps the frames before this one; later ones would leave a gap.
    writeFailed_ = true;
    return false;
  }
  if (!haveFrame_) record_->start = source.time;
  record_->end = source.time;
  haveFrame_ = true;
  ++frames_;
  return true;
}

bool AviExport::Stop(const RecordTime& endTime) {
  std::lock_guard lock(lock_);
  return StopLocked(endTime);
}

bool AviExport::StopLocked(const RecordTime& endTime) {
  if (!record_) return false;
  CaptureRecord record = *record_;
  if (!haveFrame_) record.end = endTime;
  record_.reset();
  ++generation_;
  const std::filesystem::path avi = writer_.Path();
  // The file is closed first, so its own failure is told in the log too.
  const bool closed = viewer::CloseAvi(writer_);
  const bool whole = closed && !writeFailed_;
  bool logged = false;
  {
    std::ofstream log(CaptureLogPath(avi), std::ios::binary | std::ios::trunc);
    std::string text = FormatCaptureLog(record);
    if (!whole) text += kCaptureLogWriteError;
    logged = log && log.write(text.data(), std::streamsize(text.size())) && log.flush();
  }
  return logged && whole;
}

}  // namespace player
