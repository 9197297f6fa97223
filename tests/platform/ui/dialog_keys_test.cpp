// Keys in dialogs, delivered as the toolkit delivers them: Tab and Shift+Tab,
// Enter, Escape and the arrow keys in a group of option buttons.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyed_controls.h"
#include "platform/ui/tab_sheet.h"

using namespace plat;

namespace {

namespace pt = plat::testing;
using K = DialogItemKind;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kStop = kChild | WS_TABSTOP;

constexpr int kFirst = 10, kOne = 11, kTwo = 12, kThree = 13, kGreyed = 14, kHidden = 15, kLast = 16, kNotes = 17;

// Two text boxes around a group of three option buttons, a greyed button and
// a hidden box that Tab passes over, a multi-line box, OK (the default) and
// Cancel.
class Form : public Dialog {
 public:
  Form()
      : Dialog(DialogTemplate{
            "Form",
            "MS Sans Serif",
            8,
            200,
            140,
            {
                DialogItem{K::kEdit, kFirst, "", 5, 5, 60, 12, kStop},
                DialogItem{K::kButton, kOne, "One", 5, 20, 50, 10, kStop | WS_GROUP | BS_AUTORADIOBUTTON},
                DialogItem{K::kButton, kTwo, "Two", 5, 32, 50, 10, kChild | BS_AUTORADIOBUTTON},
                DialogItem{K::kButton, kThree, "Three", 5, 44, 50, 10, kChild | BS_AUTORADIOBUTTON},
                DialogItem{K::kButton, kGreyed, "Off", 70, 20, 50, 14, kStop | WS_DISABLED},
                DialogItem{K::kEdit, kHidden, "", 70, 40, 50, 12, WS_CHILD | WS_TABSTOP},
                DialogItem{K::kEdit, kLast, "", 5, 60, 60, 12, kStop | WS_GROUP},
                DialogItem{K::kEdit, kNotes, "", 5, 76, 90, 30, kStop | ES_MULTILINE},
                DialogItem{K::kButton, IDOK, "OK", 100, 120, 40, 14, kStop | BS_DEFPUSHBUTTON},
                DialogItem{K::kButton, IDCANCEL, "Cancel", 150, 120, 40, 14, kStop},
            }}) {}
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  int oks = 0, cancels = 0;
};

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(form.CreateFromTemplate(nullptr, false));
    form.ShowWindow(SW_SHOW);
    pt::PumpUntilIdle();
  }
  void TearDown() override {
    form.Destroy();
    pt::PumpUntilIdle();
  }
  void Press(unsigned vk, unsigned mods = 0) { pt::Press(form, vk, mods); }
  // A click gives the focus, as the toolkit gives it.
  void ClickOn(int id) {
    Window& w = *form.Item(id);
    const Point p{std::min(6, w.GetClientRect().Width() / 2), w.GetClientRect().Height() / 2};
    pt::Mouse(w, WM_LBUTTONDOWN, p);
    pt::Mouse(w, WM_LBUTTONUP, p);
    pt::PumpUntilIdle();
  }
  int FocusId() const { return Window::GetFocus() ? Window::GetFocus()->GetDlgCtrlID() : -1; }
  int Checked() const {
    for (int id : {kOne, kTwo, kThree})
      if (form.ItemAs<Button>(id)->GetCheck() == BST_CHECKED) return id;
    return 0;
  }
  Form form;
};

