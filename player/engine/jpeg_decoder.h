// The group format's picture decoder: copies each JPEG stream the recorder
// wrote into a buffer of its own, mends a missing or extra byte at its front
// and a missing end-of-image marker, and decodes it into a 24-bit (or 32-bit)
// device-independent picture with its 44-byte format. The program's decoder
// is used by the group engine's display thread alone; the display's helpers
// have one each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/media/j2k.h"  // PictureFormat

namespace player {

constexpr std::size_t kJpegStreamCapacity = 655360;
constexpr std::int64_t kMaxJpegPixels = 220000;

enum class RowOrder { BottomUp, TopDown };

class CJpegDecoder {
 public:
  CJpegDecoder();
  virtual ~CJpegDecoder() = default;
  CJpegDecoder(const CJpegDecoder&) = delete;
  CJpegDecoder& operator=(const CJpegDecoder&) = delete;

  // Decodes `stream` into `pixels` (rows padded to 4 bytes, in `order`; the
  // format's height is negative for top-down rows). True when the picture
  // decoded: only then are width, height and format written. A stream of no
  // known start, a picture outside 1..220,000 pixels or one that does not
  // fit in `pixels` is refused.
  bool Decode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> pixels, int& width, int& height,
              plat::PictureFormat& format, RowOrder order = RowOrder::BottomUp);

  // The mended stream in the decoder's buffer, or empty when the start is
  // none of the known ones.
  std::span<const std::uint8_t> RepairStream(std::span<const std::uint8_t> stream);
  // Makes the buffer hold at least n + 4 bytes; it never shrinks.
  void GrowBuffer(std::size_t n);
  std::size_t Capacity() const { return buffer_.size(); }
  const plat::PictureFormat& LastFormat() const { return info_; }

  void SetBitmapInfo(int bitCount, int width, int height);
  // Four-channel output: red, green, blue, alpha become blue, green, red
  // premultiplied by alpha.
  static void PremultiplyAlpha(std::span<std::uint8_t> pixels, int width, int height);

 private:
  plat::PictureFormat info_{};
  std::vector<std::uint8_t> buffer_;
};

}  // namespace player
