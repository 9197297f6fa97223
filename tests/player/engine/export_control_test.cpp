/*
 * Drives the export controller against a fake view and a real temporary folder, then checks the
 * calls the view got, the button skins and the files on disk. The fixture makes the avi folder and
 * chooses channel index 2 of 4; a test then sends start, stop or channel-change commands. Calls
 * pile up in the view in the order they arrive, so a test that compares one step at a time clears
 * them first. Files stay in the folder until the test ends, and the numbering of repeated exports
 * depends on that.
 */
#include "player/engine/export_control.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/testing/testing.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
using plat::testing::TempFolder;

TEST(ExportButtons, AreAllOffWhileExportingAndFollowTheChannelAfter) {
  const std::vector<SkinSwitch> during = ExportButtonSkins(true, 2, 4);
  ASSERT_EQ(during.size(), 22u);
  for (const SkinSwitch& s : during) EXPECT_FALSE(s.enabled) << s.id;
  // Previous goes off at index 0 and next at the last index, 3 of 4 or 15 of 16. A single channel
  // is both first and last, so both go off.
  struct Case {
    int channel, count;
    bool prev, next;
  } cases[] = {
      {0, 4, false, true}, {3, 4, true, false}, {1, 4, true, true}, {0, 1, false, false}, {15, 16, true, false}};
  for (const Case& c : cases) {
    const std::vector<SkinSwitch> after = ExportButtonSkins(false, c.channel, c.count);
    ASSERT_EQ(after.size(), 22u);
    for (const SkinSwitch& s : after) {
      if (s.id == kPrevPageButton)
        EXPECT_EQ(s.enabled, c.prev) << c.channel;
      else if (s.id == kNextPageButton)
        EXPECT_EQ(s.enabled, c.next) << c.channel;
      else
        EXPECT_TRUE(s.enabled) << s.id;
    }
  }
}

// The file number is the channel index plus one in two digits: index 2 gives 03, index 15 gives
// 16. The dot in ardeny.1 must survive, so the folder name may not be cut as if it had an
// extension.
TEST(ExportPaths, StartInTheAviFolderNamedByChannel) {
  EXPECT_EQ(FirstAviPath("/opt/ardeny.1", 2), fs::path("/opt/ardeny.1/avi/03_Capture.avi"));
  EXPECT_EQ(FirstAviPath("/opt/ardeny", 15), fs::path("/opt/ardeny/avi/16_Capture.avi"));
}

// The view as the controller sees it: every call noted.
class FakeView : public ExportViewPort {
 public:
  fs::path folder;
  bool group = false;
  // A fixed time, so that the first line of a log can be compared as text.
  RecordTime firstChannelTime{2006, 8, 29, 17, 5, 12};
  std::vector<std::string> calls;
  // Keeps the last state set for an id; unlike calls, it says nothing about when the state was
  // set.
  std::map<int, bool> skins;

  fs::path ProgramFolder() const override { return folder; }
  RecordTime FirstChannelTime() const override { return firstChannelTime; }
  bool ExportsShownChannel() const override { return group; }
  void SelectChannel(int c) override { calls.push_back("select " + std::to_string(c)); }
  void SetSkinEnabled(int id, bool on) override { skins[id] = on; }
  void SetBackupButtonState(int s) override { calls.push_back("backup button " + std::to_string(s)); }
  void Pause() override { calls.push_back("pause"); }
  void Play() override { calls.push_back("play"); }
  void ClosePanel() override { calls.push_back("close panel"); }
  void ShowError(const std::string& t) override { calls.push_back("error " + t); }
};

class ExportControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.folder = dir_.Path();
    fs::create_directory(dir_ / "avi");
    // Frame rate 10, channel index 2 of 4 channels, pictures of 360 by 240.
    control_.SetSettings({10, 2, 4, 360, 240});
  }
  // A log that does not exist reads as an empty string, so the comparison fails instead of
  // throwing. Binary mode keeps the \r\n line ends as written.
  std::string Log(const char* name) {
    std::ifstream in(dir_ / "avi" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  TempFolder dir_{"export.control"};  // a dot in the program folder's name
  FakeView view_;
  // Holds a reference to view_, so it must stay declared after it: built later, destroyed earlier.
  ExportController control_{view_};
};

TEST_F(ExportControlTest, EachExportOfAChannelGetsItsOwnFileAndLog) {
  const char* names[] = {"03_Capture", "03_Capture(01)", "03_Capture(02)"};
  // The rounds depend on each other: the files of one round are what push the next to (01) and
  // then (02).
  for (const char* name : names) {
    view_.calls.clear();
    ASSERT_TRUE(control_.OnAviExport(AviExportCommand::kStart)) << name;
    // The whole list is compared, so the order counts too: the button state changes first, the
    // channel is selected next, and playback starts last.
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"backup button 3", "select 2", "play"}));
    EXPECT_TRUE(control_.Export().Running());
    EXPECT_EQ(control_.Export().Path(), dir_ / "avi" / (std::string(name) + ".avi"));
    for (const auto& [id, on] : view_.skins) EXPECT_FALSE(on) << id;
    view_.calls.clear();
    control_.OnAviExport(AviExportCommand::kStop);
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"backup button 0", "pause"}));
    EXPECT_FALSE(control_.Export().Running());
    EXPECT_TRUE(view_.skins[kPrevPageButton]);  // channel index 2 of 4
    EXPECT_TRUE(view_.skins[kNextPageButton]);
    EXPECT_TRUE(view_.skins[kChannelButtonFirst]);
    // The 37 characters are 15 of label, 19 of date and time, and 3 for the space and \r\n. No
    // picture was written here, so the start time is the one the view gave.
    EXPECT_EQ(Log((std::string(name) + ".log").c_str()).substr(0, 37), "RECORD START : 2006/08/29 17:05:12 \r\n");
  }
}

