/*
 * Pins down how a frame record is read, byte by byte: its header words, the picture sub-header at
 * byte 512, and the flag, audio, model and channel mask words. SampleRecord builds one valid
 * record with Put, and the header tests parse it whole, cut it short or change single bytes of it.
 * Later tests feed bare words straight to the small helper functions, without a record around
 * them. Where viewer and player read the same bytes differently, both answers are expected side by
 * side, so bringing one in line with the other fails here. The word swap is checked in place
 * first, and its copying form is then measured against that.
 */
#include "viewer/common/frame_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace viewer;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the bytes at the offset and grows the buffer when they would reach past its end; a gap
// opened that way is filled with zeros. Bytes already there are overwritten, so a later call wins
// over an earlier one.
void Put(Bytes& b, std::size_t offset, std::initializer_list<std::uint8_t> v) {
  if (b.size() < offset + v.size()) b.resize(offset + v.size());
  std::size_t i = offset;
  for (auto x : v) b[i++] = x;
}

// A record header laid out byte by byte (little-endian words).
Bytes SampleRecord() {
  // The length leaves 16 bytes after offset 512, enough for the four-byte word that opens the
  // picture sub-header. Words not set below stay zero.
  Bytes b(528, 0);
  Put(b, 0, {0xFA, 0xFF, 0xFF, 0xFF});
  // Low byte first: 16 00 03 00 reads as 0x00030016.
  Put(b, 4, {0x16, 0x00, 0x03, 0x00});    // model 0x30016
  Put(b, 12, {0x02, 0x00, 0x00, 0x00});   // interval
  Put(b, 44, {0x01, 0x00, 0x00, 0x00});   // previous sector high
  Put(b, 48, {0x00, 0xFF, 0x00, 0x00});   // previous sector low 0xFF00
  Put(b, 52, {0x01, 0x00, 0x00, 0x00});   // own sector high
  Put(b, 56, {0x40, 0xFF, 0x00, 0x00});   // own sector low 0xFF40
  Put(b, 60, {0x60, 0x09, 0x00, 0x00});   // picture length 2400
  Put(b, 64, {0x07, 0x00, 0x00, 0x00});   // sectors
  Put(b, 72, {0x01, 0x00, 0x00, 0x00});   // group size
  Put(b, 92, {0x0B, 0x00, 0x00, 0x00});   // channel 11
  Put(b, 96, {0x1C, 0x00, 0x00, 0x00});   // 2024 - 1996
  // The junk makes the word 0xBBAA0005, which shows whether a reader keeps the whole word or only
  // its lower half.
  Put(b, 100, {0x05, 0x00, 0xAA, 0xBB});  // month, upper half junk
  Put(b, 104, {0x1F, 0x00, 0x00, 0x00});
  Put(b, 108, {0x17, 0x00, 0x00, 0x00});
  Put(b, 112, {0x3B, 0x00, 0x00, 0x00});
  Put(b, 116, {0x3A, 0x00, 0x00, 0x00});
  // The low byte carries the picture's shape flags and the top byte its quality, here 3.
  Put(b, 128, {0x02, 0x00, 0x00, 0x03});  // quad, FINE
  Put(b, 132, {0xF0, 0x00, 0xFF, 0xFF});  // mask
  Put(b, 136, {0x11, 0x22, 0x33, 0x44});
  Put(b, 140, {0x55, 0x00, 0x00, 0x00});
  Put(b, 144, {0x66, 0x00, 0x00, 0x00});
  Put(b, 188, {0x01, 0x00, 0xFF, 0xFF});  // PAL
  Put(b, 208, {0x40, 0x80, 0x00, 0x00});  // audio at the end, 64 groups
  Put(b, 212, {0x09, 0x00, 0x00, 0x00});
  Put(b, 216, {0x0F, 0x00, 0x00, 0x00});
  Put(b, 220, {0x01, 0x00, 0x00, 0x00});
  Put(b, 512, {0xF0, 0xFF, 0xFF, 0xFF});
  return b;
}

