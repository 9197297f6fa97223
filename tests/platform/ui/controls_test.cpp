/*
 * Drives the child controls and the menu bar as a user and as a program would, and checks which
 * messages reach the parent window. The fixture's top window is that parent; a MessageRecorder on
 * it collects what arrives, and Commands reduces the WM_COMMAND entries to triples that can be
 * compared. Simulated input is followed by PumpUntilIdle where its effects may still be queued, so
 * the usual order is act, pump, check. The tests keep the program's calls apart from the user's
 * actions, because lists and scroll bars report only the latter while edits report both.
 */
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include "platform/testing/testing.h"

namespace plat {
namespace {

using testing::MessageRecorder;
using testing::PumpUntilIdle;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Gives each test a visible 400 by 300 window to hold its controls, whose rectangles are then
// relative to that window.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top.Create(nullptr, Rect::XYWH(40, 40, 400, 300), WS_POPUP | WS_VISIBLE));
    PumpUntilIdle();
  }
  // Controls local to a test body are gone before this runs, so top is the last to go. The pump
  // clears what its destruction left queued, which could otherwise spill into the next test.
  void TearDown() override {
    top.Destroy();
    PumpUntilIdle();
  }
  // The WM_COMMAND notices `top` received, as (id, code, control).
  struct Notice {
    int id;
    unsigned code;
    Window* from;
    // Compares member by member, so matching two vectors checks the number and order of notices as
    // well as their contents.
    friend bool operator==(const Notice&, const Notice&) = default;
  };
  // WM_COMMAND packs the control's id into the low word of wParam and the notice code into the
  // high word, with the control's address in lParam. That layout holds for notices from controls;
  // menu choices carry no control.
  static std::vector<Notice> Commands(const MessageRecorder& r) {
    std::vector<Notice> out;
    for (const auto& m : r.Only({WM_COMMAND}))
      out.push_back({LOWORD(m.wParam), HIWORD(m.wParam), reinterpret_cast<Window*>(m.lParam)});
    return out;
  }
  Window top;
};

TEST_F(ControlsTest, PushButtonNotifiesClicksButNotWhenDisabled) {
  Button b;
  ASSERT_TRUE(b.Create(&top, Rect::XYWH(10, 10, 80, 30), kChild | BS_PUSHBUTTON, 7, "Go"));
  PumpUntilIdle();
  // Attached once creation has been pumped, so nothing left over from set-up is counted.
  MessageRecorder rec({&top});
  testing::Mouse(b, WM_LBUTTONDOWN, {20, 10});
  testing::Mouse(b, WM_LBUTTONUP, {20, 10});
  PumpUntilIdle();
  // No pump follows: Click() must have delivered its notice by the time it returns, while the
  // mouse click above was pumped first.
  b.Click();
  EXPECT_EQ(Commands(rec), (std::vector<Notice>{{7, BN_CLICKED, &b}, {7, BN_CLICKED, &b}}));
  rec.Clear();
  b.EnableWindow(false);
  // Disabling must close both ways in, the mouse and the direct Click() call.
  testing::Mouse(b, WM_LBUTTONDOWN, {20, 10});
  testing::Mouse(b, WM_LBUTTONUP, {20, 10});
  PumpUntilIdle();
  b.Click();
  EXPECT_TRUE(Commands(rec).empty());
  b.SetWindowText("Stop");
  EXPECT_EQ(b.GetWindowText(), "Stop");
}