TEST_F(ExportControlTest, AFileThatCannotBeMadeShowsAnErrorAndStaysIdle) {
  // This remove takes a folder only when it is empty, which holds because no export has run yet.
  fs::remove(dir_ / "avi");  // the folder is gone
  EXPECT_FALSE(control_.OnAviExport(AviExportCommand::kStart));
  // There is no "select" in the list: the failure comes before a channel is chosen, and the panel
  // is closed.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"backup button 3", "error ERROR : CreateAVIFile.", "close panel"}));
  EXPECT_FALSE(control_.Export().Running());

  // The name can be made but the file not opened (a name the writer cannot
  // open): the panel stays open and idle, the buttons come back, nothing is left.
  fs::create_directory(dir_ / "avi");
  view_.calls.clear();
  // Passes its calls on to the fake view, so view_.calls still holds one list in order.
  // SelectChannel is where it interferes, since that call falls between naming and opening.
  struct Refuser : ExportViewPort {
    FakeView& v;
    explicit Refuser(FakeView& f) : v(f) {}
    fs::path ProgramFolder() const override { return v.folder; }
    RecordTime FirstChannelTime() const override { return {}; }
    bool ExportsShownChannel() const override { return false; }
    void SelectChannel(int c) override {
      v.SelectChannel(c);
      // The file vanishes between its naming and its opening.
      fs::remove_all(v.folder / "avi");
    }
    void SetSkinEnabled(int id, bool on) override { v.SetSkinEnabled(id, on); }
    void SetBackupButtonState(int s) override { v.SetBackupButtonState(s); }
    void Pause() override { v.Pause(); }
    void Play() override { v.Play(); }
    void ClosePanel() override { v.ClosePanel(); }
    void ShowError(const std::string& t) override { v.ShowError(t); }
  } refuser(view_);
  ExportController control(refuser);
  control.SetSettings({10, 2, 4, 360, 240});
  EXPECT_FALSE(control.OnAviExport(AviExportCommand::kStart));
  // Unlike the failure above, the channel was already selected, so the button state returns to 0
  // before the error is shown, and "close panel" is missing.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"backup button 3", "select 2", "backup button 0",
                                                   "error ERROR : CreateAVIFile."}));
  EXPECT_FALSE(control.Export().Running());
  for (const int id : {kChannelButtonFirst, kDivisionButtonFirst, kNextPageButton}) EXPECT_TRUE(view_.skins[id]) << id;
}

// Whole paths: a deep program folder exports as any other.
TEST_F(ExportControlTest, APathOfAnyLengthExports) {
  // Each folder name stays at 120 characters, while the whole path to the file passes 260.
  const fs::path deep = dir_ / std::string(120, 'd') / std::string(120, 'e');
  fs::create_directories(deep / "avi");
  // Changed after the controller was built, which works because the folder is asked of the view
  // when an export starts.
  view_.folder = deep;
  ASSERT_TRUE(control_.OnAviExport(AviExportCommand::kStart));
  EXPECT_EQ(control_.Export().Path(), deep / "avi" / "03_Capture.avi");
  control_.OnAviExport(AviExportCommand::kStop);
  EXPECT_TRUE(fs::exists(deep / "avi" / "03_Capture.log"));
}

TEST_F(ExportControlTest, AChannelChangeSelectsTheChannelOnlyForGroupBackups) {
  control_.SetSettings({10, 1, 4, 360, 240});
  control_.OnAviExport(AviExportCommand::kChannelChanged);
  EXPECT_TRUE(view_.calls.empty());
  view_.group = true;
  control_.OnAviExport(AviExportCommand::kChannelChanged);
  EXPECT_EQ(view_.calls, std::vector<std::string>{"select 1"});
  // A number that is no known command is answered with false.
  EXPECT_FALSE(control_.OnAviExport(AviExportCommand(300)));
}

TEST_F(ExportControlTest, ShutDownCompletesARunningExport) {
  ASSERT_TRUE(control_.OnAviExport(AviExportCommand::kStart));
  // No stop command is sent: Shutdown alone has to end the export and leave a readable log.
  control_.Shutdown();
  EXPECT_FALSE(control_.Export().Running());
  EXPECT_EQ(Log("03_Capture.log").substr(0, 37), "RECORD START : 2006/08/29 17:05:12 \r\n");
}

}  // namespace