TEST(FrameRecordHeader, ReadsEveryFieldAtItsOffset) {
  const Bytes b = SampleRecord();
  FrameRecordHeader h;
  // An assertion that stops the test, since after a failed parse the field checks below would mean
  // nothing.
  ASSERT_TRUE(ParseFrameRecordHeader(b, h));
  EXPECT_TRUE(h.HasMarker());
  EXPECT_EQ(h.modelCode, kDvrModelGen3Ch16);
  EXPECT_EQ(h.frameInterval, 2u);
  // The high word counts in units of 2^32: 1 and 0xFF00 give 0x10000FF00.
  EXPECT_EQ(h.PrevSector(), 0x10000FF00ull);
  EXPECT_EQ(h.Sector(), 0x10000FF40ull);
  EXPECT_EQ(h.pictureLength, 2400u);
  EXPECT_EQ(h.recordSectors, 7u);
  EXPECT_EQ(h.groupSize, 1u);
  EXPECT_EQ(h.channel, 11u);
  EXPECT_EQ(h.year, 28u);
  // The parser hands over the raw word, so whoever wants the month must mask off the upper half:
  // 0xBBAA0005 & 0xFFFF is 5.
  EXPECT_EQ(h.month & 0xFFFF, 5u);
  EXPECT_EQ(h.month, 0xBBAA0005u);
  EXPECT_EQ(h.day, 31u);
  EXPECT_EQ(h.hour, 23u);
  EXPECT_EQ(h.minute, 59u);
  EXPECT_EQ(h.second, 58u);
  EXPECT_EQ(h.pictureFlags, 0x03000002u);
  EXPECT_EQ(PictureQuality(h.pictureFlags), 3u);
  EXPECT_EQ(PictureQualityName(PictureQuality(h.pictureFlags)), "FINE");
  EXPECT_EQ(h.channelMask, 0xFFFF00F0u);
  EXPECT_EQ(h.channelMask2, 0x44332211u);
  EXPECT_EQ(h.word140, 0x55u);
  EXPECT_EQ(h.word144, 0x66u);
  EXPECT_EQ(h.videoStandard, 0xFFFF0001u);
  EXPECT_TRUE(HasTrailingAudio(h.audioDescriptor));
  EXPECT_FALSE(IsAudioOnlyRecord(h.audioDescriptor));
  EXPECT_EQ(AudioGroupCount(h.audioDescriptor), 64u);
  // The low byte of 0x8040 is 64 groups of four bytes, so 256 bytes of sound come off the picture
  // length.
  EXPECT_EQ(PictureLengthWithoutAudio(h), 2400u - 256u);
  EXPECT_EQ(h.audioSequence, 9u);
  EXPECT_EQ(h.audioLaneMask, 0x0Fu);
  EXPECT_EQ(h.partAudioFlag, 1u);
  EXPECT_EQ(ReadPictureField(b), PictureField::First);
  EXPECT_TRUE(ViewerSubHeaderIsFirstField(b));
}

TEST(FrameRecordHeader, ShortInput) {
  Bytes b = SampleRecord();
  // The month word fills bytes 100 to 103, so it is the last one wholly present; everything behind
  // it, the sub-header included, is cut off.
  b.resize(104);  // up to the month word
  FrameRecordHeader h;
  EXPECT_FALSE(ParseFrameRecordHeader(b, h));
  // The viewer pads: what is there is read, the rest is zero.
  const FrameRecordHeader p = ReadFrameRecordHeaderPadded(b);
  EXPECT_TRUE(p.HasMarker());
  EXPECT_EQ(p.pictureLength, 2400u);
  EXPECT_EQ(p.month, 0xBBAA0005u);
  EXPECT_EQ(p.pictureFlags, 0u);
  EXPECT_EQ(p.videoStandard, 0u);
  EXPECT_EQ(ReadPictureField(b), PictureField::Neither);
  EXPECT_FALSE(ViewerSubHeaderIsFirstField(b));
  const FrameRecordHeader none = ReadFrameRecordHeaderPadded({});
  EXPECT_FALSE(none.HasMarker());
}

TEST(FrameRecordHeader, Markers) {
  struct Case {
    std::initializer_list<std::uint8_t> start;
    bool record;
  };
  // The first byte may be FA or FB, and the three after it must be FF. The reversed order fails,
  // and so does a marker cut to three bytes, even where the padded reader completes it with a
  // zero.
  const Case cases[] = {
      {{0xFA, 0xFF, 0xFF, 0xFF}, true},  {{0xFB, 0xFF, 0xFF, 0xFF}, true},  {{0xFF, 0xD8, 0xFF, 0xE0}, false},
      {{0xFC, 0xFF, 0xFF, 0xFF}, false}, {{0xFF, 0xFF, 0xFF, 0xFA}, false}, {{0xFA, 0xFF, 0xFF}, false},
  };
  for (const Case& c : cases) {
    Bytes b(c.start);
    EXPECT_EQ(HasFrameRecordMarker(b), c.record) << int(b[0]) << " " << b.size();
    EXPECT_EQ(ReadFrameRecordHeaderPadded(b).HasMarker(), c.record);
  }
}

