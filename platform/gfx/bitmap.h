// Bitmaps: 32-bit pixel buffers, rows top-down, each pixel 0xFFRRGGBB (bytes
// B, G, R, FF in memory, as a Windows 32-bit DIB keeps them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/types.h"

namespace plat {

// The 40-byte device-independent bitmap header, field for field.
struct BitmapInfoHeader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // negative: rows stored top-down
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;  // BI_RGB
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);
constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

// Bytes of one DIB row: padded to a multiple of 4.
constexpr std::size_t DibStride(int width, int bitCount) {
  return ((std::size_t(width < 0 ? -width : width) * std::size_t(bitCount) + 31) / 32) * 4;
}

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, COLORREF fill = RGB(0, 0, 0)) { Create(width, height, fill); }

  bool Create(int width, int height, COLORREF fill = RGB(0, 0, 0));
  // Reads a .bmp of 1, 4, 8, 24 or 32 bits a pixel, bottom-up or top-down
  // (BI_RGB; 32-bit BI_BITFIELDS too). False and unchanged on any fault.
  bool LoadBmp(const std::filesystem::path& path);
  bool LoadBmpFromMemory(const std::uint8_t* data, std::size_t size);
  // Writes a 24-bit bottom-up .bmp.
  bool SaveBmp(const std::filesystem::path& path) const;

  bool IsNull() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Size GetSize() const { return {width_, height_}; }

  COLORREF GetPixel(int x, int y) const;  // 0 outside the bitmap
  void SetPixel(int x, int y, COLORREF c);
  std::uint32_t* Bits() { return pixels_.data(); }
  const std::uint32_t* Bits() const { return pixels_.data(); }
  std::uint32_t* Row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  const std::uint32_t* Row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  std::size_t Stride() const { return std::size_t(width_) * 4; }

  static constexpr std::uint32_t ToPixel(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           std::uint32_t(GetBValue(c));
  }
  static constexpr COLORREF ToColor(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace plat
