/*
 * Round-trips pictures through the JPEG codec and checks how it refuses bad sizes, arguments, data
 * and paths. Most tests draw a TestPicture, encode it with EncodeBgr and pass the bytes to Decode,
 * then compare pixels by PSNR because JPEG is lossy. A props block goes through JpegInit, has its
 * fields filled, is used for a read or write and ends in JpegFree; the last test leaves out
 * JpegInit to see each entry refuse.
 */
#include "platform/media/jpeg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/media/media_test_util.h"

using namespace mediatest;

namespace {

// Encodes packed top-down BGR into memory through the codec's write entry.
std::vector<std::uint8_t> EncodeBgr(const std::vector<std::uint8_t>& px, int w, int h, int quality = 90) {
  plat::JpegProps p;
  EXPECT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  // Raw picture size plus 4096 bytes, so headers fit even when the picture is tiny: 101x37 gives
  // 11211 + 4096 = 15307.
  std::vector<std::uint8_t> out(std::size_t(w) * h * 3 + 4096);
  p.source = px.data();
  p.width = w;
  p.height = h;
  p.jpegWidth = w;
  p.jpegHeight = h;
  p.jpegOut = out.data();
  // Goes in as the capacity of out and comes back as the encoded length, which the resize below
  // depends on.
  p.jpegSize = out.size();
  p.quality = quality;
  int rc = plat::JpegWrite(&p, plat::JpegOp::WriteBuffer);
  EXPECT_EQ(rc, plat::JPEG_OK);
  // EXPECT records a failure but does not stop the helper, so a failed encode is handed back as an
  // empty vector.
  out.resize(rc == plat::JPEG_OK ? p.jpegSize : 0);
  plat::JpegFree(&p);
  return out;
}

// What Decode learned. rc belongs to the last codec call before JpegFree; the other fields keep
// their defaults unless the parameter read succeeded, and stay filled if only the image read
// failed.
struct Decoded {
  int rc = 0;
  int width = 0, height = 0, jpegChannels = 0;
  plat::JpegColor color = plat::JpegColor::Other;
};

// Parameter read, then whole-image read into buf as the caller lays it out.
Decoded Decode(const std::vector<std::uint8_t>& jpeg, std::uint8_t* buf, std::size_t cap, bool bottomUp, int channels,
               plat::PixelOrder order, bool padRows) {
  Decoded d;
  plat::JpegProps p;
  d.rc = plat::JpegInit(&p);
  if (d.rc != plat::JPEG_OK) return d;
  p.jpegIn = jpeg.data();
  p.jpegSize = jpeg.size();
  // Has to come first: the output width, height and padding below are all worked out from the size
  // it reports.
  d.rc = plat::JpegRead(&p, plat::JpegOp::ReadParams);
  if (d.rc == plat::JPEG_OK) {
    d.width = p.jpegWidth;
    d.height = p.jpegHeight;
    d.jpegChannels = p.jpegChannels;
    d.color = p.jpegColor;
    p.width = p.jpegWidth;
    // A negative height asks for the bottom row first, as in a DIB.
    p.height = bottomUp ? -p.jpegHeight : p.jpegHeight;
    p.channels = channels;
    p.order = order;
    int row = p.jpegWidth * channels;
    // Padding is the extra bytes after a row, not the whole stride. For 101 pixels of 3 bytes, row
    // is 303, rounded up to 304, so the padding is 1.
    p.rowPadding = padRows ? ((row + 3) & ~3) - row : 0;
    p.pixels = buf;
    // The claimed capacity is separate from the real size of buf, so a test can claim less than it
    // allocated and look for stray writes.
    p.pixelsSize = cap;
    d.rc = plat::JpegRead(&p, plat::JpegOp::ReadImage);
  }
  plat::JpegFree(&p);
  return d;
}

TEST(JpegCodec, DecodesInTheRowOrderAndLayoutTheCallerAsks) {
  // The odd width matters: 303-byte rows need a padding byte, so a decoder that ignores padding
  // shears the picture.
  const int w = 101, h = 37;
  auto px = TestPicture(w, h);
  auto jpeg = EncodeBgr(px, w, h);
  ASSERT_FALSE(jpeg.empty());

  // Top-down packed BGR (the viewer's live decode, library defaults).
  std::vector<std::uint8_t> top(std::size_t(w) * h * 3);
  Decoded d = Decode(jpeg, top.data(), top.size(), false, 3, plat::PixelOrder::Bgr, false);
  ASSERT_EQ(d.rc, plat::JPEG_OK);
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  EXPECT_EQ(d.jpegChannels, 3);
  EXPECT_EQ(d.color, plat::JpegColor::YCbCr);
  // 32 dB means a mean squared error of about 41, or some 6 levels a sample: room for JPEG loss,
  // but not for a flip or swapped colours.
  EXPECT_GT(Psnr(top, px), 32.0);

  // Bottom-up DIB rows padded to 4 bytes (the player's decoder).
  std::vector<std::uint8_t> dib(((std::size_t(w) * 3 + 3) & ~std::size_t(3)) * h);
  ASSERT_EQ(Decode(jpeg, dib.data(), dib.size(), true, 3, plat::PixelOrder::Bgr, true).rc, plat::JPEG_OK);
  EXPECT_GT(Psnr(FromDib(dib.data(), w, h), px), 32.0);

  // Four channels, red first.
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  // Rows are 404 bytes, already a multiple of 4, so FromDib finds the right stride although no
  // padding is asked for.
  ASSERT_EQ(Decode(jpeg, rgba.data(), rgba.size(), true, 4, plat::PixelOrder::Rgba, false).rc, plat::JPEG_OK);
  auto back = FromDib(rgba.data(), w, h, 4);  // comes back R, G, B
  // px is blue first, so red and blue change places before the comparison.
  for (std::size_t i = 0; i < back.size(); i += 3) std::swap(back[i], back[i + 2]);
  EXPECT_GT(Psnr(back, px), 32.0);
  EXPECT_EQ(rgba[3], 0xFF);
}

TEST(JpegCodec, RefusesAPictureThatDoesNotFitTheOutputBuffer) {
  const int w = 64, h = 48;
  auto jpeg = EncodeBgr(TestPicture(w, h), w, h);
  // 9216 bytes here, so the cases claim 0, 9215 and exactly 9216.
  const std::size_t need = std::size_t(w) * h * 3;
  struct Case {
    std::size_t capacity;
    int rc;
  } cases[] = {{0, plat::JPEG_ERR_TOO_SMALL}, {need - 1, plat::JPEG_ERR_TOO_SMALL}, {need, plat::JPEG_OK}};
  for (const Case& c : cases) {
    // The buffer is really 16 bytes longer than the picture, so a small overrun shows up as a
    // changed 0x5A instead of damaging other memory.
    std::vector<std::uint8_t> buf(need + 16, 0x5A);
    Decoded d = Decode(jpeg, buf.data(), c.capacity, false, 3, plat::PixelOrder::Bgr, false);
    EXPECT_EQ(d.rc, c.rc) << c.capacity;
    if (c.rc != plat::JPEG_OK) { EXPECT_EQ(buf[0], 0x5A) << "nothing written when refused"; }
    EXPECT_EQ(buf[need], 0x5A) << "nothing written past the capacity";
  }
}

TEST(JpegCodec, OutputSizedForAnotherPictureIsRefused) {
  auto jpeg = EncodeBgr(TestPicture(40, 30), 40, 30);
  plat::JpegProps p;
  ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  // Holds 900 bytes, while the 40x30 picture in the data needs 3600. ReadParams is skipped on
  // purpose, so the stale 20x15 size reaches the image read.
  std::vector<std::uint8_t> buf(20 * 15 * 3);
  p.jpegIn = jpeg.data();
  p.jpegSize = jpeg.size();
  p.width = 20;  // a caller that trusted an older header
  p.height = 15;
  p.pixels = buf.data();
  p.pixelsSize = buf.size();
  EXPECT_NE(plat::JpegRead(&p, plat::JpegOp::ReadImage), plat::JPEG_OK);
  plat::JpegFree(&p);
}

TEST(JpegCodec, BadDataFailsWithoutEndingTheProcess) {
  auto good = EncodeBgr(TestPicture(32, 32), 32, 32);
  std::vector<std::vector<std::uint8_t>> bad = {
      {0xFF},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10},
      std::vector<std::uint8_t>(500, 0x00),
      std::vector<std::uint8_t>(good.begin(), good.begin() + 100),  // header cut short
  };
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::uint8_t> noise(2000);
  for (auto& b : noise) b = std::uint8_t(rng());
  // Makes the noise begin like a JPEG, so it is not just data with a wrong start.
  noise[0] = 0xFF;
  noise[1] = 0xD8;
  bad.push_back(noise);
  // 1 MiB is far above the 3072 bytes the good picture needs, so its decode after each failure
  // cannot fail for lack of room.
  std::vector<std::uint8_t> buf(1 << 20);
  for (const auto& data : bad) {
    Decoded d = Decode(data, buf.data(), buf.size(), false, 3, plat::PixelOrder::Bgr, false);
    EXPECT_NE(d.rc, plat::JPEG_OK) << data.size();
    // A failure must not spoil the next picture.
    EXPECT_EQ(Decode(good, buf.data(), buf.size(), false, 3, plat::PixelOrder::Bgr, false).rc, plat::JPEG_OK);
  }
}

