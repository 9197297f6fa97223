/*
 * Builds small 24-bit BMP files byte by byte in memory, loads them, runs the filters in place and
 * compares the stored bytes with values worked out by hand or by a formula in the test. MakeBmp
 * writes the file, Flat and Spot call it for simple pictures, Load turns the bytes into an image,
 * and At and Grid read the colours back. Row padding holds a marker byte, so Grid notices a filter
 * that writes past the colours of a row. Rows are addressed in file order and are not flipped.
 */
#include "player/engine/image_filter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/testing/testing.h"

using namespace player;

namespace {

namespace fs = std::filesystem;

// Const and shared by the tests, so the methods called through it have to be const too.
const CImageFilter kFilter;

// Low byte first, as BMP fields are stored: 54 becomes 0x36 0x00. The vector must already reach
// past `at + 1`, since nothing here makes it grow.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
// The low half goes first, so 0xFFFFFFFD, the 32-bit pattern of -3, is stored as FD FF FF FF.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v), Put16(b, at + 2, v >> 16);
}

// Not zero, so padding that a filter clears is noticed as well.
constexpr std::uint8_t kPad = 0xEE;

// A BMP file written from the layout: 14-byte file header, 40-byte info
// header, rows padded to 4 bytes with kPad. `value(x, row, colour)` gives the
// bytes, rows as stored.
std::vector<std::uint8_t> MakeBmp(int w, int h, const std::function<int(int, int, int)>& value) {
  // Rounds the row length up to a multiple of 4: width 3 gives (9 + 3) / 4 * 4 = 12, width 2 gives
  // 8. A negative height means rows stored top first, so only its size counts here.
  const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4, rows = std::size_t(std::abs(h));
  // All bytes start as padding; the 54 header bytes and the colours are overwritten below, which
  // leaves kPad just at the row ends.
  std::vector<std::uint8_t> b(54 + stride * rows, kPad);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, std::uint32_t(b.size()));
  Put32(b, 6, 0);
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, std::uint32_t(w));
  Put32(b, 22, std::uint32_t(h));
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  // Clears the compression field and the rest of the header. The image size at 34 lies in this
  // range, so it has to be written after the loop.
  for (std::size_t i = 30; i < 54; ++i) b[i] = 0;
  Put32(b, 34, std::uint32_t(stride * rows));
  for (std::size_t y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        b[54 + y * stride + std::size_t(x) * 3 + std::size_t(c)] = std::uint8_t(value(x, int(y), c));
  return b;
}
std::vector<std::uint8_t> Flat(int w, int h, int v) {
  return MakeBmp(w, h, [v](int, int, int) { return v; });
}
// A 3 x 3 picture of `around` with `centre` in the middle.
std::vector<std::uint8_t> Spot(int around, int centre) {
  return MakeBmp(3, 3, [=](int x, int y, int) { return x == 1 && y == 1 ? centre : around; });
}

// A refused file is recorded as a failure and replaced by a 1 x 1 black picture, so the calling
// test can go on without reading an empty result.
BmpImage Load(std::vector<std::uint8_t> bytes) {
  auto image = BmpImage::FromBytes(std::move(bytes));
  EXPECT_TRUE(image);
  return image ? *image : *BmpImage::FromBytes(Flat(1, 1, 0));
}
// Colour 0 is blue, as 24-bit BMP pixels are stored blue, green, red. Stepping by Stride() instead
// of width * 3 jumps over the padding.
int At(const BmpImage& image, int x, int y, int c = 0) {
  return image.Pixels()[std::size_t(y) * image.Stride() + std::size_t(x) * 3 + std::size_t(c)];
}
// The picture's colour bytes, row by row; the padding is checked to be kPad.
std::vector<int> Grid(const BmpImage& image, int c = 0) {
  std::vector<int> out;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) out.push_back(At(image, x, y, c));
    // Width 3 has padding at bytes 9 to 11 of each row; width 4 fills its 12 bytes, so nothing is
    // compared there.
    for (std::size_t p = std::size_t(image.Width()) * 3; p < image.Stride(); ++p)
      EXPECT_EQ(image.Pixels()[std::size_t(y) * image.Stride() + p], kPad) << "row " << y;
  }
  return out;
}

