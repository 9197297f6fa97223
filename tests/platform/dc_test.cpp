// Drawing: raster operations, pixel buffers in both row orders, text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/dc.h"

using namespace plat;

namespace {

// A bottom-up 24-bit DIB of 3 x 2 pixels: rows padded from 9 to 12 bytes.
// Top row: red, green, blue; bottom row: white, black, grey.
std::vector<std::uint8_t> BottomUp24() {
  return {
      // bottom row first (B, G, R each)
      255,
      255,
      255,
      0,
      0,
      0,
      128,
      128,
      128,
      0,
      0,
      0,
      // top row
      0,
      0,
      255,
      0,
      255,
      0,
      255,
      0,
      0,
      0,
      0,
      0,
  };
}

BitmapInfoHeader Header(int w, int h, int bits) {
  BitmapInfoHeader hd;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biBitCount = std::uint16_t(bits);
  return hd;
}

}  // namespace

TEST(DrawPixels, BottomUp24BitBufferLandsTopRowFirst) {
  Bitmap target(3, 2, RGB(9, 9, 9));
  DeviceContext dc(target);
  auto bits = BottomUp24();
  ASSERT_TRUE(dc.SetDIBitsToDevice(0, 0, 3, 2, 0, 0, bits.data(), bits.size(), Header(3, 2, 24)));
  EXPECT_EQ(target.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(target.GetPixel(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(target.GetPixel(2, 0), RGB(0, 0, 255));
  EXPECT_EQ(target.GetPixel(0, 1), RGB(255, 255, 255));
  EXPECT_EQ(target.GetPixel(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(target.GetPixel(2, 1), RGB(128, 128, 128));
}

TEST(DrawPixels, TopDown32BitBufferAndSourceRowsCountedAsWindowsDoes) {
  // 2 x 3 top-down 32-bit: rows of (10), (20), (30) grey.
  std::vector<std::uint8_t> px;
  for (int v : {10, 20, 30})
    for (int i = 0; i < 2; ++i) px.insert(px.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 0});
  Bitmap target(2, 1);
  DeviceContext dc(target);
  ASSERT_TRUE(dc.StretchDIBits(0, 0, 2, 1, 0, 1, 2, 1, px.data(), px.size(), Header(2, -3, 32)));
  EXPECT_EQ(target.GetPixel(0, 0), RGB(20, 20, 20));  // top-down: y counts from the top
  // The same rows bottom-up: source y 0 is the bottom row.
  auto bu = BottomUp24();
  Bitmap one(3, 1);
  DeviceContext dc2(one);
  ASSERT_TRUE(dc2.StretchDIBits(0, 0, 3, 1, 0, 0, 3, 1, bu.data(), bu.size(), Header(3, 2, 24)));
  EXPECT_EQ(one.GetPixel(0, 0), RGB(255, 255, 255));
}

// Sizes whose ratio times the source falls a hair short in floating point
// (61 / 7 * 7 < 61) still paint the last column and row, in both modes.
TEST(DrawPixels, EveryStretchPaintsItsWholeDestination) {
  struct Case {
    int sw, sh, w, h;
  };
  const Case cases[] = {{7, 7, 61, 61}, {301, 7, 317, 115}, {7, 301, 122, 322}, {720, 480, 720, 480}};
  for (const Case& c : cases)
    for (int mode : {COLORONCOLOR, HALFTONE}) {
      SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + " mode " + std::to_string(mode));
      const std::vector<std::uint8_t> px(std::size_t(c.sw) * std::size_t(c.sh) * 4, 200);
      Bitmap target(c.w, c.h, RGB(9, 9, 9));
      DeviceContext dc(target);
      dc.SetStretchBltMode(mode);
      ASSERT_TRUE(dc.StretchDIBits(0, 0, c.w, c.h, 0, 0, c.sw, c.sh, px.data(), px.size(), Header(c.sw, -c.sh, 32)));
      EXPECT_EQ(target.GetPixel(c.w - 1, c.h / 2), RGB(200, 200, 200));
      EXPECT_EQ(target.GetPixel(c.w / 2, c.h - 1), RGB(200, 200, 200));
    }
}

TEST(DrawPixels, StretchDoublesAndRefusesABufferTooSmall) {
  auto bits = BottomUp24();
  Bitmap target(6, 4);
  DeviceContext dc(target);
  ASSERT_TRUE(dc.StretchDIBits(0, 0, 6, 4, 0, 0, 3, 2, bits.data(), bits.size(), Header(3, 2, 24)));
  EXPECT_EQ(target.GetPixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(target.GetPixel(5, 3), RGB(128, 128, 128));
  EXPECT_FALSE(dc.StretchDIBits(0, 0, 3, 3, 0, 0, 3, 3, bits.data(), bits.size(), Header(3, 3, 24)));
  EXPECT_FALSE(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), Header(3, 2, 16)));
  // Heights whose size cannot be formed are refused, not wrapped.
  EXPECT_FALSE(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), Header(3, INT32_MIN, 24)));
  EXPECT_FALSE(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), Header(1 << 29, INT32_MAX, 32)));
}

