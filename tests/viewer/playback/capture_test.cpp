// Snapshots and AVI captures of the playback window's image area: names,
// overlay pixels in the written JPEG, a whole Motion-JPEG capture judged by
// ffprobe and decoded by ffmpeg, folders that cannot be made or written, and
// the ways a running capture ends.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "platform/core/open_folder.h"
#include "tests/platform/media/media_test_util.h"
#include "tests/viewer/playback/playback_fixture.h"
#include "viewer/common/avi_capture_steps.h"
#include "viewer/common/format_text.h"

using namespace pbtest;

namespace {

namespace pt = plat::testing;
using mediatest::Quote;
using mediatest::RunTool;

// The one picture time behind the expected names. Its month, day, hour, minute and second are
// single digits, so a name that drops the zero padding shows up at once: 2024-01-02 03-04-05.
constexpr FrameDateTime kFrameTime{2024, 1, 2, 3, 4, 5};

// The number after CAM is the zero-based selection plus one, except that kFourTilesShown gives
// CAM0. The tail is the tick's last five digits, padded with zeros: 1234567 ends in 34567 and
// 100000 in 00000. File names carry dashes where StampText has slashes and colons.
TEST(CaptureNames, SnapshotAndAviNames) {
  const struct {
    const char* folder;
    std::uint8_t sel;
    std::uint32_t tick;
    const char* want;
  } cases[] = {
      {"/rec", kFourTilesShown, 1234567, "/rec/CAM0_2024-01-02 03-04-05_34567.jpg"},
      {"/rec", 0, 5, "/rec/CAM1_2024-01-02 03-04-05_00005.jpg"},
      {"/rec", 8, 100000, "/rec/CAM9_2024-01-02 03-04-05_00000.jpg"},
      {"/rec", 15, 99999, "/rec/CAM16_2024-01-02 03-04-05_99999.jpg"},
      // A folder that ends in a separator gives one separator before CAM.
      {"/rec/", 1, 42, "/rec/CAM2_2024-01-02 03-04-05_00042.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapshotPath(c.folder, c.sel, kFrameTime, c.tick).string(), c.want);
  EXPECT_EQ(AviFileName(kFrameTime), "2024-01-02 03-04-05.avi");
  EXPECT_EQ(StampText(kFrameTime), "2024/01/02 03:04:05");
  EXPECT_EQ(kAviFramesPerSecond, 10u);
}

// Puts the record folder inside a temporary one, notes folder openings instead of performing them,
// and leaves the capture's frame timing to the test. Tests then drive a capture with Press, Paint
// and Tick.
class Capture : public ShownPlayback {
 public:
  void SetUp() override {
    ShownPlayback::SetUp();
    // A skip or a fatal failure in the base SetUp only returns here, so the rest must be left out
    // by hand. GoogleTest still calls TearDown afterwards.
    if (IsSkipped() || HasFatalFailure()) return;
    // Two levels that are not there yet.
    record_ = tmp_ / "record" / "deeper";
    view_->Shared().options.recordPath = record_.string();
    // The handler holds `this` and outlives the function that sets it, so TearDown has to take it
    // away before the fixture is destroyed.
    plat::SetOpenFolderHandler([this](const fs::path& f) {
      opened_.push_back(f);
      return true;
    });
    dlg_->Shared().frameTime = kFrameTime;
    // 3600000 ms is one hour, so no real timer message falls between the sent ones and the frame
    // counts below are exact.
    dlg_->m_nAviFrameMs = 3600000;  // the tests tick the capture themselves
  }
  void TearDown() override {
    plat::SetOpenFolderHandler({});
    ShownPlayback::TearDown();
  }
  // Paints the image area as if a picture were shown there.
  void Paint(plat::COLORREF c) {
    // Repaints that are still queued have to run first. Handled later, they would cover the colour
    // with the window's own drawing before the snapshot or the next tick reads it.
    pt::PumpUntilIdle();
    plat::ClientDC dc(dlg_);
    dc.FillSolidRect(dlg_->ImageArea(), c);
  }
  // Sends the timer message directly, so n frame steps are handled without waiting for the clock.
  // Without a running capture the same messages must have no effect, which some tests use.
  void Tick(int n) {
    for (int i = 0; i < n; ++i) dlg_->SendMessage(plat::WM_TIMER, IDT_PB_AVI_FRAME);
  }
  // Matches on the extension alone, so folders and links are listed too. The error_code form turns
  // a missing folder into an empty list instead of an exception, and the order of the result is
  // not defined.
  std::vector<fs::path> Files(const fs::path& folder, const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ext) out.push_back(e.path());
    return out;
  }

  pt::TempFolder tmp_{"corvane_capture"};
  fs::path record_;
  // Folders handed to the open-folder handler, in call order. Tests that run several captures
  // clear it between them, since they compare the whole vector.
  std::vector<fs::path> opened_;
};

// Mean brightness of `shot` (packed BGR, w wide) under the white pixels of
// `text` drawn as the window draws it at (x, y).
double BrightnessUnder(const std::vector<std::uint8_t>& shot, int w, int h, int x, int y, const std::string& text) {
  // The reference has the size of the shot, so a pixel position means the same in both. Drawing
  // white on black turns the text into a mask.
  plat::Bitmap ref(w, h, plat::RGB(0, 0, 0));
  {
    plat::DeviceContext dc(ref);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::RGB(255, 255, 255));
    dc.TextOut(x, y, text);
  }
  double sum = 0;
  int n = 0;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      // On this black and white mask the red value alone tells text from ground. Faint edge pixels
      // below 200 are dropped, because the shot has a mix of text and picture there.
      if (plat::GetRValue(ref.GetPixel(xx, yy)) < 200) continue;
      const std::uint8_t* p = &shot[(std::size_t(yy) * std::size_t(w) + std::size_t(xx)) * 3];
      sum += (p[0] + p[1] + p[2]) / 3.0;
      ++n;
    }
  // Text that leaves no white pixel gives 0 rather than a division by zero, and 0 then fails the
  // callers' lower limits.
  return n ? sum / n : 0;
}