TEST(JpegCodec, EncodeRefusesZeroOversizedAndOutOfRangeInput) {
  // px holds only 768 bytes, so the 70000x1 case, whose row would take 210000, must be refused
  // before any pixel is read. JPEG stores each side in 16 bits, which caps it at 65535. The two
  // quality cases use a valid 16x16 size, leaving quality as the only reason to refuse.
  std::vector<std::uint8_t> px(16 * 16 * 3, 0x80), out(1 << 16);
  struct Case {
    int w, h, quality;
  } cases[] = {{0, 0, 75}, {16, 0, 75}, {0, 16, 75}, {70000, 1, 75}, {16, 16, -1}, {16, 16, 101}};
  for (const Case& c : cases) {
    plat::JpegProps p;
    ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
    p.source = px.data();
    p.width = c.w;
    p.height = c.h;
    p.jpegWidth = c.w;
    p.jpegHeight = c.h;
    p.jpegOut = out.data();
    p.jpegSize = out.size();
    p.quality = c.quality;
    EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteBuffer), plat::JPEG_ERR_ARGUMENT) << c.w << "x" << c.h;
    plat::JpegFree(&p);
  }
}

TEST(JpegCodec, WriteToABufferTooSmallFailsInsideItsBounds) {
  const int w = 200, h = 100;
  auto px = TestPicture(w, h);
  std::vector<std::uint8_t> out(1000, 0x33);
  plat::JpegProps p;
  ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  p.source = px.data();
  p.width = w;
  p.height = h;
  p.jpegWidth = w;
  p.jpegHeight = h;
  p.jpegOut = out.data();
  // Claims half of the 1000 bytes allocated; out[500] is then the first byte the codec must leave
  // alone.
  p.jpegSize = 500;
  p.quality = 90;
  EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteBuffer), plat::JPEG_ERR_TOO_SMALL);
  EXPECT_EQ(out[500], 0x33);
  plat::JpegFree(&p);
}