// The starting file is a valid 3 x 2 picture of 54 + 2 * 12 = 78 bytes, and each case damages it
// in one respect. Cutting the header also corrects the size field, so the length itself has to be
// refused. Three rows would need 36 bytes where 24 exist, and an offset of 58 leaves only 20. The
// huge width overflows 32 bits when multiplied by 3, and the most negative height has no positive
// counterpart in 32 bits.
TEST(LoadBmp, RefusesFilesThatAreNotA24BitPictureWhoseRowsFit) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"header cut short", [](auto& b) { b.resize(40), Put32(b, 2, 40); }},
      {"no BM", [](auto& b) { b[1] = 'A'; }},
      {"size field differs", [](auto& b) { Put32(b, 2, std::uint32_t(b.size() + 1)); }},
      {"8 bits", [](auto& b) { Put16(b, 28, 8); }},
      {"32 bits", [](auto& b) { Put16(b, 28, 32); }},
      {"compressed", [](auto& b) { Put32(b, 30, 1); }},
      {"width 0", [](auto& b) { Put32(b, 18, 0); }},
      {"negative width", [](auto& b) { Put32(b, 18, 0xFFFFFFFD); }},
      {"height 0", [](auto& b) { Put32(b, 22, 0); }},
      {"most negative height", [](auto& b) { Put32(b, 22, 0x80000000u); }},
      {"one row too many", [](auto& b) { Put32(b, 22, 3); }},
      {"huge width", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }},
      {"offset past the end", [](auto& b) { Put32(b, 10, std::uint32_t(b.size() + 4)); }},
      {"offset inside the headers", [](auto& b) { Put32(b, 10, 20); }},
      {"rows cut by the offset", [](auto& b) { Put32(b, 10, 58); }},
      {"info header too small", [](auto& b) { Put32(b, 14, 12); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = Flat(3, 2, 9);
    c.spoil(b);
    EXPECT_FALSE(BmpImage::FromBytes(b)) << c.what;
  }
}

TEST(LoadBmp, ReadsTheWholeFileAndItsGeometry) {
  plat::testing::TempFolder dir("image_filter");
  // Gives every colour byte its own value, so a mixed-up row, column or colour reads a different
  // number: (2, 1, 2) holds 10 + 6 + 2 = 18.
  const std::vector<std::uint8_t> bottomUp = MakeBmp(3, 2, [](int x, int y, int c) { return 10 * y + 3 * x + c; });
  // The stream is a temporary that closes at the end of this statement, so the bytes are on file
  // before LoadBmp reads them.
  std::ofstream(dir / "a.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bottomUp.data()), std::streamsize(bottomUp.size()));
  auto image = kFilter.LoadBmp(dir / "a.bmp");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->File(), bottomUp);
  EXPECT_EQ(image->Width(), 3);
  EXPECT_EQ(image->Height(), 2);
  EXPECT_EQ(image->Stride(), 12u);
  EXPECT_EQ(At(*image, 2, 1, 2), 10 + 6 + 2);
  EXPECT_EQ(image->Header().biHeight, 2);
  // The stored height is -3, but Height() gives the number of rows without the sign.
  auto topDown = BmpImage::FromBytes(Flat(2, -3, 1));
  ASSERT_TRUE(topDown);
  EXPECT_EQ(topDown->Height(), 3);
  EXPECT_FALSE(kFilter.LoadBmp(dir / "missing.bmp"));
  // The path exists, so a mere test for existence would not be enough to refuse it.
  fs::create_directory(dir / "folder.bmp");
  EXPECT_FALSE(kFilter.LoadBmp(dir / "folder.bmp"));
}

