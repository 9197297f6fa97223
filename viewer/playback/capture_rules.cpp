#include "viewer/playback/capture_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/gfx/dc.h"

#include "viewer/common/format_text.h"
#include "viewer/playback/play_rules.h"

namespace viewer {

namespace fs = std::filesystem;

std::string FormatDateTime(const FrameDateTime& t) {
  return FormatText("%04d-%02d-%02d %02d-%02d-%02d", int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                    int(t.second));
}

std::string StampText(const FrameDateTime& t) {
  return FormatText("%04d/%02d/%02d %02d:%02d:%02d", int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                    int(t.second));
}

fs::path SnapshotPath(const fs::path& recordFolder, std::uint8_t selChannel, const FrameDateTime& frameTime,
                      std::uint32_t tickCount) {
  // The selection counts from 0, so 4 gives CAM5. A tick count of 12345678 ends the name in 45678,
  // which tells apart snapshots taken within the same second.
  const int camera = selChannel == kFourTilesShown ? 0 : selChannel + 1;
  return recordFolder /
         FormatText("CAM%d_%s_%05u.jpg", camera, FormatDateTime(frameTime).c_str(), unsigned(tickCount % 100000u));
}

std::string AviFileName(const FrameDateTime& frameTime) { return FormatDateTime(frameTime) + ".avi"; }

std::optional<fs::path> CreateCaptureFile(const fs::path& folder, const std::string& name) {
  // Enough for any real folder; the loop must end on one that refuses.
  constexpr int kMaxCounter = 9999;
  const fs::path wanted = folder / name;
  for (int n = 0; n <= kMaxCounter; ++n) {
    const fs::path file =
        n == 0 ? wanted
               : folder / (wanted.stem().string() + "(" + std::to_string(n) + ")" + wanted.extension().string());
    // "x": created here or not at all; a file or link of that name is kept.
    if (std::FILE* f = std::fopen(file.c_str(), "wbx")) {
      std::fclose(f);
      return file;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool MakeRecordFolder(const fs::path& recordFolder) {
  if (recordFolder.empty()) return false;
  std::error_code ec;
  fs::create_directories(recordFolder, ec);
  // The folder test decides, not the result of create_directories, which is false when the folder
  // already exists.
  return fs::is_directory(recordFolder, ec);
}

fs::path AviCaptureFolder(const fs::path& recordFolder, const fs::path& current) {
  if (MakeRecordFolder(recordFolder)) return recordFolder;
  std::error_code ec;
  if (fs::is_directory(current / "RECORD", ec)) return current / "RECORD";
  return current;
}

void StampDateTime(std::uint8_t* picture, int bits, int w, int h, int fontHeight, const FrameDateTime& t) {
  if (!picture || bits != 24 || w <= 0 || h <= 0 || fontHeight <= 0) return;
  const TextStamp& stamp = StampOf(StampText(t), fontHeight);
  BlendStamp(BottomUp24(picture, w, h), stamp, RightEdgeX(stamp, w), h - fontHeight);
}

AviFrameResult WriteCaptureFrame(kit::CAviWriter& avi, std::vector<std::uint8_t>& picture,
                                 std::vector<std::uint8_t>& jpeg, bool stamp, int fontHeight, int w, int h,
                                 const FrameDateTime& t, const plat::BitmapInfoHeader& format,
                                 const std::uint8_t* pixels, std::size_t bytes) {
  // A top-down DIB has a negative height, so the sign is dropped before the size check; without
  // that check the scaler could read past `bytes`.
  const int sw = format.biWidth, sh = std::abs(format.biHeight);
  if (!pixels || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 ||
      plat::DibStride(sw, format.biBitCount) * std::size_t(sh) > bytes)
    return AviFrameResult::kNotEncoded;
  // Rows are padded: a width of 354 needs 1062 bytes and takes 1064.
  picture.resize(plat::DibStride(w, 24) * std::size_t(h));
  if (!ScaleDib(picture.data(), w, h, pixels, sw, sh, format.biBitCount)) return AviFrameResult::kNotEncoded;
  if (stamp) StampDateTime(picture.data(), 24, w, h, fontHeight, t);
  return AppendJpegFrame(avi, jpeg, picture.data(), w, h);
}

}  // namespace viewer
