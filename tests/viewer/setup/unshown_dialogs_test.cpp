// The factory test help and the older address list: nothing in the viewer
// opens them, so the tests do.
#include <gtest/gtest.h>

#include <string>

#include "setup_fixture.h"
#include "viewer/setup/ip_port_list_dlg.h"
#include "viewer/setup/zig_test_help_dlg.h"

using namespace viewer;
using namespace setup_test;

namespace {

// The loop compares the page with ZigTestSentence itself, so it shows only that button and
// sentence belong together. The fixed texts after it pin the sentences, and an id without one
// gives an empty text.
TEST(ZigTestHelp, EachKeyButtonShowsItsSentence) {
  CZigTestHelpDlg help;
  ASSERT_TRUE(help.CreateFromTemplate(nullptr, false));
  help.ShowWindow(plat::SW_SHOW);
  pt::PumpUntilIdle();
  EXPECT_EQ(help.GetWindowText(), "ZIG TEST HELP");
  EXPECT_EQ(help.Item(IDC_ZIG_FIRST_KEY)->GetWindowText(), "[0] DELETE NET ENTRY");
  EXPECT_EQ(help.Item(IDC_ZIG_LAST_KEY)->GetWindowText(), "[6] DISCONNECT");
  for (int id = IDC_ZIG_FIRST_KEY; id <= IDC_ZIG_LAST_KEY; ++id) {
    Click(*help.Item(id));
    EXPECT_EQ(help.m_strText, ZigTestSentence(id)) << id;
    EXPECT_EQ(help.Item(IDC_ZIG_TEXT)->GetWindowText(), ZigTestSentence(id)) << id;
  }
  EXPECT_EQ(ZigTestSentence(1109), "playback화면으로 이동한다.");
  EXPECT_EQ(ZigTestSentence(1113), "연결을 종료한다.");
  EXPECT_EQ(ZigTestSentence(1106), "");
  help.Destroy();
}

TEST(IpPortFile, SectionNamesAreBoundedByTheirBrackets) {
  struct Case {
    const char* line;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"[A]", "A"},           {"  [B C]  ; note", "B C"}, {"[]", ""},         {"[no end", std::nullopt},
      {"IP=1", std::nullopt}, {"]x[", std::nullopt},      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SectionOfLine(c.line), c.name) << c.line;
}

// Names are compared without regard to case, so "a" removes [A] with its NOTE line, which the
// entries do not even show. The unclosed "[a2" starts no section: it belongs to B and must
// survive.
TEST(IpPortFile, DeletingASectionDropsAllItsLinesAndKeepsTheRest) {
  pt::TempFolder tmp;
  const auto file = tmp / "ip.ini";
  const std::string text = "[A]\r\nIP=10.0.0.1\r\nPORT=50000\r\nNOTE=x\r\n[B]\r\nIP=10.0.0.2\r\n[a2\r\n";
  ASSERT_TRUE(pt::WriteFileBytes(file, text));
  std::vector<IpPortEntry> entries;
  ASSERT_TRUE(ReadIpPortFile(file, entries));
  EXPECT_EQ(entries, (std::vector<IpPortEntry>{{"A", "10.0.0.1", "50000"}, {"B", "10.0.0.2", ""}}));
  ASSERT_TRUE(DeleteIpPortSection(file, "a"));
  EXPECT_EQ(pt::ReadFileBytes(file), "[B]\r\nIP=10.0.0.2\r\n[a2\r\n");

  // A UTF-16LE file stays one.
  ASSERT_TRUE(pt::WriteFileBytes(file, pt::Utf16LeBytes(u"[A]\r\nIP=1\r\n[B]\r\nIP=2\r\n")));
  ASSERT_TRUE(DeleteIpPortSection(file, "B"));
  EXPECT_EQ(pt::ReadFileBytes(file), pt::Utf16LeBytes(u"[A]\r\nIP=1\r\n"));
  // Deleting from a file that does not exist fails and must not create it.
  EXPECT_FALSE(DeleteIpPortSection(tmp / "none.ini", "A"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "none.ini"));
}

