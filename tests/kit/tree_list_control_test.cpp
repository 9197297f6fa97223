/*
 * Puts an owner-drawn tree list in a parent window and checks it through simulated mouse and key
 * input: row texts, drawn pixels, open editors and the notifications that pass the parent. The
 * base fixture builds a small tree whose rows are alpha, alpha one, alpha two and beta; beta
 * starts collapsed, so beta one has no row. Derived fixtures add columns for sideways scrolling, a
 * drop list as cell editor, and mouse drags. An edit that is not cancelled is stored when its
 * editor loses the focus, so several tests end one by giving the focus to the list and pumping
 * messages before they look at the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/cell_editors.h"
#include "kit/tree_list.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/testing.h"

using namespace kit;
using namespace plat;

namespace {

using plat::testing::Grab;
using plat::testing::Key;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

constexpr COLORREF kNodeImage = RGB(0, 160, 0);

// Column 0 shows the item's own text, so the sub texts start at column 1: sub[0] belongs to column
// 1 and sub[1] to column 2. The same shift holds for GetSubItemText and m_cellColors.
std::unique_ptr<CTreeItemInfo> Info(std::string text, std::vector<std::string> sub = {}) {
  auto i = std::make_unique<CTreeItemInfo>();
  i->m_strText = std::move(text);
  i->m_subItemTexts = std::move(sub);
  return i;
}

// A list that records what its overridables were asked and can refuse.
class RecordingList : public CTreeListCtrl {
 public:
  bool refuseExpand = false;
  int expandings = 0;
  bool CanExpand(CTreeListNode* /*node*/, int /*row*/) override { return !refuseExpand; }
  // Counts the request and then leaves the decision to the base class, so a counted row still
  // opens as usual.
  bool OnItemExpanding(CTreeListNode* n, int r) override {
    ++expandings;
    return CTreeListCtrl::OnItemExpanding(n, r);
  }
};