TEST(DrawRaster, OperationsCombineSourceAndDestination) {
  struct Case {
    std::uint32_t rop;
    COLORREF want;
  };
  const COLORREF src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0xCC, 0xCC, 0x0F);
  // clang-format off
  const Case cases[] = {
      {SRCCOPY, src},
      {SRCAND, RGB(0xC0, 0x0C, 0x05)},
      {SRCPAINT, RGB(0xFC, 0xCF, 0x5F)},
      {SRCINVERT, RGB(0x3C, 0xC3, 0x5A)},
      {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)},
      {DSTINVERT, RGB(0x33, 0x33, 0xF0)},
      {BLACKNESS, RGB(0, 0, 0)},
      {WHITENESS, RGB(255, 255, 255)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    Bitmap s(2, 2, src), d(2, 2, dst);
    DeviceContext dc(d);
    dc.BitBlt(0, 0, 2, 2, s, 0, 0, c.rop);
    EXPECT_EQ(d.GetPixel(1, 1), c.want);
  }
}

TEST(DrawRaster, CopiesAreClippedToBothBitmapsAndTheClipRect) {
  Bitmap s(4, 4, RGB(1, 2, 3)), d(4, 4, RGB(0, 0, 0));
  DeviceContext dc(d);
  dc.BitBlt(2, 2, 10, 10, s, 0, 0);  // runs off both edges
  EXPECT_EQ(d.GetPixel(3, 3), RGB(1, 2, 3));
  EXPECT_EQ(d.GetPixel(1, 1), RGB(0, 0, 0));
  dc.SetClipRect({0, 0, 1, 4});
  dc.FillSolidRect({0, 0, 4, 4}, RGB(9, 9, 9));
  EXPECT_EQ(d.GetPixel(0, 3), RGB(9, 9, 9));
  EXPECT_EQ(d.GetPixel(1, 0), RGB(0, 0, 0));
}

TEST(DrawText, OpaqueTextFillsItsBoxAndUsesTheTextColour) {
  Bitmap b(120, 30, RGB(255, 255, 255));
  DeviceContext dc(b);
  dc.SelectFont(Font{"Tahoma", -14, FW_BOLD});
  dc.SetTextColor(RGB(6, 179, 255));
  dc.SetBkColor(RGB(0, 0, 0));
  dc.SetBkMode(OPAQUE);
  dc.TextOut(2, 2, "CH 1");
  dc.Flush();
  Size ext = dc.GetTextExtent("CH 1");
  EXPECT_GT(ext.cx, 10);
  EXPECT_GE(ext.cy, 14);
  int text = 0, black = 0;
  for (int y = 2; y < 2 + ext.cy; ++y)
    for (int x = 2; x < 2 + ext.cx; ++x) {
      COLORREF c = b.GetPixel(x, y);
      if (c == RGB(6, 179, 255)) ++text;
      if (c == RGB(0, 0, 0)) ++black;
    }
  EXPECT_GT(text, 5);
  EXPECT_GT(black, 5);
  EXPECT_EQ(b.GetPixel(119, 29), RGB(255, 255, 255));
}