TEST_F(Capture, FourTileSnapshotLabelsItsCellsFromThePagesFirstChannel) {
  if (!pt::HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  // The first channel is zero-based, so 3 makes the four cells CAM04 to CAM07. The file name still
  // begins with CAM0, as it stands for the whole group and not for a channel.
  dlg_->m_byFirstChannel = 3;
  ASSERT_EQ(dlg_->m_byGrid, 2);
  ASSERT_EQ(dlg_->m_bySelChannel, kFourTilesShown);
  // Dark enough for white text to stand out: the mean of 20, 30 and 90 is about 47, far under the
  // limit of 150. Red and blue differ clearly, so swapped colour channels would be noticed.
  Paint(plat::RGB(20, 30, 90));
  Press(IDC_PB_SAVE);
  const auto files = Files(record_, ".jpg");
  ASSERT_EQ(files.size(), 1u) << "the record folder is made whole";
  const std::string name = files[0].filename().string();
  const std::string head = "CAM0_2024-01-02 03-04-05_";
  // Nine more characters: five tick digits and ".jpg". The digits come from the running clock, so
  // only their form can be checked.
  ASSERT_EQ(name.size(), head.size() + 9) << name;
  EXPECT_EQ(name.substr(0, head.size()), head);
  EXPECT_EQ(name.substr(head.size() + 5), ".jpg");
  for (char c : name.substr(head.size(), 5)) EXPECT_TRUE(c >= '0' && c <= '9') << name;
  EXPECT_EQ(opened_, (std::vector<fs::path>{record_}));
  int w = 0, h = 0;
  const auto shot = mediatest::Djpeg(files[0], &w, &h);
  ASSERT_EQ(w, 720);
  ASSERT_EQ(h, 480);
  // The picture itself away from the texts.
  const std::uint8_t* mid = &shot[(std::size_t(120) * 720 + 600) * 3];
  // The shot is packed BGR, so index 0 is the blue 90 and index 2 the red 20. The tolerance of 12
  // leaves room for JPEG loss.
  EXPECT_NEAR(mid[0], 90, 12);
  EXPECT_NEAR(mid[2], 20, 12);
  // Each quarter's label at its bottom centre: the right name fits best.
  const int at[4][2] = {{155, 220}, {515, 220}, {155, 460}, {515, 460}};
  // Cells run left to right, then down. A quarter of the 720 by 480 picture is 360 by 240, which
  // takes the first label from (155, 220) to x 515 in the right column and y 460 in the lower row.
  for (int cell = 0; cell < 4; ++cell) {
    const std::string want = FormatText("CAM%02d", 4 + cell);
    const double best = BrightnessUnder(shot, w, h, at[cell][0], at[cell][1], want);
    EXPECT_GT(best, 150) << want;
    // The names share "CAM" and often a digit, so a wrong name also covers many bright pixels. A
    // fixed limit could not tell them apart; the right name has to beat the other fifteen at the
    // same place.
    for (int other = 1; other <= 16; ++other) {
      if (other == 4 + cell) continue;
      EXPECT_LT(BrightnessUnder(shot, w, h, at[cell][0], at[cell][1], FormatText("CAM%02d", other)), best)
          << want << " against CAM" << other;
    }
  }
  EXPECT_GT(BrightnessUnder(shot, w, h, 240, 5, "2024-01-02 03-04-05"), 150);
}

TEST_F(Capture, OneTileSnapshotIsNamedAfterItsChannelAndLabelledInRed) {
  if (!pt::HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  Press(IDC_PB_MODE1);
  dlg_->m_bySelChannel = 2;
  ASSERT_EQ(dlg_->m_byGrid, 1);
  Paint(plat::RGB(0, 0, 0));
  Press(IDC_PB_SAVE);
  const auto files = Files(record_, ".jpg");
  ASSERT_EQ(files.size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test. Selection 2
  // is zero-based and therefore gives CAM3.
  EXPECT_EQ(files[0].filename().string().rfind("CAM3_2024-01-02 03-04-05_", 0), 0u) << files[0];
  int w = 0, h = 0;
  const auto shot = mediatest::Djpeg(files[0], &w, &h);
  ASSERT_EQ(w, 720);
  int red = 0, redElsewhere = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &shot[(std::size_t(y) * 720 + std::size_t(x)) * 3];
      // BGR order again, so p[2] is red. The picture was painted black, which leaves the label as
      // the only expected source of red.
      const bool isRed = p[2] > 150 && p[1] < 90 && p[0] < 90;
      (x >= 240 && x < 600 && y >= 5 && y < 35 ? red : redElsewhere) += isRed;
    }
  // The label has to lie in x 240 to 599 and y 5 to 34. The lower limit is small because JPEG
  // compression dulls thin coloured strokes; outside that box no red pixel is accepted.
  EXPECT_GT(red, 15);
  EXPECT_EQ(redElsewhere, 0);
}

TEST_F(Capture, SnapshotToAFolderThatCannotBeMadeIsReported) {
  pt::MessageBoxRecorder boxes;
  // A plain file where a parent folder is needed makes folder creation fail whatever rights the
  // test runs with.
  ASSERT_TRUE(pt::WriteFileBytes(tmp_ / "plain", "a file"));
  view_->Shared().options.recordPath = (tmp_ / "plain" / "record").string();
  Press(IDC_PB_SAVE);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_NE(boxes.Calls()[0].text.find((tmp_ / "plain" / "record").string()), std::string::npos)
      << boxes.Calls()[0].text;
  // The folder is shown to the user only after something was saved, so a failed snapshot must not
  // open one.
  EXPECT_TRUE(opened_.empty());
}

// The defaults are what remains when ffprobe prints nothing for a field, so a broken file fails
// the comparisons instead of passing unnoticed.
struct Probe {
  std::string codec;
  int width = 0, height = 0;
  std::string rate;
  int frames = 0;
  int keyFrames = 0;
  int packets = 0;
};

// Runs ffprobe twice. The first run decodes the stream to count its frames and reads its
// properties as key=value lines; the second lists the packet flags, one line per packet. Comparing
// the two counts shows packets that do not decode to a frame.
Probe ProbeAvi(const fs::path& f) {
  Probe p;
  const std::string s = RunTool(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 " +
      Quote(f));
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    if (k == "codec_name") p.codec = v;
    if (k == "width") p.width = std::stoi(v);
    if (k == "height") p.height = std::stoi(v);
    if (k == "r_frame_rate") p.rate = v;
    if (k == "nb_read_frames") p.frames = std::stoi(v);
  }
  std::istringstream flags(
      RunTool("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 " + Quote(f)));
  for (std::string line; std::getline(flags, line);) {
    if (line.empty()) continue;
    ++p.packets;
    // ffprobe begins the flags of a key packet with K; the comparison adds 1 or 0.
    p.keyFrames += line[0] == 'K';
  }
  return p;
}

// Frame n of an AVI decoded by ffmpeg, as packed RGB.
std::vector<std::uint8_t> DecodeFrame(const fs::path& f, int n, int& w, int& h) {
  // Picks one frame by its zero-based number. The comma inside eq() is escaped because ffmpeg
  // would otherwise take it as the start of the next filter.
  int status = 0;
  const std::string ppm = RunTool("ffmpeg -v error -i " + Quote(f) + " -vf 'select=eq(n\\," + std::to_string(n) +
                                      ")' -vframes 1 -f image2pipe -vcodec ppm - 2>/dev/null",
                                  &status);
  int maxv = 0, used = 0;
  if (status != 0 || std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used) != 3) return {};
  // One whitespace byte separates the PPM header from the pixels. For "P6", "720 480" and "255" on
  // three lines, `used` is 14 and the pixels start at 15, so the output must hold at least 15 +
  // 720 * 480 * 3 = 1036815 bytes. %n does not count towards sscanf's result, hence the 3.
  const std::size_t at = std::size_t(used) + 1;
  if (ppm.size() < at + std::size_t(w) * std::size_t(h) * 3) return {};
  return {ppm.begin() + std::ptrdiff_t(at), ppm.begin() + std::ptrdiff_t(at + std::size_t(w) * std::size_t(h) * 3)};
}

