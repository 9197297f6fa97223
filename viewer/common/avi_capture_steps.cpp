#include "viewer/common/avi_capture_steps.h"

#include <algorithm>

#include "kit/picture.h"
#include "platform/gfx/dc.h"
#include "platform/media/riff_avi.h"

namespace viewer {

bool OpenAvi(kit::CAviWriter& avi, const std::filesystem::path& file, std::uint32_t fps, std::uint32_t audioRate) {
  CloseAvi(avi);
  return avi.Open(file, plat::FourCC("MJPG"), fps, audioRate, file.string());
}

bool CloseAvi(kit::CAviWriter& avi) { return avi.Close(); }

bool ScaleDib(std::uint8_t* dest, int dw, int dh, const std::uint8_t* source, int sw, int sh, int bits) {
  if (!dest || !source || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || (bits != 24 && bits != 32)) return false;
  const std::size_t destStride = plat::DibStride(dw, 24);
  // Equal size and depth mean equal strides, so whole rows are copied, padding included; a 32-bit
  // source of the same size still takes the path below.
  if (dw == sw && dh == sh && bits == 24) {
    // Same size: the rows only change their order.
    for (int y = 0; y < dh; ++y)
      std::copy_n(source + std::size_t(y) * destStride, destStride, dest + std::size_t(dh - 1 - y) * destStride);
    return true;
  }
  plat::BitmapInfoHeader f;
  f.biWidth = sw;
  // A negative height marks the source rows as top-down; a positive one would turn the picture
  // over.
  f.biHeight = -sh;
  f.biBitCount = std::uint16_t(bits);
  plat::Bitmap scaled(dw, dh);
  {
    plat::DeviceContext dc(scaled);
    dc.SetStretchBltMode(plat::HALFTONE);
    if (!dc.StretchDIBits(0, 0, dw, dh, 0, 0, sw, sh, source, plat::DibStride(sw, bits) * std::size_t(sh), f))
      return false;
  }
  const std::vector<std::uint8_t> rows = Dib24Rows(scaled, true);
  std::copy(rows.begin(), rows.end(), dest);
  return true;
}

AviFrameResult AppendJpegFrame(kit::CAviWriter& avi, std::vector<std::uint8_t>& jpeg, const std::uint8_t* picture,
                               int w, int h) {
  if (jpeg.size() != kAviJpegBufferSize) jpeg.assign(kAviJpegBufferSize, 0);
  const std::size_t size = kit::EncodeJpeg(jpeg.data(), picture, w, h, 3, jpeg.size(), kAviJpegQuality);
  if (size == 0) return AviFrameResult::kNotEncoded;
  kit::AviVideoFrame frame;
  frame.header.biWidth = w;
  frame.header.biHeight = h;
  frame.header.biBitCount = 24;
  frame.header.biCompression = plat::FourCC("MJPG");
  frame.header.biSizeImage = std::uint32_t(size);
  frame.data = jpeg.data();
  frame.dataSize = std::uint32_t(size);
  frame.keyFrame = 1;
  return avi.WriteVideoFrame(frame) ? AviFrameResult::kWritten : AviFrameResult::kNotWritten;
}

std::vector<std::uint8_t> Dib24Rows(const plat::Bitmap& b, bool bottomUp) {
  const int w = b.Width(), h = b.Height();
  // A width of 5 has 15 bytes of pixels and a stride of 16; the zero fill below sets the padding
  // byte.
  const std::size_t stride = plat::DibStride(w, 24);
  std::vector<std::uint8_t> out(stride * std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* sp = b.Row(y);
    std::uint8_t* dp = out.data() + stride * std::size_t(bottomUp ? h - 1 - y : y);
    for (int x = 0; x < w; ++x, dp += 3) {
      const std::uint32_t p = sp[x];
      // Low byte first gives blue, green, red; the top byte is dropped.
      dp[0] = std::uint8_t(p);
      dp[1] = std::uint8_t(p >> 8);
      dp[2] = std::uint8_t(p >> 16);
    }
  }
  return out;
}

}  // namespace viewer
