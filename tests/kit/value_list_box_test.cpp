#include "kit/value_list_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/ui/colour_dialog.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/font_dialog.h"

using namespace kit;

namespace {
using namespace plat;
namespace pt = plat::testing;
using pt::Mouse;
using pt::PumpUntilIdle;

TEST(ValueListRules, HexCellTakesHexDigitsOnly) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"", true},   {"A", true},   {"9F", true},  {"0", true},    {"af", true},  {"fF", true},
      {"G", false}, {"1G", false}, {"#", false},  {":", false},   {"@", false},  {"9:", false},
      {" ", false}, {"1 ", false}, {"-1", false}, {"ABC", false}, {"g0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHexCellText(c.text), c.accepted) << '"' << c.text << '"';
}

TEST(ValueListRules, ChoicesEndWithABar) {
  // A bar closes an entry, so text behind the last bar is dropped, and a bar at the very start
  // gives an empty first entry.
  EXPECT_EQ(SplitChoices("a|b|c|"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitChoices("a|b|c"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitChoices("|x|"), (std::vector<std::string>{"", "x"}));
  EXPECT_TRUE(SplitChoices("").empty());
}

TEST(ValueListRules, RgbTextRoundTrips) {
  EXPECT_EQ(FormatRgbValue(RGB(10, 20, 30)), "RGB(10,20,30)");
  EXPECT_EQ(ParseRgbValue("RGB(10,20,30)"), RGB(10, 20, 30));
  EXPECT_EQ(ParseRgbValue("RGB(255, 0, 7)"), RGB(255, 0, 7));
  // 300 is cut to 255, -4 is raised to 0 and the missing third number counts as 0. Text of another
  // form gives no colour at all, which differs from black.
  EXPECT_EQ(ParseRgbValue("RGB(300,-4)"), RGB(255, 0, 0));  // kept within a component
  EXPECT_EQ(ParseRgbValue("red"), std::nullopt);
  // The closing separator stays on the folder, for both kinds of slash. A bare file name has no
  // folder.
  EXPECT_EQ(FolderOfPath("/home/u/pics/a.gif"), "/home/u/pics/");
  EXPECT_EQ(FolderOfPath("C:\\pics\\a.gif"), "C:\\pics\\");
  EXPECT_EQ(FolderOfPath("a.gif"), "");
}

// A list of 200 x 200 pixels (divider at 100 once drawn) on a top-level
// window, with one row of each kind.
class ValueList : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.Create(nullptr, Rect::XYWH(40, 40, 260, 260), WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(list.Create(&parent, Rect::XYWH(10, 10, 200, 200), WS_CHILD | WS_VISIBLE, 1067));
    items.push_back(std::make_unique<CValueItem>("No 1", "", VALUE_ITEM_EDIT, ""));
    items.push_back(std::make_unique<CValueItem>("Mode", "b", VALUE_ITEM_CHOICE, "a|b|c|"));
    items.push_back(std::make_unique<CValueItem>("Colour", "RGB(10,20,30)", VALUE_ITEM_COLOR, ""));
    items.push_back(std::make_unique<CValueItem>("Face", "", VALUE_ITEM_FONT, ""));
    items.push_back(std::make_unique<CValueItem>("Picture", "/srv/pics/logo.gif", VALUE_ITEM_FILE, ""));
    // The list gets a plain pointer and works on the item itself: edits show up in m_strValue. The
    // items must therefore outlive their use by the list.
    for (auto& item : items) rows.push_back(list.AddItem(item.get()));
    // The first drawing sets the divider to half the width, 200 / 2 = 100. Until then the x
    // positions used in the tests, such as 150 for the value column, would not mean anything.
    list.UpdateWindow();
    PumpUntilIdle();
  }
  // The handlers are not part of the fixture, and some hold references to a test's local
  // variables, so they are removed before the next test.
  void TearDown() override {
    SetColorDialogHandler({});
    SetFileDialogHandler({});
    SetFontDialogHandler({});
  }
  // The middle of a row: with rows 20 pixels high, row 1 gives y = 20 + 10 = 30. The list has no
  // header to add.
  Point InRow(int row, int x) { return {x, row * CValueListBox::kRowHeight + 10}; }
  void Click(Point p) {
    Mouse(list, WM_MOUSEMOVE, p);
    Mouse(list, WM_LBUTTONDOWN, p);
    Mouse(list, WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  Window parent;
  CValueListBox list;
  std::vector<std::unique_ptr<CValueItem>> items;
  std::vector<int> rows;
};

TEST_F(ValueList, RowsFollowTheirAddingWithTwentyPixelsEach) {
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.GetItem(2), items[2].get());
  EXPECT_EQ(list.GetItemRect(3), (Rect{0, 60, 200, 80}));
  // Five rows of 20 pixels cover y 0 to 99; 100 is the first line below them.
  EXPECT_EQ(list.RowFromPoint({5, 99}), 4);
  EXPECT_EQ(list.RowFromPoint({5, 100}), -1);
  EXPECT_EQ(list.GetDivider(), 100);  // the first drawing halves the width
}

TEST_F(ValueList, DrawsGreyNamesAndTheValuesBesideTheDivider) {
  const Bitmap shot = pt::Grab(list);
  EXPECT_EQ(shot.GetPixel(50, 1), RGB(192, 192, 192));    // name column
  EXPECT_EQ(shot.GetPixel(150, 1), RGB(255, 255, 255));   // value column
  EXPECT_EQ(shot.GetPixel(97, 5), RGB(128, 128, 128));    // etched right edge of the name
  EXPECT_EQ(shot.GetPixel(150, 18), RGB(128, 128, 128));  // etched bottom edge of the value
  EXPECT_EQ(shot.GetPixel(50, 150), RGB(255, 255, 255));  // below the rows
  // Some dark text in the name and in the value of the colour row.
  auto dark = [&](int x0, int x1, int row) {
    for (int y = row * 20; y < row * 20 + 18; ++y)
      for (int x = x0; x < x1; ++x)
        if (GetRValue(shot.GetPixel(x, y)) < 64) return true;
    return false;
  };
  EXPECT_TRUE(dark(0, 95, 2));
  EXPECT_TRUE(dark(101, 200, 2));
  EXPECT_FALSE(dark(101, 200, 3));  // an empty value
}

TEST_F(ValueList, EachKindOpensItsEditorOverTheValueColumn) {
  Click(InRow(0, 150));
  Edit* edit = list.ValueEditor();
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->IsWindowVisible());
  // The editor spans the value column from the divider to the right edge and is 17 pixels high,
  // three less than the row.
  EXPECT_EQ(list.ScreenToClient(edit->GetWindowRect()), (Rect{100, 0, 200, 17}));
  EXPECT_EQ(Window::GetFocus(), edit);
  EXPECT_EQ(list.GetCurRow(), 0);

  Click(InRow(1, 150));
  ComboBox* combo = list.ChoicesEditor();
  ASSERT_TRUE(combo);
  EXPECT_TRUE(combo->IsWindowVisible());
  EXPECT_FALSE(edit->IsWindowVisible());  // it went when the focus left it
  // An empty entry comes in front of the three choices, so positions in the combo box are one
  // higher than in the choice string.
  ASSERT_EQ(combo->GetCount(), 4);
  EXPECT_EQ(combo->GetLBText(0), "");
  EXPECT_EQ(combo->GetLBText(3), "c");
  EXPECT_EQ(combo->GetCurSel(), 2);  // the row's value "b"

  for (int row : {2, 3, 4}) {
    Click(InRow(row, 150));
    Button* browse = list.BrowseButton();
    ASSERT_TRUE(browse);
    EXPECT_TRUE(browse->IsWindowVisible());
    EXPECT_EQ(browse->GetWindowText(), "...");
    // The button is 25 pixels wide and sits at the right end of the row, 200 - 25 = 175.
    EXPECT_EQ(list.ScreenToClient(browse->GetWindowRect()), (Rect{175, row * 20, 200, row * 20 + 17}));
  }
  EXPECT_FALSE(combo->IsWindowVisible());
}

TEST_F(ValueList, ChoicesWithoutAClosingBarLoseTheirLastEntry) {
  // Changed after the item was added, and still in force at the click, because the list reads the
  // item when it opens the editor. The entries are then the empty one, a and b.
  items[1]->m_strChoices = "a|b|c";
  items[1]->m_strValue = "zz";
  Click(InRow(1, 150));
  ComboBox* combo = list.ChoicesEditor();
  ASSERT_TRUE(combo);
  ASSERT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetLBText(2), "b");
  EXPECT_EQ(combo->GetCurSel(), 0);  // no such value: the empty entry
}

