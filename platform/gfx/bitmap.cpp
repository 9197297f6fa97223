/*
 * Decodes .bmp data into rows of 0xFFRRGGBB pixels, encodes such rows as 24-bit .bmp files, and
 * guards single-pixel access. Loading from a path reads the whole file into memory and hands it to
 * the memory decoder, which checks the headers, then the palette, then the extent of the pixel
 * data before it converts anything. Width, height and the pixel vector describe one picture and
 * change together, so a decoded picture is put in place only at the end. Creating and decoding
 * share the same size limits.
 */
#include "platform/gfx/bitmap.h"

#include <bit>
#include <fstream>
#include <span>

#include "platform/core/bytes.h"

namespace plat {
namespace {

constexpr int kMaxSide = 32768;
// Both limits apply: 32768 x 2048 is exactly 1 << 26 pixels and fits, while 32768 x 32768 passes
// the side limit but not this one.
constexpr std::size_t kMaxPixels = std::size_t(1) << 26;  // 256 MiB of pixels
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 30;
constexpr std::size_t kFileHeader = 14, kCoreHeader = 12, kInfoHeader = 40;

// One colour channel picked out by a BI_BITFIELDS mask, scaled to 0..255.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  // countr_zero(0) is 32, and shifting a 32-bit value by that much is undefined, so an absent
  // channel reads as 0.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t max = mask >> shift;
  const std::uint64_t x = (v & mask) >> shift;
  // Rounds to nearest: with a five-bit mask max is 31, so x = 16 gives (4080 + 15) / 31 = 132.
  // Wide masks need the 64-bit product.
  return std::uint32_t((x * 255 + max / 2) / max);
}

bool FitsSize(std::int64_t w, std::int64_t h) {
  // The sign tests come first, as a negative value cast to size_t would turn huge.
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && std::size_t(w) * std::size_t(h) <= kMaxPixels;
}

}  // namespace

bool Bitmap::Create(int width, int height, COLORREF fill) {
  // A zero side makes a null bitmap and succeeds, whatever the other side is.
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
  // tellg gives -1 on failure, so this covers that as well as an empty file, before the size is
  // used to allocate.
  if (end <= 0 || std::uintmax_t(end) > kMaxFileBytes) return false;
  in.seekg(0, std::ios::beg);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(end));
  if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) return false;
  return LoadBmpFromMemory(data.data(), data.size());
}

bool Bitmap::LoadBmpFromMemory(const std::uint8_t* data, std::size_t size) {
  if (!data) return false;
  const std::span<const std::uint8_t> all(data, size);
  ByteReader file(all);
  // When the first byte is wrong the second is not read and later fields are misaligned; that does
  // no harm, because magic is then false and nothing read here is used.
  const bool magic = file.U8() == 'B' && file.U8() == 'M';
  file.Skip(8);  // file size, reserved
  const std::uint32_t offBits = file.U32();
  const std::uint32_t hsize = file.U32();
  if (!magic || file.Failed()) return false;
  // Also keeps hsize - 4 below from wrapping round.
  if (hsize != kCoreHeader && hsize < kInfoHeader) return false;
  // The whole header is there (its size counts its own four bytes).
  if (!file.Has(hsize - 4)) return false;

  // Limited to the header's own bytes, so a field read cannot run on into the palette or pixels.
  ByteReader header(all.subspan(file.Offset(), hsize - 4));
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bits = 0;
  std::uint32_t compression = BI_RGB, clrUsed = 0;
  std::size_t entryBytes = 4;
  if (hsize == kCoreHeader) {
    // These sizes are unsigned, so a picture with this header is always bottom-up.
    width = header.U16(), height = header.U16();
    planes = header.U16(), bits = header.U16();
    entryBytes = 3;
    if (bits > 24) return false;
  } else {
    width = header.I32(), height = header.I32();
    planes = header.U16(), bits = header.U16();
    compression = header.U32();
    header.Skip(12);  // image size, resolution
    clrUsed = header.U32();
  }
  if (header.Failed()) return false;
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
    ByteReader m(all);
    m.Seek(hsize >= kInfoHeader + 12 ? kFileHeader + kInfoHeader : tableAt);
    for (std::uint32_t& mask : masks) mask = m.U32();
    if (m.Failed()) return false;
    if (hsize == kInfoHeader) tableAt += 12;
  }

  std::uint32_t palette[256] = {};
  std::size_t colours = 0;
  if (bits <= 8) {
    colours = std::size_t(1) << bits;
    // Zero or an oversized count means the full table, 256 entries at 8 bits.
    if (clrUsed != 0 && clrUsed < colours) colours = clrUsed;
    ByteReader t(all);
    const auto table = t.Seek(tableAt) ? t.View(colours * entryBytes) : std::span<const std::uint8_t>{};
    if (table.empty()) return false;
    for (std::size_t i = 0; i < colours; ++i) {
      const std::uint8_t* e = table.data() + i * entryBytes;
      palette[i] = 0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
    }
  }

  // Three 24-bit pixels take 9 bytes but a stride of 12.
  const std::size_t stride = DibStride(int(width), bits);
  if (offBits < kFileHeader + hsize) return false;
  ByteReader px(all);
  const auto image = px.Seek(offBits) ? px.View(stride * std::size_t(height)) : std::span<const std::uint8_t>{};
  if (image.empty()) return false;

  const int w = int(width), h = int(height);
  std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    // In a bottom-up picture of 3 rows, y = 0 reads stored row 2.
    const std::uint8_t* src = image.data() + stride * std::size_t(topDown ? y : h - 1 - y);
    std::uint32_t* dst = pixels.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = 0;
      if (bits <= 8) {
        const std::size_t bit = std::size_t(x) * bits;
        // The leftmost pixel is in a byte's highest bits. At 4 bits, x = 3 starts at bit 12: byte
        // 1, shift 8 - 4 - 4 = 0, the low half.
        const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        p = index < colours ? palette[index] : 0xFF000000u;  // outside the table: black
      } else if (bits == 24) {
        const std::uint8_t* s = src + std::size_t(x) * 3;
        p = 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
      } else {
        const std::uint8_t* s = src + std::size_t(x) * 4;
        const std::uint32_t v =
            s[0] | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[3]) << 24);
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
  // The zeros stay as row padding and as the header's last 8 bytes, the two colour counts, which
  // are not written below.
  std::vector<std::uint8_t> out(headers + image, 0);
  ByteWriter w(out);
  w.U8('B'), w.U8('M');
  w.U32(std::uint32_t(out.size()));
  w.U32(0);
  w.U32(std::uint32_t(headers));
  w.U32(std::uint32_t(kInfoHeader));
  // The positive height declares the bottom-up order used below.
  w.I32(width_), w.I32(height_);
  w.U16(1), w.U16(24);
  w.U32(BI_RGB);
  w.U32(std::uint32_t(image));
  w.U32(2835), w.U32(2835);  // 72 dpi
  if (w.Failed()) return false;
  std::uint8_t* p = out.data();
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
  // Closing flushes what is still buffered, so a late write error shows in the result.
  f.close();
  return !f.fail();
}

COLORREF Bitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return ToColor(Row(y)[x]);
}

void Bitmap::SetPixel(int x, int y, COLORREF c) {
  // Row checks nothing itself: x equal to width_ would otherwise hit the next row or run past the
  // buffer.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = ToPixel(c);
}

}  // namespace plat
