#include "platform/gfx/bitmap.h"

#include <bit>
#include <fstream>

namespace plat {
namespace {

constexpr int kMaxSide = 32768;
constexpr std::size_t kMaxPixels = std::size_t(1) << 26;  // 256 MiB of pixels
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 30;
constexpr std::size_t kFileHeader = 14, kCoreHeader = 12, kInfoHeader = 40;

// Little-endian reads that refuse to go past the end of the data.
struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  bool Has(std::size_t off, std::size_t len) const { return off <= n && len <= n - off; }
  bool U16(std::size_t off, std::uint16_t& v) const {
    if (!Has(off, 2)) return false;
    v = std::uint16_t(p[off] | (p[off + 1] << 8));
    return true;
  }
  bool U32(std::size_t off, std::uint32_t& v) const {
    if (!Has(off, 4)) return false;
    v = std::uint32_t(p[off]) | (std::uint32_t(p[off + 1]) << 8) | (std::uint32_t(p[off + 2]) << 16) |
        (std::uint32_t(p[off + 3]) << 24);
    return true;
  }
};

// One colour channel picked out by a BI_BITFIELDS mask, scaled to 0..255.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t max = mask >> shift;
  const std::uint64_t x = (v & mask) >> shift;
  return std::uint32_t((x * 255 + max / 2) / max);
}

bool FitsSize(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && std::size_t(w) * std::size_t(h) <= kMaxPixels;
}

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

bool Bitmap::Create(int width, int height, COLORREF fill) {
  if (width == 0 || height == 0) {
    width_ = height_ = 0;
    pixels_.clear();
    return true;
  }
  if (!FitsSize(width, height)) return false;
  pixels_.assign(std::size_t(width) * std::size_t(height), ToPixel(fill));
  width_ = width;
  height_ = height;
  return true;
}

bool Bitmap::LoadBmp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end <= 0 || std::uintmax_t(end) > kMaxFileBytes) return false;
  in.seekg(0, std::ios::beg);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(end));
  if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) return false;
  return LoadBmpFromMemory(data.data(), data.size());
}

bool Bitmap::LoadBmpFromMemory(const std::uint8_t* data, std::size_t size) {
  if (!data) return false;
  const Bytes b{data, size};
  std::uint32_t offBits = 0, hsize = 0;
  if (!b.Has(0, kFileHeader) || data[0] != 'B' || data[1] != 'M') return false;
  if (!b.U32(10, offBits) || !b.U32(kFileHeader, hsize)) return false;
  if (hsize != kCoreHeader && hsize < kInfoHeader) return false;
  if (!b.Has(kFileHeader, hsize)) return false;

  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bits = 0;
  std::uint32_t compression = BI_RGB, clrUsed = 0;
  std::size_t entryBytes = 4;
  if (hsize == kCoreHeader) {
    std::uint16_t w = 0, h = 0;
    b.U16(18, w), b.U16(20, h), b.U16(22, planes), b.U16(24, bits);
    width = w, height = h;
    entryBytes = 3;
    if (bits > 24) return false;
  } else {
    std::uint32_t w = 0, h = 0;
    b.U32(18, w), b.U32(22, h), b.U16(26, planes), b.U16(28, bits), b.U32(30, compression), b.U32(46, clrUsed);
    width = std::int32_t(w), height = std::int32_t(h);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;  // int64, so INT32_MIN is safe
  if (planes != 1 || !FitsSize(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const bool fields = compression == BI_BITFIELDS;
  if (compression != BI_RGB && !(fields && bits == 32)) return false;

  // Channel masks: the defaults of BI_RGB, or three words after a 40-byte
  // header (inside the larger headers).
  std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  std::size_t tableAt = kFileHeader + hsize;
  if (fields) {
    const std::size_t at = hsize >= kInfoHeader + 12 ? kFileHeader + kInfoHeader : tableAt;
    for (int i = 0; i < 3; ++i) {
      if (!b.U32(at + 4 * std::size_t(i), masks[i])) return false;
    }
    if (hsize == kInfoHeader) tableAt += 12;
  }

  std::uint32_t palette[256] = {};
  std::size_t colours = 0;
  if (bits <= 8) {
    colours = std::size_t(1) << bits;
    if (clrUsed != 0 && clrUsed < colours) colours = clrUsed;
    if (!b.Has(tableAt, colours * entryBytes)) return false;
    for (std::size_t i = 0; i < colours; ++i) {
      const std::uint8_t* e = data + tableAt + i * entryBytes;
      palette[i] = 0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
    }
  }

  const std::size_t stride = DibStride(int(width), bits);
  if (offBits < kFileHeader + hsize || !b.Has(offBits, stride * std::size_t(height))) return false;

  const int w = int(width), h = int(height);
  std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = data + offBits + stride * std::size_t(topDown ? y : h - 1 - y);
    std::uint32_t* dst = pixels.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = 0;
      if (bits <= 8) {
        const std::size_t bit = std::size_t(x) * bits;
        const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        p = index < colours ? palette[index] : 0xFF000000u;  // outside the table: black
      } else if (bits == 24) {
        const std::uint8_t* s = src + std::size_t(x) * 3;
        p = 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
      } else {
        const std::uint8_t* s = src + std::size_t(x) * 4;
        const std::uint32_t v = s[0] | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[2]) << 16) |
                                (std::uint32_t(s[3]) << 24);
        p = 0xFF000000u | (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
      }
      dst[x] = p;
    }
  }
  pixels_ = std::move(pixels);
  width_ = w;
  height_ = h;
  return true;
}

bool Bitmap::SaveBmp(const std::filesystem::path& path) const {
  if (IsNull()) return false;
  const std::size_t stride = DibStride(width_, 24);
  const std::size_t image = stride * std::size_t(height_);
  const std::size_t headers = kFileHeader + kInfoHeader;
  std::vector<std::uint8_t> out(headers + image, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B', p[1] = 'M';
  Put32(p + 2, std::uint32_t(out.size()));
  Put32(p + 10, std::uint32_t(headers));
  Put32(p + 14, std::uint32_t(kInfoHeader));
  Put32(p + 18, std::uint32_t(width_));
  Put32(p + 22, std::uint32_t(height_));
  Put16(p + 26, 1);
  Put16(p + 28, 24);
  Put32(p + 30, BI_RGB);
  Put32(p + 34, std::uint32_t(image));
  Put32(p + 38, 2835);  // 72 dpi
  Put32(p + 42, 2835);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* dst = p + headers + stride * std::size_t(height_ - 1 - y);  // bottom-up
    const std::uint32_t* src = Row(y);
    for (int x = 0; x < width_; ++x) {
      dst[3 * x] = std::uint8_t(src[x]);
      dst[3 * x + 1] = std::uint8_t(src[x] >> 8);
      dst[3 * x + 2] = std::uint8_t(src[x] >> 16);
    }
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  f.close();
  return !f.fail();
}

COLORREF Bitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return ToColor(Row(y)[x]);
}

void Bitmap::SetPixel(int x, int y, COLORREF c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = ToPixel(c);
}

}  // namespace plat