TEST(DrawPixels, HalftoneBlendsNeighboursAndKeepsEdges) {
  // 2 x 1 top-down 32-bit: black, white; stretched smoothly to 4 x 1.
  const std::uint8_t px[] = {0, 0, 0, 0, 255, 255, 255, 0};
  Bitmap target(4, 1);
  DeviceContext dc(target);
  dc.SetStretchBltMode(HALFTONE);
  ASSERT_TRUE(dc.StretchDIBits(0, 0, 4, 1, 0, 0, 2, 1, px, sizeof px, Header(2, -1, 32)));
  EXPECT_EQ(target.GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(target.GetPixel(3, 0), RGB(255, 255, 255));
  int mid1 = GetRValue(target.GetPixel(1, 0)), mid2 = GetRValue(target.GetPixel(2, 0));
  EXPECT_GT(mid1, 30);
  EXPECT_LT(mid1, 128);
  EXPECT_GT(mid2, 128);
  EXPECT_LT(mid2, 225);
  // At the same size nothing is blended, and the clip rectangle holds.
  auto bits = BottomUp24();
  Bitmap same(3, 2, RGB(9, 9, 9));
  DeviceContext dc2(same);
  dc2.SetStretchBltMode(HALFTONE);
  dc2.SetClipRect({0, 0, 2, 2});
  ASSERT_TRUE(dc2.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), Header(3, 2, 24)));
  EXPECT_EQ(same.GetPixel(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(same.GetPixel(0, 1), RGB(255, 255, 255));
  EXPECT_EQ(same.GetPixel(2, 0), RGB(9, 9, 9));
}

TEST(DrawText, AFontWidthNarrowsTheText) {
  Bitmap b(10, 10);
  DeviceContext dc(b);
  dc.SelectFont(Font{"Tahoma", 12, FW_BOLD});
  const int natural = dc.GetTextExtent("2024 / 05 / 01").cx;
  dc.SelectFont(Font{"Tahoma", 12, FW_BOLD, false, false, 5});
  const int narrow = dc.GetTextExtent("2024 / 05 / 01").cx;
  EXPECT_LT(narrow, natural);
  EXPECT_GT(narrow, 14 * 3);
}

// A window presents only what its DC drew: every pixel a drawing changes
// lies in the DC's drawn rectangle, and a small drawing keeps it small.
TEST(DrawnRect, HoldsEveryChangedPixelAndNoMore) {
  struct Case {
    const char* name;
    std::function<void(DeviceContext&)> draw;
    Rect most;  // the drawn rectangle lies inside this
  };
  auto px = BottomUp24();
  // clang-format off
  const Case cases[] = {
      {"fill", [](DeviceContext& dc) { dc.FillSolidRect({10, 12, 20, 18}, RGB(1, 2, 3)); }, {10, 12, 20, 18}},
      {"fill past the edge", [](DeviceContext& dc) { dc.FillSolidRect({-5, 90, 30, 200}, RGB(1, 2, 3)); },
       {0, 90, 30, 100}},
      {"stretch", [&](DeviceContext& dc) {
         dc.SetStretchBltMode(HALFTONE);
         dc.StretchDIBits(40, 40, 30, 20, 0, 0, 3, 2, px.data(), px.size(), Header(3, 2, 24));
       }, {40, 40, 70, 60}},
      {"copy", [](DeviceContext& dc) { dc.BitBlt(5, 5, 8, 8, Bitmap(8, 8, RGB(7, 7, 7)), 0, 0); }, {5, 5, 13, 13}},
      {"text", [](DeviceContext& dc) {
         dc.SetBkMode(OPAQUE);
         dc.DrawText("12:30", Rect{60, 70, 110, 90}, DT_SINGLELINE);
       }, {60, 70, 110, 90}},
      {"text out", [](DeviceContext& dc) { dc.TextOut(3, 60, "AM"); }, {0, 50, 60, 90}},
      {"line", [](DeviceContext& dc) {
         dc.MoveTo(20, 80);
         dc.LineTo(50, 95);
       }, {15, 75, 55, 100}},
      {"clipped", [](DeviceContext& dc) {
         dc.SetClipRect({0, 0, 10, 10});
         dc.FillSolidRect({0, 0, 100, 100}, RGB(1, 2, 3));
       }, {0, 0, 10, 10}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(120, 100, RGB(200, 200, 200));
    const Bitmap before = b;
    DeviceContext dc(b);
    EXPECT_TRUE(dc.DrawnRect().IsEmpty());
    c.draw(dc);
    dc.Flush();
    const Rect drawn = dc.DrawnRect();
    EXPECT_FALSE(drawn.IsEmpty());
    EXPECT_EQ(drawn.Intersect(c.most), drawn)
        << drawn.left << "," << drawn.top << "," << drawn.right << "," << drawn.bottom;
    int outside = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        outside += b.GetPixel(x, y) != before.GetPixel(x, y) && !drawn.Contains({x, y});
    EXPECT_EQ(outside, 0);
  }
}

// A smooth shrink past half takes the mean of the area each pixel covers:
// nothing of the source is skipped, whatever the ratio, along rows and down
// columns alike.
TEST(DrawPixels, StrongHalftoneShrinkAveragesTheCoveredArea) {
  struct Case {
    int w, h;    // source, 32 bits, top-down
    int dw, dh;  // destination
    int stripe;  // source columns (or rows) alternate black and white in runs of this width
    bool rows;   // the stripes run across: rows alternate
  };
  // clang-format off
  const Case cases[] = {{8, 8, 2, 2, 1, false},      {12, 3, 3, 1, 2, false},    {720, 576, 180, 135, 1, false},
                        {9, 30, 2, 7, 3, false},     {720, 576, 358, 238, 1, false},
                        {720, 576, 358, 238, 1, true}, {720, 576, 178, 118, 3, true}, {30, 9, 7, 2, 3, true}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh) + (c.rows ? " across" : ""));
    std::vector<std::uint8_t> px(std::size_t(c.w) * std::size_t(c.h) * 4);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const std::uint8_t v = ((c.rows ? y : x) / c.stripe) % 2 ? 255 : 0;
        std::uint8_t* p = &px[(std::size_t(y) * std::size_t(c.w) + std::size_t(x)) * 4];
        p[0] = p[1] = p[2] = v;
      }
    Bitmap target(c.dw, c.dh, RGB(9, 9, 9));
    DeviceContext dc(target);
    dc.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(dc.StretchDIBits(0, 0, c.dw, c.dh, 0, 0, c.w, c.h, px.data(), px.size(), Header(c.w, -c.h, 32)));
    const int size = c.rows ? c.dh : c.dw, source = c.rows ? c.h : c.w;
    for (int i = 0; i < size; ++i) {
      // The exact mean of the columns (rows) this pixel covers.
      const double lo = double(i) * source / size, hi = double(i + 1) * source / size;
      double sum = 0;
      for (int si = int(lo); si < source && si < hi; ++si)
        sum += (std::min<double>(hi, si + 1) - std::max<double>(lo, si)) * ((si / c.stripe) % 2 ? 255 : 0);
      const double mean = sum / (hi - lo);
      for (int j = 0; j < (c.rows ? c.dw : c.dh); ++j) {
        const int x = c.rows ? j : i, y = c.rows ? i : j;
        const COLORREF p = target.GetPixel(x, y);
        EXPECT_NEAR(GetRValue(p), mean, 1.0) << x << "," << y;
        EXPECT_EQ(GetRValue(p), GetBValue(p));
      }
    }
  }
}

