// The playback window's texts and cells as tables: status lines, play
// statuses, positions, dates, quality texts; cell rectangles, the pieces of
// each kind of picture and the source rectangles per model.
#include <gtest/gtest.h>

#include "viewer/common/dvr_model.h"
#include "viewer/playback/play_cells.h"
#include "viewer/playback/play_texts.h"

using namespace viewer;
using plat::Rect;

namespace {

// Checks what the playback window writes and where its pictures go, by plain calls without opening
// a window. The text tests turn codes, packed words and flags into the exact strings, padding
// included. The cell tests follow a picture's path: the grid gives a rectangle per channel, the
// flags split the picture into pieces for those cells, and the model trims the source rectangle.
// The last test is the one with state, a skip counter that carries over from call to call.
TEST(PlaybackTexts, LinkStatusLines) {
  const struct {
    StatusLineCode code;
    // clang-format off
    const char* text;  // null: nothing drawn
  } cases[] = {
      {kStatusDisconnected, "DISCONNECT             "}, {kStatusConnected, nullptr},
      {kStatusConnecting, ""},
      {kStatusCheckId, ""},
      {kStatusReconnecting, "TRY RECONNECTION       "},
      {kStatusConnectFailed, "CONNECTION FAIL:       "},
      {kStatusRequestingImage, "TRY REQUEST IMAGE       3"},
      {kStatusChannelState, "[CH2][Alarm:4 Loss:3 Motion:1]"},
      {kStatusKeyLock, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The state word has a different value in each byte, so a swapped byte shows: from the top, 4
    // alarm, 3 loss, 1 motion and 2 for the channel. The 3 before it is the number at the end of
    // the image request line.
    const auto got = PlaybackLinkStatusText(c.code, 3, 0x04030102u);
    // No text and an empty text are different answers, and the table uses null for the first. The
    // assertion ends the test on a mismatch, so an empty optional is never read below.
    ASSERT_EQ(got.has_value(), c.text != nullptr);
    if (c.text) { EXPECT_EQ(*got, c.text); }
  }
}

TEST(PlaybackTexts, PlayStatusKeysByModel) {
  const struct {
    // Codes 2 and 5 are the ones whose text depends on the model. Values outside the known codes,
    // such as 6 and -1, give an empty text.
    int code;  // as the DVR sends it
    const char* jpeg;
    // clang-format off
    const char* other;
  } cases[] = {
      {0, "ERROR", "ERROR"},
      {1, "STOP PLAY IMAGE", "STOP PLAY IMAGE"},
      {2, "RECORDING OVERTOOK \r\nPLAY BACK", "NO SEARCH IMAGE"},
      {3, "END OF PLAY", "END OF PLAY"},
      {4, "INVALID DATE", "INVALID DATE"},
      {5, "START OF PLAY", ""},
      {6, "", ""},
      {-1, "", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(PlayStatusKey(PlayStatus(c.code), kDvrModelJpeg), c.jpeg);
    EXPECT_EQ(PlayStatusKey(PlayStatus(c.code), kDvrModelGen1Ch4), c.other);
  }
}

TEST(PlaybackTexts, PositionsDatesAndTimes) {
  // This model sends the position in steps of 1/10000 percent: 456789 / 10000 is 45, with the rest
  // cut off. The JPEG model sends whole percent, which is printed without a cap, so 456 stays
  // 456%.
  EXPECT_EQ(PercentText(456789, kDvrModelGen1Ch4), "045%");
  EXPECT_EQ(PercentText(45, kDvrModelJpeg), "045%");
  EXPECT_EQ(PercentText(456, kDvrModelJpeg), "456%");
  EXPECT_EQ(RecordTimeText({2024, 2, 9, 7, 5, 3}, true), "2024/02/09  07:05:03");
  // When the flag is false the date given is ignored, and dashes of the same length take its
  // place.
  EXPECT_EQ(RecordTimeText({2024, 2, 9, 7, 5, 3}, false), "----/--/--  --:--:--");
  EXPECT_EQ(PlayTimeText(0x17050900u), "23:05:09");
  EXPECT_EQ(FpsText(7), "07 FPS");
  EXPECT_EQ(SearchingText(), "SEARCHING                      ");
}

TEST(PlaybackTexts, QualityAndResolution) {
  // The standard word sets the line count: 240 lines for kNtsc and 288 for kPal.
  constexpr std::uint32_t kNtsc = 0xFFFF0000u, kPal = 0;
  const struct {
    // The top byte of the flags picks the quality name and the low bits the size. Bit 0 halves the
    // width, bit 1 halves width and height, and bit 2 doubles the height: 0x02000002 with 288
    // lines gives 360*144.
    std::uint32_t flags, standard;
    // clang-format off
    const char* text;
  } cases[] = {
      {0x00000000, kNtsc, "BASIC@720*240            \n"},
      {0x01000001, kNtsc, "NORMAL@360*240            \n"},
      {0x02000002, kPal, "ENHANCED@360*144           \n"},
      {0x03000004, kNtsc, "FINE@720*480            \n"},
      {0x04000003, kPal, "SUPER FINE@360*288           \n"},  // the CIF bit is tested first
      {0x04000000, kPal, "SUPER FINE@720*288           \n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(PlaybackQualityText(c.flags, c.standard), c.text);
  }
}

TEST(PlaybackCells, GridsOfThePage) {
  const Rect area = Rect::XYWH(10, 20, 720, 480);
  // Quad pictures in one tile: half the area, in its middle.
  auto one = PlaybackCells(kDisplay1, 1, 0, area, true);
  // The half-size picture starts a quarter in, at 720 / 4 = 180 and 480 / 4 = 120. Each cell is
  // then one pixel smaller on every side, which gives 181 and 539 across.
  EXPECT_EQ(one[0], (Rect{10 + 181, 20 + 121, 10 + 539, 20 + 359}));
  one = PlaybackCells(kDisplay1, 1, 5, area, false);
  // Cells are indexed by channel, not by place on the page, so the single tile for channel 5 is
  // entry 5 and the others stay empty.
  EXPECT_EQ(one[5], (Rect{11, 21, 729, 499}));
  EXPECT_TRUE(one[0].IsEmpty());
  const auto four = PlaybackCells(kDisplay4, 2, 12, area, false);
  EXPECT_EQ(four[12], (Rect{11, 21, 369, 259}));
  // Channel 15 is the fourth of a page that starts at 12, so it lands at the bottom right: 10 +
  // 360 + 1 = 371.
  EXPECT_EQ(four[15], (Rect{371, 261, 729, 499}));
  for (int c = 0; c < 12; ++c) EXPECT_TRUE(four[std::size_t(c)].IsEmpty()) << c;
  const auto sixteen = PlaybackCells(kDisplay16, 4, 0, area, false);
  // Channel 5 of a four by four page is in the second column and second row of 180 by 120 tiles.
  EXPECT_EQ(sixteen[5], (Rect{10 + 181, 20 + 121, 10 + 359, 20 + 239}));
}

TEST(PlaybackCells, PiecesOfEachPicture) {
  constexpr std::uint32_t kCif = 1, kQuad = 2, kPlain = 0;
  constexpr int L = 240;
  using Pieces = std::vector<CellPiece>;
  const struct {
    const char* name;
    DisplayMode mode;
    // With one tile the selected channel decides the piece and the picture's own channel is
    // ignored: sel 3 with ch 9 draws cell 3. With more tiles ch decides, and sel can be 255.
    int sel, ch;
    std::uint32_t flags;
    // clang-format off
    Pieces want;
  } cases[] = {
      {"one tile CIF, channel 5", kDisplay1, 5, 4, kCif, {{5, 4, Rect::XYWH(360, 0, 360, L)}}},
      {"one tile CIF, channel 4", kDisplay1, 4, 0, kCif, {{4, 4, Rect::XYWH(0, 0, 360, L)}}},
      // Quads in reading order: the group's first channel at the top left.
      {"one tile quad, channel 6", kDisplay1, 6, 4, kQuad, {{6, 4, Rect::XYWH(0, L / 2, 360, L / 2)}}},
      {"one tile quad, channel 4", kDisplay1, 4, 4, kQuad, {{4, 4, Rect::XYWH(0, 0, 360, L / 2)}}},
      {"one tile quad, channel 7", kDisplay1, 7, 4, kQuad, {{7, 4, Rect::XYWH(360, L / 2, 360, L / 2)}}},
      {"one tile plain", kDisplay1, 3, 9, kPlain, {{3, 3, Rect::XYWH(0, 0, 720, L)}}},
      {"four tiles CIF, even channel", kDisplay4, 255, 2, kCif,
       {{2, 2, Rect::XYWH(0, 0, 360, L)}, {3, 2, Rect::XYWH(360, 0, 360, L)}}},
      {"four tiles CIF, odd channel names its pair", kDisplay4, 255, 3, kCif,
       {{2, 2, Rect::XYWH(0, 0, 360, L)}, {3, 2, Rect::XYWH(360, 0, 360, L)}}},
      {"sixteen tiles CIF, channel 15", kDisplay16, 0, 15, kCif,
       {{14, 14, Rect::XYWH(0, 0, 360, L)}, {15, 14, Rect::XYWH(360, 0, 360, L)}}},
      {"four tiles quad", kDisplay4, 255, 5, kQuad,
       {{4, 4, Rect::XYWH(0, 0, 360, L / 2)},
        {5, 4, Rect::XYWH(360, 0, 360, L / 2)},
        {6, 4, Rect::XYWH(0, L / 2, 360, L / 2)},
        {7, 4, Rect::XYWH(360, L / 2, 360, L / 2)}}},
      {"nine tiles plain", kDisplay9, 0, 8, kPlain, {{8, 8, Rect::XYWH(0, 0, 720, L)}}},
      {"a mode without cells", 0, 0, 1, kPlain, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TilePieces got = PiecesToDraw(c.mode, c.sel, c.ch, c.flags, L);
    // Comparing whole vectors also checks the number and order of the pieces.
    EXPECT_EQ(Pieces(got.begin(), got.end()), c.want);
  }
}

TEST(PlaybackCells, SourceRectanglePerModel) {
  const Rect pal = Rect::XYWH(0, 0, 720, 288), half = Rect::XYWH(360, 120, 360, 120);
  // The JPEG model takes the picture's own 352 by 240 and ignores the crop. The others trim it by
  // 4 at the left, 3 at the top and 20 in width, and the height by 6, or by 10 for the second
  // generation: 288 becomes 282 or 278.
  const struct {
    std::uint32_t model;
    Rect crop;
    bool drawn;
    // clang-format off
    Rect src;
  } cases[] = {
      {kDvrModelJpeg, Rect::XYWH(0, 0, 720, 240), true, Rect::XYWH(0, 0, 352, 240)},
      {kDvrModelGen1Ch4, pal, true, Rect::XYWH(4, 3, 700, 282)},
      {kDvrModelGen1Ch16, half, true, Rect::XYWH(364, 123, 340, 114)},
      {kDvrModelGen3Ch8, pal, true, Rect::XYWH(4, 3, 700, 282)},
      {kDvrModelGen2Ch4, pal, true, Rect::XYWH(4, 3, 700, 278)},
      {kDvrModelGen2Ch16, half, true, Rect::XYWH(364, 123, 340, 110)},
      {0, pal, false, {}},
      {0x40004, pal, false, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Rect src;
    EXPECT_EQ(PlaybackSourceRect(c.model, c.crop, 352, 240, src), c.drawn);
    // An unknown model draws nothing, so its source rectangle is not compared.
    if (c.drawn) { EXPECT_EQ(src, c.src); }
  }
}

TEST(PlaybackCells, FourPicturesSkippedAfterAChangeOfFlags) {
  FrameSkip skip;
  // The lambda holds the counter by reference, so the calls below continue one sequence and their
  // order matters.
  auto drawnOf = [&](std::uint32_t flags, int n) {
    int drawn = 0;
    for (int i = 0; i < n; ++i) drawn += skip.Skip(flags) ? 0 : 1;
    return drawn;
  };
  // The picture that brings new flags is itself the first of the four skipped, so 6 pictures leave
  // 2 drawn.
  EXPECT_EQ(drawnOf(0x01000000, 6), 2);
  EXPECT_EQ(drawnOf(0x02000000, 4), 0);  // the quality byte alone is a change
  EXPECT_EQ(drawnOf(0x02000000, 1), 1);
  EXPECT_EQ(drawnOf(0, 5), 1);  // back to the first flags counts too
}

}  // namespace
