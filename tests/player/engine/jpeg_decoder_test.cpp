// The group format's JPEG decoder: the stream repairs at the front and the
// end (judged against djpeg's reading of the untouched file), the buffer
// growth, the pixel limit, both row orders, grey pictures, damaged streams
// and refusals that leave every output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player/engine/jpeg_decoder.h"
#include "tests/player/group_test_util.h"

using namespace player;
using grouptest::Rgb;

namespace {

// Given as red, green, blue, while decoded pixels come as blue, green, red. In the test pictures
// kRed lies at the top and kBlue at the bottom.
constexpr Rgb kRed = {220, 30, 30}, kBlue = {30, 40, 210};

// Holds one good 64 x 48 JPEG, its rows as djpeg reads them, and a decoder. GoogleTest builds a
// new fixture for each test, so the decoder starts with its initial buffer and format every time,
// but keeps its state between the Decode calls within one test.
class JpegDecoderTest : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running, so the bodies can rely on
  // both tools and on a stream that begins FF D8 FF E0.
  void SetUp() override {
    if (!grouptest::HaveJpegTools()) GTEST_SKIP() << "cjpeg or djpeg missing";
    jpeg_ = grouptest::MakeJpeg(64, 48, kRed, kBlue);
    // Has to come before the comparison below, which reads four bytes.
    ASSERT_GT(jpeg_.size(), 100u);
    ASSERT_TRUE(std::equal(jpeg_.begin(), jpeg_.begin() + 4, std::begin({0xFF, 0xD8, 0xFF, 0xE0})));
    reference_ = grouptest::DjpegRows(jpeg_);
    // A row is 64 * 3 = 192 bytes, already a multiple of 4, so these rows have no padding and can
    // be compared as one block.
    ASSERT_EQ(reference_.size(), 64u * 3 * 48);
  }

  // Decodes into a fresh buffer; the outputs start at markers a decode
  // would never write.
  struct Out {
    bool ok = false;
    std::vector<std::uint8_t> pixels;
    int width = -7, height = -7;
    plat::PictureFormat format{};
  };
  // The size of `pixels` is the room the decoder may use, so `capacity` decides whether a picture
  // fits. The default of 1 MiB is far more than the 9216 bytes of the fixture's picture.
  Out Decode(const std::vector<std::uint8_t>& stream, std::size_t capacity = 1 << 20,
             RowOrder order = RowOrder::BottomUp) {
    Out o;
    o.pixels.assign(capacity, 0xEE);
    o.format.bmiHeader.biWidth = -7;
    o.ok = decoder_.Decode(stream, o.pixels, o.width, o.height, o.format, order);
    return o;
  }

  std::vector<std::uint8_t> jpeg_, reference_;
  CJpegDecoder decoder_;
};

// Takes `a` by value, so passing jpeg_ leaves the fixture's stream as it was.
std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(JpegDecoderTest, RepairsTheFrontAndTheEndOfAStreamAndDecodesAsDjpegReadsTheFile) {
  const std::size_t n = jpeg_.size();
  const std::vector<std::uint8_t> noEnd(jpeg_.begin(), jpeg_.end() - 2);
  const std::vector<std::uint8_t> noLead(jpeg_.begin() + 1, jpeg_.end());
  const std::vector<std::uint8_t> noLeadNoEnd(jpeg_.begin() + 1, jpeg_.end() - 2);
  const std::vector<std::uint8_t> zeros(700, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::size_t repaired;
  };
  // Six streams are brought back to exactly n bytes, whether bytes are dropped in front or the
  // missing FF and the two-byte end marker are put back. The zero-filled one does not end in FF
  // D9, so it keeps its 700 zeros and gains a marker: n + 702.
  const Case cases[] = {
      {"as written", jpeg_, n},
      {"an extra 0xFF in front", Cat({0xFF}, jpeg_), n},
      {"the leading 0xFF missing", noLead, n},
      {"two bytes in front", Cat({0x12, 0x34}, jpeg_), n},
      {"no end-of-image", noEnd, n},
      {"leading 0xFF and end-of-image missing", noLeadNoEnd, n},
      {"zero fill after the picture", Cat(jpeg_, zeros), n + zeros.size() + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto repaired = decoder_.RepairStream(c.stream);
    ASSERT_EQ(repaired.size(), c.repaired);
    // The last two bytes are left out because zero fill moves the end; the marker is looked for at
    // the end of the repaired stream instead.
    EXPECT_TRUE(std::equal(jpeg_.begin(), jpeg_.end() - 2, repaired.begin()));
    EXPECT_EQ(repaired[repaired.size() - 2], 0xFF);
    EXPECT_EQ(repaired[repaired.size() - 1], 0xD9);
    const Out o = Decode(c.stream);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.width, 64);
    EXPECT_EQ(o.height, 48);
    // A difference of 1 per byte is allowed, as two decoders may round differently.
    EXPECT_LE(grouptest::MaxDiff(o.pixels.data(), reference_, reference_.size()), 1);
  }
}