TEST(FrameRecordHeader, PictureSubHeaderFirstByte) {
  struct Case {
    std::uint8_t first;
    PictureField field;
    bool viewerFirst;
  };
  const Case cases[] = {{0xF0, PictureField::First, true},
                        {0xF1, PictureField::Second, false},
                        {0x00, PictureField::Neither, false},
                        {0xF2, PictureField::Neither, false}};
  for (const Case& c : cases) {
    Bytes b = SampleRecord();
    b[512] = c.first;
    EXPECT_EQ(ReadPictureField(b), c.field) << int(c.first);
    EXPECT_EQ(ViewerSubHeaderIsFirstField(b), c.viewerFirst) << int(c.first);
  }
  // The viewer wants the whole word F0 FF FF FF.
  Bytes b = SampleRecord();
  // Spoils only the last byte of the sub-header's first word: the field reading looks at the first
  // byte alone and still says First, while the viewer's test fails.
  b[515] = 0x00;
  EXPECT_EQ(ReadPictureField(b), PictureField::First);
  EXPECT_FALSE(ViewerSubHeaderIsFirstField(b));
}

// The live view's rule, which the link also uses to leave undrawn pictures
// undecoded.
TEST(PictureFlags, LiveDrawsOnlyTheFirstFieldOfAQuadPictureBeforeTheSecondGeneration) {
  struct Case {
    std::uint32_t flags, model;
    std::uint8_t field;  // first byte of the picture sub-header
    bool drawn;
  };
  // clang-format off
  const Case cases[] = {{0, kDvrModelGen1Ch4, 0xF1, true},
                        {kPictureFlagQuad, kDvrModelGen1Ch4, 0xF0, true},
                        {kPictureFlagQuad, kDvrModelGen1Ch4, 0xF1, false},
                        {kPictureFlagQuad, kDvrModelGen3Ch16, 0xF1, false},
                        {kPictureFlagQuad, kDvrModelGen2Ch8, 0xF1, true},
                        {kPictureFlagQuad | kPictureFlagFull, kDvrModelGen1Ch4, 0x00, false}};
  // clang-format on
  for (const Case& c : cases) {
    // Only the field byte is taken from these bytes. Flags and model come from the header filled
    // in below, although the sample record itself carries a quad flag and a third generation
    // model.
    Bytes b = SampleRecord();
    b[512] = c.field;
    FrameRecordHeader h;
    h.pictureFlags = c.flags;
    h.modelCode = c.model;
    EXPECT_EQ(LiveDrawsQuadPart(h, b), c.drawn) << c.flags << " " << std::hex << c.model << " " << int(c.field);
  }
  // Without the sub-header a quad part is not taken for a first field.
  FrameRecordHeader quad;
  quad.pictureFlags = kPictureFlagQuad;
  quad.modelCode = kDvrModelGen1Ch4;
  EXPECT_FALSE(LiveDrawsQuadPart(quad, {}));
}

TEST(FrameRecordHeader, VideoStandard) {
  struct Case {
    std::uint32_t word;
    bool viewerNtsc;
    bool playerPal;
  };
  // The viewer takes only the full word 0xFFFF0000 for NTSC here, so an all-zero word is not NTSC
  // to it. The player's answers follow the lowest bit: 0x12345679 is odd and reads as PAL,
  // 0xFFFF0002 is even and does not.
  const Case cases[] = {{0xFFFF0000u, true, false},
                        {0xFFFF0001u, false, true},
                        {0x00000000u, false, false},  // viewer: PAL; player: NTSC
                        {0xFFFF0002u, false, false},
                        {0x12345679u, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerIsNtsc(c.word), c.viewerNtsc) << std::hex << c.word;
    EXPECT_EQ(PlayerIsPal(c.word), c.playerPal) << std::hex << c.word;
  }
  EXPECT_EQ(FieldLines(false), 240);
  EXPECT_EQ(FieldLines(true), 288);
  EXPECT_EQ(FieldsPerSecond(false), 60);
  EXPECT_EQ(FieldsPerSecond(true), 50);
}