TEST_F(Capture, AWholeCaptureIsAMotionJpegFileOfTenKeyFramesASecond) {
  if (!pt::HaveTool("ffprobe") || !pt::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg/ffprobe are not installed";
  Press(IDC_PB_SAVE_AVI);
  ASSERT_EQ(dlg_->m_bAviRecording, 1);
  EXPECT_EQ(dlg_->Button(IDC_PB_SAVE_AVI).GetCheck(), 1);
  EXPECT_EQ(dlg_->m_strAviName, "2024-01-02 03-04-05.avi");
  const plat::COLORREF colours[] = {plat::RGB(200, 40, 40), plat::RGB(40, 180, 40), plat::RGB(40, 60, 200)};
  constexpr int kFrames = 12;
  for (int i = 0; i < kFrames; ++i) {
    // The colours repeat every three frames, so frame 4 has index 4 % 3 = 1, the green one. The
    // decoded frame is later compared with it, which would reveal lost or shifted frames.
    Paint(colours[i % 3]);
    Tick(1);
  }
  EXPECT_EQ(dlg_->m_nCaptureWidth, 720);
  EXPECT_EQ(dlg_->m_nCaptureHeight, 480);
  // The folder is opened when the capture ends, not while it runs.
  EXPECT_TRUE(opened_.empty());
  Press(IDC_PB_SAVE_AVI);
  EXPECT_EQ(dlg_->m_bAviRecording, 0);
  EXPECT_EQ(dlg_->Button(IDC_PB_SAVE_AVI).GetCheck(), 0);
  const fs::path file = record_ / "2024-01-02 03-04-05.avi";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(opened_, (std::vector<fs::path>{record_}));

  const Probe p = ProbeAvi(file);
  EXPECT_EQ(p.codec, "mjpeg");
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 480);
  EXPECT_EQ(p.rate, "10/1");  // frames are taken every 100 ms
  EXPECT_EQ(p.frames, kFrames);
  EXPECT_EQ(p.packets, kFrames);
  EXPECT_EQ(p.keyFrames, kFrames);
  int status = 0;
  // Decodes the whole file and throws the pictures away. Error output is merged into the captured
  // text, so a damaged frame shows up as a non-empty string even when ffmpeg exits with 0.
  const std::string errors = RunTool("ffmpeg -v error -i " + Quote(file) + " -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors, "");

  // Frame 4 holds the second colour, stamped at the bottom right.
  int w = 0, h = 0;
  const auto f = DecodeFrame(file, 4, w, h);
  ASSERT_EQ(w, 720);
  ASSERT_EQ(h, 480);
  const std::uint8_t* mid = &f[(std::size_t(240) * 720 + 360) * 3];
  // DecodeFrame returns RGB, unlike the BGR of the JPEG helper, so index 1 is the green 180.
  EXPECT_NEAR(mid[0], 40, 16);
  EXPECT_NEAR(mid[1], 180, 16);
  // The stamp belongs in the last 25 rows of the right half, y from 455 and x from 360. None of
  // the painted colours has three channels above 200, so white can only be text. whiteAbove counts
  // white found anywhere else, the lower left included.
  int white = 0, whiteAbove = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* px = &f[(std::size_t(y) * 720 + std::size_t(x)) * 3];
      const bool isWhite = px[0] > 200 && px[1] > 200 && px[2] > 200;
      (y >= h - 25 && x >= w / 2 ? white : whiteAbove) += isWhite;
    }
  EXPECT_GT(white, 150);
  EXPECT_EQ(whiteAbove, 0);
}

