#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/tree_list.h"
#include "platform/core/text.h"

using namespace kit;

namespace {

// The sub texts fill the columns from 1 on; column 0 shows text.
std::unique_ptr<CTreeItemInfo> Info(std::string text, std::vector<std::string> sub = {}) {
  auto i = std::make_unique<CTreeItemInfo>();
  i->m_strText = std::move(text);
  i->m_subItemTexts = std::move(sub);
  return i;
}

// The tree as a list that never draws: rows, parents, expanded, texts.
class TreeModel : public ::testing::Test {
 public:
  void SetUp() override {
    list.InsertColumn(0, "Name", 100);
    list.InsertColumn(1, "A", 50);
    list.InsertColumn(2, "B", 50);
  }
  // Every row as "text/indent", checking that each row's node knows its row.
  std::vector<std::string> Rows() {
    // The number after the slash is the indent, which equals the node's level: roots have 1, so
    // "a11/3" is a grandchild of a root. A row without a node fails the test and is skipped, so
    // the rest can still be compared.
    std::vector<std::string> out;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      CTreeListNode* n = list.GetNodeFromRow(r);
      EXPECT_NE(n, nullptr);
      if (!n) continue;
      EXPECT_EQ(n->GetRow(), r);
      EXPECT_EQ(list.GetItemText(r, 0), n->GetInfo()->m_strText);
      out.push_back(list.GetItemText(r, 0) + "/" + std::to_string(list.GetItemIndent(r)));
    }
    return out;
  }
  // a ( a1 ( a11 ), a2 ), b : everything shown.
  void BuildShown() {
    // Both roots go in before the children, so the child rows have to be placed between existing
    // rows and not just appended.
    a = list.InsertRootItem(Info("a", {"x", "y"}));
    b = list.InsertRootItem(Info("b"));
    a1 = list.InsertChildItem(a, Info("a1"));
    a2 = list.InsertChildItem(a, Info("a2"));
    a11 = list.InsertChildItem(a1, Info("a11"));
  }
  CTreeListCtrl list;
  CTreeListNode *a = nullptr, *b = nullptr, *a1 = nullptr, *a2 = nullptr, *a11 = nullptr;
};

TEST_F(TreeModel, InsertsRowsAtTheirDisplayPlaceWithLevelsAndTexts) {
  BuildShown();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a/1", "a1/2", "a11/3", "a2/2", "b/1"}));
  EXPECT_EQ(list.GetItemText(0, 1), "x");
  EXPECT_EQ(list.GetItemText(0, 2), "y");
  EXPECT_EQ(a11->GetLevel(), 3);
  EXPECT_EQ(a11->GetParent(), a1);
  // Without a parent nothing is inserted and the result is null.
  EXPECT_EQ(list.InsertChildItem(nullptr, Info("none")), nullptr);
  EXPECT_EQ(list.GetDisplayRow(a2), 3);
}

TEST_F(TreeModel, SubItemTextOutsideTheArrayIsEmpty) {
  CTreeItemInfo info;
  info.m_subItemTexts = {"one", "two"};
  EXPECT_EQ(info.GetSubItemText(-1), "");
  // Index 2 is one past the end of the two texts.
  EXPECT_EQ(info.GetSubItemText(2), "");
  EXPECT_EQ(info.GetSubItemText(1), "two");
}