TEST(FrameRecordHeader, AudioDescriptor) {
  struct Case {
    std::uint32_t descriptor, pictureLength, expected;
    bool trailing, audioOnly;
  };
  // Each group is four bytes, so 0xFF groups take 1020: 1024 - 1020 leaves 4, and 0x10 groups take
  // 64 from 100. With a length of 100 and 1020 bytes of sound the result must stop at 0, as an
  // unsigned subtraction would wrap to a huge length.
  const Case cases[] = {
      {0x00000040, 2000, 2000, false, false},  // no kind: nothing included
      {0x000080FF, 2000, 2000 - 1020, true, false},
      {0x0000C0FF, 1024, 4, false, true},
      {0x00001010, 100, 36, false, false},  // any kind bits include the audio
      {0x000080FF, 100, 0, true, false},    // audio part larger than the length
  };
  for (const Case& c : cases) {
    FrameRecordHeader h;
    h.audioDescriptor = c.descriptor;
    h.pictureLength = c.pictureLength;
    EXPECT_EQ(PictureLengthWithoutAudio(h), c.expected) << std::hex << c.descriptor;
    EXPECT_EQ(HasTrailingAudio(c.descriptor), c.trailing);
    EXPECT_EQ(IsAudioOnlyRecord(c.descriptor), c.audioOnly);
  }
}

TEST(SwapWordBytes, InPlace) {
  struct Case {
    Bytes in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{1, 2, 3, 4}, {4, 3, 2, 1}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      // Short last group: completed with zeros (5 6 0 0 -> 0 0 6 5); only its
      // first two places lie inside the data.
      {{1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 7}, {4, 3, 2, 1, 0, 7, 6}},
      {{9}, {0}},
  };
  for (const Case& c : cases) {
    Bytes b = c.in;
    SwapWordBytes(b.data(), b.size());
    EXPECT_EQ(b, c.out) << c.in.size();
  }
  SwapWordBytes(nullptr, 4);  // nothing to do, no crash
}

