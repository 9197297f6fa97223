// The export panel and the editor wired into the view, on a written backup:
// a whole export from the backup button to the pause that stops it, the
// export stopped when the program ends, and the edit command's refusal.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include <signal.h>
#include <sys/resource.h>

#include "platform/core/open_folder.h"
#include "platform/testing/testing.h"
#include "player/dialogs/avi_backup_dlg.h"
#include "player/engine/group_backup_engine.h"
#include "player/view/player_view.h"
#include "tests/platform/media/media_test_util.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/view/player_view_fixture.h"

using namespace player;
using namespace playertest;

namespace {

namespace fs = std::filesystem;

// Builds the description that WriteBackup turns into a file. Channels cycle 0, 1, 2, 3, so 150
// rounds give 600 records, of which 150 belong to the exported channel index 1.
std::string FourChannelBackup(int rounds) {
  std::string j = R"({"model": "0x10004", "standard": "ntsc", "name": "CAM", "start": [2024,5,6,7,8,9],
    "parts": [{"ext": ".RQZ", "records": [)";
  for (int i = 0; i < rounds * 4; ++i)
    j += std::string(i ? "," : "") + R"({"kind": "plain", "channel": )" + std::to_string(i % 4) + "}";
  return j + "]}]}";
}

// Fixture for exports driven through the real view and panel. StartExport leaves an export running
// with frames already in the AVI; a test then ends it in its own way and checks the panel, the log
// and the file.
class ViewExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveWriterTools() || !plat::testing::HaveTool("ffprobe"))
      GTEST_SKIP() << "python3, opj_compress or ffprobe is not installed";
    WriteFixtureFolder(tmp / "prog");
    // Folders the player asks to open are recorded in opened, and the player is told that it
    // worked.
    plat::SetOpenFolderHandler([this](const fs::path& f) {
      opened.push_back(f);
      return true;
    });
  }
  // The handler captures this, so it must be removed before the fixture is destroyed.
  void TearDown() override { plat::SetOpenFolderHandler({}); }
  // Sends the click as a button would, then drains the message queue so that work posted by the
  // handler is done before the caller checks anything.
  void Command(plat::Window& w, int id) {
    w.SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(unsigned(id), plat::BN_CLICKED));
    plat::testing::PumpUntilIdle();
  }
  // Looks the panel up by type among the view's children on each call. It gives null when there is
  // none; a closed panel is still found, only hidden.
  CAviBackupDlg* Panel() {
    for (plat::Window* w : p.view->Children())
      if (auto* panel = dynamic_cast<CAviBackupDlg*>(w)) return panel;
    return nullptr;
  }
  // Opens the backup, the panel, and starts an export of channel index 1.
  void StartExport(const std::string& backup = FourChannelBackup(150), bool group = false) {
    const auto b = WriteBackup(tmp / "bk", backup);
    ASSERT_TRUE(b.ok);
    // The group backup is opened in the running view, the other one through a quoted path on the
    // command line, so both ways of opening are exercised.
    if (group) {
      ASSERT_TRUE(p.Start(tmp / "prog"));
      p.view->OpenChosenFile(b.parts[0].path.string());
    } else {
      ASSERT_TRUE(p.Start(tmp / "prog", {"\"" + b.parts[0].path.string() + "\""}));
    }
    // The open shows the first picture and pauses; the export starts from there.
    if (group)
      ASSERT_TRUE(plat::PumpMessagesUntil(
          [&] {
            // Both conditions are needed: the group engine is in place, and the state button of
            // the fourth channel has been enabled.
            return dynamic_cast<player::GroupBackupEngine*>(p.view->Engine()) &&
                   p.view->Button(IDC_STATE_FIRST + 3).IsSkinEnabled();
          },
          20000));
    else
      ASSERT_TRUE(plat::PumpMessagesUntil([&] { return p.view->Controls().playState.load() == kPlayPause; }, 20000));
    Command(*p.view, IDC_BACKUP);
    ASSERT_TRUE(Panel());
    EXPECT_TRUE(Panel()->IsWindowVisible());
    EXPECT_TRUE(p.view->IsExportRunning());
    EXPECT_FALSE(p.view->m_btnOpen.IsSkinEnabled());
    // The channel has to be selected before the start button is pressed. Index 1 is shown as
    // channel 02, which is also the number in the file names.
    Panel()->ChannelList()->SetCurSel(1);
    Command(*Panel(), kPanelStartButton);
    ASSERT_FALSE(Panel()->IsIdle());
    ASSERT_TRUE(plat::PumpMessagesUntil(
        [&] {
          // The file may not exist yet. file_size then returns the largest possible value, which
          // would pass the size comparison, so ec must be checked as well, and after the call that
          // sets it.
          std::error_code ec;
          return fs::file_size(avi, ec) > 20000 && !ec;
        },
        20000));
  }
  // The export's frame count, size and the colour at the centre of its
  // first frame, as ffmpeg reads the file.
  std::string Probe() {
    // With -count_frames ffprobe decodes the stream and counts what it gets, instead of relying on
    // a number stored in the file.
    return mediatest::RunTool(
        "ffprobe -v error -count_frames -show_entries stream=nb_read_frames,width,height "
        "-of default=nw=1 " +
        mediatest::Quote(avi));
  }
  std::array<int, 3> FirstFrameCentre() {
    const std::string px = mediatest::RunTool("ffmpeg -nostdin -v error -i " + mediatest::Quote(avi) +
                                              " -frames:v 1 -vf crop=2:2:180:100 -f rawvideo -pix_fmt rgb24 -");
    // Four pixels of three bytes make 12; any other length means that no frame was read. The -1
    // values then fail Near for the colours used here. The cast to an unsigned byte keeps values
    // such as 180 from turning negative where char is signed.
    if (px.size() != 12) return {-1, -1, -1};
    return {std::uint8_t(px[0]), std::uint8_t(px[1]), std::uint8_t(px[2])};
  }
  // JPEG compression changes colours slightly, so each component may differ by up to 30: 40
  // matches 70 but not 71.
  static bool Near(std::array<int, 3> a, std::array<int, 3> b) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(a[std::size_t(k)] - b[std::size_t(k)]) > 30) return false;
    return true;
  }
  // Binary mode keeps the "\r\n" line ends the tests search for. A missing log reads as an empty
  // string, so those searches fail.
  std::string Log() {
    std::ifstream in(tmp / "prog" / "avi" / "02_Capture.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // tmp is declared before avi, whose initializer uses it, and before p, so the player is
  // destroyed while its folder still exists.
  plat::testing::TempFolder tmp{"ardeny_export"};
  fs::path avi = tmp / "prog" / "avi" / "02_Capture.avi";
  // Message boxes are recorded and answered with No, so none of them waits for a user.
  plat::testing::MessageBoxRecorder boxes{plat::IDNO};
  std::vector<fs::path> opened;
  PlayerUnderTest p;
};

TEST_F(ViewExport, PausedPlaybackStopsTheExportWithItsLogAndOpensTheAviFolder) {
  StartExport();
  p.view->SetPlayState(kPlayPause);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(Panel()->IsIdle());
  // Comparing the whole list also proves that the folder was opened exactly once.
  EXPECT_EQ(opened, std::vector<fs::path>{tmp / "prog" / "avi"});
  EXPECT_NE(Log().find("CHANNEL      : 02 \r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("RECORD SIZE  : 360 * 240 Pixel"), std::string::npos);
  const std::string probe = mediatest::RunTool(
      "ffprobe -v error -show_entries stream=codec_name,width,height "
      "-of default=nw=1 " +
      mediatest::Quote(avi));
  EXPECT_EQ(probe, "codec_name=mjpeg\nwidth=360\nheight=240\n");
  // The backup button closes the panel.
  Command(*p.view, IDC_BACKUP);
  EXPECT_FALSE(p.view->IsExportRunning());
  EXPECT_FALSE(Panel()->IsWindowVisible());
  EXPECT_TRUE(p.view->m_btnOpen.IsSkinEnabled());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ViewExport, AGroupBackupExportsItsChannelAtTheExportSizeWithTheGroupsTimes) {
  if (!HaveGroupWriterTools()) GTEST_SKIP() << "python3 or cjpeg missing";
  StartExport(R"({"format": "group", "start": [2024,1,2,3,4,5],
                  "groups": [{"repeat": 400, "colors": [[200,40,40],[40,180,40],[40,60,200],[200,180,30]]}]})",
              true);
  // Exporting has switched the view to a single tile that shows the exported channel.
  EXPECT_EQ(p.view->Controls().layout.load(), 1);
  EXPECT_EQ(p.view->Controls().pageStart.load(), 1);
  Command(*Panel(), kPanelStopButton);
  EXPECT_TRUE(Panel()->IsIdle());
  const std::string probe = Probe();
  EXPECT_NE(probe.find("width=360\nheight=240\n"), std::string::npos) << probe;
  EXPECT_EQ(probe.find("nb_read_frames=0\n"), std::string::npos) << probe;
  // {40, 180, 40} is the second colour of the group, the one for channel index 1. Another
  // channel's picture would be too far from it to pass.
  EXPECT_TRUE(Near(FirstFrameCentre(), {40, 180, 40}));
  // The groups' own times, one second apart from the first.
  EXPECT_EQ(Log().substr(0, 26), "RECORD START : 2024/01/02 ") << Log();
  EXPECT_EQ(Log().find("0000/00/00"), std::string::npos) << Log();
  EXPECT_NE(Log().find("CHANNEL      : 02 \r\n"), std::string::npos) << Log();
}

TEST_F(ViewExport, TheRightChannelOfAPairPictureExportsItsOwnHalf) {
  std::string j = R"({"model": "0x10004", "standard": "ntsc", "start": [2024,5,6,7,8,9], "parts": [{"ext": ".RQZ",
    "records": [{"kind": "pair", "channel": 0, "repeat": 400, "colors": [[200,40,40],[40,180,40]]}]}]})";
  StartExport(j);
  Command(*Panel(), kPanelStopButton);
  const std::string probe = Probe();
  EXPECT_NE(probe.find("width=360\nheight=240\n"), std::string::npos) << probe;
  // The pair record starts at channel 0, so channel index 1 owns the second colour. Taking the
  // wrong half would give {200, 40, 40}, 160 away in red.
  EXPECT_TRUE(Near(FirstFrameCentre(), {40, 180, 40}));
}