TEST_F(ControlsTest, CheckBoxes) {
  Button autoBox, plainBox;
  ASSERT_TRUE(autoBox.Create(&top, Rect::XYWH(10, 10, 120, 20), kChild | BS_AUTOCHECKBOX, 1, "Auto"));
  ASSERT_TRUE(plainBox.Create(&top, Rect::XYWH(10, 40, 120, 20), kChild | BS_CHECKBOX, 2, "Plain"));
  PumpUntilIdle();
  MessageRecorder rec({&top});
  // An automatic box flips its own state: the mouse click checks it and the Click() below clears
  // it again, with one notice each.
  testing::Mouse(autoBox, WM_LBUTTONDOWN, {6, 10});
  testing::Mouse(autoBox, WM_LBUTTONUP, {6, 10});
  PumpUntilIdle();
  EXPECT_EQ(autoBox.GetCheck(), BST_CHECKED);
  autoBox.Click();
  EXPECT_EQ(autoBox.GetCheck(), BST_UNCHECKED);
  // A plain check box tells its parent and leaves the check to the program.
  testing::Mouse(plainBox, WM_LBUTTONDOWN, {6, 10});
  testing::Mouse(plainBox, WM_LBUTTONUP, {6, 10});
  PumpUntilIdle();
  EXPECT_EQ(plainBox.GetCheck(), BST_UNCHECKED);
  plainBox.SetCheck(BST_CHECKED);
  EXPECT_EQ(plainBox.GetCheck(), BST_CHECKED);
  EXPECT_EQ(Commands(rec),
            (std::vector<Notice>{{1, BN_CLICKED, &autoBox}, {1, BN_CLICKED, &autoBox}, {2, BN_CLICKED, &plainBox}}));
}

TEST_F(ControlsTest, OptionButtonsCheckWithinTheirGroup) {
  Button a, b, c, d;
  // WS_GROUP starts a new group at A and again at C, so the groups are {A, B} and {C, D}. Clicking
  // A, C and then B clears A but leaves C checked, since B can only clear its own group.
  ASSERT_TRUE(a.Create(&top, Rect::XYWH(10, 10, 100, 20), kChild | BS_AUTORADIOBUTTON | WS_GROUP, 1, "A"));
  ASSERT_TRUE(b.Create(&top, Rect::XYWH(10, 30, 100, 20), kChild | BS_AUTORADIOBUTTON, 2, "B"));
  ASSERT_TRUE(c.Create(&top, Rect::XYWH(10, 50, 100, 20), kChild | BS_AUTORADIOBUTTON | WS_GROUP, 3, "C"));
  ASSERT_TRUE(d.Create(&top, Rect::XYWH(10, 70, 100, 20), kChild | BS_AUTORADIOBUTTON, 4, "D"));
  PumpUntilIdle();
  // Creation checks nothing, so a group has no choice until a click or the program makes one.
  for (Button* x : {&a, &b, &c, &d}) EXPECT_EQ(x->GetCheck(), BST_UNCHECKED);
  MessageRecorder rec({&top});
  a.Click();
  c.Click();
  testing::Mouse(b, WM_LBUTTONDOWN, {6, 10});
  testing::Mouse(b, WM_LBUTTONUP, {6, 10});
  PumpUntilIdle();
  EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(b.GetCheck(), BST_CHECKED);
  EXPECT_EQ(c.GetCheck(), BST_CHECKED);
  EXPECT_EQ(d.GetCheck(), BST_UNCHECKED);
  // Clicking a checked option keeps it checked and still tells the parent.
  b.Click();
  EXPECT_EQ(b.GetCheck(), BST_CHECKED);
  EXPECT_EQ(Commands(rec),
            (std::vector<Notice>{{1, BN_CLICKED, &a}, {3, BN_CLICKED, &c}, {2, BN_CLICKED, &b}, {2, BN_CLICKED, &b}}));
}

