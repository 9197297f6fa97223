/*
 * Drives an owner-drawn report list, its image lists and a keyed edit box with synthetic mouse,
 * wheel and key input, then checks geometry, scrolling, selection and messages. A notice from the
 * list is first reflected to the list itself and, unless taken there, goes on to the parent's
 * WM_NOTIFY handler; both ends record what they get. Drawing is recorded row by row in the same
 * way. Input and layout may leave work queued, so tests pump messages until idle before reading
 * results that depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keyed_controls.h"
#include "platform/ui/list_view.h"

namespace plat {
namespace {

using testing::Mouse;
using testing::PumpUntilIdle;

// An owner-drawn list that notes which rows it was asked to draw, and which
// of its notices came back to it.
class DrawnList : public ListView {
 public:
  // Rows in the order they were drawn, so front and back give the first and last row of a paint.
  // Tests clear it before the paint they want to look at.
  std::vector<int> drawn;
  std::vector<unsigned> reflected;
  // The answer OnChildNotify gives: true keeps a notice from the parent, false lets it go on.
  bool takeNotices = false;

 protected:
  void DrawItem(DeviceContext& dc, const DRAWITEMSTRUCT& item) override {
    drawn.push_back(item.itemID);
    dc.FillSolidRect(item.rcItem, (item.itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(250, 250, 250));
  }
  // Records the code before answering, so a notice that is taken still counts as reflected.
  bool OnChildNotify(UINT /*msg*/, WPARAM /*w*/, LPARAM l, LRESULT* result) override {
    reflected.push_back(reinterpret_cast<const NotifyHeader*>(l)->code);
    *result = 0;
    return takeNotices;
  }
};

class OwnerList : public ::testing::Test {
 protected:
  // The parent's handler is in place before the list exists, so notices are recorded from the
  // start. The columns add up to 200 pixels in a list 300 wide, and the 40 rows overflow its
  // height, so just the vertical bar is needed.
  void SetUp() override {
    ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(40, 40, 400, 300), WS_POPUP | WS_VISIBLE));
    top.OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
      // Notice structures begin with the common header, so the code is read first and decides
      // which larger structure the pointer may be cast to.
      const auto* h = reinterpret_cast<const NotifyHeader*>(l);
      notices.push_back(h->code);
      if (h->code == LVN_BEGINDRAG) dragRow = reinterpret_cast<const NMLISTVIEW*>(l)->iItem;
      if (h->code == NM_DBLCLK) clickRow = reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem;
      if (h->code == LVN_KEYDOWN) keys.push_back(reinterpret_cast<const NMLVKEYDOWN*>(l)->wVKey);
      return 0;
    });
    ASSERT_TRUE(
        list.Create(&top, Rect::XYWH(10, 10, 300, 200), WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 5));
    list.InsertColumn(0, "One", 100);
    list.InsertColumn(1, "Two", 100, LVCFMT_RIGHT);
    for (int i = 0; i < 40; ++i) {
      list.InsertItem(i, "row " + std::to_string(i));
      list.SetItemData(i, 1000 + i);
    }
    PumpUntilIdle();
  }
  // Gives a client point 2 pixels below the row's top edge, inside the first column. The top index
  // is subtracted, so the result follows scrolling and is meaningful just for rows in view. With
  // top index 0, row 3 lies at header height + 3 row heights + 2.
  Point RowPoint(int row) const {
    return {50, list.GetHeaderHeight() + (row - list.GetTopIndex()) * list.GetRowHeight() + 2};
  }
  Window top;
  DrawnList list;
  std::vector<unsigned> notices;
  std::vector<unsigned> keys;
  // -2 means no such notice has come; it differs from every row index and from the -1 that stands
  // for no row.
  int dragRow = -2, clickRow = -2;
};