TEST_F(TreeModel, TreeOperationsAsATable) {
  struct Case {
    const char* name;
    std::function<void(TreeModel&)> op;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"collapse hides every descendant", [](TreeModel& t) { t.list.Collapse(t.a); }, {"a/1", "b/1"}},
      {"expand after collapse shows one level",
       [](TreeModel& t) {
         t.list.Collapse(t.a);
         EXPECT_EQ(t.list.Expand(t.a, 0), 2);  // the last row inserted
       },
       {"a/1", "a1/2", "a2/2", "b/1"}},
      {"expand all shows the whole subtree",
       [](TreeModel& t) {
         t.list.Collapse(t.a);
         int last = -1;
         t.list.ExpandAll(t.a, last);
         EXPECT_EQ(last, 2);
       },
       {"a/1", "a1/2", "a11/3", "a2/2", "b/1"}},
      {"expanding an expanded node inserts nothing",
       [](TreeModel& t) { EXPECT_EQ(t.list.Expand(t.a, 0), 0); },
       {"a/1", "a1/2", "a11/3", "a2/2", "b/1"}},
      {"deleting a child removes its subtree",
       [](TreeModel& t) { t.list.DeleteItem(t.a1, 1); },
       {"a/1", "a2/2", "b/1"}},
      {"deleting a root removes its subtree", [](TreeModel& t) { t.list.DeleteItem(t.a, 0); }, {"b/1"}},
      {"moving a subtree puts it last under the target, collapsed below",
       [](TreeModel& t) { EXPECT_TRUE(t.list.MoveSubtree(t.a1, t.b, 4)); },
       {"a/1", "a2/2", "b/1", "a1/2"}},
      {"a root is not moved",
       [](TreeModel& t) { EXPECT_FALSE(t.list.MoveSubtree(t.b, t.a, 0)); },
       {"a/1", "a1/2", "a11/3", "a2/2", "b/1"}},
      {"not onto its own parent",
       [](TreeModel& t) { EXPECT_FALSE(t.list.MoveSubtree(t.a1, t.a, 0)); },
       {"a/1", "a1/2", "a11/3", "a2/2", "b/1"}},
      {"not onto itself",
       [](TreeModel& t) { EXPECT_FALSE(t.list.MoveSubtree(t.a1, t.a1, 1)); },
       {"a/1", "a1/2", "a11/3", "a2/2", "b/1"}},
      {"not into its own subtree",
       [](TreeModel& t) { EXPECT_FALSE(t.list.MoveSubtree(t.a1, t.a11, 2)); },
       {"a/1", "a1/2", "a11/3", "a2/2", "b/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.DeleteAllItems();
    // A fresh tree for each case.
    while (!list.Roots().empty()) list.DeleteItem(list.Roots().front().get(), 0);
    BuildShown();
    c.op(*this);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(TreeModel, MovedRowsKeepTheirTextsAndShape) {
  BuildShown();
  a1->GetInfo()->m_cellColors[0] = plat::RGB(1, 2, 3);
  ASSERT_TRUE(list.MoveSubtree(a1, b, 4));
  ASSERT_EQ(b->Children().size(), 1u);
  // The moved node is looked up under its new parent and not through a1.
  const CTreeListNode* moved = b->Children()[0].get();
  EXPECT_EQ(moved->GetInfo()->m_strText, "a1");
  EXPECT_EQ(moved->GetInfo()->GetCellColor(0), plat::RGB(1, 2, 3));
  EXPECT_TRUE(moved->IsCollapsed());
  ASSERT_EQ(moved->Children().size(), 1u);
  EXPECT_EQ(moved->Children()[0]->GetInfo()->m_strText, "a11");
  // A child of a collapsed node has no row, which is written as -1.
  EXPECT_EQ(moved->Children()[0]->GetRow(), -1);
  // The drop row was 4; a1 and a11 left from above it, and 4 - 2 = 2.
  EXPECT_EQ(list.GetSelectedRow(), 2);  // the drop row, moved up with the rows taken out above it
}

TEST_F(TreeModel, ChildAddedLaterUnderAShownParentIsShownOnceOnExpand) {
  BuildShown();
  // Added without a row: the parent's shown children go, so that the next
  // expand does not show them twice.
  list.InsertChildItem(a, Info("a3"), false);
  EXPECT_TRUE(a->IsCollapsed());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a/1", "b/1"}));
  list.Expand(a, 0);
  // The new child comes last, and a11 stays hidden because its parent a1 was collapsed along with
  // a.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a/1", "a1/2", "a2/2", "a3/2", "b/1"}));
}

TEST_F(TreeModel, ChildAddedAtOnceUnderACollapsedParentWaitsForTheExpand) {
  BuildShown();
  list.Collapse(a);
  // No row at the end of the list for a node whose parent is closed.
  CTreeListNode* a3 = list.InsertChildItem(a, Info("a3"), true);
  EXPECT_EQ(a3->GetRow(), -1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a/1", "b/1"}));
  list.Expand(a, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a/1", "a1/2", "a2/2", "a3/2", "b/1"}));
}

TEST_F(TreeModel, CollapsedNodesHaveNoRowsAndCheckMarksShowOnChildren) {
  BuildShown();
  auto checked = Info("checked");
  checked->m_nCheck = 1;
  CTreeListNode* c = list.InsertChildItem(b, std::move(checked));
  EXPECT_TRUE(list.GetCheck(c->GetRow()));
  list.Collapse(a);
  EXPECT_EQ(a1->GetRow(), -1);
  EXPECT_EQ(a11->GetRow(), -1);
  EXPECT_TRUE(a1->IsCollapsed());  // the expanded node below went with it
  EXPECT_EQ(list.GetDisplayRow(a11), -1);
  // Three rows above b have gone, so it moves from 4 to 1.
  EXPECT_EQ(list.GetDisplayRow(b), 1);
}

TEST_F(TreeModel, DeletingSelectsTheRowBelowOrAboveAndRowZeroSelectsNothing) {
  BuildShown();
  list.DeleteItem(b, 4);  // the last row: the row above
  EXPECT_EQ(list.GetSelectedRow(), 3);
  // Takes out a1 and a11, rows 1 and 2, so that a2 moves up from 3 to 1 and is selected there.
  list.DeleteItem(a1, 1);  // the row that moves up into its place
  EXPECT_EQ(list.GetSelectedRow(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a/1", "a2/2"}));
  list.DeleteItem(a, 0);
  EXPECT_EQ(list.GetSelectedRow(), -1);
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(TreeModel, HasChildrenMarkCountsButExpandAndCollapseChangeNothing) {
  CTreeListNode* n = list.InsertRootItem(Info("n"));
  EXPECT_FALSE(list.ItemHasChildren(n));
  // Even the value 0 counts as a mark. It says that children exist although no child node is
  // there, so Expand has nothing to insert and returns 0.
  n->SetHasChildrenMark(0);
  EXPECT_TRUE(list.ItemHasChildren(n));
  list.Collapse(n);
  EXPECT_EQ(list.Expand(n, 0), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"n/1"}));
}

TEST_F(TreeModel, EndOfEditStoresTheTextInTheCellAndTheNode) {
  BuildShown();
  plat::LVITEM item;
  item.iItem = 0;
  // Columns count from 0 with the node's own text first, so column 2 is sub item 1 and column 0 is
  // the main text. The text must reach both the cell and the node, or it would be lost when the
  // rows are rebuilt.
  item.iSubItem = 2;
  item.pszText = "new";
  list.OnEndCellEdit(a, item);
  EXPECT_EQ(a->GetInfo()->GetSubItemText(1), "new");
  EXPECT_EQ(list.GetItemText(0, 2), "new");
  item.iSubItem = 0;
  list.OnEndCellEdit(a, item);
  EXPECT_EQ(a->GetInfo()->m_strText, "new");
  EXPECT_EQ(list.GetItemText(0, 0), "new");
}

TEST(TreeEllipsis, FitsExactlyOrEndsInDots) {
  // Every character 5 pixels wide.
  auto measure = [](std::string_view t) { return int(t.size()) * 5; };
  struct Case {
    const char* text;
    int width, margin;
    const char* shown;
  };
  const Case cases[] = {
      {"", 0, 2, ""},
      {"abcd", 22, 2, "abcd"},        // 20 + 2 = 22: fits exactly
      {"abcd", 21, 2, "a..."},        // one pixel less: 5 + 15 + 2 < 21 keeps one
      {"abcdefgh", 40, 6, "abc..."},  // 15 + 15 + 6 < 40
      {"abcdefgh", 10, 6, "a..."},    // never less than one character
  };
  for (const Case& c : cases) EXPECT_EQ(CutTextToWidth(c.text, c.width, c.margin, measure), c.shown) << c.text;
}

TEST(TreeEllipsis, CutsBetweenCharactersOfUtf8Text) {
  // Every character 5 pixels wide, whatever its number of bytes.
  auto measure = [](std::string_view t) {
    int n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return n * 5;
  };
  struct Case {
    const char* text;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {"\xEC\xA0\x95\xEB\xAF\xBC\xEC\x88\x98", 10, "\xEC\xA0\x95..."},  // never less than its first character
      {"\xC3\xA9t\xC3\xA9", 10, "\xC3\xA9..."},
      {"ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
       "cdef",
       33, "ab\xF0\x9F\x98\x80..."},  // 15 + 15 + 2 < 33
      {"ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
       "cdef",
       32, "ab..."},
  };
  for (const Case& c : cases) {
    const std::string shown = CutTextToWidth(c.text, c.width, 2, measure);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_TRUE(plat::IsValidUtf8(shown)) << shown;
  }
}

}  // namespace
