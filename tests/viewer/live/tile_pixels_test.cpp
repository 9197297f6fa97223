// What a tile shows, pixel for pixel: each tile of the back buffer (and of
// the window on screen) against the picture stretched on its own into a
// bitmap of the tile's size, the way a tile was always made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gfx/dc.h"
#include "tests/viewer/live/live_view_fixture.h"

using namespace livetest;
using namespace viewer;

namespace {

// A textured picture: gradients crossed with a fine pattern, never a 0 byte
// first, so every scaler tap shows.
void PaintTexture(std::uint8_t* b, int w, int h, int bytesPerPixel, int seed) {
  const std::size_t stride = plat::DibStride(w, bytesPerPixel * 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b + std::size_t(y) * stride + std::size_t(x) * std::size_t(bytesPerPixel);
      p[0] = std::uint8_t(1 + (x * 3 + y * 5 + seed * 40) % 250);
      p[1] = std::uint8_t(((x ^ y) * 7 + seed * 17) & 0xFF);
      p[2] = std::uint8_t((y * 255 / h + ((x / 3 + y / 2) % 2) * 60) & 0xFF);
      if (bytesPerPixel == 4) p[3] = 0;
    }
}

int MaxDifference(const plat::Bitmap& a, const Rect& at, const plat::Bitmap& b) {
  int worst = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const plat::COLORREF p = a.GetPixel(at.left + x, at.top + y), q = b.GetPixel(x, y);
      worst = std::max({worst, std::abs(plat::GetRValue(p) - plat::GetRValue(q)),
                        std::abs(plat::GetGValue(p) - plat::GetGValue(q)),
                        std::abs(plat::GetBValue(p) - plat::GetBValue(q))});
    }
  return worst;
}

struct TileCase {
  const char* name;
  DisplayMode mode;
  std::uint32_t model;
  std::uint32_t flags;
  bool framePicture;  // the decoder's 32-bit picture of 352 x 240
};

class TilePixels : public LiveDrawing, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TilePixels, EachTileEqualsThePictureStretchedAlone) {
  const TileCase& tc = GetParam();
  Open();
  Pretend(tc.model);
  if (tc.mode == kDisplay1) {
    Single(0);
  } else {
    view_->Shared().shownMask = 0xFFFF;
    view_->SetDisplayMode(tc.mode);
    plat::testing::PumpUntilIdle();
  }
  // Headers until the view draws: it then takes the next picture as the
  // frame record's (and writes its quality text beside the tiles).
  FrameRecordHeader h;
  h.marker = 0xFFFFFFFA, h.modelCode = tc.model, h.pictureFlags = tc.flags | 0x03000000u;
  h.videoStandard = 0xFFFF0000u;
  std::uint32_t length = 0;
  auto frameHeader = [&] {
    for (int i = 0; i < 8; ++i)
      if (view_->OnImageHeader(h, length) == 0) return true;
    return false;
  };
  ASSERT_TRUE(frameHeader());
  plat::testing::PumpUntilIdle();
  view_->Shared().imageWidth = 720;
  view_->Shared().imageHeight = 240;
  const int L = view_->m_wFieldLines;
  const bool quad = (tc.flags & kPictureFlagQuad) != 0;
  const int tiles = tc.mode >> 8;
  const int pictures = quad ? (tiles + 3) / 4 : tiles;
  for (int k = 0; k < pictures; ++k) {
    const int channel = quad ? 4 * k : k;
    if (channel >= 16) break;
    plat::BitmapInfoHeader& f = view_->m_bmiFrame.bmiHeader;
    f = plat::BitmapInfoHeader{};
    if (tc.framePicture) {
      f.biWidth = 352, f.biHeight = -240, f.biBitCount = 32;
      PaintTexture(view_->m_pFrameBuf[std::size_t(channel)].get(), 352, 240, 4, channel);
    } else {
      PaintTexture(view_->m_pFrameBuf[std::size_t(channel)].get(), 720, 240, 3, channel);
    }
    ASSERT_TRUE(frameHeader());
    Hand(channel);
    if (tc.mode == kDisplay1) {  // one tile shows its channel from the second picture on
      ASSERT_TRUE(frameHeader());
      Hand(channel);
    }
    const plat::BitmapInfoHeader drawn = f;  // as the drawing described the buffer
    // The tiles this picture fills and where each takes its source from.
    struct Part {
      int tile, x, y, w, h;
    };
    std::vector<Part> parts;
    if (quad) {
      static const int xs[4] = {0, 360, 0, 360};
      // The first channel is the top-left quarter on screen.
      for (int q = 0; q < 4; ++q) parts.push_back({channel + q, xs[q], q < 2 ? 0 : L / 2, 360, L / 2});
    } else {
      parts.push_back({channel, 0, 0, 720, L});
    }
    const plat::Bitmap screen = Shot();
    for (const Part& p : parts) {
      const Rect tile = view_->m_rcTile[std::size_t(p.tile)];
      ASSERT_FALSE(tile.IsEmpty());
      Rect src;
      ASSERT_TRUE(ModelSourceRect(tc.model, p.x, p.y, 720, 240, p.w, p.h, src));
      // A picture 352 wide is cut at the same places of its own width (the
      // third generation's source size is of its own pixels already).
      if (tc.framePicture && DescribeDvrModel(tc.model).generation != 3)
        src = Rect{src.left * 352 / 720, src.top, src.right * 352 / 720, src.bottom};
      plat::Bitmap alone(tile.Width(), tile.Height());
      {
        plat::DeviceContext md(alone);
        md.SetStretchBltMode(plat::HALFTONE);
        ASSERT_TRUE(md.StretchDIBits(0, 0, tile.Width(), tile.Height(), src.left, src.top, src.Width(), src.Height(),
                                     view_->m_pFrameBuf[std::size_t(channel)].get(), kPictureBufferSize, drawn));
      }
      EXPECT_LE(MaxDifference(view_->Surface(), tile, alone), 1) << "back buffer, tile " << p.tile;
      EXPECT_LE(MaxDifference(screen, tile, alone), 1) << "on screen, tile " << p.tile;
    }
  }
}

const TileCase kTileCases[] = {
    {"OneTileGen1", kDisplay1, kDvrModelGen1Ch4, 0, false},
    {"OneTileGen3FramePicture", kDisplay1, kDvrModelGen3Ch4, 0, true},
    {"FourTilesGen1", kDisplay4, kDvrModelGen1Ch4, 0, false},
    {"FourTilesGen2", kDisplay4, kDvrModelGen2Ch4, 0, false},
    {"FourTilesGen3FramePicture", kDisplay4, kDvrModelGen3Ch4, 0, true},
    {"FourTilesQuadGen2", kDisplay4, kDvrModelGen2Ch4, kPictureFlagQuad, false},
    {"NineTilesGen1", kDisplay9, kDvrModelGen1Ch16, 0, false},
    {"SixteenTilesGen2", kDisplay16, kDvrModelGen2Ch16, 0, false},
    {"SixteenTilesGen1FramePicture", kDisplay16, kDvrModelGen1Ch16, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, TilePixels, ::testing::ValuesIn(kTileCases),
                         [](const ::testing::TestParamInfo<TileCase>& i) { return std::string(i.param.name); });

}  // namespace
