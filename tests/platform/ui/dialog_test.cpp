/*
 * Builds dialogs, tab sheets and single controls in code, drives them with simulated mouse and key
 * input, and checks layout, results and the notices sent to the parent. A typical test creates its
 * window, pumps messages until idle, acts, pumps again where the effect may be queued, asserts,
 * and destroys the window before its locals go. Two hooks are global and outlive a test: the one
 * run when a modal dialog is shown and the folder browser's handler. Tests that set either one
 * also reset it.
 */
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_browser.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_sheet.h"

using namespace plat;

namespace {

namespace pt = plat::testing;
using pt::MessageRecorder;
using pt::PumpUntilIdle;
using K = DialogItemKind;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Sends press and release at a point in w's client coordinates. It does not pump, so callers
// expecting queued effects call PumpUntilIdle afterwards.
void Click(Window& w, Point p) {
  pt::Mouse(w, WM_LBUTTONDOWN, p);
  pt::Mouse(w, WM_LBUTTONUP, p);
}
Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(DialogUnits, ConvertThroughTheBaseUnits) {
  struct Case {
    Rect du;
    Size base;
    Rect px;
  };
  const Case cases[] = {
      {{0, 0, 4, 8}, {6, 13}, {0, 0, 6, 13}},
      {{134, 199, 187, 214}, {6, 13}, {201, 323, 281, 348}},  // 134*6/4 = 201, 199*13/8 = 323.4
      {{1, 1, 3, 3}, {7, 15}, {2, 2, 5, 6}},                  // 1.75 -> 2, 1.875 -> 2, 5.25 -> 5, 5.625 -> 6
      {{-25, -7, 0, 0}, {6, 13}, {-38, -11, 0, 0}},           // halves round away from zero
  };
  for (const Case& c : cases) {
    // Each edge is scaled and rounded by itself, x by base.cx / 4 and y by base.cy / 8. A width
    // therefore need not equal the same width converted alone: in the third case 2 units at base 7
    // would be 3.5, rounded to 4, but the edges give 5 - 2 = 3.
    const Rect r = DialogUnitsToPixels(c.du, c.base);
    EXPECT_EQ(r.left, c.px.left);
    EXPECT_EQ(r.top, c.px.top);
    EXPECT_EQ(r.right, c.px.right);
    EXPECT_EQ(r.bottom, c.px.bottom);
  }
}

TEST(DialogUnits, FollowTheFontSize) {
  const Size small = DialogBaseUnits(DialogFont("MS Sans Serif", 8));
  const Size large = DialogBaseUnits(DialogFont("MS Sans Serif", 16));
  // The exact size depends on the font the system supplies, so the test sets lower bounds and an
  // ordering rather than fixed numbers.
  EXPECT_GT(small.cx, 2);
  EXPECT_GT(small.cy, 8);
  EXPECT_GT(large.cx, small.cx);
  EXPECT_GT(large.cy, small.cy);
  // 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels. By the Windows convention a negative
  // height asks for the character height, not the cell height.
  EXPECT_EQ(DialogFont("X", 9).height, -12);
}

DialogTemplate SampleTemplate() {
  DialogTemplate t{"Sample", "MS Sans Serif", 9, 200, 120, {}};
  // The order and ids matter to the tests: the combo box must stay at index 1, where its template
  // height is looked up. Item 12 lacks WS_VISIBLE, which makes it the hidden one.
  t.items = {
      DialogItem{K::kEdit, 10, "text", 10, 10, 80, 12, kChild | WS_BORDER},
      DialogItem{K::kComboBox, 11, "", 10, 30, 60, 60, kChild | CBS_DROPDOWNLIST, {"a", "b", "c"}},
      DialogItem{K::kStatic, 12, "hidden", 10, 50, 60, 8, WS_CHILD},
      DialogItem{K::kButton, IDOK, "OK", 90, 100, 50, 14, kChild | BS_DEFPUSHBUTTON},
      DialogItem{K::kButton, IDCANCEL, "Cancel", 145, 100, 50, 14, kChild},
  };
  return t;
}

// Leaves OnOK and OnCancel alone, so a modal run ends through Dialog's own handling of the
// buttons. The counter shows how often OnInitDialog ran.
class Sample : public Dialog {
 public:
  Sample() : Dialog(SampleTemplate()) {}
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  int inits = 0;
};

TEST(Dialog, BuildsItsControlsFromTheTemplate) {
  Sample d;
  ASSERT_TRUE(d.CreateFromTemplate(nullptr, false));
  PumpUntilIdle();
  EXPECT_EQ(d.inits, 1);
  EXPECT_EQ(d.GetWindowText(), "Sample");
  const Rect size = DialogUnitsToPixels(Rect::XYWH(0, 0, 200, 120), d.BaseUnits());
  EXPECT_EQ(d.GetClientRect().Width(), size.Width());
  EXPECT_EQ(d.GetClientRect().Height(), size.Height());
  for (const DialogItem& item : d.Template().items) {
    Window* w = d.Item(item.id);
    ASSERT_NE(w, nullptr) << item.id;
    const Rect want = d.ItemRect(item);
    // GetWindowRect answers in screen coordinates and ItemRect in the dialog's client coordinates,
    // so one has to be converted before they can be compared.
    const Rect got = d.ScreenToClient(w->GetWindowRect());
    EXPECT_EQ(got.left, want.left) << item.id;
    EXPECT_EQ(got.top, want.top) << item.id;
    // Height is not compared in this loop, because the closed drop-down list is shorter than its
    // template rectangle and would fail.
    EXPECT_EQ(got.Width(), want.Width()) << item.id;
  }
  // A drop-down list's template height is its open list's: closed, it is one line.
  EXPECT_LT(d.Item(11)->GetWindowRect().Height(), d.ItemRect(d.Template().items[1]).Height() / 2);
  EXPECT_EQ(d.ItemAs<ComboBox>(11)->GetCount(), 3);
  // Filling the list from the template chooses nothing; a selection has to be set separately.
  EXPECT_EQ(d.ItemAs<ComboBox>(11)->GetCurSel(), CB_ERR);
  EXPECT_EQ(d.Item(10)->GetWindowText(), "text");
  // A child counts as visible when its parents are too, so the dialog must be shown before the
  // next two checks can tell item 10 from item 12.
  d.ShowWindow(SW_SHOW);
  EXPECT_FALSE(d.Item(12)->IsWindowVisible());
  EXPECT_TRUE(d.Item(10)->IsWindowVisible());
  EXPECT_EQ(d.Item(99), nullptr);
  d.Destroy();
  PumpUntilIdle();
}

TEST(Dialog, ModalRunEndsWithTheButtonPressed) {
  struct Case {
    int button;  // 0: the desktop's close request
    int result;
  };
  for (const Case& c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{0, IDCANCEL}}) {
    Sample d;
    // DoModal does not return until the dialog ends, so the test acts from this hook, which is
    // called with the shown dialog.
    Dialog::s_onShown = [&c](Dialog& shown) {
      PumpUntilIdle();
      if (c.button == 0) {
        pt::RequestClose(shown);
        return;
      }
      Window* b = shown.Item(c.button);
      Click(*b, Centre(b->GetClientRect()));
      if (!shown.IsEnded()) shown.EndDialog(-2);  // fails below instead of waiting for ever
    };
    EXPECT_EQ(d.DoModal(nullptr), c.result) << c.button;
    // The hook is static and holds a reference to this loop's c, so it must be cleared before c
    // goes out of scope.
    Dialog::s_onShown = nullptr;
    // DoModal has already destroyed the window by the time it returns, which is why this test does
    // not call Destroy.
    EXPECT_FALSE(d.IsCreated());
    PumpUntilIdle();
  }
}