TEST_F(Capture, ACaptureThatCannotOpenItsFileDoesNotRun) {
  pt::MessageBoxRecorder boxes;
  // A folder in which nothing can be made, not even by root.
  view_->Shared().options.recordPath = "/proc/self";
  Press(IDC_PB_SAVE_AVI);
  EXPECT_EQ(dlg_->m_bAviRecording, 0);
  EXPECT_EQ(dlg_->Button(IDC_PB_SAVE_AVI).GetCheck(), 0);
  EXPECT_FALSE(dlg_->m_avi.IsOpen());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_NE(boxes.Calls()[0].text.find("/proc/self/2024-01-02 03-04-05.avi"), std::string::npos);
  // Ticks after the failed start must find nothing to write and must not bring up another box.
  Tick(2);
  // The next press starts again rather than stopping what never ran.
  view_->Shared().options.recordPath = record_.string();
  Press(IDC_PB_SAVE_AVI);
  EXPECT_EQ(dlg_->m_bAviRecording, 1);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(Capture, CapturesOfOnePictureTimeNeverReplaceAFile) {
  // One complete capture: a press to start, the given number of painted frames, and a press to
  // stop. The picture time stays the same, so successive calls compete for one file name.
  auto capture = [&](int frames) {
    Press(IDC_PB_SAVE_AVI);
    EXPECT_EQ(dlg_->m_bAviRecording, 1);
    for (int i = 0; i < frames; ++i) {
      Paint(plat::RGB(40 * i, 90, 200 - 40 * i));
      Tick(1);
    }
    Press(IDC_PB_SAVE_AVI);
    EXPECT_EQ(dlg_->m_bAviRecording, 0);
  };
  const fs::path first = record_ / "2024-01-02 03-04-05.avi";
  capture(2);
  ASSERT_TRUE(fs::exists(first));
  const auto firstSize = fs::file_size(first);
  // The window stays paused at the same picture: the second capture takes
  // the next name and leaves the first file as it was.
  capture(4);
  EXPECT_EQ(dlg_->m_strAviName, "2024-01-02 03-04-05(1).avi");
  EXPECT_EQ(fs::file_size(first), firstSize);
  const fs::path second = record_ / "2024-01-02 03-04-05(1).avi";
  ASSERT_TRUE(fs::exists(second));
  // Four frames against two, so the second file must be larger. Together with the unchanged first
  // size this shows that the frames went into the new file.
  EXPECT_GT(fs::file_size(second), firstSize);
  // Whatever holds a name, a folder or a link, is passed over and kept.
  ASSERT_TRUE(fs::create_directory(record_ / "2024-01-02 03-04-05(2).avi"));
  // The link's target does not exist, so a test that follows links would call the name free, and
  // opening it would create elsewhere.avi. The check further down that this file is still missing
  // guards against that.
  fs::create_symlink(tmp_ / "elsewhere.avi", record_ / "2024-01-02 03-04-05(3).avi");
  capture(1);
  EXPECT_EQ(dlg_->m_strAviName, "2024-01-02 03-04-05(4).avi");
  EXPECT_TRUE(fs::is_directory(record_ / "2024-01-02 03-04-05(2).avi"));
  EXPECT_FALSE(fs::exists(tmp_ / "elsewhere.avi"));
  EXPECT_TRUE(fs::is_regular_file(record_ / "2024-01-02 03-04-05(4).avi"));
  // Three captures, the folder and the link.
  EXPECT_EQ(Files(record_, ".avi").size(), 5u);
}

TEST_F(Capture, ACaptureWhoseFileStopsGrowingEndsAndSaysSo) {
  pt::MessageBoxRecorder boxes;
  // The capture has to start before the limit is set, so that opening succeeds and only the later
  // growth fails.
  Press(IDC_PB_SAVE_AVI);
  ASSERT_EQ(dlg_->m_bAviRecording, 1);
  // From here on files of this process may grow only a little.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
  // with an error that the capture can notice.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit drops, to 65536 bytes. The hard limit stays, which allows the old value to
  // be put back afterwards.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int ticks = 0;
  // Stops as soon as the capture has ended by itself; 60 only bounds the loop when it does not.
  // The colour stays in range, since 59 * 4 is 236.
  for (; ticks < 60 && dlg_->m_bAviRecording; ++ticks) {
    Paint(plat::RGB(ticks * 4, 255 - ticks * 4, 90));
    Tick(1);
  }
  // Put back before the checks, because both settings apply to the whole process and would affect
  // other files and later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_LT(ticks, 60);
  EXPECT_EQ(dlg_->m_bAviRecording, 0);
  EXPECT_EQ(dlg_->Button(IDC_PB_SAVE_AVI).GetCheck(), 0);
  EXPECT_FALSE(dlg_->m_avi.IsOpen());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_NE(boxes.Calls()[0].text.find("2024-01-02 03-04-05.avi"), std::string::npos);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(Capture, ARecordFolderThatCannotBeMadeSendsTheCaptureToRecordUnderTheCurrentFolder) {
  ASSERT_TRUE(pt::WriteFileBytes(tmp_ / "plain", "a file"));
  view_->Shared().options.recordPath = (tmp_ / "plain" / "record").string();
  const fs::path cwd = fs::current_path();
  pt::TempFolder here("corvane_capture_cwd");
  fs::current_path(here.Path());
  struct Case {
    bool haveRecord;
    fs::path want;
  };
  // With a RECORD folder under the current one the capture goes there; without it the file lands
  // in the current folder itself. Both rounds expect the plain name, since they write to different
  // folders.
  for (const Case& c : {Case{true, here / "RECORD"}, Case{false, here.Path()}}) {
    if (c.haveRecord)
      fs::create_directory(here / "RECORD");
    else
      fs::remove_all(here / "RECORD");
    opened_.clear();
    Press(IDC_PB_SAVE_AVI);
    Tick(2);
    Press(IDC_PB_SAVE_AVI);
    EXPECT_TRUE(fs::exists(c.want / "2024-01-02 03-04-05.avi")) << c.want;
    EXPECT_EQ(opened_, (std::vector<fs::path>{c.want}));
  }
  // The capture leaves the process's current folder where it was.
  EXPECT_EQ(fs::current_path(), here.Path());
  // The current folder belongs to the process, so it is restored for the tests that follow.
  fs::current_path(cwd);
}

TEST_F(Capture, EveryWayOutOfACaptureFinishesTheFile) {
  if (!pt::HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const struct {
    const char* name;
    std::function<void()> end;
  } ways[] = {
      {"leaving the window", [&] { view_->ShowPlayback(0); }},
      {"PAUSE", [&] { Press(IDC_PB_PAUSE); }},
      {"the link's retry status", [&] { dlg_->ShowLinkStatus(kStatusRequestingImage); }},
  };
  int n = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // The first way hides the window, so it has to be shown again before the next round.
    if (!dlg_->IsWindowVisible()) ShowFor(kDvrModelGen1Ch4);
    // Seconds 10, 11 and 12 give each round its own file name. With one shared time, later rounds
    // would get a numbered name and the probe would read the first file again.
    dlg_->Shared().frameTime.second = std::uint8_t(10 + n++);
    dlg_->m_nAviFrameMs = 3600000;
    opened_.clear();
    Press(IDC_PB_SAVE_AVI);
    ASSERT_EQ(dlg_->m_bAviRecording, 1);
    Tick(3);
    way.end();
    EXPECT_EQ(dlg_->m_bAviRecording, 0);
    EXPECT_FALSE(dlg_->m_avi.IsOpen());
    EXPECT_EQ(dlg_->Button(IDC_PB_SAVE_AVI).GetCheck(), 0);
    EXPECT_EQ(opened_, (std::vector<fs::path>{record_}));
    Tick(2);  // a late tick writes nothing
    const Probe p = ProbeAvi(record_ / AviFileName(dlg_->Shared().frameTime));
    // Three frames sent before the end and two after it; a count of 3 shows that the file was
    // closed complete and then left alone.
    EXPECT_EQ(p.frames, 3);
    EXPECT_EQ(p.rate, "10/1");
  }
}

}  // namespace
