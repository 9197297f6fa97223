#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plat {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A .bmp writer of our own, straight from the file layout, so the loader is
// judged against bytes it did not produce.
void Put(Bytes& b, std::uint32_t v, int n) {
  // Lowest byte first, n bytes in all: the value 2835 (0x0B13) in four bytes becomes 13 0B 00 00.
  for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Overwrites four bytes already in the buffer, without growing it, so at + 3 must lie inside b.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

constexpr int kW = 5, kH = 3;  // odd width: every depth needs row padding

// The known picture: pixel colours (0xRRGGBB), and palette indices for the
// palette depths.
std::uint32_t Colour(int i) {
  // The multipliers are odd, so each channel takes 256 different values before repeating and no
  // two palette entries share a colour. Colour(0) is 0x0B05C8.
  return (std::uint32_t((i * 37 + 11) & 255) << 16) | (std::uint32_t((i * 91 + 5) & 255) << 8) |
         std::uint32_t((i * 53 + 200) & 255);
}
// The remainder keeps the index inside a short palette: with 20 colours, pixel (3, 0) gives 22 %
// 20 = 2. With two colours neighbouring pixels alternate 1, 0, 1, which shows up a wrong bit
// order.
int Index(int x, int y, int colours) { return ((y * kW + x) * 7 + 1) % colours; }

struct Layout {
  const char* name;
  int bits;
  bool topDown;
  std::uint32_t headerSize = 40;  // 12: OS/2 core header; 124: masks inside the header
  std::uint32_t compression = BI_RGB;
  std::uint32_t clrUsed = 0;
  std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
};

// Meant for depths up to 8 bits. A clrUsed of 0 stands for the full palette, so 4 bits give 16
// entries, while the short 4-bit layout gives 3.
int PaletteSize(const Layout& l) { return l.clrUsed != 0 ? int(l.clrUsed) : 1 << l.bits; }

// Returns the colour without alpha; the caller adds the opaque 0xFF byte.
std::uint32_t Expected(const Layout& l, int x, int y) {
  return l.bits <= 8 ? Colour(Index(x, y, PaletteSize(l))) : Colour(y * kW + x);
}

// Writes the file header, info header, masks, palette and rows in file order. The pixel offset and
// file size are only known once the parts before them exist, so they start as 0 and are patched
// afterwards.
Bytes MakeBmp(const Layout& l) {
  // The 12-byte header holds 16-bit sizes and ends after the bit depth. It has no place for
  // compression, a palette count or a negative height, so topDown has no effect on its height
  // field.
  const bool core = l.headerSize == 12;
  Bytes b;
  Put(b, 'B' | ('M' << 8), 2);
  Put(b, 0, 4);  // file size, filled in below
  Put(b, 0, 4);
  Put(b, 0, 4);  // offset of the pixels, filled in below
  Put(b, l.headerSize, 4);
  if (core) {
    Put(b, kW, 2), Put(b, kH, 2), Put(b, 1, 2), Put(b, std::uint32_t(l.bits), 2);
  } else {
    // A negative height marks rows stored top first: -3 goes out as FD FF FF FF.
    Put(b, kW, 4), Put(b, std::uint32_t(l.topDown ? -kH : kH), 4), Put(b, 1, 2), Put(b, std::uint32_t(l.bits), 2);
    Put(b, l.compression, 4), Put(b, 0, 4), Put(b, 2835, 4), Put(b, 2835, 4), Put(b, l.clrUsed, 4), Put(b, 0, 4);
    // A header longer than 40 bytes carries the masks within its own length and is zero-filled up
    // to 14 + headerSize, 138 bytes for the 124-byte one. With a 40-byte header the masks follow
    // it, and only for BI_BITFIELDS.
    if (l.headerSize > 40) {
      for (std::uint32_t m : l.masks) Put(b, m, 4);
      Put(b, 0xFF000000, 4);  // alpha mask
      while (b.size() < 14 + l.headerSize) b.push_back(0);
    } else if (l.compression == BI_BITFIELDS) {
      for (std::uint32_t m : l.masks) Put(b, m, 4);
    }
  }
  if (l.bits <= 8) {
    // Entries are stored blue, green, red. The fourth, reserved byte exists only outside the core
    // header, so an entry takes three bytes there and four elsewhere.
    for (int i = 0; i < PaletteSize(l); ++i) {
      const std::uint32_t c = Colour(i);
      b.push_back(std::uint8_t(c)), b.push_back(std::uint8_t(c >> 8)), b.push_back(std::uint8_t(c >> 16));
      if (!core) b.push_back(0);
    }
  }
  // Everything up to here precedes the pixels, so the current size is their offset: 14 + 40 + 1024
  // = 1078 for a full 8-bit palette.
  Set32(b, 10, std::uint32_t(b.size()));
  for (int r = 0; r < kH; ++r) {
    // r counts rows as stored, y as seen from the top; in a bottom-up file the first stored row is
    // y = 2.
    const int y = l.topDown ? r : kH - 1 - r;
    Bytes row;
    if (l.bits <= 8) {
      // Rounds the bits up to whole bytes, so five 4-bit pixels take 3 bytes. The zero fill
      // matters because the pixels are ORed in.
      row.assign((kW * l.bits + 7) / 8, 0);
      for (int x = 0; x < kW; ++x) {
        const int bit = x * l.bits;  // first pixel in the high bits
        // At 4 bits, x = 0 shifts by 4 and x = 1 by 0, filling one byte from the top down.
        row[bit / 8] |= std::uint8_t(Index(x, y, PaletteSize(l)) << (8 - l.bits - bit % 8));
      }
    } else {
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t c = Colour(y * kW + x);
        const std::uint32_t r8 = c >> 16, g8 = (c >> 8) & 255, b8 = c & 255;
        if (l.bits == 24) {
          row.push_back(std::uint8_t(b8)), row.push_back(std::uint8_t(g8)), row.push_back(std::uint8_t(r8));
        } else {
          std::uint32_t v = 0;  // alpha byte left 0: the loader must still give opaque pixels
          for (int ch = 0; ch < 3; ++ch) {
            // The shift is the position of the mask's lowest set bit, 16 for 0x00FF0000. A zero
            // mask would never end the search, and the unscaled value assumes masks eight bits
            // wide.
            const std::uint32_t m = l.masks[ch], val = ch == 0 ? r8 : ch == 1 ? g8 : b8;
            int shift = 0;
            while (!((m >> shift) & 1)) ++shift;
            v |= val << shift;
          }
          Put(row, v, 4);
        }
      }
    }
    while (row.size() % 4) row.push_back(0);
    b.insert(b.end(), row.begin(), row.end());
  }
  Set32(b, 2, std::uint32_t(b.size()));
  return b;
}