class Page : public Dialog {
 public:
  // cx is the page's width in dialog units. The tests vary it so that one page is clearly the
  // widest.
  Page(std::string caption, int cx)
      : Dialog(DialogTemplate{std::move(caption),
                              "MS Sans Serif",
                              9,
                              cx,
                              80,
                              {DialogItem{K::kButton, 20, "press", 10, 10, 40, 14, kChild}}}) {}
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  int inits = 0;
};

TEST(TabSheet, PagesGetTheirWindowsWhenFirstChosen) {
  Window top;
  ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(30, 30, 700, 400), WS_POPUP | WS_VISIBLE));
  Page a("First", 120), b("Second", 200), c("Third", 100);
  TabSheet sheet;
  // The sheet is given pointers to pages that the test owns. They are declared before the sheet
  // and so outlive it.
  for (Page* p : {&a, &b, &c}) sheet.AddPage(p);
  ASSERT_TRUE(sheet.CreateSheet(&top, {5, 5}));
  PumpUntilIdle();
  // Creating the sheet chooses page 0 and builds that window alone; the other two wait until their
  // tabs are clicked.
  EXPECT_TRUE(a.IsCreated());
  EXPECT_FALSE(b.IsCreated());
  EXPECT_FALSE(c.IsCreated());
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(sheet.GetTabText(1), "Second");
  // The sheet holds its widest page.
  EXPECT_GE(sheet.GetClientRect().Width(), DialogUnitsToPixels(Rect::XYWH(0, 0, 200, 80), b.BaseUnits()).Width());

  ASSERT_TRUE(sheet.SetTabText(2, "Drei"));
  EXPECT_EQ(sheet.GetTabText(2), "Drei");
  Click(sheet, Centre(sheet.GetTabRect(2)));
  PumpUntilIdle();
  EXPECT_EQ(sheet.GetActiveIndex(), 2);
  EXPECT_TRUE(c.IsCreated());
  EXPECT_TRUE(c.IsWindowVisible());
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_FALSE(b.IsCreated());
  // Going away and coming back must reuse the page's window. A page rebuilt on each visit would
  // raise its inits above 1.
  Click(sheet, Centre(sheet.GetTabRect(0)));
  Click(sheet, Centre(sheet.GetTabRect(2)));
  PumpUntilIdle();
  EXPECT_EQ(a.inits, 1);
  EXPECT_EQ(c.inits, 1);
  // The page sits under the tabs.
  EXPECT_GE(sheet.ScreenToClient(c.GetWindowRect()).top, sheet.GetTabRect(2).bottom - 1);
  top.Destroy();
  PumpUntilIdle();
}

