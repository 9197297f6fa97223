// A report list drawn by the toolkit, looked at in its pixels: grid lines,
// the highlight of the selected row and the alignment of its columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/testing.h"
#include "platform/ui/list_view.h"

namespace plat {
namespace {

using testing::Grab;
using testing::PumpUntilIdle;

constexpr int kColumn = 80;
constexpr COLORREF kGrid = RGB(192, 192, 192);

// The toolkit shades its highlight a little from cell to cell.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

bool Ink(COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128; }

class DrawnReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(40, 40, 320, 200), WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(list.Create(&top, Rect::XYWH(0, 0, 300, 180), WS_CHILD | WS_VISIBLE | LVS_REPORT, 7));
    list.InsertColumn(0, "Left", kColumn);
    list.InsertColumn(1, "Right", kColumn, LVCFMT_RIGHT);
    list.InsertColumn(2, "Centre", kColumn, LVCFMT_CENTER);
    for (int r = 0; r < 3; ++r) {
      list.InsertItem(r, "ab");
      list.SetItemText(r, 1, "ab");
      list.SetItemText(r, 2, "ab");
    }
    PumpUntilIdle();
  }
  Bitmap Look() {
    list.Invalidate();
    PumpUntilIdle();
    return Grab(list);
  }
  // The x of a column's left edge, and a row's middle line.
  int ColumnLeft(int c) const { return list.GetItemRect(0).left + c * kColumn; }
  int RowMiddle(int r) const {
    const Rect rr = list.GetItemRect(r);
    return (rr.top + rr.bottom) / 2;
  }
  // The first and last inked x of a row's cell; -1 when none.
  std::pair<int, int> InkSpan(const Bitmap& b, int row, int column) const {
    const Rect rr = list.GetItemRect(row);
    int first = -1, last = -1;
    for (int x = ColumnLeft(column) + 1; x < ColumnLeft(column) + kColumn - 1; ++x)
      for (int y = rr.top + 1; y < rr.bottom - 1; ++y)
        if (Ink(b.GetPixel(x, y))) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }

  Window top;
  ListView list;
};

TEST_F(DrawnReport, GridLinesEdgeEveryCellOnlyWhenAsked) {
  ASSERT_FALSE(list.GetItemRect(1).IsEmpty());
  const Bitmap plain = Look();
  list.SetExtendedStyle(LVS_EX_GRIDLINES);
  const Bitmap grid = Look();
  const Rect row = list.GetItemRect(1);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int right = ColumnLeft(c) + kColumn - 1;
    EXPECT_EQ(grid.GetPixel(right, RowMiddle(1)), kGrid);
    EXPECT_NE(plain.GetPixel(right, RowMiddle(1)), kGrid);
    EXPECT_EQ(grid.GetPixel(ColumnLeft(c) + 5, row.bottom - 1), kGrid);
    EXPECT_NE(plain.GetPixel(ColumnLeft(c) + 5, row.bottom - 1), kGrid);
  }
}

TEST_F(DrawnReport, TheSelectedRowIsHighlightedAcrossAllColumnsWithFullRowSelect) {
  list.SetSelectionMark(1);
  // A spot of each cell free of text: next to its right edge for the left
  // and centred columns, its left edge for the right-aligned one.
  const auto spot = [&](int c) { return c == 1 ? ColumnLeft(c) + 4 : ColumnLeft(c) + kColumn - 4; };
  struct Case {
    const char* name;
    std::uint32_t ex;
    bool across;
  };
  for (const Case& k : {Case{"full row", LVS_EX_FULLROWSELECT, true}, Case{"first column", 0, false}}) {
    SCOPED_TRACE(k.name);
    list.SetExtendedStyle(k.ex);
    const Bitmap b = Look();
    const COLORREF base = b.GetPixel(spot(0), RowMiddle(0));
    const COLORREF lit = b.GetPixel(spot(0), RowMiddle(1));
    EXPECT_FALSE(Near(lit, base));
    for (int c = 1; c < 3; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(b.GetPixel(spot(c), RowMiddle(0)), base);
      const COLORREF cell = b.GetPixel(spot(c), RowMiddle(1));
      if (k.across)
        EXPECT_TRUE(Near(cell, lit)) << std::hex << cell << " " << lit;
      else
        EXPECT_EQ(cell, base);
    }
  }
}

TEST_F(DrawnReport, EachColumnDrawsItsTextAsItsFormatSays) {
  const Bitmap b = Look();
  const auto [l0, r0] = InkSpan(b, 0, 0);
  const auto [l1, r1] = InkSpan(b, 0, 1);
  const auto [l2, r2] = InkSpan(b, 0, 2);
  ASSERT_GE(l0, 0);
  ASSERT_GE(l1, 0);
  ASSERT_GE(l2, 0);
  // Left: near the left edge, far from the right.
  EXPECT_LT(l0 - ColumnLeft(0), 12);
  EXPECT_GT(ColumnLeft(1) - r0, 30);
  // Right: the other way round.
  EXPECT_GT(l1 - ColumnLeft(1), 30);
  EXPECT_LT(ColumnLeft(2) - r1, 12);
  // Centred: as much room on both sides, give or take a pixel's rounding.
  const int before = l2 - ColumnLeft(2), after = ColumnLeft(3) - 1 - r2;
  EXPECT_GT(before, 20);
  EXPECT_LE(std::abs(before - after), 2) << before << " " << after;
}

}  // namespace
}  // namespace plat