TEST_F(OwnerList, DrawsOnlyTheRowsThatShow) {
  list.drawn.clear();
  list.Invalidate();
  list.UpdateWindow();
  const int page = list.GetCountPerPage();
  // The page must be smaller than the 40 rows, or drawing everything would pass as drawing what
  // shows.
  ASSERT_GT(page, 3);
  ASSERT_LT(page, 40);
  ASSERT_FALSE(list.drawn.empty());
  EXPECT_EQ(list.drawn.front(), 0);
  // Whole rows on the page are 0 to page - 1; row number page is allowed because it may be partly
  // visible below them.
  EXPECT_LE(list.drawn.back(), page);
  // While redraw is off, a changed text must not cause a paint even when an update is asked for.
  list.SetRedraw(false);
  list.drawn.clear();
  list.SetItemText(1, 0, "changed");
  list.UpdateWindow();
  EXPECT_TRUE(list.drawn.empty());
  list.SetRedraw(true);
}

TEST_F(OwnerList, GeometryAndHitTests) {
  Rect r;
  ASSERT_TRUE(list.GetItemRect(2, r, LVIR_BOUNDS));
  EXPECT_EQ(r, (Rect{0, list.GetHeaderHeight() + 2 * list.GetRowHeight(), 200,
                     list.GetHeaderHeight() + 3 * list.GetRowHeight()}));
  // The last valid index is 39, so 40 is the first one refused.
  EXPECT_FALSE(list.GetItemRect(40, r, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetSubItemRect(2, 1, r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 200);
  LVHITTESTINFO hit;
  // Column 1 spans x 100 to 199, so 150 hits it; the y comes from the rectangle of row 2 fetched
  // above.
  hit.pt = {150, r.top + 1};
  EXPECT_EQ(list.SubItemHitTest(hit), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  hit.pt = {250, r.top + 1};  // right of the last column
  EXPECT_EQ(list.SubItemHitTest(hit), -1);
  hit.pt = {50, 1};  // the header
  EXPECT_EQ(list.SubItemHitTest(hit), -1);
  EXPECT_TRUE(list.EnsureVisible(39));
  // Scrolling goes just far enough to make row 39 the last whole row on the page.
  EXPECT_EQ(list.GetTopIndex(), 40 - list.GetCountPerPage());
  EXPECT_EQ(list.HitTest(RowPoint(39)), 39);
}

TEST_F(OwnerList, TheScrollBarMovesTheRows) {
  const Rect client = list.GetClientRect();
  // A click on the bar below its thumb pages down; the list hears WM_VSCROLL.
  testing::MessageRecorder rec({&list});
  // The client rectangle still includes the bar, unlike GetViewRect, so 8 pixels in from the right
  // is the middle of the 17-pixel bar.
  Mouse(list, WM_LBUTTONDOWN, {client.right - 8, client.bottom - 30});
  Mouse(list, WM_LBUTTONUP, {client.right - 8, client.bottom - 30});
  PumpUntilIdle();
  EXPECT_GT(list.GetTopIndex(), 0);
  EXPECT_FALSE(rec.Only({WM_VSCROLL}).empty());
  list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5));
  EXPECT_EQ(list.GetTopIndex(), 5);
  // Position 500 is beyond the 40 rows and is held at the last full page.
  list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500));
  EXPECT_EQ(list.GetTopIndex(), 40 - list.GetCountPerPage());
}