// Supplies a visible parent window for controls. The controls are locals of the test bodies, so
// they are destructed before TearDown destroys top.
class ControlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(40, 40, 500, 360), WS_POPUP | WS_VISIBLE));
    PumpUntilIdle();
  }
  void TearDown() override {
    top.Destroy();
    PumpUntilIdle();
  }
  Window top;
};

// What the program sets tells the parent nothing; the same change by the
// user does.
TEST_F(ControlFixture, ProgrammaticChangesNotifyNothing) {
  ComboBox combo;
  // The strings are added before the control has a window and must survive its creation, since
  // SetCurSel(2) below needs the third one.
  for (const char* s : {"x", "y", "z"}) combo.AddString(s);
  ASSERT_TRUE(combo.Create(&top, Rect::XYWH(10, 10, 100, 24), kChild | CBS_DROPDOWNLIST, 31));
  Button first, second;
  // WS_GROUP starts the option group and the second button, without it, joins. That is why
  // clicking the first later unchecks the second.
  ASSERT_TRUE(first.Create(&top, Rect::XYWH(10, 40, 100, 20), kChild | WS_GROUP | BS_AUTORADIOBUTTON, 32, "one"));
  ASSERT_TRUE(second.Create(&top, Rect::XYWH(10, 62, 100, 20), kChild | BS_AUTORADIOBUTTON, 33, "two"));
  Button check;
  ASSERT_TRUE(check.Create(&top, Rect::XYWH(10, 84, 100, 20), kChild | BS_AUTOCHECKBOX, 34, "check"));
  ListView list;
  ASSERT_TRUE(list.Create(&top, Rect::XYWH(10, 110, 300, 120), kChild | LVS_REPORT | LVS_SINGLESEL, 35));
  list.InsertColumn(0, "A", 100);
  list.InsertItem(0, "r0");
  list.InsertItem(1, "r1");
  PumpUntilIdle();

  // Recording starts after creation and pumping, so messages from setting up the controls are not
  // counted.
  MessageRecorder rec({&top});
  combo.SetCurSel(2);
  first.SetCheck(BST_CHECKED);
  second.SetCheck(BST_CHECKED);
  check.SetCheck(BST_CHECKED);
  list.SetSelectionMark(1);
  PumpUntilIdle();
  EXPECT_TRUE(rec.Only({WM_COMMAND, WM_NOTIFY}).empty());
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(list.GetSelectionMark(), 1);

  Click(first, {8, 10});
  PumpUntilIdle();
  const auto notices = rec.Only({WM_COMMAND});
  // The click changes two buttons, but just the clicked one reports: the second loses its check
  // without a WM_COMMAND of its own.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(LOWORD(notices[0].wParam), 32);
  EXPECT_EQ(HIWORD(notices[0].wParam), BN_CLICKED);
  EXPECT_EQ(first.GetCheck(), BST_CHECKED);
  EXPECT_EQ(second.GetCheck(), BST_UNCHECKED);
}