bool Load(Bitmap& bmp, const Bytes& bytes) {
  const Bytes copy(bytes);  // exact-size heap block, so a read past it is caught
  return bmp.LoadBmpFromMemory(copy.data(), copy.size());
}

// Includes red and blue swapped, and masks that leave the low byte unused, so a loader that
// ignores the masks gets wrong colours.
const Layout kLayouts[] = {
    {"Bits1BottomUp", 1, false},
    {"Bits1TopDown", 1, true},
    {"Bits4BottomUp", 4, false},
    {"Bits4ShortPalette", 4, true, 40, BI_RGB, 3},
    {"Bits8BottomUp", 8, false},
    {"Bits8TopDown", 8, true},
    {"Bits8ShortPalette", 8, false, 40, BI_RGB, 20},
    {"Bits24BottomUp", 24, false},
    {"Bits24TopDown", 24, true},
    {"Bits32BottomUp", 32, false},
    {"Bits32TopDown", 32, true},
    {"Bits32Bitfields", 32, false, 40, BI_BITFIELDS, 0, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"Bits32BitfieldsInV5Header", 32, true, 124, BI_BITFIELDS, 0, {0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"Os2Bits8", 8, false, 12},
    {"Os2Bits24", 24, false, 12},
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name instead of its
// raw bytes.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class BmpDepths : public ::testing::TestWithParam<Layout> {};

TEST_P(BmpDepths, LoadsKnownPixels) {
  const Layout& l = GetParam();
  Bitmap bmp;
  ASSERT_TRUE(Load(bmp, MakeBmp(l)));
  ASSERT_EQ(bmp.GetSize(), (Size{kW, kH}));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) { EXPECT_EQ(bmp.Row(y)[x], 0xFF000000u | Expected(l, x, y)) << x << "," << y; }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BmpDepths, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// 2 x 2, 24 bits, bottom-up, written out by hand: red white / blue green.
const Bytes kTiny = {
    'B',  'M', 70,   0,    0,    0,    0, 0, 0,    0,    54, 0, 0, 0,                     // file header
    40,   0,   0,    0,    2,    0,    0, 0, 2,    0,    0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
    16,   0,   0,    0,    0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,
    0xFF, 0,   0,    0,    0xFF, 0,    0, 0,  // bottom row: blue, green, padding
    0,    0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 0,  // top row: red, white, padding
};

// The save must reproduce even the 2835 resolution fields and the row padding, since whole files
// are compared.
TEST(Bitmap, HandWrittenFileLoadsAndSavesToTheSameBytes) {
  Bitmap bmp;
  ASSERT_TRUE(Load(bmp, kTiny));
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(bmp.GetPixel(0, 1), RGB(0, 0, 255));
  EXPECT_EQ(bmp.GetPixel(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(bmp.Row(1)[0], 0xFF0000FFu);  // B, G, R, FF in memory
  // Reading outside the picture gives 0, the same value as a black pixel.
  EXPECT_EQ(bmp.GetPixel(2, 0), 0u);
  EXPECT_EQ(bmp.GetPixel(-1, 0), 0u);

  // The process id keeps test processes running side by side from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("bitmap_test_" + std::to_string(::getpid()) + ".bmp");
  ASSERT_TRUE(bmp.SaveBmp(file));
  std::ifstream in(file, std::ios::binary);
  const Bytes saved{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(saved, kTiny);
  Bitmap again;
  EXPECT_TRUE(again.LoadBmp(file));
  EXPECT_EQ(again.GetPixel(1, 1), RGB(0, 255, 0));
  fs::remove(file);
  EXPECT_FALSE(again.LoadBmp(file));
}

TEST(Bitmap, SaveAndLoadKeepEveryPixel) {
  Bitmap bmp(7, 3, RGB(1, 2, 3));
  for (int y = 0; y < 3; ++y) {
    // The largest values are 180, 160 and 8, so each fits its channel. Seven pixels take 21 bytes
    // and need three of padding.
    for (int x = 0; x < 7; ++x) bmp.SetPixel(x, y, RGB(x * 30, y * 80, x + y));
  }
  bmp.SetPixel(7, 0, RGB(9, 9, 9));  // outside: ignored
  const fs::path file = fs::temp_directory_path() / ("bitmap_test_rt_" + std::to_string(::getpid()) + ".bmp");
  ASSERT_TRUE(bmp.SaveBmp(file));
  Bitmap back;
  ASSERT_TRUE(back.LoadBmp(file));
  fs::remove(file);
  ASSERT_EQ(back.GetSize(), (Size{7, 3}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.GetPixel(x, y), RGB(x * 30, y * 80, x + y));
  }
  EXPECT_FALSE(Bitmap().SaveBmp(file));
  EXPECT_FALSE(Bitmap().Create(40000, 1));
}

TEST(Bitmap, TruncatedFilesAreRefused) {
  for (const Layout& l : kLayouts) {
    const Bytes full = MakeBmp(l);
    // Tries each proper prefix, from no bytes to one byte short. Where rows are padded, the
    // longest prefixes lack only padding and must still be refused.
    for (std::size_t n = 0; n < full.size(); ++n) {
      Bitmap bmp;
      EXPECT_FALSE(Load(bmp, Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)))) << l.name << " " << n;
      EXPECT_TRUE(bmp.IsNull());
    }
  }
}

TEST(Bitmap, HostileHeadersAreRefusedAndLeaveTheBitmapAlone) {
  struct Field {
    const char* name;
    std::size_t at;
    int bytes;
    std::uint32_t value;
  };
  // Each entry overwrites one field of a good 8-bit file; at is the byte offset in the file.
  const Field fields[] = {
      {"magic", 0, 2, 'B' | ('A' << 8)},
      {"header size 0", 14, 4, 0},
      {"header size 39", 14, 4, 39},
      {"header size huge", 14, 4, 0xFFFFFFFF},
      {"width 0", 18, 4, 0},
      {"width negative", 18, 4, std::uint32_t(-5)},
      {"width absurd", 18, 4, 40000},
      {"height 0", 22, 4, 0},
      {"height absurd", 22, 4, 40000},
      {"height absurd top-down", 22, 4, std::uint32_t(-40000)},
      {"height most negative", 22, 4, 0x80000000},
      {"large but without the data", 18, 4, 8000},
      {"planes 0", 26, 2, 0},
      {"planes 2", 26, 2, 2},
      {"bits 0", 28, 2, 0},
      {"bits 7", 28, 2, 7},
      {"bits 16", 28, 2, 16},
      {"bits 64", 28, 2, 64},
      {"run-length compression", 30, 4, 1},
      {"bitfields on 8 bits", 30, 4, BI_BITFIELDS},
      {"jpeg compression", 30, 4, 4},
      {"pixels past the end", 10, 4, 0xFFFFFFF0},
      {"pixels at the very end", 10, 4, 54 + 1024 + 24},
      {"pixels inside the header", 10, 4, 10},
  };
  Layout l8{"", 8, false};
  const Bytes good = MakeBmp(l8);
  // Headers, 256 four-byte palette entries and three rows of 8 bytes. The offset used for "pixels
  // at the very end" relies on this sum.
  ASSERT_EQ(good.size(), 54u + 1024 + 24);
  Bitmap bmp;
  ASSERT_TRUE(Load(bmp, kTiny));
  for (const Field& f : fields) {
    Bytes bad = good;
    for (int i = 0; i < f.bytes; ++i) bad[f.at + i] = std::uint8_t(f.value >> (8 * i));
    // The table patches a single field, so the height is set here: 8000 x 8000 at 8 bits would
    // need 64 million bytes, and the file holds 24.
    if (std::string(f.name) == "large but without the data") Set32(bad, 22, 8000);
    EXPECT_FALSE(Load(bmp, bad)) << f.name;
    // The bitmap was loaded once before the loop, so a refused load must leave its earlier size
    // and pixels intact for the next case.
    EXPECT_EQ(bmp.GetSize(), (Size{2, 2})) << f.name;
    EXPECT_EQ(bmp.GetPixel(1, 1), RGB(0, 255, 0)) << f.name;
  }
  EXPECT_FALSE(bmp.LoadBmpFromMemory(nullptr, 100));
}

}  // namespace
}  // namespace plat