class TreeControl : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.Create(nullptr, Rect::XYWH(30, 30, 420, 320), WS_POPUP | WS_VISIBLE);
    parent.OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
      // Records what reaches the parent's own handler. A message spy sees more: the end of an edit
      // passes it, but is handed back to the list before this handler gets it.
      parentNotices.push_back(reinterpret_cast<const NotifyHeader*>(l)->code);
      return 0;
    });
    images.Create(16, 16);
    // The 48 x 16 strip gives three images of 16 x 16 in one plain colour. The mask colour does
    // not occur in it, so no pixel of them is transparent.
    images.Add(Bitmap(48, 16, kNodeImage), RGB(0, 255, 255));
    ASSERT_TRUE(list.Create(&parent, Rect::XYWH(10, 10, 360, 240), WS_CHILD | WS_VISIBLE, 77));
    list.SetImageList(&images, LVSIL_SMALL);
    list.SetImageSize(16, 16);
    list.InsertColumn(0, "Name", 120);
    list.InsertColumn(1, "A", 80, LVCFMT_RIGHT);
    list.InsertColumn(2, "B", 80);
    a = list.InsertRootItem(Info("alpha", {"1", "2"}));
    a1 = list.InsertChildItem(a, Info("alpha one", {"11", "12"}));
    a2 = list.InsertChildItem(a, Info("alpha two"));
    b = list.InsertRootItem(Info("beta", {"3", "4"}));
    b1 = list.InsertChildItem(b, Info("beta one"));
    list.Collapse(b);
    PumpUntilIdle();
  }
  void TearDown() override { PumpUntilIdle(); }
  // Gives the middle of a row in client coordinates. The result depends on the current top index,
  // so a value taken before the list scrolls no longer fits afterwards.
  int RowY(int row) const {
    return list.GetHeaderHeight() + (row - list.GetTopIndex()) * list.GetRowHeight() + list.GetRowHeight() / 2;
  }
  // Adds up the widths of the columns to the left but does not take off the horizontal scroll
  // offset, so the point fits while GetScrollX() is 0. Once the columns are scrolled, the tests
  // give x directly.
  Point Cell(int row, int column) const {
    int x = 0;
    for (int c = 0; c < column; ++c) x += list.GetColumnWidth(c);
    return {x + list.GetColumnWidth(column) / 2, RowY(row)};
  }
  // Asks the list for the box instead of repeating its arithmetic, so a click follows the node's
  // level and the row's place.
  Point Box(int row) const {
    Rect bounds;
    list.GetItemRect(row, bounds, LVIR_BOUNDS);
    const Rect box = list.ExpandBoxRect(bounds, list.GetNodeFromRow(row)->GetLevel());
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  void Click(Point p) {
    Mouse(list, WM_MOUSEMOVE, p);
    Mouse(list, WM_LBUTTONDOWN, p);
    Mouse(list, WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  // A node under a collapsed parent has no row and is missing here, so the result shows expansion
  // as well as order.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, 0));
    return out;
  }
  Window parent;
  RecordingList list;
  ImageList images;
  std::vector<unsigned> parentNotices;
  CTreeListNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *b1 = nullptr;
};

TEST_F(TreeControl, RowsAreOwnerDrawnWithTheFontsHeightAndTheBoxGeometry) {
  // Masking first means that these bits must be set, while other style bits may be.
  EXPECT_EQ(list.GetStyle() & 0x44Du, 0x44Du);
  Bitmap probe(1, 1);
  DeviceContext dc(probe);
  dc.SelectFont(Font{});
  EXPECT_EQ(list.GetRowHeight(), dc.GetTextExtent("Ag").cy + 4);
  struct Case {
    Rect row;
    int level;
    Rect box;
  };
  // A row of 18 leaves 2 around the 16 pixel image, so the middle is 1 + 8 = 9 and the box of 11
  // runs from 4 to 15. For the row from 20 to 40 the middle is 30, hence 25 to 36.
  const Case cases[] = {
      {{0, 0, 300, 18}, 1, {3, 4, 14, 15}},    // ym 9, x 8, 11 x 11
      {{0, 0, 300, 18}, 2, {19, 4, 30, 15}},   // one image width further right
      {{0, 20, 300, 40}, 1, {3, 25, 14, 36}},  // ym = 20 + 2 + 8
  };
  for (const Case& c : cases) EXPECT_EQ(list.ExpandBoxRect(c.row, c.level), c.box);
}

TEST_F(TreeControl, DrawsImagesInsideTheFirstColumnAndTheFocusCell) {
  CTreeListNode* deep = list.InsertChildItem(a1, Info("deep"));
  const int deepRow = deep->GetRow();
  list.SetColumnWidth(0, 60);  // level 3: the image at 48 would pass 58
  a->GetInfo()->m_cellColors[1] = RGB(10, 20, 200);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetFocusColumn(1);
  const Bitmap shot = Grab(list);
  const int y = RowY(deepRow);
  // The image of a level 3 node covers x 48 to 63, but the column ends at 60. Pixel 59 still shows
  // it and pixel 60 does not, so it is clipped at the column edge and not left out.
  EXPECT_EQ(shot.GetPixel(50, y), kNodeImage);
  EXPECT_EQ(shot.GetPixel(59, y), kNodeImage);
  EXPECT_NE(shot.GetPixel(60, y), kNodeImage);
  // Row 0: the focus cell in column 2 in the focus colour, the cell colour in column 3.
  EXPECT_EQ(shot.GetPixel(60 + 20, RowY(0) - 3), RGB(192, 0, 0));
  EXPECT_EQ(shot.GetPixel(60 + 80 + 3, RowY(0) - 3), RGB(10, 20, 200));
}

TEST_F(TreeControl, CollapsedRowsShowAPlusAndExpandedRowsAMinus) {
  const Bitmap shot = Grab(list);
  auto middle = [&](int row) {
    Rect bounds;
    list.GetItemRect(row, bounds, LVIR_BOUNDS);
    return bounds.top + (bounds.bottom - 16 - bounds.top) / 2 + 8;
  };
  const int ya = middle(0), yb = middle(b->GetRow());
  // The sign strokes at x 8 (level 1), two pixels either side of the middle.
  EXPECT_EQ(shot.GetPixel(8, ya), RGB(0, 0, 0));
  EXPECT_EQ(shot.GetPixel(8, ya - 1), RGB(255, 255, 255));  // a minus: no upright
  EXPECT_EQ(shot.GetPixel(8, yb), RGB(0, 0, 0));
  EXPECT_EQ(shot.GetPixel(8, yb - 2), RGB(0, 0, 0));  // a plus
  EXPECT_EQ(shot.GetPixel(8, yb + 1), RGB(0, 0, 0));
  EXPECT_EQ(shot.GetPixel(3, yb), RGB(198, 198, 198));        // the box frame
  EXPECT_EQ(shot.GetPixel(24, ya + 12), RGB(192, 192, 192));  // the line down to the children
}

TEST_F(TreeControl, ClickOnThePlusBoxExpandsAndOnTheMinusBoxCollapses) {
  const int row = b->GetRow();
  Click(Box(row));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta", "beta one"}));
  EXPECT_EQ(list.GetCellEditor(), nullptr);  // a box click edits nothing
  // Row 0 is alpha, which is open from the start, so this click takes its two children out of the
  // rows.
  Click(Box(0));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "beta", "beta one"}));
}