TEST_F(ControlFixture, ListViewRowsClicksAndDoubleClicks) {
  ListView list;
  ASSERT_TRUE(list.Create(&top, Rect::XYWH(10, 10, 400, 200), kChild | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 40));
  list.InsertColumn(0, "NAME", 166);
  list.InsertColumn(1, "IP", 110);
  for (int i = 0; i < 3; ++i) {
    const int row = list.InsertItem(list.GetItemCount(), "n" + std::to_string(i));
    list.SetItemText(row, 1, "ip" + std::to_string(i));
  }
  EXPECT_EQ(list.GetColumnText(1), "IP");
  EXPECT_EQ(list.GetColumnWidth(0), 166);
  EXPECT_EQ(list.GetItemText(2, 1), "ip2");
  // A column that does not exist reads as empty text rather than failing.
  EXPECT_EQ(list.GetItemText(2, 5), "");
  EXPECT_EQ(list.GetSelectionMark(), -1);
  PumpUntilIdle();

  std::vector<int> doubleClicked;
  top.OnMessage(WM_NOTIFY, [&](WPARAM, LPARAM l) -> LRESULT {
    const auto* n = reinterpret_cast<const NMITEMACTIVATE*>(l);
    // The header is common to all notifications, so code and sender are checked first; iItem is
    // meaningful just for the item notices.
    if (n->hdr.code == NM_DBLCLK && n->hdr.from == &list) doubleClicked.push_back(n->iItem);
    return 0;
  });
  Click(list, Centre(list.GetItemRect(1)));
  PumpUntilIdle();
  EXPECT_EQ(list.GetSelectionMark(), 1);

  const Point row2 = Centre(list.GetItemRect(2));
  // A point 40 pixels under the last row is still inside the list but on no row, so its double
  // click must report item -1.
  const Point below{row2.x, list.GetItemRect(2).bottom + 40};
  for (Point p : {row2, below}) {
    // This is the order in which Windows delivers a double click: the second press arrives as
    // WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN.
    pt::Mouse(list, WM_LBUTTONDOWN, p);
    pt::Mouse(list, WM_LBUTTONUP, p);
    pt::Mouse(list, WM_LBUTTONDBLCLK, p);
    pt::Mouse(list, WM_LBUTTONUP, p);
  }
  PumpUntilIdle();
  EXPECT_EQ(doubleClicked, (std::vector<int>{2, -1}));

  EXPECT_TRUE(list.DeleteItem(2));
  EXPECT_EQ(list.GetSelectionMark(), -1);
  // Row 1 is marked and row 0 deleted, so "n1" moves up to index 0 and the mark's index must drop
  // from 1 to 0 with it.
  list.SetSelectionMark(1);
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetSelectionMark(), 0);  // the mark stays on its row
  EXPECT_EQ(list.GetItemText(0, 0), "n1");
  EXPECT_FALSE(list.DeleteItem(5));
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
}

