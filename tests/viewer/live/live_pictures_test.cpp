// Live pictures from the fake DVR and as the link hands them, in their tiles.
#include <gtest/gtest.h>

#include "tests/viewer/live/live_view_fixture.h"

using namespace kit;
using namespace viewer;
using namespace livetest;

namespace {

TEST_F(LiveView, FrameRecordPicturesLandInTheTilesOfTheirPaintedChannel) {
  // Four pictures of channel 1 first: the ones a change of flags skips.
  std::vector<std::string> steps(4, J2kStep(1, "[250, 0, 250]"));
  for (int k = 0; k < 30; ++k) steps.push_back(J2kStep((k % 3 == 0) ? 0 : (k % 3 == 1 ? 2 : 3)));
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  const plat::Bitmap before = Shot();
  Click(IDC_CONNECT);
  EXPECT_EQ(view_->Button(IDC_CONNECT).GetCheck(), 1);
  EXPECT_EQ(view_->Button(IDC_DISCONNECT).GetCheck(), 0);
  ASSERT_TRUE(WaitFor([&] {
    return TileShows(0, kColours[0]) && TileShows(2, kColours[2]) && TileShows(3, kColours[3]);
  })) << "tiles: "
      << std::hex << Shot().GetPixel(Centre(view_->m_rcTile[0]).x, Centre(view_->m_rcTile[0]).y);
  EXPECT_EQ(view_->Shared().connState, 1);
  // The skipped pictures of channel 1 were never drawn.
  EXPECT_TRUE(Near(Shot().GetPixel(Centre(view_->m_rcTile[1]).x, Centre(view_->m_rcTile[1]).y), {0, 0, 0}, 8));
  // Login, range, then the live loop, in that order.
  const auto cmds = dvr_->Commands();
  ASSERT_GE(cmds.size(), 3u);
  EXPECT_EQ(cmds[0], kLogin);
  EXPECT_EQ(cmds[1], kRange);
  EXPECT_EQ(cmds[2], kLiveRequest);
  EXPECT_EQ(view_->Shared().modelCode, kDvrModelGen1Ch4);
  EXPECT_EQ(view_->m_strQuality, "NORMAL            \n@720*240");
  Tick();
  const plat::Bitmap shot = Shot();
  // Status, quality, R-POS / P-POS, clock and frame rate in the overlay colour.
  for (const Rect& r : {view_->m_rcCurStatus, view_->m_rcImgQuality, view_->m_rcRecPercent, view_->m_rcPlayPercent,
                        view_->m_rcSysDate, view_->m_rcSysTime, view_->m_rcImgFrame})
    EXPECT_GT(CountColour(shot, r, kText), 0) << r.left << "," << r.top;
  // The status line changed from waiting to established.
  bool changed = false;
  const Rect s = view_->m_rcCurStatus;
  for (int y = s.top; y < s.bottom && !changed; ++y)
    for (int x = s.left; x < s.right && !changed; ++x) changed = shot.GetPixel(x, y) != before.GetPixel(x, y);
  EXPECT_TRUE(changed);
  EXPECT_EQ(PositionText("R-POS", 250000, view_->Shared().modelCode), "R-POS : 025%");
}

TEST_F(LiveView, JpegPicturesLandInTheTilesOfTheirChannel) {
  std::vector<std::string> steps;
  for (int k = 0; k < 40; ++k) steps.push_back(JpegStep(k % 4));
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] {
    for (int c = 0; c < 4; ++c)
      if (!TileShows(c, kColours[std::size_t(c)])) return false;
    return true;
  }));
  EXPECT_EQ(view_->Shared().modelCode, std::uint32_t(kDvrModelJpeg));
  EXPECT_EQ(view_->Shared().imageWidth, 352);
  // One tile: only channel 0's tile is drawn, and it fills the picture area.
  Click(IDC_MODE_FIRST);
  EXPECT_EQ(view_->m_wDisplayMode, kDisplay1);
  const Rect single = view_->m_rcTile[0];
  EXPECT_GT(single.Width(), view_->m_rcImageArea.Width() - 4);
  ASSERT_TRUE(WaitFor([&] { return TileShows(0, kColours[0]); }));
}