TEST_F(TreeControl, ArrowsMoveTheFocusColumnWithinTheColumns) {
  Click(Cell(0, 0));
  list.SetFocus();  // the click's editor ends
  PumpUntilIdle();
  ASSERT_EQ(list.GetFocusColumn(), 0);
  const int drawn = list.DrawCount();
  Key(list, WM_KEYDOWN, VK_LEFT);
  PumpUntilIdle();
  EXPECT_EQ(list.GetFocusColumn(), 0);
  EXPECT_EQ(list.DrawCount(), drawn);  // nothing redrawn
  // Four presses with just two columns to go: the focus stops at column 2 and does not wrap round.
  for (int i = 0; i < 4; ++i) Key(list, WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(list.GetFocusColumn(), 2);
  Key(list, WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(list.GetFocusColumn(), 1);
}

TEST_F(TreeControl, EnterEditsTheFocusCellOnlyWithASelectedRow) {
  list.SetFocus();
  list.SetFocusColumn(1);
  // The focus column is set but no row is selected, so Enter has no cell to edit.
  Key(list, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(list.GetCellEditor(), nullptr);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  Key(list, WM_KEYDOWN, VK_RETURN);
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetWindowText(), "1");
  EXPECT_EQ(Window::GetFocus(), editor);
}

TEST_F(TreeControl, NumberPadKeysExpandCollapseAndDelete) {
  list.SetFocus();
  const int row = b->GetRow();
  list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  Key(list, WM_KEYDOWN, VK_ADD);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta", "beta one"}));
  Key(list, WM_KEYDOWN, VK_SUBTRACT);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta"}));
  list.SendMessage(WM_KEYDOWN, VK_MULTIPLY);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta", "beta one"}));
  Key(list, WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two"}));
  // Beta was row 3 and its child went with it, so the selection falls back to row 2, now the last
  // one.
  EXPECT_EQ(list.GetSelectedRow(), 2);
  EXPECT_EQ(list.Roots().size(), 1u);
}

TEST_F(TreeControl, PlusKeyThatIsRefusedScrollsRowZeroIntoView) {
  for (int i = 0; i < 30; ++i) list.InsertRootItem(Info("row " + std::to_string(i)));
  list.SetFocus();
  const int row = b->GetRow();
  list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  list.EnsureVisible(list.GetItemCount() - 1);
  ASSERT_GT(list.GetTopIndex(), 0);
  list.refuseExpand = true;
  // CanExpand refuses, so beta stays collapsed. The list scrolls all the same, and to row 0
  // although beta is row 3.
  Key(list, WM_KEYDOWN, VK_ADD);
  EXPECT_EQ(list.GetTopIndex(), 0);
  EXPECT_TRUE(b->IsCollapsed());
}

TEST_F(TreeControl, ClickedCellIsEditedAndTheTextStoredWhenTheFocusLeaves) {
  Click(Cell(0, 2));
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetWindowText(), "2");
  // The caret starts at the front of the text, so without End the result would be "Z2".
  Key(*editor, WM_KEYDOWN, VK_END);
  Key(*editor, WM_KEYDOWN, 'Z');
  EXPECT_EQ(editor->GetWindowText(), "2Z");
  Click(Cell(1, 0));  // elsewhere: the edit ends, another one opens
  // Both places have to carry the new text: the node's info, where column 2 is sub text 1, and the
  // list's own row.
  EXPECT_EQ(a->GetInfo()->GetSubItemText(1), "2Z");
  EXPECT_EQ(list.GetItemText(0, 2), "2Z");
  // The end of the edit went to the parent, which handed it back unseen.
  for (unsigned code : parentNotices) EXPECT_NE(code, LVN_ENDLABELEDITW);
}

TEST_F(TreeControl, EscapeEndsTheEditWithoutText) {
  Click(Cell(0, 1));
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  Key(*editor, WM_KEYDOWN, 'Q');
  // Raw pointers are enough, as they are just compared with null after the notification is over.
  std::vector<const char*> texts;
  int notices = 0;
  parent.SetMessageSpy([&](Window*, UINT msg, WPARAM, LPARAM l) {
    if (msg != WM_NOTIFY) return;
    const auto* n = reinterpret_cast<const NMLVDISPINFO*>(l);
    if (n->hdr.code != LVN_ENDLABELEDITW) return;
    ++notices;
    EXPECT_EQ(n->hdr.from, &list);
    EXPECT_EQ(n->hdr.id, kCellEditId);
    texts.push_back(n->item.pszText);
  });
  Key(*editor, WM_KEYDOWN, VK_ESCAPE);
  PumpUntilIdle();
  // The spy captures local variables by reference, so it has to go before they do.
  parent.SetMessageSpy(nullptr);
  // Escape also moves the focus back to the list, and losing the focus ends an edit too. The
  // single notice shows that this edit does not end twice.
  EXPECT_EQ(notices, 1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], nullptr);
  EXPECT_EQ(list.GetItemText(0, 1), "1");
  EXPECT_EQ(list.GetCellEditor(), nullptr);
  EXPECT_EQ(Window::GetFocus(), &list);
}

TEST_F(TreeControl, AnEditEndingOnARowThatIsGoneChangesNothing) {
  const int last = b->GetRow();
  Click(Cell(last, 1));
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  Key(*editor, WM_KEYDOWN, 'Q');
  ASSERT_EQ(editor->GetWindowText(), "Q3");  // typed at the caret, which starts at the front
  list.DeleteItem(b, last);                  // the program takes the row away meanwhile
  list.SetFocus();
  PumpUntilIdle();
  EXPECT_EQ(list.GetCellEditor(), nullptr);
  // The edit belonged to row 3, which no longer exists; its text must not land in one of the three
  // rows left.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two"}));
  for (int r = 0; r < list.GetItemCount(); ++r) EXPECT_EQ(list.GetItemText(r, 1).find('Q'), std::string::npos);
}

TEST_F(TreeControl, TypingWidensTheEditorUpToTheListsRightEdge) {
  Click(Cell(0, 2));
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  const int before = editor->GetClientRect().Width();
  Key(*editor, WM_KEYDOWN, VK_END);
  for (int i = 0; i < 12; ++i) Key(*editor, WM_KEYDOWN, 'W');
  const Rect wide = list.ScreenToClient(editor->GetWindowRect());
  EXPECT_GT(wide.Width(), before);
  // The cell starts at x 200 in a list 360 wide, so there is room for 160 pixels. Further typing
  // must neither push the editor past the list's edge nor move its left side.
  for (int i = 0; i < 60; ++i) Key(*editor, WM_KEYDOWN, 'W');
  const Rect widest = list.ScreenToClient(editor->GetWindowRect());
  EXPECT_EQ(widest.right, list.GetClientRect().right);
  EXPECT_EQ(widest.left, wide.left);
}

// Two more columns of 120 make the grid 520 pixels wide in a list of 360.
class WideTree : public TreeControl {
 protected:
  void SetUp() override {
    TreeControl::SetUp();
    list.InsertColumn(3, "C", 120);
    list.InsertColumn(4, "D", 120);
    // Index 3 is column 4, the one called D. The columns now start at 0, 120, 200, 280 and 400 and
    // end at 520.
    a->GetInfo()->m_cellColors[3] = kLastColumn;
    a1->GetInfo()->SetSubItemText(3, "d1");
    list.RefreshRow(a1);
    PumpUntilIdle();
  }
  static constexpr COLORREF kLastColumn = RGB(200, 100, 0);
  // A point of the bar along the bottom, `fromRight` pixels from its right end.
  Point OnBar(int fromRight) const { return {list.GetViewRect().right - fromRight, list.GetViewRect().bottom + 8}; }
};

TEST_F(WideTree, TheHorizontalBarScrollsTheColumnsAndTheRowsFollow) {
  ASSERT_TRUE(list.HasHScrollBar());
  EXPECT_FALSE(list.HasVScrollBar());
  EXPECT_EQ(list.GetViewRect(), (Rect{0, 0, 360, 240 - 17}));
  EXPECT_NE(Grab(list).GetPixel(300, RowY(0) - 3), kLastColumn);  // column D starts at 400
  // A click in the trough pages right, as far as the columns reach.
  Click(OnBar(30));
  // The furthest offset is the width of the columns less that of the view, which is 160. Column D
  // moves from 400 to 240 with it.
  EXPECT_EQ(list.GetScrollX(), 520 - 360);
  const Bitmap shot = Grab(list);
  EXPECT_EQ(shot.GetPixel(245, RowY(0) - 3), kLastColumn);  // D now from 240 to 360
  EXPECT_EQ(shot.GetPixel(355, RowY(0) - 3), kLastColumn);
  EXPECT_NE(shot.GetPixel(235, RowY(0) - 3), kLastColumn);
  // A click lands on the cell drawn under it.
  Click({300, RowY(1)});
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetWindowText(), "d1");
  // The offset works in both directions: the click at x 300 means 300 + 160 = 460, which lies in
  // D, and the editor opens at 400 - 160 = 240.
  EXPECT_EQ(list.ScreenToClient(editor->GetWindowRect()).left, 240);
  EXPECT_EQ(list.GetSelectedRow(), 1);
  EXPECT_EQ(list.GetFocusColumn(), 4);
  // The bar takes the focus first, which ends the edit.
  Key(*editor, WM_KEYDOWN, VK_END);
  Key(*editor, WM_KEYDOWN, 'X');
  // OnBar counts from the right end, so this is x 4. One click on the arrow scrolls back by 16,
  // from 160 to 144.
  Click(OnBar(list.GetViewRect().Width() - 4));  // the arrow at the left end
  EXPECT_EQ(list.GetCellEditor(), nullptr);
  EXPECT_EQ(a1->GetInfo()->GetSubItemText(3), "d1X");
  EXPECT_EQ(list.GetScrollX(), 520 - 360 - 16);
}