// A limit holds for typing: a longer text set by the program stays whole,
// takes no more characters and can still be shortened.
TEST_F(ControlFixture, EditLimitRestrictsTypingOnly) {
  Edit pass;
  ASSERT_TRUE(pass.Create(&top, Rect::XYWH(10, 10, 160, 24), kChild | ES_PASSWORD | ES_AUTOHSCROLL, 50));
  pass.SetLimitText(8);
  pass.SetWindowText("ABCDEFGHIJKL");
  EXPECT_EQ(pass.GetWindowText(), "ABCDEFGHIJKL");
  pass.SetFocus();
  // Moves the caret to the end, so that the refused M would have been appended and Backspace
  // removes the final L.
  pt::Key(pass, WM_KEYDOWN, VK_END);
  pt::Key(pass, WM_KEYDOWN, 'M');
  EXPECT_EQ(pass.GetWindowText(), "ABCDEFGHIJKL");
  pt::Key(pass, WM_KEYDOWN, VK_BACK);
  EXPECT_EQ(pass.GetWindowText(), "ABCDEFGHIJK");

  pass.SetWindowText("");
  // Nine digits are typed against a limit of eight, so the 9 is dropped.
  for (unsigned vk : {'1', '2', '3', '4', '5', '6', '7', '8', '9'}) pt::Key(pass, WM_KEYDOWN, vk);
  EXPECT_EQ(pass.GetWindowText(), "12345678");

  Edit port;
  ASSERT_TRUE(port.Create(&top, Rect::XYWH(10, 40, 160, 24), kChild | ES_NUMBER, 51));
  port.SetWindowText("8000");
  port.SetFocus();
  pt::Key(port, WM_KEYDOWN, VK_END);
  // ES_NUMBER refuses the X and accepts the 1, turning 8000 into 80001.
  for (unsigned vk : {'X', '1'}) pt::Key(port, WM_KEYDOWN, vk);
  EXPECT_EQ(port.GetWindowText(), "80001");

  // Setting a text is a change even when it is the same, limit or not.
  MessageRecorder rec({&top});
  // Unlike the combo box and buttons above, an edit box tells its parent when the program sets its
  // text.
  port.SetWindowText("80001");
  pass.SetWindowText("ABCDEFGHIJKLMNOP");
  std::vector<int> changed;
  // Nothing is pumped before this read, so the EN_CHANGE notices must arrive during SetWindowText
  // itself, in the order of the calls.
  for (const auto& m : rec.Only({WM_COMMAND}))
    if (HIWORD(m.wParam) == EN_CHANGE) changed.push_back(LOWORD(m.wParam));
  EXPECT_EQ(changed, (std::vector<int>{51, 50}));
  EXPECT_EQ(pass.GetWindowText(), "ABCDEFGHIJKLMNOP");
}

TEST(FolderBrowser, AnswersThroughTheTestHandler) {
  // No value, an empty string and a path are three distinct answers, and each must come back from
  // BrowseForFolder unchanged.
  struct Case {
    std::optional<std::string> answer;
  };
  for (const Case& c : {Case{std::nullopt}, Case{std::string()}, Case{std::string("/srv/rec")}}) {
    // A non-null marker that is not dereferenced. Finding null afterwards proves that the handler
    // ran and was passed the null owner.
    Window* seenOwner = reinterpret_cast<Window*>(1);
    SetFolderBrowserHandler([&](Window* owner) {
      seenOwner = owner;
      return c.answer;
    });
    EXPECT_EQ(BrowseForFolder(nullptr), c.answer);
    EXPECT_EQ(seenOwner, nullptr);
  }
  // The handler refers to locals of the loop above, so it must not stay installed for later
  // callers.
  SetFolderBrowserHandler(nullptr);
}

}  // namespace