TEST_F(ControlsTest, GroupBoxPassesNotificationsToItsParent) {
  GroupBox frame;
  ASSERT_TRUE(frame.Create(&top, Rect::XYWH(10, 10, 200, 100), kChild));
  Button inside;
  ASSERT_TRUE(inside.Create(&frame, Rect::XYWH(10, 20, 80, 24), kChild | BS_PUSHBUTTON, 9, "In"));
  ComboBox list;
  ASSERT_TRUE(list.Create(&frame, Rect::XYWH(10, 50, 80, 24), kChild | CBS_DROPDOWNLIST, 10));
  list.AddString("x");
  PumpUntilIdle();
  // Listens on top only, not on the frame, so a notice that stopped at the frame would be missing
  // below.
  MessageRecorder rec({&top});
  inside.Click();
  list.Choose(0);
  EXPECT_EQ(Commands(rec), (std::vector<Notice>{{9, BN_CLICKED, &inside}, {10, CBN_SELCHANGE, &list}}));
  // Children sit in the frame's coordinates.
  EXPECT_EQ(inside.GetWindowRect().left - frame.GetWindowRect().left, 10);
  // Disabling the frame's child leaves the frame alone.
  inside.EnableWindow(false);
  EXPECT_TRUE(frame.IsWindowEnabled());
}

TEST_F(ControlsTest, StaticKeepsItsText) {
  Static s;
  ASSERT_TRUE(s.Create(&top, Rect::XYWH(10, 10, 120, 20), kChild | SS_LEFT, 5, "Video system"));
  EXPECT_EQ(s.GetWindowText(), "Video system");
  s.SetWindowText("影像系統");
  EXPECT_EQ(s.GetWindowText(), "影像系統");
  s.EnableWindow(false);
  EXPECT_FALSE(s.IsWindowEnabled());
}

TEST_F(ControlsTest, ChineseCaptionDrawsInTheCjkFace) {
  // Unlike a missing glyph's box, each of these characters has many strokes:
  // the caption covers a good share of its cell with ink.
  Static s;
  // Set before Create, so the font has to be kept and applied when the control is made; the last
  // two checks read it back.
  s.SetFont(Font{"新細明體", -16});
  ASSERT_TRUE(s.Create(&top, Rect::XYWH(10, 10, 200, 24), kChild | SS_LEFT, 5, "計算錄影容量"));
  // On a white ground the dark pixels counted below can only come from the text.
  top.SetBackgroundColor(RGB(255, 255, 255));
  PumpUntilIdle();
  Bitmap shot = testing::Grab(s);
  ASSERT_FALSE(shot.IsNull());
  int dark = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) {
      // Adds the three colour bytes and leaves out the top one. White sums to 765 and black to 0;
      // a limit of 300 means an average under 100 a channel, so pale smoothed edges do not count
      // as ink.
      std::uint32_t p = shot.Row(y)[x];
      if (((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) < 300) ++dark;
    }
  // Asks for 40 dark pixels for each of the six characters, 240 in all.
  EXPECT_GT(dark, 6 * 40) << "six characters with little ink: drawn without CJK glyphs?";
  ASSERT_NE(s.GetFont(), nullptr);
  EXPECT_EQ(s.GetFont()->face, "新細明體");
}

TEST_F(ControlsTest, EditTextAndChanges) {
  Edit line, box;
  ASSERT_TRUE(line.Create(&top, Rect::XYWH(10, 10, 120, 24), kChild | ES_AUTOHSCROLL, 11));
  ASSERT_TRUE(box.Create(&top, Rect::XYWH(10, 40, 200, 120), kChild | ES_MULTILINE | WS_VSCROLL, 12));
  PumpUntilIdle();
  MessageRecorder rec({&top});
  line.SetWindowText("abc");
  box.SetWindowText("one\r\ntwo\r\n");
  EXPECT_EQ(line.GetWindowText(), "abc");
  EXPECT_EQ(box.GetWindowText(), "one\r\ntwo\r\n");
  // Two line breaks make three lines, because the empty stretch after the last break counts as
  // one.
  EXPECT_EQ(box.GetLineCount(), 3);
  // Puts the insertion point at the end, so ReplaceSel appends and overwrites nothing.
  box.SetSel(-1, -1);
  box.ReplaceSel("three\r\n");
  EXPECT_EQ(box.GetWindowText(), "one\r\ntwo\r\nthree\r\n");
  box.SetWindowText("");
  EXPECT_EQ(box.GetWindowText(), "");
  // Each change of text by the program gives a notice: one for line, three for box (set, insert,
  // set again). Moving the selection gives none.
  EXPECT_EQ(Commands(rec),
            (std::vector<Notice>{
                {11, EN_CHANGE, &line}, {12, EN_CHANGE, &box}, {12, EN_CHANGE, &box}, {12, EN_CHANGE, &box}}));
  // Typed text becomes the window text.
  rec.Clear();
  // The typed letter goes in at the caret, so the caret must stand behind "abc" first.
  line.SetSel(-1, -1);
  testing::Key(line, WM_KEYDOWN, 'D');
  EXPECT_EQ(line.GetWindowText(), "abcD");
  EXPECT_EQ(Commands(rec), (std::vector<Notice>{{11, EN_CHANGE, &line}}));
}