// The disk fills up during an export: files of this process cannot grow
// past a limit set once the export runs (writes past it fail as on a full
// disk; the signal that would end the process is ignored).
class ViewExportOnAFullDisk : public ViewExport {
 protected:
  // The old limit and signal action are saved because both apply to the whole process and would
  // otherwise reach later tests. This also runs after the base class has skipped, so TearDown has
  // valid values to restore.
  void SetUp() override {
    ViewExport::SetUp();
    ::getrlimit(RLIMIT_FSIZE, &saved);
    oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldSignal);
    ViewExport::TearDown();
  }
  void FillDiskAt(std::uintmax_t bytes) {
    rlimit l = saved;
    // Only the soft limit is lowered. The hard limit stays, so TearDown may raise the soft one
    // again without special rights.
    l.rlim_cur = rlim_t(bytes);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
  }
  rlimit saved{};
  sighandler_t oldSignal = SIG_DFL;
};

TEST_F(ViewExportOnAFullDisk, TheStopSaysSoAndLeavesTheFramesWrittenReadable) {
  StartExport();
  // The limit leaves room for 30000 more bytes and is set only now, when the program folder and
  // the backup have already been written.
  const std::uintmax_t full = fs::file_size(avi) + 30000;
  FillDiskAt(full);
  // Playback goes on until a frame no longer fits: the failed write fills the disk.
  ASSERT_TRUE(plat::PumpMessagesUntil([&] { return fs::file_size(avi) >= full; }, 20000));
  Command(*Panel(), kPanelStopButton);
  EXPECT_TRUE(Panel()->IsIdle());
  // Exactly one message is expected for the failed export. ASSERT ends the test here otherwise,
  // before Calls()[0] is read.
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "ERROR : WriteAVIFile.");
  // The limit applies to each file separately, so the short log can still be written after the AVI
  // has reached it.
  EXPECT_NE(Log().find("CHANNEL      : 02 \r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("ERROR"), std::string::npos) << Log();
  EXPECT_LE(fs::file_size(avi), full);
  // Every frame the file holds decodes, with nothing broken at its end.
  int status = 0;
  // ffmpeg decodes the whole file and discards the result. Its messages go to the captured output
  // through 2>&1, so an empty string means it reported no error.
  const std::string errors =
      mediatest::RunTool("ffmpeg -nostdin -v error -i " + mediatest::Quote(avi) + " -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(Probe().find("nb_read_frames=0\n"), std::string::npos) << Probe();
}

TEST_F(ViewExport, LeavingTheProgramDuringAnExportCompletesTheFileAndItsLog) {
  StartExport();
  // The view is destroyed with neither stop nor pause first, so the destruction itself has to
  // finish the AVI and write the log.
  p.view->Destroy();
  EXPECT_EQ(Log().substr(0, 15), "RECORD START : ");
  int status = 0;
  mediatest::RunTool("ffmpeg -nostdin -v error -i " + mediatest::Quote(avi) + " -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
}

TEST_F(ViewExport, EditWithoutABackupSaysSoAndKeepsTheMainWindow) {
  ASSERT_TRUE(p.Start(tmp / "prog"));
  Command(*p.view, IDC_EDIT);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  // No backup is open here, so the command ends in one message. Its text is compared to the
  // letter, trailing blanks included.
  EXPECT_EQ(boxes.Calls()[0].text, "Can not command. It need pictuer for save.  ");
  EXPECT_EQ(boxes.Calls()[0].caption, "backup");
  EXPECT_TRUE(p.frame->IsWindowVisible());
}

}  // namespace

namespace {
TEST_F(ViewExport, ThePauseButtonStopsTheExportWithItsLog) {
  StartExport();
  // Same ending as with SetPlayState, but reached through the pause button's command, so the
  // button's path to the export is covered too.
  Command(*p.view, IDC_NG_PAUSE);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(Panel()->IsIdle());
  EXPECT_NE(Log().find("CHANNEL      : 02 \r\n"), std::string::npos) << Log();
}
}  // namespace
