// The export panel and the editor wired into the view, on a written backup:
// a whole export from the backup button to the pause that stops it, the
// export stopped when the program ends, and the edit command's refusal.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/open_folder.h"
#include "platform/testing/testing.h"
#include "player/avi_backup_dlg.h"
#include "player/player_view.h"
#include "tests/platform/media/media_test_util.h"
#include "tests/player/backup_writer_peer.h"
#include "tests/player/player_view_fixture.h"

using namespace player;
using namespace playertest;

namespace {

namespace fs = std::filesystem;

// The channels cycle through 0 to 3, so rounds = 150 gives 600 records, 150 for each channel. The
// comma goes before each record but the first, which keeps the JSON valid.
std::string FourChannelBackup(int rounds) {
  std::string j = R"({"model": "0x10004", "standard": "ntsc", "name": "CAM", "start": [2024,5,6,7,8,9],
    "parts": [{"ext": ".RQZ", "records": [)";
  for (int i = 0; i < rounds * 4; ++i) j += std::string(i ? "," : "") + R"({"kind": "plain", "channel": )" +
                                            std::to_string(i % 4) + "}";
  return j + "]}]}";
}

class ViewExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveWriterTools() || !plat::testing::HaveTool("ffprobe"))
      GTEST_SKIP() << "python3, opj_compress or ffprobe is not installed";
    WriteFixtureFolder(tmp / "prog");
    // The handler records the folder instead of opening it on the desktop. It captures this, so
    // TearDown has to replace it before the fixture is destroyed; googletest runs TearDown even
    // when SetUp skips.
    plat::SetOpenFolderHandler([this](const fs::path& f) {
      opened.push_back(f);
      return true;
    });
  }
  void TearDown() override { plat::SetOpenFolderHandler({}); }
  void Command(plat::Window& w, int id) {
    w.SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(unsigned(id), plat::BN_CLICKED));
    plat::testing::PumpUntilIdle();
  }
  // Finds the panel by its type among the view's children, or gives null if there is none. A
  // closed panel is still expected here, since a test asks it for its visibility afterwards.
  CAviBackupDlg* Panel() {
    for (plat::Window* w : p.view->Children())
      if (auto* panel = dynamic_cast<CAviBackupDlg*>(w)) return panel;
    return nullptr;
  }
  // Opens the backup, the panel, and starts an export of channel index 1.
  void StartExport() {
    const auto b = WriteBackup(tmp / "bk", FourChannelBackup(150));
    ASSERT_TRUE(b.ok);
    ASSERT_TRUE(p.Start(tmp / "prog", {"\"" + b.parts[0].path.string() + "\""}));
    // The open shows the first group and pauses; the export starts from there.
    ASSERT_TRUE(plat::PumpMessagesUntil([&] { return p.view->Controls().playState.load() == kPlayPause; }, 20000));
    Command(*p.view, IDC_BACKUP);
    ASSERT_TRUE(Panel());
    EXPECT_TRUE(Panel()->IsWindowVisible());
    // This holds before the start button is pressed: it tells that the panel is open, not that a
    // file is being written. The open button is disabled meanwhile.
    EXPECT_TRUE(p.view->IsExportRunning());
    EXPECT_FALSE(p.view->m_btnOpen.IsSkinEnabled());
    // Index 1 is the second channel, which the file name and the log write as 02.
    Panel()->ChannelList()->SetCurSel(1);
    Command(*Panel(), kPanelStartButton);
    ASSERT_FALSE(Panel()->IsIdle());
    // Waits until the file has some data, so the tests stop an export that is under way. On error
    // file_size gives the largest value of its type, which would pass the size check, so ec must
    // be tested too while the file does not exist yet.
    ASSERT_TRUE(plat::PumpMessagesUntil(
        [&] {
          std::error_code ec;
          return fs::file_size(avi, ec) > 20000 && !ec;
        },
        20000));
  }
  // Binary mode keeps the \r\n that the tests look for. A log that cannot be opened gives an empty
  // string.
  std::string Log() {
    std::ifstream in(tmp / "prog" / "avi" / "02_Capture.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Order matters: avi is built from tmp, and p comes last so that the player is destroyed while
  // the folder and the message box recorder still exist.
  plat::testing::TempFolder tmp{"ardeny_export"};
  fs::path avi = tmp / "prog" / "avi" / "02_Capture.avi";
  plat::testing::MessageBoxRecorder boxes{plat::IDNO};
  std::vector<fs::path> opened;
  PlayerUnderTest p;
};

TEST_F(ViewExport, PausedPlaybackStopsTheExportWithItsLogAndOpensTheAviFolder) {
  StartExport();
  p.view->SetPlayState(kPlayPause);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(Panel()->IsIdle());
  EXPECT_EQ(opened, std::vector<fs::path>{tmp / "prog" / "avi"});
  EXPECT_NE(Log().find("CHANNEL      : 02 \r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("RECORD SIZE  : 360 * 240 Pixel"), std::string::npos);
  const std::string probe = mediatest::RunTool("ffprobe -v error -show_entries stream=codec_name,width,height "
                                               "-of default=nw=1 " + mediatest::Quote(avi));
  EXPECT_EQ(probe, "codec_name=mjpeg\nwidth=360\nheight=240\n");
  // The backup button closes the panel.
  Command(*p.view, IDC_BACKUP);
  EXPECT_FALSE(p.view->IsExportRunning());
  EXPECT_FALSE(Panel()->IsWindowVisible());
  EXPECT_TRUE(p.view->m_btnOpen.IsSkinEnabled());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ViewExport, LeavingTheProgramDuringAnExportCompletesTheFileAndItsLog) {
  StartExport();
  p.view->Destroy();
  EXPECT_EQ(Log().substr(0, 15), "RECORD START : ");
  int status = 0;
  // Decodes the file and throws the frames away; the exit status tells whether ffmpeg could open
  // it and run through it.
  mediatest::RunTool("ffmpeg -nostdin -v error -i " + mediatest::Quote(avi) + " -f null - 2>&1", &status);
  EXPECT_EQ(status, 0);
}

TEST_F(ViewExport, EditWithoutABackupSaysSoAndKeepsTheMainWindow) {
  ASSERT_TRUE(p.Start(tmp / "prog"));
  Command(*p.view, IDC_EDIT);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can not command. It need pictuer for save.  ");
  EXPECT_EQ(boxes.Calls()[0].caption, "backup");
  EXPECT_TRUE(p.frame->IsWindowVisible());
}

}  // namespace

namespace {
TEST_F(ViewExport, ThePauseButtonStopsTheExportWithItsLog) {
  StartExport();
  Command(*p.view, IDC_NG_PAUSE);
  plat::testing::PumpUntilIdle();
  EXPECT_TRUE(Panel()->IsIdle());
  EXPECT_NE(Log().find("CHANNEL      : 02 \r\n"), std::string::npos) << Log();
}
}  // namespace