TEST_F(ValueList, PickingAChoiceStoresItWithoutAnyBox) {
  pt::MessageBoxRecorder boxes;
  Click(InRow(1, 150));
  // Entry 0 is the empty one, so 3 is "c".
  list.ChoicesEditor()->Choose(3);
  PumpUntilIdle();
  EXPECT_EQ(items[1]->m_strValue, "c");
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ValueList, TheEditKeepsTheLastHexValue) {
  Click(InRow(0, 150));
  Edit* edit = list.ValueEditor();
  ASSERT_TRUE(edit);
  struct Step {
    const char* typed;
    const char* value;
  };
  const Step steps[] = {{"A", "A"},  {"G", "A"},   {"9F", "9F"}, {"1G", "9F"}, {"#", "9F"},
                        {":", "9F"}, {"0c", "0C"}, {"", ""},     {"F", "F"}};
  for (const Step& s : steps) {
    edit->SetWindowText(s.typed);
    EXPECT_EQ(items[0]->m_strValue, s.value) << s.typed;
  }
}

TEST_F(ValueList, TypedKeysMakeAtMostTwoHexDigits) {
  Click(InRow(0, 150));
  Edit* edit = list.ValueEditor();
  ASSERT_TRUE(edit);
  struct Step {
    unsigned key;
    const char* shown;
    const char* value;
  };
  const Step steps[] = {{'1', "1", "1"},
                        {'G', "1G", "1"},
                        {VK_BACK, "1", "1"},
                        {'C', "1C", "1C"},
                        {'5', "1C", "1C"}};  // the third character is not taken
  for (const Step& s : steps) {
    pt::Key(*edit, WM_KEYDOWN, s.key);
    PumpUntilIdle();
    EXPECT_EQ(edit->GetWindowText(), s.shown);
    EXPECT_EQ(items[0]->m_strValue, s.value);
  }
}

