/*
 * Covers the AVI export from its parts up to whole files: the capture log's text, unique file
 * names, the crop, the coding of one frame, and finally complete exports. The frame tests compare
 * against a decoder or against a reference built step by step in the test. In the export tests a
 * running AviExport takes frames between Start and Stop, and the finished AVI and the log beside
 * it are read back with ffprobe, ffmpeg and a plain index reader. One case writes from a second
 * thread while the first stops and restarts the export.
 */
#include "player/engine/avi_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/core/bytes.h"
#include "platform/gfx/dc.h"
#include "platform/media/jpeg.h"
#include "platform/media/riff_avi.h"
#include "player/engine/unique_name.h"
#include "tests/platform/media/media_test_util.h"
#include "viewer/common/text_stamp.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
using mediatest::HaveTool;
using mediatest::Quote;
using mediatest::RunTool;
using plat::testing::TempFolder;

// Opened as binary and copied unformatted, so the carriage returns and trailing spaces of the log
// stay in the text being compared.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CaptureLog, HasFiveLinesInTheLogsOwnLayout) {
  // Channel 2 is zero-based and appears as 03. The 4 between the channel and the width does not
  // appear in the log.
  CaptureRecord r{{2006, 8, 29, 17, 5, 12}, {2006, 8, 29, 17, 9, 3}, 10, 2, 4, 360, 240};
  EXPECT_EQ(FormatCaptureLog(r),
            "RECORD START : 2006/08/29 17:05:12 \r\n"
            "RECORD END   : 2006/08/29 17:09:03 \r\n"
            "CHANNEL      : 03 \r\n"
            "FRAME RATE   : 10 Frame \r\n"
            "RECORD SIZE  : 360 * 240 Pixel \r\n");
  // Only the file name's extension is replaced; the dot in the folder name /a.b must not be taken
  // for one.
  EXPECT_EQ(CaptureLogPath("/a.b/avi/03_Capture(01).avi"), fs::path("/a.b/avi/03_Capture(01).log"));
}

TEST(UniqueNames, CountUpInTheFileNameOnly) {
  TempFolder dir("unique.names");  // a dot in the folder's name
  struct Case {
    const char* wanted;
    const char* format;
    std::vector<const char*> names;
  } cases[] = {
      {"03_Capture.avi", "(%02d)", {"03_Capture.avi", "03_Capture(01).avi", "03_Capture(02).avi"}},
      {"20060829_170512.jpg", "(%d)", {"20060829_170512.jpg", "20060829_170512(1).jpg", "20060829_170512(2).jpg"}},
  };
  for (const Case& c : cases)
    for (const char* name : c.names) {
      // The files stay in place between the calls, so asking for the same name again has to give
      // the next number. The first call gets the plain name without a suffix.
      const auto made = CreateUniqueFile(dir / c.wanted, c.format);
      ASSERT_TRUE(made) << name;
      EXPECT_EQ(*made, dir / name);
      EXPECT_TRUE(fs::is_regular_file(*made));
      // The function creates the empty file itself instead of only returning a name, so the name
      // is already taken when the caller begins to write.
      EXPECT_EQ(fs::file_size(*made), 0u);
    }
}

TEST(UniqueNames, NeverTakeOverANameThatExistsInAnyForm) {
  TempFolder dir("unique_taken");
  // A link to nowhere cannot be opened for reading, yet writing through it
  // would make a file elsewhere; a folder; a file nobody may read.
  fs::create_symlink(dir / "elsewhere.avi", dir / "01_Capture.avi");
  fs::create_directory(dir / "01_Capture(01).avi");
  std::ofstream(dir / "01_Capture(02).avi") << "kept";
  fs::permissions(dir / "01_Capture(02).avi", fs::perms::none);
  // A log left beside a name takes the name too, so no log is overwritten.
  std::ofstream(dir / "01_Capture(03).log") << "old log";
  // The plain name is taken by the link, (01) by the folder, (02) by the unreadable file and (03)
  // through its log, so (04) is the first free one. The last argument lists the extensions whose
  // files also block a name.
  const auto made = CreateUniqueFile(dir / "01_Capture.avi", "(%02d)", {".log"});
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, dir / "01_Capture(04).avi");
  EXPECT_FALSE(fs::exists(dir / "elsewhere.avi"));
  // The file was made unreadable above; the right to read is given back only now, to show that its
  // content was left alone.
  fs::permissions(dir / "01_Capture(02).avi", fs::perms::owner_read);
  EXPECT_EQ(ReadText(dir / "01_Capture(02).avi"), "kept");
  EXPECT_EQ(ReadText(dir / "01_Capture(03).log"), "old log");
  // With no folder to create the file in, no number can help, so the search has to give up instead
  // of counting on.
  EXPECT_FALSE(CreateUniqueFile(dir / "missing" / "01_Capture.avi", "(%02d)"));
}