TEST_F(ControlsTest, EditCreationTellsNothing) {
  // Attached before Create, unlike in the tests around it, so a change notice raised by filling in
  // the first text would be caught.
  MessageRecorder rec({&top});
  Edit line, box;
  ASSERT_TRUE(line.Create(&top, Rect::XYWH(10, 10, 120, 24), kChild, 11, "first"));
  ASSERT_TRUE(box.Create(&top, Rect::XYWH(10, 40, 200, 120), kChild | ES_MULTILINE, 12));
  PumpUntilIdle();
  EXPECT_EQ(line.GetWindowText(), "first");
  EXPECT_TRUE(Commands(rec).empty());
}

TEST_F(ControlsTest, EditLimitsNumbersAndReadOnly) {
  Edit num;
  ASSERT_TRUE(num.Create(&top, Rect::XYWH(10, 10, 120, 24), kChild | ES_NUMBER, 13));
  num.SetLimitText(3);
  PumpUntilIdle();
  num.SetFocus();
  // 'A' is dropped as no digit and '4' as one character past the limit of three, which leaves
  // "123".
  for (unsigned vk : {unsigned('1'), unsigned('A'), unsigned('2'), unsigned('3'), unsigned('4')})
    testing::Key(num, WM_KEYDOWN, vk);
  EXPECT_EQ(num.GetWindowText(), "123");
  num.SetReadOnly(true);
  EXPECT_TRUE(num.IsReadOnly());
  // Read-only binds the user and not the program: this call still replaces "123", while the key
  // typed after it changes nothing.
  num.SetWindowText("");
  testing::Key(num, WM_KEYDOWN, '5');
  EXPECT_EQ(num.GetWindowText(), "");
}

// Where a drop-down list draws its text: inside its client area, clear of
// the arrow, and it follows the list's size.
TEST_F(ControlsTest, ComboBoxItemRectLeavesRoomForTheArrow) {
  ComboBox c;
  // Asked before Create, when there is nothing to measure yet, the answer is a plain Rect{}.
  EXPECT_EQ(c.GetItemRect(), Rect{});
  ASSERT_TRUE(c.Create(&top, Rect::XYWH(10, 10, 120, 24), kChild | CBS_DROPDOWNLIST, 20));
  PumpUntilIdle();
  const Rect client = c.GetClientRect(), item = c.GetItemRect();
  EXPECT_GE(item.left, client.left);
  EXPECT_GE(item.top, client.top);
  EXPECT_LE(item.bottom, client.bottom);
  EXPECT_GT(item.Width(), 40);
  EXPECT_LT(item.right, client.right - 10);  // the arrow keeps its own part

  ComboBox wide;
  ASSERT_TRUE(wide.Create(&top, Rect::XYWH(10, 40, 220, 24), kChild | CBS_DROPDOWNLIST, 21));
  PumpUntilIdle();
  // The second list is 220 - 120 = 100 wider, and all of that goes to the text; the arrow's part
  // keeps its width.
  EXPECT_EQ(wide.GetItemRect().Width(), item.Width() + 100);
}