TEST_F(DialogKeys, TabAndShiftTabWalkTheStopsInOrderAndWrap) {
  ClickOn(kFirst);
  ASSERT_EQ(FocusId(), kFirst);
  for (int want : {kOne, kLast, kNotes, IDOK, IDCANCEL, kFirst}) {
    Press(VK_TAB);
    EXPECT_EQ(FocusId(), want);
  }
  for (int want : {IDCANCEL, IDOK, kNotes, kLast, kOne, kFirst}) {
    Press(VK_TAB, pt::kShift);
    EXPECT_EQ(FocusId(), want);
  }
  // Tab types nothing; the box it reaches has its text selected, so typing
  // replaces it.
  pt::Key(form, WM_KEYDOWN, 'Q');
  form.Item(kLast)->SetWindowText("OLD");
  Press(VK_TAB);
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), kLast);
  pt::Key(form, WM_KEYDOWN, 'Z');
  EXPECT_EQ(form.Item(kFirst)->GetWindowText(), "Q");
  EXPECT_EQ(form.Item(kLast)->GetWindowText(), "Z");
  // From an option button that is no stop, Tab goes on after the group.
  form.Item(kThree)->SetFocus();
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), kLast);
  EXPECT_EQ(form.oks + form.cancels, 0);
}

TEST_F(DialogKeys, TabIntoTheOptionGroupLandsOnItsCheckedButton) {
  struct Case {
    int checked;  // 0: none checked
    int from;
    unsigned mods;
    int lands;
  };
  const Case cases[] = {
      {0, kFirst, 0, kOne},
      {kTwo, kFirst, 0, kTwo},
      {kThree, kFirst, 0, kThree},
      {0, kLast, pt::kShift, kOne},
      {kTwo, kLast, pt::kShift, kTwo},
      {kThree, kLast, pt::kShift, kThree},
      // Out of the group from its checked button, either way.
      {kTwo, kTwo, 0, kLast},
      {kTwo, kTwo, pt::kShift, kFirst},
      {kThree, kThree, pt::kShift, kFirst},
  };
  for (const Case& c : cases) {
    for (int id : {kOne, kTwo, kThree})
      form.ItemAs<Button>(id)->SetCheck(id == c.checked ? BST_CHECKED : BST_UNCHECKED);
    form.Item(c.from)->SetFocus();
    Press(VK_TAB, c.mods);
    EXPECT_EQ(FocusId(), c.lands) << "checked " << c.checked << " from " << c.from << " mods " << c.mods;
    EXPECT_EQ(Checked(), c.checked);  // Tab checks nothing
  }
  // A greyed checked button is not landed on: the group's own stop is.
  for (int id : {kOne, kTwo, kThree}) form.ItemAs<Button>(id)->SetCheck(id == kTwo ? BST_CHECKED : BST_UNCHECKED);
  form.Item(kTwo)->EnableWindow(false);
  form.Item(kFirst)->SetFocus();
  Press(VK_TAB);
  EXPECT_EQ(FocusId(), kOne);
}

TEST_F(DialogKeys, ArrowKeysMoveWithinTheOptionGroupAndCheck) {
  ClickOn(kOne);
  ASSERT_EQ(Checked(), kOne);
  struct Step {
    unsigned vk;
    int focus;
  };
  for (const Step& s :
       {Step{VK_DOWN, kTwo}, Step{VK_RIGHT, kThree}, Step{VK_DOWN, kOne}, Step{VK_UP, kThree}, Step{VK_LEFT, kTwo}}) {
    Press(s.vk);
    EXPECT_EQ(FocusId(), s.focus) << s.vk;
    EXPECT_EQ(Checked(), s.focus) << s.vk;
  }
  // A greyed option button is passed over.
  form.Item(kThree)->EnableWindow(false);
  Press(VK_DOWN);
  EXPECT_EQ(FocusId(), kOne);
  // Outside a group the arrows are the control's own.
  form.Item(kFirst)->SetWindowText("ab");
  form.Item(kFirst)->SetFocus();
  Press(VK_LEFT);
  pt::Key(form, WM_KEYDOWN, 'X');
  EXPECT_EQ(form.Item(kFirst)->GetWindowText(), "aXb");
  EXPECT_EQ(FocusId(), kFirst);
}

