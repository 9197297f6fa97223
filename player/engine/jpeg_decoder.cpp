/*
 * Decodes one JPEG at a time into the caller's pixel buffer and describes the result as a bitmap
 * header. Decode first has RepairStream copy the stream into buffer_ with its start and end
 * markers mended, then reads the picture's parameters, picks the output layout and reads the
 * image. Both buffer_ and info_ are overwritten from call to call, so threads decoding at once
 * need a decoder each.
 */
#include "player/engine/jpeg_decoder.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/media/jpeg.h"

namespace player {
namespace {

bool StartsWith(std::span<const std::uint8_t> s, std::initializer_list<std::uint8_t> prefix, std::size_t at = 0) {
  if (s.size() < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), s.begin() + std::ptrdiff_t(at));
}

// Output channels and byte order for a JPEG's colour.
struct OutputKind {
  int channels;
  plat::PixelOrder order;
};
OutputKind OutputFor(const plat::JpegProps& p) {
  if (p.jpegChannels == 1 && p.jpegColor == plat::JpegColor::Grey) return {3, plat::PixelOrder::Bgr};
  if (p.jpegChannels == 3 && p.jpegColor == plat::JpegColor::YCbCr) return {3, plat::PixelOrder::Bgr};
  if (p.jpegChannels == 4 && p.jpegColor == plat::JpegColor::YCbCrAlpha) return {4, plat::PixelOrder::Rgba};
  return {p.jpegChannels, plat::PixelOrder::Other};
}

// Frees the property block on every path.
struct PropsGuard {
  plat::JpegProps props;
  // Set only once JpegInit has succeeded, so the destructor does not free a block that was never
  // set up.
  bool ready = false;
  ~PropsGuard() {
    if (ready) plat::JpegFree(&props);
  }
};

}  // namespace

CJpegDecoder::CJpegDecoder() : buffer_(kJpegStreamCapacity) {
  SetBitmapInfo(24, 320, 240);
  info_.bmiHeader.biSizeImage = 0;
}

void CJpegDecoder::GrowBuffer(std::size_t n) {
  if (buffer_.size() >= n + 4) return;
  // Drops the old contents, so it must run before the stream is copied in. The repair adds at most
  // three bytes: a leading 0xFF and the end marker.
  buffer_.assign(n + 4, 0);
}

std::span<const std::uint8_t> CJpegDecoder::RepairStream(std::span<const std::uint8_t> s) {
  const std::size_t n = s.size();
  GrowBuffer(n);
  std::size_t skip = 0, lead = 0;
  // Already in order: copied unchanged. The later branches drop one or two stray leading bytes,
  // put back a lost 0xFF, or accept another marker as it stands.
  if (StartsWith(s, {0xFF, 0xD8, 0xFF, 0xE0})) {
  } else if (StartsWith(s, {0xFF, 0xFF, 0xD8, 0xFF, 0xE0})) {
    skip = 1;
  } else if (StartsWith(s, {0xD8, 0xFF, 0xE0})) {
    lead = 1;  // the leading 0xFF went missing
  } else if (StartsWith(s, {0xFF, 0xD8, 0xFF, 0xE0}, 2)) {
    skip = 2;
  } else if (n >= 2 && s[0] == 0xFF && s[1] != 0) {
  } else {
    return {};
  }
  std::uint8_t* out = buffer_.data();
  if (lead) out[0] = 0xFF;
  std::memcpy(out + lead, s.data() + skip, n - skip);
  std::size_t len = n - skip + lead;
  // Only the last two bytes are looked at, so a stream with padding after its end marker gets a
  // second marker behind the padding.
  if (len < 2 || out[len - 2] != 0xFF || out[len - 1] != 0xD9) {
    out[len++] = 0xFF;
    out[len++] = 0xD9;
  }
  return {out, len};
}

void CJpegDecoder::SetBitmapInfo(int bitCount, int width, int height) {
  auto& h = info_.bmiHeader;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = std::uint16_t(bitCount);
  h.biCompression = plat::BI_RGB;
  // Rounded up to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16. Decode's rowPadding
  // must come to the same row length.
  const std::uint32_t row = (std::uint32_t(width) * std::uint32_t(bitCount) / 8 + 3) & ~3u;
  h.biSizeImage = std::uint32_t(height < 0 ? -height : height) * row;
}

bool CJpegDecoder::Decode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> pixels, int& width, int& height,
                          plat::PictureFormat& format, RowOrder order) {
  const auto jpeg = RepairStream(stream);
  if (jpeg.empty()) return false;
  PropsGuard g;
  if (plat::JpegInit(&g.props) != plat::JPEG_OK) return false;
  g.ready = true;
  plat::JpegProps& p = g.props;
  p.jpegIn = jpeg.data();
  p.jpegSize = jpeg.size();
  if (plat::JpegRead(&p, plat::JpegOp::ReadParams) != plat::JPEG_OK) return false;
  const int w = p.jpegWidth, h = p.jpegHeight;
  const std::int64_t count = std::int64_t(w) * h;
  if (count < 1 || count > kMaxJpegPixels) return false;
  const OutputKind out = OutputFor(p);
  const int rowBytes = w * out.channels;
  p.channels = out.channels;
  p.order = out.order;
  p.pixels = pixels.data();
  p.pixelsSize = pixels.size();
  p.width = w;
  // The sign runs opposite to the bitmap header's: negative asks the decoder for bottom-up rows,
  // while the header set below marks them with a positive height.
  p.height = order == RowOrder::BottomUp ? -h : h;
  p.rowPadding = ((rowBytes + 3) & ~3) - rowBytes;
  if (plat::JpegRead(&p, plat::JpegOp::ReadImage) != plat::JPEG_OK) return false;
  const int bitCount = out.channels == 3 ? 24 : 32;
  SetBitmapInfo(bitCount, w, order == RowOrder::BottomUp ? h : -h);
  if (out.order == plat::PixelOrder::Rgba) PremultiplyAlpha(pixels, w, h);
  format = info_;
  width = w;
  height = h;
  return true;
}

void CJpegDecoder::PremultiplyAlpha(std::span<std::uint8_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  if (pixels.size() / 4 < n) return;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* px = pixels.data() + 4 * i;
    const unsigned a = px[3];
    // All three are read before the first write, because red and blue also change places: RGBA
    // comes in, BGRA goes out. At alpha 128 a 200 becomes 25,601 >> 8 = 100. A second run over the
    // same pixels would swap and scale them again.
    const unsigned r = px[0], gr = px[1], b = px[2];
    px[0] = std::uint8_t((b * a + 1) >> 8);
    px[1] = std::uint8_t((gr * a + 1) >> 8);
    px[2] = std::uint8_t((r * a + 1) >> 8);
  }
}

}  // namespace player
