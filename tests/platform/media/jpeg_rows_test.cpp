// The band-by-band JPEG writer against the whole-picture one: the same bytes
// for every way of cutting the rows, and a clear failure for every misuse.
#include "platform/media/jpeg_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Top-down blue, green, red, x rows with edges and gradients.
std::vector<std::uint8_t> Picture(int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      // Runs from 0 at the left to just under 255: in a 720 wide picture the last column gives 719
      // * 255 / 720 = 254.
      p[0] = std::uint8_t(x * 255 / w);
      p[1] = std::uint8_t(((x / 9 + y / 7) % 2) ? 220 : 30);
      // Stays between 28 and 228, so the cast to a byte cannot wrap.
      p[2] = std::uint8_t(128 + 100 * std::sin(x * 0.1 + y * 0.05));
      p[3] = 0x5A;
    }
  return px;
}

std::vector<std::uint8_t> Whole(const std::vector<std::uint8_t>& px, int w, int h, int quality,
                                plat::JpegSubsampling sub) {
  plat::JpegProps p;
  EXPECT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  // The extra 4096 bytes are for the headers and tables: a 1 x 1 picture has only 4 bytes of
  // pixels, far less than any JPEG file.
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4 + 4096);
  p.source = px.data();
  p.width = w, p.height = h, p.channels = 4, p.order = plat::PixelOrder::Bgra;
  // jpegSize goes in as the room in the buffer and comes back as the bytes written, which the
  // resize below relies on.
  p.jpegOut = out.data(), p.jpegSize = out.size();
  p.jpegWidth = w, p.jpegHeight = h, p.jpegChannels = 3, p.jpegColor = plat::JpegColor::YCbCr;
  p.subsampling = sub, p.quality = quality;
  EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteBuffer), plat::JPEG_OK);
  out.resize(p.jpegSize);
  plat::JpegFree(&p);
  return out;
}

// The writer comes from the caller, so anything it wrongly keeps from one picture shows up in the
// next.
std::vector<std::uint8_t> InBands(plat::JpegRowWriter& jw, const std::vector<std::uint8_t>& px, int w, int h,
                                  int quality, plat::JpegSubsampling sub, int band) {
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4 + 4096);
  EXPECT_TRUE(jw.Start(w, h, quality, sub, out));
  const std::size_t stride = std::size_t(w) * 4;
  // The last band takes what is left: 19 rows in bands of 7 go in as 7, 7 and 5.
  for (int y = 0; y < h; y += band)
    EXPECT_TRUE(jw.WriteRows(px.data() + std::size_t(y) * stride, stride, std::min(band, h - y)));
  // A failed picture finishes with 0 bytes and so returns empty, which cannot equal the reference
  // that the test has checked is not empty.
  out.resize(jw.Finish());
  return out;
}

TEST(JpegRowWriter, GivesTheWholePictureWritersBytesHoweverTheRowsAreCut) {
  struct Case {
    int w, h, quality;
    plat::JpegSubsampling sub;
  };
  const Case cases[] = {{720, 480, 70, plat::JpegSubsampling::S411},
                        {37, 19, 90, plat::JpegSubsampling::S411},
                        {64, 33, 96, plat::JpegSubsampling::S444},
                        {1, 1, 100, plat::JpegSubsampling::S411}};
  plat::JpegRowWriter jw;  // one writer for all: each picture starts afresh
  for (const Case& c : cases) {
    const auto px = Picture(c.w, c.h);
    const auto whole = Whole(px, c.w, c.h, c.quality, c.sub);
    ASSERT_FALSE(whole.empty());
    // JPEG codes blocks of 8 rows, so bands of 1 and 7 end inside a block and the writer must hold
    // rows over to the next call. The last value hands over the whole picture at once.
    for (int band : {1, 7, 16, 32, c.h}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.quality) + " band " +
                   std::to_string(band));
      EXPECT_EQ(InBands(jw, px, c.w, c.h, c.quality, c.sub, band), whole);
    }
  }
}

TEST(JpegRowWriter, RefusesMisuseAndPicturesThatDoNotFit) {
  plat::JpegRowWriter jw;
  std::vector<std::uint8_t> out(100000);
  const auto px = Picture(64, 48);
  const std::size_t stride = 64 * 4;
  // Bad sizes, quality and subsampling.
  EXPECT_FALSE(jw.Start(0, 48, 70, plat::JpegSubsampling::S411, out));
  EXPECT_FALSE(jw.Start(64, -1, 70, plat::JpegSubsampling::S411, out));
  EXPECT_FALSE(jw.Start(64, 48, 101, plat::JpegSubsampling::S411, out));
  EXPECT_FALSE(jw.Start(64, 48, 70, plat::JpegSubsampling::S4114, out));
  // No picture is open after the refused starts, so rows are turned away and there is nothing to
  // finish.
  EXPECT_FALSE(jw.WriteRows(px.data(), stride, 1));
  EXPECT_EQ(jw.Finish(), 0u);
  // Rows past the picture's end, and a picture left short of rows.
  ASSERT_TRUE(jw.Start(64, 48, 70, plat::JpegSubsampling::S411, out));
  // One row more than the 48 announced refuses the whole call, not just the extra row.
  EXPECT_FALSE(jw.WriteRows(px.data(), stride, 49));
  EXPECT_EQ(jw.Finish(), 0u);
  ASSERT_TRUE(jw.Start(64, 48, 70, plat::JpegSubsampling::S411, out));
  EXPECT_TRUE(jw.WriteRows(px.data(), stride, 20));
  EXPECT_EQ(jw.Finish(), 0u);
  // An output too small for the picture: nothing, and the next one is whole.
  std::vector<std::uint8_t> tiny(200);
  ASSERT_TRUE(jw.Start(64, 48, 70, plat::JpegSubsampling::S411, tiny));
  // Rows are still accepted although 200 bytes cannot hold the picture. Only the 0 from Finish()
  // tells of it, so a caller has to check that result too.
  EXPECT_TRUE(jw.WriteRows(px.data(), stride, 48));
  EXPECT_EQ(jw.Finish(), 0u);
  EXPECT_EQ(InBands(jw, px, 64, 48, 70, plat::JpegSubsampling::S411, 16),
            Whole(px, 64, 48, 70, plat::JpegSubsampling::S411));
}

}  // namespace