TEST(ExportCrop, CutsThreeColumnsAndMovesSixRowsUpInsideThePicture) {
  struct Case {
    PictureRect in;
    int rows;
    PictureRect out;
  } cases[] = {
      {{0, 0, 720, 480}, 480, {3, 0, 717, 480}},  // at the top: no rows above the picture
      {{360, 240, 360, 240}, 480, {363, 234, 357, 240}}, {{0, 3, 360, 240}, 480, {3, 0, 357, 240}},
      {{0, 0, 720, 480}, 300, {3, 0, 717, 300}},    // a shorter picture
      {{719, 0, 10, 10}, 480, {720, 0, 0, 10}},     // nothing left across
      {{0, 600, 720, 240}, 480, {3, 480, 717, 0}},  // below the picture: nothing left
  };
  // Three columns go from the left and the width shrinks with them, while the top moves up six
  // rows and the height stays: (360, 240) becomes (363, 234) with 357 x 240. A top of 3 would
  // become -3 and is held at 0. Start and size are then limited to the picture: 719 + 3 is held at
  // 720, which leaves a width of 0.
  for (const Case& c : cases) EXPECT_EQ(ExportCrop(c.in, 720, c.rows), c.out) << c.in.x << "," << c.in.y;
}

// A 720-wide 24-bit picture, top-down: the left half one colour, the right
// half another.
std::vector<std::uint8_t> Halves(int rows, std::array<std::uint8_t, 3> left, std::array<std::uint8_t, 3> right) {
  std::vector<std::uint8_t> px(std::size_t(rows) * 720 * 3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 720; ++x)
      std::memcpy(&px[(std::size_t(y) * 720 + std::size_t(x)) * 3], (x < 360 ? left : right).data(), 3);
  // The rows are packed: 720 * 3 = 2160 bytes is already a multiple of four, so the result also
  // fits a DIB's stride.
  return px;
}

TEST(ExportFrame, ZeroSizesAndBadSourcesReachNoEncoder) {
  const std::vector<std::uint8_t> px = Halves(480, {0, 0, 255}, {255, 0, 0});
  const ExportSource good{.channel = 0, .time = {}, .crop = {0, 0, 720, 480}, .pixels = px, .width = 720};
  // The unchanged source has to encode first; only then do the empty results below prove that the
  // changed size, pixels or crop was the cause.
  EXPECT_FALSE(EncodeExportFrame(good, 360, 240, 1).empty());
  for (auto [w, h] : {std::pair{0, 0}, {0, 240}, {360, 0}, {-360, 240}})
    EXPECT_TRUE(EncodeExportFrame(good, w, h, 1).empty()) << w << "x" << h;
  ExportSource bad = good;
  bad.pixels = {};
  EXPECT_TRUE(EncodeExportFrame(bad, 360, 240, 1).empty());
  bad = good;
  // A crop that starts at the right edge has no columns left after the export's own cut, so there
  // is nothing to scale.
  bad.crop = {720, 0, 3, 480};
  EXPECT_TRUE(EncodeExportFrame(bad, 360, 240, 1).empty());
}

// The decoded frame's pixel, from djpeg's PPM output.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Does no range check: the point must lie inside the decoded picture, and the picture must not
  // be empty.
  std::array<int, 3> At(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};