TEST(JpegCodec, ReadsPicturesMadeByCjpegIncludingGrey) {
  if (!HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
  ScopedDir dir{"corvane_jpegc"};
  const int w = 90, h = 60;
  auto px = TestPicture(w, h);
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  // PPM wants red first and px is blue first, hence the reversed indices.
  for (std::size_t i = 0; i < px.size(); i += 3) ppm += {char(px[i + 2]), char(px[i + 1]), char(px[i])};
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // cjpeg opens it.
  std::ofstream(dir.Path() / "in.ppm", std::ios::binary) << ppm;
  int status = 0;
  RunTool("cjpeg -quality 90 -outfile " + Quote(dir.Path() / "c.jpg") + " " + Quote(dir.Path() / "in.ppm"), &status);
  ASSERT_EQ(status, 0);
  RunTool("cjpeg -grayscale -outfile " + Quote(dir.Path() / "g.jpg") + " " + Quote(dir.Path() / "in.ppm"), &status);
  ASSERT_EQ(status, 0);

  std::vector<std::uint8_t> buf(std::size_t(w) * h * 3);
  Decoded d = Decode(ReadFile(dir.Path() / "c.jpg"), buf.data(), buf.size(), false, 3, plat::PixelOrder::Bgr, false);
  ASSERT_EQ(d.rc, plat::JPEG_OK);
  EXPECT_GT(Psnr(buf, px), 30.0);

  // buf still holds the colour picture, whose first pixel was drawn as 40, 30, 128. The equal
  // samples expected below can therefore not be left over from it.
  d = Decode(ReadFile(dir.Path() / "g.jpg"), buf.data(), buf.size(), false, 3, plat::PixelOrder::Bgr, false);
  ASSERT_EQ(d.rc, plat::JPEG_OK);
  EXPECT_EQ(d.jpegChannels, 1);
  EXPECT_EQ(d.color, plat::JpegColor::Grey);
  EXPECT_EQ(buf[0], buf[1]);  // grey comes out as equal blue, green, red
  EXPECT_EQ(buf[1], buf[2]);
}

TEST(JpegCodec, FileWriteFailuresAreReported) {
  ScopedDir dir{"corvane_jpegf"};
  std::ofstream(dir.Path() / "plain") << "x";
  auto px = TestPicture(32, 32);
  // Three ways to fail: a folder that is really a file, a device that opens but has no space for
  // data, and a place where no file can be created. The second only shows if write errors are
  // checked as well as the open.
  for (const std::filesystem::path& target :
       {dir.Path() / "plain" / "under_a_file.jpg", std::filesystem::path("/dev/full"),
        std::filesystem::path("/proc/corvane_no_such.jpg")}) {
    plat::JpegProps p;
    ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
    p.source = px.data();
    p.width = p.jpegWidth = 32;
    p.height = p.jpegHeight = 32;
    p.jpegFile = target;
    EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteFile), plat::JPEG_ERR_FILE) << target;
    plat::JpegFree(&p);
  }
}

