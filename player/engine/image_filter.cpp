/*
 * Loads a 24-bit BMP into memory and filters its pixels in place. LoadBmp reads the bytes and
 * FromBytes checks them once, so the filters can index rows and columns without checks of their
 * own. Brightness and contrast work byte by byte through EachColourByte; the other filters go
 * through EachNeighbourhood, which hands them the old values around a byte. Filters add up: a
 * second one works on the result of the first.
 */
#include "player/engine/image_filter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "platform/core/bytes.h"

namespace player {

namespace {

constexpr std::size_t kFileHeaderBytes = 14, kInfoHeaderBytes = 40;

// The range is tested before the cast, because converting a double that does not fit is undefined.
// The fraction is cut, not rounded: 107.5 becomes 107.
std::uint8_t Clamp(double v) { return v > 255 ? 255 : v < 0 ? 0 : std::uint8_t(v); }
std::uint8_t Clamp(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// Runs `f` over every colour byte (not the row padding).
template <class F>
void EachColourByte(BmpImage& image, F f) {
  // Without the padding: a width of 5 has 15 colour bytes in a stride of 16.
  const std::size_t row = std::size_t(image.Width()) * 3;
  std::span<std::uint8_t> px = image.Pixels();
  for (int y = 0; y < image.Height(); ++y)
    for (std::uint8_t& b : px.subspan(std::size_t(y) * image.Stride(), row)) b = f(b);
}

// Runs `f(centre, neighbours[8])` for every colour byte, the neighbours read
// from a copy taken before the pass, edges clamped. The neighbour order is
// row below (left, middle, right), left, right, row above (left, middle,
// right), rows counted as stored.
template <class F>
void EachNeighbourhood(BmpImage& image, F f) {
  const int w = image.Width(), h = image.Height();
  const std::size_t stride = image.Stride();
  std::span<std::uint8_t> px = image.Pixels();
  // Without the copy, pixels already filtered would feed into their right and next-row neighbours.
  // It costs a second pixel block for the length of the pass.
  const std::vector<std::uint8_t> copy(px.begin(), px.end());
  auto at = [&](int x, int y, int c) {
    // At the corner (0, 0) the pixel itself stands in for three of its neighbours, n[0], n[1] and
    // n[3].
    x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
    return copy[std::size_t(y) * stride + std::size_t(x) * 3 + std::size_t(c)];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::array<std::uint8_t, 8> n = {at(x - 1, y - 1, c), at(x, y - 1, c),    at(x + 1, y - 1, c),
                                               at(x - 1, y, c),     at(x + 1, y, c),    at(x - 1, y + 1, c),
                                               at(x, y + 1, c),     at(x + 1, y + 1, c)};
        px[std::size_t(y) * stride + std::size_t(x) * 3 + std::size_t(c)] = f(at(x, y, c), n);
      }
}

}  // namespace

std::optional<BmpImage> BmpImage::FromBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.size() > kMaxBmpFileBytes) return std::nullopt;
  plat::ByteReader r(bytes.data(), bytes.size());
  const std::uint16_t magic = r.U16();
  const std::uint32_t fileSize = r.U32();
  r.Skip(4);
  const std::uint32_t offset = r.U32();
  plat::BitmapInfoHeader hd;
  hd.biSize = r.U32();
  hd.biWidth = r.I32();
  hd.biHeight = r.I32();
  hd.biPlanes = r.U16();
  hd.biBitCount = r.U16();
  hd.biCompression = r.U32();
  hd.biSizeImage = r.U32();
  hd.biXPelsPerMeter = r.I32();
  hd.biYPelsPerMeter = r.I32();
  hd.biClrUsed = r.U32();
  hd.biClrImportant = r.U32();
  if (r.Failed() || magic != 0x4D42 || fileSize != bytes.size()) return std::nullopt;
  if (hd.biSize < kInfoHeaderBytes || hd.biBitCount != 24 || hd.biCompression != plat::BI_RGB) return std::nullopt;
  // A negative height means rows stored top-down. INT32_MIN is refused because its magnitude does
  // not fit the int height_.
  if (hd.biWidth <= 0 || hd.biHeight == 0 || hd.biHeight == INT32_MIN) return std::nullopt;
  const std::uint64_t rows = std::uint64_t(hd.biHeight < 0 ? -std::int64_t(hd.biHeight) : hd.biHeight);
  const std::uint64_t stride = plat::DibStride(hd.biWidth, 24);
  // The pixels start after both headers and their rows end inside the file.
  if (offset < kFileHeaderBytes + hd.biSize || offset > bytes.size()) return std::nullopt;
  // Dividing avoids a product of rows and stride that could overflow. With 1,000 bytes after the
  // offset and a stride of 16, up to 62 rows pass.
  if (rows > (bytes.size() - offset) / stride) return std::nullopt;
  BmpImage image;
  image.header_ = hd;
  image.width_ = hd.biWidth;
  image.height_ = int(rows);
  image.stride_ = std::size_t(stride);
  image.offset_ = offset;
  image.file_ = std::move(bytes);
  return image;
}

std::optional<BmpImage> CImageFilter::LoadBmp(const std::filesystem::path& path) const {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;) {
    if (bytes.size() + n > kMaxBmpFileBytes) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // fread returns 0 at the end of the file and on an error alike; only this tells them apart.
  if (std::ferror(f.get())) return std::nullopt;
  return BmpImage::FromBytes(std::move(bytes));
}

bool CImageFilter::AdjustBrightness(BmpImage& image, int delta) const {
  EachColourByte(image, [delta](std::uint8_t c) { return Clamp(c + delta); });
  return true;
}

bool CImageFilter::AdjustContrast(BmpImage& image, int k) const {
  // With k = 64, 200 becomes 200 + 36 = 236 and 50 becomes 50 - 39 = 11. At k = -128 every byte
  // becomes 128.
  EachColourByte(image, [k](std::uint8_t c) { return Clamp(c + (k * (c - 128)) / 128); });
  return true;
}

bool CImageFilter::Sharpen(BmpImage& image) const {
  EachNeighbourhood(image, [](std::uint8_t c, const std::array<std::uint8_t, 8>& n) {
    int sum = 0;
    for (std::uint8_t v : n) sum += v;
    // The weights add up to 1.4 - 8 x 0.05 = 1, which keeps the overall level. A centre of 100
    // with neighbours summing to 650 gives 107.5.
    const double a = 1.4 * c, b = 0.05 * sum;
    return Clamp(a - b);
  });
  return true;
}

bool CImageFilter::Smooth(BmpImage& image) const {
  EachNeighbourhood(image, [](std::uint8_t c, const std::array<std::uint8_t, 8>& n) {
    const int sides = n[1] + n[3] + n[4] + n[6], corners = n[0] + n[2] + n[5] + n[7];
    return Clamp((4 * c + 3 * sides + corners) / 20);
  });
  return true;
}

bool CImageFilter::RemoveNoise(BmpImage& image) const {
  EachNeighbourhood(image, [](std::uint8_t c, const std::array<std::uint8_t, 8>& n) {
    std::array<std::uint8_t, 9> all;
    std::copy(n.begin(), n.end(), all.begin());
    all[8] = c;
    std::nth_element(all.begin(), all.begin() + 4, all.end());
    const int m = all[4];
    // A difference of exactly 50 is kept. A 200 among eight 90s becomes 90, while a 130 among them
    // stays.
    return m > c + 50 || m < c - 50 ? std::uint8_t(m) : c;
  });
  return true;
}

}  // namespace player
