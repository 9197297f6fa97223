/*
 * Reverses pixel rows in place and hands pixel buffers to the JPEG codec. Both encoders check
 * their arguments, call JpegInit, describe source and target in one JpegProps, write, and call
 * JpegFree whatever the write returned. The sign of the height tells the codec the row order:
 * positive for top-down rows, negative for bottom-up ones.
 */
#include "kit/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media/jpeg.h"

namespace kit {

void FlipRows(std::uint8_t* buffer, int width, int rows, int bytesPerPixel, std::size_t stride) {
  if (!buffer || width <= 0 || rows < 2 || bytesPerPixel <= 0) return;
  const std::size_t rowBytes = std::size_t(width) * std::size_t(bytesPerPixel);
  if (stride == 0) stride = rowBytes;
  // A stride shorter than a row would make neighbouring rows overlap, so the buffer is left
  // untouched.
  if (stride < rowBytes) return;
  std::vector<std::uint8_t> spare(rowBytes);
  // The indexes close in from both ends and a middle row stays put: 5 rows swap 0 with 4 and 1
  // with 3, leaving 2.
  for (int i = 0, j = rows - 1; i < j; ++i, --j) {
    std::uint8_t* upper = buffer + std::size_t(i) * stride;
    std::uint8_t* lower = buffer + std::size_t(j) * stride;
    std::memcpy(spare.data(), upper, rowBytes);
    std::memcpy(upper, lower, rowBytes);
    std::memcpy(lower, spare.data(), rowBytes);
  }
}

bool WriteJpegFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int height, int quality,
                   std::size_t stride) {
  if (!pixels || width <= 0 || height <= 0 || width > plat::kJpegMaxSide || height > plat::kJpegMaxSide) return false;
  const std::size_t rowBytes = std::size_t(width) * 3;
  if (stride == 0) stride = rowBytes;
  // The first test keeps the unsigned subtraction from wrapping; the second limits padding to
  // 196608 bytes, which fits the int cast below.
  if (stride < rowBytes || stride - rowBytes > 3 * 65536u) return false;

  plat::JpegProps props;
  if (plat::JpegInit(&props) != plat::JPEG_OK) return false;
  props.source = pixels;
  props.width = width;
  props.height = height;  // top-down rows
  props.rowPadding = int(stride - rowBytes);
  props.channels = 3;
  props.order = plat::PixelOrder::Bgr;
  props.jpegFile = path;
  props.jpegWidth = width;
  props.jpegHeight = height;
  props.jpegChannels = 3;
  props.jpegColor = plat::JpegColor::YCbCr;
  props.subsampling = plat::JpegSubsampling::S411;
  props.quality = quality;
  const bool ok = plat::JpegWrite(&props, plat::JpegOp::WriteFile) == plat::JPEG_OK;
  plat::JpegFree(&props);
  return ok;
}

std::size_t EncodeJpeg(std::uint8_t* out, const std::uint8_t* dibBits, int width, int height, int kind,
                       std::size_t outSize, int quality) {
  if (!out || !dibBits || outSize == 0 || width <= 0 || height <= 0) return 0;
  if (width > plat::kJpegMaxSide || height > plat::kJpegMaxSide) return 0;
  plat::JpegProps props;
  if (plat::JpegInit(&props) != plat::JPEG_OK) return 0;
  props.source = dibBits;
  props.width = width;
  props.height = -height;  // DIB rows run bottom-up
  props.jpegOut = out;
  // Goes in as the capacity of out; after a successful write the same field is read back as the
  // encoded length.
  props.jpegSize = outSize;
  props.jpegWidth = width;
  props.jpegHeight = height;
  props.quality = std::clamp(quality, 0, 100);
  if (kind == 3) {
    const int rowBytes = 3 * width;
    // Rounds the row up to a multiple of 4 and keeps the difference: width 5 gives 15 bytes,
    // rounded to 16, so 1 byte of padding. Rows of 4-byte pixels need none.
    props.rowPadding = ((rowBytes + 3) & ~3) - rowBytes;
    props.channels = 3;
    props.order = plat::PixelOrder::Bgr;
    props.jpegChannels = 3;
    props.jpegColor = plat::JpegColor::YCbCr;
    props.subsampling = plat::JpegSubsampling::S411;
  } else if (kind == 4) {
    // A 32-bit DIB holds blue, green, red and a fourth byte.
    props.rowPadding = 0;
    props.channels = 4;
    props.order = plat::PixelOrder::Bgra;
    props.jpegChannels = 4;
    props.jpegColor = plat::JpegColor::YCbCrAlpha;
    props.subsampling = plat::JpegSubsampling::S4114;
  }
  std::size_t size = 0;
  if (plat::JpegWrite(&props, plat::JpegOp::WriteBuffer) == plat::JPEG_OK) size = props.jpegSize;
  plat::JpegFree(&props);
  return size;
}

}  // namespace kit