TEST(OwnerListBars, EachBarShowsWhileSomethingIsOutOfSightAndTakesItsRoom) {
  // A list of 300 x 200: a header of one row height, rows below; each bar is
  // 17 pixels and takes room from the other direction.
  struct Case {
    const char* what;
    std::vector<int> widths;
    int rows;
    bool vertical, horizontal;
  };
  // The two bars depend on each other. Columns of 150 + 140 = 290 fit in 300 but not in the 283
  // left beside a vertical bar, so 40 rows bring up both. Likewise rows that exactly fill 200 no
  // longer fit in the 183 left above a horizontal bar.
  const Case cases[] = {
      {"everything fits", {100, 100}, 3, false, false},
      {"more rows than fit", {100, 100}, 40, true, false},
      {"wider than the list", {200, 200}, 3, false, true},
      {"as wide as the list", {150, 150}, 3, false, false},
      {"the vertical bar narrows the rows' room", {150, 140}, 40, true, true},
      {"the horizontal bar shortens it", {200, 200}, -1, true, true},
      {"rows and columns that just fit", {150, 140}, -1, false, false},
  };
  for (const Case& c : cases) {
    Window top;
    ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(40, 40, 400, 300), WS_POPUP | WS_VISIBLE));
    DrawnList list;
    ASSERT_TRUE(
        list.Create(&top, Rect::XYWH(10, 10, 300, 200), WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED));
    for (int w : c.widths) list.InsertColumn(list.GetColumnCount(), "C", w);
    // -1: exactly the rows that fit without a horizontal bar.
    const int rows = c.rows >= 0 ? c.rows : (200 - list.GetHeaderHeight()) / list.GetRowHeight();
    for (int i = 0; i < rows; ++i) list.InsertItem(i, "row");
    PumpUntilIdle();
    EXPECT_EQ(list.HasVScrollBar(), c.vertical) << c.what;
    EXPECT_EQ(list.HasHScrollBar(), c.horizontal) << c.what;
    // The view is what remains after the bars: 300 - 17 = 283 wide and 200 - 17 = 183 high.
    EXPECT_EQ(list.GetViewRect(), (Rect{0, 0, c.vertical ? 283 : 300, c.horizontal ? 183 : 200})) << c.what;
    EXPECT_EQ(list.GetCountPerPage(), (list.GetViewRect().bottom - list.GetHeaderHeight()) / list.GetRowHeight())
        << c.what;
    // From both bars back to what just fits: neither bar holds the other up.
    list.SetColumnWidth(0, 500);
    // Rows go in at index 0 and are later deleted from index 0, so exactly the added 40 disappear
    // and the case's own rows remain.
    for (int i = 0; i < 40; ++i) list.InsertItem(0, "more");
    ASSERT_TRUE(list.HasVScrollBar() && list.HasHScrollBar()) << c.what;
    for (int i = 0; i < 40; ++i) list.DeleteItem(0);
    list.SetColumnWidth(0, c.widths[0]);
    EXPECT_EQ(list.HasVScrollBar(), c.vertical) << c.what;
    EXPECT_EQ(list.HasHScrollBar(), c.horizontal) << c.what;
    // Taking the rows and columns away again hides the bars.
    list.DeleteAllItems();
    list.SetColumnWidth(0, 10);
    list.SetColumnWidth(1, 10);
    EXPECT_FALSE(list.HasVScrollBar()) << c.what;
    EXPECT_FALSE(list.HasHScrollBar()) << c.what;
  }
}