// Pictures of the full height (720 x 480, 720 x 576) fill their tile with
// both halves, not with their top half stretched.
TEST_F(LiveView, FullHeightPicturesShowTheirWholeHeight) {
  constexpr std::array<int, 3> kTop = {230, 70, 0}, kBottom = {40, 60, 200};
  struct Case {
    const char* name;
    int height;
    std::uint32_t standard;
    const char* quality;
    DisplayMode mode;
  } cases[] = {
      {"NTSC in four tiles", 480, 0xFFFF0000u, "NORMAL            \n@720*480", kDisplay4},
      {"PAL in one tile", 576, 0, "NORMAL            \n@720*576", kDisplay1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string step = SplitPictureStep(720, c.height, 0x01000000u | kPictureFlagFull, c.standard, kTop, kBottom);
    if (step.empty() || !StartDvr(Script(Join(std::vector<std::string>(6, step)))))
      GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
    Open();
    Click(IDC_CONNECT);
    if (c.mode == kDisplay1) Click(IDC_MODE_1);
    ASSERT_EQ(view_->m_wDisplayMode, c.mode);
    const Rect t = view_->m_rcTile[0];
    auto at = [&](int quarter) { return Shot().GetPixel(Centre(t).x, t.top + t.Height() * quarter / 4); };
    EXPECT_TRUE(WaitFor([&] { return Near(at(1), kTop) && Near(at(3), kBottom); }))
        << std::hex << "upper " << at(1) << ", lower " << at(3);
    EXPECT_EQ(view_->m_strQuality, c.quality);
    view_.reset();
    frame_.reset();
    dvr_.reset();
  }
}

// A plain picture 352 wide fills its tile across its whole width, in one
// tile and in four.
TEST_F(LiveView, NarrowPicturesFillTheirTileAcross) {
  const std::string step =
      R"({"replies": [{"kind": "live_j2k", "width": 352, "height": 240, "flags": 16777216, "channel": 0, )"
      R"("word3": 1, "code": 0, "color": [230, 70, 0]}], "delay_ms": 10})";
  if (!StartDvr(Script(Join(std::vector<std::string>(60, step)))))
    GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  for (const int mode : {IDC_MODE_4, IDC_MODE_1}) {
    SCOPED_TRACE(mode);
    Click(mode);
    const Rect t = view_->m_rcTile[0];
    // Left and right quarters of the tile, halfway down.
    auto at = [&](int eighth) { return Shot().GetPixel(t.left + t.Width() * eighth / 8, Centre(t).y); };
    EXPECT_TRUE(WaitFor([&] { return Near(at(1), kColours[0]) && Near(at(7), kColours[0]); }))
        << std::hex << "left " << at(1) << ", right " << at(7);
  }
}

// A frame record that does not decode leaves no trace on the JPEG picture
// that follows: it is drawn as the 24-bit picture it is.
TEST_F(LiveView, JpegPictureAfterAFailedFrameRecordIsDrawnWhole) {
  const std::string blue = "[40, 60, 200]";
  std::vector<std::string> steps(5, J2kStep(0, blue));
  steps.push_back(R"({"replies": [{"kind": "live_j2k", "width": 720, "height": 240, "flags": 16777216, )"
                  R"("channel": 0, "code": 0, "color": )" +
                  blue + R"(, "corrupt": true}], "delay_ms": 10})");
  steps.push_back(JpegStep(0));
  steps.push_back(R"({"replies": [], "delay_ms": 0})");
  if (!StartDvr(Script(Join(steps)))) GTEST_SKIP() << "python3, opj_compress and cjpeg are needed for the fake DVR";
  Open();
  Click(IDC_CONNECT);
  ASSERT_TRUE(WaitFor([&] { return TileShows(0, {40, 60, 200}); }));
  ASSERT_TRUE(WaitFor([&] { return dvr_->Count(kLiveRequest) >= 8; }));
  plat::testing::RunFor(200);
  ASSERT_EQ(view_->Shared().modelCode, std::uint32_t(kDvrModelJpeg));
  const plat::Bitmap shot = Shot();
  const Rect t = view_->m_rcTile[0];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const plat::COLORREF c = shot.GetPixel(t.left + t.Width() * i / 4, t.top + t.Height() * j / 4);
      EXPECT_TRUE(Near(c, kColours[0])) << i << "," << j << ": " << std::hex << c;
    }
}

