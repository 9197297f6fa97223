/*
 * Checks the list of character codes, first by itself in a bare popup window and then inside the
 * user PTZ page that hosts it. The first group fills the table and looks at its texts, images,
 * clicks and its handling of item changes. The second group creates the page from its template and
 * checks that the table sits exactly where a hidden frame control lies, and that it can be
 * scrolled to its end there. Both work on real windows, so messages are pumped before results are
 * read.
 */
#include "viewer/setup/char_code_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "viewer/setup/config_user_pt_command.h"

using namespace viewer;

namespace {

using namespace plat;
namespace pt = plat::testing;

class CodeTable : public ::testing::Test {
 protected:
  // The parent window must exist before the table, and the table must be created before it is
  // filled, since the rows go into the live control.
  void SetUp() override {
    parent.Create(nullptr, Rect::XYWH(50, 50, 400, 400), WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(table.Create(&parent, Rect::XYWH(5, 5, 300, 300), WS_CHILD | WS_VISIBLE, IDC_UPTZ_CODE_TABLE));
    table.FillCharTable();
    pt::PumpUntilIdle();
  }
  std::vector<std::string> RowTexts(int row) {
    std::vector<std::string> out;
    for (int c = 0; c < 4; ++c) out.push_back(table.GetItemText(row, c));
    return out;
  }
  // Declared before the table so that it is destroyed after it.
  Window parent;
  CCharCodeList table;
};

// The codes 0x21 to 0x5C are 60 characters, two to a row, which makes 30 rows. Row r starts at
// 0x21 + 2r: row 7 gives 0x2f and 0x30, and row 29 gives 0x5b and 0x5c.
TEST_F(CodeTable, HoldsTheCharacters21To5CInPairs) {
  EXPECT_TRUE(table.IsTableMode());
  ASSERT_EQ(table.GetColumnCount(), 4);
  const char* captions[] = {"HEXA", "CHAR", "HEXA", "CHAR"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(table.GetColumnText(c), captions[c]);
    EXPECT_EQ(table.GetColumnWidth(c), 50);
    // The mask drops every format bit except the alignment.
    EXPECT_EQ(table.GetColumnFormat(c) & LVCFMT_JUSTIFYMASK, c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT);
  }
  ASSERT_EQ(table.GetItemCount(), 30);
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"21", "!", "22", "\""}));
  EXPECT_EQ(RowTexts(7), (std::vector<std::string>{"2f", "/", "30", "0"}));
  EXPECT_EQ(RowTexts(29), (std::vector<std::string>{"5b", "[", "5c", "\\"}));
  for (int r = 0; r < 30; ++r) {
    kit::CTreeListNode* node = table.GetNodeFromRow(r);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetLevel(), 1);
    EXPECT_EQ(table.GetItemImage(node), CCharCodeList::kCodeImage);
  }
}

TEST_F(CodeTable, ImagesAreSixteenPixelSquaresForTheListAndItsDrag) {
  EXPECT_EQ(table.GetImageWidth(), 16);
  EXPECT_EQ(table.GetImageHeight(), 16);
  EXPECT_EQ(table.GetImageList(LVSIL_SMALL), &table.SmallImages());
  // Indexes start at 0, so a count of kCodeImage + 1 makes the code image the last in the list.
  EXPECT_EQ(table.SmallImages().GetImageCount(), CCharCodeList::kCodeImage + 1);
  EXPECT_EQ(table.DragImageList().GetImageCount(), CCharCodeList::kCodeImage + 1);
  EXPECT_EQ(table.DragImageList().GetImageSize(), (Size{16, 16}));
  // Row 0 draws the code image: its navy frame shows in the first column.
  const Bitmap shot = pt::Grab(table);
  Rect row;
  ASSERT_TRUE(table.GetItemRect(0, row, LVIR_BOUNDS));
  // Counts navy pixels within the 50-pixel width of the first column. The test asks for more than
  // 10 and not an exact number, so it does not depend on how much of the frame the row shows.
  int navy = 0;
  for (int y = row.top; y < row.bottom; ++y)
    for (int x = row.left; x < row.left + 50; ++x) navy += shot.GetPixel(x, y) == RGB(0, 0, 128);
  EXPECT_GT(navy, 10);
}

// With no image of its own a row gets 0 when expanded, 1 when collapsed and 2 when it has no
// children.
TEST_F(CodeTable, ImageOfARowWithoutItsOwnFollowsItsChildren) {
  auto info = std::make_unique<kit::CTreeItemInfo>();
  kit::CTreeListNode* parentNode = table.InsertRootItem(std::move(info));
  kit::CTreeListNode* child = table.InsertChildItem(parentNode, nullptr, true);
  EXPECT_EQ(table.GetItemImage(child), 2);       // no children
  EXPECT_EQ(table.GetItemImage(parentNode), 0);  // expanded
  table.Collapse(parentNode);
  EXPECT_EQ(table.GetItemImage(parentNode), 1);  // collapsed
  // The mark outweighs the real child count: nothing was inserted under this node, yet its image
  // goes from 2 to 0.
  child->SetHasChildrenMark(0);
  EXPECT_EQ(table.GetItemImage(child), 0);  // marked as having children, and itself not collapsed
}

TEST_F(CodeTable, AClickOnACellChangesNothingShown) {
  for (int column : {0, 1, 3}) {
    Rect cell;
    // Column 0 is asked for by its label part, which leaves out the icon, so the click lands on
    // the text.
    ASSERT_TRUE(column == 0 ? table.GetItemRect(2, cell, LVIR_LABEL) : table.GetSubItemRect(2, column, cell));
    const Point p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    pt::Mouse(table, WM_LBUTTONDOWN, p);
    pt::Mouse(table, WM_LBUTTONUP, p);
    pt::PumpUntilIdle();
    // No editor may open on a click. Row 2 starts at 0x21 + 4 = 0x25, hence the unchanged "%" and
    // "&".
    EXPECT_EQ(table.GetCellEditor(), nullptr) << column;
    EXPECT_EQ(RowTexts(2), (std::vector<std::string>{"25", "%", "26", "&"}));
  }
}

