#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/popup_menu.h"
#include "viewer/setup/config_user_pt_command.h"
#include "viewer/setup/user_ptz_file.h"

using namespace viewer;

namespace {

namespace pt = plat::testing;
namespace fs = std::filesystem;

// The .tl form written independently of the page: name/length/bytes/ CR LF.
std::string Line(const std::string& name, std::vector<int> bytes) {
  // The length is counted from the bytes and so agrees with them; tests that need a false length
  // write their line by hand.
  std::string s = name + "/" + std::to_string(bytes.size()) + "/";
  for (int b : bytes) {
    // Room for two hex digits and the closing zero, enough for byte values up to ff.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", b);
    s += std::string(hex) + "/";
  }
  return s + "\r\n";
}

// n commands "Cmd<i>" of length 8 whose bytes are i, i+1, ...
std::string Commands(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += Line("Cmd" + std::to_string(i), {i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7});
  return s;
}

// The page reaches its file path through this reference, so a successful load or save shows up in
// file.
struct Owner : UserPtzFileOwner {
  std::string& PtzFile() override { return file; }
  std::string file;
};

class UserPtzPage : public ::testing::Test {
 protected:
  // The handler outlives a test and refers to the fixture, so it has to be removed before the
  // fixture goes.
  void TearDown() override { plat::SetFileDialogHandler({}); }
  // Opens the page over a file holding `text` (none for an empty text).
  void Open(const std::string& text) {
    // With an empty text owner.file stays as the test set it, which lets a test name a file that
    // does not exist.
    if (!text.empty()) {
      ASSERT_TRUE(pt::WriteFileBytes(dir / "start.tl", text));
      owner.file = (dir / "start.tl").string();
    }
    // The path has to be in the owner by now, because the page reads the file while it is created.
    page = std::make_unique<CConfigUserPtCommand>(owner);
    ASSERT_TRUE(page->CreateFromTemplate(nullptr, false));
    page->ShowWindow(plat::SW_SHOW);
    pt::PumpUntilIdle();
  }
  void Command(int id) {
    // The id goes into the low word with notification code 0, the form in which a button click or
    // a menu choice arrives.
    page->SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(unsigned(id), 0), 0);
    pt::PumpUntilIdle();
  }
  // A click on a row of the name list, as the user makes it.
  void Select(int row) {
    plat::ListView& names = page->NameList();
    names.SetSelectionMark(row);  // scrolls the row into sight
    pt::PumpUntilIdle();
    // Asked for only after the scroll has been carried out, since the rectangle moves with the
    // list; an empty one would mean that the row is still out of sight.
    const plat::Rect shown = names.GetItemRect(row);
    ASSERT_FALSE(shown.IsEmpty()) << row;
    const plat::Point p{shown.left + 5, (shown.top + shown.bottom) / 2};
    pt::Mouse(names, plat::WM_LBUTTONDOWN, p);
    pt::Mouse(names, plat::WM_LBUTTONUP, p);
    pt::PumpUntilIdle();
  }
  void AnswerFileDialog(std::optional<std::string> path) {
    // The path is captured by value because the handler is called after this function has
    // returned. No value means that the user cancelled. Requests are kept so that tests can check
    // what was asked, or that nothing was.
    plat::SetFileDialogHandler([this, path](plat::Window*, const plat::FileDialogRequest& r) {
      requests.push_back(r);
      return path;
    });
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int r = 0; r < page->NameList().GetItemCount(); ++r) out.push_back(page->NameList().GetItemText(r, 0));
    return out;
  }
  // Starts a new command of `length` with the cells' texts.
  void NewCommand(const std::string& name, const std::vector<std::string>& cells, int length) {
    // Comes first because the name field is disabled until the page is in new mode.
    Command(ID_UPTZ_NEW);
    page->NameEdit().SetWindowText(name);
    // Cells count from 1 and list positions from 0: the first text goes to cell 1, and a length of
    // 20 is position 19.
    for (std::size_t k = 0; k < cells.size(); ++k) page->SetCell(int(k) + 1, cells[k]);
    page->LengthList().SetCurSel(length - 1);
  }

  pt::TempFolder dir{"user_ptz"};
  pt::ScopedProgramFolder program{dir.Path()};
  pt::MessageBoxRecorder boxes;
  Owner owner;
  // Declared after owner and therefore destroyed before it, as the page was constructed on the
  // owner by reference.
  std::unique_ptr<CConfigUserPtCommand> page;
  std::vector<plat::FileDialogRequest> requests;
};