class IpPortList : public SetupFixture {
 protected:
  void OpenOnFile(const std::filesystem::path& file) {
    list.m_strFile = file;
    ASSERT_TRUE(list.CreateFromTemplate(nullptr, false));
    list.ShowWindow(plat::SW_SHOW);
    pt::PumpUntilIdle();
  }
  void TearDown() override {
    if (list.IsCreated()) list.Destroy();
    SetupFixture::TearDown();
  }
  std::vector<IpPortEntry> Rows() const {
    std::vector<IpPortEntry> rows;
    const plat::ListView& v = *list.List();
    for (int i = 0; i < v.GetItemCount(); ++i)
      rows.push_back({v.GetItemText(i, 0), v.GetItemText(i, 1), v.GetItemText(i, 2)});
    return rows;
  }
  CIpPortListDlg list;
};

TEST_F(IpPortList, ListsTheFileAndDeleteRewritesItWithoutTheChosenSection) {
  const auto file = tmp / "ip.ini";
  ASSERT_TRUE(pt::WriteFileBytes(file, "[A]\r\nIP=10.0.0.1\r\nPORT=50000\r\n[B]\r\nIP=10.0.0.2\r\nPORT=\r\n"));
  OpenOnFile(file);
  EXPECT_EQ(Rows(), (std::vector<IpPortEntry>{{"A", "10.0.0.1", "50000"}, {"B", "10.0.0.2", ""}}));
  EXPECT_EQ(list.m_nCount, 2);
  // Delete works on the row chosen here. It rewrites the file, fills the list again and clears the
  // choice, so a second Delete would need a new click.
  list.OnListClick(0);
  EXPECT_TRUE(list.m_bClicked);
  EXPECT_EQ(list.m_strAddress, "10.0.0.1");
  list.OnDelete();
  EXPECT_EQ(pt::ReadFileBytes(file), "[B]\r\nIP=10.0.0.2\r\nPORT=\r\n");
  EXPECT_EQ(Rows(), (std::vector<IpPortEntry>{{"B", "10.0.0.2", ""}}));
  EXPECT_FALSE(list.m_bClicked);
  EXPECT_EQ(list.m_strName, "");

  // A double click beside the rows does nothing; on a row it chooses it, an
  // empty port as 50000.
  list.OnListDblClk(-1);
  EXPECT_FALSE(list.IsEnded());
  list.OnListDblClk(0);
  EXPECT_TRUE(list.IsEnded());
  EXPECT_EQ(list.m_strName, "B");
  EXPECT_EQ(list.m_strPort, "50000");
}

TEST_F(IpPortList, NoFileListsAndStoresTheDefaultEntry) {
  // The folder "ini" is made in the current folder.
  pt::TempFolder cwd;
  // Changed only around the opening, during which the dialog makes its folder, and put back before
  // a failing check can leave the test with the wrong current folder.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(cwd.Path());
  const auto file = cwd / "ini" / "ip.ini";
  OpenOnFile(file);
  std::filesystem::current_path(old);
  EXPECT_EQ(Rows(), (std::vector<IpPortEntry>{{"INTRANET", "192.168.1.160", "50000"}}));
  EXPECT_EQ(list.m_nCount, 1);
  std::vector<IpPortEntry> entries;
  ASSERT_TRUE(ReadIpPortFile(file, entries));
  EXPECT_EQ(entries, (std::vector<IpPortEntry>{{"INTRANET", "192.168.1.160", "50000"}}));
  // Adding writes the entry unless its stored address holds its name.
  list.AddEntry("INTRANET", "INTRANET-2", "2");
  // Dropped: the call before stored the address INTRANET-2, which contains the name INTRANET. That
  // earlier call went through because the default address did not contain it.
  list.AddEntry("INTRANET", "10.1.1.1", "3");
  ASSERT_TRUE(ReadIpPortFile(file, entries));
  EXPECT_EQ(entries, (std::vector<IpPortEntry>{{"INTRANET", "INTRANET-2", "2"}}));
}

}  // namespace