TEST(JpegCodec, FileWriteThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool existing;  // the named file is there before the write
    bool chain;     // a link to a link
  } cases[] = {{"a link to a snapshot", true, false},
               {"a link to a name not written yet", false, false},
               {"a link to a link to a name not written yet", false, true}};
  auto px = TestPicture(32, 24);
  for (const Case& c : cases) {
    // A new folder for each case, so no link or snapshot carries over to the next.
    ScopedDir dir{"corvane_jpegl"};
    const fs::path file = dir.Path() / "snap.jpg", link = dir.Path() / "link.jpg";
    if (c.existing) std::ofstream(file) << "old";
    if (c.chain) {
      // Link targets are relative and resolve from the folder that holds the link. middle.jpg may
      // be created afterwards because a link can name something that does not exist yet.
      fs::create_symlink("middle.jpg", link);
      fs::create_symlink("snap.jpg", dir.Path() / "middle.jpg");
    } else {
      fs::create_symlink("snap.jpg", link);
    }
    plat::JpegProps p;
    ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
    p.source = px.data();
    p.width = p.jpegWidth = 32;
    p.height = p.jpegHeight = 24;
    p.jpegFile = link;
    EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteFile), plat::JPEG_OK) << c.what;
    plat::JpegFree(&p);
    // is_symlink looks at the link itself, so this fails if the write put a regular file in its
    // place.
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    std::vector<std::uint8_t> buf(32 * 24 * 3);
    // Read by its own name, not through the link, to show where the bytes landed. The "old" text
    // would not decode.
    const Decoded d = Decode(ReadFile(file), buf.data(), buf.size(), false, 3, plat::PixelOrder::Bgr, false);
    EXPECT_EQ(d.rc, plat::JPEG_OK) << c.what;
    EXPECT_EQ(d.width, 32) << c.what;
  }

  ScopedDir dir{"corvane_jpegl"};
  // Each link names the other, so there is no final file to write and the codec must report a file
  // error.
  fs::create_symlink("b.jpg", dir.Path() / "a.jpg");
  fs::create_symlink("a.jpg", dir.Path() / "b.jpg");
  plat::JpegProps p;
  ASSERT_EQ(plat::JpegInit(&p), plat::JPEG_OK);
  p.source = px.data();
  p.width = p.jpegWidth = 32;
  p.height = p.jpegHeight = 24;
  p.jpegFile = dir.Path() / "a.jpg";
  EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteFile), plat::JPEG_ERR_FILE);
  plat::JpegFree(&p);
}

TEST(JpegCodec, EntriesRefuseABlockThatWasNotInitialised) {
  // Deliberately no JpegInit: a merely constructed block has to be told apart from a ready one,
  // even by JpegFree.
  plat::JpegProps p;
  EXPECT_EQ(plat::JpegRead(&p, plat::JpegOp::ReadParams), plat::JPEG_ERR_NOT_READY);
  EXPECT_EQ(plat::JpegWrite(&p, plat::JpegOp::WriteBuffer), plat::JPEG_ERR_NOT_READY);
  EXPECT_EQ(plat::JpegFree(&p), plat::JPEG_ERR_NOT_READY);
}

}  // namespace