TEST_F(ValueList, LosingTheFocusClosesTheEditor) {
  Click(InRow(0, 150));
  Edit* edit = list.ValueEditor();
  ASSERT_TRUE(edit && edit->IsWindowVisible());
  list.SetFocus();
  PumpUntilIdle();
  EXPECT_FALSE(edit->IsWindowVisible());
  Click(InRow(1, 150));
  list.SetFocus();
  PumpUntilIdle();
  EXPECT_FALSE(list.ChoicesEditor()->IsWindowVisible());
}

TEST_F(ValueList, ValuesGoThroughTheEditField) {
  ASSERT_TRUE(list.SetItemValue(0, "7e"));
  // Setting a value from code follows the same path as typing: it is turned to capitals, and the
  // row becomes the current one.
  EXPECT_EQ(items[0]->m_strValue, "7E");
  EXPECT_EQ(list.GetItemValue(0), "7E");
  EXPECT_EQ(list.GetCurRow(), 0);
  list.SetItemValue(0, "");
  EXPECT_EQ(list.GetItemValue(0), "");
}

TEST_F(ValueList, ARowThatDoesNotExistChangesNothing) {
  // 5 is the first row number past the end, since the rows are 0 to 4.
  for (int row : {-1, 5, 1000}) {
    EXPECT_FALSE(list.SetItemValue(row, "12")) << row;
    EXPECT_EQ(list.GetItemValue(row), "") << row;
  }
  // The editor is created on first use, and a refused row must not bring that about.
  EXPECT_EQ(list.ValueEditor(), nullptr);
  Click({150, 150});  // below the rows
  EXPECT_EQ(list.GetCurRow(), -1);
  list.OnBrowseButton();  // nothing to browse for
  EXPECT_EQ(list.ValueEditor(), nullptr);
}

TEST_F(ValueList, ColourButtonOpensAtTheRowsColour) {
  // Stays empty until the handler runs, so the comparison below also proves that the dialog was
  // asked for.
  std::optional<COLORREF> shown;
  SetColorDialogHandler([&](Window*, COLORREF c) -> std::optional<COLORREF> {
    shown = c;
    return RGB(1, 2, 250);
  });
  Click(InRow(2, 150));
  list.BrowseButton()->Click();
  PumpUntilIdle();
  EXPECT_EQ(shown, RGB(10, 20, 30));
  EXPECT_EQ(items[2]->m_strValue, "RGB(1,2,250)");
  // An accepted colour closes the button, unlike a cancel.
  EXPECT_FALSE(list.BrowseButton()->IsWindowVisible());
}