TEST_F(UserPtzPage, OpensOverTheViewsFileWithItsCommands) {
  Open(Line("Stop", {0xff, 1, 0, 0, 0, 0, 0, 1}) + Line("Nothing", {}) +
       Line("Left", {0xff, 1, 0, 4, 0x20, 0, 0x25, 0}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Stop", "Left"}));  // the empty command left out
  EXPECT_EQ(page->Slot(1).name, "Left");                           // row 1 is slot 1
  EXPECT_EQ(page->Slot(1).bytes[3], 4);
  EXPECT_EQ(page->Slot(2).length, 0);
  EXPECT_EQ(page->LoadedCount(), 0);
  EXPECT_EQ(page->FileText(), owner.file);
  EXPECT_EQ(page->Item(IDC_UPTZ_FILE)->GetWindowText(), owner.file);
  EXPECT_FALSE(page->IsNewMode());
  EXPECT_FALSE(page->IsRowChosen());
  EXPECT_FALSE(page->NameEdit().IsWindowEnabled());
  EXPECT_FALSE(page->Item(IDC_UPTZ_TABLE_FRAME)->IsWindowVisible());
  ASSERT_EQ(page->LengthList().GetCount(), 32);
  EXPECT_EQ(page->LengthList().GetLBText(31), "32");
  EXPECT_EQ(page->LengthList().GetCurSel(), 0);
  EXPECT_EQ(page->CellList(1).GetItem(0)->m_strName, "No 1");
  EXPECT_EQ(page->CellList(32).GetItem(15)->m_strName, "No 32");
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(UserPtzPage, AnUnreadableStartFileIsToldAndLeavesThePageEmpty) {
  owner.file = (dir / "gone.tl").string();
  Open("");
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can not Read File : " + owner.file);
  EXPECT_TRUE(Names().empty());
}

TEST_F(UserPtzPage, SelectingARowShowsItsBytesAndLength) {
  Open(Line("Stop", {0xff, 1, 0, 0, 0, 0, 0, 1}) + Line("Long", std::vector<int>(20, 0xab)));
  Select(1);
  EXPECT_TRUE(page->IsRowChosen());
  // Position 19 is length 20. The cells show capitals although the file holds small letters.
  EXPECT_EQ(page->LengthList().GetCurSel(), 19);
  EXPECT_EQ(page->GetCell(1), "AB");
  EXPECT_EQ(page->GetCell(20), "AB");
  EXPECT_EQ(page->GetCell(21), "");
  Select(0);
  EXPECT_EQ(page->GetCell(1), "FF");
  EXPECT_EQ(page->GetCell(9), "");  // emptied before the row's bytes show
  EXPECT_EQ(page->LengthList().GetCurSel(), 7);
}

TEST_F(UserPtzPage, AddingACommandOfTwentyBytesUsesTheSecondListForCells17To20) {
  Open(Commands(2));
  std::vector<std::string> cells;
  // Cell 1 gets 1A, cell 17 gets 7A and cell 20 gets 0A. Different texts on both sides of the
  // border between the lists would reveal a cell read from the wrong row.
  for (int k = 1; k <= 20; ++k) cells.push_back(std::to_string(k % 10) + "A");
  NewCommand("Preset", cells, 20);
  EXPECT_EQ(&page->CellList(17), &page->CellList(20));
  EXPECT_NE(&page->CellList(16), &page->CellList(17));
  EXPECT_EQ(CConfigUserPtCommand::CellRow(17), 0);
  EXPECT_EQ(CConfigUserPtCommand::CellRow(20), 3);
  EXPECT_EQ(page->CellList(17).GetItem(3)->m_strValue, "0A");  // cell 20
  Command(ID_UPTZ_ADD);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_EQ(Names().size(), 3u);
  EXPECT_EQ(Names()[2], "Preset");
  // The new command lands behind the two loaded ones. Adding also ends new mode, chooses the new
  // row, and empties and disables the name field.
  const PtzCommandSlot& s = page->Slot(2);
  EXPECT_EQ(s.name, "Preset");
  ASSERT_EQ(s.length, 20);
  EXPECT_EQ(s.bytes[0], 0x1A);
  EXPECT_EQ(s.bytes[16], 0x7A);  // cell 17: row 0 of the second list
  EXPECT_EQ(s.bytes[19], 0x0A);
  EXPECT_FALSE(page->IsNewMode());
  EXPECT_TRUE(page->IsRowChosen());
  EXPECT_EQ(page->NameList().GetSelectionMark(), 2);
  EXPECT_EQ(page->NameEdit().GetWindowText(), "");
  EXPECT_FALSE(page->NameEdit().IsWindowEnabled());
}

TEST_F(UserPtzPage, RefusedActionsTellTheirMessageAndChangeNothing) {
  Open(Commands(13));
  struct Case {
    int command;
    std::string setupName;  // "" none; "new" a new command without name
    const char* text;
  };
  const Case cases[] = {
      {ID_UPTZ_ADD, "", "Please Select New Pt Command."},      {ID_UPTZ_ADD, "new", "Please Insert Command Name"},
      {ID_UPTZ_SAVE_COMMAND, "", "Please Select Pt Cmd List"}, {ID_UPTZ_DELETE, "", "Please Select Pt Cmd List"},
      {ID_UPTZ_OPERATE, "", "Please Select Pt Cmd List"},
  };
  for (const Case& c : cases) {
    const std::size_t before = boxes.Calls().size();
    if (c.setupName == "new") Command(ID_UPTZ_NEW);
    Command(c.command);
    ASSERT_EQ(boxes.Calls().size(), before + 1) << c.text;
    EXPECT_EQ(boxes.Calls().back().text, c.text);
    EXPECT_EQ(Names().size(), 13u);
  }
}

// The Menu button, clicked as the user clicks it, opens the command menu
// below itself; the entry chosen there runs on the page.
class UserPtzMenu : public UserPtzPage {
 protected:
  void TearDown() override {
    if (plat::IsPopupMenuOpen()) pt::Key(*page, plat::WM_KEYDOWN, plat::VK_ESCAPE);
    pt::PumpUntilIdle();
    UserPtzPage::TearDown();
  }
  pt::ShownPopupMenu ClickMenuButton() {
    plat::Window& button = *page->Item(IDC_UPTZ_MENU);
    const plat::Point p{button.GetClientRect().Width() / 2, button.GetClientRect().Height() / 2};
    pt::Mouse(button, plat::WM_LBUTTONDOWN, p);
    pt::Mouse(button, plat::WM_LBUTTONUP, p);
    pt::PumpUntilIdle();
    std::optional<pt::ShownPopupMenu> shown = pt::OpenPopupMenu();
    EXPECT_TRUE(shown.has_value());
    return shown.value_or(pt::ShownPopupMenu{});
  }
  void Press(unsigned vk) { pt::Press(*page, vk); }
  void ClickAt(plat::Point screen) {
    pt::MouseAtScreen(plat::WM_MOUSEMOVE, {screen.x - 4, screen.y});
    pt::MouseAtScreen(plat::WM_MOUSEMOVE, screen);
    pt::MouseAtScreen(plat::WM_LBUTTONDOWN, screen);
    pt::MouseAtScreen(plat::WM_LBUTTONUP, screen);
    pt::PumpUntilIdle();
  }
};

TEST_F(UserPtzMenu, OpensBelowTheButtonWithTheCommandEntries) {
  Open(Commands(3));
  const pt::ShownPopupMenu shown = ClickMenuButton();
  const plat::Rect button = page->Item(IDC_UPTZ_MENU)->GetWindowRect();
  EXPECT_EQ(shown.frame.left, button.left);
  EXPECT_EQ(shown.frame.top, button.bottom);
  struct Entry {
    int id;
    const char* text;
  };
  const Entry want[] = {
      {ID_UPTZ_NEW, "&New PT Commad\tCtrl+N"},
      {ID_UPTZ_ADD, "&Add PT Commad\tCtrl+A"},
      {ID_UPTZ_SAVE_COMMAND, "Sa&ve PT Commad\tCtrl+V"},
      {ID_UPTZ_DELETE, "&Delete PT Commad\tCtrl+D"},
      {-1, ""},
      {ID_UPTZ_LOAD_FILE, "&Load User PT File\tCtrl+L"},
      {ID_UPTZ_SAVE_FILE, "&Save User PT File\tCtrl+S"},
      {-1, ""},
      {ID_UPTZ_OPERATE, "&Operate Command\tCtrl+O"},
  };
  ASSERT_EQ(shown.items.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(shown.items[i].id, want[i].id) << i;
    EXPECT_EQ(shown.items[i].text, want[i].text) << i;
    EXPECT_TRUE(shown.items[i].enabled) << i;
  }
}

TEST_F(UserPtzMenu, TheChosenEntryRunsOnThePage) {
  AnswerFileDialog(std::nullopt);
  struct Case {
    const char* how;
    int selectRow;               // chosen first, -1 for none
    std::vector<unsigned> keys;  // typed into the open menu
    int clickEntry;              // or the entry clicked, -1 for none
    bool newMode;
    std::vector<std::string> told;
    std::size_t names;
    std::size_t fileDialogs;
  };
  const Case cases[] = {
      {"Down Enter: New", -1, {plat::VK_DOWN, plat::VK_RETURN}, -1, true, {}, 15, 0},
      {"click: Add", -1, {}, 1, false, {"Please Select New Pt Command."}, 15, 0},
      {"O: Operate", -1, {'O'}, -1, false, {"Please Select Pt Cmd List"}, 15, 0},
      {"D: Delete row 14", 14, {'D'}, -1, false, {}, 14, 0},
      {"L: Load", -1, {'L'}, -1, false, {}, 15, 1},
      {"click: Save file", -1, {}, 6, false, {}, 15, 1},
      {"Escape", -1, {plat::VK_DOWN, plat::VK_ESCAPE}, -1, false, {}, 15, 0},
  };
  for (const Case& c : cases) {
    Open(Commands(15));
    requests.clear();
    const std::size_t before = boxes.Calls().size();
    if (c.selectRow >= 0) Select(c.selectRow);
    const pt::ShownPopupMenu shown = ClickMenuButton();
    for (unsigned vk : c.keys) Press(vk);
    if (c.clickEntry >= 0) {
      ASSERT_LT(std::size_t(c.clickEntry), shown.items.size()) << c.how;
      const plat::Rect r = shown.items[std::size_t(c.clickEntry)].place;
      ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    pt::PumpUntilIdle();
    EXPECT_FALSE(plat::IsPopupMenuOpen()) << c.how;
    EXPECT_EQ(page->IsNewMode(), c.newMode) << c.how;
    std::vector<std::string> told;
    for (std::size_t i = before; i < boxes.Calls().size(); ++i) told.push_back(boxes.Calls()[i].text);
    EXPECT_EQ(told, c.told) << c.how;
    EXPECT_EQ(Names().size(), c.names) << c.how;
    EXPECT_EQ(requests.size(), c.fileDialogs) << c.how;
  }
}

TEST_F(UserPtzMenu, AClickOutsideClosesItAndRunsNothing) {
  Open(Commands(3));
  pt::MessageRecorder rec({page.get()});
  const pt::ShownPopupMenu shown = ClickMenuButton();
  const plat::Point outside = page->ClientToScreen(plat::Point{5, 5});
  ASSERT_FALSE(shown.frame.Contains(outside));
  ClickAt(outside);
  EXPECT_FALSE(plat::IsPopupMenuOpen());
  for (const auto& m : rec.Only({plat::WM_COMMAND}))
    EXPECT_LT(plat::LOWORD(m.wParam), 40000u);  // the button's own only
  EXPECT_FALSE(page->IsNewMode());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(UserPtzPage, ADoubleClickOperatesTheCommandWithoutSendingIt) {
  Open(Commands(3));
  plat::ListView& names = page->NameList();
  const plat::Rect r = names.GetItemRect(2);
  const plat::Point p{r.left + 5, (r.top + r.bottom) / 2};
  // A double click arrives as down, up, double click, up. The first pair chooses the row, without
  // which operating would be refused with a message.
  pt::Mouse(names, plat::WM_LBUTTONDOWN, p);
  pt::Mouse(names, plat::WM_LBUTTONUP, p);
  pt::Mouse(names, plat::WM_LBUTTONDBLCLK, p);
  pt::Mouse(names, plat::WM_LBUTTONUP, p);
  pt::PumpUntilIdle();
  EXPECT_TRUE(page->IsRowChosen());
  EXPECT_EQ(page->GetCell(1), "02");
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(UserPtzPage, TheFirstThirteenCommandsAreNotDeleted) {
  Open(Commands(20));
  // The first and the last protected row; row 13, deleted in the next test, is the first that may
  // go.
  for (int row : {0, 12}) {
    Select(row);
    Command(ID_UPTZ_DELETE);
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().back().text, "Can't Delete Default Pt Cmd");
  }
  EXPECT_EQ(Names().size(), 20u);
}

TEST_F(UserPtzPage, DeletingRow13MovesTheLaterCommandsDown) {
  Open(Commands(20));
  Select(13);
  Command(ID_UPTZ_DELETE);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_EQ(Names().size(), 19u);
  // Slots 14 to 19 move to 13 to 18, and slot 19 is cleared, so that no copy of Cmd19 is left
  // behind the end.
  EXPECT_EQ(Names()[13], "Cmd14");
  EXPECT_EQ(page->Slot(13).name, "Cmd14");
  EXPECT_EQ(page->Slot(13).bytes[0], 14);
  EXPECT_EQ(page->Slot(18).name, "Cmd19");
  EXPECT_EQ(page->Slot(19).length, 0);
  EXPECT_EQ(page->Slot(19).name, "");
  EXPECT_EQ(page->NameList().GetSelectionMark(), 0);
}

TEST_F(UserPtzPage, AThirtyFirstCommandIsRefused) {
  Open(Commands(30));
  // New mode can be entered on a full page; the limit of 30 is checked when the command is added.
  NewCommand("More", {"01"}, 1);
  Command(ID_UPTZ_ADD);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "User Pantilt Cmd is full(100)");
  EXPECT_EQ(Names().size(), 30u);
}

TEST_F(UserPtzPage, ShorteningACommandBlanksTheCellsPastItsNewLength) {
  Open(Line("Stop", {1, 2, 3, 4, 5, 6, 7, 8}));
  Select(0);
  // The choice changes the slot's length at once, without a save. Cells 6 to 8, which held bytes,
  // get two blanks, while cell 9 never held one and stays empty.
  page->LengthList().Choose(4);  // length 5
  pt::PumpUntilIdle();
  EXPECT_EQ(page->Slot(0).length, 5);
  EXPECT_EQ(page->GetCell(5), "05");
  EXPECT_EQ(page->GetCell(6), "  ");
  EXPECT_EQ(page->GetCell(8), "  ");
  EXPECT_EQ(page->GetCell(9), "");
}

TEST_F(UserPtzPage, SavingACommandTakesTheCellsUpToTheLength) {
  Open(Line("Stop", {1, 2, 3, 4, 5, 6, 7, 8}));
  Select(0);
  page->SetCell(1, "FE");
  page->SetCell(2, "01");
  page->CellList(2).ValueEditor()->SetWindowText("G1");  // typed: not a byte, so the cell keeps 01
  // Position 1 is length 2, so cells 3 to 8 still hold bytes but do not reach the slot.
  page->LengthList().SetCurSel(1);
  Command(ID_UPTZ_SAVE_COMMAND);
  EXPECT_EQ(page->Slot(0).length, 2);
  EXPECT_EQ(page->Slot(0).bytes[0], 0xFE);
  EXPECT_EQ(page->Slot(0).bytes[1], 0x01);
  EXPECT_EQ(page->Slot(0).name, "Stop");
}

TEST_F(UserPtzPage, SavedFileHoldsOneLinePerCommandAndReadsBack) {
  Open(Line("Stop", {0xff, 1, 0, 0, 0, 0, 0, 1}) + Line("Left", {0xff, 1, 0, 4, 0x20, 0, 0x25, 0}));
  const fs::path out = dir / "saved.tl";
  // Set before the command, since SendMessage returns only after the page has asked for the file.
  AnswerFileDialog(out.string());
  Command(ID_UPTZ_SAVE_FILE);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].save);
  EXPECT_EQ(requests[0].defaultExt, "TL");
  EXPECT_EQ(requests[0].fileName, "user_command");
  EXPECT_EQ(requests[0].filter, "User Pantilt Files (*.tl)|*.tl|All Files (*.*)|*.*||");
  EXPECT_EQ(requests[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
  // Bytes are written as two small hex digits, whatever the cells show. The owner's path then
  // follows the saved file.
  EXPECT_EQ(pt::ReadFileBytes(out), "Stop/8/ff/01/00/00/00/00/00/01/\r\nLeft/8/ff/01/00/04/20/00/25/00/\r\n");
  EXPECT_EQ(owner.file, out.string());

  // Loading it back through the page gives the same commands.
  AnswerFileDialog(out.string());
  Command(ID_UPTZ_LOAD_FILE);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].save);
  EXPECT_EQ(requests[1].fileName, "*.TL");
  EXPECT_EQ(requests[1].filter, "user pantilt command(*.tl)|*.tl|All Files (*.*)|*.*||");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Stop", "Left"}));
  EXPECT_EQ(page->Slot(1).bytes[6], 0x25);
  EXPECT_EQ(page->LoadedCount(), 2);
  // Loading replaces the slots, so a row chosen before would no longer mean the same command; the
  // choice and the mark are dropped.
  EXPECT_FALSE(page->IsRowChosen());
  EXPECT_EQ(page->NameList().GetSelectionMark(), -1);
  EXPECT_TRUE(boxes.Calls().empty());
}

// Everything at its limit: 30 commands of 32 bytes with names of 63 characters. The saved file
// must equal the text byte for byte, so nothing may be cut or reordered.
TEST_F(UserPtzPage, AFullPageOfLongCommandsRoundTrips) {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    std::vector<int> bytes(32);
    // The values continue from command to command and wrap at 256, so the first eight commands
    // already cover every byte value, 00 to ff.
    for (int b = 0; b < 32; ++b) bytes[std::size_t(b)] = (i * 32 + b) & 0xFF;
    text += Line(std::string(63, char('a' + i % 26)), bytes);
  }
  Open(text);
  const fs::path out = dir / "full.tl";
  AnswerFileDialog(out.string());
  Command(ID_UPTZ_SAVE_FILE);
  EXPECT_EQ(pt::ReadFileBytes(out), text);
}

TEST_F(UserPtzPage, LoadingKeepsTheCommandFileLimits) {
  // The name of 70 characters is cut to 63. Big claims 33 bytes, one more than a command can hold,
  // and is refused. Wide gives three bytes but says 2, so the third is ignored.
  std::string text = "<1>\r\n" + Line(std::string(70, 'n'), {1}) + "Big/33/01/\r\n" + "Wide/2/01/02/03/\r\n";
  std::vector<int> many(40, 7);
  text += "Many/32/";
  for (int b : many) text += std::to_string(b) + "/";
  text += "\r\n\r\n";
  // More commands than fit. Four lines come before them, so Cmd0 to Cmd25 make up the 30; Big
  // counts as one of these although it is then left out, which leaves 29 rows.
  text += Commands(40);
  text += "<2>\r\n" + Line("Other", {9});
  Open(text);
  const std::vector<std::string> names = Names();
  // 30 commands read; Big's length is refused, so it has no bytes and is left out.
  ASSERT_EQ(page->NameList().GetItemCount(), 29);
  EXPECT_EQ(names[0], std::string(63, 'n'));
  EXPECT_EQ(names[1], "Wide");
  EXPECT_EQ(page->Slot(1).length, 2);
  EXPECT_EQ(names[2], "Many");
  EXPECT_EQ(page->Slot(2).length, 32);
  EXPECT_EQ(names[3], "Cmd0");
  // Three commands remain in front of Cmd0, so Cmd25 stands in row 3 + 25 = 28.
  EXPECT_EQ(names[28], "Cmd25");
}

// The file must have been read before anything is replaced: the owner's path, the slots and the
// chosen row all stay when that fails.
TEST_F(UserPtzPage, AFailedLoadLeavesThePageAsItWas) {
  Open(Commands(3));
  Select(1);
  const std::string before = owner.file;
  AnswerFileDialog((dir / "missing.tl").string());
  Command(ID_UPTZ_LOAD_FILE);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can not Read File : " + (dir / "missing.tl").string());
  EXPECT_EQ(owner.file, before);
  EXPECT_EQ(Names().size(), 3u);
  EXPECT_EQ(page->Slot(1).name, "Cmd1");
  EXPECT_TRUE(page->IsRowChosen());
}

TEST_F(UserPtzPage, SavingANewUnnamedCommandIsRefused) {
  Open(Commands(2));
  NewCommand("", {"12"}, 1);
  AnswerFileDialog((dir / "x.tl").string());
  Command(ID_UPTZ_SAVE_FILE);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Please Insert Command Name or Clear Command Data.");
  // The name is checked before the file dialog opens. The handler was ready, so an empty list
  // shows that the page did not ask.
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(fs::exists(dir / "x.tl"));
}

TEST_F(UserPtzPage, ACancelledSaveWritesNothing) {
  Open(Commands(2));
  AnswerFileDialog(std::nullopt);
  const std::string before = owner.file;
  Command(ID_UPTZ_SAVE_FILE);
  EXPECT_EQ(owner.file, before);
  // The program folder is this same folder, so a file written beside the start file would be
  // counted too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);  // start.tl only
}

TEST(UserPtzText, ReadsOneCameraWithTheCommandFileRules) {
  UserPtzReport report;
  // The commands under <17> are skipped and <3> is the camera taken; C stands under a later header
  // and is only counted. B claims 40 bytes and is refused but keeps its place with length 0.
  // Leaving such an entry out is up to the page, not the parser.
  const std::string text = "<17>\r\nSkipped/1/01/\r\n<3>\r\nA/1/0a/\r\nB/40/01/\r\n\r\n<4>\r\nC/1/01/\r\n";
  const std::vector<PtzCommandSlot> got = ParseUserPtzText(text, &report);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "A");
  EXPECT_EQ(got[0].bytes[0], 0x0A);
  EXPECT_EQ(got[1].length, 0);  // refused
  EXPECT_EQ(report.skippedHeaders, 1);
  EXPECT_EQ(report.refusedLengths, 1);
  EXPECT_EQ(report.ignoredLines, 1);  // C, of a second camera
  // A line is taken whole, whatever its length; a CR ends it.
  const std::string longName(3000, 'x');
  // The text between the CR and the line feed yields no command of its own, and the long name is
  // cut to 63 characters without losing the length and the byte behind it.
  const std::vector<PtzCommandSlot> one = ParseUserPtzText(longName + "/1/05/\rjunk/2/\n");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name.size(), 63u);
  EXPECT_EQ(one[0].length, 1);
  EXPECT_EQ(one[0].bytes[0], 5);
}

TEST(UserPtzText, FormatsAndKeepsTheLengthWithin32) {
  PtzCommandSlot s;
  s.length = 3;
  s.bytes = {0xff, 0x01, 0xa0};
  EXPECT_EQ(FormatUserPtzLine("Up", s), "Up/3/ff/01/a0/\r\n");
  // A length past the 32 bytes of a slot must be held down, or the loop writing the bytes would
  // run beyond them.
  s.length = 99;
  const std::string line = FormatUserPtzLine("X", s);
  EXPECT_EQ(line.substr(0, 5), "X/32/");
  // The prefix takes 5 characters, each byte two digits and a slash, and the line end 2: 5 + 96 +
  // 2 = 103.
  EXPECT_EQ(line.size(), 5u + 32u * 3u + 2u);
}

}  // namespace