TEST_F(ControlsTest, ComboBoxEntriesAndSelection) {
  ComboBox c;
  ASSERT_TRUE(c.Create(&top, Rect::XYWH(10, 10, 120, 24), kChild | CBS_DROPDOWNLIST, 20));
  PumpUntilIdle();
  MessageRecorder rec({&top});
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  EXPECT_EQ(c.AddString("NTSC"), 0);
  EXPECT_EQ(c.AddString("PAL"), 1);
  // Inserting in front moves NTSC to 1 and PAL to 2. Position 5 lies beyond the three entries, so
  // the next call is refused and the count stays at 3.
  EXPECT_EQ(c.InsertString(0, "first"), 0);
  EXPECT_EQ(c.InsertString(5, "bad"), CB_ERR);
  EXPECT_EQ(c.GetCount(), 3);
  EXPECT_EQ(c.GetLBText(2), "PAL");
  EXPECT_EQ(c.GetLBText(3), "");
  EXPECT_EQ(c.GetWindowText(), "");
  EXPECT_EQ(c.SetCurSel(2), 2);
  EXPECT_EQ(c.GetWindowText(), "PAL");
  // One past the last entry. The failed call also drops the selection that was at 2, so it is not
  // a harmless no-op.
  EXPECT_EQ(c.SetCurSel(3), CB_ERR);
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  EXPECT_EQ(c.GetWindowText(), "");
  c.SetCurSel(2);
  EXPECT_EQ(c.InsertString(0, "zero"), 0);  // the selection follows its entry
  EXPECT_EQ(c.GetCurSel(), 3);
  // Returns the number of entries left, 4 - 1 = 3, and not the index removed. PAL moves down from
  // 3 to 2 and the selection goes with it.
  EXPECT_EQ(c.DeleteString(0), 3);
  EXPECT_EQ(c.GetCurSel(), 2);
  EXPECT_TRUE(c.SetItemData(1, 42));
  EXPECT_EQ(c.GetItemData(1), 42);
  EXPECT_FALSE(c.SetItemData(9, 1));
  EXPECT_TRUE(Commands(rec).empty()) << "only the user's choice notifies";
  // Choose acts as the user's pick and notifies, where SetCurSel above stayed silent.
  c.Choose(1);
  EXPECT_EQ(c.GetCurSel(), 1);
  EXPECT_EQ(c.GetWindowText(), "NTSC");
  EXPECT_EQ(Commands(rec), (std::vector<Notice>{{20, CBN_SELCHANGE, &c}}));
  c.ResetContent();
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  EXPECT_EQ(c.GetWindowText(), "");
  EXPECT_EQ(c.DeleteString(0), CB_ERR);
  rec.Clear();
  c.AddString("x");
  c.EnableWindow(false);
  // On a disabled list the pick is ignored altogether: no notice and no selection.
  c.Choose(0);
  EXPECT_TRUE(Commands(rec).empty());
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
}

TEST_F(ControlsTest, ComboBoxFilledBeforeCreation) {
  ComboBox c;
  // Entries and selection are kept from before the control exists, and Create must take over both.
  c.AddString("a");
  c.AddString("b");
  c.SetCurSel(1);
  ASSERT_TRUE(c.Create(&top, Rect::XYWH(10, 10, 120, 24), kChild | CBS_DROPDOWNLIST, 21));
  EXPECT_EQ(c.GetCurSel(), 1);
  EXPECT_EQ(c.GetWindowText(), "b");
}