TEST_F(ValueList, FileButtonStartsInTheValuesFolder) {
  FileDialogRequest seen;
  SetFileDialogHandler([&](Window*, const FileDialogRequest& r) -> std::optional<std::string> {
    seen = r;
    return "/srv/other/b.gif";
  });
  Click(InRow(4, 150));
  list.BrowseButton()->Click();
  PumpUntilIdle();
  EXPECT_FALSE(seen.save);
  EXPECT_EQ(seen.title, "Select file");
  EXPECT_EQ(seen.filter, "Gif Files (*.gif)|*.gif||");
  // The folder comes from the row's value "/srv/pics/logo.gif", cut behind the last slash.
  EXPECT_EQ(seen.initialFolder, "/srv/pics/");
  EXPECT_EQ(items[4]->m_strValue, "/srv/other/b.gif");
}

TEST_F(ValueList, FontButtonTakesTheFaceAndACancelChangesNothing) {
  SetFontDialogHandler([](Window*, const Font& f) {
    // Changes just the face of the font handed in, which is all the row stores.
    Font g = f;
    g.face = "DejaVu Serif";
    return std::optional<Font>(g);
  });
  Click(InRow(3, 150));
  list.BrowseButton()->Click();
  EXPECT_EQ(items[3]->m_strValue, "DejaVu Serif");
  // An empty result stands for a cancelled dialog.
  SetFontDialogHandler([](Window*, const Font&) { return std::optional<Font>(); });
  Click(InRow(3, 150));
  list.BrowseButton()->Click();
  EXPECT_EQ(items[3]->m_strValue, "DejaVu Serif");
  EXPECT_TRUE(list.BrowseButton()->IsWindowVisible());  // a cancel leaves the button
}

TEST_F(ValueList, DividerDragsFromWithinFivePixels) {
  struct Case {
    int pressX;
    bool drags;
  };
  // The divider is at 100, and both 95 and 105 still count as a hit, while 94 and 106 are ordinary
  // clicks on the row.
  for (const Case c : {Case{96, true}, Case{95, true}, Case{105, true}, Case{94, false}, Case{106, false}}) {
    list.SetFocus();  // closes the editor the last case opened
    PumpUntilIdle();
    const Point p = InRow(1, c.pressX);
    Mouse(list, WM_MOUSEMOVE, p);
    Mouse(list, WM_LBUTTONDOWN, p);
    EXPECT_EQ(list.IsDragging(), c.drags) << c.pressX;
    EXPECT_EQ(Window::GetCapture() == &list, c.drags) << c.pressX;
    const Point to{p.x + 30, p.y};
    Mouse(list, WM_MOUSEMOVE, to);
    Mouse(list, WM_LBUTTONUP, to);
    PumpUntilIdle();
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(Window::GetCapture(), nullptr);
    if (c.drags) {
      // The divider goes to the pointer itself and the distance at the press is not kept: pressed
      // at 96 and released at 126 it ends at 126, not 130.
      EXPECT_EQ(list.GetDivider(), to.x) << c.pressX;
      list.Invalidate();  // the rows take the new divider when drawn
      list.UpdateWindow();
      // Five pixels left of the new divider was value column before, so grey there proves that the
      // name column has grown.
      EXPECT_EQ(pt::Grab(list).GetPixel(to.x - 5, 1), RGB(192, 192, 192));
      // Back to 100 for the next case.
      Mouse(list, WM_LBUTTONDOWN, to);
      Mouse(list, WM_MOUSEMOVE, InRow(1, 100));
      Mouse(list, WM_LBUTTONUP, InRow(1, 100));
      // The other cases count on 100, so going on from another place would make their results
      // meaningless.
      ASSERT_EQ(list.GetDivider(), 100);
    } else {
      EXPECT_EQ(list.GetDivider(), 100) << c.pressX;
      EXPECT_EQ(list.GetCurRow(), 1);  // a row click instead
      EXPECT_TRUE(list.ChoicesEditor() && list.ChoicesEditor()->IsWindowVisible());
    }
  }
}

TEST_F(ValueList, DragStaysInsideTheList) {
  Mouse(list, WM_LBUTTONDOWN, InRow(0, 100));
  Mouse(list, WM_MOUSEMOVE, {-50, 10});
  Mouse(list, WM_LBUTTONUP, {-50, 10});
  // The pointer may leave the list, but the divider stops at the margin, where it can still be
  // grabbed; the next press does just that.
  EXPECT_EQ(list.GetDivider(), CValueListBox::kDragMargin);
  Mouse(list, WM_LBUTTONDOWN, InRow(0, CValueListBox::kDragMargin));
  Mouse(list, WM_MOUSEMOVE, {900, 10});
  Mouse(list, WM_LBUTTONUP, {900, 10});
  EXPECT_EQ(list.GetDivider(), 200 - CValueListBox::kDragMargin);
}