// Gives back an empty picture of size 0 x 0 when djpeg fails or its header cannot be read, so
// callers check the size before they read pixels. The sscanf result is 3 because %n is not
// counted, and the single byte after the maximum value is skipped before the pixels.
Decoded DecodeJpeg(const std::vector<std::uint8_t>& jpeg, const TempFolder& dir) {
  const fs::path in = dir / "frame.jpg", out = dir / "frame.ppm";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  int status = 0;
  RunTool("djpeg -pnm -outfile " + Quote(out) + " " + Quote(in), &status);
  const std::vector<std::uint8_t> b = mediatest::ReadFile(out);
  Decoded d;
  int maxval = 0, used = 0;
  if (status != 0 ||
      std::sscanf(reinterpret_cast<const char*>(b.data()), "P6 %d %d %d%n", &d.width, &d.height, &maxval, &used) != 3)
    return {};
  d.rgb.assign(b.begin() + used + 1, b.end());
  return d;
}

TEST(ExportFrame, IsTheChannelScaledToTheExportSizeWithItsStamps) {
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  TempFolder dir("export_frame");
  // Red on the left, blue on the right (bytes blue, green, red).
  const std::vector<std::uint8_t> px = Halves(480, {0, 0, 255}, {255, 0, 0});
  const ExportSource source{
      .channel = 2, .time = {2006, 8, 29, 17, 5, 12}, .crop = {0, 0, 720, 480}, .pixels = px, .width = 720};
  struct Case {
    int w, h;
  } cases[] = {{360, 240}, {720, 480}};
  for (const Case& c : cases) {
    const Decoded d = DecodeJpeg(EncodeExportFrame(source, c.w, c.h, 3), dir);
    ASSERT_EQ(d.width, c.w);
    ASSERT_EQ(d.height, c.h);
    // JPEG coding changes colours slightly, so a difference below 40 in each component still
    // counts as the same colour.
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
      return std::abs(a[0] - b[0]) < 40 && std::abs(a[1] - b[1]) < 40 && std::abs(a[2] - b[2]) < 40;
    };
    // Sampled at a quarter and at three quarters of the width, well away from the seam in the
    // middle, where scaling and coding mix red and blue.
    EXPECT_TRUE(near(d.At(c.w / 4, c.h / 3), {255, 0, 0})) << c.w;
    EXPECT_TRUE(near(d.At(3 * c.w / 4, c.h / 3), {0, 0, 255})) << c.w;
    // White stamp pixels at the bottom left (channel) and bottom right (time),
    // none in the upper part.
    auto whites = [&](int x0, int x1, int y0, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += near(d.At(x, y), {255, 255, 255});
      return n;
    };
    // The stamps are 25 rows high in frames wider than 360 and 20 otherwise, and stand on the
    // bottom edge.
    const int text = c.w > 360 ? 25 : 20;
    EXPECT_GT(whites(15, 60, c.h - text, c.h), 10) << c.w;
    EXPECT_GT(whites(c.w / 2, c.w, c.h - text, c.h), 40) << c.w;
    EXPECT_EQ(whites(0, c.w, 0, c.h - text - 2), 0) << c.w;
  }
}