TEST_F(CodeTable, ACheckStateChangeNamesTheRowActivatedOrNot) {
  // Calls the handler directly with a hand-made notification. The check state is held in the state
  // image bits, 1 for unchecked and 2 for checked; the selected bit is added to the new state so
  // the handler has to mask it out. The result starts at 99 so that a 0 must have been written by
  // the handler.
  auto change = [&](int row, unsigned oldCheck, unsigned newCheck, unsigned changed) {
    NMLISTVIEW n{};
    n.hdr = {&table, IDC_UPTZ_CODE_TABLE, LVN_ITEMCHANGED};
    n.iItem = row;
    n.uOldState = INDEXTOSTATEIMAGEMASK(oldCheck);
    n.uNewState = INDEXTOSTATEIMAGEMASK(newCheck) | LVIS_SELECTED;
    n.uChanged = changed;
    LRESULT result = 99;
    table.OnItemChanged(n, &result);
    EXPECT_EQ(result, 0);
  };
  change(4, 1, 2, LVIF_STATE);
  EXPECT_EQ(table.GetItemText(4, 1), "Activated");
  // Sub-item texts are counted without column 0, so index 0 here is column 1 of the list.
  EXPECT_EQ(table.GetItemInfo(table.GetNodeFromRow(4))->GetSubItemText(0), "Activated");
  change(4, 2, 1, LVIF_STATE);
  EXPECT_EQ(table.GetItemText(4, 1), "DeActivated");
  change(5, 1, 1, LVIF_STATE);  // the selection only
  // Row 5 starts at 0x21 + 10 = 0x2b, which is "+", so the cell still has its original text.
  EXPECT_EQ(table.GetItemText(5, 1), "+");
  change(5, 1, 2, LVIF_TEXT);  // no state change told
  EXPECT_EQ(table.GetItemText(5, 1), "+");
}

struct Owner : UserPtzFileOwner {
  std::string& PtzFile() override { return file; }
  std::string file;
};

// The user PTZ page shown, its code table in the place of its frame.
class UserPtzPageTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(page.CreateFromTemplate(nullptr, false));
    page.ShowWindow(SW_SHOW);
    pt::PumpUntilIdle();
  }
  // The order is needed: the program folder is set and the owner exists before the page is built
  // from it, and both outlive the page.
  pt::TempFolder dir{"user_ptz_table"};
  pt::ScopedProgramFolder program{dir.Path()};
  Owner owner;
  CConfigUserPtCommand page{owner};
};

TEST_F(UserPtzPageTable, TheCodeTableTakesThePlaceOfItsFrame) {
  CCharCodeList& table = page.CodeTable();
  ASSERT_TRUE(table.IsCreated());
  EXPECT_EQ(table.GetDlgCtrlID(), IDC_UPTZ_CODE_TABLE);
  EXPECT_TRUE(table.IsWindowVisible());
  EXPECT_EQ(table.GetItemCount(), 30);
  EXPECT_EQ(table.GetExtendedStyle(), 0x1u);  // grid lines only
  Window* frame = page.Item(IDC_UPTZ_TABLE_FRAME);
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->IsWindowVisible());
  // The frame is hidden but keeps its rectangle, which is what gives the table its place.
  EXPECT_EQ(table.GetWindowRect(), frame->GetWindowRect());
  EXPECT_EQ(page.ItemRect(page.Template().items[0]), page.ScreenToClient(table.GetWindowRect()));
}

TEST_F(UserPtzPageTable, InItsPlaceTheTableScrollsToItsLastCodes) {
  CCharCodeList& table = page.CodeTable();
  // Its four columns fit beside the bar; its thirty rows do not.
  ASSERT_TRUE(table.HasVScrollBar());
  EXPECT_FALSE(table.HasHScrollBar());
  const Rect view = table.GetViewRect();
  const int shown = table.GetCountPerPage();
  // Scrolling can only be tested when not all rows fit, so the test stops here otherwise.
  ASSERT_LT(shown, CCharCodeList::kRows);
  // Eight pixels right of the view is inside the scroll bar. The thumb is taken near the top and
  // dragged 40 pixels past the bottom, which carries it to its end.
  pt::Mouse(table, WM_LBUTTONDOWN, {view.right + 8, table.GetHeaderHeight() + 20});
  pt::Mouse(table, WM_MOUSEMOVE, {view.right + 8, view.bottom + 40});
  pt::Mouse(table, WM_LBUTTONUP, {view.right + 8, view.bottom + 40});
  pt::PumpUntilIdle();
  // If 20 of the 30 rows fitted, for example, the top row would be 10.
  EXPECT_EQ(table.GetTopIndex(), CCharCodeList::kRows - shown);
  // Three pixels into the last row on show. With the list at its end that is row (30 - shown) +
  // (shown - 1) = 29.
  const Point lastRow{120, table.GetHeaderHeight() + (shown - 1) * table.GetRowHeight() + 3};
  pt::Mouse(table, WM_LBUTTONDOWN, lastRow);
  pt::Mouse(table, WM_LBUTTONUP, lastRow);
  pt::PumpUntilIdle();
  ASSERT_EQ(table.GetSelectedRow(), CCharCodeList::kRows - 1);
  EXPECT_EQ(table.GetItemText(CCharCodeList::kRows - 1, 2), "5c");
}

}  // namespace