TEST_F(ValueList, DragLineIsInvertedAndErasedAgain) {
  const Bitmap before = pt::Grab(list);
  Mouse(list, WM_LBUTTONDOWN, InRow(0, 100));
  Mouse(list, WM_MOUSEMOVE, InRow(0, 140));
  PumpUntilIdle();
  const Bitmap during = pt::Grab(list);
  EXPECT_EQ(during.GetPixel(140, 150), RGB(0, 0, 0));               // white inverted
  EXPECT_EQ(during.GetPixel(100, 150), before.GetPixel(100, 150));  // the first line erased
  Mouse(list, WM_LBUTTONUP, InRow(0, 140));
  PumpUntilIdle();
  EXPECT_EQ(pt::Grab(list).GetPixel(140, 150), RGB(255, 255, 255));  // the release erases it
}

// Forty byte cells in a list that shows ten, on a dialog as on the user PTZ
// page (its keys go through the dialog); only the last cell holds a value.
class LongValueList : public ::testing::Test {
 protected:
  static constexpr int kRows = 40;
  void SetUp() override {
    ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, false));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(list.Create(&dialog, Rect::XYWH(10, 10, 200, 200), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 1067));
    for (int k = 1; k <= kRows; ++k)
      items.push_back(
          std::make_unique<CValueItem>("No " + std::to_string(k), k == kRows ? "FF" : "", VALUE_ITEM_EDIT, ""));
    for (auto& item : items) list.AddItem(item.get());
    list.UpdateWindow();
    PumpUntilIdle();
  }
  void TearDown() override {
    dialog.Destroy();
    PumpUntilIdle();
  }
  void Click(Point p) {
    Mouse(list, WM_MOUSEMOVE, p);
    Mouse(list, WM_LBUTTONDOWN, p);
    Mouse(list, WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  // The rows of the shot whose value column holds dark (text) pixels.
  std::vector<int> RowsWithAValue() {
    const Bitmap shot = pt::Grab(list);
    std::vector<int> out;
    for (int y = 0; y < 200; ++y)
      for (int x = list.GetDivider() + 2; x < list.GetRowWidth(); ++x)
        if (GetRValue(shot.GetPixel(x, y)) < 64) {
          if (out.empty() || out.back() != y / CValueListBox::kRowHeight) out.push_back(y / CValueListBox::kRowHeight);
          break;
        }
    return out;
  }
  Rect EditorRect() { return list.ScreenToClient(list.ValueEditor()->GetWindowRect()); }
  void Type(unsigned vk) { pt::Key(list, WM_KEYDOWN, vk); }
  Dialog dialog{DialogTemplate{"Cells", "MS Sans Serif", 8, 200, 180, {}}};
  CValueListBox list;
  std::vector<std::unique_ptr<CValueItem>> items;
};

TEST_F(LongValueList, TheBarScrollsTheRowsAndClicksLandOnTheRowDrawnThere) {
  ASSERT_TRUE(list.HasScrollBar());
  EXPECT_EQ(list.GetCountPerPage(), 10);
  EXPECT_EQ(list.GetItemRect(0), (Rect{0, 0, 183, 20}));  // the bar narrows the rows
  EXPECT_EQ(list.GetDivider(), 91);
  EXPECT_TRUE(RowsWithAValue().empty());
  // The thumb dragged past the bottom end shows the last ten rows.
  Mouse(list, WM_LBUTTONDOWN, {191, 22});
  Mouse(list, WM_MOUSEMOVE, {191, 100});
  Mouse(list, WM_MOUSEMOVE, {191, 260});
  Mouse(list, WM_LBUTTONUP, {191, 260});
  PumpUntilIdle();
  EXPECT_EQ(list.GetTopIndex(), kRows - 10);
  EXPECT_EQ(RowsWithAValue(), (std::vector<int>{9}));  // "FF" of the last row at the bottom
  Click({150, 50});
  EXPECT_EQ(list.GetCurRow(), 32);
  ASSERT_TRUE(list.ValueEditor() && list.ValueEditor()->IsWindowVisible());
  EXPECT_EQ(EditorRect(), (Rect{91, 40, 183, 57}));
  // The arrow at the top scrolls one row; the open editor goes with its row
  // and keeps the keyboard.
  Click({191, 4});
  EXPECT_EQ(list.GetTopIndex(), kRows - 11);
  EXPECT_EQ(EditorRect(), (Rect{91, 60, 183, 77}));
  Type('A');
  EXPECT_EQ(items[32]->m_strValue, "A");
  // Back at the top the editor's row is out of sight: the editor closes.
  list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0));
  EXPECT_EQ(list.GetTopIndex(), 0);
  EXPECT_FALSE(list.ValueEditor()->IsWindowVisible());
  EXPECT_TRUE(RowsWithAValue().empty());
}