// 32-bit and 24-bit pictures are scaled by different vector code: the same
// picture in both forms must come out alike, at every kind of
// scale, with a source that starts inside the picture and at its edges.
TEST(DrawPixels, HalftoneGivesTheSameTilesFrom24And32BitPictures) {
  struct Case {
    int w, h, sx, sw, dw, dh;
  };
  // clang-format off
  const Case cases[] = {{352, 240, 0, 352, 511, 383}, {720, 240, 0, 720, 512, 384}, {720, 480, 0, 720, 360, 270},
                        {720, 576, 360, 360, 250, 140}, {33, 17, 1, 32, 37, 19},  {2, 2, 0, 2, 5, 3},
                        {1, 5, 0, 1, 4, 9},             {9, 1, 0, 9, 7, 1},       {720, 576, 0, 720, 90, 70},
                        // Slight stretches, rows kept: a step's windows reach the row's end.
                        {720, 480, 3, 717, 720, 480},   {101, 6, 5, 96, 99, 6},   {16, 3, 0, 16, 21, 3},
                        {40, 9, 0, 40, 37, 9},
                        // A first-generation cut of a PAL picture into a quarter and a sixteenth tile.
                        {720, 576, 4, 700, 358, 238},   {720, 576, 4, 700, 178, 118}};
  // clang-format on
  std::uint32_t seed = 12345;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    const std::size_t stride24 = (std::size_t(c.w) * 3 + 3) & ~std::size_t(3);
    std::vector<std::uint8_t> px32(std::size_t(c.w) * std::size_t(c.h) * 4), px24(stride24 * std::size_t(c.h));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        for (int k = 0; k < 3; ++k) {
          seed = seed * 1103515245u + 12345u;
          const auto v = std::uint8_t(seed >> 24);
          px32[(std::size_t(y) * std::size_t(c.w) + std::size_t(x)) * 4 + std::size_t(k)] = v;
          px24[std::size_t(y) * stride24 + std::size_t(x) * 3 + std::size_t(k)] = v;
        }
    Bitmap a(c.dw + 4, c.dh + 4, RGB(9, 9, 9)), b(c.dw + 4, c.dh + 4, RGB(9, 9, 9));
    for (auto [target, bits, data] : {std::tuple{&a, 32, &px32}, std::tuple{&b, 24, &px24}}) {
      DeviceContext dc(*target);
      dc.SetStretchBltMode(HALFTONE);
      ASSERT_TRUE(
          dc.StretchDIBits(2, 2, c.dw, c.dh, c.sx, 0, c.sw, c.h, data->data(), data->size(), Header(c.w, -c.h, bits)));
    }
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
  }
}

