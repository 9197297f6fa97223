#include "kit/transparent_bitmap.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {
using namespace plat;

constexpr COLORREF kKey = RGB(255, 0, 255), kA = RGB(10, 20, 30), kB = RGB(200, 100, 50);
constexpr COLORREF kBack = RGB(1, 2, 3);

// 4 x 3, key colour at the top left and once more inside:
//   K A A K
//   A K B A
//   B B B B
CTransparentBitmap Fixture() {
  CTransparentBitmap b;
  b.Create(4, 3, kA);
  b.SetPixel(0, 0, kKey);
  b.SetPixel(3, 0, kKey);
  b.SetPixel(1, 1, kKey);
  b.SetPixel(2, 1, kB);
  for (int x = 0; x < 4; ++x) b.SetPixel(x, 2, kB);
  return b;
}

TEST(TransparentBitmap, MaskIsWhiteWhereTheTopLeftColourIs) {
  CTransparentBitmap b = Fixture();
  Bitmap target(8, 8, kBack);
  DeviceContext dc(target);
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(b.GetHeight(), 3);
  EXPECT_FALSE(b.HasMask());
  b.CreateMask(dc);
  ASSERT_TRUE(b.HasMask());
  const char* want[3] = {"W..W", ".W..", "...."};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(b.Mask().GetPixel(x, y), want[y][x] == 'W' ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
}

TEST(TransparentBitmap, DrawLeavesOutTheKeyColourInsideToo) {
  CTransparentBitmap b = Fixture();
  Bitmap target(8, 8, kBack);
  target.SetPixel(3, 3, RGB(9, 9, 9));  // under the inner key pixel
  DeviceContext dc(target);
  b.DrawTransparent(dc, 2, 2);
  dc.Flush();
  EXPECT_EQ(target.GetPixel(2, 2), kBack);  // key, top left
  EXPECT_EQ(target.GetPixel(3, 2), kA);
  EXPECT_EQ(target.GetPixel(5, 2), kBack);         // key, top right
  EXPECT_EQ(target.GetPixel(3, 3), RGB(9, 9, 9));  // inner key pixel shows what is under it
  EXPECT_EQ(target.GetPixel(4, 3), kB);
  EXPECT_EQ(target.GetPixel(5, 4), kB);
  EXPECT_EQ(target.GetPixel(1, 2), kBack);  // outside the image
  EXPECT_EQ(target.GetPixel(6, 2), kBack);
  EXPECT_EQ(target.GetPixel(2, 5), kBack);
}

TEST(TransparentBitmap, PlainDrawCopiesEverything) {
  CTransparentBitmap b = Fixture();
  Bitmap target(8, 8, kBack);
  DeviceContext dc(target);
  b.Draw(dc, 0, 0);
  dc.Flush();
  EXPECT_EQ(target.GetPixel(0, 0), kKey);
  EXPECT_EQ(target.GetPixel(1, 1), kKey);
  EXPECT_EQ(target.GetPixel(3, 2), kB);
}

TEST(TransparentBitmap, FirstMaskServesLaterDrawsAndEdgesAreClipped) {
  CTransparentBitmap b = Fixture();
  Bitmap target(8, 8, kBack);
  DeviceContext dc(target);
  b.DrawTransparent(dc, 0, 0);
  b.SetPixel(1, 0, kKey);  // a new key pixel after the mask was made
  Bitmap second(8, 8, kBack);
  DeviceContext dc2(second);
  b.DrawTransparent(dc2, -1, 6);  // partly outside: drawn clipped
  b.DrawTransparent(dc2, 0, 0);
  dc2.Flush();
  EXPECT_EQ(second.GetPixel(1, 0), kKey);  // the old mask drew it as image
  EXPECT_EQ(second.GetPixel(0, 0), kBack);
  EXPECT_EQ(second.GetPixel(0, 6), kKey);   // image (1, 0) again, clipped at the left
  EXPECT_EQ(second.GetPixel(0, 7), kBack);  // image (1, 1), a key pixel
}

}  // namespace