TEST_F(LongValueList, WithoutTheScrollStyleTheRowsScrollWithoutABar) {
  CValueListBox plain;
  ASSERT_TRUE(plain.Create(&dialog, Rect::XYWH(220, 10, 100, 100), WS_CHILD | WS_VISIBLE, 1068));
  for (auto& item : items) plain.AddItem(item.get());
  PumpUntilIdle();
  EXPECT_FALSE(plain.HasScrollBar());
  EXPECT_EQ(plain.VerticalBar(), nullptr);
  EXPECT_EQ(plain.GetItemRect(0), (Rect{0, 0, 100, 20}));
  pt::Wheel(plain, {50, 50}, -120);
  EXPECT_EQ(plain.GetTopIndex(), 3);
}

TEST_F(LongValueList, TheWheelScrollsThreeRowsANotchAndAnEditorOutOfSightCloses) {
  Click({150, 50});
  ASSERT_EQ(list.GetCurRow(), 2);
  ASSERT_EQ(Window::GetFocus(), list.ValueEditor());
  pt::Wheel(list, {50, 50}, -120);
  PumpUntilIdle();
  EXPECT_EQ(list.GetTopIndex(), 3);
  EXPECT_FALSE(list.ValueEditor()->IsWindowVisible());
  EXPECT_EQ(Window::GetFocus(), &list);
  struct Turn {
    std::vector<int> deltas;
    int top;
  };
  const Turn turns[] = {
      {{-30, -30, -30}, 3},       // short of a notch
      {{-30}, 6},                 // the fourth makes one
      {{120, 120, 120, 120}, 0},  // no further than the first row
      {std::vector<int>(20, -120), kRows - 10},
  };
  for (const Turn& t : turns) {
    for (int d : t.deltas) pt::Wheel(list, {50, 50}, d);
    EXPECT_EQ(list.GetTopIndex(), t.top) << t.deltas.size() << " turns of " << t.deltas.front();
  }
  EXPECT_EQ(RowsWithAValue(), (std::vector<int>{9}));
}

TEST_F(LongValueList, KeysWalkTheRowsAndTheListKeepsTheEditorInSight) {
  Click({150, 10});
  ASSERT_EQ(Window::GetFocus(), list.ValueEditor());
  struct Step {
    unsigned vk;
    int row, top;
  };
  // In the cell's edit field: Up and Down, Page Up and Page Down.
  const Step inEdit[] = {
      {VK_UP, 0, 0}, {VK_DOWN, 1, 0}, {VK_NEXT, 11, 2}, {VK_NEXT, 21, 12}, {VK_PRIOR, 11, 11}, {VK_DOWN, 12, 11},
  };
  for (const Step& s : inEdit) {
    Type(s.vk);
    EXPECT_EQ(list.GetCurRow(), s.row) << s.vk;
    EXPECT_EQ(list.GetTopIndex(), s.top) << s.vk;
    EXPECT_EQ(Window::GetFocus(), list.ValueEditor()) << s.vk;
    EXPECT_EQ(EditorRect().top, (s.row - s.top) * CValueListBox::kRowHeight) << s.vk;
  }
  Type('7');
  EXPECT_EQ(items[12]->m_strValue, "7");
  EXPECT_EQ(items[11]->m_strValue, "");
  // In the list itself, Home and End too.
  list.SetFocus();
  Type(VK_END);
  EXPECT_EQ(list.GetCurRow(), kRows - 1);
  EXPECT_EQ(list.GetTopIndex(), kRows - 10);
  EXPECT_EQ(list.ValueEditor()->GetWindowText(), "FF");
  list.SetFocus();
  Type(VK_HOME);
  EXPECT_EQ(list.GetCurRow(), 0);
  EXPECT_EQ(list.GetTopIndex(), 0);
}

}  // namespace