// The frame is made and coded a band of rows at a time: its bytes are those
// of the whole frame scaled, stamped and coded in one piece, for every row
// order, crop and scale (a strong shrink takes the area-averaging road).
TEST(ExportFrame, IsCodedInBandsToTheBytesOfTheWholeFrame) {
  struct Case {
    int rows, w, h;
    PictureRect crop;
    bool bottomUp;
  };
  const Case cases[] = {{480, 720, 480, {0, 0, 720, 480}, false},
                        {488, 360, 240, {360, 240, 360, 240}, true},
                        {576, 360, 240, {0, 0, 720, 576}, false},
                        {240, 720, 480, {180, 0, 180, 120}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows to " + std::to_string(c.w) + "x" + std::to_string(c.h));
    const std::size_t stride = plat::DibStride(720, 24);
    std::vector<std::uint8_t> px(stride * std::size_t(c.rows));
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < 720; ++x) {
        std::uint8_t* p = &px[std::size_t(y) * stride + std::size_t(x) * 3];
        // All three bytes change with the position, across, down and in a fine pattern of both, so
        // a row or column taken from the wrong place changes the coded bytes.
        p[0] = std::uint8_t(x * 255 / 720), p[1] = std::uint8_t(y * 255 / c.rows), p[2] = std::uint8_t((x ^ y) & 0xFF);
      }
    const ExportSource source{.channel = 4,
                              .time = {2006, 8, 29, 17, 5, 12},
                              .crop = c.crop,
                              .pixels = px,
                              .width = 720,
                              .bottomUp = c.bottomUp};
    // The whole frame, as one piece.
    const PictureRect r = ExportCrop(c.crop, 720, c.rows);
    // A negative height marks the rows as top-down, a positive one as bottom-up. The pixel buffer
    // is the same in both cases; only its reading changes.
    plat::BitmapInfoHeader hd;
    hd.biWidth = 720, hd.biHeight = c.bottomUp ? c.rows : -c.rows, hd.biBitCount = 24;
    plat::Bitmap frame(c.w, c.h);
    {
      // The inner block ends the drawing context before the frame's bits are read for the stamps
      // and the coder.
      plat::DeviceContext dc(frame);
      // Has to be set before the stretch, because it selects averaging when the picture shrinks;
      // the default mode would give other pixels than the export.
      dc.SetStretchBltMode(plat::HALFTONE);
      ASSERT_TRUE(dc.StretchDIBits(0, 0, c.w, c.h, r.x, r.y, r.width, r.height, px.data(), px.size(), hd));
    }
    const int text = c.w > 360 ? 25 : 20;
    const viewer::TextStamp& channel = viewer::StampOf("05", text);
    viewer::BlendStamp(viewer::TargetOf(frame), channel, 20, c.h - text);
    const viewer::TextStamp& time = viewer::StampOf("2006/08/29 17:05:12", text);
    // Places the time against the right edge: its 19 characters start 18 first-character widths
    // from that edge.
    const int timeX = c.w - int(time.text.size() - 1) * time.firstCharWidth;
    viewer::BlendStamp(viewer::TargetOf(frame), time, timeX, c.h - text);
    std::vector<std::uint8_t> whole(kExportJpegBytes);
    plat::JpegProps props;
    ASSERT_EQ(plat::JpegInit(&props), plat::JPEG_OK);
    props.source = reinterpret_cast<const std::uint8_t*>(frame.Bits());
    props.width = props.jpegWidth = c.w;
    props.height = props.jpegHeight = c.h;
    // The frame is coded from four bytes per pixel. The colour space, subsampling and quality set
    // below have to match the export's as well, since the results are compared byte for byte and
    // not by look.
    props.channels = 4, props.order = plat::PixelOrder::Bgra;
    props.jpegOut = whole.data(), props.jpegSize = whole.size();
    props.jpegChannels = 3, props.jpegColor = plat::JpegColor::YCbCr;
    props.subsampling = plat::JpegSubsampling::S411, props.quality = kExportJpegQuality;
    ASSERT_EQ(plat::JpegWrite(&props, plat::JpegOp::WriteBuffer), plat::JPEG_OK);
    // The size field goes in as the buffer's capacity and comes back as the length of the coded
    // picture, so the unused rest is cut off before comparing.
    whole.resize(props.jpegSize);
    plat::JpegFree(&props);
    EXPECT_EQ(EncodeExportFrame(source, c.w, c.h, 5), whole);
  }
}

