#include "viewer/playback/capture_rules.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/gfx/dc.h"

#include "viewer/live/format_text.h"
#include "viewer/playback/play_rules.h"

namespace viewer {

namespace fs = std::filesystem;

std::string FormatDateTime(const FrameDateTime& t) {
  return FormatText("%04d-%02d-%02d %02d-%02d-%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                    int(t.minute), int(t.second));
}

std::string StampText(const FrameDateTime& t) {
  return FormatText("%04d/%02d/%02d %02d:%02d:%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                    int(t.minute), int(t.second));
}

fs::path SnapshotPath(const fs::path& recordFolder, std::uint8_t selChannel, const FrameDateTime& frameTime,
                      std::uint32_t tickCount) {
  const int camera = selChannel == kFourTilesShown ? 0 : selChannel + 1;
  return recordFolder /
         FormatText("CAM%d_%s_%05u.jpg", camera, FormatDateTime(frameTime).c_str(), unsigned(tickCount % 100000u));
}

std::string AviFileName(const FrameDateTime& frameTime) { return FormatDateTime(frameTime) + ".avi"; }

bool MakeRecordFolder(const fs::path& recordFolder) {
  if (recordFolder.empty()) return false;
  std::error_code ec;
  fs::create_directories(recordFolder, ec);
  return fs::is_directory(recordFolder, ec);
}

fs::path AviCaptureFolder(const fs::path& recordFolder, const fs::path& current) {
  if (MakeRecordFolder(recordFolder)) return recordFolder;
  std::error_code ec;
  if (fs::is_directory(current / "RECORD", ec)) return current / "RECORD";
  return current;
}

void OutlinedText(plat::DeviceContext& dc, int x, int y, std::string_view text) {
  dc.SetTextColor(plat::RGB(0, 0, 0));
  for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) dc.TextOut(x + dx, y + dy, text);
  dc.SetTextColor(plat::RGB(255, 255, 255));
  dc.TextOut(x, y, text);
}

void StampDateTime(std::uint8_t* picture, int bits, int w, int h, int fontHeight, const FrameDateTime& t) {
  if (!picture || bits != 24 || w <= 0 || h <= 0 || fontHeight <= 0) return;
  const std::string text = StampText(t);
  const plat::Font font{"Arial", fontHeight, plat::FW_BOLD};
  plat::Bitmap probe(1, 1);
  int cw = 0;
  {
    plat::DeviceContext dc(probe);
    dc.SelectFont(font);
    cw = dc.GetTextExtent(text.substr(0, 1)).cx;
  }
  const int x = w - int(text.size() - 1) * cw, y = h - fontHeight;
  // The band the text and its outline can reach, in the picture's rows.
  const plat::Rect band = plat::Rect{x - 1, y - 1, w, h}.Intersect({0, 0, w, h});
  if (band.IsEmpty()) return;
  const std::size_t stride = plat::DibStride(w, 24);
  plat::Bitmap part(band.Width(), band.Height());
  auto row = [&](int top) { return picture + stride * std::size_t(h - 1 - top) + std::size_t(band.left) * 3; };
  for (int r = 0; r < band.Height(); ++r) {
    const std::uint8_t* sp = row(band.top + r);
    std::uint32_t* dp = part.Row(r);
    for (int i = 0; i < band.Width(); ++i, sp += 3)
      dp[i] = 0xFF000000u | std::uint32_t(sp[2]) << 16 | std::uint32_t(sp[1]) << 8 | sp[0];
  }
  {
    plat::DeviceContext dc(part);
    dc.SelectFont(font);
    dc.SetBkMode(plat::TRANSPARENT);
    OutlinedText(dc, x - band.left, y - band.top, text);
  }
  for (int r = 0; r < band.Height(); ++r) {
    std::uint8_t* dp = row(band.top + r);
    const std::uint32_t* sp = part.Row(r);
    for (int i = 0; i < band.Width(); ++i, dp += 3) {
      dp[0] = std::uint8_t(sp[i]);
      dp[1] = std::uint8_t(sp[i] >> 8);
      dp[2] = std::uint8_t(sp[i] >> 16);
    }
  }
}

AviFrameResult WriteCaptureFrame(kit::CAviWriter& avi, std::vector<std::uint8_t>& picture,
                                 std::vector<std::uint8_t>& jpeg, bool stamp, int fontHeight, int w, int h,
                                 const FrameDateTime& t, const plat::BitmapInfoHeader& format,
                                 const std::uint8_t* pixels, std::size_t bytes) {
  const int sw = format.biWidth, sh = std::abs(format.biHeight);
  if (!pixels || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 ||
      plat::DibStride(sw, format.biBitCount) * std::size_t(sh) > bytes)
    return AviFrameResult::kNotEncoded;
  picture.resize(plat::DibStride(w, 24) * std::size_t(h));
  if (!ScaleDib(picture.data(), w, h, pixels, sw, sh, format.biBitCount)) return AviFrameResult::kNotEncoded;
  if (stamp) StampDateTime(picture.data(), 24, w, h, fontHeight, t);
  return AppendJpegFrame(avi, jpeg, picture.data(), w, h);
}

}  // namespace viewer