// Columns and rows past what a 16-bit scroll position reaches.
TEST(OwnerListBars, TheThumbReachesTheEndOfAnyWidthAndAnyLength) {
  Window top;
  ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(40, 40, 400, 300), WS_POPUP | WS_VISIBLE));
  int clicked = -2, clickedColumn = -2;
  top.OnMessage(WM_NOTIFY, [&](WPARAM, LPARAM l) -> LRESULT {
    if (reinterpret_cast<const NotifyHeader*>(l)->code == NM_DBLCLK) {
      clicked = reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem;
      clickedColumn = reinterpret_cast<const NMITEMACTIVATE*>(l)->iSubItem;
    }
    return 0;
  });
  DrawnList list;
  ASSERT_TRUE(list.Create(&top, Rect::XYWH(10, 10, 300, 200), WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED));
  // 700 columns of 100 pixels make 70000 pixels, and there are 70000 rows; both exceed 65535, the
  // largest value 16 bits can hold.
  constexpr int kColumns = 700, kRows = 70000;
  for (int c = 0; c < kColumns; ++c) list.InsertColumn(c, "C", 100);
  // Redraw is off during the bulk insert, so the rows do not each ask for a repaint.
  list.SetRedraw(false);
  for (int r = 0; r < kRows; ++r) list.InsertItem(r, "row");
  list.SetRedraw(true);
  PumpUntilIdle();
  ASSERT_TRUE(list.HasVScrollBar());
  ASSERT_TRUE(list.HasHScrollBar());
  // Taken once both bars are up, since the view shrinks with each of them and the drag points
  // below are measured from it.
  const Rect view = list.GetViewRect();
  testing::MessageRecorder rec({&list});
  // The thumb starts just past the arrow at the bar's start; dragged beyond
  // the far end it stops there.
  const int hy = view.bottom + 8;
  Mouse(list, WM_LBUTTONDOWN, {20, hy});
  Mouse(list, WM_MOUSEMOVE, {view.right / 2, hy});
  Mouse(list, WM_MOUSEMOVE, {view.right + 60, hy});
  Mouse(list, WM_LBUTTONUP, {view.right + 60, hy});
  PumpUntilIdle();
  // The furthest offset puts the last column's right edge at the view's right edge: 70000 - 283 =
  // 69717, which a 16-bit position would have cut short.
  EXPECT_EQ(list.GetScrollX(), kColumns * 100 - view.Width());
  EXPECT_FALSE(rec.Only({WM_HSCROLL}).empty());
  const int vx = view.right + 8, firstRowY = list.GetHeaderHeight();
  // The vertical bar starts below the header, so its thumb is sought 20 pixels under the header's
  // bottom rather than under the top of the list.
  Mouse(list, WM_LBUTTONDOWN, {vx, firstRowY + 20});
  Mouse(list, WM_MOUSEMOVE, {vx, view.bottom / 2});
  Mouse(list, WM_MOUSEMOVE, {vx, view.bottom + 60});
  Mouse(list, WM_LBUTTONUP, {vx, view.bottom + 60});
  PumpUntilIdle();
  const int page = list.GetCountPerPage();
  EXPECT_EQ(list.GetTopIndex(), kRows - page);
  // The rows are drawn from there, and a click lands on the row and column under it.
  Rect last;
  ASSERT_TRUE(list.GetItemRect(kRows - 1, last, LVIR_BOUNDS));
  // The page counts whole rows, so the last row ends at a multiple of the row height and a strip
  // may stay empty beneath it.
  EXPECT_EQ(last.bottom, list.GetHeaderHeight() + page * list.GetRowHeight());
  EXPECT_EQ(last.right, view.right);
  list.drawn.clear();
  list.Invalidate();
  list.UpdateWindow();
  ASSERT_FALSE(list.drawn.empty());
  EXPECT_EQ(list.drawn.front(), kRows - page);
  EXPECT_EQ(list.drawn.back(), kRows - 1);
  // 5 pixels in from the view's right edge falls in the last column, because the list is scrolled
  // fully to the right.
  const Point onLast{view.right - 5, last.top + 2};
  Mouse(list, WM_LBUTTONDBLCLK, onLast);
  Mouse(list, WM_LBUTTONUP, onLast);
  PumpUntilIdle();
  EXPECT_EQ(clicked, kRows - 1);
  EXPECT_EQ(clickedColumn, kColumns - 1);
  // Home on the keys brings the first row back; the bar follows.
  list.SetFocus();
  testing::Key(list, WM_KEYDOWN, VK_HOME);
  EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST_F(OwnerList, TheWheelScrollsThreeRowsANotchHoweverFinelyItTurns) {
  struct Turn {
    std::vector<int> deltas;
    int top;
  };
  // The turns run one after another on the same list, so each expected top builds on the one
  // before. A notch is 120: -40 and -40 leave 80 pending, and the next -40 completes 120 and moves
  // from 3 to 6. Four notches back would be 12 rows and stop at 0; twenty forward would be 60 and
  // stop at the last page.
  const Turn turns[] = {
      {{-120}, 3},
      {{-40, -40}, 3},  // short of a notch
      {{-40}, 6},       // the third makes one
      {{120, 120, 120, 120}, 0},
      {std::vector<int>(20, -120), 40 - list.GetCountPerPage()},
  };
  for (const Turn& t : turns) {
    for (int d : t.deltas) testing::Wheel(list, {50, 60}, d);
    EXPECT_EQ(list.GetTopIndex(), t.top) << t.deltas.size() << " turns of " << t.deltas.front();
  }
}