class AviExportTest : public ::testing::Test {
 protected:
  // Rate 15 and channel 2 are what the exports below are checked against: the rate in the stream
  // and the log, the channel as the only one whose pictures are written.
  static BackupSettings Settings(int w = 360, int h = 240) { return {15, 2, 4, w, h}; }
  static RecordTime Time(int second) { return {2006, 8, 29, 17, 5, second}; }
  ExportSource Source(int channel, int second) const {
    return {.channel = channel, .time = Time(second), .crop = {360, 240, 360, 240}, .pixels = px_, .width = 720};
  }
  // Error output is merged into the result, so a complaint from ffprobe about the file breaks the
  // comparison even if its exit code is 0.
  std::string Probe(const fs::path& avi, const std::string& entries) {
    int status = 0;
    const std::string out = RunTool("ffprobe -v error -count_frames -select_streams v -show_entries " + entries +
                                        " -of default=nw=1 " + Quote(avi) + " 2>&1",
                                    &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  void SetUp() override {
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  }
  TempFolder dir_{"avi_export"};
  fs::path avi_ = dir_ / "03_Capture.avi";
  std::vector<std::uint8_t> px_ = Halves(488, {10, 200, 30}, {200, 30, 10});
};

TEST_F(AviExportTest, AWholeExportIsOneMotionJpegStreamAndItsLog) {
  AviExport ex;
  ex.SetSettings(Settings());
  ASSERT_TRUE(ex.Start(avi_, Time(0)));
  EXPECT_TRUE(ex.Running());
  int written = 0;
  // Pictures of channel 0 come in between, as the engine decodes them.
  for (int i = 0; i < 12; ++i) {
    // Pictures 0, 3, 6 and 9 belong to channel 0 and are refused, which leaves 8 of the 12. The
    // first one written is number 1 at second 11 and the last number 11 at second 21, the times
    // expected in the log.
    const int channel = i % 3 == 0 ? 0 : 2;
    EXPECT_EQ(ex.WriteAviFrame(Source(channel, 10 + i)), channel == 2) << i;
    written += channel == 2;
  }
  EXPECT_EQ(ex.FramesWritten(), written);
  ASSERT_TRUE(ex.Stop(Time(59)));
  EXPECT_FALSE(ex.Running());
  EXPECT_FALSE(ex.WriteAviFrame(Source(2, 30)));
  EXPECT_EQ(Probe(avi_, "stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames"),
            "codec_name=mjpeg\ncodec_tag_string=MJPG\nwidth=360\nheight=240\nr_frame_rate=15/1\nnb_read_frames=" +
                std::to_string(written) + "\n");
  EXPECT_EQ(RunTool("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " + Quote(avi_)), "video\n");
  // Every frame carries the key-frame flag (0x10) in the index: entries of
  // four words (chunk id, flags, offset, size) after "idx1" and its size.
  const std::vector<std::uint8_t> file = mediatest::ReadFile(avi_);
  const std::string bytes(file.begin(), file.end());
  // Searches from the end, since the index follows the frames and the same four letters could turn
  // up by chance inside coded picture data.
  const std::size_t idx = bytes.rfind("idx1");
  ASSERT_NE(idx, std::string::npos);
  plat::ByteReader r(file.data() + idx + 4, file.size() - idx - 4);
  const std::uint32_t size = r.U32();
  // Each index entry is 16 bytes, so the size also proves that there is one entry per written
  // frame: 8 * 16 = 128.
  ASSERT_EQ(size, 16u * std::uint32_t(written));
  for (int i = 0; i < written; ++i) {
    EXPECT_EQ(r.U32(), plat::FourCC("00dc")) << i;
    EXPECT_EQ(r.U32() & 0x10u, 0x10u) << i;
    r.Skip(8);
  }
  EXPECT_TRUE(r.Ok());
  int status = 0;
  // Decodes all frames and throws the pictures away. With only errors printed, empty output means
  // that no frame was damaged.
  EXPECT_EQ(RunTool("ffmpeg -nostdin -v error -i " + Quote(avi_) + " -f null - 2>&1", &status), "");
  EXPECT_EQ(status, 0);
  // Start and end are the first and last exported pictures' times.
  EXPECT_EQ(ReadText(dir_ / "03_Capture.log"),
            "RECORD START : 2006/08/29 17:05:11 \r\n"
            "RECORD END   : 2006/08/29 17:05:21 \r\n"
            "CHANNEL      : 03 \r\n"
            "FRAME RATE   : 15 Frame \r\n"
            "RECORD SIZE  : 360 * 240 Pixel \r\n");
}

TEST_F(AviExportTest, AFileThatCannotBeOpenedLeavesTheExportIdle) {
  AviExport ex;
  ex.SetSettings(Settings());
  EXPECT_FALSE(ex.Start(dir_ / "missing" / "03_Capture.avi", Time(0)));
  EXPECT_FALSE(ex.Running());
  EXPECT_FALSE(ex.WriteAviFrame(Source(2, 1)));
  // Stop reports false when no export is running, so a failed Start needs no clean-up by the
  // caller.
  EXPECT_FALSE(ex.Stop(Time(2)));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // No rate chosen: nothing to open either.
  ex.SetSettings({});
  EXPECT_FALSE(ex.Start(avi_, Time(0)));
}

TEST_F(AviExportTest, AZeroSizedExportWritesNoFramesButStillEndsCleanly) {
  AviExport ex;
  ex.SetSettings(Settings(0, 0));
  // Start needs a frame rate but no size, so the export opens here and refuses each frame instead.
  ASSERT_TRUE(ex.Start(avi_, Time(3)));
  EXPECT_FALSE(ex.WriteAviFrame(Source(2, 4)));
  ASSERT_TRUE(ex.Stop(Time(7)));
  // Without frames the log falls back on the times at start and stop.
  EXPECT_EQ(ReadText(dir_ / "03_Capture.log").substr(0, 74),
            "RECORD START : 2006/08/29 17:05:03 \r\nRECORD END   : 2006/08/29 17:05:07 \r\n");
}

TEST_F(AviExportTest, AnExportRunningAtShutDownIsCompletedWithItsLog) {
  {
    AviExport ex;
    ex.SetSettings(Settings());
    ASSERT_TRUE(ex.Start(avi_, Time(0)));
    ASSERT_TRUE(ex.WriteAviFrame(Source(2, 5)));
    // The block ends without Stop, so the destructor has to finish the index and write the log. It
    // has no stop time to use; the log's end is the last written picture's time.
    ASSERT_TRUE(ex.WriteAviFrame(Source(2, 6)));
  }
  EXPECT_EQ(Probe(avi_, "stream=nb_read_frames"), "nb_read_frames=2\n");
  EXPECT_EQ(ReadText(dir_ / "03_Capture.log").substr(0, 74),
            "RECORD START : 2006/08/29 17:05:05 \r\nRECORD END   : 2006/08/29 17:05:06 \r\n");
}

// An engine thread writes all the time while the user-interface thread
// stops, clears and changes the settings and starts again: every file ends
// complete, each with frames of its own export's size only.
TEST_F(AviExportTest, StopsAndSettingChangesWhileAnEngineWritesLeaveWholeFiles) {
  AviExport ex;
  std::atomic<bool> run{true};
  std::thread engine([&] {
    // Runs without regard to the export's state: frames offered while it is stopped or being
    // reconfigured are simply refused. The result is ignored because either answer is right here.
    for (int i = 0; run; ++i) ex.WriteAviFrame(Source(2, i % 60));
  });
  const int sizes[3][2] = {{360, 240}, {720, 480}, {360, 240}};
  std::vector<fs::path> files;
  for (int k = 0; k < 3; ++k) {
    ex.SetSettings(Settings(sizes[k][0], sizes[k][1]));
    files.push_back(dir_ / ("export" + std::to_string(k) + ".avi"));
    ASSERT_TRUE(ex.Start(files.back(), Time(0)));
    // Waits up to 500 * 10 ms, five seconds, for a few frames, so that Stop comes while the engine
    // is really writing.
    for (int wait = 0; wait < 500 && ex.FramesWritten() < 3; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ex.Stop(Time(1)));
    ex.SetSettings({});  // the panel closing
  }
  // The thread uses ex and has to be joined before ex goes out of scope.
  run = false;
  engine.join();
  for (int k = 0; k < 3; ++k) {
    const std::string sizes_seen =
        RunTool("ffprobe -v error -show_entries frame=width,height -of csv=p=0 " + Quote(files[std::size_t(k)]));
    const std::string one = std::to_string(sizes[k][0]) + "," + std::to_string(sizes[k][1]) + "\n";
    ASSERT_FALSE(sizes_seen.empty()) << k;
    // Each frame prints one line such as "360,240\n", the same length for all three exports, so
    // stepping by that length checks frame after frame. A frame left over from another export's
    // size would show up here.
    for (std::size_t at = 0; at < sizes_seen.size(); at += one.size())
      EXPECT_EQ(sizes_seen.substr(at, one.size()), one) << "file " << k;
  }
}

}  // namespace
