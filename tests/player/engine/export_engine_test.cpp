// A whole export through the frame-stream engine: a backup written by the
// test peer plays, the engine hands the export channel's pictures over, and
// the file and log that come out are judged by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/manual_clock.h"
#include "player/engine/avi_export.h"
#include "player/engine/frame_pictures.h"
#include "player/engine/frame_stream.h"
#include "player/engine/frame_stream_source.h"
#include "tests/platform/media/media_test_util.h"
#include "tests/player/backup_writer_peer.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
using mediatest::Quote;
using mediatest::RunTool;

// The view's export side: each picture the engine hands over goes to the export.
class ExportingView : public EngineView {
 public:
  explicit ExportingView(AviExport& ex) : ex_(ex) {}
  void ExportFrame(int channel, const RecordTime& time, PictureRect crop, int /*unused*/,
                   std::span<const std::uint8_t> pixels, int /*unused*/, int /*unused*/) override {
    // Adds up what WriteAviFrame returns rather than the number of calls. The width is that of the
    // full source line, 720, even when the crop takes less of it.
    handed_ += ex_.WriteAviFrame({.channel = channel, .time = time, .crop = crop, .pixels = pixels, .width = 720});
  }
  int handed_ = 0;

 private:
  AviExport& ex_;
};

TEST(ExportThroughTheEngine, AFixtureBackupExportsItsChannelWithTheChannelsOwnTimes) {
  if (!playertest::HaveWriterTools() || !plat::testing::HaveTool("ffprobe"))
    GTEST_SKIP() << "python3, opj_compress or ffprobe is not installed";
  plat::testing::TempFolder dir("export_engine");
  // With one second per record from 17:05:12, the five pictures of channel 2 fall on 17:05:13 to
  // 17:05:17. Records of other channels stand before and after them and must not reach the file.
  const auto b = playertest::WriteBackup(dir / "bk", R"({"model": "0x30016", "standard": "ntsc",
    "start": [2006, 8, 29, 17, 5, 12], "seconds_per_record": 1,
    "parts": [{"records": [{"kind": "plain", "channel": 0},
                           {"kind": "plain", "channel": 2, "repeat": 5},
                           {"kind": "plain", "channel": 0},
                           {"kind": "plain", "channel": 1}]}]})");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.parts.size(), 1u);

  AviExport ex;
  ex.SetSettings({12, 2, 4, 360, 240});
  const fs::path avi = dir / "03_Capture.avi";
  // This start time and the stop time below, 12 and 18 seconds, lie just outside the channel's own
  // 13 to 17. The log can therefore show that its times come from the pictures.
  ASSERT_TRUE(ex.Start(avi, {2006, 8, 29, 17, 5, 12}));
  plat::testing::ManualClock clock;
  PlaybackControls c;
  c.playState = kPlayForward;
  c.run = 1;
  ExportingView view(ex);
  FramePictures pictures(c, view);
  // Channel index 2 matches the export's own settings; without this call the picture step would
  // not know which channel to hand over.
  pictures.SetExport(true, 2, 360, 240);
  MemorySource source(mediatest::ReadFile(b.parts[0].path));
  source.Seek(b.parts[0].firstOffset);
  // Waits advance the manual clock instead of sleeping, so the backup plays as fast as it can be
  // decoded.
  FrameStreamEngine engine({&c, std::int64_t(b.parts[0].lastOffset), 16, "", &view, &pictures, &source,
                            [&clock](int ms) { clock.Advance(ms); }});
  engine.Begin();
  // The pass limit ends the test even if the engine never pauses or finishes.
  for (int i = 0; i < 200000 && c.playState != kPlayPause && engine.Pass(); ++i) {}
  // The export has to be stopped before the tools below read the file and its log.
  ASSERT_TRUE(ex.Stop({2006, 8, 29, 17, 5, 18}));
  EXPECT_EQ(view.handed_, 5);

  // ffprobe prints the fields in its own order, not in the order asked for, hence codec_name
  // first. The rate 12/1 comes from the settings, not from the one-second spacing of the records.
  EXPECT_EQ(RunTool("ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,width,height,"
                    "r_frame_rate,nb_read_frames -of default=nw=1 " +
                    Quote(avi)),
            "codec_name=mjpeg\ncodec_type=video\nwidth=360\nheight=240\nr_frame_rate=12/1\nnb_read_frames=5\n");
  int status = 0;
  // Error messages are folded into the output, so an empty string means that ffmpeg decoded the
  // file without complaint.
  EXPECT_EQ(RunTool("ffmpeg -nostdin -v error -i " + Quote(avi) + " -f null - 2>&1", &status), "");
  EXPECT_EQ(status, 0);
  std::ifstream log(dir / "03_Capture.log", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "RECORD START : 2006/08/29 17:05:13 \r\n"
            "RECORD END   : 2006/08/29 17:05:17 \r\n"
            "CHANNEL      : 03 \r\n"
            "FRAME RATE   : 12 Frame \r\n"
            "RECORD SIZE  : 360 * 240 Pixel \r\n");
}

}  // namespace
