/*
 * Checks the skinned button at three levels. Its transition table is tested as plain data, over
 * chosen cases and over every combination of kind, event and flags. The live button is then driven
 * by mouse, keys and direct calls, and its state, check value, screen colour and messages to the
 * parent are compared. The last tests cover loading images, alone and for a whole window set up
 * from a skin file. Messages are partly sent and partly posted, so when the queue is pumped
 * decides the expected order.
 */
#include "kit/skin_button.h"
#include "kit/skin_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

using namespace kit;

namespace {
namespace fs = std::filesystem;
using namespace plat;
using plat::testing::Mouse;
using plat::testing::PumpUntilIdle;

constexpr int kId = 1001;
// Differs from kId, so a notice that carried the control's id in place of its code would be
// noticed.
constexpr int kCode = 77;
// Indexed by state number, which lets Drawn turn a pixel back into a state.
const COLORREF kColour[5] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(0, 200, 200)};

// Five solid images, one colour per state, written once for the whole file.
const std::vector<std::string>& ImagePaths() {
  static std::vector<std::string> paths = [] {
    // Static like the list itself, so the folder object does not end when the lambda returns and
    // the paths stay usable for later tests.
    static plat::testing::TempFolder tmp{"skin_button"};
    const fs::path dir = tmp.Path();
    std::vector<std::string> p;
    for (int i = 0; i < 5; ++i) {
      fs::path f = dir / ("state" + std::to_string(i) + ".bmp");
      Bitmap(40, 30, kColour[i]).SaveBmp(f);
      p.push_back(f.string());
    }
    return p;
  }();
  return paths;
}

// A window that takes a dialog's keys, as the skinned windows do.
struct KeyForm : Window, DialogKeyForm {
  // Keys pass through here before the focused window gets them, so the keyboard rows exercise the
  // same dialog key handling as the skinned windows.
  bool PreTranslateMessage(Window* target, UINT msg, WPARAM w, LPARAM /*l*/) override {
    return TranslateDialogKey(*this, target, msg, w);
  }
};

struct Fixture {
  // Declared before the button, so the button is destroyed first, while its parent still exists.
  KeyForm parent;
  CSkinButton button;
  explicit Fixture(int type) {
    parent.Create(nullptr, Rect::XYWH(50, 50, 200, 100), WS_POPUP | WS_VISIBLE);
    button.Create(&parent, Rect::XYWH(20, 20, 40, 30), WS_CHILD | WS_VISIBLE, kId);
    const auto& p = ImagePaths();
    button.SetImages(p[0], p[1], p[2], p[3], p[4], kCode, type);
    PumpUntilIdle();
  }
  // The state whose image is on screen, or -1.
  int Drawn() {
    // Reads the screen and not GetState, so a state that changed without a repaint is caught.
    Bitmap shot = plat::testing::Grab(button);
    for (int i = 0; i < 5; ++i)
      if (shot.GetPixel(20, 15) == kColour[i]) return i;
    return -1;
  }
  // Pumping after each input delivers posted messages before the next input, and the message order
  // in the tables below depends on it.
  void Input(UINT msg, Point onParent) {
    Mouse(parent, msg, onParent);
    PumpUntilIdle();
  }
};

// The button covers x 20 to 60 and y 20 to 50 of the parent. kOff lies outside that but still
// inside the 200 by 100 parent.
constexpr Point kOn{30, 30}, kOff{150, 80};

enum class Event {
  Click,
  PressOnly,
  LeaveWhilePressed,
  LeaveIdle,
  ReleaseWithoutPress,
  // With the focus on the button.
  Space,
  SpaceHeld,
  SpaceThenFocusLost,
  SpaceReleaseOnly,
  Enter,
};

// The key goes in through the parent, and the focus decides who gets it, so callers must focus the
// button first.
void Key(Fixture& f, UINT msg, unsigned vk) {
  plat::testing::Key(f.parent, msg, vk);
  PumpUntilIdle();
}