TEST_F(DialogKeys, EnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    const char* name;
    int focus;
    unsigned vk;
    int greyed;  // a button greyed first, or 0
    int oks, cancels;
  };
  const Case cases[] = {
      {"Enter in a text box", kFirst, VK_RETURN, 0, 1, 0},
      {"Enter on an option button", kTwo, VK_RETURN, 0, 1, 0},
      {"Enter on the focused Cancel", IDCANCEL, VK_RETURN, 0, 0, 1},
      {"Escape in a text box", kFirst, VK_ESCAPE, 0, 0, 1},
      {"Escape on OK", IDOK, VK_ESCAPE, 0, 0, 1},
      {"Enter with OK greyed", kFirst, VK_RETURN, IDOK, 0, 0},
      {"Escape with Cancel greyed", kFirst, VK_ESCAPE, IDCANCEL, 0, 0},
      {"Enter in a multi-line box", kNotes, VK_RETURN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.oks = form.cancels = 0;
    for (int id : {IDOK, IDCANCEL}) form.Item(id)->EnableWindow(id != c.greyed);
    form.Item(c.focus)->SetFocus();
    Press(c.vk);
    EXPECT_EQ(form.oks, c.oks);
    EXPECT_EQ(form.cancels, c.cancels);
  }
  // The multi-line box took its Enter as a new line.
  EXPECT_EQ(form.Item(kNotes)->GetWindowText(), "\r\n");
}

// A window that is no dialog but takes a dialog's keys, as a skinned window
// does: a picture that is no stop, a pad that acts as a push button, a push
// button, a text box and a group of plain option buttons that its owner
// checks when told, as the player's audio channels are.
class Pad : public Window, public KeyPressable {
 public:
  void PressFromKey() override { ++presses; }
  int presses = 0;
};

constexpr int kPicture = 20, kPad = 21, kPush = 22, kText = 23, kRadio = 24;  // kRadio to kRadio + 2

class Panel : public Window, public DialogKeyForm {
 public:
  Panel() {
    Create(nullptr, Rect::XYWH(40, 40, 300, 200), WS_POPUP | WS_VISIBLE);
    picture.Create(this, Rect::XYWH(5, 5, 30, 20), kChild, kPicture);
    pad.Create(this, Rect::XYWH(40, 5, 30, 20), kStop, kPad);
    push.Create(this, Rect::XYWH(80, 5, 60, 20), kStop | BS_PUSHBUTTON, kPush, "Push");
    text.Create(this, Rect::XYWH(5, 40, 100, 20), kStop, kText);
    for (int i = 0; i < 3; ++i) {
      radio[std::size_t(i)].Create(this, Rect::XYWH(5, 70 + 22 * i, 80, 20),
                                   kChild | BS_RADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0u), kRadio + i,
                                   "Channel");
      OnCommand(kRadio + i, [this, i](unsigned) {
        ++told;
        for (int k = 0; k < 3; ++k) radio[std::size_t(k)].SetCheck(k == i ? BST_CHECKED : BST_UNCHECKED);
      });
    }
    OnCommand(kPush, [this](unsigned) { ++pushes; });
  }
  ~Panel() override { Destroy(); }
  bool PreTranslateMessage(Window* target, UINT msg, WPARAM w, LPARAM /*l*/) override {
    return TranslateDialogKey(*this, target, msg, w);
  }
  void OnDialogEnter() override { ++enters; }
  void OnDialogEscape() override { ++escapes; }
  int Checked() const {
    for (int i = 0; i < 3; ++i)
      if (radio[std::size_t(i)].GetCheck() == BST_CHECKED) return kRadio + i;
    return 0;
  }

  Window picture;
  Pad pad;
  Button push;
  Edit text;
  std::array<Button, 3> radio;
  int pushes = 0, told = 0, enters = 0, escapes = 0;
};

class PanelKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.radio[1].SetCheck(BST_CHECKED);
    pt::PumpUntilIdle();
  }
  void Press(unsigned vk, unsigned mods = 0) { pt::Press(panel, vk, mods); }
  int FocusId() const { return Window::GetFocus() ? Window::GetFocus()->GetDlgCtrlID() : -1; }
  Panel panel;
};

