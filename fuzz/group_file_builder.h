// Group files built from a description, for the group targets: up to four
// groups of up to four pictures, each coded here at the size, depth, quality
// and colour the input chooses, written to a buffer or a file, then damaged
// the ways a recorder's streams are (a lost or an extra leading byte, junk
// before the start, a cut end marker, a frame header claiming another size,
// a cut stream, raw bytes); and what a decoded picture must then be.
//
// Input: a byte for the file (head blocks, tail, fill, group count), a byte
// for the clock; per group a byte (channels, order, time, magic, a size
// overridden) and a sequence step; per picture a kind (depth, damage, write
// mode, channel byte), width and height, quality, source layout, colour and
// the damage's bytes. What is left is the target's.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/media/jpeg.h"
#include "player/engine/group_format.h"
#include "player/engine/jpeg_decoder.h"

namespace group_fuzz {

using namespace player;
using fuzzing::Check;

class Input {
 public:
  Input(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::uint8_t U8() { return at_ < n_ ? d_[at_++] : 0; }
  int U16() {
    const int low = U8();
    return low | (U8() << 8);
  }
  bool Empty() const { return at_ >= n_; }

 private:
  const std::uint8_t* d_;
  std::size_t n_, at_ = 0;
};

// Pictures up to this many pixels are coded whole; larger ones are coded
// small and given the larger size in their frame header only.
constexpr std::int64_t kCodedPixels = 230000;
constexpr int kCodedSide = 65500;

enum Damage { kIntact, kLostFF, kExtraFF, kJunk, kNoEnd, kOtherSize, kRaw, kCut };

struct Picture {
  int channel = 0;
  Damage damage = kIntact;
  int width = 0, height = 0;  // what the frame header says
  bool solid = false;         // coded whole at a quality that keeps the colour
  std::uint8_t b = 0, g = 0, r = 0;
};

struct Group {
  bool clean = true;  // written as the recorder writes it
  RecordTime time;
  std::vector<Picture> pictures;
};

// The offset of the frame header's height, found by walking the segments
// from the start; 0 when there is none before the scan.
inline std::size_t FrameHeaderAt(const std::vector<std::uint8_t>& j) {
  std::size_t i = 2;
  while (i + 9 < j.size() && j[i] == 0xFF) {
    const std::uint8_t m = j[i + 1];
    if (m == 0xC0 || m == 0xC1 || m == 0xC2) return i + 5;
    if (m == 0xDA) return 0;
    i += 2 + std::size_t((j[i + 2] << 8) | j[i + 3]);
  }
  return 0;
}

// The worst coded size of a picture at 4:4:4, at least what the codec asks.
inline std::size_t WorstSize(int width, int height) {
  const std::size_t w = (std::size_t(width) + 15) & ~std::size_t(15);
  const std::size_t h = (std::size_t(height) + 15) & ~std::size_t(15);
  return w * h * 6 + 2048;
}

// Codes a solid picture. The depth picks the source's pixel order and the
// JPEG's colour; the write mode a buffer of the worst size, one the input
// sizes, a file or a link to one.
inline std::vector<std::uint8_t> Code(int width, int height, int depth, int quality, int layout, int mode, int room,
                                      std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  struct Depth {
    int channels;
    plat::PixelOrder order;
    plat::JpegColor color;
    int jpegChannels;
    plat::JpegSubsampling sub;
  };
  static constexpr Depth kDepths[] = {
      {3, plat::PixelOrder::Bgr, plat::JpegColor::Grey, 1, plat::JpegSubsampling::S411},
      {3, plat::PixelOrder::Bgr, plat::JpegColor::YCbCr, 3, plat::JpegSubsampling::S411},
      {4, plat::PixelOrder::Bgra, plat::JpegColor::YCbCr, 3, plat::JpegSubsampling::S444},
      {4, plat::PixelOrder::Rgba, plat::JpegColor::YCbCrAlpha, 4, plat::JpegSubsampling::S4114},
  };
  const Depth& d = kDepths[depth & 3];
  const int padding = layout & 3;
  const std::size_t pitch = std::size_t(width) * std::size_t(d.channels) + std::size_t(padding);
  static std::vector<std::uint8_t> src;
  if (src.size() < pitch * std::size_t(height)) src.resize(pitch * std::size_t(height));
  for (std::size_t x = 0; x < std::size_t(width); ++x) {
    std::uint8_t* px = src.data() + x * std::size_t(d.channels);
    if (d.order == plat::PixelOrder::Rgba) {
      px[0] = r, px[1] = g, px[2] = b, px[3] = 0x80;
    } else {
      px[0] = b, px[1] = g, px[2] = r;
      if (d.channels == 4) px[3] = 0x7F;
    }
  }
  for (std::size_t y = 1; y < std::size_t(height); ++y)
    std::copy_n(src.begin(), std::ptrdiff_t(pitch), src.begin() + std::ptrdiff_t(y * pitch));

  plat::JpegProps p;
  Check(plat::JpegInit(&p) == plat::JPEG_OK);
  p.source = src.data();
  p.width = width;
  p.height = (layout & 4) ? -height : height;
  p.rowPadding = padding;
  p.channels = d.channels;
  p.order = d.order;
  p.jpegWidth = width;
  p.jpegHeight = height;
  p.jpegColor = d.color;
  p.jpegChannels = d.jpegChannels;
  p.subsampling = d.sub;
  p.quality = quality;

  std::vector<std::uint8_t> out;
  const auto& folder = fuzzing::Scratch();
  if (mode >= 2) {
    const auto target = folder / "picture.jpg";
    auto written = target;
    if (mode == 3) {
      written = folder / "link.jpg";
      std::error_code ec;
      if (!std::filesystem::is_symlink(std::filesystem::symlink_status(written, ec)))
        std::filesystem::create_symlink(target, written, ec);
    }
    p.jpegFile = written;
    Check(plat::JpegWrite(&p, plat::JpegOp::WriteFile) == plat::JPEG_OK);
    std::ifstream f(target, std::ios::binary | std::ios::ate);
    out.resize(std::size_t(std::max<std::streamoff>(f.tellg(), 0)));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
  } else {
    // A room the input sizes may be too small: then nothing is written past
    // it, and the worst case is taken. The work buffer is kept from input
    // to input, so a large picture costs no fresh pages.
    static std::vector<std::uint8_t> work;
    const std::size_t worst = WorstSize(width, height);
    if (work.size() < worst + 1) work.resize(worst + 1);
    const std::size_t first = mode == 1 ? std::min(std::size_t(room) * 16 + 1, worst) : worst;
    work[first] = 0x5A;
    p.jpegOut = work.data();
    p.jpegSize = first;
    int rc = plat::JpegWrite(&p, plat::JpegOp::WriteBuffer);
    Check(work[first] == 0x5A);
    if (mode == 1 && rc == plat::JPEG_ERR_TOO_SMALL) {
      p.jpegSize = worst;
      rc = plat::JpegWrite(&p, plat::JpegOp::WriteBuffer);
    }
    Check(rc == plat::JPEG_OK && p.jpegSize <= worst);
    out.assign(work.begin(), work.begin() + std::ptrdiff_t(p.jpegSize));
  }
  Check(plat::JpegFree(&p) == plat::JPEG_OK);
  Check(out.size() > 20 && out[0] == 0xFF && out[1] == 0xD8 && out[out.size() - 2] == 0xFF && out.back() == 0xD9);
  return out;
}

// A picture as the decoder left it.
struct Decoded {
  int width = 0, height = 0;
  const plat::PictureFormat* format = nullptr;
  const std::uint8_t* pixels = nullptr;
};

// A picture of a clean group, decoded (or not): one the decoder can mend is
// decoded at its size and, when solid, in its colour; one of too many pixels
// never is; another that decodes has the size its frame header claims.
inline void CheckDecoded(const Picture& p, const Decoded* d) {
  const std::int64_t pixels = std::int64_t(p.width) * p.height;
  if (pixels > kMaxJpegPixels) {
    Check(!d);
    return;
  }
  const bool mendable =
      p.damage == kIntact || p.damage == kLostFF || p.damage == kExtraFF || p.damage == kJunk || p.damage == kNoEnd;
  if (!d) {
    Check(!mendable);
    return;
  }
  if (p.damage == kRaw || p.damage == kCut) return;
  Check(d->width == p.width && d->height == p.height && d->format->bmiHeader.biBitCount == 24);
  const std::size_t row = (std::size_t(p.width) * 3 + 3) & ~std::size_t(3);
  Check(d->format->bmiHeader.biSizeImage == row * std::size_t(p.height));
  if (!p.solid || !mendable) return;
  const std::size_t at[] = {0, (std::size_t(p.height) / 2) * row + std::size_t(p.width) / 2 * 3,
                            (std::size_t(p.height) - 1) * row + (std::size_t(p.width) - 1) * 3};
  for (std::size_t o : at) {
    const std::uint8_t* px = d->pixels + o;
    Check(std::abs(px[0] - p.b) <= 8 && std::abs(px[1] - p.g) <= 8 && std::abs(px[2] - p.r) <= 8);
  }
}

// The store after a clean group was shown: its pictures on the page, filed

struct GroupFile {
  std::vector<std::uint8_t> bytes;       // the file less a sparse tail
  std::map<std::int64_t, Group> groups;  // by header offset
  std::int64_t firstMagic = -1;          // the first group with the magic
  std::size_t size = 0;                  // of the file written
  std::filesystem::path path;
  std::int64_t tick = 0;  // nanoseconds a clock reading moves on
};

inline GroupFile BuildGroupFile(Input& in) {
  const std::uint8_t fileByte = in.U8();
  const std::int64_t tick = std::int64_t(in.U8()) * 250000;  // up to 64 ms a reading
  const std::size_t headBlocks = fileByte & 3;
  const int tailKind = (fileByte >> 2) & 3;
  const std::uint8_t fill = (fileByte & 0x10) ? 0x00 : 0xFF;
  const int groupCount = 1 + ((fileByte >> 5) & 3);

  std::vector<std::uint8_t> file(headBlocks * kGroupHeaderBytes, 0);
  std::map<std::int64_t, Group> groups;
  RecordTime t{2024, 1, 2, 3, 4, 5};
  std::uint32_t sequence = 1;
  std::int64_t firstMagic = -1;
  for (int gi = 0; gi < groupCount; ++gi) {
    const std::uint8_t gb = in.U8();
    sequence += in.U8();
    if (gi > 0 && !(gb & 0x20)) t.second = (t.second + 1) % 60;
    Group g;
    g.time = t;
    std::array<std::uint32_t, kGroupChannels> sizes{};
    std::vector<std::uint8_t> payload;
    std::vector<int> channels;
    for (int ch = 0; ch < kGroupChannels; ++ch)
      if (gb & (1 << ch)) channels.push_back(ch);
    if (gb & 0x10) std::reverse(channels.begin(), channels.end());
    for (int ch : channels) {
      const std::uint8_t kind = in.U8();
      Picture p;
      p.channel = ch;
      p.damage = Damage((kind >> 2) & 7);
      // Sides past 65,500 are the codec's own limit: those only a frame
      // header claims.
      int w = std::clamp(in.U16(), 1, kCodedSide), h = std::clamp(in.U16(), 1, kCodedSide);
      const int quality = in.U8() % 101;
      const int layout = in.U8();
      p.r = in.U8(), p.g = in.U8(), p.b = in.U8();
      if ((kind & 3) == 0) {
        const int y = (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000;
        p.r = p.g = p.b = std::uint8_t(y);
      }
      std::vector<std::uint8_t> j;
      const bool whole = std::int64_t(w) * h <= kCodedPixels;
      if (p.damage == kRaw) {
        const std::size_t n = in.U8() * 4u;
        for (std::size_t i = 0; i < n; ++i) j.push_back(in.U8());
        p.width = p.height = 0;
      } else {
        const int cw = whole ? w : std::min(w, 64), chh = whole ? h : std::min(h, 64);
        j = Code(cw, chh, kind & 3, quality, layout, (kind >> 5) & 3, in.U8(), p.b, p.g, p.r);
        p.width = cw, p.height = chh;
        p.solid = quality >= 50;
        if (!whole || p.damage == kOtherSize) {
          if (p.damage == kOtherSize) w = in.U16(), h = in.U16();
          const std::size_t at = FrameHeaderAt(j);
          if (at) {
            j[at] = std::uint8_t(h >> 8), j[at + 1] = std::uint8_t(h);
            j[at + 2] = std::uint8_t(w >> 8), j[at + 3] = std::uint8_t(w);
            p.width = w, p.height = h;
            if (!whole && p.damage == kIntact) p.damage = kOtherSize;
          }
        }
        // The end marker's D9 lands on an even offset, as the recorder's
        // odd-length pictures do: a comment of 1 byte after the first segment.
        const int shift = p.damage == kLostFF ? -1 : p.damage == kExtraFF ? 1 : p.damage == kJunk ? 2 : 0;
        if ((std::int64_t(j.size()) - 1 + shift) % 2 != 0 && j[2] == 0xFF && j[3] == 0xE0) {
          const std::size_t at = 4 + std::size_t((j[4] << 8) | j[5]);
          const std::uint8_t com[] = {0xFF, 0xFE, 0x00, 0x03, 'w'};
          j.insert(j.begin() + std::ptrdiff_t(at), std::begin(com), std::end(com));
        }
        switch (p.damage) {
          case kLostFF: j.erase(j.begin()); break;
          case kExtraFF: j.insert(j.begin(), 0xFF); break;
          case kJunk: {
            const std::uint8_t junk[] = {0x00, in.U8()};
            j.insert(j.begin(), std::begin(junk), std::end(junk));
            break;
          }
          case kNoEnd: j.resize(j.size() - 2); break;
          case kCut: j.resize(std::max<std::size_t>(12, j.size() * in.U8() / 256)); break;
          default: break;
        }
      }
      std::uint8_t channelByte = std::uint8_t(ch);
      if (kind & 0x80) {
        channelByte = in.U8();
        if ((channelByte & 3) != ch) g.clean = false;
      }
      if (j.size() > 10)
        j[kGroupPictureChannelByte] = channelByte;
      else
        g.clean = false;
      const std::size_t sectors = (j.size() + kGroupHeaderBytes - 1) / kGroupHeaderBytes;
      if (sectors == 0) {
        g.clean = false;
        continue;
      }
      sizes[std::size_t(ch)] = std::uint32_t(sectors);
      j.resize(sectors * kGroupHeaderBytes, fill);
      payload.insert(payload.end(), j.begin(), j.end());
      g.pictures.push_back(p);
    }
    if (gb & 0x80) {
      const std::uint8_t s = in.U8();
      sizes[s & 3] = (s >> 2) == 63 ? 0x800001u : std::uint32_t(s >> 2);
      g.clean = false;
    }
    std::array<std::uint8_t, kGroupHeaderBytes> header{};
    std::copy_n(kGroupMagic, 4, header.begin());
    if (gb & 0x40) {
      header[3] = 'X';
      g.clean = false;
    }
    for (int k = 0; k < kGroupChannels; ++k)
      for (int b = 0; b < 4; ++b)
        header[40 + 4 * std::size_t(k) + std::size_t(b)] = std::uint8_t(sizes[std::size_t(k)] >> (8 * b));
    header[92] = std::uint8_t(t.year - 1996), header[93] = std::uint8_t(t.month), header[94] = std::uint8_t(t.day);
    header[96] = std::uint8_t(t.hour), header[97] = std::uint8_t(t.minute), header[98] = std::uint8_t(t.second);
    for (int b = 0; b < 4; ++b) header[100 + std::size_t(b)] = std::uint8_t(sequence >> (8 * b));
    if (!(gb & 0x40) && firstMagic < 0) firstMagic = std::int64_t(file.size());
    groups[std::int64_t(file.size())] = g;
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), payload.begin(), payload.end());
  }
  if (tailKind == 1) file.resize(file.size() + 2 * kGroupHeaderBytes, 0);
  if (tailKind == 3) {
    const std::size_t cut = in.U8() * 16u;
    file.resize(std::max(kGroupHeaderBytes, file.size() > cut ? file.size() - cut : 0));
  }
  const auto path = fuzzing::WriteScratchFile("p.rqz", file);
  // A long tail of zeros, as a recorder leaves: sparse, so it costs nothing.
  const std::size_t fileSize = file.size() + (tailKind == 2 ? 1400832 : 0);
  if (tailKind == 2) std::filesystem::resize_file(path, fileSize);
  return GroupFile{std::move(file), std::move(groups), firstMagic, fileSize, path, tick};
}

}  // namespace group_fuzz
