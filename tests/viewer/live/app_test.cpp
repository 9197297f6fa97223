/*
 * Exercises the live program's start and exit, the bare main frame, its centred placement and the
 * about box. The folder cases write their INI files before they build the object that reads them,
 * and some leave a file out to check what happens without it. Message boxes go to a recorder, so
 * their number and texts can be checked. The about box is modal, so a hook collects its texts
 * while it is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/instance.h"
#include "platform/core/paths.h"
#include "platform/testing/testing.h"
#include "viewer/common/about_dialog.h"
#include "viewer/live/corvane_app.h"
#include "viewer/live/main_frame.h"

using namespace viewer;

namespace fs = std::filesystem;

namespace {

// A program folder of its own, with the INI files a case writes.
class AppFolder : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "ini"); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "ini" / name) << text; }
  plat::testing::TempFolder tmp_{"corvane_app"};
  const fs::path dir_ = tmp_.Path();
  // Members are built in this order and destroyed in reverse: dir_ needs the path of tmp_,
  // program_ needs dir_, and program_ is gone before tmp_.
  plat::testing::ScopedProgramFolder program_{dir_};
};

TEST_F(AppFolder, SecondInstanceIsRefusedWithTheLanguageTexts) {
  // The test takes the lock itself, so the app in this same process is the second instance. The
  // lock lives to the end of the test and covers both rounds.
  plat::InstanceLock first(kProgramTitle);
  ASSERT_TRUE(first.IsFirst());
  {
    plat::testing::MessageBoxRecorder boxes;
    CCorvaneApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainFrame(), nullptr);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Another instance of this program exists");
    EXPECT_EQ(boxes.Calls()[0].caption, "ERROR");
    EXPECT_EQ(boxes.Calls()[0].owner, nullptr);
    EXPECT_EQ(boxes.Calls()[0].type & plat::MB_ICONERROR, plat::MB_ICONERROR);
  }
  Write("lang.ini", "[ERR_MSG]\r\nMSG_019=Already running\r\nMSG_020=Oops\r\n");
  plat::testing::MessageBoxRecorder boxes;
  CCorvaneApp app;
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Already running");
  EXPECT_EQ(boxes.Calls()[0].caption, "Oops");
}

TEST_F(AppFolder, FirstInstanceOpensTheFrameAtTheSkinSize) {
  Write("res.ini", "[MAIN POS]\r\nPOS_LIVE_SKIN=<0><0><640><400>\r\n");
  Write(".opt.ini.tmp999999999_0", "[SETTING]\r\n");
  plat::testing::MessageBoxRecorder boxes;
  CCorvaneApp app;
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_NE(app.MainFrame(), nullptr);
  plat::testing::PumpUntilIdle();
  EXPECT_EQ(app.MainFrame()->GetWindowRect().Width(), 640);
  EXPECT_EQ(app.MainFrame()->GetWindowRect().Height(), 400);
  EXPECT_EQ(app.MainFrame()->GetStyle() & kMainFrameStyle, kMainFrameStyle);
  EXPECT_EQ(app.MainFrame()->GetWindowText(), "Corvane");
  // The side file of a write killed part-way in an earlier run went at the start.
  EXPECT_FALSE(fs::exists(dir_ / "ini" / ".opt.ini.tmp999999999_0"));
  EXPECT_TRUE(fs::exists(dir_ / "ini" / "res.ini"));
  // The instance is held until the exit.
  EXPECT_FALSE(plat::InstanceLock(kProgramTitle).IsFirst());
  app.ExitInstance();
  // ExitInstance has to give the instance up, because app itself lives on to the end of the test.
  EXPECT_TRUE(plat::InstanceLock(kProgramTitle).IsFirst());
}

TEST_F(AppFolder, FrameWithoutSkinIsEmpty) {
  // The recorder must exist before the frame, whose constructor already reports the missing
  // res.ini.
  plat::testing::MessageBoxRecorder boxes;
  CMainFrame frame;
  EXPECT_EQ(frame.m_nSkinWidth, 0);
  EXPECT_EQ(frame.m_nSkinHeight, 0);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text,
            "Can't open file for reading :\n" + (dir_ / "ini" / "res.ini").string() + "\n(the file does not exist)");
}

TEST(MainFrame, CentredByTheMaximumTrackingSize) {
  // Half of the space left over goes before the window: (1036 - 800) / 2 = 118 and (780 - 600) / 2
  // = 90. A window of size zero lands on the centre, 518, 390.
  EXPECT_EQ(CentredPlacement({1036, 780}, 800, 600), plat::Rect::XYWH(118, 90, 800, 600));
  EXPECT_EQ(CentredPlacement({1036, 780}, 0, 0), plat::Rect::XYWH(518, 390, 0, 0));
}

TEST(AboutBox, VersionLine) {
  EXPECT_EQ(AboutVersionLine("Corvane", kAboutVersionText), "Corvane Ver 1, 3, 0, 8 (E)");
  EXPECT_EQ(AboutVersionLine("Viewer", "Something without it"), "Viewer ");
  // The text is taken from its first Ver on, so a later one stays in the line.
  EXPECT_EQ(AboutVersionLine("X", "a Ver b Ver c"), "X Ver b Ver c");
}

// Shows a box through `open` and reads its texts while it runs.
struct ShownAbout {
  std::string caption, version, ok;
};
template <class Open>
ShownAbout ShowAbout(Open open) {
  ShownAbout shown;
  CAboutDialog::s_onShown = [&](CAboutDialog& box) {
    shown.caption = box.GetWindowText();
    shown.version = box.m_version.GetWindowText();
    shown.ok = box.m_ok.GetWindowText();
    // The click ends the modal loop; without it open() would not return.
    box.m_ok.Click();
  };
  open();
  // The hook refers to the local shown, so it must be cleared before this function returns.
  CAboutDialog::s_onShown = nullptr;
  return shown;
}

TEST_F(AppFolder, AboutBoxTakesTheLanguageCaption) {
  Write("lang.ini", "[MAIN]\r\nCorvane=Visor\r\n[CONFIG_MAIN]\r\nOK=Aceptar\r\n");
  CCorvaneApp app;
  const ShownAbout shown = ShowAbout([&] { app.OnAppAbout(); });
  EXPECT_EQ(shown.caption, "Visor");
  EXPECT_EQ(shown.version, "Visor Ver 1, 3, 0, 8 (E)");
  EXPECT_EQ(shown.ok, "Aceptar");
}

TEST_F(AppFolder, AboutBoxWithoutTextsKeepsItsTemplate) {
  // The backup player's box: no language file is read even when there is one.
  Write("lang.ini", "[MAIN]\r\nCorvane=Visor\r\n");
  int result = 0;
  const ShownAbout shown = ShowAbout([&] {
    CAboutDialog about;
    result = about.DoModal(nullptr);
  });
  EXPECT_EQ(result, IDC_ABOUT_OK);
  EXPECT_EQ(shown.caption, kAboutCaption);
  EXPECT_EQ(shown.version, kAboutVersionText);
  EXPECT_EQ(shown.ok, "OK");
}

}  // namespace