TEST_F(PanelKeys, TabWalksItsStopsInOrderPastThePicture) {
  panel.SetFocus();
  for (int want : {kPad, kPush, kText, kRadio + 1, kPad}) {
    Press(VK_TAB);
    EXPECT_EQ(FocusId(), want);
  }
  for (int want : {kRadio + 1, kText, kPush}) {
    Press(VK_TAB, pt::kShift);
    EXPECT_EQ(FocusId(), want);
  }
  // The text box took no tab character on the way.
  EXPECT_EQ(panel.text.GetWindowText(), "");
  EXPECT_EQ(panel.pad.presses + panel.pushes + panel.enters + panel.escapes, 0);
}

TEST_F(PanelKeys, EnterPressesWhatHasTheFocusElseTheWindowsOwn) {
  struct Case {
    const char* name;
    int focus;
    unsigned vk;
    int pads, pushes, enters, escapes;
  };
  const Case cases[] = {
      {"Enter on the pad", kPad, VK_RETURN, 1, 0, 0, 0},
      {"Enter on the push button", kPush, VK_RETURN, 0, 1, 0, 0},
      {"Enter in the text box", kText, VK_RETURN, 0, 0, 1, 0},
      {"Enter on an option button", kRadio + 1, VK_RETURN, 0, 0, 1, 0},
      {"Escape on the pad", kPad, VK_ESCAPE, 0, 0, 0, 1},
      {"Escape in the text box", kText, VK_ESCAPE, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel.pad.presses = panel.pushes = panel.enters = panel.escapes = 0;
    panel.GetDlgItem(c.focus)->SetFocus();
    Press(c.vk);
    EXPECT_EQ(panel.pad.presses, c.pads);
    EXPECT_EQ(panel.pushes, c.pushes);
    EXPECT_EQ(panel.enters, c.enters);
    EXPECT_EQ(panel.escapes, c.escapes);
  }
  // A greyed pad is pressed by nothing.
  panel.pad.SetFocus();
  panel.pad.EnableWindow(false);
  panel.pad.presses = panel.enters = 0;
  Press(VK_RETURN);
  EXPECT_EQ(panel.pad.presses, 0);
  EXPECT_EQ(panel.enters, 1);
}

// Plain option buttons tell their owner when the arrows reach them, and the
// owner checks them.
TEST_F(PanelKeys, ArrowsInAGroupOfPlainOptionButtonsTellTheOwner) {
  panel.radio[1].SetFocus();
  for (auto [vk, want] :
       {std::pair{VK_DOWN, kRadio + 2}, {VK_DOWN, kRadio}, {VK_UP, kRadio + 2}, {VK_LEFT, kRadio + 1}}) {
    Press(vk);
    EXPECT_EQ(FocusId(), want);
    EXPECT_EQ(panel.Checked(), want);
  }
  EXPECT_EQ(panel.told, 4);
}

class FieldsPage : public Dialog {
 public:
  FieldsPage(std::string caption, int base)
      : Dialog(DialogTemplate{std::move(caption),
                              "MS Sans Serif",
                              8,
                              150,
                              60,
                              {DialogItem{K::kStatic, -1, "Label", 5, 5, 40, 8, kChild},
                               DialogItem{K::kEdit, base, "", 50, 5, 60, 12, kStop},
                               DialogItem{K::kEdit, base + 1, "", 50, 20, 60, 12, kStop}}}) {}
};

class SheetHost : public Dialog {
 public:
  SheetHost()
      : Dialog(DialogTemplate{"Host",
                              "MS Sans Serif",
                              8,
                              220,
                              140,
                              {DialogItem{K::kButton, IDOK, "OK", 100, 120, 40, 14, kStop | BS_DEFPUSHBUTTON},
                               DialogItem{K::kButton, IDCANCEL, "Cancel", 150, 120, 40, 14, kStop}}}) {}
  bool OnInitDialog() override {
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    return sheet.CreateSheet(this, {5, 5}, kStop, 99);
  }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  TabSheet sheet;
  FieldsPage first{"First", 30}, second{"Second", 40};
  int oks = 0, cancels = 0;
};

TEST(DialogKeysSheet, TabGoesIntoTheShownPageAndOutAgain) {
  SheetHost d;
  ASSERT_TRUE(d.CreateFromTemplate(nullptr, false));
  d.ShowWindow(SW_SHOW);
  pt::PumpUntilIdle();
  auto press = [&d](unsigned vk, unsigned mods = 0) {
    pt::Key(d, WM_KEYDOWN, vk, mods);
    pt::PumpUntilIdle();
  };
  auto focus = [] { return Window::GetFocus() ? Window::GetFocus()->GetDlgCtrlID() : -1; };
  d.Item(IDOK)->SetFocus();
  for (int want : {IDCANCEL, 99, 30, 31, IDOK}) {
    press(VK_TAB);
    EXPECT_EQ(focus(), want);
  }
  press(VK_TAB, pt::kShift);
  EXPECT_EQ(focus(), 31);
  // A page's Enter and Escape are its dialog's.
  press(VK_RETURN);
  EXPECT_EQ(d.oks, 1);
  press(VK_ESCAPE);
  EXPECT_EQ(d.cancels, 1);
  // On the tabs, the arrow keys choose the page; Tab then goes into that page
  // only.
  for (int i = 0; i < 2; ++i) press(VK_TAB, pt::kShift);
  ASSERT_EQ(focus(), 99);
  press(VK_RIGHT);
  EXPECT_EQ(d.sheet.GetActiveIndex(), 1);
  ASSERT_TRUE(d.second.IsCreated());
  for (int want : {40, 41, IDOK}) {
    press(VK_TAB);
    EXPECT_EQ(focus(), want);
  }
  d.Destroy();
  pt::PumpUntilIdle();
}

class EditorHost : public Dialog {
 public:
  EditorHost()
      : Dialog(DialogTemplate{"Host",
                              "MS Sans Serif",
                              8,
                              200,
                              80,
                              {DialogItem{K::kButton, IDOK, "OK", 100, 60, 40, 14, kStop | BS_DEFPUSHBUTTON},
                               DialogItem{K::kButton, IDCANCEL, "Cancel", 150, 60, 40, 14, kStop}}}) {}
  bool OnInitDialog() override { return editor.Create(this, Rect::XYWH(5, 5, 120, 24), kStop, 50, "ab"); }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  KeyedEdit editor;
  int oks = 0, cancels = 0;
};

// An editor that takes its own keys gets Enter, Escape and Tab as characters,
// and the modifiers arrive with the keys.
TEST(DialogKeysEditor, AControlThatTakesItsOwnKeysKeepsThem) {
  EditorHost d;
  ASSERT_TRUE(d.CreateFromTemplate(nullptr, false));
  d.ShowWindow(SW_SHOW);
  pt::PumpUntilIdle();
  d.editor.SetFocus();
  pt::MessageRecorder rec({&d.editor});
  pt::Key(d, WM_KEYDOWN, VK_RETURN);
  pt::Key(d, WM_KEYDOWN, VK_ESCAPE);
  pt::Key(d, WM_KEYDOWN, VK_TAB);
  pt::Key(d, WM_KEYDOWN, VK_TAB, pt::kShift);
  pt::Key(d, WM_KEYDOWN, 'C', pt::kCtrl);
  pt::Key(d, WM_KEYDOWN, 'A', pt::kShift);
  pt::PumpUntilIdle();
  std::vector<WPARAM> chars;
  for (const auto& m : rec.Only({WM_CHAR})) chars.push_back(m.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'\r', 0x1B, '\t', '\t', 0x03, 'A'}));
  EXPECT_EQ(d.oks + d.cancels, 0);
  EXPECT_EQ(Window::GetFocus(), &d.editor);
  EXPECT_EQ(d.editor.GetWindowText(), "abA");
  d.Destroy();
  pt::PumpUntilIdle();
}

}  // namespace