TEST_F(JpegDecoderTest, AStreamWithoutItsApplicationMarkerIsTakenAsItIs) {
  // FF D8 and the frame segments without the 18-byte JFIF segment.
  const std::size_t app0 = 4 + (std::size_t(jpeg_[4]) << 8 | jpeg_[5]);
  std::vector<std::uint8_t> bare = {0xFF, 0xD8};
  bare.insert(bare.end(), jpeg_.begin() + std::ptrdiff_t(app0), jpeg_.end());
  // An unchanged size shows that the other marker after FF D8 is not mistaken for a start that
  // needs repair.
  EXPECT_EQ(decoder_.RepairStream(bare).size(), bare.size());
  const Out o = Decode(bare);
  ASSERT_TRUE(o.ok);
  EXPECT_LE(grouptest::MaxDiff(o.pixels.data(), reference_, reference_.size()), 1);
}

TEST_F(JpegDecoderTest, StreamsOfNoKnownStartAreRefusedAndNothingIsWritten) {
  // FF 00 before the picture would be two bytes in front of it: here it is
  // followed by the picture without its leading 0xFF.
  const std::vector<std::uint8_t> noLead(jpeg_.begin() + 1, jpeg_.end());
  // In front of a whole picture, a single extra byte passes when it is 0xFF but not when it is
  // 0x00, and three bytes are too many. The other entries are too short or lack the D8 FF that
  // must follow.
  const std::vector<std::uint8_t> refused[] = {
      {}, {0xFF}, Cat({0xFF, 0x00}, noLead), Cat({0x00}, jpeg_), {0xD8, 0xFF}, Cat({0x00, 0x00, 0x00}, jpeg_)};
  for (const auto& s : refused) {
    EXPECT_TRUE(decoder_.RepairStream(s).empty()) << s.size();
    const Out o = Decode(s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.width, -7);
    EXPECT_EQ(o.height, -7);
    EXPECT_EQ(o.format.bmiHeader.biWidth, -7);
    EXPECT_TRUE(std::all_of(o.pixels.begin(), o.pixels.end(), [](std::uint8_t b) { return b == 0xEE; }));
  }
}

TEST_F(JpegDecoderTest, TheStreamBufferGrowsToTheLongestStreamAndNeverShrinks) {
  // Before the first decode the format already describes a 320 x 240 picture of 24 bits.
  EXPECT_EQ(decoder_.Capacity(), kJpegStreamCapacity);
  EXPECT_EQ(decoder_.LastFormat().bmiHeader.biWidth, 320);
  EXPECT_EQ(decoder_.LastFormat().bmiHeader.biHeight, 240);
  EXPECT_EQ(decoder_.LastFormat().bmiHeader.biBitCount, 24);
  EXPECT_EQ(decoder_.LastFormat().bmiHeader.biSizeImage, 0u);
  // Lengthens the picture with zeros to n bytes. n must not be below jpeg_.size(), or the unsigned
  // subtraction wraps to a huge count.
  auto padded = [&](std::size_t n) { return Cat(jpeg_, std::vector<std::uint8_t>(n - jpeg_.size(), 0)); };
  // A stream needs four bytes more than its own length: 655356 gives 655360, and one byte more
  // gives 655361.
  EXPECT_TRUE(Decode(padded(655356)).ok);
  EXPECT_EQ(decoder_.Capacity(), 655360u);
  EXPECT_TRUE(Decode(padded(655357)).ok);
  EXPECT_EQ(decoder_.Capacity(), 655361u);
  // A short stream after a long one leaves the larger buffer in place.
  EXPECT_TRUE(Decode(jpeg_).ok);
  EXPECT_EQ(decoder_.Capacity(), 655361u);
}