TEST_F(ControlsTest, UpDownStepsWithinItsRangeAndShowsInBuddy) {
  Edit buddy;
  UpDown ud;
  ASSERT_TRUE(buddy.Create(&top, Rect::XYWH(10, 10, 80, 24), kChild | ES_NUMBER, 30));
  ASSERT_TRUE(ud.Create(&top, Rect::XYWH(90, 10, 16, 24), kChild | UDS_SETBUDDYINT, 31));
  // The order counts: SetPos can show 2005 only in a buddy it knows, and it clamps to the range,
  // so both are set first.
  ud.SetBuddy(&buddy);
  ud.SetRange(1990, 2037);
  ud.SetPos(2005);
  PumpUntilIdle();
  EXPECT_EQ(buddy.GetWindowText(), "2005");
  MessageRecorder rec({&top});
  ud.Step(+1);
  EXPECT_EQ(ud.GetPos(), 2006);
  EXPECT_EQ(buddy.GetWindowText(), "2006");
  // Real clicks on the arrows: upper half up, lower half down.
  testing::Mouse(ud, WM_LBUTTONDOWN, {8, 3});
  testing::Mouse(ud, WM_LBUTTONUP, {8, 3});
  testing::Mouse(ud, WM_LBUTTONDOWN, {8, 20});
  testing::Mouse(ud, WM_LBUTTONUP, {8, 20});
  testing::Mouse(ud, WM_LBUTTONDOWN, {8, 20});
  testing::Mouse(ud, WM_LBUTTONUP, {8, 20});
  PumpUntilIdle();
  EXPECT_EQ(ud.GetPos(), 2005);
  std::vector<WPARAM> scrolls;
  for (const auto& m : rec.Only({WM_VSCROLL})) {
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&ud));
    EXPECT_EQ(LOWORD(m.wParam), SB_THUMBPOSITION);
    // The new position travels in the high word, beside the code in the low one.
    scrolls.push_back(HIWORD(m.wParam));
  }
  // One Step call and three clicks, starting from 2005: up to 2006, up to 2007, then down twice.
  // SetPos is missing because it came before the recorder and is no move by the user.
  EXPECT_EQ(scrolls, (std::vector<WPARAM>{2006, 2007, 2006, 2005}));
  // A typed value is where the next step starts.
  buddy.SetWindowText("2030");
  // The control itself still stands at 2005. Step reads the buddy's text first, so the result is
  // 2029 and not 2004.
  ud.Step(-1);
  EXPECT_EQ(ud.GetPos(), 2029);
  // At the end of the range without UDS_WRAP: stays, tells nothing.
  ud.SetPos(5000);
  EXPECT_EQ(ud.GetPos(), 2037);
  rec.Clear();
  ud.Step(+1);
  EXPECT_EQ(ud.GetPos(), 2037);
  EXPECT_TRUE(rec.Only({WM_VSCROLL}).empty());
}