TEST(PointFilters, ChangeEveryColourByteAndNothingElse) {
  // Both ends of the range, the contrast centre 128 and values that clamp at a step of 10: 250 +
  // 10 stops at 255, 5 - 10 at 0.
  const std::vector<std::uint8_t> original = MakeBmp(3, 2, [](int x, int y, int c) {
    const int v[] = {0, 5, 128, 200, 250, 255};
    return v[(x + 3 * y + c) % 6];
  });
  // `want` maps an old byte to the new one. The division truncates toward zero: contrast 10 on 5
  // gives 10 * -123 / 128 = -9, so 5 - 9 = -4, clamped to 0.
  struct Case {
    const char* what;
    std::function<bool(BmpImage&)> run;
    std::function<int(int)> want;
  } cases[] = {
      {"brighter", [](BmpImage& i) { return kFilter.AdjustBrightness(i, 10); },
       [](int c) { return std::min(c + 10, 255); }},
      {"darker", [](BmpImage& i) { return kFilter.AdjustBrightness(i, -10); },
       [](int c) { return std::max(c - 10, 0); }},
      {"contrast up", [](BmpImage& i) { return kFilter.AdjustContrast(i, 10); },
       [](int c) { return std::clamp(c + 10 * (c - 128) / 128, 0, 255); }},
      {"contrast down", [](BmpImage& i) { return kFilter.AdjustContrast(i, -10); },
       [](int c) { return std::clamp(c - 10 * (c - 128) / 128, 0, 255); }},
  };
  for (const Case& c : cases) {
    // The filters work in place, so each case needs its own copy of the original.
    BmpImage image = Load(original);
    const std::vector<int> before = Grid(image, 0);
    ASSERT_TRUE(c.run(image));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_EQ(At(image, x, y, ch),
                    c.want(original[54 + std::size_t(y) * 12 + std::size_t(x) * 3 + std::size_t(ch)]))
              << c.what << " at " << x << "," << y << "," << ch;
    Grid(image);  // padding unchanged
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 54, image.File().begin())) << c.what;
  }
}

// Traced for 50 at contrast 10: 10 * (50 - 128) / 128 = -6, so 44. For 255 at -10: 10 * 127 / 128
// = 9, so 246. 128 is the fixed point.
TEST(PointFilters, ContrastMovesValuesAwayFromOrTowardTheMiddle) {
  struct Case {
    int k, in, out;
  } cases[] = {{10, 0, 0},   {10, 128, 128},  {10, 200, 205},  {10, 255, 255}, {10, 50, 44},
               {-10, 0, 10}, {-10, 128, 128}, {-10, 200, 195}, {-10, 255, 246}};
  for (const Case& c : cases) {
    BmpImage image = Load(Flat(1, 1, c.in));
    kFilter.AdjustContrast(image, c.k);
    EXPECT_EQ(At(image, 0, 0), c.out) << c.k << " on " << c.in;
  }
}

TEST(PointFilters, BrightThenDarkGivesBackWhatWasNotClamped) {
  // The highest value is 20 * 3 + 60 * 2 + 2 = 182, which reaches 202 after two steps and never
  // clamps. The order matters: darkening first would stop the 0 at 0 and bring it back as 20.
  BmpImage image = Load(MakeBmp(4, 3, [](int x, int y, int c) { return 20 * x + 60 * y + c; }));
  const std::vector<std::uint8_t> before = image.File();
  kFilter.AdjustBrightness(image, 10);
  kFilter.AdjustBrightness(image, 10);
  kFilter.AdjustBrightness(image, -10);
  kFilter.AdjustBrightness(image, -10);
  EXPECT_EQ(image.File(), before);
}