TEST(DrawLines, AOnePixelPenDrawsEveryPointButTheLast) {
  struct Case {
    const char* name;
    Point from, to;
    std::vector<Point> drawn;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"rightwards", {2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      {"leftwards", {6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
      {"downwards", {4, 1}, {4, 5}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
      {"upwards", {4, 5}, {4, 1}, {{4, 5}, {4, 4}, {4, 3}, {4, 2}}},
      {"diagonal", {1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"rising diagonal", {1, 6}, {4, 3}, {{1, 6}, {2, 5}, {3, 4}}},
      {"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"one pixel across", {3, 3}, {4, 3}, {{3, 3}}},
      {"one pixel down", {3, 3}, {3, 4}, {{3, 3}}},
      {"one pixel back", {3, 3}, {2, 3}, {{3, 3}}},
      {"no length", {3, 3}, {3, 3}, {}},
  };
  // clang-format on
  const COLORREF ink = RGB(10, 20, 30), paper = RGB(250, 250, 250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(8, 8, paper);
    {
      DeviceContext dc(b);
      dc.SetPen(ink);
      dc.MoveTo(c.from.x, c.from.y);
      dc.LineTo(c.to.x, c.to.y);
      dc.Flush();
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool want = false;
        for (const Point& p : c.drawn) want = want || (p.x == x && p.y == y);
        EXPECT_EQ(b.GetPixel(x, y), want ? ink : paper) << x << "," << y;
      }
  }
}

TEST(DrawLines, ALineGoesOnFromWhereTheLastEnded) {
  // Joined lines: each leaves out its last point, the next draws it.
  const COLORREF ink = RGB(0, 0, 0), paper = RGB(255, 255, 255);
  Bitmap b(8, 8, paper);
  {
    DeviceContext dc(b);
    dc.SetPen(ink);
    dc.MoveTo(1, 1);
    dc.LineTo(2, 1);
    dc.LineTo(2, 2);
    dc.LineTo(1, 2);
    dc.Flush();
  }
  for (const Point p : {Point{1, 1}, Point{2, 1}, Point{2, 2}}) EXPECT_EQ(b.GetPixel(p.x, p.y), ink);
  EXPECT_EQ(b.GetPixel(1, 2), paper);
}
