#include "viewer/playback/capture_rules.h"

#include <algorithm>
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

namespace {

// The stamp's text drawn once, white on black, with the width of its first
// character: a capture stamps the same second ten times.
struct StampGlyphs {
  int fontHeight = 0;
  std::string text;
  int firstCharWidth = 0;
  plat::Bitmap mask;
};

const StampGlyphs& GlyphsOf(const std::string& text, int fontHeight) {
  thread_local StampGlyphs g;
  if (g.fontHeight == fontHeight && g.text == text) return g;
  const plat::Font font{"Arial", fontHeight, plat::FW_BOLD};
  plat::Bitmap probe(1, 1);
  plat::Size extent;
  {
    plat::DeviceContext dc(probe);
    dc.SelectFont(font);
    g.firstCharWidth = dc.GetTextExtent(text.substr(0, 1)).cx;
    extent = dc.GetTextExtent(text);
  }
  g.mask.Create(std::max(extent.cx, 1), std::max(extent.cy, 1), plat::RGB(0, 0, 0));
  {
    plat::DeviceContext dc(g.mask);
    dc.SelectFont(font);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::RGB(255, 255, 255));
    dc.TextOut(0, 0, text);
  }
  g.fontHeight = fontHeight;
  g.text = text;
  return g;
}

// Blends `colour` over a bottom-up 24-bit picture where the mask, placed at
// (x, y) from the picture's top left, has coverage.
void BlendMask(std::uint8_t* picture, int w, int h, const plat::Bitmap& mask, int x, int y, std::uint8_t colour) {
  const std::size_t stride = plat::DibStride(w, 24);
  const int x0 = std::max(x, 0), x1 = std::min(x + mask.Width(), w);
  for (int my = std::max(0, -y); my < mask.Height() && y + my < h; ++my) {
    const std::uint32_t* m = mask.Row(my);
    std::uint8_t* row = picture + stride * std::size_t(h - 1 - (y + my));
    for (int px = x0; px < x1; ++px) {
      const unsigned a = m[px - x] & 0xFF;
      if (a == 0) continue;
      std::uint8_t* d = row + std::size_t(px) * 3;
      const unsigned over = colour * a + 128, keep = 255 - a;
      for (int k = 0; k < 3; ++k) {
        const unsigned v = d[k] * keep + over;  // v / 255, rounded, without a division
        d[k] = std::uint8_t((v + (v >> 8)) >> 8);
      }
    }
  }
}

}  // namespace

void StampDateTime(std::uint8_t* picture, int bits, int w, int h, int fontHeight, const FrameDateTime& t) {
  if (!picture || bits != 24 || w <= 0 || h <= 0 || fontHeight <= 0) return;
  const std::string text = StampText(t);
  const StampGlyphs& g = GlyphsOf(text, fontHeight);
  const int x = w - int(text.size() - 1) * g.firstCharWidth, y = h - fontHeight;
  // Black at the four diagonal neighbours, then white: an outlined text.
  for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
    BlendMask(picture, w, h, g.mask, x + dx, y + dy, 0);
  BlendMask(picture, w, h, g.mask, x, y, 255);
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