// Plays one event as the raw inputs it is made of. Some events deliberately stop halfway, with the
// mouse button or the key still down.
void Drive(Fixture& f, Event e) {
  switch (e) {
    case Event::Click:
      f.Input(WM_MOUSEMOVE, kOn);
      f.Input(WM_LBUTTONDOWN, kOn);
      f.Input(WM_LBUTTONUP, kOn);
      break;
    case Event::PressOnly:
      f.Input(WM_MOUSEMOVE, kOn);
      f.Input(WM_LBUTTONDOWN, kOn);
      break;
    case Event::LeaveWhilePressed:
      f.Input(WM_MOUSEMOVE, kOn);
      f.Input(WM_LBUTTONDOWN, kOn);
      // No release follows: leaving the button is itself expected to complete the click.
      f.Input(WM_MOUSEMOVE, kOff);
      break;
    case Event::LeaveIdle:
      f.Input(WM_MOUSEMOVE, kOn);
      f.Input(WM_MOUSEMOVE, kOff);
      break;
    case Event::ReleaseWithoutPress:
      f.Input(WM_MOUSEMOVE, kOff);
      // The press lands on the parent, so the button sees a release for which it had no press.
      f.Input(WM_LBUTTONDOWN, kOff);
      f.Input(WM_MOUSEMOVE, kOn);
      f.Input(WM_LBUTTONUP, kOn);
      break;
    case Event::Space:
      Key(f, WM_KEYDOWN, VK_SPACE);
      Key(f, WM_KEYUP, VK_SPACE);
      break;
    case Event::SpaceHeld:
      Key(f, WM_KEYDOWN, VK_SPACE);
      // The repeat must not count as a second press: a momentary button held this way still sends
      // one pair of notices.
      Key(f, WM_KEYDOWN, VK_SPACE);  // the key's repeat
      break;
    case Event::SpaceThenFocusLost:
      Key(f, WM_KEYDOWN, VK_SPACE);
      // The focus moves away while Space is down, so the release goes elsewhere. The button must
      // end the press by itself, without a command.
      f.parent.SetFocus();
      Key(f, WM_KEYUP, VK_SPACE);
      break;
    case Event::SpaceReleaseOnly: Key(f, WM_KEYUP, VK_SPACE); break;
    case Event::Enter: Key(f, WM_KEYDOWN, VK_RETURN); break;
  }
}