TEST(SwapWordBytes, CopyRoundsUpAndStaysInsideTheTarget) {
  const Bytes src = {0xD9, 0xFF, 0x11, 0x22, 0x33, 0x44};
  Bytes dst(16, 0xEE);
  // Six source bytes count as two groups, the second completed to 33 44 00 00 and written as 00 00
  // 44 33. The result is the number of bytes written, not the source length, and the target behind
  // them keeps its filler.
  EXPECT_EQ(SwapWordBytesCopy(src, dst), 8u);
  EXPECT_EQ(dst,
            (Bytes{0x22, 0x11, 0xFF, 0xD9, 0x00, 0x00, 0x44, 0x33, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

  Bytes small(7, 0xEE);  // room for one whole group only
  EXPECT_EQ(SwapWordBytesCopy(src, small), 4u);
  EXPECT_EQ(small, (Bytes{0x22, 0x11, 0xFF, 0xD9, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(SwapWordBytesCopy({}, dst), 0u);
}

// The copy agrees with the swap in place at every length and target size.
TEST(SwapWordBytes, CopyMatchesTheSwapInPlace) {
  for (std::size_t n = 0; n <= 41; ++n) {
    Bytes src(n);
    // For these lengths the pattern repeats no byte and produces neither 0 nor 0xEE, so a
    // misplaced byte, the padding and untouched target space can all be told apart.
    for (std::size_t i = 0; i < n; ++i) src[i] = std::uint8_t(i * 37 + 5);
    Bytes padded = src;
    // Rounds up to whole groups: 5 becomes 8, and 8 stays 8.
    padded.resize((n + 3) & ~std::size_t(3), 0);
    SwapWordBytes(padded.data(), padded.size());
    // An exact fit, a target with space left over, and one too small. For n = 10 the last has 5
    // bytes, so a single group of 4 is written.
    for (std::size_t room : {padded.size(), padded.size() + 5, n / 2}) {
      Bytes dst(room, 0xEE);
      const std::size_t written = SwapWordBytesCopy(src, dst);
      // Must stop the test on failure, because the iterators below are advanced by this count and
      // would leave the target if it were too large.
      ASSERT_EQ(written, std::min(padded.size(), room / 4 * 4)) << n << " into " << room;
      EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + std::ptrdiff_t(written), padded.begin())) << n;
      EXPECT_TRUE(std::all_of(dst.begin() + std::ptrdiff_t(written), dst.end(), [](auto b) { return b == 0xEE; }));
    }
  }
}

TEST(DvrModelCode, GenerationAndChannels) {
  struct Case {
    std::uint32_t code;
    unsigned generation, channels;
  };
  // Generation 0 does not mean an unknown model: the JPEG model has it and is still known, so the
  // known flag has to be asked separately.
  const Case cases[] = {{kDvrModelGen1Ch4, 1, 4}, {kDvrModelGen1Ch8, 1, 8}, {kDvrModelGen1Ch16, 1, 16},
                        {kDvrModelGen2Ch4, 2, 4}, {kDvrModelGen2Ch8, 2, 8}, {kDvrModelGen2Ch16, 2, 16},
                        {kDvrModelGen3Ch4, 3, 4}, {kDvrModelGen3Ch8, 3, 8}, {kDvrModelGen3Ch16, 3, 16},
                        {kDvrModelJpeg, 0, 4}};
  for (const Case& c : cases) {
    const DvrModelInfo m = DescribeDvrModel(c.code);
    EXPECT_TRUE(m.known) << std::hex << c.code;
    EXPECT_EQ(m.generation, c.generation) << std::hex << c.code;
    EXPECT_EQ(m.channels, c.channels) << std::hex << c.code;
  }
  // The hex digits of the decimal count: 0x16 is sixteen, 0x10 is ten.
  EXPECT_EQ(DvrModelChannelCount(0x16), 16u);
  EXPECT_EQ(DvrModelChannelCount(0x10), 10u);
  // Codes outside those in use are not known, whatever their bits say.
  for (const std::uint32_t code : {0x0u, 0x10005u, 0x40016u, 0x20010u, 0x16u})
    EXPECT_FALSE(DescribeDvrModel(code).known) << std::hex << code;
}

TEST(PictureFlags, SizesAndQualityNames) {
  struct Case {
    std::uint32_t flags;
    bool ntsc;
    plat::Size size;
  };
  // The lowest bit wins over the other two, so 0x7 gives the same size as 0x1, and 0x2 wins over
  // 0x4. With none set the picture is full width and one field high; 0x4 doubles that height, 0x2
  // halves it along with the width. The quality byte has no say in the size.
  const Case cases[] = {
      {0x1, true, {360, 240}},  {0x1, false, {360, 288}},        {0x7, true, {360, 240}}, {0x2, true, {360, 120}},
      {0x2, false, {360, 144}}, {0x6, false, {360, 144}},        {0x4, true, {720, 480}}, {0x4, false, {720, 576}},
      {0x0, true, {720, 240}},  {0x04000000, false, {720, 288}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureSize(c.flags, c.ntsc), c.size) << std::hex << c.flags << " " << c.ntsc;
  }
  const char* names[] = {"BASIC", "NORMAL", "ENHANCED", "FINE", "SUPER FINE"};
  for (unsigned q = 0; q < 5; ++q) EXPECT_EQ(PictureQualityName(q), names[q]);
  // A quality past the last name gives an empty text instead of reading beyond the names.
  EXPECT_EQ(PictureQualityName(5), "");
  // The shape flags in the low byte must not leak into the quality.
  EXPECT_EQ(PictureQuality(0x04000003u), 4u);
}

TEST(ChannelMask, BitsBlockChannels) {
  EXPECT_FALSE(IsChannelBlocked(kLiveChannelMaskInitial, 0));
  EXPECT_FALSE(IsChannelBlocked(kLiveChannelMaskInitial, 15));
  // A set bit blocks its channel: 0x8001 has bits 0 and 15 set, so channel 1 between them stays
  // open.
  EXPECT_TRUE(IsChannelBlocked(0x8001u, 0));
  EXPECT_FALSE(IsChannelBlocked(0x8001u, 1));
  EXPECT_TRUE(IsChannelBlocked(0x8001u, 15));
  EXPECT_FALSE(IsChannelBlocked(0xFFFFFFFFu, 16));  // upper half not used
}

}  // namespace