TEST_F(JpegDecoderTest, PicturesOfMoreThan220000PixelsAreRefused) {
  struct Case {
    int w, h;
    bool ok;
  };
  // The limit is inclusive: 220 * 1000 = 220000 passes and 221 * 1000 = 221000 does not. 720 x 288
  // has 207360 pixels, 720 x 480 already 345600.
  const Case cases[] = {{220, 1000, true}, {221, 1000, false}, {720, 288, true}, {720, 480, false}, {720, 576, false}};
  for (const Case& c : cases) {
    const auto jpeg = grouptest::MakeJpeg(c.w, c.h, kRed, kBlue, false, 50);
    ASSERT_FALSE(jpeg.empty());
    // Even 720 x 576 needs only 1244160 bytes, so a refusal here comes from the pixel count and
    // not from lack of room.
    const Out o = Decode(jpeg, 2359296);
    EXPECT_EQ(o.ok, c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(o.width, c.ok ? c.w : -7);
    if (c.ok) { EXPECT_EQ(o.format.bmiHeader.biSizeImage, std::uint32_t(c.h * ((c.w * 3 + 3) & ~3))); }
  }
}

TEST_F(JpegDecoderTest, RowsComeBottomUpOrTopDownAsAskedAndTheFormatSaysWhich) {
  const Out up = Decode(jpeg_);
  const Out down = Decode(jpeg_, 1 << 20, RowOrder::TopDown);
  ASSERT_TRUE(up.ok && down.ok);
  EXPECT_EQ(up.format.bmiHeader.biHeight, 48);
  // As in a BMP header, a negative height marks rows stored top first.
  EXPECT_EQ(down.format.bmiHeader.biHeight, -48);
  const std::size_t row = 64 * 3, rows = 48;
  // Row y of one picture must equal row 47 - y of the other, byte for byte, since both come from
  // the same stream.
  for (std::size_t y = 0; y < rows; ++y)
    EXPECT_TRUE(std::equal(up.pixels.begin() + std::ptrdiff_t(y * row),
                           up.pixels.begin() + std::ptrdiff_t((y + 1) * row),
                           down.pixels.begin() + std::ptrdiff_t((rows - 1 - y) * row)))
        << y;
  // The first row of a bottom-up picture is its last: blue; blue-green-red order.
  EXPECT_GT(up.pixels[0], 180);
  EXPECT_LT(up.pixels[2], 60);
  // The top row is red: byte 2 is near 220 and byte 0 near 30. The bounds of 180 and 60 leave room
  // for JPEG loss.
  EXPECT_GT(down.pixels[2], 180);
  EXPECT_LT(down.pixels[0], 60);
}

TEST_F(JpegDecoderTest, RowsArePaddedToFourBytesAndAPictureThatDoesNotFitIsRefused) {
  // A row has 13 * 3 = 39 colour bytes and one of padding, so ten rows take 400 bytes. The
  // comparison below covers 39 bytes per row and leaves the padding out.
  const auto odd = grouptest::MakeJpeg(13, 10, kRed, kBlue);
  const Out o = Decode(odd);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.format.bmiHeader.biSizeImage, 10u * 40);
  const auto ref = grouptest::DjpegRows(odd);
  ASSERT_EQ(ref.size(), 400u);
  for (std::size_t y = 0; y < 10; ++y)
    EXPECT_LE(grouptest::MaxDiff(o.pixels.data() + y * 40,
                                 std::vector<std::uint8_t>(ref.begin() + std::ptrdiff_t(y * 40), ref.end()), 39),
              1);
  // One byte short, which would cost only the padding of the last row, is still refused before the
  // width is written.
  const Out small = Decode(odd, 399);
  EXPECT_FALSE(small.ok);
  EXPECT_EQ(small.width, -7);
}

TEST_F(JpegDecoderTest, AGreyPictureComesOutAsThreeEqualChannelsWithA24BitFormat) {
  const auto grey = grouptest::MakeJpeg(32, 16, {200, 200, 200}, {40, 40, 40}, true);
  const Out o = Decode(grey);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.format.bmiHeader.biBitCount, 24);
  // Rows of 32 * 3 = 96 bytes need no padding, so the pixels can be walked as one run.
  for (std::size_t i = 0; i < 32u * 16; ++i) {
    EXPECT_EQ(o.pixels[3 * i], o.pixels[3 * i + 1]);
    EXPECT_EQ(o.pixels[3 * i], o.pixels[3 * i + 2]);
  }
}

TEST_F(JpegDecoderTest, ACutStreamThatStillFillsEveryRowCountsAsDecodedADamagedHeaderDoesNot) {
  const auto big = grouptest::MakeJpeg(320, 240, kRed, kBlue);
  // Keeps two thirds of the file, so picture data and the end marker are missing while the headers
  // are whole.
  const std::vector<std::uint8_t> cut(big.begin(), big.begin() + std::ptrdiff_t(big.size() * 2 / 3));
  const Out o = Decode(cut);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.width, 320);
  // The frame header spoilt: the picture size cannot be read.
  std::vector<std::uint8_t> spoilt = jpeg_;
  // Leaves the first 20 bytes alone, so the stream still starts like a JPEG and the damage lies in
  // the segments after that.
  for (std::size_t i = 20; i < 200 && i < spoilt.size(); ++i) spoilt[i] = 0x11;
  EXPECT_FALSE(Decode(spoilt).ok);
}

// Needs no fixture, so it runs even where cjpeg and djpeg are missing.
TEST(JpegDecoderSteps, PremultipliesAlphaIntoBlueGreenRed) {
  std::vector<std::uint8_t> px = {200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0, 1, 2, 3, 4};
  CJpegDecoder::PremultiplyAlpha(px, 2, 2);
  // Each colour becomes (colour * alpha + 1) >> 8, red and blue change places and alpha stays.
  // Full alpha does not keep the value: 200 * 255 + 1 = 51001, shifted to 199. Alpha 4 turns 3
  // into 13 >> 8 = 0.
  const std::vector<std::uint8_t> want = {(50 * 255 + 1) >> 8,
                                          (100 * 255 + 1) >> 8,
                                          (200 * 255 + 1) >> 8,
                                          255,
                                          (50 * 128 + 1) >> 8,
                                          (100 * 128 + 1) >> 8,
                                          (200 * 128 + 1) >> 8,
                                          128,
                                          0,
                                          0,
                                          0,
                                          0,
                                          (3 * 4 + 1) >> 8,
                                          (2 * 4 + 1) >> 8,
                                          (1 * 4 + 1) >> 8,
                                          4};
  EXPECT_EQ(px, want);
}

}  // namespace