// Hand-computed on a 3 x 3 picture; edge pixels use themselves for the
// neighbours beyond the edge, and every result comes from the unchanged picture.
TEST(NeighbourhoodFilters, WorkFromTheUnchangedPictureWithClampedEdges) {
  // Smoothing weighs the pixel 4, its side neighbours 3 and the diagonal ones 1, over 20. The
  // centre gives (400 + 600 + 200) / 20 = 60, a side pixel (200 + 750 + 200) / 20 = 57, a corner
  // (200 + 600 + 250) / 20 = 52. The noise rows set the limit: a dot must differ by more than 50
  // to go, and the pixels around it stay although the dot is their neighbour.
  struct Case {
    const char* what;
    std::function<bool(BmpImage&)> run;
    int around, centre;
    std::vector<int> want;
  } cases[] = {
      {"sharpen", [](BmpImage& i) { return kFilter.Sharpen(i); }, 50, 100, {47, 47, 47, 47, 120, 47, 47, 47, 47}},
      {"smooth", [](BmpImage& i) { return kFilter.Smooth(i); }, 50, 100, {52, 57, 52, 57, 60, 57, 52, 57, 52}},
      {"noise: a bright dot goes",
       [](BmpImage& i) { return kFilter.RemoveNoise(i); },
       0,
       255,
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"noise: 51 above goes", [](BmpImage& i) { return kFilter.RemoveNoise(i); }, 0, 51, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"noise: 50 above stays",
       [](BmpImage& i) { return kFilter.RemoveNoise(i); },
       0,
       50,
       {0, 0, 0, 0, 50, 0, 0, 0, 0}},
      {"noise: a dark dot goes",
       [](BmpImage& i) { return kFilter.RemoveNoise(i); },
       200,
       10,
       {200, 200, 200, 200, 200, 200, 200, 200, 200}},
  };
  for (const Case& c : cases) {
    BmpImage image = Load(Spot(c.around, c.centre));
    ASSERT_TRUE(c.run(image));
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Grid(image, ch), c.want) << c.what << " colour " << ch;
  }
}

// A flat picture has nothing to sharpen, yet 128 becomes 127 and 1 becomes 0 while 100 and 255
// stay. Changing the order or precision of the arithmetic in Sharpen can shift these results. In
// the 1 x 1 picture every neighbour is the pixel itself.
TEST(NeighbourhoodFilters, UniformPicturesOfAnySizeKeepOrLoseOneAsTheirProductsRound) {
  struct Case {
    int w, h, v, sharpened;
  } cases[] = {{1, 1, 128, 127}, {2, 3, 100, 100}, {5, 4, 128, 127}, {7, 2, 255, 255}, {3, 1, 1, 0}};
  for (const Case& c : cases) {
    for (auto filter : {&CImageFilter::Smooth, &CImageFilter::RemoveNoise}) {
      BmpImage image = Load(Flat(c.w, c.h, c.v));
      (kFilter.*filter)(image);
      EXPECT_EQ(Grid(image), std::vector<int>(std::size_t(c.w * c.h), c.v)) << c.w << "x" << c.h;
    }
    BmpImage image = Load(Flat(c.w, c.h, c.v));
    kFilter.Sharpen(image);
    EXPECT_EQ(Grid(image), std::vector<int>(std::size_t(c.w * c.h), c.sharpened)) << c.w << "x" << c.h;
  }
}

TEST(NeighbourhoodFilters, RowEndsDoNotWrapIntoTheNextRow) {
  // Left column dark, right column bright: smoothing a row must not reach
  // round into the other side of the neighbouring row.
  BmpImage image = Load(MakeBmp(2, 3, [](int x, int, int) { return x == 0 ? 0 : 200; }));
  // Right: (4*200 + 3*(0+200+200+200) + (0+200+0+200)) / 20 = 150, with the pixel itself standing
  // in beyond the edge.
  kFilter.Smooth(image);
  // Left: (4*0 + 3*(0+200+0+0) + (0+200+0+200)) / 20 = 50; right: 150.
  EXPECT_EQ(Grid(image), (std::vector<int>{50, 150, 50, 150, 50, 150}));
}

TEST(NeighbourhoodFilters, ColoursAreFilteredApart) {
  // The planes are flat at 0, 40 and 80, with one dot of 255 in the middle one. A filter that took
  // the next byte for a neighbour would mix the planes.
  BmpImage image = Load(MakeBmp(3, 3, [](int x, int y, int c) { return c == 1 && x == 1 && y == 1 ? 255 : 40 * c; }));
  kFilter.RemoveNoise(image);
  EXPECT_EQ(Grid(image, 0), std::vector<int>(9, 0));
  EXPECT_EQ(Grid(image, 1), std::vector<int>(9, 40));
  EXPECT_EQ(Grid(image, 2), std::vector<int>(9, 80));
}

}  // namespace