TEST_F(ControlsTest, ScrollBarTellsTheUsersMovesWithTheWholePosition) {
  ScrollBar bar;
  ASSERT_TRUE(bar.Create(&top, Rect::XYWH(300, 10, 17, 200), kChild | SBS_VERT, 50));
  bar.SetRange(0, 100000);
  bar.SetPage(10);
  bar.SetPos(70000);
  EXPECT_EQ(bar.GetPos(), 70000);
  bar.SetPos(200000);  // the program's moves stay in the range
  EXPECT_EQ(bar.GetPos(), 100000);
  // Narrowing the range pulls the position along, here from 100000 down to 50.
  bar.SetRange(0, 50);
  EXPECT_EQ(bar.GetPos(), 50);
  bar.SetPos(-3);
  EXPECT_EQ(bar.GetPos(), 0);
  PumpUntilIdle();
  MessageRecorder rec({&top});
  bar.SetPos(20);
  EXPECT_TRUE(rec.Only({WM_VSCROLL}).empty());  // and tell nothing
  // The arrows step by one, the trough by a page; the thumb dragged past
  // the end stops at the last position, which the message carries in 16 bits.
  bar.SetRange(0, 70000);
  // Points within a bar 17 wide and 200 high, with an arrow about 17 high at each end. 196 falls
  // in the lower arrow, 150 in the trough between, and 17 + 4 just below the upper arrow, where
  // the thumb rests at position 0. Changing the bar's size means choosing these again.
  const Point downArrow{8, 196}, trough{8, 150}, thumb{8, 17 + 4};
  auto click = [&](Point p) {
    testing::Mouse(bar, WM_LBUTTONDOWN, p);
    testing::Mouse(bar, WM_LBUTTONUP, p);
    PumpUntilIdle();
  };
  bar.SetPos(0);
  click(downArrow);
  EXPECT_EQ(bar.GetPos(), 1);
  // A page is still the 10 set above, so the position goes from 1 to 11.
  click(trough);
  EXPECT_EQ(bar.GetPos(), 11);
  bar.SetPos(0);
  testing::Mouse(bar, WM_LBUTTONDOWN, thumb);
  // Far below the 200 high bar: a drag goes on outside the control once the thumb is held.
  testing::Mouse(bar, WM_MOUSEMOVE, {8, 400});
  testing::Mouse(bar, WM_LBUTTONUP, {8, 400});
  PumpUntilIdle();
  EXPECT_EQ(bar.GetPos(), 70000);
  const auto scrolls = rec.Only({WM_VSCROLL});
  // Two clicks and one drag: the drag reports once, however many mouse events it takes, and the
  // SetPos calls between add nothing.
  ASSERT_EQ(scrolls.size(), 3u);
  for (const auto& m : scrolls) {
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&bar));
    EXPECT_EQ(LOWORD(m.wParam), SB_THUMBPOSITION);
  }
  // The high word keeps only 70000 - 65536 = 4464, so a parent that needs the whole position must
  // ask GetPos().
  EXPECT_EQ(HIWORD(scrolls.back().wParam), 70000u & 0xFFFF);
  // A horizontal bar tells with WM_HSCROLL.
  ScrollBar across;
  ASSERT_TRUE(across.Create(&top, Rect::XYWH(10, 250, 200, 17), kChild | SBS_HORZ, 51));
  across.SetRange(0, 5);
  PumpUntilIdle();
  rec.Clear();
  // The bar is 200 wide, so x = 196 falls in its right arrow and moves the position one step.
  testing::Mouse(across, WM_LBUTTONDOWN, {196, 8});
  testing::Mouse(across, WM_LBUTTONUP, {196, 8});
  PumpUntilIdle();
  EXPECT_EQ(across.GetPos(), 1);
  EXPECT_EQ(rec.Only({WM_HSCROLL}).size(), 1u);
}

TEST_F(ControlsTest, UpDownWrapsAndAlignsToItsBuddy) {
  Edit buddy;
  UpDown ud;
  ASSERT_TRUE(buddy.Create(&top, Rect::XYWH(10, 10, 80, 24), kChild, 40));
  // Created at (0, 0) on purpose: the place it ends up in must come from the buddy and not from
  // this rectangle.
  ASSERT_TRUE(ud.Create(&top, Rect::XYWH(0, 0, 16, 24), kChild | UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 41));
  ud.SetBuddy(&buddy);
  ud.SetRange(1, 12);
  ud.SetPos(12);
  EXPECT_EQ(buddy.GetWindowRect().right, ud.GetWindowRect().left);
  // The buddy ran from 10 to 90. The arrows take over its right edge at 90 and the buddy shrinks
  // to make room, ending at 74 if they keep their width of 16.
  EXPECT_EQ(ud.GetWindowRect().right - top.GetWindowRect().left, 90);
  // With UDS_WRAP a step past 12 lands on 1, and a step below 1 returns to 12.
  ud.Step(+1);
  EXPECT_EQ(ud.GetPos(), 1);
  ud.Step(-1);
  EXPECT_EQ(ud.GetPos(), 12);
  EXPECT_EQ(buddy.GetWindowText(), "12");
}