// A message the parent receives; the command's lParam is the button itself.
struct Msg {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
// The -1 is a placeholder for the button's address, which is unknown until each row creates its
// own button; the comparison fills it in.
const Msg kCmd{WM_COMMAND, MAKEWPARAM(kId, BN_CLICKED), -1};
const Msg kCancel{WM_SKIN_BUTTON_CANCEL, 0, 0};
// State notices are posted while Press notices are sent, so the two can arrive in another order
// than they were issued.
Msg State(int on) { return {WM_SKIN_BUTTON_STATE, kCode, on}; }
Msg Press(int on) { return {WM_SKIN_BUTTON_PRESS, kCode, on}; }

// One scenario. In the tables the types are 0 toggle, 1 momentary, 2 latch and 3 silent, and the
// states are 0 normal, 1 down, 2 on and 4 disabled. The check and enabled columns are the setup
// before the event; state and checkAfter are the results.
struct Row {
  const char* name;
  int type, check, enabled;
  Event event;
  int state, checkAfter;
  std::vector<Msg> msgs;  // in the order the parent receives them
};

// Enter presses and releases without a pump between, so both sent Press notices come before both
// posted State notices, unlike a mouse click or Space. A latch that is already on ignores the
// press, so the release that follows finds nothing pressed and reports a cancel.
TEST(SkinButton, TypeCheckEnabledAndEventGiveStateAndMessages) {
  // A sent notice arrives at once, posted ones when the queue is pumped
  // (after every input here): so PRESS comes before the STATE posted just
  // ahead of it.
  // clang-format off
  const std::vector<Row> rows = {
      {"momentary click", 1, 0, 1, Event::Click, 0, 0, {Press(1), State(1), Press(0), State(0), kCmd}},
      {"momentary click, check on", 1, 1, 1, Event::Click, 0, 0, {Press(1), State(1), Press(0), State(0), kCmd}},
      {"momentary held", 1, 0, 1, Event::PressOnly, 1, 1, {Press(1), State(1)}},
      {"momentary leave while pressed completes the click", 1, 0, 1, Event::LeaveWhilePressed, 0, 0,
       {Press(1), State(1), Press(0), State(0), kCmd}},
      {"momentary leave idle", 1, 0, 1, Event::LeaveIdle, 0, 0, {kCancel}},
      {"momentary release without press", 1, 0, 1, Event::ReleaseWithoutPress, 0, 0, {kCancel}},
      {"momentary skin disabled", 1, 0, 0, Event::Click, 4, 0, {}},
      {"silent click", 3, 0, 1, Event::Click, 0, 0, {kCmd}},
      {"silent held", 3, 0, 1, Event::PressOnly, 1, 1, {}},
      {"silent leave while pressed", 3, 0, 1, Event::LeaveWhilePressed, 0, 0, {kCmd}},
      {"latch click", 2, 0, 1, Event::Click, 2, 1, {kCmd}},
      {"latch held keeps its image", 2, 0, 1, Event::PressOnly, 0, 0, {}},
      {"latch on ignores the press", 2, 1, 1, Event::Click, 2, 1, {kCancel}},
      {"latch leave while pressed", 2, 0, 1, Event::LeaveWhilePressed, 2, 1, {kCmd}},
      {"toggle off click", 0, 0, 1, Event::Click, 2, 1, {kCmd}},
      {"toggle off held keeps its image", 0, 0, 1, Event::PressOnly, 0, 0, {}},
      {"toggle on click", 0, 1, 1, Event::Click, 0, 0, {kCmd}},
      {"toggle on held", 0, 1, 1, Event::PressOnly, 1, 1, {}},
      {"toggle leave while pressed", 0, 0, 1, Event::LeaveWhilePressed, 2, 1, {kCmd}},
      {"toggle leave idle", 0, 1, 1, Event::LeaveIdle, 2, 1, {kCancel}},
      {"toggle release without press", 0, 0, 1, Event::ReleaseWithoutPress, 0, 0, {kCancel}},
      {"other type values toggle", 9, 0, 1, Event::Click, 2, 1, {kCmd}},
      {"toggle skin disabled", 0, 1, 0, Event::Click, 4, 1, {}},
      {"toggle skin disabled leave", 0, 0, 0, Event::LeaveWhilePressed, 4, 0, {}},
      // The keys of a push button with the focus: Space presses and its
      // release clicks, Enter clicks at once, as the mouse does.
      {"momentary space", 1, 0, 1, Event::Space, 0, 0, {Press(1), State(1), Press(0), State(0), kCmd}},
      {"momentary space held", 1, 0, 1, Event::SpaceHeld, 1, 1, {Press(1), State(1)}},
      {"momentary space, focus lost", 1, 0, 1, Event::SpaceThenFocusLost, 0, 0,
       {Press(1), State(1), Press(0), State(0)}},
      {"momentary enter", 1, 0, 1, Event::Enter, 0, 0, {Press(1), Press(0), State(1), State(0), kCmd}},
      {"silent space", 3, 0, 1, Event::Space, 0, 0, {kCmd}},
      {"silent space held", 3, 0, 1, Event::SpaceHeld, 1, 1, {}},
      {"silent space release alone", 3, 0, 1, Event::SpaceReleaseOnly, 0, 0, {}},
      {"silent enter", 3, 0, 1, Event::Enter, 0, 0, {kCmd}},
      {"toggle off space", 0, 0, 1, Event::Space, 2, 1, {kCmd}},
      {"toggle on enter", 0, 1, 1, Event::Enter, 0, 0, {kCmd}},
      {"toggle space, focus lost", 0, 0, 1, Event::SpaceThenFocusLost, 0, 0, {}},
      {"latch on enter", 2, 1, 1, Event::Enter, 2, 1, {kCancel}},
      {"latch space", 2, 0, 1, Event::Space, 2, 1, {kCmd}},
      {"silent space skin disabled", 3, 0, 0, Event::Space, 4, 0, {}},
      {"toggle enter skin disabled", 0, 0, 0, Event::Enter, 4, 0, {}},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets a new window and button, so no state carries over from one row to the next.
    Fixture f(r.type);
    // Setting the check may post a notice of its own. The pump below clears it before recording
    // starts, so it cannot mix with the row's messages.
    if (r.check) f.button.SetCheck(1);
    if (!r.enabled) f.button.EnableSkin(0);
    f.button.SetFocus();
    PumpUntilIdle();
    plat::testing::MessageRecorder rec({&f.parent});
    Drive(f, r.event);
    // Builds the expected list, replacing each -1 with the button's address. The cast to Window*
    // comes first, because the command carries the address of that base.
    std::vector<plat::testing::RecordedMessage> want;
    for (Msg m : r.msgs)
      want.push_back(
          {&f.parent, m.msg, m.w, m.l == -1 ? reinterpret_cast<LPARAM>(static_cast<Window*>(&f.button)) : m.l});
    // Compares the order as well as the content, and only for these four messages; others the
    // parent receives are ignored.
    EXPECT_EQ(rec.Only({WM_SKIN_BUTTON_STATE, WM_SKIN_BUTTON_PRESS, WM_SKIN_BUTTON_CANCEL, WM_COMMAND}), want);
    EXPECT_EQ(f.button.GetState(), r.state);
    EXPECT_EQ(f.Drawn(), r.state);
    EXPECT_EQ(f.button.GetCheck(), r.checkAfter);
  }
}

// The behaviour table on its own, one case per row that matters and the
// combinations that must change nothing.
TEST(SkinButtonTransitions, KindEventAndFlagsGivePressedImageNoticesAndCheck) {
  using K = SkinButtonKind;
  using E = SkinButtonEvent;
  using N = SkinButtonNotice;
  using C = SkinCheckTo;
  using P = SkinPressedTo;
  // The defaults describe a transition that changes nothing, so a case spells out only what
  // differs. Where applies is false the lookup must find no row and the later fields go unused.
  struct Case {
    const char* name;
    K kind;
    E event;
    bool enabled, pressed, checked;
    bool applies;
    P pressedTo = P::kKeep;
    int image = SKIN_STATE_NONE;
    std::vector<N> notices = {};
    C checkTo = C::kKeep;
  };
  // clang-format off
  const Case cases[] = {
      {"toggle press off", K::kToggle, E::kPress, true, false, false, true, P::kSet},
      {"toggle press on", K::kToggle, E::kPress, true, false, true, true, P::kSet, SKIN_STATE_DOWN},
      {"toggle release off", K::kToggle, E::kRelease, true, true, false, true, P::kClear, SKIN_STATE_ON,
       {N::kCommand}, C::kOn},
      {"toggle release on", K::kToggle, E::kRelease, true, true, true, true, P::kClear, SKIN_STATE_NORMAL,
       {N::kCommand}, C::kOff},
      {"toggle release unpressed", K::kToggle, E::kRelease, true, false, true, true, P::kKeep, SKIN_STATE_NONE,
       {N::kCancel}},
      {"toggle end press on", K::kToggle, E::kEndPress, false, true, true, true, P::kClear, SKIN_STATE_ON},
      {"toggle check other", K::kToggle, E::kCheckOther, false, false, false, true, P::kKeep, SKIN_STATE_ON, {},
       C::kGiven},
      {"toggle check off", K::kToggle, E::kCheckOff, true, false, true, true, P::kKeep, SKIN_STATE_NORMAL, {},
       C::kOff},
      {"momentary press", K::kMomentary, E::kPress, true, false, false, true, P::kSet, SKIN_STATE_DOWN,
       {N::kStateDown, N::kPressDown}, C::kOn},
      {"momentary release", K::kMomentary, E::kRelease, true, true, true, true, P::kClear, SKIN_STATE_NORMAL,
       {N::kStateUp, N::kPressUp, N::kCommand}, C::kOff},
      {"momentary end press tells the release but no click", K::kMomentary, E::kEndPress, false, true, true, true,
       P::kClear, SKIN_STATE_NORMAL, {N::kStateUp, N::kPressUp}, C::kOff},
      {"momentary check on from off", K::kMomentary, E::kCheckOn, true, false, false, true, P::kKeep,
       SKIN_STATE_DOWN, {N::kStateDown}, C::kOn},
      {"momentary check on again is quiet", K::kMomentary, E::kCheckOn, true, false, true, true, P::kKeep,
       SKIN_STATE_DOWN, {}, C::kOn},
      {"momentary check other is off", K::kMomentary, E::kCheckOther, true, false, true, true, P::kKeep,
       SKIN_STATE_NORMAL, {N::kStateUp}, C::kOff},
      {"silent press", K::kSilent, E::kPress, true, false, false, true, P::kSet, SKIN_STATE_DOWN, {}, C::kOn},
      {"silent release", K::kSilent, E::kRelease, true, true, true, true, P::kClear, SKIN_STATE_NORMAL,
       {N::kCommand}, C::kOff},
      {"silent check on", K::kSilent, E::kCheckOn, true, false, false, true, P::kKeep, SKIN_STATE_DOWN, {}, C::kOn},
      {"latch press off", K::kLatch, E::kPress, true, false, false, true, P::kSet},
      {"latch release", K::kLatch, E::kRelease, true, true, false, true, P::kClear, SKIN_STATE_ON, {N::kCommand},
       C::kOn},
      {"latch check other keeps the value", K::kLatch, E::kCheckOther, true, false, false, true, P::kKeep,
       SKIN_STATE_ON, {}, C::kGiven},
      // Nothing changes.
      {"latch on ignores a press", K::kLatch, E::kPress, true, false, true, false},
      {"latch disabled ignores its owner", K::kLatch, E::kCheckOn, false, false, false, false},
      {"disabled press", K::kMomentary, E::kPress, false, false, false, false},
      {"disabled release", K::kToggle, E::kRelease, false, true, false, false},
      {"end press unpressed", K::kMomentary, E::kEndPress, true, false, true, false},
      {"silent end press unpressed", K::kSilent, E::kEndPress, true, false, false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SkinButtonTransition* t = FindSkinButtonTransition(c.kind, c.event, c.enabled, c.pressed, c.checked);
    // An assert, because the code after it either skips a null row or reads through the pointer.
    ASSERT_EQ(t != nullptr, c.applies);
    if (!t) continue;
    EXPECT_EQ(t->pressedTo, c.pressedTo);
    EXPECT_EQ(t->image, c.image);
    // A row's notice slots may hold kNone as filler; these are dropped, so the rest compares in
    // order with the list in the case.
    std::vector<N> notices;
    for (N n : t->notices)
      if (n != N::kNone) notices.push_back(n);
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(t->checkTo, c.checkTo);
  }
}

// Over every kind, event and flags: no row hides behind an earlier one, a
// disabled button ignores the mouse, a click is only the end of a press,
// and a momentary button is never left on by its release.
TEST(SkinButtonTransitions, EveryRowIsReachedAndTheRulesHoldForEveryCombination) {
  // The lookup returns pointers into this same table, which is what allows a row's index to be
  // found by subtraction further down.
  const auto rows = SkinButtonTransitions();
  std::vector<bool> reached(rows.size());
  // clang-format off
  const SkinButtonKind kinds[] = {SkinButtonKind::kToggle, SkinButtonKind::kMomentary, SkinButtonKind::kLatch,
                                  SkinButtonKind::kSilent};
  // clang-format on
  // clang-format off
  const SkinButtonEvent events[] = {SkinButtonEvent::kPress, SkinButtonEvent::kRelease, SkinButtonEvent::kEndPress,
                                    SkinButtonEvent::kCheckOff, SkinButtonEvent::kCheckOn,
                                    SkinButtonEvent::kCheckOther};
  // clang-format on
  for (SkinButtonKind kind : kinds)
    for (SkinButtonEvent event : events)
      for (int flags = 0; flags < 8; ++flags) {
        // The three low bits hold the flags: 5 means enabled and checked but not pressed. Counting
        // from 0 to 7 covers every combination.
        const bool enabled = flags & 1, pressed = flags & 2, checked = flags & 4;
        SCOPED_TRACE(::testing::Message() << "kind " << int(kind) << " event " << int(event) << " enabled " << enabled
                                          << " pressed " << pressed << " checked " << checked);
        const SkinButtonTransition* t = FindSkinButtonTransition(kind, event, enabled, pressed, checked);
        const bool mouse = event == SkinButtonEvent::kPress || event == SkinButtonEvent::kRelease;
        // Only mouse events are barred for a disabled button. Ending a press must still work then,
        // since disabling the skin can cut a press short.
        if (mouse && !enabled) { EXPECT_EQ(t, nullptr); }
        if (event == SkinButtonEvent::kEndPress && !pressed) { EXPECT_EQ(t, nullptr); }
        if (!t) continue;
        // The distance from the table's start is the row's index; the mark is checked after all
        // combinations have run.
        reached[std::size_t(t - rows.data())] = true;
        EXPECT_EQ(t->kind, kind);
        EXPECT_EQ(t->event, event);
        const bool clicks =
            std::find(t->notices.begin(), t->notices.end(), SkinButtonNotice::kCommand) != t->notices.end();
        // Holds both ways: a release of a pressed button must send the command, and no other event
        // may.
        EXPECT_EQ(clicks, event == SkinButtonEvent::kRelease && pressed);
        if (event == SkinButtonEvent::kPress) { EXPECT_EQ(t->pressedTo, SkinPressedTo::kSet); }
        // Whatever ends a press has to clear the flag, or the next release would count as another
        // click.
        if (event == SkinButtonEvent::kEndPress || clicks) { EXPECT_EQ(t->pressedTo, SkinPressedTo::kClear); }
        const bool momentary = kind == SkinButtonKind::kMomentary || kind == SkinButtonKind::kSilent;
        // Momentary and silent buttons fall back to unchecked however the press ends; a toggle or
        // latch keeps a value of its own.
        if (momentary && (clicks || event == SkinButtonEvent::kEndPress)) { EXPECT_EQ(t->checkTo, SkinCheckTo::kOff); }
      }
  // A row is unused when an earlier one matches all of its combinations, so this catches rows
  // added in the wrong order.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(reached[i]) << "row " << i << " is never used";
}

TEST(SkinButtonTransitions, TypeValuesNameTheirKinds) {
  EXPECT_EQ(SkinButtonKindOf(SKIN_TYPE_MOMENTARY), SkinButtonKind::kMomentary);
  EXPECT_EQ(SkinButtonKindOf(SKIN_TYPE_LATCH), SkinButtonKind::kLatch);
  EXPECT_EQ(SkinButtonKindOf(SKIN_TYPE_MOMENTARY_SILENT), SkinButtonKind::kSilent);
  // Unknown type numbers, negative ones included, fall back to the toggle kind and are not
  // refused.
  for (int other : {int(SKIN_TYPE_TOGGLE), 4, 9, -1})
    EXPECT_EQ(SkinButtonKindOf(other), SkinButtonKind::kToggle) << other;
}

TEST(SkinButton, DraggingOffAPressedMomentaryButtonIsAClickNotACancel) {
  Fixture f(SKIN_TYPE_MOMENTARY);
  std::vector<int> checkSeenByPress;
  // Reads the check value inside the handler, at the moment the notice is sent, to fix whether the
  // button changes it before or after telling its parent.
  f.parent.OnMessage(WM_SKIN_BUTTON_PRESS, [&](WPARAM, LPARAM) -> LRESULT {
    checkSeenByPress.push_back(f.button.GetCheck());
    return 0;
  });
  int commands = 0;
  f.parent.OnCommand(kId, [&](unsigned code) {
    EXPECT_EQ(code, BN_CLICKED);
    ++commands;
  });
  f.Input(WM_MOUSEMOVE, kOn);
  f.Input(WM_LBUTTONDOWN, kOn);
  EXPECT_EQ(f.button.GetState(), SKIN_STATE_DOWN);
  EXPECT_EQ(f.button.GetCheck(), 1);
  // Dragging off completes the click by itself: the state returns to normal and the command
  // arrives with the mouse button still down.
  f.Input(WM_MOUSEMOVE, kOff);
  EXPECT_EQ(f.button.GetState(), SKIN_STATE_NORMAL);
  EXPECT_FALSE(f.button.IsPressed());
  EXPECT_EQ(commands, 1);
  // The parent's handler of the sent notice still reads the flag of before.
  EXPECT_EQ(checkSeenByPress, (std::vector<int>{0, 1}));
  // The release that follows off the button reaches nothing of it.
  plat::testing::MessageRecorder rec({&f.parent});
  // The click was completed when the pointer left, so this late release must not count a second
  // time.
  f.Input(WM_LBUTTONUP, kOff);
  EXPECT_TRUE(rec.Only({WM_SKIN_BUTTON_STATE, WM_SKIN_BUTTON_PRESS, WM_SKIN_BUTTON_CANCEL, WM_COMMAND}).empty());
  EXPECT_EQ(commands, 1);
}

// Calls SetCheck directly, with no input, because its effect depends on the type: some buttons
// notify the parent, some only change, and a disabled latch refuses.
TEST(SkinButton, SetCheckByType) {
  {
    Fixture f(SKIN_TYPE_MOMENTARY);
    plat::testing::MessageRecorder rec({&f.parent});
    f.button.SetCheck(1);
    f.button.SetCheck(1);  // already on: nothing posted
    EXPECT_EQ(f.button.GetState(), SKIN_STATE_DOWN);
    f.button.SetCheck(5);  // only 1 counts as on for a momentary button
    EXPECT_EQ(f.button.GetState(), SKIN_STATE_NORMAL);
    EXPECT_EQ(f.button.GetCheck(), 0);
    // Already off through the call before, so this posts nothing either.
    f.button.SetCheck(0);
    PumpUntilIdle();
    const auto got = rec.Only({WM_SKIN_BUTTON_STATE});
    // Four calls but two real changes, on and then off, so two notices.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lParam, 1);
    EXPECT_EQ(got[1].lParam, 0);
  }
  {
    Fixture f(SKIN_TYPE_MOMENTARY_SILENT);
    plat::testing::MessageRecorder rec({&f.parent});
    f.button.SetCheck(1);
    EXPECT_EQ(f.button.GetState(), SKIN_STATE_DOWN);
    EXPECT_EQ(f.button.GetCheck(), 1);
    PumpUntilIdle();
    // The silent type changes its image and value like the momentary one but tells the parent
    // nothing.
    EXPECT_TRUE(rec.Only({WM_SKIN_BUTTON_STATE}).empty());
  }
  {
    Fixture f(SKIN_TYPE_LATCH);
    f.button.EnableSkin(0);
    f.button.SetCheck(1);
    // A disabled latch ignores its owner too: the value stays 0 and the disabled image remains.
    EXPECT_EQ(f.button.GetCheck(), 0);
    EXPECT_EQ(f.button.GetState(), SKIN_STATE_DISABLED);
    f.button.EnableSkin(1);
    f.button.SetCheck(3);
    // A latch keeps the number it was given, 3 and not 1, while a momentary button treats anything
    // but 1 as off.
    EXPECT_EQ(f.button.GetCheck(), 3);
    EXPECT_EQ(f.button.GetState(), SKIN_STATE_ON);
  }
}

// The check survives being disabled, but enabling again shows a different image from the one
// before. Code that compares the state with SKIN_STATE_ON alone would miss this case.
TEST(SkinButton, ReEnabledToggleThatIsOnShowsItsOwnImage) {
  Fixture f(SKIN_TYPE_TOGGLE);
  f.button.SetCheck(1);
  EXPECT_EQ(f.Drawn(), SKIN_STATE_ON);
  f.button.EnableSkin(0);
  EXPECT_EQ(f.Drawn(), SKIN_STATE_DISABLED);
  f.button.EnableSkin(1);
  EXPECT_EQ(f.Drawn(), SKIN_STATE_ON_REENABLED);
}

enum class Cancel { EndPress, SkinDisabled };

// A press cut short tells its release as a release does, without the command;
// then the button is idle (a later release over it is only a cancel).
TEST(SkinButton, CancelledPressSendsItsReleaseWithoutACommand) {
  // Like Row, but the press is always made first and then cut short in the way given by cancel.
  // The messages listed are those sent after the press.
  struct CancelRow {
    const char* name;
    int type, check;
    Cancel cancel;
    int state, checkAfter;
    std::vector<Msg> msgs;
  };
  // clang-format off
  const std::vector<CancelRow> rows = {
      {"momentary, EndPress", 1, 0, Cancel::EndPress, 0, 0, {Press(0), State(0)}},
      {"momentary, skin disabled", 1, 0, Cancel::SkinDisabled, 4, 0, {Press(0), State(0)}},
      {"silent, EndPress", 3, 0, Cancel::EndPress, 0, 0, {}},
      {"silent, skin disabled", 3, 0, Cancel::SkinDisabled, 4, 0, {}},
      {"toggle on, EndPress", 0, 1, Cancel::EndPress, 2, 1, {}},
      {"toggle off, skin disabled", 0, 0, Cancel::SkinDisabled, 4, 0, {}},
      {"latch, EndPress", 2, 0, Cancel::EndPress, 0, 0, {}},
  };
  // clang-format on
  for (const CancelRow& r : rows) {
    SCOPED_TRACE(r.name);
    Fixture f(r.type);
    if (r.check) f.button.SetCheck(1);
    Drive(f, Event::PressOnly);
    // Without a press in progress the cancel would do nothing, and the rows that expect no
    // messages would pass for the wrong reason.
    ASSERT_TRUE(f.button.IsPressed());
    plat::testing::MessageRecorder rec({&f.parent});
    if (r.cancel == Cancel::EndPress)
      f.button.EndPress();
    else
      f.button.EnableSkin(0);
    // The Press notice has arrived by now, while the State notice is posted and needs the pump.
    PumpUntilIdle();
    std::vector<plat::testing::RecordedMessage> want;
    // No row expects a command, so there is no -1 to replace with an address as in the larger
    // table.
    for (Msg m : r.msgs) want.push_back({&f.parent, m.msg, m.w, m.l});
    const std::vector<UINT> watched = {WM_SKIN_BUTTON_STATE, WM_SKIN_BUTTON_PRESS, WM_SKIN_BUTTON_CANCEL, WM_COMMAND};
    EXPECT_EQ(rec.Only(watched), want);
    EXPECT_FALSE(f.button.IsPressed());
    EXPECT_EQ(f.button.GetState(), r.state);
    EXPECT_EQ(f.Drawn(), r.state);
    EXPECT_EQ(f.button.GetCheck(), r.checkAfter);

    // Cancelling again, or re-enabling and releasing, completes nothing.
    f.button.EndPress();
    // Enabled again because a disabled button ignores releases, and the check below needs the
    // release to be handled.
    f.button.EnableSkin(1);
    plat::testing::MessageRecorder after({&f.parent});
    // The pointer is still over the button from the press. With the pressed flag cleared, this
    // release can only report a cancel.
    f.Input(WM_LBUTTONUP, kOn);
    const auto got = after.Only(watched);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, WM_SKIN_BUTTON_CANCEL);
  }
}

TEST(SkinButton, WindowDisabledAloneChangesNeitherImageNorHandling) {
  Fixture f(SKIN_TYPE_TOGGLE);
  // Disabling the window and disabling the skin are separate: only EnableSkin changes the image
  // and makes the button ignore the mouse.
  f.button.EnableWindow(false);
  PumpUntilIdle();
  EXPECT_EQ(f.Drawn(), SKIN_STATE_NORMAL);
  EXPECT_EQ(f.button.IsSkinEnabled(), 1);
  // The button's own handling does not ask the window's state.
  f.button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // SendMessage hands the input straight to the button, so the window's disabled state cannot
  // filter it on the way.
  f.button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(f.button.GetCheck(), 1);
  EXPECT_EQ(f.Drawn(), SKIN_STATE_ON);
}

TEST(SkinButton, ImagePaths) {
  const auto& p = ImagePaths();
  Window parent;
  parent.Create(nullptr, Rect::XYWH(50, 50, 200, 100), WS_POPUP | WS_VISIBLE);
  CSkinButton b;
  b.Create(&parent, Rect::XYWH(20, 20, 40, 30), WS_CHILD | WS_VISIBLE, kId);
  // Before any images are set the button is in no state; SetImages is what moves it to normal.
  EXPECT_EQ(b.GetState(), SKIN_STATE_NONE);
  // The same path written with backslashes, as a skin made on Windows may have it, must load as
  // well.
  std::string windowsName = p[2];
  for (char& c : windowsName)
    if (c == '/') c = '\\';
  // Only the named file that did not load counts as failed.
  EXPECT_EQ(b.SetImages("EMPTY", p[1], windowsName, "", p[4] + ".missing", kCode, SKIN_TYPE_TOGGLE), 1u << 4);
  EXPECT_EQ(b.GetState(), SKIN_STATE_NORMAL);
  EXPECT_TRUE(b.Image(0).IsNull());
  EXPECT_FALSE(b.Image(1).IsNull());
  EXPECT_FALSE(b.Image(2).IsNull());
  EXPECT_TRUE(b.Image(3).IsNull());
  EXPECT_TRUE(b.Image(4).IsNull());
  b.Destroy();
  // Image 1 was loaded before, so this shows that Destroy releases the images and not only the
  // window.
  EXPECT_TRUE(b.Image(1).IsNull());
}

// A window's buttons set up from its skin: the images that do not load are
// named in one message, with the skin file, once however often the window
// lays itself out.
TEST(SkinControlRows, MissingImagesAreNamedInOneMessage) {
  const auto& p = ImagePaths();
  plat::testing::TempFolder tmp{"skin_rows"};
  const fs::path ini = tmp / "res.ini";
  // gone.bmp is named by both buttons but must be listed once in the message. B has no entry under
  // POS, yet its images are still tried, since nocheck.bmp is reported as well.
  plat::testing::WriteFileBytes(ini, "[A]\r\nNORMAL=" + p[0] + "\r\nDOWN=" + (tmp / "gone.bmp").string() +
                                         "\r\n[B]\r\nNORMAL=" + p[0] + "\r\nDISABLE=" + (tmp / "gone.bmp").string() +
                                         "\r\nDNCHECK=" + (tmp / "nocheck.bmp").string() +
                                         "\r\n[POS]\r\nA=<0><0><10><10>\r\n");
  // Has to exist before the setup runs, so that the box raised there is counted.
  plat::testing::MessageBoxRecorder boxes;
  CSkinIniReader skin;
  skin.Open(ini);
  Window parent;
  parent.Create(nullptr, Rect::XYWH(50, 50, 200, 100), WS_POPUP | WS_VISIBLE);
  CSkinButton a, b;
  // clang-format off
  const SkinControlRow rows[] = {
      {SkinControlKind::kButton, &a, "A", "POS", "A", 1, SKIN_TYPE_TOGGLE},
      {SkinControlKind::kButton, &b, "B", "POS", "B", 2, SKIN_TYPE_TOGGLE, 0, SkinImageSet::kWithCheck},
  };
  // clang-format on
  SetupSkinControls(parent, skin, rows);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "Can't load the skin bitmaps named in " + ini.string() +
                                       " (missing, or not a BMP file):\n" + (tmp / "gone.bmp").string() + "\n" +
                                       (tmp / "nocheck.bmp").string());
  // One failed image does not cost the button the others: A still has its normal one.
  EXPECT_FALSE(a.Image(0).IsNull());
  // The second call stands for the window laying itself out again with the same files still
  // missing, and it must raise no further box.
  SetupSkinControls(parent, skin, rows);
  EXPECT_EQ(boxes.Calls().size(), 1u);
}

}  // namespace