TEST_F(WideTree, ArrowKeysScrollTheFocusColumnIntoView) {
  Click(Cell(0, 0));
  list.SetFocus();
  PumpUntilIdle();
  ASSERT_EQ(list.GetScrollX(), 0);
  // Columns 1 and 2 are in view already and scroll nothing. Column 3 ends at 400, which takes an
  // offset of 40.
  for (int i = 0; i < 3; ++i) Key(list, WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(list.GetScrollX(), 400 - 360);  // column C's right edge at the view's
  Key(list, WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(list.GetScrollX(), 520 - 360);
  // The focus cell is drawn where its column now shows.
  PumpUntilIdle();
  EXPECT_EQ(Grab(list).GetPixel(300, RowY(0) - 3), RGB(192, 0, 0));
  // At offset 160 columns 3 and 2 are still fully in view, so the first two presses scroll
  // nothing. Column 1 starts at 120, and the third press moves the view back to there.
  for (int i = 0; i < 3; ++i) Key(list, WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(list.GetScrollX(), 120);  // column A's left edge at the view's
  Key(list, WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(list.GetScrollX(), 0);
}

TEST_F(WideTree, ManyRowsScrollByTheBarAndClicksLandOnTheirRow) {
  std::vector<CTreeListNode*> more;
  for (int i = 0; i < 300; ++i) more.push_back(list.InsertRootItem(Info("root " + std::to_string(i), {"r"})));
  // Index 0 is column 1, from x 120 to 200, which is why the pixel at 150 is read below.
  more.back()->GetInfo()->m_cellColors[0] = RGB(0, 0, 250);
  PumpUntilIdle();
  ASSERT_TRUE(list.HasVScrollBar());
  ASSERT_TRUE(list.HasHScrollBar());
  const Rect view = list.GetViewRect();
  EXPECT_EQ(view, (Rect{0, 0, 360 - 17, 240 - 17}));
  const int count = list.GetItemCount(), page = list.GetCountPerPage();
  // Dragging the thumb past the bottom shows the last page, and the last row in its colour.
  Mouse(list, WM_LBUTTONDOWN, {view.right + 8, list.GetHeaderHeight() + 20});
  Mouse(list, WM_MOUSEMOVE, {view.right + 8, view.bottom / 2});
  Mouse(list, WM_MOUSEMOVE, {view.right + 8, view.bottom + 40});
  Mouse(list, WM_LBUTTONUP, {view.right + 8, view.bottom + 40});
  PumpUntilIdle();
  // This is the highest top index, with the last row at the bottom of the view. A mouse 40 pixels
  // past the end must not scroll beyond it.
  EXPECT_EQ(list.GetTopIndex(), count - page);
  EXPECT_EQ(Grab(list).GetPixel(150, RowY(count - 1) - 3), RGB(0, 0, 250));
  Click(Cell(count - 2, 1));
  EXPECT_EQ(list.GetSelectedRow(), count - 2);
  Window* editor = list.GetDlgItem(kCellEditId);
  ASSERT_NE(editor, nullptr);
  // RowY adds half a row height, so taking the same half off gives the exact top of the row, for
  // odd heights too.
  EXPECT_EQ(list.ScreenToClient(editor->GetWindowRect()).top, RowY(count - 2) - list.GetRowHeight() / 2);
  // The wheel scrolls too, and ends the edit first.
  Key(*editor, WM_KEYDOWN, 'Q');
  plat::testing::Wheel(list, {150, 100}, 120);
  PumpUntilIdle();
  // One wheel step of 120 scrolls three rows towards the top.
  EXPECT_EQ(list.GetTopIndex(), count - page - 3);
  EXPECT_EQ(list.GetCellEditor(), nullptr);
  // The Q went in before the old text "r". It is stored with the node that was being edited,
  // although the rows have moved on the screen since.
  EXPECT_EQ(more[more.size() - 2]->GetInfo()->GetSubItemText(0), "Qr");
  // Home brings the first row back.
  list.SetFocus();
  Key(list, WM_KEYDOWN, VK_HOME);
  EXPECT_EQ(list.GetTopIndex(), 0);
  EXPECT_EQ(list.GetSelectedRow(), 0);
}

TEST_F(TreeControl, DoubleClickOpensAndClosesTheRow) {
  // At level 1 the image starts at x 16 and the plus box ends at 14, so a click at 24 does not
  // count as a click on the box.
  const Point icon{24, RowY(b->GetRow())};
  auto doubleClick = [&](Point p) {
    Mouse(list, WM_MOUSEMOVE, p);
    Mouse(list, WM_LBUTTONDOWN, p);
    Mouse(list, WM_LBUTTONUP, p);
    // On Windows the second press of a double click arrives as WM_LBUTTONDBLCLK, so the list first
    // sees one plain click. If that click toggled the row as well, the two would cancel out.
    Mouse(list, WM_LBUTTONDBLCLK, p);
    Mouse(list, WM_LBUTTONUP, p);
    PumpUntilIdle();
  };
  doubleClick(icon);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta", "beta one"}));
  doubleClick(icon);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta"}));
}

TEST_F(TreeControl, SpaceFlipsTheCheckMarkOfTheNode) {
  list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  list.SetFocus();
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  Key(list, WM_KEYDOWN, VK_SPACE);
  // The check mark has two sides, the node's info and the state the list reports for the row, and
  // a flip has to reach both.
  EXPECT_EQ(a1->GetInfo()->m_nCheck, 1);
  EXPECT_TRUE(list.GetCheck(1));
  Key(list, WM_KEYDOWN, VK_SPACE);
  EXPECT_EQ(a1->GetInfo()->m_nCheck, 0);
  EXPECT_FALSE(list.GetCheck(1));
  // A click on the row's icon area flips it too; one on the plus box does not.
  Rect icon;
  list.GetItemRect(1, icon, LVIR_ICON);
  Click({icon.left + 1, RowY(1)});
  EXPECT_EQ(a1->GetInfo()->m_nCheck, 1);
  Click(Box(b->GetRow()));
  EXPECT_EQ(b->GetInfo()->m_nCheck, 0);
  EXPECT_FALSE(b->IsCollapsed());
}

// A drop list opened over cell (0, 2), as a derived list opens one.
class TreeDropList : public TreeControl {
 protected:
  // The pointer returned is good until the drop list closes; the tests do not use it after that.
  CCellDropList* Open() {
    Rect r;
    list.GetSubItemRect(0, 2, r);
    auto* drop = new CCellDropList(0, 2, {"red", "green", "blue"});
    // ASSERT_TRUE can't stand here: it returns without a value, and this function has to return
    // one.
    EXPECT_TRUE(drop->Create(&list, r, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, kCellDropListId));
    return drop;
  }
  // Ends the edit itself by giving the focus to the list, and counts the notices sent on the way.
  // One call therefore uses up one opened drop list.
  int EndNotices(std::vector<std::pair<std::string, std::intptr_t>>& seen) {
    int n = 0;
    parent.SetMessageSpy([&](Window*, UINT msg, WPARAM, LPARAM l) {
      const auto* d = reinterpret_cast<const NMLVDISPINFO*>(l);
      // The message is tested first because lParam points to a notification just for WM_NOTIFY; d
      // must not be read for other messages.
      if (msg != WM_NOTIFY || d->hdr.code != LVN_ENDLABELEDITW) return;
      ++n;
      EXPECT_EQ(d->hdr.id, kCellDropListId);
      EXPECT_EQ(d->item.mask, unsigned(LVIF_TEXT | LVIF_PARAM));
      seen.push_back({d->item.pszText ? d->item.pszText : "(none)", d->item.lParam});
    });
    list.SetFocus();
    PumpUntilIdle();
    parent.SetMessageSpy(nullptr);
    return n;
  }
};

TEST_F(TreeDropList, AChoiceIsStoredInTheCellWhenTheFocusLeaves) {
  CCellDropList* drop = Open();
  EXPECT_EQ(Window::GetFocus(), drop);
  EXPECT_EQ(drop->GetCount(), 3);
  // The number attached to an item has to come back in lParam beside its text.
  drop->SetItemData(1, 42);
  drop->Choose(1);
  std::vector<std::pair<std::string, std::intptr_t>> seen;
  EXPECT_EQ(EndNotices(seen), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::intptr_t>>{{"green", 42}}));
  EXPECT_EQ(list.GetItemText(0, 2), "green");
  EXPECT_EQ(list.GetCellEditor(), nullptr);  // closed itself
}

TEST_F(TreeDropList, ClosedWithoutAChoiceSendsNothing) {
  Open();
  std::vector<std::pair<std::string, std::intptr_t>> seen;
  EXPECT_EQ(EndNotices(seen), 0);
  EXPECT_EQ(list.GetItemText(0, 2), "2");
  EXPECT_EQ(list.GetCellEditor(), nullptr);
}

TEST_F(TreeDropList, EscapeSendsTheChoiceWithoutText) {
  CCellDropList* drop = Open();
  drop->Choose(2);
  std::vector<std::pair<std::string, std::intptr_t>> seen;
  int n = 0;
  parent.SetMessageSpy([&](Window*, UINT msg, WPARAM, LPARAM l) {
    const auto* d = reinterpret_cast<const NMLVDISPINFO*>(l);
    // A notice with text counts 10 and one without counts 1, so a sum of 1 below means a single
    // notice, without text.
    if (msg == WM_NOTIFY && d->hdr.code == LVN_ENDLABELEDITW) n += d->item.pszText ? 10 : 1;
  });
  Key(*drop, WM_KEYDOWN, VK_ESCAPE);
  PumpUntilIdle();
  parent.SetMessageSpy(nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(Window::GetFocus() == &list);
  EXPECT_EQ(list.GetItemText(0, 2), "2");
  EXPECT_EQ(list.GetCellEditor(), nullptr);
}

// Drags by real mouse input: press on a row, move past the drag distance,
// move over the target and let go.
class TreeDrag : public TreeControl {
 protected:
  void Press(Point from) {
    Mouse(list, WM_MOUSEMOVE, from);
    Mouse(list, WM_LBUTTONDOWN, from);
    // Moves 8 pixels across but just 2 down, which is enough to start the drag while the mouse
    // stays on the pressed row.
    Mouse(list, WM_MOUSEMOVE, {from.x + 8, from.y + 2});
  }
  void Drag(Point from, Point to) {
    Press(from);
    Mouse(list, WM_MOUSEMOVE, to);
    Mouse(list, WM_LBUTTONUP, to);
    PumpUntilIdle();
  }
};

TEST_F(TreeDrag, DroppingARowMovesItsSubtreeUnderTheTarget) {
  Press(Cell(1, 0));
  EXPECT_TRUE(list.IsDragging());
  EXPECT_TRUE(ImageList::IsDragShown());
  EXPECT_EQ(Window::GetCapture(), &list);
  Mouse(list, WM_MOUSEMOVE, Cell(3, 0));
  EXPECT_EQ(list.GetDropRow(), 3);
  EXPECT_TRUE(list.GetItemState(3, LVIS_DROPHILITED));
  Mouse(list, WM_LBUTTONUP, Cell(3, 0));
  PumpUntilIdle();
  EXPECT_FALSE(list.IsDragging());
  EXPECT_FALSE(ImageList::IsDragging());
  EXPECT_EQ(Window::GetCapture(), nullptr);
  // Row 2 and not 3: with "alpha one" gone from above it, beta has moved up by one.
  EXPECT_FALSE(list.GetItemState(2, LVIS_DROPHILITED));
  // beta was collapsed: "alpha one" went in under it without a row.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha two", "beta"}));
  ASSERT_EQ(b->Children().size(), 2u);
  EXPECT_EQ(b->Children()[1]->GetInfo()->m_strText, "alpha one");
  EXPECT_EQ(list.GetDragRow(), -1);
}

TEST_F(TreeDrag, RefusedDropsLeaveTheTreeAsItWas) {
  const std::vector<std::string> before = Rows();
  struct Case {
    const char* name;
    int from, to;
  };
  // Row 0 is alpha, row 1 its child "alpha one" and row 3 beta. The numbers hold from case to case
  // because a refused drop leaves the rows as they were.
  const Case cases[] = {
      {"a root", 0, 3},
      {"onto its own parent", 1, 0},
      {"onto itself", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drag(Cell(c.from, 0), Cell(c.to, 0));
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(Rows(), before);
  }
}

TEST_F(TreeDrag, EscapeEndsTheDragAtTheNextMoveWithoutMoving) {
  const std::vector<std::string> before = Rows();
  Press(Cell(1, 0));
  ASSERT_TRUE(list.IsDragging());
  Mouse(list, WM_MOUSEMOVE, Cell(3, 0));
  Key(list, WM_KEYDOWN, VK_ESCAPE);
  // The key is up again before the mouse moves, so the press has to count even though the key is
  // no longer held then.
  Key(list, WM_KEYUP, VK_ESCAPE);
  EXPECT_TRUE(list.IsDragging());
  Mouse(list, WM_MOUSEMOVE, Cell(3, 0));
  EXPECT_FALSE(list.IsDragging());
  EXPECT_EQ(Window::GetCapture(), nullptr);
  Mouse(list, WM_LBUTTONUP, Cell(3, 0));
  PumpUntilIdle();
  EXPECT_EQ(Rows(), before);
}

TEST_F(TreeDrag, RestingOnACollapsedRowOpensItOnce) {
  plat::testing::ManualClock clock;
  Press(Cell(1, 0));
  Mouse(list, WM_MOUSEMOVE, Cell(3, 0));
  // The row opens after a rest of 300: at 299 it is still closed and one more opens it. Resting on
  // longer must not ask to expand it again.
  clock.Advance(299);
  EXPECT_TRUE(b->IsCollapsed());
  clock.Advance(1);
  EXPECT_FALSE(b->IsCollapsed());
  EXPECT_EQ(list.expandings, 1);
  clock.Advance(2000);
  EXPECT_EQ(list.expandings, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha one", "alpha two", "beta", "beta one"}));
  // Dropped on the opened row: the moved row shows at once, last under it.
  Mouse(list, WM_MOUSEMOVE, Cell(3, 0));
  Mouse(list, WM_LBUTTONUP, Cell(3, 0));
  PumpUntilIdle();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha", "alpha two", "beta", "beta one", "alpha one"}));
}

TEST_F(TreeDrag, NearTheBottomEdgeTheListScrollsALineEveryTick) {
  for (int i = 0; i < 30; ++i) list.InsertRootItem(Info("row " + std::to_string(i)));
  // Then with columns wider than the list: the edge is the top of the bar along the bottom.
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "with the horizontal bar" : "without");
    // The columns add up to 280 without this one and 580 with it, more than the list's 360, so the
    // bar appears and the view's bottom edge moves up.
    if (wide) list.InsertColumn(3, "C", 300);
    // The first round ends with top index 2, and the counts below start from 0.
    list.EnsureVisible(0);
    PumpUntilIdle();
    ASSERT_EQ(list.HasHScrollBar(), wide);
    plat::testing::ManualClock clock;
    Press(Cell(1, 0));
    ASSERT_TRUE(list.IsDragging());
    const int bottom = list.GetViewRect().bottom - 4;
    Mouse(list, WM_MOUSEMOVE, {60, bottom});
    EXPECT_EQ(list.GetTopIndex(), 0);
    clock.Advance(300);
    EXPECT_EQ(list.GetTopIndex(), 1);
    clock.Advance(300);
    EXPECT_EQ(list.GetTopIndex(), 2);
    // Away from the edges, over a row without children: the scrolling stops.
    Mouse(list, WM_MOUSEMOVE, Cell(6, 0));
    // Time enough for three more ticks. That no timer is left running shows that the list has
    // stopped it and does not just ignore it.
    clock.Advance(900);
    EXPECT_EQ(list.GetTopIndex(), 2);
    EXPECT_EQ(clock.RunningTimers(), 0u);
    // Letting go drops the dragged row on row 6, so the second round starts from a changed tree.
    // Row 1 is then "alpha two", again a child that can be dragged.
    Mouse(list, WM_LBUTTONUP, Cell(6, 0));
    PumpUntilIdle();
  }
}

}  // namespace
