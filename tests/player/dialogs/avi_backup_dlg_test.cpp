#include "player/dialogs/avi_backup_dlg.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/open_folder.h"
#include "platform/testing/testing.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
namespace pt = plat::testing;

class FakeHost : public ExportPanelHost {
 public:
  BackupSettings settings{0, 0, 4, 0, 0};
  std::vector<int> commands;
  bool startResult = true;
  bool OnAviExport(AviExportCommand c) override {
    commands.push_back(int(c));
    return c != AviExportCommand::kStart || startResult;
  }
  BackupSettings Settings() const override { return settings; }
  void SetSettings(const BackupSettings& s) override { settings = s; }
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(ini_) << "[BACKUP POS]\r\nPOS_BACKUP_START=<10><40><30><20>\r\nPOS_BACKUP_STOP=<50><40><30><20>\r\n"
                           "POS_BACKUP_CHANNEL=<10><10><40><20>\r\n";
    owner_.Create(nullptr, plat::Rect{0, 0, 300, 200}, plat::WS_POPUP | plat::WS_VISIBLE);
    panel_ = std::make_unique<CAviBackupDlg>(dir_.Path(), ini_);  // reads res.ini as it is made
    ASSERT_TRUE(panel_->CreatePanel(&owner_, host_));
    plat::SetOpenFolderHandler([this](const fs::path& p) {
      opened_.push_back(p);
      return true;
    });
  }
  void TearDown() override { plat::SetOpenFolderHandler({}); }
  // A click as the user makes it, on the button's centre.
  void Click(kit::CSkinButton& b) {
    const plat::Rect r = b.GetClientRect();
    pt::Mouse(b, plat::WM_LBUTTONDOWN, {r.Width() / 2, r.Height() / 2});
    pt::Mouse(b, plat::WM_LBUTTONUP, {r.Width() / 2, r.Height() / 2});
    pt::PumpUntilIdle();
  }
  std::vector<std::string> Entries(plat::ComboBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetLBText(i));
    return out;
  }
  bool ListsEnabled() {
    return panel_->ChannelList()->IsWindowEnabled() && panel_->RateList()->IsWindowEnabled() &&
           panel_->SizeList()->IsWindowEnabled();
  }
  pt::TempFolder dir_{"panel"};
  fs::path ini_ = dir_ / "res.ini";
  plat::Window owner_;
  FakeHost host_;
  std::unique_ptr<CAviBackupDlg> panel_;
  std::vector<fs::path> opened_;
};

TEST_F(PanelTest, SetupFillsTheChannelListByTheChannelCount) {
  struct Case {
    int count;
    std::vector<std::string> entries;
  } cases[] = {{1, {"1"}}, {4, {"1", "2", "3", "4"}}, {5, {}}, {0, {}}};
  for (const Case& c : cases) {
    host_.settings.channelCount = std::uint8_t(c.count);
    panel_->Setup();
    EXPECT_EQ(Entries(panel_->ChannelList()), c.entries) << c.count;
  }
  host_.settings.channelCount = 16;
  panel_->Setup();
  EXPECT_EQ(panel_->ChannelList()->GetCount(), 16);
  EXPECT_EQ(panel_->ChannelList()->GetCurSel(), 0);
  EXPECT_EQ(panel_->RateList()->GetLBText(panel_->RateList()->GetCurSel()), "10");
  EXPECT_EQ(panel_->SizeList()->GetLBText(panel_->SizeList()->GetCurSel()), "360 * 240");
  EXPECT_EQ(panel_->RateList()->GetCount(), 60);
  EXPECT_EQ(panel_->ChannelList()->GetWindowRect().Width(), 40);
  EXPECT_TRUE(panel_->IsIdle());
  EXPECT_TRUE(panel_->StartButton().IsSkinEnabled());
  EXPECT_FALSE(panel_->StopButton().IsSkinEnabled());
}

TEST_F(PanelTest, StartFillsTheSettingsAndStopOpensTheAviFolder) {
  panel_->Setup();
  panel_->ChannelList()->SetCurSel(3);
  panel_->RateList()->SetCurSel(14);
  panel_->SizeList()->SetCurSel(1);
  Click(panel_->StartButton());
  EXPECT_EQ(host_.commands, std::vector<int>{100});
  EXPECT_EQ(host_.settings, (BackupSettings{15, 3, 4, 720, 480}));
  EXPECT_FALSE(panel_->IsIdle());
  EXPECT_FALSE(ListsEnabled());
  EXPECT_FALSE(panel_->StartButton().IsSkinEnabled());
  EXPECT_TRUE(panel_->StopButton().IsSkinEnabled());
  Click(panel_->StopButton());
  EXPECT_EQ(host_.commands, (std::vector<int>{100, 200}));
  EXPECT_EQ(opened_, std::vector<fs::path>{dir_ / "avi"});
  EXPECT_TRUE(panel_->IsIdle());
  EXPECT_TRUE(ListsEnabled());
  // A stop while idle sends nothing and opens nothing.
  panel_->Stop();
  EXPECT_EQ(host_.commands.size(), 2u);
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(PanelTest, AStartTheViewRefusesLeavesThePanelIdle) {
  panel_->Setup();
  host_.startResult = false;
  Click(panel_->StartButton());
  EXPECT_EQ(host_.commands, std::vector<int>{100});
  EXPECT_TRUE(panel_->IsIdle());
  EXPECT_TRUE(ListsEnabled());
  EXPECT_TRUE(panel_->StartButton().IsSkinEnabled());
  EXPECT_FALSE(panel_->StopButton().IsSkinEnabled());
}

TEST_F(PanelTest, ChoosingAChannelTellsTheView) {
  panel_->Setup();
  panel_->ChannelList()->Choose(2);
  pt::PumpUntilIdle();
  EXPECT_EQ(host_.settings.channel, 2);
  EXPECT_EQ(host_.commands, std::vector<int>{400});
}

}  // namespace