TEST_F(OwnerList, ClicksOnTheHorizontalBarScrollTheColumnsAndTheHeader) {
  list.InsertColumn(2, "Three", 100);
  list.InsertColumn(3, "Four", 100);
  PumpUntilIdle();
  ASSERT_TRUE(list.HasHScrollBar());
  const Rect view = list.GetViewRect();
  // Four columns of 100 are wider than the list and 40 rows are taller, so both bars take their 17
  // pixels.
  EXPECT_EQ(view, (Rect{0, 0, 283, 183}));
  testing::MessageRecorder rec({&list});
  // The arrow at the right end moves one step, the trough left of it a page.
  Mouse(list, WM_LBUTTONDOWN, {view.right - 4, view.bottom + 8});
  Mouse(list, WM_LBUTTONUP, {view.right - 4, view.bottom + 8});
  PumpUntilIdle();
  EXPECT_EQ(list.GetScrollX(), 16);
  Mouse(list, WM_LBUTTONDOWN, {view.right - 30, view.bottom + 8});
  Mouse(list, WM_LBUTTONUP, {view.right - 30, view.bottom + 8});
  PumpUntilIdle();
  // A full page on from 16 would overshoot, so the offset stops at 400 - 283 = 117.
  EXPECT_EQ(list.GetScrollX(), 400 - 283);  // a page, as far as the columns reach
  EXPECT_EQ(rec.Only({WM_HSCROLL}).size(), 2u);
  LVHITTESTINFO hit;
  // View x 278 plus the offset 117 is 395 in the columns, which lies in column 3 (300 to 399).
  hit.pt = {view.right - 5, list.GetHeaderHeight() + 2};
  EXPECT_EQ(list.SubItemHitTest(hit), 0);
  EXPECT_EQ(hit.iSubItem, 3);
  // Narrower columns leave nothing to scroll: back to the start, no bar.
  for (int c = 0; c < 4; ++c) list.SetColumnWidth(c, 60);
  // Four columns of 60 need 240 pixels, less than the 283 available, so the offset of 117 must be
  // dropped too.
  EXPECT_FALSE(list.HasHScrollBar());
  EXPECT_EQ(list.GetScrollX(), 0);
}

TEST_F(OwnerList, ClicksSelectDragsAndDoubleClicksNotifyTheParent) {
  Mouse(list, WM_LBUTTONDOWN, RowPoint(3));
  Mouse(list, WM_LBUTTONUP, RowPoint(3));
  PumpUntilIdle();
  EXPECT_EQ(list.GetSelectionMark(), 3);
  EXPECT_EQ(Window::GetFocus(), &list);
  // Compared before any further click, since the parent's record keeps growing: one plain click
  // gives a single change notice.
  EXPECT_EQ(notices, (std::vector<unsigned>{LVN_ITEMCHANGED}));
  // A drag starts once the mouse moves more than 4 pixels with the button down.
  Mouse(list, WM_LBUTTONDOWN, RowPoint(4));
  Mouse(list, WM_MOUSEMOVE, {RowPoint(4).x + 4, RowPoint(4).y});
  EXPECT_EQ(dragRow, -2);
  Mouse(list, WM_MOUSEMOVE, {RowPoint(4).x + 5, RowPoint(4).y});
  EXPECT_EQ(dragRow, 4);
  Mouse(list, WM_LBUTTONUP, RowPoint(4));
  Mouse(list, WM_LBUTTONDBLCLK, RowPoint(6));
  Mouse(list, WM_LBUTTONUP, RowPoint(6));
  PumpUntilIdle();
  EXPECT_EQ(clickRow, 6);
  EXPECT_EQ(list.GetSelectionMark(), 6);
}