TEST_F(ControlsTest, MenuBarItems) {
  MenuBar menu;
  int popup = menu.AddPopup("LANGUAGE(&L)");
  ASSERT_TRUE(menu.AppendItem(popup, 100, "ENGLISH(&E)", MF_CHECKED));
  ASSERT_TRUE(menu.AppendItem(popup, 101, "CHINESE(&C)"));
  // Choose and the other item calls find an item by its id alone, so a second 101 would be
  // ambiguous and is refused.
  EXPECT_FALSE(menu.AppendItem(popup, 101, "again"));
  EXPECT_FALSE(menu.AppendItem(5, 102, "no such popup"));
  ASSERT_TRUE(menu.Attach(&top));
  // Items may still be added once the bar is attached.
  ASSERT_TRUE(menu.AppendSeparator(popup));
  ASSERT_TRUE(menu.AppendItem(popup, 103, "Later", MF_GRAYED));
  PumpUntilIdle();
  EXPECT_GT(menu.Height(), 10);
  // No rectangle was given: the bar takes the full width of the window it is attached to.
  EXPECT_EQ(menu.GetWindowRect().Width(), 400);
  MessageRecorder rec({&top});
  EXPECT_TRUE(menu.Choose(101));
  EXPECT_TRUE(menu.Choose(100));
  // 103 was added greyed, so it cannot be chosen until EnableMenuItem below turns it on; 999 names
  // no item.
  EXPECT_FALSE(menu.Choose(103));
  EXPECT_FALSE(menu.Choose(999));
  const auto cmds = rec.Only({WM_COMMAND});
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].wParam, MAKEWPARAM(101, 0));
  // No control stands behind a menu choice, so lParam is 0 and the high word of wParam too, unlike
  // a button's notice.
  EXPECT_EQ(cmds[0].lParam, 0);
  EXPECT_EQ(cmds[1].wParam, MAKEWPARAM(100, 0));
  // Choosing leaves the check marks to the program.
  EXPECT_TRUE(menu.IsMenuItemChecked(100));
  EXPECT_FALSE(menu.IsMenuItemChecked(101));
  menu.CheckMenuItem(100, false);
  menu.CheckMenuItem(101, true);
  EXPECT_FALSE(menu.IsMenuItemChecked(100));
  EXPECT_TRUE(menu.IsMenuItemChecked(101));
  menu.EnableMenuItem(103, true);
  EXPECT_TRUE(menu.IsMenuItemEnabled(103));
  EXPECT_TRUE(menu.Choose(103));
  // Replaces only the text: the item keeps its id and place, so a change of language needs no new
  // menu.
  menu.SetMenuItemText(101, "中文(&C)");
  EXPECT_EQ(menu.GetMenuItemText(101), "中文(&C)");
  EXPECT_TRUE(menu.SetPopupText(popup, "語言(&L)"));
  EXPECT_EQ(menu.GetPopupText(popup), "語言(&L)");
  EXPECT_FALSE(menu.SetMenuItemText(999, "x"));
}

TEST_F(ControlsTest, DestroyedControlsSendNothingMore) {
  // A control destroyed with its parent while its widget waits for deletion
  // sends nothing more.
  auto b = std::make_unique<Button>();
  ASSERT_TRUE(b->Create(&top, Rect::XYWH(10, 10, 80, 30), kChild | BS_PUSHBUTTON, 7, "Go"));
  auto e = std::make_unique<Edit>();
  ASSERT_TRUE(e->Create(&top, Rect::XYWH(10, 50, 80, 30), kChild, 8));
  // With the focus on the edit, destroying it also takes the focus away, one more moment at which
  // it might send a notice.
  e->SetFocus();
  PumpUntilIdle();
  MessageRecorder rec({&top});
  b.reset();
  e.reset();
  // Lets deferred deletion run before the check; a notice sent that late would otherwise go
  // unseen.
  PumpUntilIdle();
  EXPECT_TRUE(rec.Only({WM_COMMAND}).empty());
}

}  // namespace
}  // namespace plat
