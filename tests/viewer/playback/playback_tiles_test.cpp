// Played pictures from the fake DVR's recording through the link, decoded
// and drawn: every cell of the page shows its own channel at its centre, for
// plain, pair and quad pictures of DVRs of four, eight and sixteen channels.
#include <gtest/gtest.h>

#include "tests/viewer/playback/playback_fixture.h"

using namespace pbtest;

namespace {

struct TileCase {
  const char* name;
  std::uint32_t model;
  std::uint32_t flags;        // PictureFlags bits of the recording
  std::vector<int> channels;  // the channels the DVR records
  DisplayMode mode;
};

class PlayedTiles : public Playback, public ::testing::WithParamInterface<TileCase> {};

TEST_P(PlayedTiles, EachCellShowsItsChannel) {
  const TileCase& c = GetParam();
  OpenWindows();
  linktest::PlaybackScript s;
  s.model = c.model;
  s.flags = c.flags;
  s.channels = c.channels;
  s.live = false;
  s.end = {2024, 1, 2, 3, 20, 5};  // Archive asks for five minutes before the end
  if (!StartDvr(s.Json())) GTEST_SKIP() << "the fake DVR did not start";
  view_->Shared().options.hostAddress = "127.0.0.1";
  view_->Shared().options.port = dvr_->port();
  view_->Connect();
  ASSERT_TRUE(WaitFor([&] { return dlg_->m_bRangeValid != 0; }, 10000));
  view_->Shared().modelCode = c.model;  // no live picture has told the view
  Click(IDC_ARCHIVE);
  ASSERT_TRUE(WaitFor([&] { return dlg_->IsWindowVisible(); }, 10000));
  ASSERT_EQ(dlg_->m_wDisplayMode, c.mode);
  plat::testing::RunFor(300);  // the range asked for again, and its answer
  dlg_->Calendar()->SetDate({2024, 1, 2});
  dlg_->SetPlayTime(PackPlayTime(3, 4, 6), 1);
  Press(IDC_PB_FPLAY);
  // A DVR of eight channels leaves the ninth cell empty.
  const int cells = std::min<int>(TileCount(c.mode), int(DescribeDvrModel(c.model).channels));
  auto shows = [&](const plat::Bitmap& shot, int ch) {
    const auto& k = linktest::kChannelColours[std::size_t(ch)];
    const plat::Point at = Centre(dlg_->Cell(ch));
    return Near(shot.GetPixel(at.x, at.y), {k[0], k[1], k[2]}, 30);
  };
  int seen = 0;
  WaitFor(
      [&] {
        const plat::Bitmap shot = Screen();
        seen = 0;
        for (int ch = 0; ch < cells; ++ch) seen += shows(shot, ch);
        return seen == cells;
      },
      20000);
  EXPECT_EQ(seen, cells);
  const plat::Bitmap shot = Screen();
  for (int ch = 0; ch < cells; ++ch) EXPECT_TRUE(shows(shot, ch)) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, PlayedTiles,
    ::testing::Values(TileCase{"four_channels_plain", kDvrModelGen1Ch4, 0, {0, 1, 2, 3}, kDisplay4},
                      TileCase{"eight_channels_pairs", kDvrModelGen2Ch8, 1, {0, 2, 4, 6}, kDisplay9},
                      TileCase{"sixteen_channels_plain",
                               kDvrModelGen3Ch16,
                               0,
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                               kDisplay16},
                      TileCase{"sixteen_channels_quads", kDvrModelGen1Ch16, 2, {0, 4, 8, 12}, kDisplay16}),
    [](const ::testing::TestParamInfo<TileCase>& i) { return std::string(i.param.name); });

}  // namespace