// The positions and the quality come with every picture and are drawn only
// when they change, but again after a paint has put the skin over them.
TEST_F(LiveDrawing, OverlayTextsAreDrawnWhenChangedAndAgainAfterAPaint) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  view_->m_strQuality = QualityText(0x01000000u, 0);
  Put(0, kColours[0]);
  const Rect rec = view_->m_rcRecPercent, play = view_->m_rcPlayPercent, quality = view_->m_rcImgQuality;
  auto same = [](const plat::Bitmap& a, const plat::Bitmap& b, const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
  };
  auto picture = [&](std::uint32_t recordPos, std::uint32_t playPos) {
    view_->ShowRecordPlayPosition(recordPos, playPos);
    Hand(0);
    return Shot();
  };
  const plat::Bitmap first = picture(100000, 200000);
  for (const Rect& r : {rec, play, quality}) ASSERT_GT(CountColour(first, r, kText), 0) << r.left << "," << r.top;
  view_->Invalidate();
  const plat::Bitmap painted = Shot();
  for (const Rect& r : {rec, play, quality}) ASSERT_EQ(CountColour(painted, r, kText), 0) << "the skin covers it";
  const plat::Bitmap again = picture(100000, 200000);
  for (const Rect& r : {rec, play, quality}) EXPECT_TRUE(same(again, first, r)) << r.left << "," << r.top;
  // A new record position is drawn over the old one; the rest stays.
  const plat::Bitmap changed = picture(900000, 200000);
  EXPECT_FALSE(same(changed, first, rec));
  EXPECT_TRUE(same(changed, first, play));
  EXPECT_TRUE(same(changed, first, quality));
  EXPECT_TRUE(same(picture(100000, 200000), first, rec));
}

TEST_F(LiveDrawing, QuadPictureInOneTileShowsTheChannelsQuadrant) {
  Open();
  Pretend(kDvrModelGen1Ch8);
  view_->m_dwPictureFlags = view_->m_dwQualityFlags = 2;  // four channels in quadrants
  Single(5);
  Put(4, {{kColours[0], kColours[1], kColours[2], kColours[3]}});
  Put(8, {{kColours[3], kColours[3], kColours[3], kColours[3]}});
  Hand(8);  // channels 8 to 11: not drawn in channel 5's tile
  EXPECT_TRUE(Near(At(5), kBlack, 8));
  // Channels 4 to 7: channel 5 is the second quarter, top right on screen,
  // from (360, 0) of the top-down buffer.
  Hand(4);
  EXPECT_TRUE(Near(At(5), kColours[1]));
}

TEST_F(LiveDrawing, SideBySidePicturesFillTwoTilesFromAnEvenChannel) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  view_->m_dwQualityFlags = 1;  // two channels side by side
  Put(3, {{kColours[0], kColours[1], kColours[0], kColours[1]}});
  Hand(3);
  EXPECT_TRUE(Near(At(3), kBlack, 8));
  EXPECT_TRUE(Near(At(2), kBlack, 8));
  Put(2, {{kColours[0], kColours[1], kColours[0], kColours[1]}});
  Hand(2);
  EXPECT_TRUE(Near(At(2), kColours[0]));
  EXPECT_TRUE(Near(At(3), kColours[1]));
}

TEST_F(LiveDrawing, OneTileWaitsForAPictureOfItsNewChannel) {
  Open();
  Pretend(kDvrModelGen1Ch4);
  // Four tiles: channel 2's picture is drawn at once, whatever its first byte.
  Put(2, kColours[0]);
  Hand(2);
  EXPECT_TRUE(Near(At(2), kColours[0]));
  Single(1);
  Put(1, kColours[1]);
  Hand(1);  // the first after a switch is not drawn
  Hand(1);
  EXPECT_TRUE(Near(At(1), kColours[1]));
  // To channel 2: its old picture is not shown, pictures of others change nothing.
  Single(2);
  Hand(1);
  EXPECT_TRUE(Near(At(2), kBlack, 8));
  Put(2, kColours[2]);
  Hand(2);
  EXPECT_TRUE(Near(At(2), kColours[2]));
  // A disconnect empties every buffer: nothing is drawn until a new picture.
  Click(IDC_DISCONNECT);
  Pretend(kDvrModelGen1Ch4);
  view_->SendMessage(plat::WM_COMMAND, plat::WPARAM(IDC_MODE_4));
  plat::testing::PumpUntilIdle();
  Hand(3);
  EXPECT_TRUE(Near(At(2), kBlack, 8));
}

}  // namespace
