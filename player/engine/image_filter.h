// The picture editor's still: a whole 24-bit BMP file in memory, and the
// filters that work on its pixels in place (the file and info headers stay
// as they are, so the block can be drawn again straight after a filter).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace player {

// A loaded BMP file image, checked: "BM", the size field equal to the file's
// length, a 24-bit uncompressed picture whose rows (padded to 4 bytes) lie
// inside the file after the pixel offset.
class BmpImage {
 public:
  // The image of `bytes`, or nothing when they are no such file.
  static std::optional<BmpImage> FromBytes(std::vector<std::uint8_t> bytes);

  const std::vector<std::uint8_t>& File() const { return file_; }
  const plat::BitmapInfoHeader& Header() const { return header_; }
  int Width() const { return width_; }
  int Height() const { return height_; }  // rows, whatever their order
  std::size_t Stride() const { return stride_; }
  // The pixel rows as stored, `Height()` rows of `Stride()` bytes.
  std::span<std::uint8_t> Pixels() { return {file_.data() + offset_, stride_ * std::size_t(height_)}; }
  std::span<const std::uint8_t> Pixels() const { return {file_.data() + offset_, stride_ * std::size_t(height_)}; }

 private:
  BmpImage() = default;
  std::vector<std::uint8_t> file_;
  plat::BitmapInfoHeader header_;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0, offset_ = 0;
};

// Files of 4 GiB or more are refused.
constexpr std::uint64_t kMaxBmpFileBytes = 0xFFFFFFFFull;

// Loads the editor's still and runs its filters on it in place. It holds no
// state: the editor keeps one for as long as it has a picture to work on.
class CImageFilter {
 public:
  CImageFilter() = default;
  virtual ~CImageFilter() = default;

  // The file read whole and checked, or nothing.
  std::optional<BmpImage> LoadBmp(const std::filesystem::path& path) const;

  // Every colour byte of every pixel; padding stays. Results are clamped to 0..255.
  // Brightness: c + delta.
  bool AdjustBrightness(BmpImage& image, int delta) const;
  // Contrast: c + k * (c - 128) / 128, the division truncating; k > 0 raises
  // the contrast, k < 0 lowers it.
  bool AdjustContrast(BmpImage& image, int k) const;
  // The neighbourhood filters read the eight neighbours of each pixel from an
  // unchanged copy of the picture, an edge pixel standing in for the missing
  // neighbours beyond it.
  // Sharpen: 1.4 c - 0.05 x the eight neighbours, truncated.
  bool Sharpen(BmpImage& image) const;
  // Smooth: weights 1 3 1 / 3 4 3 / 1 3 1 over 20, truncated.
  bool Smooth(BmpImage& image) const;
  // Noise removal: the median of the nine where it differs from c by more than 50.
  bool RemoveNoise(BmpImage& image) const;
};

}  // namespace player