TEST_F(OwnerList, KeysNotifyThenMoveTheSelection) {
  list.SetSelectionMark(0);
  list.SetFocus();
  testing::Key(list, WM_KEYDOWN, VK_DOWN);
  testing::Key(list, WM_KEYDOWN, VK_END);
  EXPECT_EQ(keys, (std::vector<unsigned>{VK_DOWN, VK_END}));
  // Down moves the mark from 0 to 1 and End from there to 39; the parent heard of both keys in
  // that order.
  EXPECT_EQ(list.GetSelectionMark(), 39);
  EXPECT_EQ(list.GetTopIndex(), 40 - list.GetCountPerPage());
  testing::Key(list, WM_KEYDOWN, VK_HOME);
  EXPECT_EQ(list.GetSelectionMark(), 0);
  EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST_F(OwnerList, ANoticeGoesBackToTheListFirstAndStopsThereWhenTaken) {
  list.SetFocus();
  // Counts key notices alone, because moving the selection reflects other codes as well.
  auto keyNotices = [this] { return std::count(list.reflected.begin(), list.reflected.end(), LVN_KEYDOWN); };
  testing::Key(list, WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(keyNotices(), 1);
  EXPECT_EQ(keys.size(), 1u);
  list.takeNotices = true;
  testing::Key(list, WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(keyNotices(), 2);
  EXPECT_EQ(keys.size(), 1u);  // the parent did not see the second
}

TEST_F(OwnerList, StatesChecksAndItemData) {
  EXPECT_EQ(list.GetItemData(7), 1007);
  EXPECT_EQ(list.GetItemData(99), 0);
  // The third argument is the mask: bits outside it keep their value. Clearing with the drop
  // highlight as mask therefore leaves the selection alone.
  list.SetItemState(7, LVIS_SELECTED | LVIS_DROPHILITED, LVIS_SELECTED | LVIS_DROPHILITED);
  EXPECT_EQ(list.GetSelectionMark(), 7);
  EXPECT_EQ(list.GetItemState(7, ~0u), LVIS_SELECTED | LVIS_DROPHILITED);
  list.SetItemState(7, 0, LVIS_DROPHILITED);
  EXPECT_EQ(list.GetItemState(7, ~0u), LVIS_SELECTED);
  EXPECT_FALSE(list.GetCheck(2));
  list.SetCheck(2, true);
  EXPECT_TRUE(list.GetCheck(2));
  // Data, check and selection belong to the row, not the index. With row 0 gone each moves up one:
  // data 1001 is at 0, the check goes from 2 to 1 and the mark from 7 to 6.
  list.DeleteItem(0);
  EXPECT_EQ(list.GetItemData(0), 1001);
  EXPECT_TRUE(list.GetCheck(1));
  EXPECT_EQ(list.GetSelectionMark(), 6);
}

TEST(ImageListTest, DrawsMaskedAndCutImages) {
  Bitmap strip(8, 4, RGB(255, 0, 0));
  strip.SetPixel(1, 1, RGB(0, 255, 255));
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) strip.SetPixel(x, y, RGB(0, 0, 255));
  ImageList list(4, 4);
  // The strip is 8 pixels wide and an image 4, so one call adds two images and returns the index
  // of the first. Cyan is the mask colour, present at (1, 1) of image 0.
  EXPECT_EQ(list.Add(strip, RGB(0, 255, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  Bitmap target(10, 10, RGB(9, 9, 9));
  DeviceContext dc(target);
  EXPECT_TRUE(list.Draw(dc, 0, {2, 2}, ILD_TRANSPARENT));
  EXPECT_EQ(target.GetPixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(target.GetPixel(3, 3), RGB(9, 9, 9));  // the mask colour shows through
  // The last argument limits the drawn size to 2 by 4, so columns 2 and 3 of the target are
  // painted and column 4 is not.
  EXPECT_TRUE(list.Draw(dc, 1, {2, 6}, ILD_NORMAL, {2, 4}));
  EXPECT_EQ(target.GetPixel(3, 6), RGB(0, 0, 255));
  EXPECT_EQ(target.GetPixel(4, 6), RGB(9, 9, 9));  // cut after two columns
  EXPECT_FALSE(list.Draw(dc, 2, {0, 0}, ILD_NORMAL));
}

TEST(ImageListTest, DragImageFollowsTheMouseFromItsHotSpot) {
  Window top;
  ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(50, 60, 200, 100), WS_POPUP | WS_VISIBLE));
  ImageList list(4, 4);
  list.Add(Bitmap(4, 4, RGB(1, 2, 3)), CLR_NONE);
  ASSERT_TRUE(list.BeginDrag(0, {1, 1}));
  EXPECT_TRUE(ImageList::DragEnter(&top, {10, 10}));
  EXPECT_TRUE(ImageList::IsDragShown());
  // Screen position is window origin plus mouse point minus hot spot: 50 + 10 - 1 = 59 and 60 + 10
  // - 1 = 69.
  EXPECT_EQ(ImageList::GetDragPosition(), (Point{59, 69}));
  ImageList::DragMove({20, 30});
  EXPECT_EQ(ImageList::GetDragPosition(), (Point{69, 89}));
  ImageList::DragShowNolock(false);
  EXPECT_FALSE(ImageList::IsDragShown());
  // The drag is state shared by the static calls, not held per window, so it has to be ended here;
  // hiding the image alone does not end it.
  ImageList::EndDrag();
  EXPECT_FALSE(ImageList::IsDragging());
  EXPECT_FALSE(ImageList::DragMove({0, 0}));
}

// An edit box whose Escape the window keeps and whose other keys it passes on.
class EscapeEdit : public KeyedEdit {
 public:
  int escapes = 0;
  EscapeEdit() {
    // Returning 0 without DefWindowProc keeps Escape from the edit box; the other characters get
    // typed because they are passed on.
    OnMessage(WM_CHAR, [this](WPARAM w, LPARAM l) -> LRESULT {
      if (w == VK_ESCAPE) {
        ++escapes;
        return 0;
      }
      return DefWindowProc(WM_CHAR, w, l);
    });
  }
};

TEST(KeyedEditTest, KeysReachTheWindowFirstAndDefaultProcessingTypesThem) {
  Window top;
  ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(50, 60, 200, 100), WS_POPUP | WS_VISIBLE));
  EscapeEdit edit;
  ASSERT_TRUE(edit.Create(&top, Rect::XYWH(5, 5, 120, 24), WS_CHILD | WS_VISIBLE, 9, "ab"));
  edit.SetFocus();
  testing::MessageRecorder rec({&edit});
  // End puts the caret after "ab", so C is added at the end and Backspace removes that same C.
  testing::Key(edit, WM_KEYDOWN, VK_END);
  testing::Key(edit, WM_KEYDOWN, 'C');
  testing::Key(edit, WM_KEYDOWN, VK_ESCAPE);
  testing::Key(edit, WM_KEYDOWN, VK_BACK);
  EXPECT_EQ(edit.GetWindowText(), "ab");  // C typed, then rubbed out
  EXPECT_EQ(edit.escapes, 1);
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const auto& m : rec.Only({WM_KEYDOWN, WM_CHAR})) seen.push_back({m.msg, m.wParam});
  // A key that yields a character gives WM_KEYDOWN and then WM_CHAR; End yields none and so
  // appears once. Escape is recorded as a character even though the handler keeps it.
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_END},
                                                        {WM_KEYDOWN, 'C'},
                                                        {WM_CHAR, 'C'},
                                                        {WM_KEYDOWN, VK_ESCAPE},
                                                        {WM_CHAR, 0x1B},
                                                        {WM_KEYDOWN, VK_BACK},
                                                        {WM_CHAR, 0x08}}));
}

}  // namespace
}  // namespace plat
