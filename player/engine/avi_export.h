// The AVI export of the backup player: the settings the export panel fills,
// the record of a running export, and the frame writer the playback engines
// call from their own threads for each decoded picture of the export
// channel. Settings and the writer sit behind one lock: each frame takes a
// snapshot of the settings, and a stop ends the writing before the file is
// closed, so no frame is ever written into a closed file or with half-set
// settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "kit/avi_writer.h"
#include "player/engine/backup_files.h"  // RecordTime
#include "player/engine/engine_view.h"   // PictureRect

namespace player {

// What the export panel chose; all zero while the panel is closed.
struct BackupSettings {
  std::uint8_t frameRate = 0;     // frames per second, 1..60
  std::uint8_t channel = 0;       // 0-based export channel
  std::uint8_t channelCount = 0;  // of the open backup: 1, 4, 8 or 16
  std::int32_t width = 0;         // 360 or 720
  std::int32_t height = 0;        // 240 or 480
  friend bool operator==(const BackupSettings&, const BackupSettings&) = default;
};

// One export, from its start to its stop.
struct CaptureRecord {
  RecordTime start, end;
  std::uint8_t frameRate = 0, channel = 0, channelCount = 0;
  std::int32_t width = 0, height = 0;
};

// The five lines of the log written beside the AVI file, CR LF ended.
std::string FormatCaptureLog(const CaptureRecord& record);
// The line added to the log when the file could not be written whole.
inline constexpr const char* kCaptureLogWriteError = "ERROR        : AVI FILE NOT WRITTEN WHOLE \r\n";
// The log's path: the AVI path with ".log" for its extension.
std::filesystem::path CaptureLogPath(const std::filesystem::path& aviPath);

// One decoded picture as an engine hands it over: 24-bit rows, blue green
// red, `width` pixels wide; `crop` is the export channel's part of it.
struct ExportSource {
  int channel = 0;
  RecordTime time;
  PictureRect crop;
  std::span<const std::uint8_t> pixels;
  int width = 0;
  bool bottomUp = false;  // rows stored bottom-up (else top-down)
};

// The JPEG buffer of one frame; a picture that does not fit is skipped.
constexpr std::size_t kExportJpegBytes = 600000;
constexpr int kExportJpegQuality = 70;

// The channel's rectangle inside a picture of `rows` rows, as the frame is
// cut: 3 pixels in from the left and 6 rows up, kept inside the picture.
PictureRect ExportCrop(PictureRect crop, int width, int rows);
// Scales the cropped picture to the export size, stamps the channel number
// (1-based `channelNumber`) at the bottom left and the record time at the
// bottom right, and encodes it; the JPEG bytes, or empty when nothing could
// be encoded (a zero size, a bad source, a picture over the buffer).
// The first form encodes into `jpeg` and gives the bytes used, 0 for none.
std::size_t EncodeExportFrame(const ExportSource& source, int width, int height, int channelNumber,
                              std::span<std::uint8_t> jpeg);
std::vector<std::uint8_t> EncodeExportFrame(const ExportSource& source, int width, int height, int channelNumber);

class AviExport {
 public:
  AviExport() = default;
  // An export still running is stopped: its log is written and its file completed.
  ~AviExport();
  AviExport(const AviExport&) = delete;
  AviExport& operator=(const AviExport&) = delete;

  void SetSettings(const BackupSettings& s);
  BackupSettings Settings() const;

  // Opens the file at `aviPath` (an existing file is replaced) with the
  // settings' frame rate; false, and nothing running, when it cannot be
  // opened. `startTime` stands in for the log's start when no frame is
  // written.
  bool Start(const std::filesystem::path& aviPath, const RecordTime& startTime);
  bool Running() const;
  std::filesystem::path Path() const;

  // From the engines' threads: writes one frame when an export runs and the
  // picture is of its channel; true when a frame was written.
  bool WriteAviFrame(const ExportSource& source);
  int FramesWritten() const;

  // Ends the export: no frame is written after it begins. Writes the log
  // (start and end are the first and last written frames' times, else the
  // start time and `endTime`; an ERROR line when a frame or the file's end
  // could not be written) and completes the file as far as it was written.
  // True when both were written whole; false when nothing ran or either
  // failed.
  bool Stop(const RecordTime& endTime);

 private:
  bool StopLocked(const RecordTime& endTime);

  mutable std::mutex lock_;
  BackupSettings settings_;
  kit::CAviWriter writer_;
  std::optional<CaptureRecord> record_;
  bool haveFrame_ = false;
  // A frame could not be written (a full disk): the file ends before it.
  bool writeFailed_ = false;
  int frames_ = 0;
  // Counts the exports, so a frame encoded for one never lands in the next.
  std::uint64_t generation_ = 0;
};

}  // namespace player
